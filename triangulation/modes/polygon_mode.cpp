// Polygon mode (mode 1): the first break line triangulated as a simple polygon by the Seidel
// triangulator; the data vertices, the boundary, the holes and the other break lines take no
// part.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/files.h"
#include "triangulation/modes.h"
#include "triangulation/modes/seidel.h"
#include "triangulation/predicates.h"

namespace trivola {

namespace {

void WriteLine(CArchive& ar, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(CArchive& ar, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n > 0 && static_cast<size_t>(n) < sizeof text) {
    ar.Write(text, static_cast<unsigned>(n));
  } else if (n > 0) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    ar.Write(big.data(), static_cast<unsigned>(n));
  }
}

}  // namespace

void TriangulatePolygonMode(CTriangulation& model, const char* vertexOut, const char* triangleOut) {
  model.trianglesWritten = 0;
  CFile vertexFile, triangleFile;
  const bool vertexOpen = OpenForWriting(vertexFile, vertexOut, false);
  const bool triangleOpen = OpenForWriting(triangleFile, triangleOut, false);

  CVertexList& pts = model.breakLines.lines[0]->points;  // invalid argument when there is none
  const int n = pts.GetSize();
  double sum = 0.0;
  for (int i = 1; i + 1 < n; ++i) sum += Orient(*pts[0], *pts[i], *pts[i + 1]);
  if (sum < 0.0) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
      CVertex* t = pts[i];
      pts[i] = pts[j];
      pts[j] = t;
    }
  }
  // Vertex lines for points 0 to n - 2 (the last point is the closing repeat).
  std::vector<seidel::Point> polygon;
  std::vector<int> number;  // polygon point -> vertex line
  if (vertexOpen) {
    CArchive ar(&vertexFile, CArchive::store);
    for (int i = 0; i + 1 < n; ++i) WriteLine(ar, " %.3lf %.3lf %.3lf\n", pts[i]->x, pts[i]->y, pts[i]->z);
    ar.Close();
  }
  for (int i = 0; i + 1 < n; ++i) {
    // Repeated consecutive points would make zero-length segments: one polygon point each.
    if (!polygon.empty() && polygon.back().x == pts[i]->x && polygon.back().y == pts[i]->y) continue;
    polygon.push_back({pts[i]->x, pts[i]->y});
    number.push_back(i);
  }
  while (polygon.size() > 1 && polygon.back().x == polygon.front().x && polygon.back().y == polygon.front().y) {
    polygon.pop_back();
    number.pop_back();
  }
  if (!vertexOpen || !triangleOpen) {
    // Triangles without their vertex lines (or nowhere to put them) are no result.
    std::fprintf(stderr, "TriangulatePolygonMode: cannot create %s\n", vertexOpen ? triangleOut : vertexOut);
    return;
  }
  if (n - 1 > seidel::kMaxSegments - 1) {
    std::fprintf(stderr, "TriangulatePolygonMode: the polygon has %d points, more than %d\n", n - 1,
                 seidel::kMaxSegments - 1);
    return;
  }
  if (polygon.size() < 3) {
    std::fputs("TriangulatePolygonMode: the polygon has fewer than 3 distinct points\n", stderr);
    return;
  }
  crt::seed_from_time();
  std::vector<seidel::Triangle> triangles;
  const seidel::Result result =
      seidel::Triangulate(polygon, seidel::RandomOrder(static_cast<int>(polygon.size())), triangles);
  if (result == seidel::Result::notSimple) {
    std::fputs("TriangulatePolygonMode: the polygon is not simple\n", stderr);
  }
  if (result != seidel::Result::ok) return;
  CArchive ar(&triangleFile, CArchive::store);
  for (const seidel::Triangle& t : triangles) {
    WriteLine(ar, " %ld %ld %ld\n", static_cast<long>(number[static_cast<size_t>(t.a)]),
              static_cast<long>(number[static_cast<size_t>(t.b)]), static_cast<long>(number[static_cast<size_t>(t.c)]));
  }
  ar.Close();
  model.trianglesWritten = static_cast<int>(triangles.size());
}

}  // namespace trivola
