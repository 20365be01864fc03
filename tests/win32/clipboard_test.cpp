// The clipboard: one owner at a time, handles handed over and released through their format's
// releaser when replaced or emptied.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32.h"

namespace {

using namespace win32;

constexpr UINT kFormat = 0x7F01;  // a private format of this test

TEST(Clipboard, HoldsOneHandlePerFormatAndReleasesWhatItLetsGo) {
  std::vector<HANDLE> released;
  SetClipboardReleaser(kFormat, [&](HANDLE h) { released.push_back(h); });
  EXPECT_EQ(SetClipboardData(kFormat, 11), 0u) << "not open";
  ASSERT_TRUE(OpenClipboard(5));
  EXPECT_FALSE(OpenClipboard(6)) << "busy while open";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(kFormat, 11), 11u);
  EXPECT_EQ(SetClipboardData(kFormat, 12), 12u);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(released, std::vector<HANDLE>{11});
  EXPECT_EQ(GetClipboardData(kFormat), 12u);
  EXPECT_TRUE(IsClipboardFormatAvailable(kFormat));
  EXPECT_EQ(GetClipboardOwner(), 5u);
  ASSERT_TRUE(OpenClipboard(6));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(released, (std::vector<HANDLE>{11, 12}));
  EXPECT_FALSE(IsClipboardFormatAvailable(kFormat));
  EXPECT_FALSE(CloseClipboard()) << "not open";
  SetClipboardReleaser(kFormat, {});
}

}  // namespace
