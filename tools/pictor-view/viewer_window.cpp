// The pictor-view main window.
#include "tools/pictor-view/viewer_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

#include "platform/activex/property_bag.h"
#include "tools/pictor-view/drawing_canvas.h"
#include "tools/pictor-view/find_dialog.h"
#include "tools/pictor-view/output_dialogs.h"
#include "tools/pictor-view/layers_panel.h"
#include "viewer/control/control_view.h"

namespace pictorview {

namespace {

// Joins one DXF control to a Qt main window. Menu actions, scroll bars and dialogs call the
// control, and the canvas is then told to show the new bitmap; RunControl is the shared path for
// this and turns a vb::Error into a message box. In the other direction the control reports
// through its event sink, status box and refresh observer. path_ names the loaded drawing and is
// empty after a failed load, and lastFound_ carries a search hit over to the replace step. The
// constructor restores what closeEvent saved.
constexpr int kRecentFiles = 8;

// The hourglass for the length of one call into the control.
class BusyPointer {
 public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. Leaving it to the
  // destructor covers a block left by an exception too.
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the pointer twice for a single set.
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

// The order of the steps matters. The control comes first, since the canvas and the layers panel
// are built on it. Its saved properties are read before BuildActions, which takes the check marks
// from the control. BuildActions precedes BuildMenus, which looks the actions up by name. The
// saved window layout comes back last, once the dock and tool bar exist.
ViewerWindow::ViewerWindow(QSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), control_(std::make_unique<pictor::DXF>()) {
  setObjectName(QStringLiteral("viewerWindow"));
  messages_ = std::make_unique<MessageBoxBridge>(this);

  // The control's properties as the last session left them.
  QDir().mkpath(ConfigFolder());
  const std::string bagPath = PropertyBagPath();
  // On a first start there is no such file, and the control keeps its built-in properties.
  if (QFileInfo::exists(QString::fromStdString(bagPath))) {
    control_->ReadProperties(activex::PropertyBag::Load(bagPath));
  }

  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  canvas_ = new DrawingCanvas(*control_, central);
  canvas_->setObjectName(QStringLiteral("drawingCanvas"));
  // Simple scroll bars in percent of the extents, as the control's scroll methods take them.
  vscroll_ = new QScrollBar(Qt::Vertical, central);
  hscroll_ = new QScrollBar(Qt::Horizontal, central);
  for (QScrollBar* bar : {vscroll_, hscroll_}) {
    bar->setRange(-100, 100);
    bar->setPageStep(10);
    bar->setValue(0);
    // There is nothing to scroll yet. OpenDrawing enables the bars after a load and disables them
    // again when a load fails.
    bar->setEnabled(false);
  }
  vscroll_->setObjectName(QStringLiteral("verticalScroll"));
  hscroll_->setObjectName(QStringLiteral("horizontalScroll"));
  grid->addWidget(canvas_, 0, 0);
  grid->addWidget(vscroll_, 0, 1);
  grid->addWidget(hscroll_, 1, 0);
  setCentralWidget(central);

  layers_ = new LayersPanel(*control_, this);
  auto* dock = new QDockWidget(tr("Layers"), this);
  // saveState() and restoreState() recognise docks and tool bars by object name. Changing this
  // name or "toolBar" would lose their saved places.
  dock->setObjectName(QStringLiteral("layersDock"));
  dock->setWidget(layers_);
  addDockWidget(Qt::RightDockWidgetArea, dock);

  progress_ = new QProgressBar(this);
  progress_->setMaximumWidth(240);
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("pointerPosition"));
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(position_);
  // The control takes over the status box object, while the progress bar it writes to stays a
  // child of this window.
  control_->SetStatusBox(std::make_unique<ProgressStatusBox>(progress_));
  // Covers redraws that start inside the control: when its picture box is refreshed, the canvas is
  // told without a call from this window.
  control_->View().picPictor.SetRefreshObserver(
      [this](const activex::PictureBox&) { canvas_->BitmapChanged(); });

  BuildActions();
  BuildMenus();
  // The sink is set after position_ has been made, because MouseMove writes to that label.
  control_->SetEventSink(this);
  connect(canvas_, &DrawingCanvas::TextPlaceChosen, this, &ViewerWindow::AskRedlineText);
  connect(canvas_, &DrawingCanvas::ViewChanged, this, &ViewerWindow::ViewChanged);
  // A new canvas size calls for a new picture from the control, not just a repaint of the old
  // bitmap. Without a drawing there is nothing to refresh.
  connect(canvas_, &DrawingCanvas::Resized, this, [this] {
    if (HasDrawing(*control_)) RunControl([this] { control_->DXFRefresh(); });
  });
  connect(vscroll_, &QScrollBar::valueChanged, this, &ViewerWindow::ScrollVertical);
  connect(hscroll_, &QScrollBar::valueChanged, this, &ViewerWindow::ScrollHorizontal);
  connect(layers_, &LayersPanel::LayerSwitched, canvas_, &DrawingCanvas::BitmapChanged);

  // When nothing has been saved the value is an empty array; both restore calls then return false
  // and change nothing, and the 1024x768 below applies.
  restoreGeometry(settings_.value(QStringLiteral("window/geometry")).toByteArray());
  restoreState(settings_.value(QStringLiteral("window/state")).toByteArray());
  if (!settings_.contains(QStringLiteral("window/geometry"))) resize(1024, 768);
  UpdateTitle();
}

ViewerWindow::~ViewerWindow() = default;

// Gives null for a name that BuildActions did not set. BuildMenus and ShowProperties use the
// result directly, so the names must agree letter for letter.
QAction* ViewerWindow::Action(const QString& objectName) const {
  return findChild<QAction*>(objectName);
}

// Makes each action once, as a child of the window, with its object name as the key. BuildMenus
// puts the same objects into menus and tool bar, so a check mark set on one shows in both places.
void ViewerWindow::BuildActions() {
  auto make = [this](const QString& name, const QString& text, const QKeySequence& keys = {}) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!keys.isEmpty()) action->setShortcut(keys);
    return action;
  };
  connect(make(QStringLiteral("actionOpen"), tr("&Open..."), QKeySequence::Open),
          &QAction::triggered, this, &ViewerWindow::OpenFile);
  connect(make(QStringLiteral("actionQuit"), tr("&Quit"), QKeySequence::Quit),
          &QAction::triggered, this, &QWidget::close);
  connect(make(QStringLiteral("actionZoomExtents"), tr("Zoom &extents"), QKeySequence(Qt::Key_Home)),
          &QAction::triggered, this, &ViewerWindow::ZoomExtents);
  connect(make(QStringLiteral("actionZoomPrevious"), tr("&Previous zoom"), QKeySequence(Qt::Key_Backspace)),
          &QAction::triggered, this, &ViewerWindow::ZoomPrevious);
  connect(make(QStringLiteral("actionSaveCopy"), tr("&Save copy with redlines..."), QKeySequence::SaveAs),
          &QAction::triggered, this, &ViewerWindow::SaveCopyAs);
  connect(make(QStringLiteral("actionFind"), tr("&Find text..."), QKeySequence::Find),
          &QAction::triggered, this, &ViewerWindow::FindText);
  connect(make(QStringLiteral("actionExport"), tr("&Export EMF/WMF..."), QKeySequence(Qt::CTRL | Qt::Key_E)),
          &QAction::triggered, this, &ViewerWindow::ExportAs);
  connect(make(QStringLiteral("actionCopy"), tr("&Copy view"), QKeySequence::Copy),
          &QAction::triggered, this, [this] { CopyView(); });
  connect(make(QStringLiteral("actionPrint"), tr("&Print..."), QKeySequence::Print),
          &QAction::triggered, this, &ViewerWindow::PrintWithDialog);
  connect(make(QStringLiteral("actionAbout"), tr("&About")), &QAction::triggered, this,
          [this] { control_->About(); });
  connect(make(QStringLiteral("actionProperties"), tr("P&roperties...")), &QAction::triggered,
          this, &ViewerWindow::ShowProperties);

  // The six zoom tools, one checked at a time; the control's own default is checked at start.
  tools_ = new QActionGroup(this);
  // In an exclusive group, checking one action unchecks the others. SelectTool relies on this and
  // checks just the new one.
  tools_->setExclusive(true);
  struct ToolEntry {
    const char* name;
    const char* text;
    pictor::ZoomFunctionEnum tool;
  };
  static constexpr ToolEntry kTools[] = {
      {"actionToolWindow", "&Window zoom", pictor::dxfWindow},
      {"actionToolDrill", "&Drill-down zoom", pictor::dxfDrillDown},
      {"actionToolPan", "&Pan", pictor::dxfPan},
      {"actionToolLine", "Redline &line", pictor::dxfRedLineLine},
      {"actionToolCircle", "Redline &circle", pictor::dxfRedLineCircle},
      {"actionToolText", "Redline &text", pictor::dxfRedLineText},
  };
  for (const ToolEntry& entry : kTools) {
    QAction* action = make(QString::fromLatin1(entry.name), tr(entry.text));
    action->setCheckable(true);
    // The tool code travels with the action so that SelectTool can find the action for a given
    // tool.
    action->setData(static_cast<int>(entry.tool));
    action->setChecked(control_->ZoomFunction() == entry.tool);
    tools_->addAction(action);
    const pictor::ZoomFunctionEnum tool = entry.tool;
    // triggered fires on a user's choice but not on setChecked(), so SelectTool can move the check
    // mark without a second call to the control.
    connect(action, &QAction::triggered, this, [this, tool] { control_->ZoomFunction(tool); });
  }

  QAction* newer = make(QStringLiteral("actionNewerEntities"), tr("&Newer entities"));
  newer->setCheckable(true);
  newer->setChecked(control_->NewerEntities());
  // Connected after the first setChecked(), which would otherwise run this at start. A switch
  // loads the drawing again from its file instead of just redrawing it.
  connect(newer, &QAction::toggled, this, [this](bool on) {
    control_->NewerEntities(on);
    if (!path_.isEmpty()) OpenDrawing(path_);
  });

  QAction* attributes = make(QStringLiteral("actionAttributes"), tr("Display &attributes"));
  attributes->setCheckable(true);
  attributes->setChecked(control_->DisplayAttributes() == pictor::dxfAttribsOn);
  // toggled, unlike triggered, also fires when the code changes the check mark. ShowProperties
  // depends on that to get here.
  connect(attributes, &QAction::toggled, this, &ViewerWindow::ToggleAttributes);
}

// Needs BuildActions to have run, as it creates no commands of its own apart from the entries of
// the recent menu.
void ViewerWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(Action(QStringLiteral("actionOpen")));
  recentMenu_ = file->addMenu(tr("Open &recent"));
  recentMenu_->setObjectName(QStringLiteral("menuRecent"));
  file->addAction(Action(QStringLiteral("actionSaveCopy")));
  file->addAction(Action(QStringLiteral("actionExport")));
  file->addAction(Action(QStringLiteral("actionPrint")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("actionProperties")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("actionQuit")));

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  edit->addAction(Action(QStringLiteral("actionCopy")));
  edit->addAction(Action(QStringLiteral("actionFind")));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(Action(QStringLiteral("actionZoomExtents")));
  view->addAction(Action(QStringLiteral("actionZoomPrevious")));
  view->addSeparator();
  view->addAction(Action(QStringLiteral("actionAttributes")));
  view->addAction(Action(QStringLiteral("actionNewerEntities")));

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  // The group hands out its actions in the order they were added, so menu and tool bar both follow
  // the order of kTools.
  tools->addActions(tools_->actions());

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(Action(QStringLiteral("actionAbout")));

  QToolBar* bar = addToolBar(tr("Tools"));
  bar->setObjectName(QStringLiteral("toolBar"));
  bar->addAction(Action(QStringLiteral("actionOpen")));
  bar->addAction(Action(QStringLiteral("actionZoomExtents")));
  bar->addAction(Action(QStringLiteral("actionZoomPrevious")));
  bar->addSeparator();
  bar->addActions(tools_->actions());
  bar->addSeparator();
  bar->addAction(Action(QStringLiteral("actionFind")));
  bar->addAction(Action(QStringLiteral("actionPrint")));
  // Has to wait until recentMenu_ exists.
  UpdateRecentMenu();
}

// Runs a call and repaints whether it worked or threw, since a failed call may already have
// changed the picture. After a vb::Error the caller goes on as normal, so a result captured by the
// call keeps its starting value; SaveCopy and FindNext rely on that. Other exception types pass
// through.
void ViewerWindow::RunControl(const std::function<void()>& call) {
  try {
    call();
  } catch (const vb::Error& e) {
    activex::MsgBox(e.description(), activex::vbCritical, "pictor-view");
  }
  canvas_->BitmapChanged();
}

// Gives the control the file name and lets Regen build the drawing; a vb::Error from either makes
// the load fail. The window's state is then brought in line in both cases: a failed load leaves no
// path, disabled scroll bars and an unchanged recent list.
bool ViewerWindow::OpenDrawing(const QString& path) {
  bool loaded = false;
  {
    BusyPointer busy;
    try {
      control_->filename(path.toStdString());
      control_->Regen(pictor::dxfMergeNew);
      loaded = true;
    } catch (const vb::Error& e) {
      activex::MsgBox(path.toStdString() + ": " + e.description(), activex::vbCritical,
                      "pictor-view");
    }
  }
  // PATH may be path_ itself, as when the newer-entities switch reloads the drawing. A failed load
  // empties it here, so below this line it is read after a success alone.
  path_ = loaded ? path : QString();
  // Done after a failed load as well, so that the rows match what the control holds now.
  layers_->Reload();
  canvas_->BitmapChanged();
  for (QScrollBar* bar : {vscroll_, hscroll_}) {
    // Without the blocker, moving a bar from 30 back to 0 would call the scroll slots and scroll
    // the drawing that was just loaded.
    const QSignalBlocker block(bar);
    bar->setValue(0);
    bar->setEnabled(loaded);
  }
  if (loaded) {
    QStringList recent = settings_.value(QStringLiteral("recentFiles")).toStringList();
    // The absolute path gives a drawing the same entry whichever folder it was named from.
    const QString full = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a known drawing to the top instead of listing it twice:
    // opening b with the list a, b, c gives b, a, c. A ninth drawing pushes out the oldest.
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > kRecentFiles) recent.removeLast();
    settings_.setValue(QStringLiteral("recentFiles"), recent);
    UpdateRecentMenu();
  }
  UpdateTitle();
  return loaded;
}

void ViewerWindow::OpenFile() {
  const QString folder = settings_.value(QStringLiteral("lastFolder"), QDir::homePath()).toString();
  const QString path = QFileDialog::getOpenFileName(this, tr("Open drawing"), folder,
                                                    tr("Drawings (*.dxf *.DXF);;All files (*)"));
  if (path.isEmpty()) return;
  // Stored before the load, so the dialog starts in this folder next time even if the drawing
  // cannot be read.
  settings_.setValue(QStringLiteral("lastFolder"), QFileInfo(path).absolutePath());
  OpenDrawing(path);
}

// Rebuilds the whole menu from the settings, which hold the one list of recent drawings. An empty
// list disables the menu.
void ViewerWindow::UpdateRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = settings_.value(QStringLiteral("recentFiles")).toStringList();
  for (const QString& path : recent) {
    QAction* action = recentMenu_->addAction(path);
    // The lambda keeps its own copy of the path, as the list it came from is gone when the entry
    // is chosen.
    connect(action, &QAction::triggered, this, [this, path] { OpenDrawing(path); });
  }
  recentMenu_->setEnabled(!recent.isEmpty());
}

void ViewerWindow::UpdateTitle() {
  setWindowTitle(path_.isEmpty() ? QStringLiteral("pictor-view")
                                 : QFileInfo(path_).fileName() + QStringLiteral(" - pictor-view"));
}

// Grows or shrinks the window by what the canvas is off. With a 1024x768 window, a 780x650 canvas
// and 800x600 wanted, the window becomes 1044x718. The layout or the window manager may settle on
// something else, so it tries up to three times and then accepts the size it has.
void ViewerWindow::SetCanvasSize(const QSize& size) {
  // The frame around the drawing area (menus, tool bar, dock, scroll bars) keeps its size.
  for (int attempt = 0; attempt < 3 && canvas_->size() != size; ++attempt) {
    resize(this->size() + (size - canvas_->size()));
    // Lets the layout and the window system act on the resize; otherwise the loop would compare
    // against the old canvas size.
    QApplication::processEvents();
  }
}

// Keeps the control's tool and the check mark together. Code that changes the tool should come
// through here, as setting it on the control alone leaves the old action checked.
void ViewerWindow::SelectTool(pictor::ZoomFunctionEnum tool) {
  control_->ZoomFunction(tool);
  if (!tools_) return;
  for (QAction* action : tools_->actions()) {
    if (action->data().toInt() == static_cast<int>(tool)) action->setChecked(true);
  }
}

void ViewerWindow::ViewChanged() { canvas_->BitmapChanged(); }

// The window is the control's event sink but has no use for button presses; MouseMove is the mouse
// event it acts on.
void ViewerWindow::MouseDown(std::int16_t, std::int16_t, float, float) {}

// Converts the pointer's place to drawing coordinates and shows them with three decimals: 12.5 and
// 3 appear as "12.500, 3.000". An error just clears the label, because a message box could come up
// again at each move.
void ViewerWindow::MouseMove(std::int16_t, std::int16_t, float X, float Y) {
  if (!HasDrawing(*control_)) {
    position_->clear();
    return;
  }
  try {
    const float rx = control_->IntToRealX(X);
    const float ry = control_->IntToRealY(Y);
    position_->setText(QStringLiteral("%1, %2").arg(static_cast<double>(rx), 0, 'f', 3)
                           .arg(static_cast<double>(ry), 0, 'f', 3));
  } catch (const vb::Error&) {
    position_->clear();
  }
}

void ViewerWindow::MouseUp(std::int16_t, std::int16_t, float, float) {}

void ViewerWindow::ZoomExtents() {
  // The action stays enabled without a drawing, so the check is made here, as in the other
  // commands that need one.
  if (!HasDrawing(*control_)) return;
  RunControl([this] { control_->ZoomExtents(); });
}

void ViewerWindow::ZoomPrevious() {
  if (!HasDrawing(*control_)) return;
  RunControl([this] { control_->ZoomPrevious(); });
}

// True when Save returned something other than 0; if it threw, saved is still false. path_ is left
// alone, so the window stays on the drawing it had open.
bool ViewerWindow::SaveCopy(const QString& path) {
  bool saved = false;
  RunControl([&] { saved = control_->Save(path.toStdString()) != 0; });
  if (saved) statusBar()->showMessage(tr("Saved %1").arg(path), 5000);
  return saved;
}

void ViewerWindow::SaveCopyAs() {
  if (!HasDrawing(*control_)) return;
  const QFileInfo current(path_);
  // For /d/plan.v2.dxf this suggests /d/plan.v2-redline.dxf: completeBaseName() drops just the
  // last suffix. The ending keeps the suggested name apart from the opened file.
  const QString suggestion =
      current.absolutePath() + QStringLiteral("/") + current.completeBaseName() +
      QStringLiteral("-redline.dxf");
  const QString path = QFileDialog::getSaveFileName(this, tr("Save copy with redlines"),
                                                    suggestion, tr("Drawings (*.dxf)"));
  if (!path.isEmpty()) SaveCopy(path);
}

bool ViewerWindow::ExportMetafile(const QString& path) {
  RunControl([&] { control_->SaveWMF(path.toStdString()); });
  // SaveWMF's outcome is read from LastExport, and anything but dxfExportFile counts as a failure,
  // with the control's own message as the reason.
  if (control_->LastExport() != pictor::dxfExportFile) {
    activex::MsgBox(path.toStdString() + ": " + control_->LastExportMessage(), activex::vbExclamation,
                    "pictor-view");
    return false;
  }
  statusBar()->showMessage(tr("Exported %1").arg(path), 5000);
  return true;
}

void ViewerWindow::ExportAs() {
  if (!HasDrawing(*control_)) return;
  const QFileInfo current(path_);
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Export the view"), current.absolutePath() + QStringLiteral("/") + current.completeBaseName() + QStringLiteral(".emf"),
      tr("Enhanced metafile (*.emf);;Placeable Windows metafile (*.wmf)"));
  if (!path.isEmpty()) ExportMetafile(path);
}

// Works in two stages: SaveWMF without a path puts a metafile on the control's clipboard, and
// PublishClipboard hands it to the system together with a picture of the canvas.
bool ViewerWindow::CopyView() {
  if (!HasDrawing(*control_)) return false;
  RunControl([this] { control_->SaveWMF(); });
  // The second half runs after a good export alone, so a failed one leaves the system clipboard
  // untouched.
  if (control_->LastExport() != pictor::dxfExportClipboard ||
      !PublishClipboard(canvas_->grab().toImage())) {
    // If the export went well and publishing failed, the control may have no message to give; the
    // fixed text stands in then.
    activex::MsgBox(control_->LastExportMessage().empty() ? "The clipboard is busy" : control_->LastExportMessage(),
                    activex::vbExclamation, "pictor-view");
    return false;
  }
  statusBar()->showMessage(tr("Copied the view"), 5000);
  return true;
}

// Made at the first print and kept, so the choices from one print dialog are the starting point of
// the next.
QPrinter& ViewerWindow::PrinterSetup() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>();
    if (printer_->printerName().isEmpty()) {
      // No print system: print to a PDF file beside the drawing.
      printer_->setOutputFormat(QPrinter::PdfFormat);
    }
  }
  return *printer_;
}

QString ViewerWindow::Print(const PrintRequest& request) {
  QString error;
  QString written;
  {
    // The inner block ends the hourglass before a message box can open.
    BusyPointer busy;
    written = PrintDrawing(*control_, request, &error);
  }
  canvas_->BitmapChanged();
  // PrintDrawing marks failure by an empty name and puts the reason in error.
  if (written.isEmpty()) {
    activex::MsgBox("Printing failed: " + error.toStdString(), activex::vbExclamation, "pictor-view");
  } else {
    statusBar()->showMessage(tr("Printed to %1").arg(written), 5000);
  }
  return written;
}

void ViewerWindow::PrintWithDialog() {
  if (!HasDrawing(*control_)) return;
  QPrinter& printer = PrinterSetup();
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
    const QFileInfo current(path_);
    // For plan.dxf this gives plan.pdf in the same folder, so the dialog opens with a name filled
    // in.
    printer.setOutputFileName(current.absolutePath() + QStringLiteral("/") + current.completeBaseName() + QStringLiteral(".pdf"));
  }
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("printDialog"));
  // "Current page" prints the view on screen, "All" the extents.
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  // The control plots either the view or the extents, so a range of pages would have no meaning.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return;
  Print(RequestFromPrinter(printer, dialog.printRange() == QAbstractPrintDialog::CurrentPage));
}

// The property page writes to the control behind the actions' back, so after changes were applied
// the check marks are set again from the control.
void ViewerWindow::ShowProperties() {
  if (ShowPropertyPage(*control_, this)) {
    SelectTool(control_->ZoomFunction());
    // If this changes the mark, toggled runs ToggleAttributes, which redraws. The refresh below is
    // still needed for changes to the other properties.
    Action(QStringLiteral("actionAttributes"))->setChecked(control_->DisplayAttributes() == pictor::dxfAttribsOn);
    if (HasDrawing(*control_)) RunControl([this] { control_->DXFRefresh(); });
  }
}

// Keeps the hit for ReplaceFound. A result of 0 means there is none, and it is also what remains
// when Find throws, so a failed search also clears the last hit.
std::int32_t ViewerWindow::FindNext(const FindRequest& request) {
  std::int32_t found = 0;
  std::string text = request.text.toStdString();
  RunControl([&] { found = control_->Find(text, request.layerId, request.pan); });
  lastFind_ = request;
  lastFound_ = found;
  return found;
}

void ViewerWindow::FindText() {
  if (!HasDrawing(*control_)) return;
  // The dialog is looked up by object name and made when there is none, so reopening it does not
  // connect its signals a second time.
  auto* dialog = findChild<FindDialog*>(QStringLiteral("findDialog"));
  if (!dialog) {
    dialog = new FindDialog(*control_, this);
    connect(dialog, &FindDialog::FindNextRequested, this, [this, dialog] {
      dialog->ShowResult(FindNext({dialog->Text(), dialog->LayerId(), dialog->Pan()}));
    });
    connect(dialog, &FindDialog::ReplaceRequested, this, &ViewerWindow::ReplaceFound);
  }
  // Another drawing may have been opened since the dialog was last shown, so its layer list is
  // filled afresh each time.
  dialog->ReloadLayers();
  dialog->show();
  dialog->raise();
}

// Acts on the hit of the last FindNext, and does nothing when that was 0 or the dialog was never
// opened.
void ViewerWindow::ReplaceFound() {
  auto* dialog = findChild<FindDialog*>(QStringLiteral("findDialog"));
  if (!dialog || lastFound_ == 0) return;
  const std::string text = dialog->Replacement().toStdString();
  // Both calls share one RunControl, so an error in the replacement also skips the refresh.
  RunControl([&] {
    control_->DXFReplaceText(lastFound_, text);
    control_->DXFRefresh();
  });
}

void ViewerWindow::AddRedlineText(float x, float y, const QString& text) {
  if (text.isEmpty()) return;
  RunControl([&] {
    // The position is passed in pixels, as dxfPixel tells the control. The text goes over as
    // Latin-1, one byte for each character: an e with an acute accent is the single byte E9, where
    // UTF-8 would take two.
    control_->DXFAddText(x, y, text.toLatin1().toStdString(), "REDLINE", pictor::dxfPixel);
  });
}

// Answers the canvas's TextPlaceChosen. Cancel adds nothing, and OK on an empty field is dropped
// by AddRedlineText.
void ViewerWindow::AskRedlineText(float x, float y) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, tr("Redline text"), tr("Text:"),
                                             QLineEdit::Normal, QString(), &ok);
  if (ok) AddRedlineText(x, y, text);
}

// The property is set even without a drawing; the redraw needs one.
void ViewerWindow::ToggleAttributes(bool on) {
  control_->DisplayAttributes(on ? pictor::dxfAttribsOn : pictor::dxfAttribsOff);
  if (HasDrawing(*control_)) RunControl([this] { control_->DXFRefresh(); });
}

// A thumb moved 30 down from the middle gives 30 and sends -30 to the control.
void ViewerWindow::ScrollVertical(int value) {
  // A scroll bar's value grows downwards; the control's vertical position grows upwards.
  RunControl([this, value] { control_->VerticalScroll(static_cast<float>(-value)); });
}

// Here bar and control count in the same direction, so the value goes over with its sign
// unchanged.
void ViewerWindow::ScrollHorizontal(int value) {
  RunControl([this, value] { control_->HorizontalScroll(static_cast<float>(value)); });
}

// Writes the control's properties and the window layout, which the next constructor reads back.
// The recent files and last folder are not written here, as they go into the settings when they
// change. The event is accepted, so closing cannot be called off.
void ViewerWindow::closeEvent(QCloseEvent* event) {
  activex::PropertyBag bag;
  control_->WriteProperties(bag);
  bag.Save(PropertyBagPath());
  settings_.setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings_.setValue(QStringLiteral("window/state"), saveState());
  event->accept();
}

}  // namespace pictorview
