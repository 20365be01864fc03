// The sorvan host: commands, exit codes, and the JSON of summary and dump.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "conversion.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

// Runs the built sorvan program as a child process and checks what its user sees: exit status,
// messages, and the JSON of summary and dump. The Sorvan helper reads through a pipe, so the
// program finds no terminal there; the last test gives it one with forkpty. Tests that convert
// keep their files in a TempDir of their own, and later runs within a test build on the job file
// the earlier ones left, so their order matters. The cases expect 0 for success, 1 for a refused
// or empty import and 2 for wrong usage.
struct Output {
  // Stays -1 when popen fails and is set to -1 when the shell does not exit normally, so it cannot
  // be mistaken for a real exit code.
  int status = -1;
  std::string out;
};

// Runs the host with args (shell words); standard error is folded into out when asked.
Output Sorvan(const std::string& args, bool withErrors = false) {
  // Only the program path is quoted here. Callers must quote paths inside args themselves, or the
  // shell splits them at spaces.
  std::string command = "'" + std::string(GEO_BIN_DIR) + "/sorvan' " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
  Output o;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return o;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, n);
  // Reached after the output has been read to its end. pclose returns a wait status, not the exit
  // code (on Linux, exit code 2 arrives as 512), hence the macros on the next line.
  int raw = pclose(pipe);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

class SorvanHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a build without the host reports
    // skipped tests instead of failures.
    if (!std::filesystem::exists(std::string(GEO_BIN_DIR) + "/sorvan")) GTEST_SKIP() << "sorvan not built";
  }
};

TEST_F(SorvanHost, UsageErrorsExitWithTwo) {
  // An unknown command, missing or surplus operands, a mode out of range in both spellings (--mode
  // 5 and --mode=7), a mode without its value, and an unknown option.
  const char* rows[] = {"frobnicate", "convert onlyone", "convert a b --mode 5", "convert a b --mode",
                        "convert a b --mode=7", "convert a b --bogus", "summary", "summary a b", "dump"};
  for (const char* args : rows) {
    SCOPED_TRACE(args);
    Output o = Sorvan(args, true);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("sorvan: "), std::string::npos) << o.out;
  }
  // Without arguments: the usage, on standard error only.
  Output bare = Sorvan("");
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  bare = Sorvan("", true);
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(bare.out.rfind("Usage: sorvan convert INPUT JOB", 0), 0u) << bare.out;
  Output help = Sorvan("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"convert INPUT JOB", "--mode 1|2", "--job-name", "--quiet", "summary JOB [--json]", "dump JOB"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

TEST_F(SorvanHost, ConvertsAndReadsTheJobBack) {
  TempDir dir;
  std::string job = dir.File("job.gpkg");
  std::string sample = std::string(GEO_TEST_DATA) + "/samples/sorvan-linework.xml";
  // The shell removes the quotes but keeps the space, so the host gets --job-name=Demo job as one
  // argument. Standard error is folded in so that a status line on either stream would be found
  // below.
  Output convert = Sorvan("convert '" + sample + "' '" + job + "' --job-name='Demo job'", true);
  ASSERT_EQ(convert.status, 0) << convert.out;
  EXPECT_EQ(convert.out.find("Points Read"), std::string::npos) << "a status line, but not on a terminal";

  Output summary = Sorvan("summary '" + job + "' --json");
  ASSERT_EQ(summary.status, 0);
  testjson::Value s = testjson::Parse(summary.out);
  EXPECT_EQ(s["job"]["name"].string, "Demo job");
  EXPECT_EQ(s["job"]["subKind"].number, 0);
  EXPECT_EQ(s["abstractPoints"].number, 7);
  EXPECT_EQ(s["technicalPoints"].number, 7);
  // The three features are the two polylines and the one area counted next; the text summary below
  // has to print the same split.
  EXPECT_EQ(s["features"].number, 3);
  EXPECT_EQ(s["polylines"].number, 2);
  EXPECT_EQ(s["areas"].number, 1);
  EXPECT_EQ(s["terrainModels"].number, 0);
  EXPECT_TRUE(s.Has("codeGroups") && s.Has("codeDescriptors") && s.Has("codeInstances") && s.Has("surfaces"));

  Output text = Sorvan("summary '" + job + "'");
  EXPECT_EQ(text.status, 0);
  for (const char* words : {"Kerb  line [1]", "Points: 7 (abstract points), technical points: 7",
                            "lines [1] 2, areas [2] 1, surfaces [3] 0", "sub-kind points and line work [0]"}) {
    EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
  }

  Output dump = Sorvan("dump '" + job + "'");
  ASSERT_EQ(dump.status, 0);
  testjson::Value d = testjson::Parse(dump.out);
  EXPECT_EQ(d["points"].size(), 7u);
  EXPECT_EQ(d["features"].size(), 3u);
  EXPECT_EQ(d["features"][0]["code"]["codeId"].string, "KERB");
  // Coordinates by name beside the stored ordinates, for points and segment ends alike.
  const testjson::Value& p = d["points"][0];
  EXPECT_EQ(p["northing"].number, p["ord1"].number);
  EXPECT_EQ(p["easting"].number, p["ord2"].number);
  EXPECT_TRUE(p.Has("height"));
  const testjson::Value& seg = d["features"][0]["segments"][0];
  // Segment ends store easting first, while points store northing first (ord1), so index 0 pairs
  // with easting here. Using one order for both would swap the axes.
  EXPECT_EQ(seg["start"]["easting"].number, seg["from"][0].number);
  EXPECT_EQ(seg["start"]["northing"].number, seg["from"][1].number);
  EXPECT_EQ(seg["end"]["easting"].number, seg["to"][0].number);
  EXPECT_EQ(seg["end"]["northing"].number, seg["to"][1].number);

  // Surface mode into the same job adds a terrain model and keeps the job's settings.
  std::string surface = std::string(GEO_TEST_DATA) + "/samples/sorvan-surface.xml";
  Output second = Sorvan("convert '" + surface + "' '" + job + "' --mode=1 --quiet", true);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("exists: the import is added to its job"), std::string::npos) << second.out;
  s = testjson::Parse(Sorvan("summary '" + job + "' --json").out);
  // Has to stop the test when the list is empty, since the next check reads its first entry.
  ASSERT_EQ(s["surfaces"].size(), 1u);
  EXPECT_EQ(s["surfaces"][0]["triangles"].number, 241);
  EXPECT_EQ(s["job"]["subKind"].number, 0);
}

TEST_F(SorvanHost, FailuresExitWithOneAndNameTheFile) {
  TempDir dir;
  const std::string job = dir.File("job.gpkg");
  struct Row {
    const char* name;
    std::string input;
    const char* message;
  };
  const Row rows[] = {
      {"missing input", dir.File("missing.xml"), "missing.xml: No such file or directory"},
      {"a DXF drawing", dir.Write("plan.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"),
       "plan.dxf: not a LandXML file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Output o = Sorvan("convert '" + row.input + "' '" + job + "' --quiet", true);
    EXPECT_EQ(o.status, 1);
    // Puts the input's directory, up to and including the last slash, in front of the expected
    // text. Comparing the whole output also proves that nothing else was printed.
    EXPECT_EQ(o.out, "sorvan: " + row.input.substr(0, row.input.rfind('/') + 1) + row.message + "\n");
    // Both rows name the same job path, so a file left by the first would show up in the second as
    // well.
    EXPECT_FALSE(std::filesystem::exists(job)) << "no job file for a refused input";
  }
  Output noJob = Sorvan("summary '" + dir.File("nothing.gpkg") + "'", true);
  EXPECT_EQ(noJob.status, 1);
  EXPECT_EQ(noJob.out.rfind("sorvan: " + dir.File("nothing.gpkg") + ": ", 0), 0u) << noJob.out;
  // This file exists but holds plain text, so the failure comes from its content and not from a
  // missing path. The wording after the path is left open.
  Output noDump = Sorvan("dump '" + dir.Write("text.gpkg", "text") + "'", true);
  EXPECT_EQ(noDump.status, 1);
  EXPECT_NE(noDump.out.find("sorvan: " + dir.File("text.gpkg") + ": "), std::string::npos) << noDump.out;
}

TEST_F(SorvanHost, WarningsReplaceAndSurfacesInThePointsMode) {
  TempDir dir;
  const std::string job = dir.File("job.gpkg");
  const std::string surface = std::string(GEO_TEST_DATA) + "/samples/sorvan-surface.xml";
  // The inch mark ends the desc value after 2, which leaves the tag's last quote without a
  // partner. Point 1 is lost and reading goes on with point 2.
  const std::string quote = dir.Write(
      "quote.xml", "<LandXML><CgPoints><CgPoint name=\"1\" desc=\"2\" PIPE\">1 2</CgPoint>"
                   "<CgPoint name=\"2\">1 2</CgPoint></CgPoints></LandXML>");
  // Warnings print also with --quiet, one line each.
  Output o = Sorvan("convert '" + quote + "' '" + job + "' --quiet", true);
  // A dropped element is only a warning: point 2 was still imported, so the run counts as a
  // success.
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "sorvan: warning: 1 element dropped at a quote without its end (line 1)\n");
  // A TIN file in the points mode imports nothing: said, and not a success (the job is
  // replaced all the same, as asked).
  o = Sorvan("convert '" + surface + "' '" + job + "' --replace --quiet", true);
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_NE(o.out.find("nothing was imported"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("sorvan: warning: the file holds 1 surface, which --mode 1 imports"), std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("exists"), std::string::npos) << "replaced, not added to";
  testjson::Value s = testjson::Parse(Sorvan("summary '" + job + "' --json").out);
  EXPECT_EQ(s["abstractPoints"].number, 0) << "the points of the first run went with the old file";
  // The same surface again: added to the model in the job, its repeated triangles refused and
  // counted, and the surface named once as already present.
  o = Sorvan("convert '" + surface + "' '" + job + "' --mode 1 --quiet", true);
  EXPECT_EQ(o.status, 0) << o.out;
  // The run before filled the emptied job with the surface's 241 triangles, so in this one all 241
  // are repeats and the skipped count equals the whole surface.
  o = Sorvan("convert '" + surface + "' '" + job + "' --mode 1 --quiet", true);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("sorvan: warning: Skipped triangles 241\n"), std::string::npos) << o.out;
  const std::string present = "sorvan: warning: surface \"Existing ground\" is already in the job";
  EXPECT_NE(o.out.find(present), std::string::npos) << o.out;
  // The first and the last match coincide only when the text occurs exactly once.
  EXPECT_EQ(o.out.find(present), o.out.rfind(present)) << o.out;
  // A failed run leaves the job it was to replace as it was.
  Output failed = Sorvan("convert '" + dir.Write("bad.xml", "plain text") + "' '" + job + "' --replace", true);
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(std::filesystem::exists(job));
  std::size_t files = 0;
  // Adds 1 for each directory entry whose path contains ".new-"; the failed replacement must leave
  // none behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.File(""))) files += e.path().string().find(".new-") != std::string::npos;
  EXPECT_EQ(files, 0u);
}

// On a terminal the status line overwrites itself, each time padded over the longer line
// before it; the last one ends the line.
TEST_F(SorvanHost, StatusLineOnATerminalClearsWhatItOverwrote) {
  TempDir dir;
  std::string body = "<LandXML><CgPoints>";
  for (int i = 0; i < 30000; ++i) body += "<CgPoint name=\"" + std::to_string(i) + "\">1 2</CgPoint>";
  // No mode is passed, so the points mode applies and this surface is not imported. That brings
  // the warning which marks the end of the status output below.
  body += "</CgPoints><Surfaces><Surface name=\"S\"><Definition surfType=\"TIN\"><Pnts><P id=\"1\">0 0</P>"
          "</Pnts></Definition></Surface></Surfaces></LandXML>";
  const std::string input = dir.Write("in.xml", body);
  const std::string job = dir.File("job.gpkg");
  int master = -1;
  // The child gets the new terminal as its standard input, output and error, so status line and
  // warnings both arrive at master.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string sorvan = std::string(GEO_BIN_DIR) + "/sorvan";
    execl(sorvan.c_str(), "sorvan", "convert", input.c_str(), job.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without running the test program's exit handlers
    // in the child, and 127 then fails the status check in the parent.
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  // On Linux the read fails with an error, rather than returning 0, once the child has closed its
  // side of the terminal; a test for n > 0 ends the loop either way.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  // Waiting comes after reading: the terminal buffers only a limited amount, and a child blocked
  // on a full buffer would never exit.
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const std::size_t end = out.find("sorvan: warning:");
  const std::string status_part = out.substr(0, end);
  ASSERT_NE(status_part.find('\r'), std::string::npos) << out;
  std::size_t previous = 0;
  std::size_t start = status_part.find('\r');
  while (start != std::string::npos) {
    std::size_t next = status_part.find('\r', start + 1);
    // Takes the text between two carriage returns, or up to the end for the last one, which is one
    // state of the status line.
    std::string shown = status_part.substr(start + 1, (next == std::string::npos ? status_part.size() : next) - start - 1);
    while (!shown.empty() && (shown.back() == '\n')) shown.pop_back();
    if (!shown.empty()) {  // the terminal's own "\r\n" ends the last line
      EXPECT_GE(shown.size(), previous) << "a shorter line left part of the last one: '" << shown << "'";
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      // Keeps the length without padding, since blanks need no overwriting. After a line of 18
      // visible characters, a text of 10 must come padded to at least 18, and the one after it
      // only to 10.
      previous = shown.size();
    }
    start = next;
  }
  EXPECT_NE(status_part.find("Points Read: 30000"), std::string::npos) << out;
}

}  // namespace
}  // namespace sorvan
