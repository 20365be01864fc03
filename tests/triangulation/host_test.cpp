// The command-line host's behaviour: the modes it accepts, the inputs and outputs it cannot
// use (named with the system's reason), the warnings of an empty result, the help text, and
// the progress stages the library reports to an observer.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "tests/triangulation/helpers.h"

namespace trivola_test {
namespace {

// status is the host's exit code, or -1 when the pipe could not be opened or the command did not
// exit normally, so a crash cannot pass for one of the expected codes 0, 1 and 2.
struct HostResult {
  int status;
  std::string out, err;
};

// Runs the host through the shell, which splits args at white space, so one string carries all
// arguments and a path with a blank in it would fall apart. popen delivers standard output only;
// standard error goes to a file that the redirection empties on each call, so a test can call this
// repeatedly and read just the latest messages.
HostResult Host(const std::string& args) {
  const std::string err = TempPath("host_stderr.txt");
  const std::string command = "\"" + std::string(GEO_BIN_DIR) + "/trivola\" " + args + " 2>\"" + err + "\"";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[512];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
  // pclose waits for the command to end, which is why the error file is read only after it. With
  // no pipe, the -1 does not count as a normal exit in the next line and comes back as status -1.
  const int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadAll(err)};
}

// Fixture of the tests that run the real binary. The output paths are built with the test's own
// name and process id, so tests do not overwrite each other's results, while several runs within
// one test reuse the same two files.
class HostCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a build without the host reports
    // skipped tests instead of failures.
    if (!std::filesystem::exists(std::string(GEO_BIN_DIR) + "/trivola")) GTEST_SKIP() << "host not built";
    // A folder that exists serves two kinds of failure: used as a file itself it gives "Is a
    // directory", and a path below its absent subfolder "none" gives "No such file or directory".
    dir = TempPath("dir");
    std::filesystem::create_directories(dir);
  }
  std::string dir;
  std::string vo = TempPath("vo.txt"), to = TempPath("to.txt");
};

// Closed outline of five lines, the first corner repeated at the end, each with z = 1 and the
// given name. The name decides how the outline is used: the tests pass "Hole1" for a hole and
// "Line1" for a break line. With x0 < x1 and y0 < y1 the corners run counter-clockwise.
std::string Square(double x0, double y0, double x1, double y1, const char* name) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%g %g 1 %s\n%g %g 1 %s\n%g %g 1 %s\n%g %g 1 %s\n%g %g 1 %s\n", x0, y0, name, x1, y0,
                name, x1, y1, name, x0, y1, name, x0, y0, name);
  return buf;
}

// Each row of the table is one run of the host with its exit code, its complete standard error and
// whether triangles come out. The input files are shared by the rows and written before the first
// run.
TEST_F(HostCli, ExitCodesMessagesAndWarnings) {
  const std::string survey = WriteFile("v.txt", PointsText(RandomPoints(400, 5, 0, 0, 100)));
  const std::string empty = WriteFile("empty_outline.txt", "");
  const std::string missing = TempPath("no_such_outline.txt");
  // Four points that are all corners of their own hull. Without an outline every triangle reaches
  // the skirt; with the boundary of b2.txt, which ends at y = 5, only the two corners at y = 0
  // remain, hence the "(2)" in that row's message.
  const std::string corners = WriteFile("corners.txt", "0 0 1\n10 0 1\n10 10 1\n0 10 1\n");
  const std::string boundary = WriteFile("boundary.txt", BoundaryText({{40, 40}, {60, 40}, {60, 60}, {40, 60}}));
  // Lies wholly outside the survey, whose points have x and y between 0 and 100, so all 400
  // vertices are rejected.
  const std::string far = WriteFile("far.txt", BoundaryText({{500, 500}, {600, 500}, {600, 600}}));
  // Reaches 5 units beyond the survey on each side, so no triangle can lie outside the hole.
  const std::string hole = WriteFile("hole.txt", Square(-5, -5, 105, 105, "Hole1"));
  // The segments (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1), which the polygon mode must refuse.
  const std::string crossing = WriteFile("crossing.txt", "0 0 1 Line1\n2 2 1 Line1\n2 0 1 Line1\n0 2 1 Line1\n0 0 1 Line1\n");
  const std::string twoPoints = WriteFile("two.txt", "0 0 1 Line1\n5 5 1 Line1\n");
  const std::string square = WriteFile("square.txt", Square(0, 0, 10, 10, "Line1"));
  const std::string huge = WriteFile("huge.txt", "1e300 5 1\n" + PointsText(RandomPoints(100, 6)));
  const std::string words = WriteFile("words.txt", "x y z\nfirst second\n");
  // The side from (20,20) to (80,80) crosses the side from (80,20) to (20,50) at (40,40), so the
  // outline has no clear inside. The run still succeeds, with a warning.
  const std::string bowTie = WriteFile("bow_tie.txt", "20 20 1 Hole1\n80 80 1 Hole1\n80 20 1 Hole1\n20 50 1 Hole1\n20 20 1 Hole1\n");
  const std::string farLinePoint = WriteFile("far_line_point.txt", "10 10 1 Line1\n5e15 20 1 Line1\n90 30 1 Line1\n");
  auto args = [&](const std::string& v, const std::string& o) { return v + " " + o + " " + vo + " " + to; };

  struct Row {
    const char* name;
    std::string args;
    int status;
    std::vector<std::string> err;  // lines standard error holds, in this order
    bool triangles;                // standard output holds "triangles: N" with N > 0
  };
  // Messages may be cut short, as they are compared as prefixes, but their number must be exact:
  // an empty list demands a silent run. /dev/full can be opened and fails only when data is
  // written, so its row covers an error that a check at opening would miss.
  const std::vector<Row> rows = {
      {"mode 2 is refused", args(survey, empty) + " --mode 2", 2,
       {"trivola: --mode must be 0 (normal) or 1 (polygon), not 2 (see trivola --help)"}, false},
      {"mode -1 is refused", args(survey, empty) + " --mode -1", 2, {"trivola: --mode must be 0 (normal) or 1"}, false},
      {"a folder as vertex file", args(dir, empty), 1, {"trivola: cannot read vertex file '" + dir + "': Is a directory"}, false},
      {"a missing vertex file", args(TempPath("none.txt"), empty), 1,
       {"trivola: cannot read vertex file '" + TempPath("none.txt") + "': No such file or directory"}, false},
      {"a folder as outline file", args(survey, dir), 1, {"trivola: cannot read outline file '" + dir + "': Is a directory"}, false},
      {"a missing outline file warns", args(survey, missing), 0,
       {"trivola: warning: outline file '" + missing + "' not found: no boundary, break lines or holes"}, true},
      {"a folder as vertex output", survey + " " + empty + " " + dir + " " + to, 1,
       {"trivola: cannot write output file '" + dir + "': Is a directory"}, false},
      {"a full device as triangle output", survey + " " + empty + " " + vo + " /dev/full", 1,
       {"trivola: cannot write output file '/dev/full': No space left on device"}, false},
      {"no vertex line", args(words, empty),1,
       {"trivola: warning: no vertex accepted: none of its 2 lines starts with two numbers",
        "trivola: warning: no triangle written: no vertex was accepted"}, false},
      {"every vertex outside the boundary", args(survey, far),1,
       {"trivola: warning: no vertex accepted: 400 vertices lie outside the boundary",
        "trivola: warning: no triangle written: no vertex was accepted"}, false},
      {"too few vertices inside the boundary", args(corners, WriteFile("b2.txt", BoundaryText({{-1, -1}, {11, -1}, {11, 5}, {-1, 5}}))), 1,
       {"trivola: warning: no triangle written: too few vertices inside the boundary (2)"}, false},
      {"every triangle inside a hole", args(survey, hole),1,
       {"trivola: warning: no triangle written: every triangle lies inside a hole"}, false},
      {"points on their own hull reach the skirt", args(corners, empty),1,
       {"trivola: warning: no triangle written: every triangle reaches the skirt placed around the data"}, false},
      {"a boundary inside the data is no warning", args(survey, boundary), 0, {}, true},
      {"a huge vertex is skipped, the rest triangulated", args(huge, empty), 0,
       {"trivola: warning: vertex file line 1: vertex skipped: coordinates 1e+300 5 1 are not finite or beyond 1e15"}, true},
      // The library's own notes on the way are warnings of the host too.
      {"a hole crossing itself is left with a warning", args(survey, bowTie), 0,
       {"trivola: warning: CarveHoles: hole outline 0 crosses itself; its inside is not removed"}, true},
      // The picture reads the outline file again, quietly.
      {"a skipped outline point is named once, also with a picture",
       args(survey, farLinePoint) + " --svg " + TempPath("far_line_point.svg"), 0,
       {"trivola: warning: outline file line 2: break-line point skipped: coordinates 5e+15 20 1 are not finite or "
        "beyond 1e15"},
       true},
      {"polygon mode: crossing outline", args(survey, crossing) + " --mode 1", 1,
       {"trivola: warning: add_segment: error",
        "trivola: polygon mode: the first break line crosses or touches itself (add_segment: error)"},
       false},
      {"polygon mode: two points", args(survey, twoPoints) + " --mode 1", 1,
       {"trivola: polygon mode: the first break line has fewer than 3 distinct points"}, false},
      {"polygon mode: unwritable triangle output", survey + " " + square + " " + vo + " " + dir + "/none/t.txt --mode 1", 1,
       {"trivola: cannot write output file '" + dir + "/none/t.txt': No such file or directory"}, false},
      {"polygon mode: a square", args(survey, square) + " --mode 1", 0, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HostResult r = Host(row.args);
    EXPECT_EQ(r.status, row.status) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    // Stops the test on a mismatch, because the loop below uses one index for both lists. It also
    // catches a message too many, such as the same skipped point reported twice.
    ASSERT_EQ(lines.size(), row.err.size()) << r.err;
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. The
    // row for mode -1 relies on it: its expected text ends before the part that repeats the
    // refused value.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(row.err[i], 0), 0u) << lines[i];
    if (row.status == 0) {
      ASSERT_EQ(r.out.rfind("triangles: ", 0), 0u) << r.out;
      // "triangles: " has 11 characters, so the number starts at offset 11. atoi gives 0 when no
      // number follows, which then counts as no triangles.
      EXPECT_EQ(std::atoi(r.out.c_str() + 11) > 0, row.triangles) << r.out;
    } else {
      // A failed run must leave standard output empty, so a script cannot take a count from it;
      // the row's triangles flag is not consulted here.
      EXPECT_EQ(r.out, "");
    }
  }
}

// The vertex file gets known content before a run whose triangle file cannot be created. If that
// content is still there afterwards, the failure was noticed before the vertex file was emptied or
// rewritten.
TEST_F(HostCli, PolygonModeWithAnUnwritableTriangleFileLeavesTheVertexFile) {
  const std::string square = WriteFile("square.txt", Square(0, 0, 10, 10, "Line1"));
  { std::ofstream(vo) << "stale\n"; }
  const HostResult r = Host(square + " " + square + " " + vo + " " + dir + "/none/t.txt --mode 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadAll(vo), "stale\n");
}

TEST_F(HostCli, HelpDocumentsTheFilesModesAndSkirt) {
  const HostResult r = Host("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"Vertex file:", "\"x y z\" per line", "BORDER", "Line<k>", "Hole<k>", "first break line",
                           "polygon", "HoleJ1", "per-region", "Skirt:", "a survey should reach beyond",
                           "trivola: warning:", "Exit codes"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  // The README carries the same text.
  const std::string readme = ReadAll(std::string(GEO_TEST_DATA) + "/../../README.md");
  // The search for each help line starts at this heading, so a match earlier in the README does
  // not count.
  const std::size_t section = readme.find("Triangulation file formats");
  ASSERT_NE(section, std::string::npos);
  const std::size_t files = r.out.find("Files are text");
  ASSERT_NE(files, std::string::npos);
  // Everything from "Files are text" to the end of the help is compared line by line. Order is not
  // checked, but the README has to break its lines where the help does, since each line is looked
  // up whole.
  for (const std::string& line : Lines(r.out.substr(files))) {
    // Lines starting with these two texts may differ from the README or be absent there. Empty
    // lines are left out because searching for an empty string succeeds anywhere and would prove
    // nothing.
    if (line.empty() || line.rfind("Exit codes", 0) == 0 || line.rfind("input or the library", 0) == 0) continue;
    EXPECT_NE(readme.find(line, section), std::string::npos) << line;
  }
}

// Runs the host with standard error on the slave side of a pseudo-terminal (standard output
// to outFile, no input) and returns what arrived on the terminal and how long the run took.
struct TerminalRun {
  int openError = 0;  // errno of openpty when no pseudo-terminal was available
  // Stays -1 when the fork failed or the host ended by a signal; 127 means the child could not set
  // up its files or start the host.
  int status = -1;
  std::string terminal;
  std::chrono::steady_clock::duration took{};
};

// Connects only standard error to the terminal, which is what the status line depends on, and
// sends standard output to outFile so that the two do not mix. The terminal is drained before
// waitpid: a host blocked on a full terminal buffer would otherwise never end, and the wait would
// not either.
TerminalRun HostOnTerminal(const std::vector<std::string>& args, const std::string& outFile) {
  TerminalRun run;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    run.openError = errno;
    return run;
  }
  const std::string host = std::string(GEO_BIN_DIR) + "/trivola";
  // The pointers refer to the strings in host and args, which outlive the call to execv. The list
  // is complete before the fork and ends with the null pointer execv requires.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(host.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A steady clock, because the caller decides by the measured time whether a status line was due,
  // and a change of the system time must not influence that.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit instead of exit: the child is a copy of the test process and must not flush its
    // buffered output or run its exit handlers a second time.
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(slave, 2) < 0) ::_exit(127);
    ::close(master);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(slave);
  // Read until the last holder of the slave side (the host) is gone: EIO on Linux.
  char buf[4096];
  // Ends at end of file or at any error except an interrupted read. The parent's own copy of the
  // slave side has to be closed by now, since the read would otherwise wait forever with the
  // parent itself as the last holder.
  for (;;) {
    const ssize_t got = ::read(master, buf, sizeof buf);
    if (got > 0) {
      run.terminal.append(buf, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(master);
  int status = 0;
  // The check for child > 0 matters after a failed fork: waitpid with -1 would wait for any child
  // of the test process.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.took = std::chrono::steady_clock::now() - start;
  return run;
}

TEST_F(HostCli, StatusLineOnATerminalOnly) {
  // Walks from the bottom frame edge make the insertion of many points last seconds, longer
  // than the second after which the status line appears; on a fast machine the job grows until
  // the run lasts two seconds. The hole crosses itself, so a warning arrives while the line is
  // shown.
  const std::string outline =
      WriteFile("o.txt", "200 200 1 Hole1\n800 800 1 Hole1\n800 200 1 Hole1\n200 500 1 Hole1\n200 200 1 Hole1\n");
  const std::string warning = "trivola: warning: CarveHoles: hole outline 0 crosses itself; its inside is not removed";
  const std::string out = TempPath("out.txt");
  std::string survey;
  TerminalRun run;
  // Each round overwrites the same survey file, so after the loop survey names the input of the
  // last run, and the comparison with standard error in a file uses that same input.
  for (const int points : {80000, 120000, 200000}) {
    survey = WriteFile("v.txt", PointsText(RandomPoints(points, 12, 0, 0, 1000)));
    run = HostOnTerminal({survey, outline, vo, to, "--locate", "walk"}, out);
    // The missing terminal is checked before the status, which is still -1 in that case and would
    // turn the skip into a failure.
    if (run.openError != 0) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(run.openError);
    ASSERT_EQ(run.status, 0) << run.terminal;
    EXPECT_EQ(ReadAll(out).rfind("triangles: ", 0), 0u);
    if (run.took >= std::chrono::seconds(2)) break;
  }
  if (run.took < std::chrono::seconds(2)) GTEST_SKIP() << "even the largest run was too short for a status line";
  // Each status is drawn over the one before: carriage return, text, rest of the line erased.
  for (const char* phase :
       {"\rtrivola: inserting vertices ", "\rtrivola: flip passes ", "\rtrivola: holes ", "\rtrivola: writing "}) {
    EXPECT_NE(run.terminal.find(phase), std::string::npos) << phase << " in " << ::testing::PrintToString(run.terminal);
  }
  // "\033[K" erases from the cursor to the end of the line. Without it, a shorter status would
  // leave the tail of a longer one standing.
  EXPECT_NE(run.terminal.find("100%\033[K"), std::string::npos) << ::testing::PrintToString(run.terminal);
  // The line is erased before the warning (a line of its own; the terminal turns "\n" into
  // "\r\n") and at the end, and nothing else was said.
  const std::string erase = "\r\033[K";
  EXPECT_NE(run.terminal.find(erase + warning + "\r\n"), std::string::npos) << ::testing::PrintToString(run.terminal);
  // Guards the subtraction in the next line: with less output than the erase sequence it would
  // wrap around and substr would throw.
  ASSERT_GE(run.terminal.size(), erase.size());
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - erase.size()), erase) << ::testing::PrintToString(run.terminal);
  // Status updates use a carriage return and no newline, so the single newline on the terminal
  // belongs to the warning.
  EXPECT_EQ(std::count(run.terminal.begin(), run.terminal.end(), '\n'), 1) << ::testing::PrintToString(run.terminal);

  // The same run with standard error in a file: the warning and no status at all.
  const HostResult plain = Host(survey + " " + outline + " " + vo + " " + to + " --locate walk");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, warning + "\n");
}

// The observer installed in the model hears the phases of a run in order.
class Stages : public trivola::ProgressObserver {
 public:
  // Records a stage only when it differs from the previous one, so many reports from one phase
  // leave a single entry, while a phase that comes back after another is listed again. The
  // comparison is by text, not by pointer, because seen holds strings.
  void OnProgress(const char* stage, long done, long total) override {
    EXPECT_LE(done, total) << stage;
    if (seen.empty() || seen.back() != stage) seen.emplace_back(stage);
  }
  std::vector<std::string> seen;
};

TEST(ProgressTest, ObserverInTheModelHearsEveryPhase) {
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(70000, 8, 0, 0, 1000)));
  const std::string outline = WriteFile(
      "o.txt", LineText({{100, 100, 1}, {900, 850, 2}}, "Line1") +
                   LineText({{300, 300, 1}, {400, 300, 1}, {400, 400, 1}, {300, 400, 1}, {300, 300, 1}}, "Hole1"));
  Stages stages;
  // Triangulation is the library's global model, which outlives this test, whereas stages is a
  // local object. The pointer therefore has to be reset before the test ends, and the pinned clock
  // released as well.
  Triangulation.progress = &stages;
  crt::pin_time(1);
  const int n = TriangulateIt(vertices.c_str(), outline.c_str(), TempPath("vo.txt").c_str(), "",
                              TempPath("to.txt").c_str(), 0);
  crt::pin_time(std::nullopt);
  Triangulation.progress = nullptr;
  EXPECT_GT(n, 0);
  const std::vector<std::string> order = {"reading", "inserting vertices", "writing"};
  std::size_t at = 0;
  for (const std::string& s : stages.seen) {
    // Looks for the expected names as a subsequence: at moves on only when the next one turns up,
    // and other stages in between are passed over. For reading, inserting vertices, holes, writing
    // it goes 1, 2, 2, 3, and 3 is the size of order.
    if (at < order.size() && s == order[at]) ++at;
  }
  EXPECT_EQ(at, order.size()) << ::testing::PrintToString(stages.seen);
}

// The notes of a run (reader skips, hole steps, the polygon triangulator) reach the observer
// installed in the model, and then nothing reaches standard error.
class Notes : public trivola::NoteObserver {
 public:
  // Stores a copy of the text, so the entry does not depend on the caller's buffer after the call
  // returns.
  void OnNote(const char* text) override { seen.emplace_back(text); }
  std::vector<std::string> seen;
};

TEST(NotesTest, ObserverInTheModelHearsEveryNote) {
  const std::string vertices = WriteFile("v.txt", "1e300 5 1\n" + PointsText(RandomPoints(300, 4, 0, 0, 100)));
  const std::string bowTie = WriteFile("o.txt", "20 20 1 Hole1\n80 80 1 Hole1\n80 20 1 Hole1\n20 50 1 Hole1\n20 20 1 Hole1\n");
  const std::string crossing = WriteFile("crossing.txt", "0 0 1 Line1\n2 2 1 Line1\n2 0 1 Line1\n0 2 1 Line1\n0 0 1 Line1\n");
  const std::string vo = TempPath("vo.txt"), to = TempPath("to.txt");
  Notes notes;
  Triangulation.notes = &notes;
  // Capturing covers both runs, so a note that still went to standard error next to the observer
  // would show up in err.
  testing::internal::CaptureStderr();
  EXPECT_GT(TriangulateIt(vertices.c_str(), bowTie.c_str(), vo.c_str(), "", to.c_str(), 0), 0);
  // Mode 1 triangulates the first break line as a polygon. This one crosses itself, so the result
  // is 0 triangles and the reason arrives as a note.
  EXPECT_EQ(TriangulateIt(vertices.c_str(), crossing.c_str(), vo.c_str(), "", to.c_str(), 1), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  Triangulation.notes = nullptr;
  EXPECT_EQ(err, "");
  // Two notes from each run, in order. The skipped vertex appears twice because both runs read the
  // same vertex file. The texts lack the "trivola: warning: " that the host puts in front of them.
  const std::vector<std::string> expected = {
      "vertex file line 1: vertex skipped: coordinates 1e+300 5 1 are not finite or beyond 1e15",
      "CarveHoles: hole outline 0 crosses itself; its inside is not removed",
      "vertex file line 1: vertex skipped: coordinates 1e+300 5 1 are not finite or beyond 1e15",
      "add_segment: error"};
  EXPECT_EQ(notes.seen, expected);
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// Returns the demangled names nm lists for a file. Errors of nm are discarded, so a missing tool,
// an unreadable file and a stripped one all give an empty list, which the callers must treat as
// "cannot tell" and not as a pass.
std::vector<std::string> DynamicSymbols(const std::string& file, const char* options) {
  const std::string command = std::string("nm ") + options + " -C '" + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> names;
  char buf[4096];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // "address type name"
    const std::size_t type = line.find(' ');
    // The name starts three characters after the first space, past the space, the type letter and
    // another space: in "0000000000001a30 T TriangulateIt" the space is at 16 and the name at 19.
    // The rest of the line is taken whole, as demangled names contain spaces themselves.
    if (type == std::string::npos || type + 3 > line.size()) continue;
    names.push_back(line.substr(type + 3));
  }
  if (pipe) pclose(pipe);
  return names;
}

// Checks the exported names in both directions: nothing may be visible beyond the listed classes
// and the two global names, and a few names that users link against must be there.
TEST(LibraryInterface, DynamicSymbolTableHoldsTheHeaderOnly) {
  const std::vector<std::string> names = DynamicSymbols(TRIVOLA_LIBRARY, "-D --defined-only");
  if (names.empty()) GTEST_SKIP() << "nm found no symbols in " << TRIVOLA_LIBRARY;
  const std::vector<std::string> classes = {"CVertex",          "CEdge",       "CBreakLine",     "CVertexCollection",
                                            "CEdgeCollection",  "CBoundary",   "CBreakCollection", "CHoleCollection",
                                            "CRunReport",       "CTriangulation", "CTrivolaApp",  "trivola::ProgressObserver",
                                            "trivola::NoteObserver"};
  // Takes the name by value because it strips the prefix of compiler-generated data: "vtable for
  // CTriangulation" is judged as "CTriangulation".
  auto fromHeader = [&](std::string name) {
    for (const char* prefix : {"typeinfo name for ", "typeinfo for ", "vtable for "}) {
      if (name.rfind(prefix, 0) == 0) name = name.substr(std::strlen(prefix));
    }
    if (name == "TriangulateIt" || name == "Triangulation") return true;
    for (const std::string& c : classes) {
      // Requires the whole class name or the name followed by "::". A plain prefix test would let
      // CEdge also accept any other class whose name merely begins that way.
      if (name == c || name.rfind(c + "::", 0) == 0) return true;
    }
    return false;
  };
  for (const std::string& name : names) EXPECT_TRUE(fromHeader(name)) << name;
  for (const char* needed : {"TriangulateIt", "Triangulation", "CTriangulation::TrivolaIt()", "CTriangulation::Shuffle()",
                             "vtable for CTriangulation"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  }
}

TEST(LibraryInterface, RuntimeAndFrameworkExistOncePerProcess) {
  // Neither the library nor the host carries a copy of the generator or of the framework:
  // both use the shared libraries that own them.
  const std::string host = std::string(GEO_BIN_DIR) + "/trivola";
  for (const std::string& file : {std::string(TRIVOLA_LIBRARY), host}) {
    // Without -D nm reads the full symbol table, so hidden copies are found too. --defined-only
    // leaves out references to other libraries; calling crt::rand is allowed, containing it is
    // not.
    const std::vector<std::string> names = DynamicSymbols(file, "--defined-only");
    if (names.empty()) continue;  // stripped
    // Out-of-line functions and data of the two libraries (inline members may be emitted
    // anywhere, in builds without inlining).
    for (const std::string& name : names) {
      // The opening parenthesis ends the function name, so a longer name with the same beginning
      // does not match.
      for (const char* owned : {"crt::rand(", "crt::srand(", "crt::pin_time(", "crt::time_seconds(",
                                "CObject::classCObject", "CString::Format(", "CFile::Open(",
                                "AfxThrowInvalidArgException("}) {
        EXPECT_EQ(name.rfind(owned, 0), std::string::npos) << file << ": " << name;
      }
    }
  }
}

// Runs with seeds 5, 6 and 5 again. The repeat must reproduce the first vertex file exactly, and
// the other seed must change it; either check alone would also pass with a seed that is ignored or
// with a generator seeded differently each time. Each result is read before the next run
// overwrites the file.
TEST_F(HostCli, SeedReachesTheLibrarysGenerator) {
  // No boundary: the vertices are shuffled with the generator seeded from the pinned clock.
  const std::string survey = WriteFile("v.txt", PointsText(RandomPoints(300, 81)));
  const std::string outline = WriteFile("o.txt", "");
  const std::string base = survey + " " + outline + " " + vo + " " + to;
  ASSERT_EQ(Host(base + " --seed 5").status, 0);
  const std::string five = ReadAll(vo);
  ASSERT_EQ(Host(base + " --seed 6").status, 0);
  const std::string six = ReadAll(vo);
  ASSERT_EQ(Host(base + " --seed 5").status, 0);
  EXPECT_EQ(ReadAll(vo), five);
  EXPECT_NE(six, five);
}

}  // namespace
}  // namespace trivola_test
