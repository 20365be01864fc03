// The DXF copy writer; see redline_writer.h.
#include "viewer/store/redline_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/vb/files.h"
#include "platform/vb/vb.h"
#include "viewer/store/conversions.h"

namespace pictor {

namespace {

// The group code a code line holds (blanks around it allowed), or -1 when it holds none.
int GroupCode(std::string_view line) {
  line = TrimBlanks(line);
  int code = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), code);
  if (ec != std::errc() || end != line.data() + line.size() || line.empty()) return -1;
  return code;
}

// A handle seed read as hexadecimal; false when the value is none.
bool ParseHandle(std::string_view value, std::uint64_t& out) {
  value = TrimBlanks(value);
  if (value.empty() || value.size() > 16) return false;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out, 16);
  return ec == std::errc() && end == value.data() + value.size();
}

std::string HandleText(std::uint64_t handle) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(handle));
  return buf;
}

[[noreturn]] void RaiseFileErrno(int err) {
  vb::Raise(err == ENOENT || err == ENOTDIR ? vb::errPathNotFound : vb::errPathFileAccess);
}

// The file the copy replaces: NEWFILE itself, or the file a symbolic link NEWFILE names (so
// the link stays a link).
std::string FinalTarget(const std::string& newFile) {
  struct stat st {};
  if (::lstat(newFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(newFile.c_str(), nullptr)) {
      std::string r(real);
      std::free(real);
      return r;
    }
  }
  return newFile;
}

// The copy under construction: a new file next to the target, removed unless committed.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    handle_ = vb::FreeFile();
    for (int attempt = 0;; ++attempt) {
      path_ = folder + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
      try {
        vb::Open(path_, vb::FileMode::Output, handle_, vb::OpenOptions{true});
        break;
      } catch (const vb::Error& e) {
        if (e.number() != vb::errFileAlreadyExists || attempt >= 100) {
          path_.clear();
          handle_ = 0;
          throw;
        }
      }
    }
  }
  ~TemporaryCopy() {
    if (handle_ != 0) {
      try {
        vb::Close(handle_);
      } catch (...) {
      }
    }
    if (!path_.empty()) vb::KillQuietly(path_);
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  void Line(std::string_view text) { vb::PrintLine(handle_, text); }

  // Closes the copy, gives it the target's permission bits (or those of a new file) and
  // renames it over TARGET.
  void Commit(const std::string& target) {
    const int h = handle_;
    handle_ = 0;
    vb::Close(h);
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      mode = st.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::chmod(path_.c_str(), mode) != 0) RaiseFileErrno(errno);
    if (::rename(path_.c_str(), target.c_str()) != 0) RaiseFileErrno(errno);
    path_.clear();
  }

 private:
  std::string path_;
  int handle_ = 0;
};

// Closes an input handle when it goes out of scope.
class InputFile {
 public:
  explicit InputFile(const std::string& path) : handle_(vb::FreeFile()) {
    vb::Open(path, vb::FileMode::Input, handle_);
  }
  ~InputFile() {
    try {
      vb::Close(handle_);
    } catch (...) {
    }
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int handle() const { return handle_; }

 private:
  int handle_;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The first handle the redline entities may take: the drawing's $HANDSEED, or one past the
// largest handle (group 5 or 105) the file holds when its seed is stale (some writers leave
// a seed below handles in use, and handles from it would repeat them). Zero: the drawing
// has no handles.
std::uint64_t FirstFreeHandle(const std::string& loadedFile) {
  InputFile in(loadedFile);
  const int h = in.handle();
  bool codeLine = true, seedNext = false, inHeader = false, sectionName = false;
  int code = -1;
  std::uint64_t seed = 0, largest = 0;
  while (!vb::Eof(h)) {
    const std::string_view line = vb::LineInput(h);
    if (codeLine) {
      code = GroupCode(line);
      codeLine = false;
      continue;
    }
    codeLine = true;
    std::uint64_t value = 0;
    if (code == 0) {
      sectionName = line == "SECTION";
    } else if (code == 2 && sectionName) {
      inHeader = line == "HEADER";
      sectionName = false;
    } else if (code == 9) {
      seedNext = line == "$HANDSEED";
    } else if (seedNext) {
      seedNext = false;
      if (!ParseHandle(line, seed)) seed = 0;
    } else if ((code == 5 || code == 105) && !inHeader && ParseHandle(line, value) && value > largest) {
      largest = value;
    }
  }
  if (seed == 0) return 0;
  return largest >= seed ? largest + 1 : seed;
}

void WriteLayerEntry(TemporaryCopy& out) {
  out.Line("0");
  out.Line("LAYER");
  out.Line("2");
  out.Line(kRedlineLayer);
  out.Line("70");
  out.Line("64");
  out.Line("62");
  out.Line("1");
  out.Line("6");
  out.Line("CONTINUOUS");
}

void WriteEntity(TemporaryCopy& out, const RedlineEntity& e, bool withHandle, std::uint64_t handle) {
  auto group = [&](std::string_view code, std::string_view value) {
    out.Line(code);
    out.Line(value);
  };
  switch (e.type) {
    case kLine: group("0", "LINE"); break;
    case kCircle: group("0", "CIRCLE"); break;
    default: group("0", "TEXT"); break;
  }
  group("8", kRedlineLayer);
  if (withHandle) group("5", HandleText(handle));
  group("10", SingleText(e.x));
  group("20", SingleText(e.y));
  group("30", "0");
  if (e.type == kLine) {
    group("11", SingleText(e.x2));
    group("21", SingleText(e.y2));
    group("31", "0");
  } else {
    group("40", SingleText(e.size));
    if (e.type == kText) group("1", e.text);
  }
}

}  // namespace

std::string SingleText(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

void WriteRedlineCopy(const std::string& loadedFile, const std::string& newFile,
                      const RedlineSource& source) {
  InputFile in(loadedFile);
  const std::string target = FinalTarget(newFile);
  if (SameFile(loadedFile, target)) vb::Raise(vb::errFileAlreadyOpen);

  const std::int32_t entries = source.EntryCount();
  std::int64_t redlines = 0;
  RedlineEntity entity;
  for (std::int32_t i = 1; i <= entries; ++i) {
    if (source.RedlineAt(i, entity)) ++redlines;
  }

  const std::uint64_t firstHandle = redlines > 0 ? FirstFreeHandle(loadedFile) : 0;

  TemporaryCopy out(target);
  bool codeLine = true;      // lines alternate: group code, value
  int code = -1;             // the code of the group whose value comes next
  std::string lastEntity;    // the value of the last group 0 (SECTION, TABLE, LAYER ...)
  bool seedNext = false;     // the next value is that of $HANDSEED
  bool seedKnown = false;
  std::uint64_t seed = 0;
  bool layerPending = false, layerWritten = false, entitiesWritten = false;
  const int h = in.handle();
  while (!vb::Eof(h)) {
    const std::string_view line = vb::LineInput(h);
    if (codeLine) {
      code = GroupCode(line);
      if (layerPending && code == 0) {
        WriteLayerEntry(out);
        layerPending = false;
        layerWritten = true;
      }
      out.Line(line);
      codeLine = false;
      continue;
    }
    codeLine = true;
    if (seedNext && code != 9) {
      seedNext = false;
      // A seed of 0 is that of a drawing without handles ($HANDLING 0): 0 is no handle.
      seedKnown = ParseHandle(line, seed) && seed != 0;
      if (seedKnown && redlines > 0) {
        seed = firstHandle;
        out.Line(HandleText(seed + static_cast<std::uint64_t>(redlines)));
        continue;
      }
    }
    out.Line(line);
    switch (code) {
      case 0:
        lastEntity.assign(line.data(), line.size());
        break;
      case 9:
        seedNext = line == "$HANDSEED";
        break;
      case 2:
        if (line == "LAYER" && lastEntity == "TABLE" && !layerWritten) {
          layerPending = true;
        } else if (line == "ENTITIES" && lastEntity == "SECTION" && !entitiesWritten) {
          entitiesWritten = true;
          std::uint64_t next = seed;
          for (std::int32_t i = 1; i <= entries; ++i) {
            if (!source.RedlineAt(i, entity)) continue;
            WriteEntity(out, entity, seedKnown, next);
            ++next;
          }
        }
        break;
      default:
        break;
    }
  }
  out.Commit(target);
}

}  // namespace pictor
