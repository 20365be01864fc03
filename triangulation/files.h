// Member text files: tokens, numbers and the inside test shared by the readers, writers and
// the modes.
#pragma once

#include <string_view>
#include <vector>

#include "triangulation/trivola.h"

namespace trivola {

// Splits line at blanks (space or tab) into at most maxTokens tokens; returns how many were
// found. Missing tokens are left empty.
int SplitTokens(std::string_view line, std::string_view* tokens, int maxTokens);

// Reads a number from the start of token as scanf's %lf does (optional sign, digits,
// optional point and fraction, optional exponent; the rest is ignored), whatever the process
// locale. Returns false and leaves value unchanged when the token holds no readable number;
// a number too large for a double (1e400) and the words inf and nan are not readable, one
// too small for a double reads as 0.
bool ReadNumber(std::string_view token, double& value);

// Room for one value written by FormatFixed3 (the largest double has 309 digits).
inline constexpr int kFixed3Size = 320;
// Writes value as printf's "%.3f" in the "C" locale writes it, at out; returns the end.
char* FormatFixed3(char* out, double value);
// Writes the line " x y z\n" of a vertex output file, each value as "%.3f".
void WriteVertexLine(CArchive& ar, double x, double y, double z);
// Writes the line " a b c\n" of a triangle output file.
void WriteTriangleLine(CArchive& ar, long a, long b, long c);

// Every coordinate is finite and at most kMaxCoordinate in magnitude.
bool UsableCoordinates(double x, double y, double z);

// The notes (ReportNote) about the points a reader skips for their coordinates: the first
// few each with its line, then how many more.
class SkipNotes {
 public:
  SkipNotes(const char* file, const char* what, const char* whats) : file_(file), what_(what), whats_(whats) {}
  SkipNotes(const SkipNotes&) = delete;
  SkipNotes& operator=(const SkipNotes&) = delete;
  ~SkipNotes();
  void Note(long line, double x, double y, double z);

 private:
  static constexpr long kShown = 10;
  const char* file_;
  const char* what_;
  const char* whats_;  // plural
  long count_ = 0;
};

// Crossing-number test of p against the polygon (its last point is the closing repeat and
// takes no part). An empty polygon contains every point.
bool IsInsidePolygon(const CVertex& p, const CVertexList& polygon);

// The crossing-number test of IsInsidePolygon for many points against one polygon: the edges
// are bucketed by y, so a query tests only the edges whose y range holds the point. The
// crossing rule and the arithmetic are those of IsInsidePolygon, so the answers are the same.
class InsideIndex {
 public:
  explicit InsideIndex(const CVertexList& polygon);
  bool Contains(double px, double py) const;

 private:
  struct Edge {
    double ax, ay, bx, by;
  };
  int Bucket(double y) const;

  bool all_ = false;  // empty polygon: every point is inside
  std::vector<Edge> edges_;
  double minY_ = 0.0, maxY_ = 0.0, invHeight_ = 0.0;
  int buckets_ = 0;
  std::vector<int> start_;  // bucket b holds edgeOf_[start_[b] .. start_[b + 1])
  std::vector<int> edgeOf_;
};

// Opens fileName for reading; false when it cannot be opened.
bool OpenForReading(CFile& file, const char* fileName);
// Opens fileName for writing as the writers do (create/truncate, or append to an existing
// file when append is true). False (and the cause in error, when given) when it cannot be
// opened.
bool OpenForWriting(CFile& file, const char* fileName, bool append, CFileException* error = nullptr);
// Opens an output of the model's run as OpenForWriting does; nothing once an output of the
// run has failed. A failure is noted in the model.
bool OpenOutput(CTriangulation& model, CFile& file, const char* fileName, bool append);
// Marks the run's output as failed: report.error names the file and the system's reason.
void NoteOutputFailure(CTriangulation& model, const char* fileName, int osError);

// Deletes every element of list and empties it.
template <class LIST>
void DeleteAll(LIST& list) {
  for (auto* element : list) delete element;
  list.RemoveAll();
}
// Deletes every break line of list with all its points and empties it.
void DeleteLines(CBreakLineList& lines);

}  // namespace trivola
