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
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

#include "platform/activex/property_bag.h"
#include "tools/pictor-view/drawing_canvas.h"
#include "tools/pictor-view/layers_panel.h"
#include "viewer/control/control_view.h"

namespace pictorview {

namespace {

constexpr int kRecentFiles = 8;

// The hourglass for the length of one call into the control.
class BusyPointer {
 public:
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

ViewerWindow::ViewerWindow(QSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), control_(std::make_unique<pictor::DXF>()) {
  setObjectName(QStringLiteral("viewerWindow"));
  messages_ = std::make_unique<MessageBoxBridge>(this);

  // The control's properties as the last session left them.
  QDir().mkpath(ConfigFolder());
  const std::string bagPath = PropertyBagPath();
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
  dock->setObjectName(QStringLiteral("layersDock"));
  dock->setWidget(layers_);
  addDockWidget(Qt::RightDockWidgetArea, dock);

  progress_ = new QProgressBar(this);
  progress_->setMaximumWidth(240);
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("pointerPosition"));
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(position_);
  control_->SetStatusBox(std::make_unique<ProgressStatusBox>(progress_));
  control_->View().picPictor.SetRefreshObserver(
      [this](const activex::PictureBox&) { canvas_->BitmapChanged(); });

  BuildActions();
  BuildMenus();
  connect(canvas_, &DrawingCanvas::PointerMoved, this, &ViewerWindow::ShowPointer);
  connect(canvas_, &DrawingCanvas::ViewChanged, this, &ViewerWindow::ViewChanged);
  connect(canvas_, &DrawingCanvas::Resized, this, [this] {
    if (HasDrawing(*control_)) RunControl([this] { control_->DXFRefresh(); });
  });
  connect(vscroll_, &QScrollBar::valueChanged, this, &ViewerWindow::ScrollVertical);
  connect(hscroll_, &QScrollBar::valueChanged, this, &ViewerWindow::ScrollHorizontal);
  connect(layers_, &LayersPanel::LayerSwitched, canvas_, &DrawingCanvas::BitmapChanged);

  restoreGeometry(settings_.value(QStringLiteral("window/geometry")).toByteArray());
  restoreState(settings_.value(QStringLiteral("window/state")).toByteArray());
  if (!settings_.contains(QStringLiteral("window/geometry"))) resize(1024, 768);
  UpdateTitle();
}

ViewerWindow::~ViewerWindow() = default;

QAction* ViewerWindow::Action(const QString& objectName) const {
  return findChild<QAction*>(objectName);
}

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
  QAction* attributes = make(QStringLiteral("actionAttributes"), tr("Display &attributes"));
  attributes->setCheckable(true);
  attributes->setChecked(control_->DisplayAttributes() == pictor::dxfAttribsOn);
  connect(attributes, &QAction::toggled, this, &ViewerWindow::ToggleAttributes);
}

void ViewerWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(Action(QStringLiteral("actionOpen")));
  recentMenu_ = file->addMenu(tr("Open &recent"));
  recentMenu_->setObjectName(QStringLiteral("menuRecent"));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("actionQuit")));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(Action(QStringLiteral("actionZoomExtents")));
  view->addSeparator();
  view->addAction(Action(QStringLiteral("actionAttributes")));

  QToolBar* bar = addToolBar(tr("Tools"));
  bar->setObjectName(QStringLiteral("toolBar"));
  bar->addAction(Action(QStringLiteral("actionOpen")));
  bar->addAction(Action(QStringLiteral("actionZoomExtents")));
  UpdateRecentMenu();
}

void ViewerWindow::RunControl(const std::function<void()>& call) {
  try {
    call();
  } catch (const vb::Error& e) {
    activex::MsgBox(e.description(), activex::vbCritical, "pictor-view");
  }
  canvas_->BitmapChanged();
}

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
  path_ = loaded ? path : QString();
  layers_->Reload();
  canvas_->BitmapChanged();
  for (QScrollBar* bar : {vscroll_, hscroll_}) {
    const QSignalBlocker block(bar);
    bar->setValue(0);
    bar->setEnabled(loaded);
  }
  if (loaded) {
    QStringList recent = settings_.value(QStringLiteral("recentFiles")).toStringList();
    const QString full = QFileInfo(path).absoluteFilePath();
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
  settings_.setValue(QStringLiteral("lastFolder"), QFileInfo(path).absolutePath());
  OpenDrawing(path);
}

void ViewerWindow::UpdateRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = settings_.value(QStringLiteral("recentFiles")).toStringList();
  for (const QString& path : recent) {
    QAction* action = recentMenu_->addAction(path);
    connect(action, &QAction::triggered, this, [this, path] { OpenDrawing(path); });
  }
  recentMenu_->setEnabled(!recent.isEmpty());
}

void ViewerWindow::UpdateTitle() {
  setWindowTitle(path_.isEmpty() ? QStringLiteral("pictor-view")
                                 : QFileInfo(path_).fileName() + QStringLiteral(" - pictor-view"));
}

void ViewerWindow::SelectTool(pictor::ZoomFunctionEnum tool) {
  control_->ZoomFunction(tool);
  if (!tools_) return;
  for (QAction* action : tools_->actions()) {
    if (action->data().toInt() == static_cast<int>(tool)) action->setChecked(true);
  }
}

void ViewerWindow::ViewChanged() { canvas_->BitmapChanged(); }

void ViewerWindow::ShowPointer(int x, int y) {
  if (!HasDrawing(*control_)) {
    position_->clear();
    return;
  }
  try {
    const float rx = control_->IntToRealX(x);
    const float ry = control_->IntToRealY(y);
    position_->setText(QStringLiteral("%1, %2").arg(static_cast<double>(rx), 0, 'f', 3)
                           .arg(static_cast<double>(ry), 0, 'f', 3));
  } catch (const vb::Error&) {
    position_->clear();
  }
}

void ViewerWindow::ZoomExtents() {
  if (!HasDrawing(*control_)) return;
  RunControl([this] { control_->ZoomExtents(); });
}

void ViewerWindow::ToggleAttributes(bool on) {
  control_->DisplayAttributes(on ? pictor::dxfAttribsOn : pictor::dxfAttribsOff);
  if (HasDrawing(*control_)) RunControl([this] { control_->DXFRefresh(); });
}

void ViewerWindow::ScrollVertical(int value) {
  // A scroll bar's value grows downwards; the control's vertical position grows upwards.
  RunControl([this, value] { control_->VerticalScroll(static_cast<float>(-value)); });
}

void ViewerWindow::ScrollHorizontal(int value) {
  RunControl([this, value] { control_->HorizontalScroll(static_cast<float>(value)); });
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  activex::PropertyBag bag;
  control_->WriteProperties(bag);
  bag.Save(PropertyBagPath());
  settings_.setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings_.setValue(QStringLiteral("window/state"), saveState());
  event->accept();
}

}  // namespace pictorview
