// Metafile export and the clipboard: one drawing pass recorded into an enhanced metafile the
// size of the picture box, left in a file or put on the clipboard; or, for a name ending in
// ".wmf" and when the enhanced metafile cannot be made, a placeable Windows metafile.
//
// The exports stay silent on failure, as hosts without an error handler rely on; what each one
// achieved is kept in LastExport / LastExportMessage instead.
//
// SavePlaceableWMF never leaves a partly written target: the file is assembled under a
// temporary name in the target's folder and renamed over the target only when complete, so an
// earlier file of that name stays intact on failure. Its scratch metafile is created exclusively
// (mkstemp: an unguessable name, mode 0600) and removed on every exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/activex/host.h"
#include "platform/activex/picture_box.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/vb/vb.h"
#include "platform/win32/win32.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace pictor {
namespace {

constexpr char kDescription[] = "Pictor OCX\0Metafile\0";  // the literal adds the second NUL
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

bool EndsWithWmf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wmf";
}

// The clipboard gives enhanced metafiles back through DeleteEnhMetaFile.
void RegisterClipboardRelease() {
  static const bool registered = [] {
    win32::SetClipboardReleaser(win32::CF_ENHMETAFILE, [](win32::HANDLE h) {
      gdi::DeleteEnhMetaFile(static_cast<gdi::HENHMETAFILE>(h));
    });
    return true;
  }();
  (void)registered;
}

// picPictor measured as the export needs it: millimetres and whole pixels, the scale mode
// put back afterwards.
struct PictureSize {
  float widthMm = 0, heightMm = 0;
  std::int16_t widthPx = 0, heightPx = 0;
};

PictureSize Measure(activex::PictureBox& box) {
  PictureSize s;
  const int remembered = box.ScaleMode();
  box.SetScaleMode(activex::vbMillimeters);
  s.widthMm = static_cast<float>(box.ScaleWidth());
  s.heightMm = static_cast<float>(box.ScaleHeight());
  box.SetScaleMode(activex::vbPixels);
  s.widthPx = vb::CInt(box.ScaleWidth());
  s.heightPx = vb::CInt(box.ScaleHeight());
  box.SetScaleMode(remembered);
  return s;
}

// The pixel rectangle in 0.01 mm.
gdi::RECT Frame(const gdi::RECT& pixels, const PictureSize& s) {
  auto f = [](double v, double mm, double px) { return vb::CLng(px == 0 ? 0 : v * mm * 100 / px); };
  return {f(pixels.left, s.widthMm, s.widthPx), f(pixels.top, s.heightMm, s.heightPx),
          f(pixels.right, s.widthMm, s.widthPx), f(pixels.bottom, s.heightMm, s.heightPx)};
}

std::string Reason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Files SavePlaceableWMF made, removed on every exit unless kept.
class ScratchFiles {
 public:
  ~ScratchFiles() {
    if (fd_ >= 0) ::close(fd_);
    if (!target_.empty()) ::unlink(target_.c_str());
    if (!metafile_.empty()) ::unlink(metafile_.c_str());
  }
  int fd_ = -1;
  std::string target_;    // the target under its temporary name
  std::string metafile_;  // the scratch metafile
};

bool WriteAll(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Leaves a finished enhanced metafile where it belongs: in its file (nothing more to do) or on
// the clipboard, which takes it over; what is not taken is deleted. What was achieved.
std::pair<ExportOutcomeEnum, std::string> Deliver(gdi::HENHMETAFILE metafile,
                                                  const std::optional<std::string>& filename,
                                                  std::int32_t owner) {
  if (filename) {
    if (metafile == 0) return {dxfExportNone, "'" + *filename + "' could not be written completely"};
    gdi::DeleteEnhMetaFile(metafile);
    return {dxfExportFile, *filename};
  }
  RegisterClipboardRelease();
  bool taken = false;
  if (metafile != 0 && win32::OpenClipboard(static_cast<win32::HWND>(owner))) {
    win32::EmptyClipboard();
    taken = win32::SetClipboardData(win32::CF_ENHMETAFILE, static_cast<win32::HANDLE>(metafile)) != 0;
    win32::CloseClipboard();
  }
  if (taken) return {dxfExportClipboard, "the picture is on the clipboard"};
  if (metafile != 0) gdi::DeleteEnhMetaFile(metafile);
  return {dxfExportNone, "the clipboard is busy: the picture did not reach it"};
}

}  // namespace

void DXF::ExportDone(ExportOutcomeEnum outcome, std::string message) {
  mLastExport = outcome;
  mLastExportMessage = std::move(message);
}

std::int16_t DXF::SaveWMF(const std::optional<std::string>& filename) {
  gdi::HDC reference = 0;
  gdi::HDC dc = 0;
  try {
    ExportDone(dxfExportNone, "nothing was exported");
    activex::SetMousePointer(activex::vbHourglass);
    const PictureSize size = Measure(View().picPictor);
    const gdi::RECT pixels{0, 0, size.widthPx, size.heightPx};
    const gdi::RECT frame = Frame(pixels, size);
    reference = gdi::GetDC(View().picPictor.hWnd());
    // A ".wmf" name asks for a placeable Windows metafile: no enhanced one is made for it.
    if (!(filename && EndsWithWmf(*filename))) {
      dc = gdi::CreateEnhMetaFileA(reference, filename ? filename->c_str() : nullptr, &frame, kDescription);
    }
    if (dc != 0) {
      View().Zoom(View().gCurrentZoom, dc, kFalse);
      const gdi::HENHMETAFILE metafile = gdi::CloseEnhMetaFile(dc);
      dc = 0;
      const auto [outcome, message] = Deliver(metafile, filename, View().picPictor.hWnd());
      ExportDone(outcome, message);
    } else if (filename) {
      SavePlaceableWMF(*filename);
    } else {
      ExportDone(dxfExportNone, "no metafile could be made in memory");
    }
    gdi::ReleaseDC(View().picPictor.hWnd(), reference);
    activex::SetMousePointer(activex::vbDefault);
    return 0;
  } catch (...) {
    if (dc != 0) gdi::DeleteEnhMetaFile(gdi::CloseEnhMetaFile(dc));
    if (reference != 0) gdi::ReleaseDC(View().picPictor.hWnd(), reference);
    ExportDone(dxfExportNone, "the export failed");
    Fail("SaveWMF");
  }
}

std::int16_t DXF::SaveWMFOld(const std::optional<std::string>& filename) {
  gdi::HDC dc = 0;
  try {
    ExportDone(dxfExportNone, "nothing was exported");
    activex::SetMousePointer(activex::vbHourglass);
    const PictureSize size = Measure(View().picPictor);
    // The scale left and top of the picture box are 0 here (it has no user scale).
    const gdi::RECT pixels{0, 0, size.widthPx, size.heightPx};
    const gdi::RECT frame = Frame(pixels, size);
    const gdi::HDC reference = View().picPictor.hDC();
    dc = gdi::CreateEnhMetaFileA(reference, filename ? filename->c_str() : nullptr, &frame, kDescription);
    if (dc != 0) {
      View().Zoom(View().gCurrentZoom, dc, kFalse);
      const gdi::HENHMETAFILE metafile = gdi::CloseEnhMetaFile(dc);
      dc = 0;
      const auto [outcome, message] = Deliver(metafile, filename, View().picPictor.hWnd());
      ExportDone(outcome, message);
    } else {
      ExportDone(dxfExportNone, filename ? Reason("cannot create '" + *filename + "'", errno)
                                         : std::string("no metafile could be made in memory"));
      activex::MsgBox("WMF not created", activex::vbOKOnly);
    }
    activex::SetMousePointer(activex::vbDefault);
    return 0;
  } catch (...) {
    if (dc != 0) gdi::DeleteEnhMetaFile(gdi::CloseEnhMetaFile(dc));
    ExportDone(dxfExportNone, "the export failed");
    Fail("SaveWMFOld");
  }
}

void DXF::SavePlaceableWMF(const std::string& path) {
  activex::SetMousePointer(activex::vbHourglass);
  ScratchFiles files;
  gdi::HDC dc = 0;
  try {
    // The target under a temporary name beside it.
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    std::string temp = folder + "/." + target.filename().string() + ".XXXXXX";
    files.fd_ = ::mkstemp(temp.data());
    if (files.fd_ < 0) {
      ExportDone(dxfExportNone, Reason("cannot write into the folder '" + folder + "'", errno));
      activex::SetMousePointer(activex::vbDefault);
      return;
    }
    files.target_ = temp;

    // The 22-byte placeable header.
    const PictureSize size = Measure(View().picPictor);
    std::array<std::uint16_t, 11> words{};
    words[0] = static_cast<std::uint16_t>(kPlaceableKey & 0xFFFF);
    words[1] = static_cast<std::uint16_t>(kPlaceableKey >> 16);
    words[2] = 0;  // handle
    words[3] = 0;  // bounding box left, top
    words[4] = 0;
    words[5] = static_cast<std::uint16_t>(size.widthPx);
    words[6] = static_cast<std::uint16_t>(size.heightPx);
    words[7] = static_cast<std::uint16_t>(gdi::GetDeviceCaps(View().picPictor.hDC(), gdi::LOGPIXELSX));
    words[8] = 0;  // reserved
    words[9] = 0;
    for (int i = 0; i < 10; ++i) words[10] = static_cast<std::uint16_t>(words[10] ^ words[static_cast<std::size_t>(i)]);
    std::array<unsigned char, 22> header{};
    for (std::size_t i = 0; i < words.size(); ++i) {
      header[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
      header[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    }
    if (!WriteAll(files.fd_, header.data(), header.size())) {
      ExportDone(dxfExportNone, Reason("cannot write '" + path + "'", errno));
      activex::SetMousePointer(activex::vbDefault);
      return;
    }

    // The scratch metafile: an exclusive, unguessable file in the temporary folder.
    std::string scratch = (std::filesystem::temp_directory_path() / "pictor-wmf-XXXXXX").string();
    const int scratchFd = ::mkstemp(scratch.data());
    if (scratchFd < 0) {
      ExportDone(dxfExportNone, Reason("cannot make a scratch metafile", errno));
      activex::SetMousePointer(activex::vbDefault);
      return;
    }
    ::close(scratchFd);
    files.metafile_ = scratch;
    dc = gdi::CreateMetaFileA(scratch.c_str());
    if (dc == 0) {
      ExportDone(dxfExportNone, Reason("cannot write the scratch metafile", errno));
      activex::SetMousePointer(activex::vbDefault);
      return;
    }
    // The picture's logical size, for readers that place the metafile by its window.
    gdi::SetWindowOrgEx(dc, 0, 0, nullptr);
    gdi::SetWindowExtEx(dc, size.widthPx, size.heightPx, nullptr);
    View().Zoom(View().gCurrentZoom, dc, kFalse);
    // A pass that stopped before its end left the metafile open: close it here.
    if (gdi::SurfaceOf(dc) != nullptr) {
      const gdi::HGDIOBJ metafile = gdi::CloseMetaFile(dc);
      if (metafile != 0) gdi::DeleteMetaFile(metafile);
      if (gdi::SurfaceOf(dc) != nullptr) gdi::DeleteDC(dc);  // the close could not finish it
    }
    dc = 0;

    // Append the scratch metafile, all of it and no more, in blocks of 2000 bytes.
    std::FILE* in = std::fopen(scratch.c_str(), "rb");
    if (!in) {
      ExportDone(dxfExportNone, Reason("cannot read the scratch metafile", errno));
      activex::SetMousePointer(activex::vbDefault);
      return;
    }
    std::vector<char> block(2000);
    std::uint64_t copied = 0;
    std::uint32_t declaredWords = 0;
    bool ok = true;
    for (;;) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), in);
      if (n == 0) break;
      if (copied == 0 && n >= 10) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(block[i])); };
        declaredWords = byte(6) | (byte(7) << 8) | (byte(8) << 16) | (byte(9) << 24);
      }
      if (!WriteAll(files.fd_, block.data(), n)) {
        ok = false;
        break;
      }
      copied += n;
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    // The recorder writes its header last: a metafile whose size is not the one it declares
    // was not completed.
    if (!ok || copied < 18 || copied != 2ull * declaredWords) {
      ExportDone(dxfExportNone, "'" + path + "' could not be written completely");
      activex::SetMousePointer(activex::vbDefault);
      return;
    }
    ::fchmod(files.fd_, 0666 & ~CurrentUmask());
    const bool closed = ::close(files.fd_) == 0;
    files.fd_ = -1;
    if (!closed || ::rename(files.target_.c_str(), path.c_str()) != 0) {
      ExportDone(dxfExportNone, Reason("cannot write '" + path + "'", errno));
      activex::SetMousePointer(activex::vbDefault);
      return;
    }
    files.target_.clear();  // it is the target now
    ExportDone(dxfExportFile, path);
  } catch (...) {
    // Any error ends the routine silently; the scratch files go with FILES.
    if (dc != 0 && gdi::SurfaceOf(dc) != nullptr) {
      const gdi::HGDIOBJ metafile = gdi::CloseMetaFile(dc);
      if (metafile != 0) gdi::DeleteMetaFile(metafile);
      if (gdi::SurfaceOf(dc) != nullptr) gdi::DeleteDC(dc);
    }
    ExportDone(dxfExportNone, "'" + path + "' could not be written");
  }
  activex::SetMousePointer(activex::vbDefault);
}

}  // namespace pictor
