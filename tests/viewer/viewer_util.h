// Helpers of the viewer tests: a private scratch folder, DXF text built from group pairs, and
// a control loaded from such text.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/activex/host.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace viewer_test {

namespace fs = std::filesystem;

// A scratch folder removed with its contents at the end of the test.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "pictor-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp");
    }
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name, const std::string& content) const {
    const std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Dir() const { return path_; }
  // Number of entries in the folder.
  std::size_t Entries() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(path_)) {
      (void)e;
      ++n;
    }
    return n;
  }

 private:
  fs::path path_;
};

using Pair = std::pair<int, std::string>;

// Group pairs as DXF text, code lines right-aligned to three characters.
inline std::string Pairs(std::initializer_list<Pair> pairs, const std::string& eol = "\r\n") {
  std::string out;
  for (const auto& [code, value] : pairs) {
    std::string c = std::to_string(code);
    while (c.size() < 3) c.insert(c.begin(), ' ');
    out += c + eol + value + eol;
  }
  return out;
}

// A drawing made of BODY inside an ENTITIES section (and optional sections before it).
inline std::string Drawing(const std::string& body, const std::string& before = "",
                           const std::string& eol = "\r\n") {
  return before + Pairs({{0, "SECTION"}, {2, "ENTITIES"}}, eol) + body +
         Pairs({{0, "ENDSEC"}, {0, "EOF"}}, eol);
}

inline std::string Section(const std::string& name, const std::string& body) {
  return Pairs({{0, "SECTION"}, {2, name}}) + body + Pairs({{0, "ENDSEC"}});
}

inline std::string LayerTable(const std::string& entries) {
  return Section("TABLES", Pairs({{0, "TABLE"}, {2, "LAYER"}, {70, "1"}}) + entries +
                               Pairs({{0, "ENDTAB"}}));
}

inline std::string Layer(const std::string& name, int colour, int flags = 0) {
  return Pairs({{0, "LAYER"}, {2, name}, {70, std::to_string(flags)}, {62, std::to_string(colour)},
                {6, "CONTINUOUS"}});
}

// A block definition, an INSERT (with extra groups) and a LINE, as group pairs.
inline std::string Block(const std::string& name, const std::string& base, const std::string& body,
                  const std::string& layer = "0") {
  return Pairs({{0, "BLOCK"}, {8, layer}, {2, name}, {70, "0"}, {10, base}, {20, base}}) + body +
         Pairs({{0, "ENDBLK"}, {8, "0"}});
}

inline std::string Insert(const std::string& name, const std::string& x, const std::string& y,
                   std::initializer_list<Pair> extra = {}, const std::string& layer = "0") {
  std::string s = Pairs({{0, "INSERT"}, {8, layer}, {2, name}, {10, x}, {20, y}});
  for (const auto& p : extra) s += Pairs({p});
  return s;
}

inline std::string LineE(const std::string& x1, const std::string& y1, const std::string& x2,
                  const std::string& y2, const std::string& layer = "0") {
  return Pairs({{0, "LINE"}, {8, layer}, {10, x1}, {20, y1}, {11, x2}, {21, y2}});
}

// Loads TEXT into CONTROL from a file in SCRATCH; message boxes are recorded by the caller.
inline void Load(pictor::DXF& control, const Scratch& scratch, const std::string& text,
                 pictor::MergeEnum merge = pictor::dxfMergeNew, const std::string& name = "d.dxf") {
  control.filename(scratch.File(name, text));
  control.Regen(merge);
}

// The description of the control error raised by F (empty when none is raised).
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), pictor::kControlErrorNumber);
    return e.description();
  }
  return std::string();
}

}  // namespace viewer_test
