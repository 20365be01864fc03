// Per-user settings in INI files; see settings.h.
#include "platform/activex/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/activex/property_bag.h"
#include "platform/vb/vb.h"

namespace activex {

namespace {

namespace fs = std::filesystem;

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Application names become file names: anything but letters, digits, "-", "_" and "." is
// replaced, so a name cannot leave the configuration folder.
std::string SafeFileName(std::string_view app) {
  std::string out;
  for (char c : app) {
    // Tests ASCII ranges directly, so the result does not depend on the locale: "My App/1" becomes
    // "My_App_1", and a UTF-8 letter outside ASCII gives one "_" for each of its bytes.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    out.push_back(ok ? c : '_');
  }
  if (out.empty() || out == "." || out == "..") {
    out = "_" + out;
  }
  return out;
}

// Brackets get a backslash first, then EscapeValue doubles it: "a]b" becomes "a\]b" and then
// "a\\]b". Read undoes the two layers in reverse order.
std::string EscapeSection(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ']' || c == '[') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  return EscapeValue(out);
}

Sections Read(const std::string& path) {
  Sections sections;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // Pairs that come before the first header are filed under the empty section name.
  std::string current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string raw = UnescapeValue(line.substr(1, line.size() - 2));
      current.clear();
      // Second layer: UnescapeValue has already halved the backslashes, and this drops the ones
      // that guard brackets.
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        current.push_back(raw[i]);
      }
      // Creates the section even when no key follows, so that an empty one survives the next
      // Write.
      sections[current];
      continue;
    }
    // key=value: the first "=" that is not escaped.
    std::size_t eq = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '=') {
        eq = i;
        break;
      }
    }
    if (eq != std::string::npos) {
      sections[current][UnescapeValue(line.substr(0, eq))] = UnescapeValue(line.substr(eq + 1));
    }
  }
  return sections;
}

void Write(const std::string& path, const Sections& sections) {
  std::error_code ec;
  // The error is not checked here: if the folder cannot be made, opening the temporary file fails
  // and raises.
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename. The temporary file
    // lies beside the target to keep the rename on one file system.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) vb::Raise(vb::errPathFileAccess);
    for (const auto& [section, keys] : sections) {
      out << '[' << EscapeSection(section) << "]\n";
      for (const auto& [k, v] : keys) out << EscapeValue(k) << '=' << EscapeValue(v) << '\n';
    }
    if (!out) vb::Raise(vb::errPathFileAccess);
  }
  fs::rename(tmp, path, ec);  // replaced whole: a failed write never leaves half a file
  if (ec) vb::Raise(vb::errPathFileAccess);
}

}  // namespace

std::string SettingsFile(std::string_view app) {
  std::string base;
  // A relative or empty value is ignored and HOME is tried next.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && *x == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    base = std::string(h) + "/.config";
  } else {
    base = (fs::temp_directory_path() / "config").string();
  }
  return base + "/" + SafeFileName(app) + ".ini";
}

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def) {
  // The file is read again on each call, so nothing cached can go stale. A key stored with an
  // empty value returns that empty value, not the default.
  const Sections s = Read(SettingsFile(app));
  const auto sec = s.find(std::string(section));
  if (sec == s.end()) return std::string(def);
  const auto it = sec->second.find(std::string(key));
  return it == sec->second.end() ? std::string(def) : it->second;
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                 std::string_view value) {
  const std::string path = SettingsFile(app);
  // The whole file is read and written back. Read keeps just headers and key=value pairs, so
  // comment lines added by hand are lost on a save.
  Sections s = Read(path);
  s[std::string(section)][std::string(key)] = std::string(value);
  Write(path, s);
}

void DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
  const std::string path = SettingsFile(app);
  Sections s = Read(path);
  const auto sec = s.find(std::string(section));
  // Returning before Write means that deleting something absent neither creates nor touches the
  // file.
  if (sec == s.end()) return;
  if (key.empty()) {
    s.erase(sec);
  } else if (sec->second.erase(std::string(key)) == 0) {
    // When the last key of a section is removed, its empty header stays in the file.
    return;
  }
  Write(path, s);
}

}  // namespace activex
