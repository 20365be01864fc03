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
#include "viewer/control/events.h"
#include "viewer/control/dxf.h"

class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;

namespace pictorview {

class DrawingCanvas;
class LayersPanel;

class ViewerWindow : public QMainWindow, private pictor::DXFEvents {
  Q_OBJECT

 public:
  // SETTINGS keeps recent files and window state; the property bag lives beside it.
  explicit ViewerWindow(QSettings& settings, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Loads PATH into the control and shows its extents; false (after the control's message)
  // when the load failed.
  bool OpenDrawing(const QString& path);
  // Resizes the window so that the drawing area gets SIZE pixels.
  void SetCanvasSize(const QSize& size);
  // Selects the zoom tool (the action of that ZoomFunction is checked).
  void SelectTool(pictor::ZoomFunctionEnum tool);

  pictor::DXF& Control() { return *control_; }
  DrawingCanvas& Canvas() { return *canvas_; }
  LayersPanel& Layers() { return *layers_; }
  QAction* Action(const QString& objectName) const;

  // The find state the Find dialog works with: the text, the layer (0: any) and the pan switch.
  struct FindRequest {
    QString text;
    std::int16_t layerId = 0;
    bool pan = true;
  };
  // Finds the next text equal to REQUEST's (as `Find` does); its text row, 0 when none.
  std::int32_t FindNext(const FindRequest& request);
  // Adds a redline text at (X, Y) pixels of the picture (the text tool's click).
  void AddRedlineText(float x, float y, const QString& text);
  // Exports the view on screen as a metafile (EMF, or placeable WMF for a ".wmf" name);
  // false after a message when nothing was written.
  bool ExportMetafile(const QString& path);
  // Copies the view on screen to the clipboard (enhanced metafile and picture).
  bool CopyView();
  // Prints through the control with REQUEST; the file or printer written to, or empty.
  QString Print(const struct PrintRequest& request);
  // The printer the print dialog starts from (tests point it at a PDF file).
  QPrinter& PrinterSetup();
  // Saves a copy of the drawing with its redlines as PATH; false after the control's message.
  bool SaveCopy(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void UpdateTitle();
  void UpdateRecentMenu();
  void ViewChanged();
  // The control's events.
  void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
  void MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
  void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
  void RunControl(const std::function<void()>& call);

  void OpenFile();
  void ZoomExtents();
  void ZoomPrevious();
  void SaveCopyAs();
  void ExportAs();
  void PrintWithDialog();
  void ShowProperties();
  void FindText();
  void ReplaceFound();
  void AskRedlineText(float x, float y);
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
  std::unique_ptr<QPrinter> printer_;
  FindRequest lastFind_;
  std::int32_t lastFound_ = 0;
};

}  // namespace pictorview
