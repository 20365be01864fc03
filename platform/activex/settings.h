// The per-user application settings store (GetSetting / SaveSetting / DeleteSetting): one INI
// file per application in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), "[Section]" headers and key=value lines. Keys and values are escaped as in the
// property bag, so a value cannot end its line or add a key or a section.
#pragma once

#include <string>
#include <string_view>

namespace activex {

// The value stored under APP / SECTION / KEY, or DEFAULT.
std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def = {});

// Stores VALUE (creating the file and its folder as needed); raises vb::Error 75 when the file
// cannot be written.
void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                 std::string_view value);

// Removes KEY (or the whole SECTION when KEY is empty); nothing happens when it is not there.
void DeleteSetting(std::string_view app, std::string_view section, std::string_view key = {});

// The file that holds APP's settings.
std::string SettingsFile(std::string_view app);

}  // namespace activex
