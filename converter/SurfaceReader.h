// Surfaces: each TIN Definition of a Surface becomes one feature whose geometry is a terrain
// model; its P elements are collected by id and each F element names three of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/Units.h"
#include "converter/jobdb/DataBaseZeno_007.h"

namespace sorvan {

// The vertex set of a definition: vertices by signed 32-bit id, the first of an id kept.
// While the ids are dense (files number their points 1, 2, 3 ...), a table indexed by the id
// finds a vertex in one step and in file order, so that the lookups of neighbouring faces hit
// memory touched a moment ago; once they are not (the table would hold more than four slots
// a vertex), an open-addressing hash takes over. No allocation per vertex either way.
class VertexSetC {
 public:
  void Clear();
  // False (nothing changes) when the id is there already.
  bool Insert(const GMP::VertexC& vertex);
  const GMP::VertexC* Find(std::int32_t id) const;
  std::size_t Size() const { return vertices_.size(); }

 private:
  // Makes room in the dense table for id; false when the table would no longer be dense.
  bool Cover(std::int64_t id);
  void ToHash();
  void GrowHash();
  std::vector<GMP::VertexC> vertices_;
  bool hashed_ = false;
  std::int64_t base_ = 0;               // the id of direct_[0]
  std::vector<std::uint32_t> direct_;  // index into vertices_ + 1 by id - base_; 0 is free
  std::vector<std::uint64_t> slots_;   // hashed: id << 32 | index + 1; 0 is free
};

class SurfaceReaderC : public ReaderBaseC {
 public:
  void ReadName(std::string_view attributes);
  // Creates the surface feature (an existing one of the name is tolerated), empties the
  // vertex set and fetches the model the database holds. False when no model was found.
  bool StartDefinition(ODM::DbDatabaseC& database);
  void ReadVertex(std::string_view attributes, std::string_view text, double factor);
  void ReadFace(std::string_view attributes, std::string_view text);
  // Stores the model under the surface's feature; false when the feature is not found.
  bool Write(ODM::DbDatabaseC& database);
  // Drops the model in hand (a definition that is not a TIN, or whose model was not found).
  void DropModel() { model.reset(); }

  VertexSetC vertices;
  bool alreadyPresent = false;  // the last StartDefinition found the surface in the job
  GMP::RefCountPtrC<GMP::TerrainModelC> model;
  StringC surfaceName;

 private:
  // The feature whose id is surfaceName, in the running transaction; null when none.
  ODM::DbFeatureRefC FindFeature(ODM::DbDatabaseC& database);
  std::string value_;
};

}  // namespace sorvan
