// trivola: command-line host of the triangulation library. Runs TriangulateIt on a vertex file
// and an outline file, prints the number of triangles written and optionally draws the result
// (triangles, boundary, break lines, holes) as an SVG picture.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/trivola.h"

namespace {

// The member-file formats, the skirt caveat and the modes; README.md ("Triangulation file
// formats") carries the same text.
const char kHelp[] =
    "Usage: trivola VERTEX_FILE OUTLINE_FILE VERTEX_OUT TRIANGLE_OUT [--mode N] [--seed S]\n"
    "               [--svg PICTURE.svg] [--locate fast|walk]\n"
    "Builds a triangulated terrain model from surveyed points, break lines, an outer\n"
    "boundary and holes.\n"
    "  VERTEX_FILE   the survey points (format below)\n"
    "  OUTLINE_FILE  boundary, break lines and holes (format below); a missing file means\n"
    "                none of them (with a warning)\n"
    "  VERTEX_OUT    written vertices, one \" x y z\" line each\n"
    "  TRIANGLE_OUT  written triangles, one \" a b c\" line each: 0-based line numbers of\n"
    "                VERTEX_OUT, counter-clockwise\n"
    "  --mode N      0 normal (default), 1 polygon mode; no other value\n"
    "  --seed S      pin the random generator's seed, so that a run is reproducible\n"
    "  --svg FILE    draw the written triangles with the boundary and break lines over them\n"
    "  --locate L    point location: fast (default) or walk (every walk from the bottom frame\n"
    "                edge, vertices in file order; slow, for comparison: same model)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Files are text, one record per line; fields are separated by blanks. A number is read\n"
    "like 12, -3.25 or 1.5e3 (the rest of a field is ignored); inf, nan and numbers beyond\n"
    "the range of a double are no numbers.\n"
    "\n"
    "Vertex file: \"x y z\" per line; further fields are ignored. A line whose first two\n"
    "fields are not numbers makes no vertex; a missing or unreadable z repeats the line\n"
    "before. With a boundary, only vertices inside it are used. A vertex with a coordinate\n"
    "beyond 1e15 is skipped with a warning.\n"
    "\n"
    "Outline file: \"x y z NAME\" per line, classified by the third and fourth field:\n"
    "  x y BORDER          a point of the outer boundary (third field contains BORDER);\n"
    "                      repeat the first point at the end to close it\n"
    "  x y z Line<k>       a point of break line k (fourth field contains Line); records\n"
    "                      with the same k in a row form one line\n"
    "  x y z Hole<k>       a point of the outline of hole k (fourth field contains Hole)\n"
    "  A line with neither word in its fourth field counts as both break line and hole.\n"
    "  Boundary and break-line points closer than 0.1 to the point kept before are\n"
    "  dropped (from the third on); a hole point equal to the one before is dropped.\n"
    "\n"
    "Modes:\n"
    "  normal      the mesh of all vertices, with the break lines forced into it, cut to\n"
    "              the boundary and with the holes removed.\n"
    "  polygon     (--mode 1) the first break line alone, triangulated as a simple polygon\n"
    "              (at most 9999 points, not crossing or touching itself); its last point\n"
    "              is left out when it repeats the first. The vertex file is read but unused.\n"
    "  per-region  chosen by itself in the normal mode when a hole's name contains J\n"
    "              (HoleJ1, ...) and the boundary has as many points as the first break\n"
    "              line: that line less the holes, one mesh per region from its outline,\n"
    "              all appended to the two output files.\n"
    "\n"
    "Skirt: the normal mode places a skirt of points around the data and writes no\n"
    "triangle that reaches it. The thin triangles along the data's outer edge (and on\n"
    "regular grids some edge cells) are therefore missing from the result, and a handful\n"
    "of points on their own hull gives no triangle at all: a survey should reach beyond\n"
    "the area it must cover.\n"
    "\n"
    "Warnings (\"trivola: warning: ...\" on standard error) tell when the outline file is\n"
    "missing, what the run skipped or left on the way (points beyond 1e15, hole outlines\n"
    "it could not carve, the polygon triangulator's diagnostics), when no vertex was\n"
    "accepted and why no triangle was written.\n"
    "Exit codes: 0 success, 1 a file could not be read or written, the mode refused its\n"
    "input, no triangle was written or the library failed, 2 bad command line.\n";

void PrintHelp() { std::fputs(kHelp, stdout); }

// Returns the exit code for a bad command line, so a caller can print the message and leave main
// in one statement.
int Usage(const char* message) {
  std::fprintf(stderr, "trivola: %s (see trivola --help)\n", message);
  return 2;
}

// Accepts text only when the whole of it is one decimal number: "12x" fails because end stops at
// the x, and an empty word fails because end never leaves text. errno is zeroed first since
// strtoll sets it on overflow but does not reset it on success. When the result is false, value
// may still have been overwritten.
bool ParseInt(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

// A position in plan; the height is read from the file but dropped, as the picture is a view from
// above.
struct Point {
  double x, y;
};

// Reads the " x y z" lines of a vertex output file.
std::vector<Point> ReadPoints(const char* path) {
  // The position in this vector is the 0-based line number that the triangle file refers to, so
  // the order must stay as read. Reading ends at the first record that is not three numbers, and a
  // file that cannot be opened gives an empty vector.
  std::vector<Point> points;
  if (FILE* f = std::fopen(path, "r")) {
    double x, y, z;
    while (std::fscanf(f, "%lf %lf %lf", &x, &y, &z) == 3) points.push_back({x, y});
    std::fclose(f);
  }
  return points;
}

// Returns one flat list with three entries per triangle: the lines "0 1 2" and "2 1 3" become 0,
// 1, 2, 2, 1, 3. An incomplete last record is not stored, so the size stays a multiple of three.
// The indices are not checked here; WriteSvg tests them against the points.
std::vector<long> ReadTriangles(const char* path) {
  std::vector<long> indices;
  if (FILE* f = std::fopen(path, "r")) {
    long a, b, c;
    while (std::fscanf(f, "%ld %ld %ld", &a, &b, &c) == 3) {
      indices.push_back(a);
      indices.push_back(b);
      indices.push_back(c);
    }
    std::fclose(f);
  }
  return indices;
}

// Starts inside out, with the minimum at plus infinity and the maximum at minus infinity, so the
// first Add sets all four sides. Until a point has been added Valid is false, which is how
// WriteSvg notices that there is nothing to draw.
struct Bounds {
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  void Add(double x, double y) {
    minX = std::fmin(minX, x);
    minY = std::fmin(minY, y);
    maxX = std::fmax(maxX, x);
    maxY = std::fmax(maxY, y);
  }
  bool Valid() const { return minX <= maxX && minY <= maxY; }
};

// Installs a note observer in the model for as long as it lives, then puts back the one before.
class NotesTo {
 public:
  // The earlier observer is saved in the initializer list, before the body replaces it. Nested
  // objects therefore unwind correctly as long as they are destroyed in reverse order, which block
  // scope ensures.
  NotesTo(CTriangulation& model, trivola::NoteObserver* observer) : model_(model), before_(model.notes) {
    model.notes = observer;
  }
  // A copy would put the saved observer back a second time, possibly after another one has been
  // installed.
  NotesTo(const NotesTo&) = delete;
  NotesTo& operator=(const NotesTo&) = delete;
  ~NotesTo() { model_.notes = before_; }

 private:
  CTriangulation& model_;
  trivola::NoteObserver* before_;
};

// Draws the written triangles and the outline file's boundary, break lines and holes.
bool WriteSvg(const char* svgPath, const char* vertexOut, const char* triangleOut,
              const char* outlineFile) {
  // The triangles come from the files the run has written, not from the model, so the picture
  // shows what was really output. Only the outlines are loaded into the global model, which is
  // cleared again on both return paths below.
  const std::vector<Point> points = ReadPoints(vertexOut);
  const std::vector<long> tri = ReadTriangles(triangleOut);
  CTriangulation& model = Triangulation;
  {
    // The run has read this file and said what it skipped: this second reading stays quiet.
    struct Quiet : trivola::NoteObserver {
      void OnNote(const char*) override {}
    } quiet;
    // Declared after quiet and so destroyed before it: the model never keeps a pointer to the dead
    // observer. At the closing brace the caller's observer is active again.
    NotesTo silence(model, &quiet);
    model.MemberSerialize(CTriangulation::mtHoles, outlineFile, "");
    model.MemberSerialize(CTriangulation::mtBoundary, outlineFile, "");
    model.MemberSerialize(CTriangulation::mtBreakLines, outlineFile, "");
  }

  // The frame covers the vertices that triangles use, the boundary and the break lines. A vertex
  // without a triangle does not widen it, and neither do hole outlines, which are drawn all the
  // same.
  Bounds box;
  for (long i : tri) {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number.
    if (i >= 0 && static_cast<std::size_t>(i) < points.size()) {
      box.Add(points[static_cast<std::size_t>(i)].x, points[static_cast<std::size_t>(i)].y);
    }
  }
  for (const CVertex* p : model.boundary.points) box.Add(p->x, p->y);
  for (const CBreakLine* l : model.breakLines.lines) {
    for (const CVertex* p : l->points) box.Add(p->x, p->y);
  }
  // Without a triangle or an outline point the box is still infinite and would put infinities into
  // the picture's size; a unit square gives an empty but well-formed drawing.
  if (!box.Valid()) box = Bounds{0, 0, 1, 1};
  const double width = 1000.0;
  const double span = std::fmax(box.maxX - box.minX, box.maxY - box.minY);
  // One scale serves both directions, so shapes keep their proportions and the longer side becomes
  // 1000 units. A box of 200 by 50 has span 200, so k is 5, w is 1000 and height is 250. A single
  // point has span 0 and takes scale 1 to avoid the division; the lower limit of 1.0 on both sides
  // keeps a flat box from having no extent.
  const double k = span > 0 ? width / span : 1.0;
  const double height = std::fmax((box.maxY - box.minY) * k, 1.0);
  const double w = std::fmax((box.maxX - box.minX) * k, 1.0);
  auto X = [&](double x) { return (x - box.minX) * k + 10.0; };
  // SVG counts y downwards while survey coordinates grow upwards, so y is measured from the top
  // edge. In the example of 200 by 50, maxY lands at 10 and minY at 260, which leaves the same
  // margin of 10 at top and bottom.
  auto Y = [&](double y) { return (box.maxY - y) * k + 10.0; };

  FILE* f = std::fopen(svgPath, "w");
  if (f == nullptr) {
    model.Clear();
    return false;
  }
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
               "viewBox=\"0 0 %.0f %.0f\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
               w + 20, height + 20, w + 20, height + 20);
  // All triangles share one path element: each starts its own subpath with M and closes it with Z,
  // so fill and stroke are written only once.
  std::fprintf(f, "<path fill=\"#e8f0e0\" stroke=\"#5a7d4a\" stroke-width=\"0.4\" d=\"");
  for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
    bool ok = true;
    for (int j = 0; j < 3; ++j) {
      ok = ok && tri[t + static_cast<std::size_t>(j)] >= 0 &&
           static_cast<std::size_t>(tri[t + static_cast<std::size_t>(j)]) < points.size();
    }
    // A triangle that names a missing vertex is left out whole, and the rest are still drawn.
    if (!ok) continue;
    const Point& a = points[static_cast<std::size_t>(tri[t])];
    const Point& b = points[static_cast<std::size_t>(tri[t + 1])];
    const Point& c = points[static_cast<std::size_t>(tri[t + 2])];
    std::fprintf(f, "M%.2f %.2fL%.2f %.2fL%.2f %.2fZ", X(a.x), Y(a.y), X(b.x), Y(b.y), X(c.x), Y(c.y));
  }
  std::fprintf(f, "\"/>\n");
  // The points are joined in order and the line is not closed, so a boundary shows as a ring only
  // if its last point repeats the first. Fewer than two points make no line and write nothing.
  auto polyline = [&](const CVertexList& pts, const char* colour, double strokeWidth) {
    if (pts.GetSize() < 2) return;
    std::fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" points=\"", colour,
                 strokeWidth);
    for (const CVertex* p : pts) std::fprintf(f, "%.2f,%.2f ", X(p->x), Y(p->y));
    std::fprintf(f, "\"/>\n");
  };
  // SVG paints later elements over earlier ones: holes lie over the triangles, break lines over
  // the holes, and the boundary on top.
  for (const CBreakLine* l : model.holes.outlines) polyline(l->points, "#8a4fbf", 1.5);
  for (const CBreakLine* l : model.breakLines.lines) polyline(l->points, "#c0392b", 1.5);
  polyline(model.boundary.points, "#1f4e9c", 2.0);
  std::fprintf(f, "</svg>\n");
  // Closing writes out what is still buffered, so a failure at this late point also makes the
  // result false.
  const bool ok = std::fclose(f) == 0;
  model.Clear();
  return ok;
}

void Warn(const std::string& text) { std::fprintf(stderr, "trivola: warning: %s\n", text.c_str()); }

// A status line on the terminal (phase and percent) once a run has lasted a second; nothing
// when standard error is not a terminal, so that scripts see only the result and error lines.
class StatusLine : public trivola::ProgressObserver {
 public:
  void OnProgress(const char* stage, long done, long total) override {
    // The waiting time applies only while no line is shown. After Finish has cleared the line, a
    // report past the first second draws it again at once, because start_ is never reset.
    if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    // The fraction is cut, not rounded: 199 of 200 gives 99, so 100 does not appear early. A total
    // of zero counts as finished and avoids a division by zero.
    const int percent = total > 0 ? static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)) : 100;
    // Skips reports that would redraw the same line. The stage is compared by address, not by
    // text; equal text at another address costs just one extra redraw, and the stored pointer is
    // never read through later.
    if (percent == last_ && stage == stage_) return;
    last_ = percent;
    stage_ = stage;
    // The carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so nothing remains of a longer stage name.
    std::fprintf(stderr, "\rtrivola: %s %3d%%\033[K", stage, percent);
    shown_ = true;
  }
  ~StatusLine() override { Finish(); }
  // Clears the status line; the next report after the first second draws it again.
  void Finish() {
    // Does nothing on the terminal when no line is shown, so it can be called repeatedly and
    // before each warning. Resetting last_ makes the next report draw even if its stage and
    // percentage are unchanged.
    if (shown_) std::fprintf(stderr, "\r\033[K");
    shown_ = false;
    last_ = -1;
  }

 private:
  // Counts from construction, not from the first report; main creates the object shortly before
  // the run.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int last_ = -1;
  const char* stage_ = nullptr;
  bool shown_ = false;
};


// The library's notes on the way (skipped records, holes left uncarved, the polygon
// triangulator's diagnostics) as warning lines; a status line is cleared first.
class WarningLines : public trivola::NoteObserver {
 public:
  // Keeps a reference, so the status line must outlive this object.
  explicit WarningLines(StatusLine& status) : status_(status) {}
  void OnNote(const char* text) override {
    // Without this the warning would be appended to the progress text on the same terminal line.
    status_.Finish();
    Warn(text);
  }

 private:
  StatusLine& status_;
};

// 0 when path names a readable file, else the system's error number (EISDIR for a folder).
int Unreadable(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return errno;
  // Tested separately because opening a folder for reading can succeed on Unix systems, and the
  // failure would then show only at the first read.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // Opening the file tests the read permission, which a successful stat does not prove.
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return errno;
  std::fclose(f);
  return 0;
}

// Only exactly 1 takes the singular: Count(1, "line", "lines") gives "1 line", while 0 gives "0
// lines".
std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Why no vertex entered the model, from the reader's counts.
std::string NoVertexReason(const CRunReport& r) {
  // Goes from the earliest obstacle to the latest: no lines at all, then no line with numbers,
  // then vertices that were read but turned away. Only the last case can combine two causes: 2
  // skipped and 5 outside give "2 vertices have a coordinate beyond 1e15, 5 vertices lie outside
  // the boundary".
  if (r.vertexLines == 0) return "the vertex file holds no vertex line";
  if (r.verticesRead == 0) {
    return "none of its " + Count(r.vertexLines, "line", "lines") + " starts with two numbers";
  }
  std::string why;
  if (r.verticesSkipped > 0) why = Count(r.verticesSkipped, "vertex has", "vertices have") + " a coordinate beyond 1e15";
  if (r.verticesOutside > 0) {
    if (!why.empty()) why += ", ";
    why += Count(r.verticesOutside, "vertex lies", "vertices lie") + " outside the boundary";
  }
  return why;
}

// Why a normal or per-region run wrote no triangle.
std::string NoTriangleReason(const CRunReport& r) {
  // The order of the tests matters, since each later message relies on the earlier causes being
  // ruled out. Mode 2 is the per-region run, which is built from the first break line, so a vertex
  // count of zero does not explain its failure.
  if (r.verticesAccepted == 0 && r.mode != 2) return "no vertex was accepted";
  if (r.mode == 2 && r.trianglesOutside + r.trianglesInHoles + r.trianglesOnSkirt == 0) {
    return "the holes leave nothing of the first break line's outline";
  }
  // With 2 accepted vertices and a boundary this reads "too few vertices inside the boundary (2)".
  if (r.verticesAccepted < 3 && r.mode == 0) {
    return std::string("too few vertices") + (r.boundaryPoints > 0 ? " inside the boundary" : "") + " (" +
           std::to_string(r.verticesAccepted) + ")";
  }
  // Counts the triangles that existed but were not written. If there were none, the mesh itself
  // was empty, although a normal run had at least three vertices by this point.
  const int lost = r.trianglesOutside + r.trianglesInHoles + r.trianglesOnSkirt;
  if (lost == 0) return "the vertices coincide, so the mesh holds no triangle between them";
  // Triangles reaching the skirt are never written; the others were removed.
  if (r.trianglesOutside == 0 && r.trianglesInHoles == 0) {
    return "every triangle reaches the skirt placed around the data (the points lie on their own "
           "hull); a survey should reach beyond the area it must cover";
  }
  // At least one of the two counters is above zero here. With 4 outside, 0 in holes and 2 on the
  // skirt the text becomes "every triangle lies outside the boundary or reaches the skirt around
  // the data".
  std::string why = r.trianglesOutside == 0   ? "every triangle lies inside a hole"
                    : r.trianglesInHoles == 0 ? "every triangle lies outside the boundary"
                                              : "every triangle lies outside the boundary or inside a hole";
  if (r.trianglesOnSkirt > 0) why += " or reaches the skirt around the data";
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> files;
  long long mode = 0;
  const char* svg = nullptr;
  // Arguments take effect as they are met: --help ends the run before later words are checked, but
  // an earlier mistake is reported first. --locate and --seed act on global state straight away,
  // and a repeated option overrides the one before.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("trivola %s\n", GEO_VERSION);
      return 0;
    }
    if (std::strcmp(arg, "--locate") == 0) {
      if (i + 1 >= argc) return Usage("--locate needs a value");
      // The value is the next word, whatever it looks like. The form with an equals sign is not
      // split here, so "--locate=fast" ends up as an unknown option.
      const char* value = argv[++i];
      if (std::strcmp(value, "fast") == 0) {
        Triangulation.locateMode = CTriangulation::lmFast;
      } else if (std::strcmp(value, "walk") == 0) {
        Triangulation.locateMode = CTriangulation::lmWalk;
      } else {
        return Usage((std::string("--locate needs fast or walk, not '") + value + "'").c_str());
      }
      continue;
    }
    if (std::strcmp(arg, "--mode") == 0 || std::strcmp(arg, "--seed") == 0 ||
        std::strcmp(arg, "--svg") == 0) {
      if (i + 1 >= argc) return Usage((std::string(arg) + " needs a value").c_str());
      const char* value = argv[++i];
      if (std::strcmp(arg, "--svg") == 0) {
        svg = value;
        continue;
      }
      long long number = 0;
      if (!ParseInt(value, number)) {
        return Usage((std::string(arg) + " needs a whole number, not '" + value + "'").c_str());
      }
      if (std::strcmp(arg, "--mode") == 0) {
        if (number != 0 && number != 1) {
          return Usage((std::string("--mode must be 0 (normal) or 1 (polygon), not ") + value).c_str());
        }
        mode = number;
      } else {
        // Shuffle seeds the generator from the time in seconds: pinning that value pins the
        // shuffle.
        crt::pin_time(number);
      }
      continue;
    }
    // Only two leading dashes mark an option; a word such as "-a" counts as a file name. A file
    // whose name begins with two dashes can be given as "./--name".
    if (arg[0] == '-' && arg[1] == '-') return Usage((std::string("unknown option ") + arg).c_str());
    files.push_back(arg);
  }
  if (files.size() != 4) return Usage("expected VERTEX_FILE OUTLINE_FILE VERTEX_OUT TRIANGLE_OUT");
  const char* vertexFile = files[0];
  const char* outlineFile = files[1];
  const char* vertexOut = files[2];
  const char* triangleOut = files[3];

  // Both inputs are checked before the run, so a refused file leaves the output files untouched.
  if (const int err = Unreadable(vertexFile)) {
    std::fprintf(stderr, "trivola: cannot read vertex file '%s': %s\n", vertexFile, std::strerror(err));
    return 1;
  }
  if (const int err = Unreadable(outlineFile)) {
    // Only a file that does not exist is tolerated. A folder or a file without read permission
    // stops the run, as going on would build a model without the outlines the user meant to
    // supply.
    if (err != ENOENT) {
      std::fprintf(stderr, "trivola: cannot read outline file '%s': %s\n", outlineFile, std::strerror(err));
      return 1;
    }
    Warn(std::string("outline file '") + outlineFile + "' not found: no boundary, break lines or holes");
  }

  int triangles = 0;
  // The order of these three declarations matters. They are destroyed in reverse: the model's
  // observer is put back first, then the warning writer goes, and last the status line it refers
  // to.
  StatusLine status;
  WarningLines warnings(status);
  NotesTo warningLines(Triangulation, &warnings);
  if (::isatty(STDERR_FILENO)) Triangulation.progress = &status;
  try {
    triangles = TriangulateIt(vertexFile, outlineFile, vertexOut, "", triangleOut, static_cast<int>(mode));
  } catch (const std::exception& e) {  // the framework's exceptions derive from it
    // The global model outlives the local status object, so its pointer is reset on this path as
    // well as on the normal one. The note observer needs no such line, because warningLines puts
    // the old one back in its destructor.
    Triangulation.progress = nullptr;
    status.Finish();
    std::fprintf(stderr, "trivola: %s\n", e.what());
    return 1;
  }
  Triangulation.progress = nullptr;
  status.Finish();
  const CRunReport& report = Triangulation.report;
  // The library can fail in two ways, by an exception or by a text in its report. This test comes
  // before the counters are used to explain an empty result.
  if (!report.error.IsEmpty()) {
    std::fprintf(stderr, "trivola: %s\n", report.error.GetString());
    return 1;
  }
  if (report.verticesAccepted == 0 && report.mode == 0) Warn("no vertex accepted: " + NoVertexReason(report));
  // A model without triangles is no success: the warning says why, and the exit status is 1.
  const bool nothing = triangles == 0 && report.mode != 1;
  if (nothing) {
    Warn("no triangle written: " + NoTriangleReason(report));
  } else {
    // The count goes to standard output and the warnings to standard error, so a script can read
    // the result alone.
    std::printf("triangles: %d\n", triangles);
  }
  // The picture is also drawn when no triangle was written; it then shows the outlines alone,
  // which helps to find the cause.
  if (svg != nullptr) {
    try {
      if (!WriteSvg(svg, vertexOut, triangleOut, outlineFile)) {
        std::fprintf(stderr, "trivola: cannot write picture '%s': %s\n", svg, std::strerror(errno));
        return 1;
      }
    } catch (const CException& e) {
      std::fprintf(stderr, "trivola: %s\n", e.what());
      return 1;
    }
  }
  // A picture that was drawn successfully does not turn an empty result into a success.
  return nothing ? 1 : 0;
}
