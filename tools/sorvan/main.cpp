// sorvan: command-line host of the LandXML converter. Converts a file into a job database
// (showing the progress dialog as a status line), and reads a job database back as a summary
// or a JSON dump.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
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

constexpr const char* kUsage =
    "Usage: sorvan convert INPUT JOB [--mode 1|2] [--job-name NAME] [--replace] [--quiet]\n"
    "       sorvan summary JOB [--json]\n"
    "       sorvan dump JOB\n"
    "       sorvan --help | --version\n";

void PrintHelp() {
  std::fputs(kUsage, stdout);
  std::puts(
      "\n"
      "Imports LandXML points, plan features, parcels and TIN surfaces into a job\n"
      "database (a GeoPackage file that GIS tools open too).\n"
      "\n"
      "  convert   reads INPUT into the job database file JOB, which is created when it\n"
      "            does not exist. --mode 2 (the default) imports points and line work\n"
      "            (CgPoints, plan features, parcels, lines, curves); --mode 1 imports TIN\n"
      "            surfaces. --job-name names a job that has no name yet (default\n"
      "            \"JobTest\"). Converting into an existing job adds to it; --replace\n"
      "            makes a new job file in its place (written under a temporary name,\n"
      "            renamed when the run succeeds). An INPUT that is not LandXML is\n"
      "            refused. Progress shows as a status line on standard error when it\n"
      "            is a terminal; warnings (\"sorvan: warning: ...\") and errors always\n"
      "            go to standard error; --quiet shows no progress. Exit status 0 when\n"
      "            the conversion completed, 1 when it stopped on an error, 2 on bad usage.\n"
      "  summary   prints the job's name and settings and the counts of its points,\n"
      "            features (with their segment counts), codes and surfaces (with their\n"
      "            triangle counts); --json prints one JSON object instead.\n"
      "  dump      prints the job's content as one JSON object: \"points\" and \"features\"\n"
      "            with their segments and codes.\n"
      "\n"
      "Options take their value as the next word or after \"=\" (--mode=1).");
}

int Usage(const char* message) {
  std::fprintf(stderr, "sorvan: %s\nTry 'sorvan --help'.\n", message);
  return kExitUsage;
}

// Shows the progress dialog's visible rows ("Points Read: 12") as one status line.
class StatusLine {
 public:
  explicit StatusLine(bool quiet) : tty_(!quiet && isatty(STDERR_FILENO) != 0) {}

  // True when the dialog's last counters were all zero: the run read nothing it could import.
  bool CountedNothing() const {
    bool anyNumber = false;
    for (std::size_t i = 0; i < line_.size(); ++i) {
      if (line_[i] < '0' || line_[i] > '9') continue;
      anyNumber = true;
      if (line_[i] != '0') return false;
    }
    return anyNumber;
  }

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

  // On a terminal only: each line overwrites the last, padded so that nothing of a longer
  // earlier line remains; the final line ends with a newline.
  void Print(bool final) {
    if (!tty_) return;
    std::string shown = line_;
    if (shown.size() < width_) shown.append(width_ - shown.size(), ' ');
    width_ = line_.size();
    std::fprintf(stderr, "\r%s%s", shown.c_str(), final ? "\n" : "");
    std::fflush(stderr);
    if (final) width_ = 0;
  }

  bool tty_;
  std::string line_;
  std::size_t width_ = 0;  // of the line on the terminal
  std::chrono::steady_clock::time_point last_{};
};

// Splits "--name=value" into its name and value; other words are returned as they are.
struct Word {
  std::string name;
  std::optional<std::string> value;
};
Word SplitOption(const std::string& a) {
  const std::size_t eq = a.find('=');
  if (a.rfind("--", 0) == 0 && eq != std::string::npos) return {a.substr(0, eq), a.substr(eq + 1)};
  return {a, std::nullopt};
}

// The value of an option: after "=", or the next word.
bool OptionValue(const Word& w, const std::vector<std::string>& args, std::size_t& i, std::string& value) {
  if (w.value) {
    value = *w.value;
    return true;
  }
  if (i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

int FileError(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "sorvan: %s: %s\n", file.c_str(), message.c_str());
  return kExitFailed;
}

// The run's report ("Attention" box) as warning lines; the "Error" box repeats the "ERROR "
// line the converter wrote already, so it is not printed again.
int ReportAsWarnings(const win32::MessageBoxCall& call) {
  if (call.caption == "Attention") {
    std::istringstream lines(call.text);
    for (std::string line; std::getline(lines, line);) {
      const std::string mode = ", which mode 1 imports";
      if (line.size() > mode.size() && line.compare(line.size() - mode.size(), mode.size(), mode) == 0) {
        line.replace(line.size() - mode.size(), mode.size(), ", which --mode 1 imports");
      }
      std::fprintf(stderr, "sorvan: warning: %s\n", line.c_str());
    }
  } else if (call.caption != "Error") {
    std::fprintf(stderr, "sorvan: %s: %s\n", call.caption.c_str(), call.text.c_str());
  }
  std::fflush(stderr);
  return win32::IDOK;
}

// True when the first 64 KB hold a LandXML root element (UTF-8 or UTF-16: NUL bytes are
// ignored for the test).
bool LooksLikeLandXml(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = std::strerror(errno);
    return false;
  }
  std::erase(head, '\0');
  if (head.find("<LandXML") == std::string::npos) {
    error = "not a LandXML file";
    return false;
  }
  return true;
}

int Convert(const std::vector<std::string>& args) {
  std::string input, job, jobName;
  int mode = 2;
  bool quiet = false, replace = false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Word w = SplitOption(args[i]);
    if (w.name == "--mode") {
      std::string m;
      if (!OptionValue(w, args, i, m)) return Usage("--mode needs a value (1 or 2)");
      if (m != "1" && m != "2") return Usage("--mode must be 1 (surfaces) or 2 (points and line work)");
      mode = m[0] - '0';
    } else if (w.name == "--job-name") {
      if (!OptionValue(w, args, i, jobName)) return Usage("--job-name needs a value");
    } else if (w.name == "--quiet" && !w.value) {
      quiet = true;
    } else if (w.name == "--replace" && !w.value) {
      replace = true;
    } else if (w.name.size() > 1 && w.name[0] == '-') {
      return Usage(("unknown option " + args[i]).c_str());
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return Usage("convert needs INPUT and JOB");
  input = positional[0];
  job = positional[1];

  // Refusals come before the job file is touched: nothing is created for them.
  std::string error;
  if (!LooksLikeLandXml(input, error)) return FileError(input, error);
  struct stat st {};
  const bool exists = ::stat(job.c_str(), &st) == 0;
  std::string target = job;
  if (replace && exists) {
    target = job + ".new-" + std::to_string(::getpid());
    ::unlink(target.c_str());
  }
  ODM::DbDatabaseC database;
  try {
    database.Open(target.c_str(), ODM::kOpenReadWriteCreate);
  } catch (const ODM::DbErrorC& e) {
    return FileError(job, e.GetErrorString());
  }
  if (exists && !replace) {
    std::fprintf(stderr, "sorvan: %s exists: the import is added to its job (--replace makes a new job)\n",
                 job.c_str());
  }
  // The host opens the job for this one import and closes it after: committed objects may be
  // grouped into one SQLite transaction for up to 50 ms (all written when it closes).
  database.SetSpecificParameter("CommitInterval", L"50");
  StringC name = UTL::WidenUtf8(jobName, 1024);
  // The dialog always runs (it counts what the report names); --quiet only hides the line.
  StatusLine status(quiet);
  win32::HWND window = win32::CreateHostWindow("sorvan", [&status](const win32::WindowEvent& e) { status.OnEvent(e); });
  win32::MessageBoxSink previous = win32::SetMessageBoxSink(ReportAsWarnings);
  std::int32_t result = ConvertLandXmlToOrvex(window, mode, input.c_str(), &database, name.c_str());
  win32::SetMessageBoxSink(previous);
  win32::DestroyWindow(window);
  bool closed = true;
  try {
    database.Close();
  } catch (const ODM::DbErrorC& e) {
    FileError(job, e.GetErrorString());
    closed = false;
  }
  const bool ok = result == 0 && closed;
  if (target != job) {
    // The old job's log and index files go first: SQLite would otherwise apply a log left
    // beside the name to the new file.
    if (ok) {
      ::unlink((job + "-wal").c_str());
      ::unlink((job + "-shm").c_str());
    }
    if (ok && std::rename(target.c_str(), job.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      ::unlink(target.c_str());
      return FileError(job, "cannot replace it: " + why);
    }
    if (!ok) ::unlink(target.c_str());
    ::unlink((target + "-wal").c_str());
    ::unlink((target + "-shm").c_str());
  }
  if (ok && status.CountedNothing()) {
    // A run that imported nothing is no success, though its job is made (or replaced) as asked:
    // the file holds nothing of the chosen mode.
    FileError(input, mode == 1 ? "nothing was imported: no TIN surface in the file (mode 1)"
                               : "nothing was imported: no point or line work in the file (mode 2)");
    return kExitFailed;
  }
  return ok ? kExitOk : kExitFailed;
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
  jobdb::JobSummary summary;
  try {
    summary = jobdb::ReadSummary(positional[0]);
  } catch (const ODM::DbErrorC& e) {
    return FileError(positional[0], e.GetErrorString());
  }
  std::fputs((json ? jobdb::SummaryJson(summary) : jobdb::SummaryText(summary)).c_str(), stdout);
  return kExitOk;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) return Usage("dump needs JOB");
  try {
    jobdb::WriteDumpJson(args[0], std::cout);
  } catch (const ODM::DbErrorC& e) {
    std::cout.flush();
    return FileError(args[0], e.GetErrorString());
  }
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
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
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
