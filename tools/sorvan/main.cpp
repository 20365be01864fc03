// sorvan: command-line host of the LandXML converter. Converts a file into a job database
// (showing the progress dialog as a status line), and reads a job database back as a summary
// or a JSON dump.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "converter/SorvanConverter.h"
#include "converter/jobdb/DataBaseZeno_007.h"
#include "platform/jobdb/job_report.h"
#include "platform/win32/win32.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintHelp() {
  std::puts(
      "Usage: sorvan convert INPUT JOB [--mode 1|2] [--job-name NAME] [--quiet]\n"
      "       sorvan summary JOB [--json]\n"
      "       sorvan dump JOB\n"
      "       sorvan --help | --version\n"
      "\n"
      "Imports LandXML points, plan features, parcels and TIN surfaces into a job\n"
      "database (a GeoPackage file that GIS tools open too).\n"
      "\n"
      "  convert   reads INPUT into the job database file JOB, which is created when it\n"
      "            does not exist. --mode 2 (the default) imports points and line work\n"
      "            (CgPoints, plan features, parcels, lines, curves); --mode 1 imports TIN\n"
      "            surfaces. --job-name names a job that has no name yet (default\n"
      "            \"JobTest\"). Progress shows as a status line on standard error, and\n"
      "            so do messages; --quiet shows no progress. Exit status 0 when the\n"
      "            conversion completed, 1 when it stopped on an error, 2 on bad usage.\n"
      "  summary   prints the job's name and settings and the counts of its points,\n"
      "            features (with their segment counts), codes and surfaces (with their\n"
      "            triangle counts); --json prints one JSON object instead.\n"
      "  dump      prints the job's content as one JSON object: \"points\" and \"features\"\n"
      "            with their segments and codes.");
}

int Usage(const char* message) {
  std::fprintf(stderr, "sorvan: %s\nTry 'sorvan --help'.\n", message);
  return kExitUsage;
}

// Shows the progress dialog's visible rows ("Points Read: 12") as one status line.
class StatusLine {
 public:
  StatusLine() : tty_(isatty(STDERR_FILENO) != 0) {}

  void OnEvent(const win32::WindowEvent& event) {
    win32::HWND dialog = event.window;
    if (win32::GetDialogTemplate(dialog) == nullptr) dialog = win32::GetParent(dialog);
    if (win32::GetDialogTemplate(dialog) == nullptr) return;
    if (event.kind == win32::WindowEventKind::Destroyed && event.window == dialog) {
      line_ = Compose(dialog);
      Print(true);
      return;
    }
    auto now = std::chrono::steady_clock::now();
    if (tty_ && now - last_ >= std::chrono::milliseconds(100)) {
      last_ = now;
      line_ = Compose(dialog);
      Print(false);
    }
  }

 private:
  static std::string Compose(win32::HWND dialog) {
    const win32::DialogTemplate* t = win32::GetDialogTemplate(dialog);
    std::string line;
    for (const win32::ControlTemplate& value : t->controls) {
      if ((value.style & win32::SS_RIGHT) == 0) continue;
      win32::HWND valueWindow = win32::GetDlgItem(dialog, value.id);
      if (!win32::IsWindowVisible(valueWindow)) continue;
      for (const win32::ControlTemplate& label : t->controls) {
        if ((label.style & win32::SS_RIGHT) != 0 || label.y != value.y) continue;
        if (!line.empty()) line += "  ";
        line += win32::GetWindowTextA(win32::GetDlgItem(dialog, label.id));
        std::string v = win32::GetWindowTextA(valueWindow);
        if (v.empty() || v[0] != ' ') line += ' ';
        line += v;
      }
    }
    return line;
  }

  void Print(bool final) {
    if (tty_) {
      std::fprintf(stderr, "\r%s%s", line_.c_str(), final ? "\n" : "");
    } else if (final) {
      std::fprintf(stderr, "%s\n", line_.c_str());
    }
    std::fflush(stderr);
  }

  bool tty_;
  std::string line_;
  std::chrono::steady_clock::time_point last_{};
};

int Convert(const std::vector<std::string>& args) {
  std::string input, job, jobName;
  int mode = 2;
  bool quiet = false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--mode") {
      if (i + 1 >= args.size()) return Usage("--mode needs a value (1 or 2)");
      const std::string& m = args[++i];
      if (m != "1" && m != "2") return Usage("--mode must be 1 (surfaces) or 2 (points and line work)");
      mode = m[0] - '0';
    } else if (a == "--job-name") {
      if (i + 1 >= args.size()) return Usage("--job-name needs a value");
      jobName = args[++i];
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage("convert needs INPUT and JOB");
  input = positional[0];
  job = positional[1];

  ODM::DbDatabaseC database;
  try {
    database.Open(job.c_str(), ODM::kOpenReadWriteCreate);
  } catch (const ODM::DbErrorC& error) {
    std::fprintf(stderr, "sorvan: cannot open the job database %s: %s\n", job.c_str(), error.GetErrorString());
    return kExitFailed;
  }
  // The host opens the job for this one import and closes it after: committed objects may be
  // grouped into one SQLite transaction for up to 50 ms (all written when it closes).
  database.SetSpecificParameter("CommitInterval", L"50");
  StringC name = UTL::WidenUtf8(jobName, 1024);
  StatusLine status;
  win32::HWND window = 0;
  if (!quiet) {
    window = win32::CreateHostWindow("sorvan", [&status](const win32::WindowEvent& e) { status.OnEvent(e); });
  }
  std::int32_t result = ConvertLandXmlToOrvex(window, mode, input.c_str(), &database, name.c_str());
  if (window != 0) win32::DestroyWindow(window);
  try {
    database.Close();
  } catch (const ODM::DbErrorC& error) {
    std::fprintf(stderr, "sorvan: closing %s: %s\n", job.c_str(), error.GetErrorString());
    return kExitFailed;
  }
  return result == 0 ? kExitOk : kExitFailed;
}

int Summary(const std::vector<std::string>& args) {
  bool json = false;
  std::vector<std::string> positional;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) return Usage("summary needs JOB");
  jobdb::JobSummary summary = jobdb::ReadSummary(positional[0]);
  std::fputs((json ? jobdb::SummaryJson(summary) : jobdb::SummaryText(summary)).c_str(), stdout);
  return kExitOk;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) return Usage("dump needs JOB");
  jobdb::WriteDumpJson(args[0], std::cout);
  std::cout.flush();
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      PrintHelp();
      return kExitOk;
    }
    if (a == "--version") {
      std::printf("sorvan %s\n", GEO_VERSION);
      return kExitOk;
    }
  }
  if (args.empty()) return Usage("a command is needed: convert, summary or dump");
  std::string command = args[0];
  args.erase(args.begin());
  try {
    if (command == "convert") return Convert(args);
    if (command == "summary") return Summary(args);
    if (command == "dump") return Dump(args);
  } catch (const ODM::DbErrorC& error) {
    std::fprintf(stderr, "sorvan: %s\n", error.GetErrorString());
    return kExitFailed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sorvan: %s\n", error.what());
    return kExitFailed;
  }
  return Usage(("unknown command " + command).c_str());
}
