// What a LandXML file holds under the converter's rules, read with a real XML parser (expat):
// the points of mode 2, the line-work features with their segment counts, and the surfaces of
// mode 1 with their points and accepted faces. The oracle of the corpus tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

struct Point {
  std::string id;      // name cut to 16 characters, or L_n
  std::string codeId;  // empty: no code
  std::string group;
};

struct Feature {
  std::string id;
  bool isParcel = false;
  int segments = 0;
  std::string layerCode;
};

struct Surface {
  std::string name;
  std::int64_t points = 0;    // P elements read (the dialog's points)
  std::int64_t eligible = 0;  // visible faces whose three points were read
  std::int64_t accepted = 0;  // of those, the triangles a terrain model keeps
};

struct Content {
  std::vector<Point> points;
  std::vector<Feature> features;  // in writing order (standalone lines included)
  std::vector<Surface> surfaces;  // one per distinct TIN surface name
  std::int64_t surfacePoints = 0;
  std::int64_t acceptedFaces = 0;
  std::int64_t refusedFaces = 0;
};

// Reads path; throws std::runtime_error when expat cannot parse it.
Content Read(const std::string& path);

}  // namespace oracle
