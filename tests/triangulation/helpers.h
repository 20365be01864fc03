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

// The mesh vertices a segment P->Q runs through, from the vertex at P, neighbour after
// neighbour within `tolerance` of the segment (its ends and its crossings go in on the 0.001
// grid, each up to 0.0007 beside it), nearer Q each time; true when the chain reaches the vertex
// at Q.
inline bool SegmentIsChain(const CTriangulation& model, const CVertex& P, const CVertex& Q, double tolerance = 0.003) {
  std::vector<std::pair<const CVertex*, const CVertex*>> edges;
  for (const CEdge* e : model.edges.edges) edges.emplace_back(e->origin, e->dest);
  std::sort(edges.begin(), edges.end());
  auto vertexAt = [&](const CVertex& p) -> const CVertex* {
    const CVertex* best = nullptr;
    double bestD = tolerance;
    for (const auto& e : edges) {
      const double d = std::hypot(e.first->x - p.x, e.first->y - p.y);
      if (d <= bestD) {
        best = e.first;
        bestD = d;
      }
    }
    return best;
  };
  const CVertex* at = vertexAt(P);
  const CVertex* end = vertexAt(Q);
  if (at == nullptr || end == nullptr) return false;
  const double dx = Q.x - P.x, dy = Q.y - P.y, len = std::hypot(dx, dy);
  if (!(len > 0.0)) return true;
  auto along = [&](const CVertex* v) { return ((v->x - P.x) * dx + (v->y - P.y) * dy) / (len * len); };
  // Depth-first over the neighbours within the band, going on towards Q.
  std::vector<const CVertex*> stack = {at}, seen = {at};
  while (!stack.empty()) {
    const CVertex* v = stack.back();
    stack.pop_back();
    if (v == end) return true;
    for (auto it = std::lower_bound(edges.begin(), edges.end(), std::make_pair(v, static_cast<const CVertex*>(nullptr)));
         it != edges.end() && it->first == v; ++it) {
      const CVertex* m = it->second;
      const double off = std::fabs(trivola::Orient(P, Q, *m)) / len;
      // (A vertex placed on the grid may lie up to `tolerance` behind the one before it.)
      if (m != end && !(off <= tolerance && along(m) > along(v) - tolerance / len)) continue;
      if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
      seen.push_back(m);
      stack.push_back(m);
    }
  }
  return false;
}

// Every segment of every break line that is not near the boundary is a chain of mesh edges
// from the vertex at P to the vertex at Q (SegmentIsChain).
inline void ExpectBreakLinesInMesh(const CTriangulation& model) {
  for (int l = 0; l < model.breakLines.lines.GetSize(); ++l) {
    const CBreakLine* line = model.breakLines.lines[l];
    if (line->nearBoundary) continue;
    for (int j = 0; j + 1 < line->points.GetSize(); ++j) {
      SCOPED_TRACE("line " + std::to_string(l) + " segment " + std::to_string(j));
      EXPECT_TRUE(SegmentIsChain(model, *line->points[j], *line->points[j + 1]));
    }
  }
}

}  // namespace trivola_test
