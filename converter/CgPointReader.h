// Coordinate-geometry points: a CgPoint inside CgPoints becomes an abstract point with one
// technical point and, when it carries a code, a code instance; one transaction per point.
#pragma once

#include <string>
#include <string_view>

#include "converter/Units.h"
#include "converter/jobdb/DataBaseZeno_007.h"

namespace sorvan {

class CgPointReaderC : public ReaderBaseC {
 public:
  // True when at least northing and easting were read. The name attribute as written is kept
  // in name (hasName false without one).
  bool Read(std::string_view attributes, std::string_view text, double factor);
  // Writes the point read last; database errors are logged and re-thrown.
  bool Write(ODM::DbDatabaseC& database);

  double northing = 0.0;
  double easting = 0.0;
  double height = 0.0;
  StringC pointId;
  StringC code;
  StringC description;
  std::string name;
  bool hasName = false;

 private:
  std::string values_[3];  // reused attribute buffers
};

}  // namespace sorvan
