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
// optional point and fraction, optional exponent; the rest is ignored). Returns false and
// leaves value unchanged when the token holds no readable number.
bool ReadNumber(std::string_view token, double& value);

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
// file when append is true). False when it cannot be opened.
bool OpenForWriting(CFile& file, const char* fileName, bool append);

// Deletes every element of list and empties it.
template <class LIST>
void DeleteAll(LIST& list) {
  for (auto* element : list) delete element;
  list.RemoveAll();
}
// Deletes every break line of list with all its points and empties it.
void DeleteLines(CBreakLineList& lines);

}  // namespace trivola
