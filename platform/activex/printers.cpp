// The printer object and the printers collection (see printers.h).
#include "platform/activex/printers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/gdi/pdf_surface.h"
#include "platform/vb/vb.h"

namespace activex {
namespace {

// Turns drawing on a printer's page into a PDF that is either placed in the output folder or
// handed to the print system. The first Print or hDC call opens a scratch file, a PDF surface and
// a device context; EndDoc finishes the surface and then renames or sends the file, while KillDoc
// discards it. The printer list, the current printer, the output folder and the two replaceable
// commands share one State, reached through Global(). Printers() fills the list on first use, so a
// lister set after that takes effect at the next ReloadPrinters.
constexpr int kInvalidPropertyValue = 380;
constexpr int kPathFileAccessError = 75;

struct PaperMillimetres {
  int code;
  double width;
  double height;
};
// Sizes are for portrait; the page size methods swap the two sides for landscape. The table is
// also the list of codes SetPaperSize accepts, so a new row makes its code valid.
constexpr PaperMillimetres kPapers[] = {
    {vbPRPSLetter, 215.9, 279.4}, {vbPRPSTabloid, 279.4, 431.8}, {vbPRPSLegal, 215.9, 355.6},
    {vbPRPSA3, 297, 420},         {vbPRPSA4, 210, 297},          {vbPRPSA5, 148, 210},
};

const PaperMillimetres* FindPaper(int code) {
  for (const auto& p : kPapers)
    if (p.code == code) return &p;
  return nullptr;
}

[[noreturn]] void Refuse() { throw vb::Error(kInvalidPropertyValue, "Invalid property value"); }

// Takes the errno value as an argument because cleanup calls such as unlink can overwrite errno
// before the message is built.
[[noreturn]] void AccessError(const std::string& what, int err) {
  throw vb::Error(kPathFileAccessError,
                  "Path/File access error (" + what + ": " + std::strerror(err) + ")");
}

std::vector<std::string> DefaultLister() {
  std::vector<std::string> names;
  // When lpstat is missing the shell's complaint goes to /dev/null and no line arrives, so the
  // result is an empty list and not an error.
  FILE* pipe = ::popen("lpstat -e 2>/dev/null", "r");
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
      name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  ::pclose(pipe);
  return names;
}

// lp -d PRINTER -- FILE, without a shell between (the name comes from outside).
bool DefaultPrintCommand(const std::string& printer, const std::string& pdf, std::string* error) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    if (error) *error = std::string("cannot start lp: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The "--" ends the options, so a file path that starts with "-" is still taken as a file.
    // execvp returns only on failure; _exit then ends the child without running the exit handlers
    // or flushing the stdio buffers it inherited from the parent.
    const char* argv[] = {"lp", "-d", printer.c_str(), "--", pdf.c_str(), nullptr};
    ::execvp("lp", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended; only that case is retried.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (error) {
    *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                 ? "lp could not be run"
                 : "lp -d " + printer + " failed";
  }
  return false;
}

struct State {
  std::vector<std::shared_ptr<Printer>> printers;
  bool loaded = false;
  std::shared_ptr<Printer> current;
  std::string outputFolder;
  PrinterLister lister;
  PrintCommand print;
};

State& Global() {
  static State state;
  return state;
}

mode_t CurrentUmask() {
  // umask can be read only by setting it, so the second call puts the old mask back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

Printer::Printer(std::string deviceName, Kind kind) : deviceName_(std::move(deviceName)), kind_(kind) {}

Printer::~Printer() { KillDoc(); }

void Printer::SetOrientation(int code) {
  if (code != vbPRORPortrait && code != vbPRORLandscape) Refuse();
  orientation_ = code;
}

void Printer::SetPaperSize(int code) {
  if (!FindPaper(code)) Refuse();
  paperSize_ = code;
}

void Printer::SetPaperBin(int code) {
  if (code <= 0) Refuse();
  paperBin_ = code;
}

int Printer::PagePixelWidth() const {
  // Not null: paperSize_ starts as A4 and SetPaperSize refuses codes that are not in the table.
  const PaperMillimetres* p = FindPaper(paperSize_);
  const double mm = orientation_ == vbPRORLandscape ? p->height : p->width;
  // A4 portrait: 210 / 25.4 * 300 = 2480.3, which rounds to 2480 pixels; the height gives 3507.9,
  // so 3508.
  return static_cast<int>(std::lround(mm / 25.4 * kDpi));
}

int Printer::PagePixelHeight() const {
  const PaperMillimetres* p = FindPaper(paperSize_);
  const double mm = orientation_ == vbPRORLandscape ? p->width : p->height;
  return static_cast<int>(std::lround(mm / 25.4 * kDpi));
}

void Printer::SetScaleMode(int mode) {
  if (mode != 1 && mode != 3) Refuse();
  scaleMode_ = mode;
}

double Printer::ScaleWidth() const {
  // An inch is 1440 twips, so a pixel at 300 dpi is 4.8 twips: 2480 pixels give 11904.
  return scaleMode_ == 3 ? PagePixelWidth() : PagePixelWidth() * 1440.0 / kDpi;
}

double Printer::ScaleHeight() const {
  return scaleMode_ == 3 ? PagePixelHeight() : PagePixelHeight() * 1440.0 / kDpi;
}

void Printer::SetDocumentName(std::string_view name) {
  std::string clean(name);
  // A slash would make part of the name a folder and a NUL would cut the path short, so both
  // become "_".
  for (char& c : clean)
    if (c == '/' || c == '\0') c = '_';
  documentName_ = clean.empty() ? "Pictor" : clean;
}

void Printer::Print(std::string_view text) {
  (void)text;
  if (!DocumentOpen()) Open();
}

gdi::HDC Printer::hDC() {
  if (!DocumentOpen()) Open();
  return dc_;
}

void Printer::Open() {
  // The document is written under a scratch name (in the output folder for the PDF printer,
  // so that the final rename stays on one file system) and appears only when it is complete.
  std::string folder;
  if (kind_ == Kind::Pdf) {
    folder = PdfOutputFolder().empty() ? "." : PdfOutputFolder();
  } else {
    folder = std::filesystem::temp_directory_path().string();
  }
  // mkstemps replaces the six X in place and needs the length of the fixed tail, 4 for ".pdf".
  std::string pattern = folder + "/.pictor-print-XXXXXX.pdf";
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) AccessError("cannot write into the folder '" + folder + "'", errno);
  ::close(fd);
  scratchPath_ = pattern;
  // The page size is taken here, so a change of paper or orientation applies from the next
  // document on.
  surface_ = std::make_shared<gdi::PdfSurface>(scratchPath_, PagePixelWidth(), PagePixelHeight(), kDpi);
  dc_ = gdi::CreateSurfaceDC(surface_);
}

void Printer::EndDoc() {
  if (!DocumentOpen()) return;
  // With dc_ at 0 the document counts as closed before anything below can raise, so after an error
  // the next Print or hDC opens a new one.
  gdi::DeleteDC(dc_);
  dc_ = 0;
  std::string error;
  const bool written = surface_->Finish(&error);
  surface_.reset();
  // The member is emptied so that a later KillDoc or the destructor has no path to delete; from
  // here on each exit of EndDoc must deal with the scratch file itself.
  const std::string scratch = std::move(scratchPath_);
  scratchPath_.clear();
  if (!written) {
    ::unlink(scratch.c_str());
    throw vb::Error(kPathFileAccessError, "Path/File access error (the PDF could not be written: " + error + ")");
  }
  if (kind_ == Kind::PrintSystem) {
    PrintCommand& command = Global().print;
    // An empty function selects lp. The scratch file is deleted as soon as the command returns, so
    // a replacement must have finished with it by then.
    const bool sent = command ? command(deviceName_, scratch, &error)
                              : DefaultPrintCommand(deviceName_, scratch, &error);
    ::unlink(scratch.c_str());
    if (!sent) throw vb::Error(kPathFileAccessError, "Path/File access error (" + error + ")");
    lastOutput_ = "printer " + deviceName_;
    ++documentsEnded_;
    return;
  }
  // A new name: the document name, then " (2)", " (3)" ..., taken exclusively.
  const std::string folder = PdfOutputFolder().empty() ? "." : PdfOutputFolder();
  ::chmod(scratch.c_str(), 0666 & ~CurrentUmask());
  // With "Pictor.pdf" already there, n = 1 fails with EEXIST and n = 2 tries "Pictor (2).pdf".
  // O_EXCL makes the check and the claim one step, and the rename then replaces the empty file
  // that held the name.
  for (int n = 1; n < 100000; ++n) {
    const std::string name =
        folder + "/" + documentName_ + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".pdf";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      ::unlink(scratch.c_str());
      AccessError("cannot create '" + name + "'", err);
    }
    ::close(fd);
    if (::rename(scratch.c_str(), name.c_str()) != 0) {
      // Saved before the two unlink calls, which may change errno. The first of them removes the
      // empty file that claimed the name.
      const int err = errno;
      ::unlink(name.c_str());
      ::unlink(scratch.c_str());
      AccessError("cannot create '" + name + "'", err);
    }
    lastOutput_ = name;
    ++documentsEnded_;
    return;
  }
  ::unlink(scratch.c_str());
  AccessError("no free name for '" + documentName_ + "'", EEXIST);
}

void Printer::KillDoc() noexcept {
  // Each step copes with a part that is absent, so this also works with no document open, as the
  // destructor needs.
  if (dc_ != 0) gdi::DeleteDC(dc_);
  dc_ = 0;
  surface_.reset();
  if (!scratchPath_.empty()) ::unlink(scratchPath_.c_str());
  scratchPath_.clear();
}

std::vector<std::shared_ptr<Printer>>& Printers() {
  State& s = Global();
  if (!s.loaded) {
    // Set before the lister runs, so a lister that itself calls Printers() gets the list as it
    // stands and does not recurse.
    s.loaded = true;
    s.printers.clear();
    s.printers.push_back(std::make_shared<Printer>("PDF", Printer::Kind::Pdf));
    const std::vector<std::string> names = s.lister ? s.lister() : DefaultLister();
    for (const std::string& name : names)
      s.printers.push_back(std::make_shared<Printer>(name, Printer::Kind::PrintSystem));
    // A printer made current before the first load is kept; otherwise the PDF printer, pushed
    // first, is chosen.
    if (!s.current) s.current = s.printers.front();
  }
  return s.printers;
}

void ReloadPrinters() {
  State& s = Global();
  // The new list holds new Printer objects with default settings, and the PDF printer becomes
  // current again. An old printer that nobody else holds is destroyed, and its open document is
  // dropped with it.
  s.loaded = false;
  s.current.reset();
  Printers();
}

Printer& CurrentPrinter() {
  State& s = Global();
  if (!s.current) Printers();
  // Still null when the list was already marked as loaded without a current printer, for example
  // after a lister that threw.
  if (!s.current) s.current = Printers().front();
  return *s.current;
}

void SetCurrentPrinter(const std::shared_ptr<Printer>& printer) {
  if (printer) Global().current = printer;
}

const std::string& PdfOutputFolder() { return Global().outputFolder; }
void SetPdfOutputFolder(std::string_view folder) { Global().outputFolder = std::string(folder); }

void SetPrinterLister(PrinterLister lister) { Global().lister = std::move(lister); }
void SetPrintCommand(PrintCommand command) { Global().print = std::move(command); }

}  // namespace activex
