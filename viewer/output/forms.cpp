// The About box and the property page (see forms.h), and the control's About method.
#include "viewer/output/forms.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/activex/settings.h"
#include "platform/vb/vb.h"
#include "viewer/control/dxf.h"

#ifndef PICTOR_VERSION_MAJOR
// All three numbers hang on the major one alone: a build that sets its version must define the
// major, minor and patch macros together.
#define PICTOR_VERSION_MAJOR 0
#define PICTOR_VERSION_MINOR 0
#define PICTOR_VERSION_PATCH 0
#endif

namespace pictor {
namespace {

// The presenter is shared by the whole process and built on first use, so it exists even if it is
// set during static initialisation. It starts empty, which About takes as the default.
AboutBoxPresenter& Presenter() {
  static AboutBoxPresenter presenter;
  return presenter;
}

// The text of a percentage box as a Single, as the property's conversion takes it: a number,
// blanks around it allowed; anything else is a type mismatch (13).
float ToSingle(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  const std::string number = text.substr(b, e - b);
  char* end = nullptr;
  // strtod sets errno only on a range error, so a value left by an earlier call would otherwise
  // pass for an overflow.
  errno = 0;
  const double v = std::strtod(number.c_str(), &end);
  // The whole text must be consumed: "12abc" stops after two characters and raises 13. Empty text
  // needs its own test, since there the end pointer equals the start and the comparison alone
  // would accept it.
  if (number.empty() || end != number.c_str() + number.size()) throw vb::Error(13, "Type mismatch");
  // 1e39 fits a double but not a Single, so the limits are tested before the cast, which is
  // undefined for a value out of range.
  if (errno == ERANGE || v > 3.402823466e38 || v < -3.402823466e38) vb::Raise(vb::errOverflow);
  return static_cast<float>(v);
}

// The home folder, which the stored default "C:\" stands for on this platform.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) : std::string("/");
}

}  // namespace

ControlVersion PictorVersion() {
  return {PICTOR_VERSION_MAJOR, PICTOR_VERSION_MINOR, PICTOR_VERSION_PATCH};
}

FrmAbout::FrmAbout()
    : controls_{
          {"picIcon", "picture", "(the control's toolbox picture)"},
          {"lblTitle", "label", "Pictor OCX - DXF drawing viewer control"},
          {"lblVersion", "label", ""},
          {"lblWeb", "label", "Web: see the README that came with the control"},
          {"lblEMail", "label", "E-mail: the support address in the README"},
          {"lblOrder", "label", "Ordering: the control comes with its source; nothing to order"},
          {"Line1", "line", ""},
          {"cmdOK", "button", "OK"},
      } {}

void FrmAbout::Load(ControlVersion version) {
  for (FormControl& c : controls_) {
    if (c.name == "lblVersion") {
      c.text = "Version " + std::to_string(version.major) + "." + std::to_string(version.minor) +
               "." + std::to_string(version.revision);
    }
  }
  loaded_ = true;
}

const FormControl& FrmAbout::Control(std::string_view name) const {
  for (const FormControl& c : controls_)
    if (c.name == name) return c;
  throw std::out_of_range("frmAbout has no control " + std::string(name));
}

void SetAboutBoxPresenter(AboutBoxPresenter presenter) { Presenter() = std::move(presenter); }

// The box lives only for this call, so a presenter must not keep the reference after it returns.
// Load comes first so that the version label is filled when the box is shown.
void DXF::About() {
  FrmAbout box;
  box.Load();
  if (Presenter()) {
    Presenter()(box);
  } else {
    box.cmdOK_Click();
  }
}

// The order must follow the enum values: SelectionChanged uses the control's value as a list
// position, while ApplyChanges goes back through itemData.
PpAppearance::PpAppearance()
    : cmbZoomItems{{"Window", dxfWindow}, {"Drill Down", dxfDrillDown}, {"Pan", dxfPan}} {}

void PpAppearance::SelectionChanged() {
  if (SelectedControls.empty() || SelectedControls.front() == nullptr) return;
  DXF& c = *SelectedControls.front();
  txtOnTheSpotZoomPct.Text = vb::FormatSingle(c.OnTheSpotZoomPctLeft());
  txtOnTheSpotRight.Text = vb::FormatSingle(c.OnTheSpotZoomPctRight());
  txtFileName.Text = c.filename();
  // A red-line mode (3 to 5) has no entry: nothing is selected then.
  const int zoom = static_cast<int>(c.ZoomFunction());
  // Mode 4 with three entries gives -1, and ApplyChanges then leaves the zoom function alone, so a
  // red-line mode survives an Apply.
  cmbZoom = zoom >= 0 && zoom < static_cast<int>(cmbZoomItems.size()) ? zoom : -1;
  chkAttributeDisplay = static_cast<int>(c.DisplayAttributes());
  // Cleared last, as the page now matches the control. The fields above are set directly because
  // EditText and the click methods would set the flag.
  Changed = false;
}

// The values are handed over one by one: if the right percentage does not convert, the left one
// has already been passed on and the later properties are not reached.
void PpAppearance::ApplyChanges() {
  if (SelectedControls.empty() || SelectedControls.front() == nullptr) return;
  DXF& c = *SelectedControls.front();
  c.OnTheSpotZoomPctLeft(ToSingle(txtOnTheSpotZoomPct.Text));
  c.OnTheSpotZoomPctRight(ToSingle(txtOnTheSpotRight.Text));
  c.filename(txtFileName.Text);
  if (cmbZoom >= 0 && cmbZoom < static_cast<int>(cmbZoomItems.size()))
    c.ZoomFunction(static_cast<ZoomFunctionEnum>(cmbZoomItems[static_cast<std::size_t>(cmbZoom)].itemData));
  c.DisplayAttributes(chkAttributeDisplay != 0 ? dxfAttribsOn : dxfAttribsOff);
}

void PpAppearance::EditText(TextBox& box, std::string_view text) {
  box.Text = std::string(text);
  Changed = true;
}

void PpAppearance::ClickAttributeDisplay(int value) {
  chkAttributeDisplay = value;
  Changed = true;
}

// The position is stored unchecked; ApplyChanges ignores one outside the list.
void PpAppearance::ClickZoomList(int position) {
  cmbZoom = position;
  Changed = true;
}

void PpAppearance::cmdBrowse_Click() {
  CD.Filter = "DXF (*.dxf)|*.dxf";
  CD.DefaultExt = ".DXF";
  const std::string remembered = activex::GetSetting(kSettingsApp, kSettingsSection, kSettingsKey, kDefaultFolder);
  CD.InitDir = remembered == kDefaultFolder ? HomeFolder() : remembered;
  CD.ShowOpen();
  if (CD.FileName.empty()) return;
  // The folder part ends at the last separator of either kind.
  const std::size_t cut = CD.FileName.find_last_of("/\\");
  // The separator is kept: "/home/a/site.dxf" stores "/home/a/". A bare file name writes the
  // remembered value back unchanged, not the home folder shown in its place.
  const std::string folder = cut == std::string::npos ? remembered : CD.FileName.substr(0, cut + 1);
  activex::SaveSetting(kSettingsApp, kSettingsSection, kSettingsKey, folder);
  // This only fills the box and marks the page changed; the control gets the name in ApplyChanges.
  EditText(txtFileName, CD.FileName);
}

}  // namespace pictor
