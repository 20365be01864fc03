// The model classes, the global object, the exported members MemberSerialize, Draw and Clear,
// and the plain entry TriangulateIt.
#include <memory>

#include "triangulation/files.h"
#include "triangulation/holes.h"
#include "triangulation/mesh.h"
#include "triangulation/modes.h"
#include "triangulation/pool.h"
#include "triangulation/trivola.h"

// Carries one triangulation job from input files to output files on a single global model.
// TriangulateIt resets the run's counters, reads holes, boundary, break lines and vertices through
// MemberSerialize, then picks polygon mode, per-region mode or the plain path, in which TrivolaIt
// builds the mesh and the two writers put it out. The collections own their vertices and
// half-edges, whose storage normally comes from shared pools, and Clear releases them when the job
// ends. Because each job works on the same global object, two jobs must not overlap.
IMPLEMENT_DYNAMIC(CVertex, CObject)
IMPLEMENT_DYNAMIC(CEdge, CObject)
IMPLEMENT_DYNAMIC(CBreakLine, CObject)
IMPLEMENT_DYNAMIC(CVertexCollection, CObject)
IMPLEMENT_DYNAMIC(CEdgeCollection, CObject)
IMPLEMENT_DYNAMIC(CBoundary, CObject)
IMPLEMENT_DYNAMIC(CBreakCollection, CObject)
IMPLEMENT_DYNAMIC(CHoleCollection, CObject)
IMPLEMENT_DYNAMIC(CTriangulation, CObject)

CTriangulation Triangulation;

CTrivolaApp::CTrivolaApp() : CWinApp("Trivola") {}
bool CTrivolaApp::InitInstance() { return CWinApp::InitInstance(); }

namespace {
CTrivolaApp theApp;
}  // namespace

// Pooled storage; a class derived from CVertex or CEdge with a larger size goes to the heap.
void* CVertex::operator new(std::size_t size) {
  return size == sizeof(CVertex) ? trivola::VertexPool().Allocate() : ::operator new(size);
}
void* CVertex::operator new(std::size_t size, double nearX, double nearY) {
  return size == sizeof(CVertex) ? trivola::VertexPool().AllocateNear(nearX, nearY) : ::operator new(size);
}
void CVertex::operator delete(void* p, double /*nearX*/, double /*nearY*/) noexcept {
  trivola::VertexPool().Free(p);
}
// The size test has to mirror the one in operator new, so that a block goes back to the allocator
// it came from.
void CVertex::operator delete(void* p, std::size_t size) noexcept {
  if (size == sizeof(CVertex)) {
    trivola::VertexPool().Free(p);
  } else {
    ::operator delete(p);
  }
}
void* CEdge::operator new(std::size_t size) {
  return size == sizeof(CEdge) ? trivola::EdgePool().Allocate() : ::operator new(size);
}
void* CEdge::operator new(std::size_t size, const CVertex* near) {
  if (size != sizeof(CEdge)) return ::operator new(size);
  return near != nullptr ? trivola::EdgePool().AllocateNear(near->x, near->y) : trivola::EdgePool().Allocate();
}
void CEdge::operator delete(void* p, const CVertex* /*near*/) noexcept { trivola::EdgePool().Free(p); }
void CEdge::operator delete(void* p, std::size_t size) noexcept {
  if (size == sizeof(CEdge)) {
    trivola::EdgePool().Free(p);
  } else {
    ::operator delete(p);
  }
}

void CBreakLine::Serialize(CArchive& /*ar*/) {}

// Sets id to the index in the list. Frame corners are added directly through here, which keeps
// them out of min and max.
int CVertexCollection::Append(CVertex* v) {
  const int index = vertices.Add(v);
  v->id = index;
  return index;
}

// Relies on the four frame corners being in the list already: size 5 then means the first real
// vertex, which starts the extent, and later ones widen it. After the corners, (3, 7) and (1, 9)
// give min (1, 7) and max (3, 9).
void CVertexCollection::AcceptVertex(CVertex* v) {
  Append(v);
  if (vertices.GetSize() == 5) {
    min.x = max.x = v->x;
    min.y = max.y = v->y;
    min.z = max.z = v->z;
    return;
  }
  if (v->x < min.x) min.x = v->x;
  if (v->y < min.y) min.y = v->y;
  if (v->z < min.z) min.z = v->z;
  if (v->x > max.x) max.x = v->x;
  if (v->y > max.y) max.y = v->y;
  if (v->z > max.z) max.z = v->z;
}

CEdge* CEdgeCollection::Add(CVertex* origin, CVertex* dest) {
  // Half-edges are placed by their origin, so that a location walk, which moves from
  // triangle to neighbouring triangle, reads memory that lies together.
  auto* e = new (origin) CEdge;
  e->origin = origin;
  e->dest = dest;
  try {
    edges.Add(e);
  } catch (...) {
    // The list did not take the half-edge, so nothing else would release it. After a successful
    // Add the list owns it and the returned pointer is only borrowed.
    delete e;
    throw;
  }
  return e;
}

namespace trivola {

void DeleteLines(CBreakLineList& lines) {
  for (CBreakLine* line : lines) {
    DeleteAll(line->points);
    delete line;
  }
  lines.RemoveAll();
}

}  // namespace trivola

// The walk starts refer to half-edges, so they are dropped before those are released. The walk
// counter may restart only because no half-edge carrying an old mark is left. The output state
// (vertexOffset, writtenCount, appendOutput) is not touched here; TriangulateIt resets it for each
// run.
void CTriangulation::Clear() {
  trivola::ForgetWalkStarts(*this);
  trivola::DeleteAll(vertices.vertices);
  trivola::DeleteAll(edges.edges);
  trivola::DeleteAll(boundary.points);
  trivola::DeleteLines(breakLines.lines);
  trivola::DeleteLines(holes.outlines);
  borderPath.RemoveAll();
  floodStop = nullptr;
  edges.walkCounter = 0;
}

namespace {

// Runs read(archive) on fileName opened for reading; a file that cannot be opened is skipped.
template <class READ>
void ReadFile(const CString& fileName, READ read) {
  CFile file;
  if (!trivola::OpenForReading(file, fileName)) return;
  // Declared after file, so it is destroyed first, while the file is still open.
  CArchive ar(&file, CArchive::load);
  read(ar);
}

}  // namespace

// Returns 0 whatever happens, so a caller learns of a failed write from outputFailed and
// report.error. Only mtResult uses second, as the name of the triangle file.
int CTriangulation::MemberSerialize(MemberType type, CString first, CString second) {
  switch (type) {
    case mtVertices:
      ReadFile(first, [this](CArchive& ar) { vertices.ReadVertices(ar, *this); });
      break;
    case mtBreakLines:
      ReadFile(first, [this](CArchive& ar) { breakLines.Serialize(ar); });
      break;
    case mtBoundary:
      ReadFile(first, [this](CArchive& ar) { boundary.Serialize(ar); });
      break;
    case mtHoles:
      ReadFile(first, [this](CArchive& ar) { holes.ReadHoles(ar); });
      break;
    case mtResult:
      outputFailed = false;
      report.error.Empty();
      WriteVertices(first);
      WriteTriangles(second);
      // Moved on after both writers have run, so that both see the offset that held before this
      // mesh.
      vertexOffset = vertices.writtenCount;
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// The callback gets the same array twice in a row, so one that counts its calls counts two for
// each shape.
void Report(DrawCallback callback, CVertex* array) {
  callback(array);
  callback(array);
}

void CopyPoint(CVertex& to, const CVertex& from) {
  to.x = from.x;
  to.y = from.y;
  to.z = from.z;
}

}  // namespace

// The callback is not told the array length: it is 2 points for dtEdges and 3 for the triangle
// types. The points are local copies, so changing them leaves the mesh alone, and the pointer must
// not be kept after the call. With dtEdges an edge that has both half-edges in the list is
// reported from each end.
void CTriangulation::Draw(DrawType type, DrawCallback callback) {
  if (callback == nullptr) return;
  CEdgeList& list = edges.edges;
  switch (type) {
    case dtEdges:
      for (CEdge* e : list) {
        if (e == nullptr) continue;
        CVertex pair[2];
        CopyPoint(pair[0], *e->origin);
        CopyPoint(pair[1], *e->dest);
        Report(callback, pair);
      }
      break;
    case dtAllTriangles:
    case dtTriangles: {
      // Clears marks left by earlier use. Below, the three half-edges of a reported triangle are
      // marked together, so that it is not reported again from the other two.
      for (CEdge* e : list) {
        if (e != nullptr) e->visited = false;
      }
      const int n = list.GetSize();
      CEdge* const frame[4] = {n > 0 ? list[0] : nullptr, n > 1 ? list[1] : nullptr,
                               n > 2 ? list[2] : nullptr, n > 3 ? list[3] : nullptr};
      auto isFrame = [&frame](const CEdge* e) {
        return e == frame[0] || e == frame[1] || e == frame[2] || e == frame[3];
      };
      for (CEdge* e : list) {
        if (e == nullptr || e->visited || e->next == nullptr || e->next->next == nullptr) continue;
        CEdge* f = e->next;
        CEdge* g = f->next;
        if (type == dtTriangles &&
            (e->touchesCorner || f->touchesCorner || g->touchesCorner || isFrame(f) || isFrame(g))) {
          continue;
        }
        CVertex triple[3];
        CopyPoint(triple[0], *e->origin);
        CopyPoint(triple[1], *f->origin);
        CopyPoint(triple[2], *g->origin);
        e->visited = f->visited = g->visited = true;
        Report(callback, triple);
      }
      break;
    }
    default:
      break;
  }
}

// The order of the steps matters. MarkNearBoundary comes before EnforceBreakLines, which leaves
// out the lines it marked. Clipping judges whole triangles by their centroid, so it waits until
// the forcing has finished splitting and turning edges. The hole steps work on the clipped mesh.
void CTriangulation::TrivolaIt() {
  appendOutput = false;
  if (boundary.points.IsEmpty() || holes.outlines.GetSize() > 0) Shuffle();
  trivola::CreateFrameAndFan(*this);
  trivola::InsertAllAndFlip(*this);
  if (breakLines.lines.GetSize() > 0) {
    trivola::MarkNearBoundary(*this);
    trivola::EnforceBreakLines(*this);
  }
  if (boundary.points.GetSize() > 0) trivola::ClipToBoundary(*this);
  if (holes.outlines.GetSize() > 0) trivola::RunHoleSteps(*this);
}

namespace {

// Clears the model when TriangulateIt leaves, by return or by exception.
struct ClearOnExit {
  CTriangulation& model;
  ~ClearOnExit() { model.Clear(); }
};

}  // namespace

extern "C" int TRIVOLA_API TriangulateIt(const char* vertexFile, const char* outlineFile,
                                         const char* vertexOut, const char* /*unusedText*/,
                                         const char* triangleOut, int mode) {
  CTriangulation& model = Triangulation;
  // Set up before the first read, so that an exception from a reader or a mesh step also leaves
  // the global model empty for the next call.
  ClearOnExit clearOnExit{model};
  model.trianglesWritten = 0;
  model.holes.regionFlag = false;
  model.outputFailed = false;
  model.report = CRunReport();

  const CString outline(outlineFile);
  model.MemberSerialize(CTriangulation::mtHoles, outline, CString());
  model.MemberSerialize(CTriangulation::mtBoundary, outline, CString());
  model.MemberSerialize(CTriangulation::mtBreakLines, outline, CString());
  // Read last: the vertex reader is handed the whole model, in which the outlines are by now in
  // place.
  model.MemberSerialize(CTriangulation::mtVertices, CString(vertexFile), CString());
  // Nothing of an earlier run's output state reaches this run's writers: a per-region run
  // leaves appendOutput set (its regions append to each other's files), and a job in any mode
  // after it writes its files from their start.
  model.vertexOffset = 0;
  model.vertices.writtenCount = 0;
  model.appendOutput = false;

  const CString vertexName(vertexOut);
  const CString triangleName(triangleOut);
  const CBreakLineList& lines = model.breakLines.lines;
  // An explicit mode 1 wins over everything else. Per-region mode needs regionFlag and a first
  // break line with as many points as the boundary: 12 and 12 qualify, 12 and 11 take the plain
  // path. Only the counts are compared, not the coordinates, and the size test on lines guards
  // lines[0].
  if (mode == 1) {
    model.report.mode = 1;
    trivola::TriangulatePolygonMode(model, vertexName, triangleName);
  } else if (lines.GetSize() > 0 &&
             model.boundary.points.GetSize() == lines[0]->points.GetSize() &&
             model.holes.regionFlag) {
    model.report.mode = 2;
    trivola::RegionMode(model, vertexName, triangleName);
  } else {
    model.TrivolaIt();
    // Triangles refer to vertex lines, so they are written only when the vertices went out.
    if (model.WriteVertices(vertexName) == 0) model.WriteTriangles(triangleName);
    model.vertexOffset = model.vertices.writtenCount;
  }
  // A mode may have counted triangles before a later write failed; the caller must not get a
  // positive count for such a run.
  if (model.outputFailed || !model.report.error.IsEmpty()) model.trianglesWritten = 0;
  return model.trianglesWritten;
}
