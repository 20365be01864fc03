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
// Open addressing over a vector, so that a million points cost no allocation each.
class VertexSetC {
 public:
  void Clear();
  // False (nothing changes) when the id is there already.
  bool Insert(const GMP::VertexC& vertex);
  const GMP::VertexC* Find(std::int32_t id) const;
  std::size_t Size() const { return vertices_.size(); }

 private:
  void Grow();
  std::vector<GMP::VertexC> vertices_;
  std::vector<std::int32_t> slots_;  // index into vertices_ + 1; 0 is free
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
