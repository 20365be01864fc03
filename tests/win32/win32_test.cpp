// Window table, template dialogs, message-box sink and error texts of the win32 stand-in.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

namespace {

using namespace win32;

// The function-local static is built on first use and lives until the program ends, which matters
// because the module registration below keeps its address rather than a temporary's.
const DialogTemplate& SampleTemplate() {
  static const DialogTemplate tpl = [] {
    DialogTemplate t;
    t.caption = "Sample";
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    t.controls = {{1, "first", 0, 0, 10, 10, WS_CHILD | WS_VISIBLE},
                  {2, "second", 0, 10, 10, 10, WS_CHILD | WS_VISIBLE | SS_RIGHT}};
    return t;
  }();
  return tpl;
}

HINSTANCE SampleModule() {
  // Registers once for all tests in the file; 7 is the only resource id it holds, so a request for
  // 8 has to fail.
  static const HINSTANCE module = RegisterModule("sample", {{7, &SampleTemplate()}});
  return module;
}

TEST(Win32Dialog, BuildsControlsFromTheTemplateAndDestroysThemWithTheDialog) {
  std::vector<WindowEvent> events;
  HWND host = CreateHostWindow("host", [&](const WindowEvent& e) { events.push_back(e); });
  // Counted after the host exists, so the dialog and its two controls account for exactly three
  // more windows, and returning to this number later shows that the controls went with their
  // dialog.
  std::size_t before = WindowCount();
  HWND dialog = CreateDialogParamA(SampleModule(), 7, host, nullptr, 0);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(GetWindowTextA(dialog), "Sample");
  EXPECT_EQ(WindowCount(), before + 3);
  HWND second = GetDlgItem(dialog, 2);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(GetWindowTextA(second), "second");
  EXPECT_EQ(GetDlgCtrlID(second), 2);
  EXPECT_EQ(GetParent(second), dialog);

  EXPECT_TRUE(SetDlgItemTextA(dialog, 2, " 12"));
  EXPECT_EQ(GetWindowTextA(second), " 12");
  // The result is the earlier visibility, not success: hiding a visible control gives true, and
  // showing it again from hidden gives false.
  EXPECT_TRUE(ShowWindow(second, SW_HIDE));  // was visible
  EXPECT_FALSE(IsWindowVisible(second));
  EXPECT_FALSE(ShowWindow(second, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(second));

  EXPECT_EQ(GetDlgItem(dialog, 99), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  EXPECT_FALSE(SetDlgItemTextA(dialog, 99, "x"));

  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(WindowCount(), before);
  EXPECT_TRUE(GetChildWindows(host).empty());

  // The host saw the dialog come, change and go.
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events.front().kind, WindowEventKind::Created);
  // The text change comes directly after the dialog's creation, so building the template's
  // controls must not put events of its own in between.
  EXPECT_EQ(events[1].kind, WindowEventKind::TextChanged);
  EXPECT_EQ(events[1].window, second);
  EXPECT_EQ(events.back().kind, WindowEventKind::Destroyed);
  // The host's callback refers to the local vector, so the host goes while that vector still
  // exists.
  DestroyWindow(host);
}

TEST(Win32Dialog, FailsWithALastErrorThatHasASystemText) {
  struct Row {
    const char* name;
    HINSTANCE instance;
    int resource;
    HWND parent;
    DWORD error;
  };
  HWND host = CreateHostWindow("host");
  // Each row spoils one argument of a call that would otherwise work, so the error can only come
  // from that argument.
  const Row rows[] = {
      {"parent is no window", SampleModule(), 7, 0x7777, ERROR_INVALID_WINDOW_HANDLE},
      {"no such template", SampleModule(), 8, host, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"no such module", 0, 7, host, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the code left by the previous row, which could otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamA(row.instance, row.resource, row.parent, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), row.error);
    char* text = nullptr;
    // With the allocate flag the function stores a buffer of its own in text, which LocalFree must
    // release; the returned length leaves out the terminating null.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             &text, 0, nullptr);
    ASSERT_GT(n, 0u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).size(), n);
    EXPECT_EQ(std::string(text).substr(n - 2), "\r\n");
    LocalFree(text);
  }
  DestroyWindow(host);
}

TEST(Win32MessageBox, RecorderCapturesAndRestoresThePreviousSink) {
  int outer = 0;
  // The sink captures a local counter, so the previous sink has to be put back before the test
  // returns.
  MessageBoxSink previous = SetMessageBoxSink([&](const MessageBoxCall&) { return ++outer; });
  {
    // The inner scope ends the recorder's life, and with it the capture: the counter stays 0 for
    // the first box and reaches 1 only with the second.
    MessageBoxRecorder recorder;
    EXPECT_EQ(MessageBoxA(0, "Skipped triangles 3", "Attention", MB_ICONWARNING), IDOK);
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_EQ(recorder.Calls()[0].text, "Skipped triangles 3");
    EXPECT_EQ(recorder.Calls()[0].caption, "Attention");
    EXPECT_EQ(recorder.Calls()[0].type, MB_ICONWARNING);
  }
  EXPECT_EQ(outer, 0);
  MessageBoxA(0, "x", "y", MB_OK);
  EXPECT_EQ(outer, 1);
  SetMessageBoxSink(std::move(previous));
}

}  // namespace
