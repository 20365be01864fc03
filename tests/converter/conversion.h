// Helpers of the conversion tests: temporary folders, one call of the export into a job
// database file with standard error and message boxes captured, and the read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "converter/SorvanConverter.h"
#include "converter/jobdb/DataBaseZeno_007.h"
#include "json.h"
#include "platform/jobdb/job_report.h"
#include "platform/win32/win32.h"

namespace sorvan::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/sorvan-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    std::string p = File(name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::string path_;
};

// What one call of the export did.
struct RunResult {
  int result = 0;
  std::string errors;                         // standard error
  std::vector<win32::MessageBoxCall> boxes;   // message boxes in order
  std::map<int, std::string> counters;        // last text of each dialog control (with a window)
  std::size_t errorLines() const {
    std::size_t n = 0;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) n += line.rfind("ERROR ", 0) == 0;
    return n;
  }
};

struct CallOptions {
  int mode = 2;
  const wchar_t* jobName = L"";
  bool window = false;
  int openMode = ODM::kOpenReadWriteCreate;
};

// Converts file into the job database at job (opened, or created, for the call).
inline RunResult Convert(const std::string& job, const char* file, const CallOptions& options = {}) {
  RunResult run;
  ODM::DbDatabaseC database;
  database.Open(job.c_str(), options.openMode);
  win32::MessageBoxRecorder boxes;
  win32::HWND window = 0;
  if (options.window) {
    window = win32::CreateHostWindow("test", [&run](const win32::WindowEvent& e) {
      if (e.kind == win32::WindowEventKind::TextChanged) {
        run.counters[win32::GetDlgCtrlID(e.window)] = win32::GetWindowTextA(e.window);
      }
    });
  }
  ::testing::internal::CaptureStderr();
  run.result = ConvertLandXmlToOrvex(window, options.mode, file, &database, options.jobName);
  run.errors = ::testing::internal::GetCapturedStderr();
  run.boxes = boxes.Calls();
  if (window != 0) win32::DestroyWindow(window);
  database.Close();
  return run;
}

inline testjson::Value Dump(const std::string& job) {
  std::ostringstream out;
  jobdb::WriteDumpJson(job, out);
  return testjson::Parse(out.str());
}

inline testjson::Value Summary(const std::string& job) {
  return testjson::Parse(jobdb::SummaryJson(jobdb::ReadSummary(job)));
}

// A LandXML document around body, with a metric units element.
inline std::string Doc(const std::string& body, const std::string& unit = "meter") {
  std::string units = unit == "foot" || unit == "USSurveyFoot"
                          ? "<Imperial linearUnit=\"" + unit + "\"/>"
                          : "<Metric linearUnit=\"" + unit + "\"/>";
  return "<?xml version=\"1.0\"?>\n<LandXML>\n<Units>" + units + "</Units>\n" + body + "\n</LandXML>\n";
}

}  // namespace sorvan::testing
