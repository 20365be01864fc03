// The sorvan host: commands, exit codes, and the JSON of summary and dump.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "conversion.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

struct Output {
  int status = -1;
  std::string out;
};

// Runs the host with args (shell words); standard error is folded into out when asked.
Output Sorvan(const std::string& args, bool withErrors = false) {
  std::string command = std::string(GEO_BIN_DIR) + "/sorvan " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
  Output o;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return o;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, n);
  int raw = pclose(pipe);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

class SorvanHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(GEO_BIN_DIR) + "/sorvan")) GTEST_SKIP() << "sorvan not built";
  }
};

TEST_F(SorvanHost, UsageErrorsExitWithTwo) {
  const char* rows[] = {"", "frobnicate", "convert onlyone", "convert a b --mode 5", "convert a b --mode",
                        "convert a b --bogus", "summary", "summary a b", "dump"};
  for (const char* args : rows) {
    SCOPED_TRACE(args);
    Output o = Sorvan(args, true);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("sorvan: "), std::string::npos) << o.out;
  }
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
  Output convert = Sorvan("convert '" + sample + "' '" + job + "' --job-name 'Demo job'", true);
  ASSERT_EQ(convert.status, 0) << convert.out;
  EXPECT_NE(convert.out.find("Points Read: 7"), std::string::npos) << convert.out;  // the status line

  Output summary = Sorvan("summary '" + job + "' --json");
  ASSERT_EQ(summary.status, 0);
  testjson::Value s = testjson::Parse(summary.out);
  EXPECT_EQ(s["job"]["name"].string, "Demo job");
  EXPECT_EQ(s["job"]["subKind"].number, 0);
  EXPECT_EQ(s["abstractPoints"].number, 7);
  EXPECT_EQ(s["technicalPoints"].number, 7);
  EXPECT_EQ(s["features"].number, 3);
  EXPECT_EQ(s["polylines"].number, 2);
  EXPECT_EQ(s["areas"].number, 1);
  EXPECT_EQ(s["terrainModels"].number, 0);
  EXPECT_TRUE(s.Has("codeGroups") && s.Has("codeDescriptors") && s.Has("codeInstances") && s.Has("surfaces"));

  Output text = Sorvan("summary '" + job + "'");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Kerb"), std::string::npos) << text.out;

  Output dump = Sorvan("dump '" + job + "'");
  ASSERT_EQ(dump.status, 0);
  testjson::Value d = testjson::Parse(dump.out);
  EXPECT_EQ(d["points"].size(), 7u);
  EXPECT_EQ(d["features"].size(), 3u);
  EXPECT_EQ(d["features"][0]["code"]["codeId"].string, "KERB");

  // Surface mode into the same job adds a terrain model and keeps the job's settings.
  std::string surface = std::string(GEO_TEST_DATA) + "/samples/sorvan-surface.xml";
  ASSERT_EQ(Sorvan("convert '" + surface + "' '" + job + "' --mode 1 --quiet").status, 0);
  s = testjson::Parse(Sorvan("summary '" + job + "' --json").out);
  ASSERT_EQ(s["surfaces"].size(), 1u);
  EXPECT_EQ(s["surfaces"][0]["triangles"].number, 241);
  EXPECT_EQ(s["job"]["subKind"].number, 0);
}

TEST_F(SorvanHost, FailuresExitWithOne) {
  TempDir dir;
  Output missing = Sorvan("convert '" + dir.File("missing.xml") + "' '" + dir.File("job.gpkg") + "' --quiet", true);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("ERROR "), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("missing.xml"), std::string::npos) << missing.out;
  Output noJob = Sorvan("summary '" + dir.File("nothing.gpkg") + "'", true);
  EXPECT_EQ(noJob.status, 1);
  EXPECT_NE(noJob.out.find("sorvan: "), std::string::npos) << noJob.out;
}

}  // namespace
}  // namespace sorvan
