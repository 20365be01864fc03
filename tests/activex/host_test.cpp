// Property bag escaping and typed defaults; settings store; message-box sink; mouse pointer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/activex/host.h"
#include "platform/activex/property_bag.h"
#include "platform/activex/settings.h"

namespace {

// Every stored value is read back with a default that differs from it, so a value lost on the way
// through the text form shows up as its default: L is written as -7 and would read as 0.
TEST(PropertyBag, TypedValuesWithDefaults) {
  activex::PropertyBag bag;
  bag.WriteProperty("S", std::string_view("text"), std::string_view("def"));
  bag.WriteProperty("F", 2.5f, 1.0f);
  bag.WriteProperty("L", std::int32_t{-7}, std::int32_t{0});
  bag.WriteProperty("I", std::int16_t{3}, std::int16_t{0});
  bag.WriteProperty("B", true, false);
  // A value equal to its default is not stored, so a reader gets it back only by passing the same
  // default.
  bag.WriteProperty("Default", 1.0f, 1.0f);
  EXPECT_FALSE(bag.Contains("Default"));
  const auto back = activex::PropertyBag::FromText(bag.ToText());
  EXPECT_EQ(back.ReadProperty("S", std::string_view("def")), "text");
  EXPECT_EQ(back.ReadProperty("F", 1.0f), 2.5f);
  EXPECT_EQ(back.ReadProperty("L", std::int32_t{0}), -7);
  EXPECT_EQ(back.ReadProperty("I", std::int16_t{0}), 3);
  EXPECT_TRUE(back.ReadProperty("B", false));
  EXPECT_EQ(back.ReadProperty("Missing", 9.0f), 9.0f);
  // Text that does not convert reads as the default.
  const auto odd = activex::PropertyBag::FromText("F=abc\nI=99999\nB=True\n");
  EXPECT_EQ(odd.ReadProperty("F", 4.0f), 4.0f);
  // 99999 is above the int16 maximum of 32767. The default 5 must come back, not the wrapped value
  // -31073.
  EXPECT_EQ(odd.ReadProperty("I", std::int16_t{5}), 5);
  EXPECT_TRUE(odd.ReadProperty("B", false));
}

// The key of the I-th value. Appending to a named string rather than `"K" + std::to_string(i)`
// keeps GCC 12 at -O2/-O3 from a false -Wrestrict report inside basic_string::insert.
std::string Key(int i) {
  std::string key = "K";
  key += std::to_string(i);
  return key;
}

TEST(PropertyBag, EscapingKeepsEveryValueOnItsOwnLine) {
  // The fifth value is a backslash followed by the letter n. It must not come back as the line
  // break that the second value holds.
  const std::string values[] = {"a=b", "line\nbreak", "cr\rhere", "back\\slash", "\\n literally",
                                "trailing\\", "=\n=Injected=1"};
  activex::PropertyBag bag;
  int i = 0;
  for (const auto& v : values) bag.WriteProperty(Key(i++), std::string_view(v), "");
  const std::string text = bag.ToText();
  // Seven values give seven line ends. Two of the values hold a newline themselves, so without
  // escaping the count would be nine.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(std::size(values)));
  const auto back = activex::PropertyBag::FromText(text);
  EXPECT_FALSE(back.Contains("Injected"));
  i = 0;
  for (const auto& v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(back.Raw(Key(i++)), v);
  }
}

TEST(MessageBoxes, RecorderCollectsAndAnswers) {
  {
    // The recorder answers with the button it was given and keeps the call. The inner block ends
    // its life before the pointer checks.
    activex::MessageBoxRecorder rec(activex::vbNo);
    EXPECT_EQ(activex::MsgBox("Sure?", activex::vbYesNo | activex::vbQuestion, "Title"), activex::vbNo);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].prompt, "Sure?");
    EXPECT_EQ(rec.calls[0].title, "Title");
    EXPECT_EQ(rec.calls[0].buttons, activex::vbYesNo | activex::vbQuestion);
  }
  activex::SetMousePointer(activex::vbHourglass);
  EXPECT_EQ(activex::MousePointer(), 11);
  // The pointer is set through a free function and outlives this test, so it goes back to the
  // default here.
  activex::SetMousePointer(activex::vbDefault);
}

}  // namespace

namespace {

TEST(SettingsStore, ValuesSurviveAndCannotAddKeysOrSections) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the XXXXXX in place, so pattern holds the real folder name from then on.
  std::string pattern = (fs::temp_directory_path() / "settings-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);

  EXPECT_EQ(activex::GetSetting("PictorView", "ppAppearance", "Folder", "c:\\Temp\\GeoData"),
            "c:\\Temp\\GeoData");
  // Written raw, this value would open a section Evil with a key Key. The lookup further down must
  // find neither.
  const std::string tricky = "a=b\n[Evil]\nKey=1\\";
  activex::SaveSetting("PictorView", "ppAppearance", "Folder", tricky);
  activex::SaveSetting("PictorView", "Sec]tion", "k", "v");
  EXPECT_EQ(activex::GetSetting("PictorView", "ppAppearance", "Folder"), tricky);
  EXPECT_EQ(activex::GetSetting("PictorView", "Evil", "Key", "none"), "none");
  EXPECT_EQ(activex::GetSetting("PictorView", "Sec]tion", "k"), "v");
  // Each slash becomes an underscore, which keeps the file directly inside the configuration
  // folder whatever the application name holds.
  EXPECT_EQ(activex::SettingsFile("../../etc/x"), pattern + "/.._.._etc_x.ini");
  activex::DeleteSetting("PictorView", "ppAppearance", "Folder");
  EXPECT_EQ(activex::GetSetting("PictorView", "ppAppearance", "Folder", "gone"), "gone");

  // A variable that was not set is removed again, since an empty value is not the same as none.
  if (old != nullptr) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  fs::remove_all(pattern);
}

}  // namespace
