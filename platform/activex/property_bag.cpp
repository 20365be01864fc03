// Property bag over key=value text; see property_bag.h.
#include "platform/activex/property_bag.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/vb/vb.h"

namespace activex {

// Keeps named properties as text in a sorted map and converts them to and from a line-based
// key=value form. Writes drop a value that equals its default and reads supply that default again,
// so both sides must pass the same one or the value changes on the way. Numeric reads go through
// ParseNumber and then a conversion to the target type, and fall back to the default when either
// fails. Save and Load wrap ToText and FromText, which rely on the two escaping functions to keep
// line breaks and "=" inside keys and values from being read as structure.
std::string EscapeValue(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '=': out += "\\="; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Works in one pass from left to right, so an escaped backslash followed by "n" gives a backslash
// and an "n", not a line break.
std::string UnescapeValue(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (c != '\\' || i + 1 == escaped.size()) {
      out.push_back(c);
      continue;
    }
    const char e = escaped[++i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      default: out.push_back(e);  // "\\" and "\=" and anything else: the character itself
    }
  }
  return out;
}

namespace {

// Position of the first "=" that is not escaped, or npos.
std::size_t SplitPoint(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Skips the escaped character too: in "a\=b=c" the "=" at index 2 is passed over and 4 is
    // returned.
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Checks only how the text begins: optional spaces, one sign and one point, then a digit. " -.5"
// goes on to Val, while "", "-" and "abc" are refused. On failure the caller's value is left
// unchanged.
bool ParseNumber(const std::string& text, double& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') {
    return false;  // not a number at all: the default
  }
  try {
    out = vb::Val(text);
  } catch (const vb::Error&) {
    return false;
  }
  return true;
}

}  // namespace

void PropertyBag::Put(std::string_view name, std::string value) {
  values_[std::string(name)] = std::move(value);
}

std::string PropertyBag::Raw(std::string_view name) const {
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string() : it->second;
}

std::string PropertyBag::ReadProperty(std::string_view name, std::string_view def) const {
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string(def) : it->second;
}

float PropertyBag::ReadProperty(std::string_view name, float def) const {
  const auto it = values_.find(std::string(name));
  double v = 0;
  // Finiteness is tested after narrowing, because a double such as 1E300 is finite but becomes
  // infinite as a float.
  if (it == values_.end() || !ParseNumber(it->second, v) || !std::isfinite(static_cast<float>(v))) {
    return def;
  }
  return static_cast<float>(v);
}

std::int32_t PropertyBag::ReadProperty(std::string_view name, std::int32_t def) const {
  const auto it = values_.find(std::string(name));
  double v = 0;
  if (it == values_.end() || !ParseNumber(it->second, v)) {
    return def;
  }
  // The text is read as a double first, so a stored fraction reaches CLng, which decides the
  // integer; if it raises, the default is returned.
  try {
    return vb::CLng(v);
  } catch (const vb::Error&) {
    return def;
  }
}

std::int16_t PropertyBag::ReadProperty(std::string_view name, std::int16_t def) const {
  const auto it = values_.find(std::string(name));
  double v = 0;
  if (it == values_.end() || !ParseNumber(it->second, v)) {
    return def;
  }
  try {
    return vb::CInt(v);
  } catch (const vb::Error&) {
    return def;
  }
}

bool PropertyBag::ReadProperty(std::string_view name, bool def) const {
  const auto it = values_.find(std::string(name));
  if (it == values_.end()) {
    return def;
  }
  // Just these spellings count as words. "TRUE" falls through to ParseNumber, fails there and
  // gives the default.
  if (it->second == "True" || it->second == "true") {
    return true;
  }
  if (it->second == "False" || it->second == "false") {
    return false;
  }
  double v = 0;
  if (!ParseNumber(it->second, v)) {
    return def;
  }
  return v != 0;
}

void PropertyBag::WriteProperty(std::string_view name, std::string_view value, std::string_view def) {
  // Erasing matters when the key already holds something: with "5" stored, writing 3 with default
  // 3 must not leave the "5" to be read back.
  if (value == def) {
    values_.erase(std::string(name));
  } else {
    Put(name, std::string(value));
  }
}

void PropertyBag::WriteProperty(std::string_view name, float value, float def) {
  if (value == def) {
    values_.erase(std::string(name));
  } else {
    Put(name, vb::FormatSingle(value));
  }
}

void PropertyBag::WriteProperty(std::string_view name, std::int32_t value, std::int32_t def) {
  if (value == def) {
    values_.erase(std::string(name));
  } else {
    Put(name, std::to_string(value));
  }
}

void PropertyBag::WriteProperty(std::string_view name, std::int16_t value, std::int16_t def) {
  if (value == def) {
    values_.erase(std::string(name));
  } else {
    Put(name, std::to_string(value));
  }
}

void PropertyBag::WriteProperty(std::string_view name, bool value, bool def) {
  if (value == def) {
    values_.erase(std::string(name));
  } else {
    // Reading takes these through its numeric branch, where -1 is not zero and so is true.
    Put(name, value ? "-1" : "0");
  }
}

std::string PropertyBag::ToText() const {
  std::string out;
  for (const auto& [k, v] : values_) {
    // The key "a=b" with the value "c" becomes "a\=b=c", and SplitPoint finds the second "=".
    out += EscapeValue(k);
    out.push_back('=');
    out += EscapeValue(v);
    out.push_back('\n');
  }
  return out;
}

PropertyBag PropertyBag::FromText(std::string_view text) {
  PropertyBag bag;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) {
      stop = text.size();
    }
    std::string_view line = text.substr(start, stop - start);
    // Accepts files with CRLF line ends. A carriage return that belongs to a value was written as
    // "\r" and is not affected.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // The split comes before unescaping; the other way round an escaped "=" in a key would look
    // like the separator.
    const std::size_t eq = SplitPoint(line);
    if (eq != std::string_view::npos) {
      bag.values_[UnescapeValue(line.substr(0, eq))] = UnescapeValue(line.substr(eq + 1));
    }
    start = stop + 1;
  }
  return bag;
}

PropertyBag PropertyBag::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Any file that cannot be opened gives an empty bag, so typed reads from it return their
  // defaults.
  if (!in) {
    return PropertyBag();
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return FromText(ss.str());
}

void PropertyBag::Save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    vb::Raise(vb::errPathFileAccess);
  }
  out << ToText();
  if (!out) {
    vb::Raise(vb::errPathFileAccess);
  }
}

}  // namespace activex
