// What pictor-view supplies as the control's container: message boxes as Qt dialogs, the
// status box as a progress bar in the status bar, and where settings and the property bag
// live (the user's XDG configuration folder).
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "viewer/control/dxf.h"

class QProgressBar;
class QWidget;

namespace pictorview {

// True once a drawing has been loaded into CONTROL and drawn.
bool HasDrawing(const pictor::DXF& control);

// Shows the control's message boxes as Qt message boxes parented to WINDOW while alive.
class MessageBoxBridge {
 public:
  explicit MessageBoxBridge(QWidget* window);
  ~MessageBoxBridge();
  MessageBoxBridge(const MessageBoxBridge&) = delete;
  MessageBoxBridge& operator=(const MessageBoxBridge&) = delete;
};

// The control's status box shown as BAR: the load's progress bar fills it from the left.
class ProgressStatusBox : public pictor::StatusBox {
 public:
  explicit ProgressStatusBox(QProgressBar* bar);
  void SetVisible(bool visible) override;
  bool Visible() const override { return visible_; }
  void Cls() override;
  float ScaleWidth() const override { return 1000; }
  float ScaleHeight() const override { return 20; }
  void FillBox(float x1, float y1, float x2, float y2, std::int32_t colour) override;
  void Refresh() override;
  void Move(float, float, float, float) override {}

 private:
  QProgressBar* bar_;
  bool visible_ = false;
};

// The folder of pictor-view's settings: $XDG_CONFIG_HOME/pictor-view (or ~/.config/...).
QString ConfigFolder();
// The property bag file that keeps the control's properties between runs.
std::string PropertyBagPath();

}  // namespace pictorview
