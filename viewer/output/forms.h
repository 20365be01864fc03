// The About box frmAbout and the property page ppAppearance as models: every control with its
// caption or content and the forms' event logic, without drawing. A desktop host shows them;
// tests and the command line read them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/activex/file_dialog.h"

namespace pictor {

class DXF;

// The control's own version.
struct ControlVersion {
  int major = 0;
  int minor = 0;
  int revision = 0;
};
ControlVersion PictorVersion();

// One control of a form: its name, its kind and its caption or text.
struct FormControl {
  std::string name;
  std::string kind;  // "picture", "label", "line", "button", "text box", ...
  std::string text;
};

class FrmAbout {
 public:
  FrmAbout();
  std::string Caption = "Pictor OCX";
  std::string FontName = "MS Sans Serif";
  // Form_Load: the version label shows VERSION ("Version 2.4.17").
  void Load(ControlVersion version = PictorVersion());
  // cmdOK: unloads the box.
  void cmdOK_Click() { loaded_ = false; }
  bool Loaded() const { return loaded_; }
  const std::vector<FormControl>& Controls() const { return controls_; }
  // The control named NAME (a form has each name once).
  const FormControl& Control(std::string_view name) const;

 private:
  std::vector<FormControl> controls_;
  bool loaded_ = false;
};

// How About shows the box: a host's modal presenter, which returns when the box is closed.
// The default presenter closes it at once (there is no screen to show it on).
using AboutBoxPresenter = std::function<void(FrmAbout&)>;
void SetAboutBoxPresenter(AboutBoxPresenter presenter);  // empty: the default

// The property page "Appearance".
class PpAppearance {
 public:
  struct TextBox {
    std::string name;
    std::string Text;
  };
  struct ComboItem {
    std::string text;
    std::int32_t itemData;
  };

  PpAppearance();
  std::string Caption = "Appearance";
  FormControl Frame1{"Frame1", "frame", "On the Spot Zoom Percents"};
  FormControl lblOnTheSpotZoomPct{"lblOnTheSpotZoomPct", "label", "Left Mouse Button"};
  TextBox txtOnTheSpotZoomPct{"txtOnTheSpotZoomPct", ""};
  FormControl Label2{"Label2", "label", "Right Mouse Button"};
  TextBox txtOnTheSpotRight{"txtOnTheSpotRight", ""};
  FormControl chkAttributeDisplayCaption{"chkAttributeDisplay", "check box", "Display Attributes"};
  int chkAttributeDisplay = 0;  // its value: 0 unchecked, 1 checked
  FormControl Label1{"Label1", "label", "Zoom Function:"};
  std::vector<ComboItem> cmbZoomItems;  // "Window" 0, "Drill Down" 1, "Pan" 2
  int cmbZoom = -1;                     // the selected position; -1 for none
  FormControl lblFileName{"lblFileName", "label", "File Name:"};
  TextBox txtFileName{"txtFileName", ""};
  FormControl cmdBrowse{"cmdBrowse", "button", "Browse..."};
  activex::CommonDialog CD;

  // Designer protocol: the selection (the page works on its first control), the change flag
  // (the designer offers Apply while it is set), selection changed and apply.
  std::vector<DXF*> SelectedControls;
  bool Changed = false;
  void SelectionChanged();
  void ApplyChanges();

  // User actions; each marks the page changed, as the controls' change and click events do.
  void EditText(TextBox& box, std::string_view text);
  void ClickAttributeDisplay(int value);
  void ClickZoomList(int position);
  void cmdBrowse_Click();

  // Where the remembered browse folder lives in the per-user settings store.
  static constexpr std::string_view kSettingsApp = "PictorView";
  static constexpr std::string_view kSettingsSection = "Defaults";
  static constexpr std::string_view kSettingsKey = "InitDir";
  static constexpr std::string_view kDefaultFolder = "C:\\";
};

}  // namespace pictor
