// Trivola: the triangulated terrain model and the library's exported interface.
//
// Everything the library knows lives in the global object `Triangulation`. A host either calls
// TriangulateIt (files in, files out) or drives the members itself:
//   1. MemberSerialize(mtHoles / mtBoundary / mtBreakLines, outline file)  -- in this order
//   2. MemberSerialize(mtVertices, vertex file)   -- filters against boundary + first break line
//   3. optionally Shuffle, then TrivolaIt
//   4. MemberSerialize(mtResult, vertex output, triangle output)
//   5. Draw as often as wanted.
//
// Ownership: every list owns its elements except CTriangulation::borderPath and the vertex /
// half-edge references inside the mesh. Destroying a list releases only the pointer array;
// releasing the elements is Clear's job. CVertex and CEdge come from block pools (class
// operator new/delete), so `new CVertex` / `delete v` are cheap and never touch the system
// allocator per object.
//
// Mesh: a triangle is the counter-clockwise cycle e, e->next, e->next->next of three half-edges;
// neighbours are joined by twin; the four frame edges (edge list indices 0 to 3) have no twin.
#pragma once

#include <cstddef>

#include "platform/framework/framework.h"

#if defined(_WIN32) && !defined(_WIN64)
#define TRIVOLA_API __stdcall
#else
#define TRIVOLA_API
#endif

// What the library exports: the classes below (members, vtables, run-time class records and
// type information), the global object and TriangulateIt. Everything else is hidden.
#if defined(_WIN32)
#if defined(Trivola_EXPORTS)
#define TRIVOLA_EXPORT __declspec(dllexport)
#else
#define TRIVOLA_EXPORT __declspec(dllimport)
#endif
#else
#define TRIVOLA_EXPORT __attribute__((visibility("default")))
#endif

class CTriangulation;

namespace trivola {

// Observer of the long steps of a run, for hosts that show progress; the library reports, it
// never talks to a screen. Install one in CTriangulation::progress.
class TRIVOLA_EXPORT ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // stage names the step ("reading", "inserting vertices", "flip passes", "break lines",
  // "holes", "writing"); done counts up to total within it.
  virtual void OnProgress(const char* stage, long done, long total) = 0;
};

// Receiver of the notes a run makes on its way: a record a reader skipped, a hole outline
// left uncarved or carved on its own, a hole a per-region job skipped, the polygon
// triangulator's diagnostics. Install one in CTriangulation::notes; without one the library
// writes each note and a newline to standard error.
class TRIVOLA_EXPORT NoteObserver {
 public:
  virtual ~NoteObserver() = default;
  // text is one line without its newline, valid during the call.
  virtual void OnNote(const char* text) = 0;
};

}  // namespace trivola

// Vertex kinds. There is no kind 3; only kindSkirt is ever tested.
enum : int {
  kindFrame = 0,       // one of the four frame corners (vertex list indices 0 to 3)
  kindData = 1,        // data vertex, or a crossing point inserted on a break line / hole border
  kindConstraint = 2,  // point of a break line or hole outline, and its mesh copy
  kindBoundary = 4,    // point of the outer boundary
  kindSkirt = 5        // skirt vertex outside the data extent; its triangles are never written
};

// A point. Default: x = y = z = 0, kind 1, id -1, ringStart false.
class TRIVOLA_EXPORT CVertex : public CObject {
  DECLARE_DYNAMIC(CVertex)

 public:
  CVertex() = default;
  CVertex(double x_, double y_, double z_, int kind_ = kindData) : x(x_), y(y_), z(z_), kind(kind_) {}
  CVertex(const CVertex&) = default;
  CVertex& operator=(const CVertex&) = default;

  static void* operator new(std::size_t size);
  // Storage near (nearX, nearY), so that vertices close in the plane lie close in memory.
  static void* operator new(std::size_t size, double nearX, double nearY);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void operator delete(void* p, double nearX, double nearY) noexcept;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  int kind = kindData;
  int id = -1;             // index in the vertex list (or in the boundary); -1 until placed
  bool ringStart = false;  // first point of every ring after the first in a multi-ring hole
};

// A directed half-edge of the mesh. A new half-edge has null references, every flag false and
// walkMark 0. The flags are one-bit fields so that a half-edge stays at 48 bytes; the kernel's
// own bookkeeping (which edges a flip test must see again) lives in the kernel, not here.
class TRIVOLA_EXPORT CEdge : public CObject {
  DECLARE_DYNAMIC(CEdge)

 public:
  // The flags start false. (Initialised here rather than at their declarations: default
  // initialisers of bit-fields are C++20, and this header is also read as C++17.)
  CEdge() : touchesCorner(false), visited(false), removed(false), barrier(false), outsideTested(false) {}
  CEdge(const CEdge&) = delete;
  CEdge& operator=(const CEdge&) = delete;

  static void* operator new(std::size_t size);
  // Storage near the given vertex (see CEdgeCollection::Add).
  static void* operator new(std::size_t size, const CVertex* near);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void operator delete(void* p, const CVertex* near) noexcept;

  CVertex* origin = nullptr;  // not owned
  CVertex* dest = nullptr;    // not owned
  CEdge* twin = nullptr;      // opposite half-edge; null on the four frame edges
  CEdge* next = nullptr;      // next half-edge of the same triangle, counter-clockwise
  int walkMark = 0;           // number of the last location walk that crossed into this half-edge
  bool touchesCorner : 1;  // an end is a frame corner (set by InsertVertex)
  bool visited : 1;        // scratch mark of the triangle writer and of Draw
  bool removed : 1;        // the triangle of this half-edge is not part of the result
  bool barrier : 1;        // lies on a hole border; the removal flood stops here
  bool outsideTested : 1;  // the triangle was found outside the boundary
};

// A polyline: a break line or a hole outline.
class TRIVOLA_EXPORT CBreakLine : public CObject {
  DECLARE_DYNAMIC(CBreakLine)

 public:
  CBreakLine() = default;
  CBreakLine(const CBreakLine&) = delete;
  CBreakLine& operator=(const CBreakLine&) = delete;
  void Serialize(CArchive& ar) override;  // empty

  bool nearBoundary = false;  // runs within 0.2 of a boundary point; not forced into the mesh
  CTypedPtrArray<CObArray, CVertex*> points;  // owned
};

using CVertexList = CTypedPtrArray<CObArray, CVertex*>;
using CEdgeList = CTypedPtrArray<CObArray, CEdge*>;
using CBreakLineList = CTypedPtrArray<CObArray, CBreakLine*>;

class TRIVOLA_EXPORT CVertexCollection : public CObject {
  DECLARE_DYNAMIC(CVertexCollection)

 public:
  CVertexCollection() = default;
  CVertexCollection(const CVertexCollection&) = delete;
  CVertexCollection& operator=(const CVertexCollection&) = delete;

  // Reads the vertex file: frame corners, accepted data vertices, extent, skirt, frame
  // placement. Needs the model for the boundary and the first break line.
  void ReadVertices(CArchive& ar, CTriangulation& model);
  // Appends v with id = its index; the vertex that makes the count 5 sets min and max, later
  // ones widen them.
  void AcceptVertex(CVertex* v);
  // Appends v with id = its index (no extent update). Returns the index.
  int Append(CVertex* v);

  CVertexList vertices;  // owned: 0-3 frame corners, data from 4, skirt, then points added later
  int writtenCount = 0;  // vertex lines written; every written line adds 1
  double marginX = 0.0;  // quarter of the x extent of the accepted data vertices
  double marginY = 0.0;  // quarter of the y extent
  CVertex min;           // smallest accepted x, y, z (z truncated after reading)
  CVertex max;           // largest accepted x, y, z
};

class TRIVOLA_EXPORT CEdgeCollection : public CObject {
  DECLARE_DYNAMIC(CEdgeCollection)

 public:
  CEdgeCollection() = default;
  CEdgeCollection(const CEdgeCollection&) = delete;
  CEdgeCollection& operator=(const CEdgeCollection&) = delete;

  // Appends a new half-edge origin -> dest and returns it.
  CEdge* Add(CVertex* origin, CVertex* dest);

  CEdgeList edges;  // owned, in creation order; indices 0 to 3 are the frame edges

  // Kernel state: number of the last location walk (each walk takes the next number).
  int walkCounter = 0;
};

class TRIVOLA_EXPORT CBoundary : public CObject {
  DECLARE_DYNAMIC(CBoundary)

 public:
  CBoundary() = default;
  CBoundary(const CBoundary&) = delete;
  CBoundary& operator=(const CBoundary&) = delete;
  // Reads the boundary records ("BORDER" in the third token); load only.
  void Serialize(CArchive& ar) override;

  CVertexList points;  // owned; kind 4, id = index in the boundary
};

class TRIVOLA_EXPORT CBreakCollection : public CObject {
  DECLARE_DYNAMIC(CBreakCollection)

 public:
  CBreakCollection() = default;
  CBreakCollection(const CBreakCollection&) = delete;
  CBreakCollection& operator=(const CBreakCollection&) = delete;
  // Reads the break-line records; load only.
  void Serialize(CArchive& ar) override;

  CBreakLineList lines;  // owned; the first line has extra roles (modes, first hole clip)
};

class TRIVOLA_EXPORT CHoleCollection : public CObject {
  DECLARE_DYNAMIC(CHoleCollection)

 public:
  CHoleCollection() = default;
  CHoleCollection(const CHoleCollection&) = delete;
  CHoleCollection& operator=(const CHoleCollection&) = delete;
  // Reads the hole records.
  void ReadHoles(CArchive& ar);

  CBreakLineList outlines;  // owned
  bool regionFlag = false;  // a hole record's name contains "J"
};

// What the readers and writers met on the way, so that a host can say why a result is poor
// or empty. TriangulateIt starts it afresh; a host driving the members resets it itself
// (report = CRunReport()). Clear leaves it.
struct TRIVOLA_EXPORT CRunReport {
  int vertexLines = 0;        // non-empty lines of the vertex file
  int verticesRead = 0;       // lines with a readable x and y
  int verticesSkipped = 0;    // of those: a coordinate not finite or beyond kMaxCoordinate
  int verticesOutside = 0;    // of those: outside the boundary
  int verticesAccepted = 0;   // of those: entered the model
  int boundaryPoints = 0;     // points of the boundary the vertices were filtered against
  int mode = 0;               // the mode that ran: 0 normal, 1 polygon, 2 per-region
  int trianglesOutside = 0;   // mesh triangles not written: outside the boundary
  int trianglesInHoles = 0;   // mesh triangles not written: removed inside a hole
  int trianglesOnSkirt = 0;   // mesh triangles not written: they reach the skirt
  CString error;              // why the run failed (a refused input, an unwritable file); empty: none
};

// Largest coordinate magnitude a vertex or outline point may have. Beyond it the margins and
// predicates of the mesh lose all meaning, so the readers skip such points (with a note, see
// NoteObserver) as they skip non-finite ones.
inline constexpr double kMaxCoordinate = 1e15;

// Callback of Draw: receives the address of the first element of a 2- or 3-element array.
typedef void(TRIVOLA_API* DrawCallback)(CVertex* const vertices);

class TRIVOLA_EXPORT CTriangulation : public CObject {
  DECLARE_DYNAMIC(CTriangulation)

 public:
  enum MemberType : int {
    mtVertices = 0,    // read the vertex file named by the first string
    mtBreakLines = 1,  // read break-line records from the first string's file
    mtBoundary = 2,    // read boundary records from the first string's file
    mtHoles = 3,       // read hole records from the first string's file
    mtResult = 4       // write vertices to the first string, triangles to the second
  };
  // How TrivolaIt finds the triangle that contains a point.
  enum LocateMode : int {
    lmFast = 0,  // the default: vertices go in along a space-filling curve (the vertex list keeps
                 // its order), each walk starts next to its point
    lmWalk = 1   // every walk starts at the bottom frame edge, vertices go in in list order
                 // (slow; kept for comparison: both give the same mesh on general inputs)
  };
  enum DrawType : int {
    dtEdges = 1,         // every half-edge: origin and dest
    dtAllTriangles = 2,  // every triangle once, frame, skirt and removed ones included
    dtTriangles = 3      // triangles without frame-corner edges
  };

  CTriangulation() = default;
  CTriangulation(const CTriangulation&) = delete;
  CTriangulation& operator=(const CTriangulation&) = delete;

  // Reads or writes the member files; always returns 0.
  int MemberSerialize(MemberType type, CString first, CString second);
  // Builds the mesh, forces the break lines, clips the boundary, carves the holes.
  void TrivolaIt();
  // Random reordering of vertices 4 and up, seeded from the time in seconds.
  void Shuffle();
  // Reports edges or triangles through callback (twice per element).
  void Draw(DrawType type, DrawCallback callback);

  // Internal (not for hosts): releases every vertex, half-edge, boundary point, break line and
  // hole outline and empties the border path. Counters, flags, extent and margins stay.
  void Clear();
  // Writes the vertex output file; -1 when it cannot be opened (or an earlier write of this
  // run failed), 0 otherwise.
  int WriteVertices(const CString& fileName);
  // Writes the triangle output file; -1 when it cannot be opened (or an earlier write of
  // this run failed), 0 otherwise.
  int WriteTriangles(const CString& fileName);

  CVertexCollection vertices;
  CEdgeCollection edges;
  CBoundary boundary;
  CBreakCollection breakLines;
  CHoleCollection holes;
  CEdge* floodStop = nullptr;  // border half-edge the current removal flood started from
  CEdgeList borderPath;        // not owned
  int trianglesWritten = 0;    // triangles written by the last write (summed over regions)
  int vertexOffset = 0;        // added to every vertex number when appendOutput is true
  bool appendOutput = false;   // writers append to existing files instead of recreating them
                               // (the per-region mode's later regions; TriangulateIt and
                               // TrivolaIt clear it, the per-region mode leaves it set)
  double scale = 1000.0;       // model units -> integer grid of the polygon operations

  // Set when an output file of the current run could not be opened or written (report.error
  // then names it and the system's reason); from then on the writers write nothing and
  // TriangulateIt reports 0 triangles. Reset by TriangulateIt and mtResult.
  bool outputFailed = false;
  CRunReport report;
  trivola::ProgressObserver* progress = nullptr;  // a setting: not owned; Clear leaves it
  trivola::NoteObserver* notes = nullptr;         // a setting: not owned; Clear leaves it

  LocateMode locateMode = lmFast;  // a setting: Clear and TriangulateIt leave it as it is
};

// The library's application object; start-up only runs the base class's.
class TRIVOLA_EXPORT CTrivolaApp : public CWinApp {
 public:
  CTrivolaApp();
  bool InitInstance() override;
};

extern TRIVOLA_EXPORT CTriangulation Triangulation;

extern "C" {
// Runs a whole job: reads outlineFile (holes, boundary, break lines) and vertexFile, builds
// the model in the chosen mode (1 = polygon mode), writes vertexOut and triangleOut, clears
// the model (also when an exception leaves it) and returns the number of triangles written
// (0 when an output file could not be opened). unusedText is never read.
TRIVOLA_EXPORT int TRIVOLA_API TriangulateIt(const char* vertexFile, const char* outlineFile,
                              const char* vertexOut, const char* unusedText,
                              const char* triangleOut, int mode);
}
