// The progress dialog: rows per mode, counter texts, the missing-window path.
#include <gtest/gtest.h>

#include "converter/LandXmlConverter.h"
#include "converter/ProgressDialog.h"
#include "platform/win32/win32.h"

namespace sorvan {
namespace {

// Drives the progress dialog through its shared Instance and reads the results back from the
// window: template contents, visible rows per mode, counter texts. The instance outlives a single
// test, so tests that open it or count with it finish with Close; otherwise the window and counts
// would carry over into the next one. HostWindow supplies a valid parent and destroys it at scope
// exit, after the dialog has been closed.
struct HostWindow {
  win32::HWND handle = win32::CreateHostWindow("test host");
  ~HostWindow() { win32::DestroyWindow(handle); }
};

bool Shown(win32::HWND dialog, int id) { return win32::IsWindowVisible(win32::GetDlgItem(dialog, id)); }

TEST(ProgressDialog, TemplateHoldsTheFourRows) {
  const win32::DialogTemplate& t = ProgressDialogTemplate();
  EXPECT_EQ(t.caption, "Converting...");
  EXPECT_EQ(t.fontName, "MS Shell Dlg");
  EXPECT_EQ(t.cx, 163);
  EXPECT_EQ(t.cy, 63);
  // Stops here on a wrong count, because controls[3] and controls[7] below would index past a
  // shorter list.
  ASSERT_EQ(t.controls.size(), 8u);
  EXPECT_EQ(t.controls[3].id, kIdSkippedLabel);
  EXPECT_EQ(t.controls[3].text, "Triangles Skipped:");
  EXPECT_EQ(t.controls[7].id, kIdSkippedValue);
  EXPECT_EQ(t.controls[7].text, "0");
}

TEST(ProgressDialog, InitShowsTheRowsOfTheMode) {
  struct Row {
    int mode;
    bool points, lines, triangles;
  };
  // Mode 1 hides the lines row, mode 2 hides both triangle rows, and mode 3 shows what either of
  // them shows.
  const Row rows[] = {{1, true, false, true}, {2, true, true, false}, {3, true, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    HostWindow host;
    LandXmlConverterC converter;
    converter.Init(host.handle, nullptr, L"", row.mode);
    win32::HWND dialog = ProgressDialogC::Instance().Window();
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(win32::GetParent(dialog), host.handle);
    EXPECT_TRUE(win32::IsWindowVisible(dialog));
    EXPECT_EQ(Shown(dialog, kIdPointsLabel), row.points);
    EXPECT_EQ(Shown(dialog, kIdPointsValue), row.points);
    EXPECT_EQ(Shown(dialog, kIdLinesLabel), row.lines);
    EXPECT_EQ(Shown(dialog, kIdLinesValue), row.lines);
    for (int id : {kIdTrianglesLabel, kIdTrianglesValue, kIdSkippedLabel, kIdSkippedValue}) {
      EXPECT_EQ(Shown(dialog, id), row.triangles) << id;
    }
    // Nothing is counted yet, so the text is a bare "0"; a counted value gets a leading space, as
    // " 12" in the next test.
    EXPECT_EQ(win32::GetWindowTextA(win32::GetDlgItem(dialog, kIdPointsValue)), "0");
    // Closing inside the loop lets the next mode start from a new dialog.
    ProgressDialogC::Close();
    EXPECT_FALSE(win32::IsWindow(dialog));
  }
}

TEST(ProgressDialog, CountersShowALeadingSpaceAndRestartAfterClose) {
  HostWindow host;
  ProgressDialogC& dialog = ProgressDialogC::Instance();
  dialog.Open(host.handle);
  for (int i = 0; i < 12; ++i) dialog.AddPoint();
  dialog.AddTriangleSkipped();
  EXPECT_EQ(win32::GetWindowTextA(win32::GetDlgItem(dialog.Window(), kIdPointsValue)), " 12");
  EXPECT_EQ(win32::GetWindowTextA(win32::GetDlgItem(dialog.Window(), kIdSkippedValue)), " 1");
  EXPECT_EQ(dialog.TrianglesSkipped(), 1u);
  ProgressDialogC::Close();
  // Without Open (a call without a window) the new object counts nothing.
  ProgressDialogC& again = ProgressDialogC::Instance();
  again.AddPoint();
  again.AddTriangleSkipped();
  EXPECT_FALSE(again.Enabled());
  EXPECT_EQ(again.PointsRead(), 0u);
  EXPECT_EQ(again.TrianglesSkipped(), 0u);
  EXPECT_EQ(again.Window(), 0u);
  ProgressDialogC::Close();
}

TEST(ProgressDialog, ABadParentGivesTheSystemTextInAnErrorBoxAndCountingGoesOn) {
  // Has to exist before Open, which raises the box while it fails.
  win32::MessageBoxRecorder boxes;
  ProgressDialogC& dialog = ProgressDialogC::Instance();
  dialog.Open(0x4444);  // not a window
  EXPECT_EQ(dialog.Window(), 0u);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].caption, "Error");
  EXPECT_EQ(boxes.Calls()[0].text, "Invalid window handle.\r\n");
  EXPECT_EQ(boxes.Calls()[0].type, win32::MB_ICONINFORMATION);
  EXPECT_EQ(boxes.Calls()[0].owner, 0u);
  // A failed Open still turns counting on, unlike an object on which Open was never called.
  dialog.AddTriangleSkipped();
  EXPECT_EQ(dialog.TrianglesSkipped(), 1u);
  ProgressDialogC::Close();
}

}  // namespace
}  // namespace sorvan
