// LandXML files through the converter's export into a scratch job database: the element
// reader, the dispatch, both modes' handlers and the writers. The first byte picks the mode
// (odd: 1, TIN surfaces; even: 2, points and line work); the rest is the file. Each run
// starts from a copy of an empty job database made once. Inputs above kMaxInput are refused.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "converter/SorvanConverter.h"
#include "converter/jobdb/DataBaseZeno_007.h"
#include "fuzz/scratch.h"
#include "platform/win32/win32.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

// An empty job database, created on first use, that every run copies.
const std::string& EmptyJob() {
  static const std::string path = [] {
    const std::string p = fuzz::ScratchFolder().Path("empty.gpkg");
    ODM::DbDatabaseC database;
    database.Open(p.c_str(), ODM::kOpenReadWriteCreate);
    database.Close();
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return -1;
  fuzz::Scratch& scratch = fuzz::ScratchFolder();
  const std::int32_t mode = (data[0] & 1) != 0 ? 1 : 2;
  const std::string file = scratch.Write("input.xml", data + 1, size - 1);
  const std::string job = scratch.Path("job.gpkg");
  std::error_code ignored;
  std::filesystem::remove(job + "-wal", ignored);
  std::filesystem::remove(job + "-shm", ignored);
  std::filesystem::copy_file(EmptyJob(), job, std::filesystem::copy_options::overwrite_existing);
  win32::MessageBoxRecorder quiet;
  ODM::DbDatabaseC database;
  database.Open(job.c_str(), ODM::kOpenReadWrite);
  ConvertLandXmlToOrvex(0, mode, file.c_str(), &database, L"Fuzz");
  database.Close();
  return 0;
}
