// The libraries as a caller links them: libSorvanConverter.so exports its entry point and
// nothing else; the job-database library exports the job-database interfaces, not its
// internals; the sorvan host holds no copy of the job database of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace sorvan {
namespace {

// Defined symbols of a file as nm lists them (demangled when asked), one name each; strongOnly
// leaves out the weak ones (inline functions every user of a header may hold).
std::vector<std::string> Symbols(const std::string& file, const std::string& flags, bool strongOnly = false) {
  std::vector<std::string> names;
  FILE* pipe = popen(("nm " + flags + " --defined-only '" + file + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return names;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // "ADDRESS TYPE NAME"
    const std::size_t type = line.find(' ');
    if (type == std::string::npos || line.size() < type + 3) continue;
    const char kind = line[type + 1];
    if (strongOnly && (kind == 'W' || kind == 'V' || kind == 'w' || kind == 'v' || kind == 'u')) continue;
    names.push_back(line.substr(type + 3));
  }
  pclose(pipe);
  return names;
}

bool HaveNm() { return std::system("command -v nm >/dev/null 2>&1") == 0; }

TEST(Library, ConverterExportsItsEntryPointOnly) {
  if (!HaveNm()) GTEST_SKIP() << "nm missing";
  const std::vector<std::string> names = Symbols(SORVAN_LIBRARY, "-D");
  EXPECT_EQ(names, std::vector<std::string>{"ConvertLandXmlToOrvex"});
}

TEST(Library, JobDatabaseExportsItsInterfaceOnly) {
  if (!HaveNm()) GTEST_SKIP() << "nm missing";
  const std::vector<std::string> names = Symbols(JOBDB_LIBRARY, "-DC");
  ASSERT_FALSE(names.empty());
  const char* interfaces[] = {"ODM::Db", "GMP::", "SDI::", "UTL::", "Unit::", "StringC::", "operator",
                              "jobdb::ReadSummary(", "jobdb::SummaryJson", "jobdb::SummaryText",
                              "jobdb::WriteDumpJson(", "vtable for ", "typeinfo for ", "typeinfo name for "};
  for (const std::string& name : names) {
    bool known = false;
    for (const char* prefix : interfaces) known = known || name.rfind(prefix, 0) == 0;
    EXPECT_TRUE(known) << name;
    EXPECT_EQ(name.find("ODM::detail::"), std::string::npos) << name;
    EXPECT_EQ(name.find("jobdb::Stmt"), std::string::npos) << name;
    EXPECT_EQ(name.find("jobdb::gpkg"), std::string::npos) << name;
  }
  for (const char* needed : {"ODM::DbDatabaseC::Open(char const*, int)", "ODM::DbTransactionC::Commit()"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  }
}

TEST(Library, TheHostUsesTheOneJobDatabaseLibrary) {
  const std::string host = std::string(GEO_BIN_DIR) + "/sorvan";
  if (!HaveNm() || !std::filesystem::exists(host)) GTEST_SKIP() << "nm or sorvan missing";
  for (const std::string& name : Symbols(host, "-C", true)) {
    EXPECT_NE(name.rfind("ODM::", 0), 0u) << "a second copy in the host: " << name;
    EXPECT_NE(name.rfind("jobdb::", 0), 0u) << "a second copy in the host: " << name;
  }
  FILE* pipe = popen(("readelf -d '" + host + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  // The host names each library by its soname (NEEDED), not by its full file name.
  EXPECT_NE(out.find(std::string("[") + JOBDB_SONAME + "]"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("[") + SORVAN_SONAME + "]"), std::string::npos) << out;
}

}  // namespace
}  // namespace sorvan
