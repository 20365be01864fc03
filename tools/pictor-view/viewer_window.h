// The pictor-view main window: one DXF control in the centre, its menus and tool bar, the
// layers dock, scroll bars that drive the control's scroll methods and a status bar with the
// load's progress and the pointer's position in drawing units.
#pragma once

#include <QActionGroup>
#include <QMainWindow>
#include <QScrollBar>
#include <QSettings>
#include <memory>

#include "tools/pictor-view/host_bridge.h"
#include "viewer/control/dxf.h"

class QLabel;
class QMenu;
class QProgressBar;

namespace pictorview {

class DrawingCanvas;
class LayersPanel;

class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // SETTINGS keeps recent files and window state; the property bag lives beside it.
  explicit ViewerWindow(QSettings& settings, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Loads PATH into the control and shows its extents; false (after the control's message)
  // when the load failed.
  bool OpenDrawing(const QString& path);
  // Selects the zoom tool (the action of that ZoomFunction is checked).
  void SelectTool(pictor::ZoomFunctionEnum tool);

  pictor::DXF& Control() { return *control_; }
  DrawingCanvas& Canvas() { return *canvas_; }
  LayersPanel& Layers() { return *layers_; }
  QAction* Action(const QString& objectName) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void UpdateTitle();
  void UpdateRecentMenu();
  void ViewChanged();
  void ShowPointer(int x, int y);
  void RunControl(const std::function<void()>& call);

  void OpenFile();
  void ZoomExtents();
  void ToggleAttributes(bool on);
  void ScrollVertical(int value);
  void ScrollHorizontal(int value);

  QSettings& settings_;
  std::unique_ptr<pictor::DXF> control_;
  std::unique_ptr<MessageBoxBridge> messages_;
  DrawingCanvas* canvas_ = nullptr;
  LayersPanel* layers_ = nullptr;
  QScrollBar* vscroll_ = nullptr;
  QScrollBar* hscroll_ = nullptr;
  QLabel* position_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QActionGroup* tools_ = nullptr;
  QString path_;
};

}  // namespace pictorview
