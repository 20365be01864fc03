// Polygon mode (mode 1): the first break line triangulated as a simple polygon by the Seidel
// triangulator; the data vertices, the boundary, the holes and the other break lines take no
// part.
//
// Failures (an output that cannot be written, an outline the triangulator refuses) leave the
// reason in model.report.error and write no triangle; the triangulator's own diagnostics go
// to standard error as it prints them.
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/files.h"
#include "triangulation/modes.h"
#include "triangulation/modes/seidel.h"
#include "triangulation/predicates.h"

namespace trivola {

namespace {

void Refuse(CTriangulation& model, const std::string& why) {
  model.report.error = CString("polygon mode: " + why);
}

// Why the triangulator gave no triangles, in the words of the report.
std::string Explain(seidel::Result result) {
  switch (result) {
    case seidel::Result::queryOverflow: return "the triangulator's search table is full (newnode: Query-table overflow)";
    case seidel::Result::trapezoidOverflow:
      return "the triangulator's trapezoid table is full (newtrap: Trapezoid-table overflow)";
    case seidel::Result::segmentError: return "the first break line crosses or touches itself (add_segment: error)";
    case seidel::Result::unknownNode: return "the triangulator's point location failed (Haggu !!!!!)";
    case seidel::Result::tooManyPoints:
    case seidel::Result::notSimple:
    case seidel::Result::ok: break;
  }
  return "the first break line is not a simple polygon";
}

}  // namespace

void TriangulatePolygonMode(CTriangulation& model, const char* vertexOut, const char* triangleOut) {
  model.trianglesWritten = 0;
  // Without a break line there is no polygon: the invalid-argument exception, as for an index
  // outside the list, with a message that says so.
  if (model.breakLines.lines.IsEmpty()) AfxThrowInvalidArgException("polygon mode: the outline file has no break line");
  CVertexList& pts = model.breakLines.lines[0]->points;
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
  // The last point is left out when it closes the outline by repeating the first. The reader
  // drops a closing repeat that lies within 0.1 of the point before it, so a last point that
  // differs from the first is a vertex of its own.
  int count = n;
  if (n > 1 && Coincident(*pts[n - 1], *pts[0])) --count;

  // Repeated consecutive points would make zero-length segments: one polygon point each.
  std::vector<seidel::Point> polygon;
  std::vector<int> number;  // polygon point -> vertex line
  for (int i = 0; i < count; ++i) {
    if (!polygon.empty() && polygon.back().x == pts[i]->x && polygon.back().y == pts[i]->y) continue;
    polygon.push_back({pts[i]->x, pts[i]->y});
    number.push_back(i);
  }
  while (polygon.size() > 1 && polygon.back().x == polygon.front().x && polygon.back().y == polygon.front().y) {
    polygon.pop_back();
    number.pop_back();
  }

  // Both outputs are created or truncated, whatever appendOutput a per-region run left set. The
  // triangle output is opened first: when it cannot be, the vertex output is not touched.
  // Either failing leaves no triangle behind, since triangles without their vertex lines are
  // no result.
  CFile vertexFile, triangleFile;
  if (!OpenOutput(model, triangleFile, triangleOut, false)) return;
  if (!OpenOutput(model, vertexFile, vertexOut, false)) return;

  if (count > seidel::kMaxSegments - 1) {
    return Refuse(model, "the first break line has " + std::to_string(count) + " points, more than " +
                             std::to_string(seidel::kMaxSegments - 1));
  }
  if (polygon.size() < 3) return Refuse(model, "the first break line has fewer than 3 distinct points");
  crt::seed_from_time();
  std::vector<seidel::Triangle> triangles;
  const seidel::Result result =
      seidel::Triangulate(polygon, seidel::RandomOrder(static_cast<int>(polygon.size())), triangles);
  if (result != seidel::Result::ok) return Refuse(model, Explain(result));

  // Triangles first: when they cannot be written, no vertex line is.
  try {
    CArchive ar(&triangleFile, CArchive::store);
    for (const seidel::Triangle& t : triangles) {
      WriteTriangleLine(ar, number[static_cast<size_t>(t.a)], number[static_cast<size_t>(t.b)],
                        number[static_cast<size_t>(t.c)]);
    }
    ar.Close();
  } catch (const CFileException& e) {
    return NoteOutputFailure(model, triangleOut, e.m_lOsError);
  }
  try {
    CArchive ar(&vertexFile, CArchive::store);
    for (int i = 0; i < count; ++i) WriteVertexLine(ar, pts[i]->x, pts[i]->y, pts[i]->z);
    ar.Close();
  } catch (const CFileException& e) {
    NoteOutputFailure(model, vertexOut, e.m_lOsError);
    // The triangles just written name vertex lines that are missing: empty the file again.
    triangleFile.Close();
    CFile empty;
    OpenForWriting(empty, triangleOut, false);
    return;
  }
  model.trianglesWritten = static_cast<int>(triangles.size());
}

}  // namespace trivola
