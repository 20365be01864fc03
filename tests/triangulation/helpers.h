// Shared helpers of the triangulation tests: temporary files, generated inputs, a loaded model,
// and the invariant checks the tests apply to every generated mesh.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/files.h"
#include "triangulation/mesh.h"
#include "triangulation/predicates.h"
#include "triangulation/trivola.h"

namespace trivola_test {

struct Xyz {
  double x, y, z;
};

inline std::string TempPath(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
  for (char& c : unique) {
    if (c == '/') c = '_';
  }
  // The process id keeps two suites running at once (a release and a sanitizer build) apart.
  return ::testing::TempDir() + "trivola_" + std::to_string(::getpid()) + "_" + unique + "_" + name;
}

inline std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::string PointsText(const std::vector<Xyz>& points) {
  std::string text;
  char buf[128];
  for (const Xyz& p : points) {
    std::snprintf(buf, sizeof buf, "%.6f %.6f %.4f\n", p.x, p.y, p.z);
    text += buf;
  }
  return text;
}

inline std::vector<Xyz> RandomPoints(int n, unsigned seed, double x0 = 0, double y0 = 0,
                                     double size = 100) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Xyz> points;
  for (int i = 0; i < n; ++i) points.push_back({x0 + u(gen) * size, y0 + u(gen) * size, u(gen) * 10});
  return points;
}

// Outline text of a closed boundary (first point repeated) from x, y corners.
inline std::string BoundaryText(const std::vector<std::pair<double, double>>& corners) {
  std::string text;
  char buf[128];
  for (std::size_t i = 0; i <= corners.size(); ++i) {
    const auto& c = corners[i % corners.size()];
    std::snprintf(buf, sizeof buf, "%.6f %.6f BORDER\n", c.first, c.second);
    text += buf;
  }
  return text;
}

inline std::string LineText(const std::vector<Xyz>& points, const std::string& name) {
  std::string text;
  char buf[160];
  for (const Xyz& p : points) {
    std::snprintf(buf, sizeof buf, "%.6f %.6f %.4f %s\n", p.x, p.y, p.z, name.c_str());
    text += buf;
  }
  return text;
}

// A model of its own per test, loaded through MemberSerialize like a host does it; Clear at the
// end releases everything.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { crt::pin_time(12345); }
  void TearDown() override {
    model.Clear();
    crt::pin_time(std::nullopt);
  }

  void Load(const std::string& vertexText, const std::string& outlineText) {
    const std::string outline = WriteFile("outline.txt", outlineText);
    const std::string vertices = WriteFile("vertices.txt", vertexText);
    model.MemberSerialize(CTriangulation::mtHoles, outline.c_str(), "");
    model.MemberSerialize(CTriangulation::mtBoundary, outline.c_str(), "");
    model.MemberSerialize(CTriangulation::mtBreakLines, outline.c_str(), "");
    model.MemberSerialize(CTriangulation::mtVertices, vertices.c_str(), "");
  }

  // Writes the result and returns the triangle lines as vertex numbers.
  std::vector<std::array<long, 3>> WriteResult() {
    vertexOut = TempPath("out_vertices.txt");
    triangleOut = TempPath("out_triangles.txt");
    model.MemberSerialize(CTriangulation::mtResult, vertexOut.c_str(), triangleOut.c_str());
    std::vector<std::array<long, 3>> triangles;
    for (const std::string& line : Lines(ReadAll(triangleOut))) {
      std::array<long, 3> t{};
      if (std::sscanf(line.c_str(), " %ld %ld %ld", &t[0], &t[1], &t[2]) == 3) triangles.push_back(t);
    }
    return triangles;
  }

  const CVertex& VertexOfLine(long line) { return *model.vertices.vertices[static_cast<int>(line) + 4]; }

  CTriangulation model;
  std::string vertexOut, triangleOut;
};

// Every written triangle is counter-clockwise and uses no frame corner or skirt vertex.
inline void ExpectWrittenTrianglesValid(const CTriangulation& model,
                                        const std::vector<std::array<long, 3>>& triangles) {
  const int count = model.vertices.vertices.GetSize() - 4;
  for (const auto& t : triangles) {
    for (long i : t) {
      ASSERT_GE(i, 0);
      ASSERT_LT(i, count);
      ASSERT_NE(model.vertices.vertices[static_cast<int>(i) + 4]->kind, kindSkirt);
    }
    const CVertex& a = *model.vertices.vertices[static_cast<int>(t[0]) + 4];
    const CVertex& b = *model.vertices.vertices[static_cast<int>(t[1]) + 4];
    const CVertex& c = *model.vertices.vertices[static_cast<int>(t[2]) + 4];
    EXPECT_GT(trivola::Orient(a, b, c), 0.0) << t[0] << " " << t[1] << " " << t[2];
  }
}

// After the flip passes every half-edge with a twin passes the empty-circle test.
inline int CountNonDelaunay(const CTriangulation& model) {
  int bad = 0;
  const CEdgeList& list = model.edges.edges;
  for (int i = 4; i < list.GetSize(); ++i) {
    const CEdge* e = list[i];
    if (e->twin == nullptr || e->next == nullptr) continue;
    if (trivola::InCircle(*e->origin, *e->twin->next->dest, *e->dest, *e->next->dest) > 0.0) ++bad;
  }
  return bad;
}

// Every segment of every break line that is not near the boundary is a chain of mesh edges:
// the mesh vertices on the segment, in order from P to Q, are joined by edges, and P and Q are
// mesh vertices.
inline void ExpectBreakLinesInMesh(const CTriangulation& model) {
  std::vector<std::pair<const CVertex*, const CVertex*>> edgeList;
  for (const CEdge* e : model.edges.edges) edgeList.emplace_back(e->origin, e->dest);
  std::sort(edgeList.begin(), edgeList.end());
  auto hasEdge = [&](const CVertex* a, const CVertex* b) {
    return std::binary_search(edgeList.begin(), edgeList.end(), std::make_pair(a, b));
  };
  const CVertexList& vertices = model.vertices.vertices;
  for (int l = 0; l < model.breakLines.lines.GetSize(); ++l) {
    const CBreakLine* line = model.breakLines.lines[l];
    if (line->nearBoundary) continue;
    for (int j = 0; j + 1 < line->points.GetSize(); ++j) {
      const CVertex& P = *line->points[j];
      const CVertex& Q = *line->points[j + 1];
      const double dx = Q.x - P.x, dy = Q.y - P.y, len2 = dx * dx + dy * dy;
      if (len2 == 0) continue;
      std::vector<std::pair<double, const CVertex*>> on;
      for (int i = 4; i < vertices.GetSize(); ++i) {
        const CVertex* v = vertices[i];
        const double u = ((v->x - P.x) * dx + (v->y - P.y) * dy) / len2;
        const double dist = std::fabs(trivola::Orient(P, Q, *v)) / std::sqrt(len2);
        if (u > -1e-9 && u < 1 + 1e-9 && dist < 1e-6) on.emplace_back(u, v);
      }
      std::sort(on.begin(), on.end());
      SCOPED_TRACE("line " + std::to_string(l) + " segment " + std::to_string(j));
      ASSERT_GE(on.size(), 2u);
      EXPECT_TRUE(trivola::Coincident(*on.front().second, P));
      EXPECT_TRUE(trivola::Coincident(*on.back().second, Q));
      // Vertices that coincide (a repeated data point not in the mesh) are skipped.
      const CVertex* prev = on.front().second;
      for (std::size_t k = 1; k < on.size(); ++k) {
        const CVertex* v = on[k].second;
        if (!hasEdge(prev, v)) {
          if (trivola::Coincident(*prev, *v)) continue;
          ADD_FAILURE() << "no mesh edge from (" << prev->x << ", " << prev->y << ") to (" << v->x
                        << ", " << v->y << ")";
        }
        prev = v;
      }
    }
  }
}

}  // namespace trivola_test
