// The host form's property bag: typed ReadProperty/WriteProperty with defaults over a plain
// key=value text (one property a line). A value equal to its default is not written, and a
// missing key reads as the default, as the container does it.
//
// Keys and values are escaped ("\\" for a backslash, "\n" and "\r" for line breaks, "\=" for
// "="), so no value can end a line or add a key of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace activex {

class PropertyBag {
 public:
  // Typed reads: the stored text converted, or DEFAULT when the key is missing or does not
  // convert.
  std::string ReadProperty(std::string_view name, std::string_view def) const;
  float ReadProperty(std::string_view name, float def) const;
  std::int32_t ReadProperty(std::string_view name, std::int32_t def) const;
  std::int16_t ReadProperty(std::string_view name, std::int16_t def) const;
  bool ReadProperty(std::string_view name, bool def) const;

  // Typed writes; a value equal to DEFAULT removes the key.
  void WriteProperty(std::string_view name, std::string_view value, std::string_view def);
  void WriteProperty(std::string_view name, float value, float def);
  void WriteProperty(std::string_view name, std::int32_t value, std::int32_t def);
  void WriteProperty(std::string_view name, std::int16_t value, std::int16_t def);
  void WriteProperty(std::string_view name, bool value, bool def);

  bool Contains(std::string_view name) const { return values_.count(std::string(name)) != 0; }
  // The raw stored text (empty when missing).
  std::string Raw(std::string_view name) const;

  // The bag as key=value text, keys sorted; and back. Lines without "=" and blank lines are
  // ignored; a later key replaces an earlier one.
  std::string ToText() const;
  static PropertyBag FromText(std::string_view text);

  // Reads or writes a bag file; Load of a missing file gives an empty bag. Errors raise
  // vb::Error (75 path/file access).
  static PropertyBag Load(const std::string& path);
  void Save(const std::string& path) const;

 private:
  void Put(std::string_view name, std::string value);
  std::map<std::string, std::string> values_;
};

// Escaping used by the bag and the settings store.
std::string EscapeValue(std::string_view raw);
std::string UnescapeValue(std::string_view escaped);

}  // namespace activex
