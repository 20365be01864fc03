// The About box and the property page "Appearance" as models: captions, the version label,
// loading and applying the five properties, and the browse button's remembered folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/activex/file_dialog.h"
#include "platform/activex/host.h"
#include "platform/activex/settings.h"
#include "tests/viewer/viewer_util.h"
#include "tests/viewer_output/output_util.h"
#include "viewer/control/dxf.h"
#include "viewer/output/forms.h"

namespace {

using namespace pictor;

TEST(About, BoxShowsTheVersionInPlainNumbersAndClosesOnOk) {
  FrmAbout box;
  EXPECT_EQ(box.Caption, "Pictor OCX");
  EXPECT_EQ(box.FontName, "MS Sans Serif");
  // Passes made-up numbers, so the expected label does not depend on the current version of the
  // control.
  box.Load({2, 4, 17});
  EXPECT_TRUE(box.Loaded());
  EXPECT_EQ(box.Control("lblVersion").text, "Version 2.4.17");
  EXPECT_EQ(box.Control("cmdOK").text, "OK");
  for (const char* name : {"picIcon", "lblTitle", "lblWeb", "lblEMail", "lblOrder", "Line1"})
    EXPECT_NO_THROW(box.Control(name)) << name;
  box.cmdOK_Click();
  EXPECT_FALSE(box.Loaded());
}

TEST(About, MethodShowsTheLoadedBoxModallyOnce) {
  int shown = 0;
  std::string version;
  // The presenter takes the place of the modal display and gets the box after it was loaded. It
  // holds references to the locals above, so it has to be removed before this test returns.
  SetAboutBoxPresenter([&](FrmAbout& box) {
    ++shown;
    version = box.Control("lblVersion").text;
    EXPECT_TRUE(box.Loaded());
    box.cmdOK_Click();
  });
  DXF control;
  control.About();
  SetAboutBoxPresenter({});
  EXPECT_EQ(shown, 1);
  // The expected label is built from PictorVersion, so a new version number needs no change here.
  const ControlVersion v = PictorVersion();
  EXPECT_EQ(version, "Version " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                         std::to_string(v.revision));
}

// A page on a fresh per-user settings store and a file dialog that answers from a list.
class Page : public ::testing::Test {
 protected:
  // Both controls are selected, so a test can tell whether the page touches more than the first.
  // The dialog sink keeps a copy of each dialog as it was opened and hands out the answers in
  // order; once the list is empty it returns an empty name, which stands for Cancel.
  void SetUp() override {
    page.SelectedControls = {&first, &second};
    activex::SetFileDialogSink([this](const activex::CommonDialog& d) {
      dialogs.push_back(d);
      if (answers.empty()) return std::string();
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  // The sink captures this fixture, so leaving it installed would let a later dialog call into a
  // destroyed object.
  void TearDown() override { activex::SetFileDialogSink({}); }
  // The default "(none)" tells a setting that was never stored from one stored as an empty text.
  std::string Remembered() {
    return activex::GetSetting(PpAppearance::kSettingsApp, PpAppearance::kSettingsSection,
                               PpAppearance::kSettingsKey, "(none)");
  }
  viewer_test::Scratch config;
  // The order of these members matters. The folder must exist before the two variables point to
  // it, and both must be set before the controls and the page are built. Destruction runs
  // backwards, so the variables are restored before the folder goes.
  viewer_output_test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.Dir().string()};
  viewer_output_test::ScopedEnv home{"HOME", config.Dir().string()};
  DXF first, second;
  PpAppearance page;
  std::vector<activex::CommonDialog> dialogs;
  std::vector<std::string> answers;
};

TEST_F(Page, CaptionsAndListEntriesAreFixed) {
  EXPECT_EQ(page.Caption, "Appearance");
  EXPECT_EQ(page.Frame1.text, "On the Spot Zoom Percents");
  EXPECT_EQ(page.lblOnTheSpotZoomPct.text, "Left Mouse Button");
  EXPECT_EQ(page.Label2.text, "Right Mouse Button");
  EXPECT_EQ(page.chkAttributeDisplayCaption.text, "Display Attributes");
  EXPECT_EQ(page.Label1.text, "Zoom Function:");
  EXPECT_EQ(page.lblFileName.text, "File Name:");
  EXPECT_EQ(page.cmdBrowse.text, "Browse...");
  ASSERT_EQ(page.cmbZoomItems.size(), 3u);
  EXPECT_EQ(page.cmbZoomItems[0].text, "Window");
  EXPECT_EQ(page.cmbZoomItems[1].text, "Drill Down");
  EXPECT_EQ(page.cmbZoomItems[2].text, "Pan");
  // Each entry's itemData equals its index, so the tests can use either as the zoom function's
  // position.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page.cmbZoomItems[static_cast<std::size_t>(i)].itemData, i);
}

TEST_F(Page, NewControlShowsTheDefaults) {
  page.SelectionChanged();
  EXPECT_EQ(page.txtOnTheSpotZoomPct.Text, "200");
  EXPECT_EQ(page.txtOnTheSpotRight.Text, "50");
  EXPECT_EQ(page.cmbZoomItems[static_cast<std::size_t>(page.cmbZoom)].text, "Drill Down");
  EXPECT_EQ(page.chkAttributeDisplay, 0);
  EXPECT_EQ(page.txtFileName.Text, "");
  // Filling the fields from the control must not count as an edit.
  EXPECT_FALSE(page.Changed);
}

TEST_F(Page, ChoosingPanAndApplyingSetsTheFirstControlOnlyThroughItsSetters) {
  // The two controls start with different values, so index 1 below can only come from the first;
  // reading the second would give 0, "Window".
  first.ZoomFunction(dxfDrillDown);
  second.ZoomFunction(dxfWindow);
  activex::PropertyChangeRecorder notes;
  first.SetPropertyChangeSink(&notes);
  page.SelectionChanged();
  EXPECT_EQ(page.cmbZoom, 1);
  page.ClickZoomList(2);
  page.EditText(page.txtOnTheSpotZoomPct, "150");
  page.ClickAttributeDisplay(1);
  EXPECT_TRUE(page.Changed);
  page.ApplyChanges();
  EXPECT_EQ(first.ZoomFunction(), dxfPan);
  EXPECT_EQ(first.OnTheSpotZoomPctLeft(), 150.0f);
  EXPECT_EQ(first.DisplayAttributes(), dxfAttribsOn);
  EXPECT_EQ(second.ZoomFunction(), dxfWindow) << "only the first selected control";
  EXPECT_FALSE(notes.names.empty()) << "each assignment goes through the property setter";
  // The recorder is a local and dies before the fixture's control, so it is detached here.
  first.SetPropertyChangeSink(nullptr);
}

TEST_F(Page, BrowseFillsTheNameMarksTheChangeAndRemembersTheFolderWithItsSeparator) {
  page.SelectionChanged();
  // One path with backslashes and one with slashes: the folder is cut after the last separator of
  // either kind, so "/home/u/plans/b.dxf" leaves "/home/u/plans/".
  answers = {"D:\\Plans\\Site\\a.dxf", "/home/u/plans/b.dxf"};
  page.cmdBrowse_Click();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Filter, "DXF (*.dxf)|*.dxf");
  EXPECT_EQ(dialogs[0].DefaultExt, ".DXF");
  EXPECT_EQ(dialogs[0].InitDir, config.Dir().string()) << "the default C:\\ is the home folder here";
  EXPECT_EQ(page.txtFileName.Text, "D:\\Plans\\Site\\a.dxf");
  EXPECT_TRUE(page.Changed);
  EXPECT_EQ(Remembered(), "D:\\Plans\\Site\\");
  page.cmdBrowse_Click();
  EXPECT_EQ(dialogs[1].InitDir, "D:\\Plans\\Site\\") << "the next browse opens there";
  EXPECT_EQ(Remembered(), "/home/u/plans/");
}

TEST_F(Page, CancelledBrowseChangesNothing) {
  page.SelectionChanged();
  // No answers are queued, so the dialog returns an empty name.
  page.cmdBrowse_Click();
  EXPECT_EQ(page.txtFileName.Text, "");
  EXPECT_FALSE(page.Changed);
  EXPECT_EQ(Remembered(), "(none)");
}

TEST_F(Page, ChosenNameWithoutAFolderStoresTheFolderItOpenedIn) {
  // Stores a folder first, because "bare.dxf" has no separator to cut at. The remembered folder
  // must then stay as it was instead of becoming empty.
  activex::SaveSetting(PpAppearance::kSettingsApp, PpAppearance::kSettingsSection,
                       PpAppearance::kSettingsKey, "/srv/plans/");
  answers = {"bare.dxf"};
  page.cmdBrowse_Click();
  EXPECT_EQ(page.txtFileName.Text, "bare.dxf");
  EXPECT_EQ(Remembered(), "/srv/plans/");
}

}  // namespace
