// The member text files: tokens and numbers, the inside test, the vertex, boundary, break-line
// and hole readers, and the vertex and triangle writers.
//
// Tokens are separated by blanks (space or tab); a line without any token is empty and is
// skipped by every reader, so a line of blanks makes no vertex and no outline point.
#include "triangulation/files.h"
#include "triangulation/notes.h"
#include "triangulation/pool.h"
#include "triangulation/progress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace trivola {

int SplitTokens(std::string_view line, std::string_view* tokens, int maxTokens) {
  int count = 0;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (count < maxTokens) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
    tokens[count++] = line.substr(start, i - start);
  }
  for (int k = count; k < maxTokens; ++k) tokens[k] = std::string_view();
  return count;
}

bool ReadNumber(std::string_view token, double& value) {
  // Longest prefix of the form [sign] digits [. digits] [e [sign] digits] with at least one
  // mantissa digit; the rest of the token is ignored, as scanf's %lf ignores it. Words such as
  // "inf" and "nan" have no mantissa digit and are no number here.
  std::size_t i = 0;
  const std::size_t n = token.size();
  bool negative = false;
  if (i < n && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  // lead: decimal exponent of the first non-zero mantissa digit, which tells an underflow from
  // an overflow.
  bool nonZero = false;
  long intDigits = 0;
  while (i < n && token[i] >= '0' && token[i] <= '9') {
    if (nonZero || token[i] != '0') {
      nonZero = true;
      ++intDigits;
    }
    ++i, ++digits;
  }
  long lead = intDigits - 1;
  if (i < n && token[i] == '.') {
    ++i;
    long place = -1;
    while (i < n && token[i] >= '0' && token[i] <= '9') {
      if (!nonZero && token[i] != '0') {
        nonZero = true;
        lead = place;
      }
      --place;
      ++i, ++digits;
    }
  }
  if (digits == 0) return false;
  long exponent = 0;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    std::size_t j = i + 1;
    const bool expNegative = j < n && token[j] == '-';
    if (j < n && (token[j] == '+' || token[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < n && token[j] >= '0' && token[j] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (token[j] - '0');
      ++j;
    }
    if (j > expStart) {
      i = j;
      if (expNegative) exponent = -exponent;
    } else {
      exponent = 0;
    }
  }
  // std::from_chars rounds correctly and, unlike strtod, ignores the process locale's decimal
  // point.
  double parsed = 0.0;
  const char* first = token.data() + mantissa;
  const std::errc error = std::from_chars(first, token.data() + i, parsed, std::chars_format::general).ec;
  if (error == std::errc::result_out_of_range) {
    // Too small for a double reads as zero, as scanf reads it; too large (1e400) is no
    // finite number and so no number at all.
    if (nonZero && lead + exponent >= 0) return false;
    parsed = 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

char* FormatFixed3(char* out, double value) {
  // to_chars in fixed notation with a precision prints what printf's "%.3f" prints in the
  // "C" locale, whatever locale the process has chosen.
  return std::to_chars(out, out + kFixed3Size, value, std::chars_format::fixed, 3).ptr;
}

void WriteVertexLine(CArchive& ar, double x, double y, double z) {
  char text[3 * (kFixed3Size + 1) + 1];
  char* end = text;
  for (const double v : {x, y, z}) {
    *end++ = ' ';
    end = FormatFixed3(end, v);
  }
  *end++ = '\n';
  ar.Write(text, static_cast<unsigned>(end - text));
}

void WriteTriangleLine(CArchive& ar, long a, long b, long c) {
  char text[3 * 21 + 2];
  char* end = text;
  for (const long v : {a, b, c}) {
    *end++ = ' ';
    end = std::to_chars(end, text + sizeof text, v).ptr;
  }
  *end++ = '\n';
  ar.Write(text, static_cast<unsigned>(end - text));
}

bool UsableCoordinates(double x, double y, double z) {
  return std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate && std::fabs(z) <= kMaxCoordinate;
}

SkipNotes::~SkipNotes() {
  if (count_ > kShown) {
    ReportNote("%s: %ld more %s skipped for their coordinates", file_, count_ - kShown, whats_);
  }
}

void SkipNotes::Note(long line, double x, double y, double z) {
  if (++count_ > kShown) return;
  char numbers[3][kFixed3Size];
  const double values[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    *std::to_chars(numbers[i], numbers[i] + sizeof numbers[i] - 1, values[i]).ptr = '\0';
  }
  ReportNote("%s line %ld: %s skipped: coordinates %s %s %s are not finite or beyond 1e15", file_, line, what_,
             numbers[0], numbers[1], numbers[2]);
}

bool IsInsidePolygon(const CVertex& p, const CVertexList& polygon) {
  const int n = polygon.GetSize();
  if (n == 0) return true;
  // A single point bounds nothing (and has no closing edge to index).
  if (n == 1) return false;
  int count = 0;
  auto crosses = [&p](const CVertex& qa, const CVertex& qb) {
    const double ax = qa.x - p.x, ay = qa.y - p.y;
    const double bx = qb.x - p.x, by = qb.y - p.y;
    if ((ay > 0 && by <= 0) || (by > 0 && ay <= 0)) {
      return (by * ax - ay * bx) / (by - ay) > 0;
    }
    return false;
  };
  for (int i = 0; i + 1 <= n - 2; ++i) {
    if (crosses(*polygon[i], *polygon[i + 1])) ++count;
  }
  if (crosses(*polygon[n - 2], *polygon[0])) ++count;
  return (count & 1) != 0;
}

InsideIndex::InsideIndex(const CVertexList& polygon) {
  const int n = polygon.GetSize();
  if (n == 0) {
    all_ = true;
    return;
  }
  if (n == 1) return;
  edges_.reserve(static_cast<std::size_t>(n - 1));
  for (int i = 0; i + 1 <= n - 2; ++i) {
    edges_.push_back({polygon[i]->x, polygon[i]->y, polygon[i + 1]->x, polygon[i + 1]->y});
  }
  edges_.push_back({polygon[n - 2]->x, polygon[n - 2]->y, polygon[0]->x, polygon[0]->y});
  minY_ = maxY_ = edges_[0].ay;
  for (const Edge& e : edges_) {
    minY_ = std::min({minY_, e.ay, e.by});
    maxY_ = std::max({maxY_, e.ay, e.by});
  }
  // Bucket count: about one per edge, halved while long edges would register too often.
  buckets_ = std::clamp(static_cast<int>(edges_.size()), 1, 4096);
  for (;;) {
    invHeight_ = maxY_ > minY_ ? buckets_ / (maxY_ - minY_) : 0.0;
    std::size_t total = 0;
    for (const Edge& e : edges_) {
      total += static_cast<std::size_t>(Bucket(std::max(e.ay, e.by)) - Bucket(std::min(e.ay, e.by)) + 1);
    }
    if (buckets_ == 1 || total <= 16 * edges_.size()) break;
    buckets_ /= 2;
  }
  start_.assign(static_cast<std::size_t>(buckets_) + 1, 0);
  for (const Edge& e : edges_) {
    for (int b = Bucket(std::min(e.ay, e.by)); b <= Bucket(std::max(e.ay, e.by)); ++b) {
      ++start_[static_cast<std::size_t>(b) + 1];
    }
  }
  for (int b = 0; b < buckets_; ++b) start_[static_cast<std::size_t>(b) + 1] += start_[static_cast<std::size_t>(b)];
  edgeOf_.resize(static_cast<std::size_t>(start_.back()));
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < edges_.size(); ++k) {
    const Edge& e = edges_[k];
    for (int b = Bucket(std::min(e.ay, e.by)); b <= Bucket(std::max(e.ay, e.by)); ++b) {
      edgeOf_[static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] = static_cast<int>(k);
    }
  }
}

int InsideIndex::Bucket(double y) const {
  // Monotone in y, so an edge registered from Bucket(low) to Bucket(high) is found by every
  // query with low <= y <= high.
  const double f = (y - minY_) * invHeight_;
  if (!(f > 0.0)) return 0;
  if (f >= buckets_ - 1) return buckets_ - 1;
  return static_cast<int>(f);
}

bool InsideIndex::Contains(double px, double py) const {
  if (all_) return true;
  if (edges_.empty() || !(py >= minY_ && py < maxY_)) return false;
  const int b = Bucket(py);
  int count = 0;
  for (int k = start_[static_cast<std::size_t>(b)]; k < start_[static_cast<std::size_t>(b) + 1]; ++k) {
    const Edge& e = edges_[static_cast<std::size_t>(edgeOf_[static_cast<std::size_t>(k)])];
    const double ax = e.ax - px, ay = e.ay - py;
    const double bx = e.bx - px, by = e.by - py;
    if (((ay > 0 && by <= 0) || (by > 0 && ay <= 0)) && (by * ax - ay * bx) / (by - ay) > 0) ++count;
  }
  return (count & 1) != 0;
}

bool OpenForReading(CFile& file, const char* fileName) {
  return file.Open(fileName, CFile::modeRead | CFile::shareDenyNone);
}

bool OpenForWriting(CFile& file, const char* fileName, bool append, CFileException* error) {
  if (!append) {
    return file.Open(fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, error);
  }
  if (!file.Open(fileName, CFile::modeWrite | CFile::shareDenyNone, error)) return false;
  file.SeekToEnd();
  return true;
}

namespace {

// Thinning rule of the boundary and break-line readers: the first two
// points are always kept, later ones only when farther than 0.1 from the last kept point.
bool KeepPoint(const CVertexList& points, double x, double y) {
  const int n = points.GetSize();
  if (n < 2) return true;
  const CVertex& last = *points[n - 1];
  const double dx = x - last.x, dy = y - last.y;
  return dx * dx + dy * dy > 0.01;
}

// Identifier of a record name: the first run of characters that are not in set.
std::string_view Identifier(std::string_view name, std::string_view set) {
  const auto first = name.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  const auto last = name.find_first_of(set, first);
  return name.substr(first, last == std::string_view::npos ? std::string_view::npos : last - first);
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Classification of an outline line by its third and fourth token.
struct OutlineRecord {
  std::string_view tokens[4];
  int count = 0;
  long line = 0;  // 1-based line number in the file
  bool boundary() const { return Contains(tokens[2], "BORDER"); }
  bool breakLine() const { return !boundary() && !Contains(tokens[3], "Hole"); }
  bool hole() const { return !boundary() && !Contains(tokens[3], "Line"); }
};

}  // namespace

}  // namespace trivola

using trivola::ReadNumber;

void CVertexCollection::ReadVertices(CArchive& ar, CTriangulation& model) {
  // The frame corners come first; a second read appends a second set behind the first data.
  const int corners = vertices.GetSize();
  for (int i = 0; i < 4; ++i) Append(new CVertex(0.0, 0.0, 0.0, kindFrame));
  const CBreakLine* first = model.breakLines.lines.GetSize() > 0 ? model.breakLines.lines[0] : nullptr;
  const bool acceptAll = first != nullptr && model.boundary.points.GetSize() == first->points.GetSize();
  const trivola::InsideIndex inside(model.boundary.points);

  // The accepted coordinates are collected first and the vertices made afterwards, placed in
  // memory by position: the location walks then read neighbouring vertices from nearby memory.
  struct Xyz {
    double x, y, z;
  };
  std::vector<Xyz> accepted;
  double x = 0.0, y = 0.0, z = 0.0;
  CString line;
  std::string_view tokens[3];
  CRunReport& report = model.report;
  report.boundaryPoints = acceptAll ? 0 : model.boundary.points.GetSize();
  trivola::SkipNotes notes("vertex file", "vertex", "vertices");
  long number = 0;
  const long length = ar.GetFile() != nullptr ? static_cast<long>(ar.GetFile()->GetLength()) : 0;
  long consumed = 0;
  while (ar.ReadString(line)) {
    ++number;
    consumed += line.GetLength() + 1;
    if ((number & 0x3FFF) == 0) trivola::ReportProgress(model, "reading", std::min(consumed, length), length);
    if (trivola::SplitTokens(line.View(), tokens, 3) == 0) continue;
    ++report.vertexLines;
    // A line whose first two tokens are not both numbers (a header, a comment) makes no
    // vertex; a missing or unreadable z carries over from the line before.
    double nx = x, ny = y;
    if (!ReadNumber(tokens[0], nx) || !ReadNumber(tokens[1], ny)) continue;
    x = nx;
    y = ny;
    ReadNumber(tokens[2], z);
    ++report.verticesRead;
    if (!trivola::UsableCoordinates(x, y, z)) {
      ++report.verticesSkipped;
      notes.Note(number, x, y, z);
      continue;
    }
    if (!acceptAll && !inside.Contains(x, y)) {
      ++report.verticesOutside;
      continue;
    }
    accepted.push_back({x, y, z});
  }
  report.verticesAccepted += static_cast<int>(accepted.size());
  if (!accepted.empty()) {
    double x0 = accepted[0].x, x1 = x0, y0 = accepted[0].y, y1 = y0;
    for (const Xyz& p : accepted) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    const int cells = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(accepted.size()) / 64.0), 1.0, 1024.0));
    trivola::VertexPool().SetGrid(x0, y0, x1, y1, cells);
  }
  vertices.Reserve(vertices.GetSize() + static_cast<int>(accepted.size()) + 800);
  for (const Xyz& p : accepted) AcceptVertex(new (p.x, p.y) CVertex(p.x, p.y, p.z, kindData));

  marginX = std::fabs(max.x - min.x) * 0.25;
  marginY = std::fabs(max.y - min.y) * 0.25;
  min.z = std::trunc(min.z);

  const double x0[8] = {min.x - marginX, min.x, max.x, min.x - marginX,
                        max.x, min.x - marginX, min.x, max.x};
  const double y0[8] = {max.y, max.y, max.y, min.y, min.y, min.y - marginY, min.y - marginY, min.y - marginY};
  for (int strip = 0; strip < 8; ++strip) {
    for (int i = 0; i < 100; ++i) {
      Append(new CVertex(x0[strip] + i * (marginX / 100), y0[strip] + i * (marginY / 100), min.z, kindSkirt));
    }
  }
  const double cx[4] = {min.x - 2 * marginX, max.x + 2 * marginX, max.x + 2 * marginX, min.x - 2 * marginX};
  // Corner 2 lies one margin above the data, the others two.
  const double cy[4] = {min.y - 2 * marginY, min.y - 2 * marginY, max.y + marginY, max.y + 2 * marginY};
  for (int i = 0; i < 4; ++i) {
    CVertex* corner = vertices[corners + i];
    corner->x = cx[i];
    corner->y = cy[i];
    corner->z = min.z;
  }
}

namespace trivola {
namespace {

// Calls take(record) for every record of the outline file that `is` accepts.
template <class F>
void ForEachRecord(CArchive& ar, bool (OutlineRecord::*is)() const, F take) {
  CString line;
  OutlineRecord record;
  long number = 0;
  while (ar.ReadString(line)) {
    ++number;
    record.count = SplitTokens(line.View(), record.tokens, 4);
    record.line = number;
    if (record.count != 0 && (record.*is)()) take(record);
  }
}

// The polyline a record goes to: a new one whenever its identifier differs from the one of
// the record before.
class RecordGroups {
 public:
  explicit RecordGroups(CBreakLineList& lines) : lines_(lines) {}
  CBreakLine* For(std::string_view id) {
    if (current_ == nullptr || id != identifier_) {
      current_ = new CBreakLine;
      lines_.Add(current_);
      identifier_.assign(id);
    }
    return current_;
  }

 private:
  CBreakLineList& lines_;
  CBreakLine* current_ = nullptr;
  std::string identifier_;
};

}  // namespace
}  // namespace trivola

void CBoundary::Serialize(CArchive& ar) {
  double x = 0.0, y = 0.0;
  trivola::SkipNotes notes("outline file", "boundary point", "boundary points");
  trivola::ForEachRecord(ar, &trivola::OutlineRecord::boundary, [&](const trivola::OutlineRecord& r) {
    ReadNumber(r.tokens[0], x);
    ReadNumber(r.tokens[1], y);
    if (!trivola::UsableCoordinates(x, y, 0.0)) return notes.Note(r.line, x, y, 0.0);
    if (!trivola::KeepPoint(points, x, y)) return;
    auto* p = new CVertex(x, y, 0.0, kindBoundary);
    p->id = points.Add(p);
  });
}

void CBreakCollection::Serialize(CArchive& ar) {
  double x = 0.0, y = 0.0, z = 0.0;
  trivola::SkipNotes notes("outline file", "break-line point", "break-line points");
  trivola::RecordGroups groups(lines);
  trivola::ForEachRecord(ar, &trivola::OutlineRecord::breakLine, [&](const trivola::OutlineRecord& r) {
    ReadNumber(r.tokens[0], x);
    ReadNumber(r.tokens[1], y);
    ReadNumber(r.tokens[2], z);
    if (!trivola::UsableCoordinates(x, y, z)) return notes.Note(r.line, x, y, z);
    CBreakLine* current = groups.For(trivola::Identifier(r.tokens[3], "Line"));
    if (!trivola::KeepPoint(current->points, x, y)) return;
    current->points.Add(new CVertex(x, y, z, kindConstraint));
  });
}

void CHoleCollection::ReadHoles(CArchive& ar) {
  double x = 0.0, y = 0.0, z = 0.0;
  trivola::SkipNotes notes("outline file", "hole point", "hole points");
  trivola::RecordGroups groups(outlines);
  bool kept = false;
  double lastX = 0.0, lastY = 0.0;
  trivola::ForEachRecord(ar, &trivola::OutlineRecord::hole, [&](const trivola::OutlineRecord& r) {
    const std::string_view id = trivola::Identifier(r.tokens[3], "Hole");
    if (id.find('J') != std::string_view::npos) regionFlag = true;
    ReadNumber(r.tokens[0], x);
    ReadNumber(r.tokens[1], y);
    ReadNumber(r.tokens[2], z);
    if (!trivola::UsableCoordinates(x, y, z)) return notes.Note(r.line, x, y, z);
    CBreakLine* current = groups.For(id);
    // A point at the x and y of the last kept hole point (of any outline) is dropped.
    if (kept && x == lastX && y == lastY) return;
    current->points.Add(new CVertex(x, y, z, kindConstraint));
    kept = true;
    lastX = x;
    lastY = y;
  });
}

namespace trivola {

bool OpenOutput(CTriangulation& model, CFile& file, const char* fileName, bool append) {
  if (model.outputFailed) return false;
  CFileException error(CFileException::none, 0, "");
  if (OpenForWriting(file, fileName, append, &error)) return true;
  NoteOutputFailure(model, fileName, error.m_lOsError);
  return false;
}

void NoteOutputFailure(CTriangulation& model, const char* fileName, int osError) {
  model.outputFailed = true;
  CString& text = model.report.error;
  text = "cannot write output file '";
  text.Str() += fileName;
  text.Str() += "': ";
  text.Str() += osError != 0 ? std::strerror(osError) : "cannot be opened";
}

}  // namespace trivola

int CTriangulation::WriteVertices(const CString& fileName) {
  CFile file;
  if (!trivola::OpenOutput(*this, file, fileName, appendOutput)) return -1;
  try {
    CArchive ar(&file, CArchive::store);
    const CVertexList& list = vertices.vertices;
    for (int i = 4; i < list.GetSize(); ++i) {
      const CVertex& v = *list[i];
      trivola::WriteVertexLine(ar, v.x, v.y, v.z);
      ++vertices.writtenCount;
      if ((i & 0xFFFF) == 0) trivola::ReportProgress(*this, "writing", i, 2L * list.GetSize());
    }
    ar.Close();
  } catch (const CFileException& e) {  // a full disk, a failing device
    trivola::NoteOutputFailure(*this, fileName, e.m_lOsError);
    return -1;
  }
  return 0;
}

int CTriangulation::WriteTriangles(const CString& fileName) {
  long base = 0;
  if (appendOutput) {
    base = vertexOffset;
  } else {
    trianglesWritten = 0;
    report.trianglesOutside = report.trianglesInHoles = report.trianglesOnSkirt = 0;
  }
  CFile file;
  if (!trivola::OpenOutput(*this, file, fileName, appendOutput)) return -1;
  for (CEdge* e : edges.edges) {
    if (e != nullptr) e->visited = false;
  }
  // Triangles left out are met once from each of their three half-edges.
  int outside = 0, inHoles = 0, onSkirt = 0;
  try {
    CArchive ar(&file, CArchive::store);
    const long total = edges.edges.GetSize();
    long done = 0;
    for (CEdge* e : edges.edges) {
      if ((++done & 0x3FFFF) == 0) trivola::ReportProgress(*this, "writing", total + done, 2 * total);
      if (e == nullptr) continue;
      CEdge* f = e->next;
      if (f == nullptr) continue;
      CEdge* g = f->next;
      if (g == nullptr || e->visited || f->visited || g->visited) continue;
      const CVertex* a = e->origin;
      const CVertex* b = f->origin;
      const CVertex* c = g->origin;
      if (a->id <= 3 || b->id <= 3 || c->id <= 3) continue;
      if (e->removed || f->removed || g->removed) {
        ++(e->outsideTested || f->outsideTested || g->outsideTested ? outside : inHoles);
        continue;
      }
      if (a->kind == kindSkirt || b->kind == kindSkirt || c->kind == kindSkirt) {
        ++onSkirt;
        continue;
      }
      e->visited = f->visited = g->visited = true;
      trivola::WriteTriangleLine(ar, a->id - 4L + base, b->id - 4L + base, c->id - 4L + base);
      ++trianglesWritten;
    }
    ar.Close();
  } catch (const CFileException& e) {
    trivola::NoteOutputFailure(*this, fileName, e.m_lOsError);
    return -1;
  }
  report.trianglesOutside += outside / 3;
  report.trianglesInHoles += inHoles / 3;
  report.trianglesOnSkirt += onSkirt / 3;
  return 0;
}
