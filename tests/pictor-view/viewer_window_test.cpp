// The desktop viewer driven through its widgets with real mouse and key events; each view it
// reaches is checked against the command-line host running the same steps on the control.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolBar>
#include <QToolButton>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPrinter>
#include <QTimer>
#include <QtTest>

#include "tools/pictor-view/drawing_canvas.h"
#include "tools/pictor-view/find_dialog.h"
#include "tools/pictor-view/output_dialogs.h"
#include "tools/pictor-view/layers_panel.h"
#include "tools/pictor-view/viewer_window.h"
#include "viewer/control/control_view.h"

using pictorview::ViewerWindow;

namespace {

const QString kDrawing = QStringLiteral(GEO_TEST_DATA "/samples/pictor-demo-render.dxf");

// The canvas' bitmap as an image of its own.
QImage CanvasImage(ViewerWindow& window) {
  return window.Canvas().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct Zoom {
  float left = 0, top = 0, right = 0, bottom = 0;
};

Zoom CurrentZoom(ViewerWindow& window) {
  Zoom z;
  window.Control().GetCurrentZoom(z.left, z.top, z.right, z.bottom);
  return z;
}

// Runs `pictor render` on the drawing at SIZE and returns the picture it wrote.
QImage RenderWithHost(const QSize& size, const QStringList& extra, const QString& dir) {
  const QString out = dir + QStringLiteral("/host.png");
  QProcess host;
  QStringList args{QStringLiteral("render"), kDrawing, QStringLiteral("-o"), out,
                   QStringLiteral("--size"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height())};
  args += extra;
  host.start(QStringLiteral(GEO_BIN_DIR "/pictor"), args);
  if (!host.waitForFinished(60000) || host.exitCode() != 0) {
    qWarning() << host.readAllStandardError();
    return {};
  }
  return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// What `pictor steps` reports after its last step: the window and the picture.
struct HostView {
  Zoom zoom;
  QImage picture;
};

// Runs `pictor steps` on the drawing at SIZE with STEPS and a final png step.
HostView StepsWithHost(const QSize& size, QStringList steps, const QString& dir) {
  const QString out = dir + QStringLiteral("/steps.png");
  steps << QStringLiteral("png:") + out;
  QProcess host;
  QStringList args{QStringLiteral("steps"), kDrawing, QStringLiteral("--size"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                   QStringLiteral("--json")};
  args += steps;
  host.start(QStringLiteral(GEO_BIN_DIR "/pictor"), args);
  HostView view;
  if (!host.waitForFinished(60000) || host.exitCode() != 0) {
    qWarning() << host.readAllStandardError();
    return view;
  }
  const QList<QByteArray> lines = host.readAllStandardOutput().trimmed().split('\n');
  const QJsonArray zoom = QJsonDocument::fromJson(lines.last()).object().value("zoom").toArray();
  view.zoom = {static_cast<float>(zoom[0].toDouble()), static_cast<float>(zoom[1].toDouble()),
               static_cast<float>(zoom[2].toDouble()), static_cast<float>(zoom[3].toDouble())};
  view.picture = QImage(out).convertToFormat(QImage::Format_RGB32);
  return view;
}

// Clicks the tool bar button of the action named NAME, as a user picks a tool.
void ClickToolButton(ViewerWindow& window, const QString& name) {
  QAction* action = window.Action(name);
  QVERIFY(action);
  auto* bar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
  QVERIFY(bar);
  QWidget* button = bar->widgetForAction(action);
  QVERIFY(button);
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(action->isChecked());
}

// A drag with the left button from A to B on the canvas.
void Drag(QWidget* canvas, QPoint a, QPoint b) {
  QTest::mousePress(canvas, Qt::LeftButton, {}, a);
  QTest::mouseMove(canvas, (a + b) / 2);
  QTest::mouseMove(canvas, b);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, b);
}

// Runs ACT on the next modal dialog once it shows (a modal exec() blocks the test otherwise).
void OnNextModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* dialog = nullptr;
    for (int i = 0; i < 200 && !(dialog = QApplication::activeModalWidget()); ++i) QTest::qWait(10);
    QVERIFY(dialog);
    act(dialog);
  });
}

// The pages of a PDF file as pictures (pdftoppm at 40 dpi), to compare two prints.
QList<QImage> PdfPages(const QString& pdf, const QString& dir, const QString& stem) {
  QProcess p;
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
                                      dir + QStringLiteral("/") + stem});
  QList<QImage> pages;
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return pages;
  for (const QString& f : QDir(dir).entryList({stem + QStringLiteral("*.png")}, QDir::Files, QDir::Name))
    pages << QImage(dir + QStringLiteral("/") + f);
  return pages;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    settingsDir_ = std::make_unique<QTemporaryDir>();
    // Every test starts from a configuration folder of its own (the property bag lives there).
    qputenv("XDG_CONFIG_HOME", settingsDir_->path().toLocal8Bit() + "/config");
    settings_ = std::make_unique<QSettings>(settingsDir_->path() + QStringLiteral("/t.ini"),
                                            QSettings::IniFormat);
    window_ = std::make_unique<ViewerWindow>(*settings_);
    window_->resize(900, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    window_.reset();
    settings_.reset();
    settingsDir_.reset();
  }

  // Opening a drawing shows its extents exactly as the host draws them at the canvas' size.
  void openShowsExtents() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("pictor-demo-render.dxf")));
    QVERIFY(window_->Layers().count() > 1);
    const QImage host = RenderWithHost(window_->Canvas().size(), {}, settingsDir_->path());
    QVERIFY(!host.isNull());
    QCOMPARE(CanvasImage(*window_), host);
    const QStringList recent = settings_->value(QStringLiteral("recentFiles")).toStringList();
    QCOMPARE(recent.value(0), QFileInfo(kDrawing).absoluteFilePath());
  }

  // Unticking a layer in the dock redraws without it, as the host's --layer-off does.
  void layerSwitchRedraws() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    pictorview::LayersPanel& panel = window_->Layers();
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < panel.count(); ++i) {
      if (panel.item(i)->text().compare(QStringLiteral("ROAD"), Qt::CaseInsensitive) == 0)
        item = panel.item(i);
    }
    QVERIFY(item);
    const QImage before = CanvasImage(*window_);
    // Space toggles the check box of the current row, as a user's key press does.
    panel.setCurrentItem(item);
    panel.setFocus();
    QTest::keyClick(&panel, Qt::Key_Space);
    QCOMPARE(item->checkState(), Qt::Unchecked);
    const QImage after = CanvasImage(*window_);
    QVERIFY(after != before);
    const QImage host = RenderWithHost(window_->Canvas().size(),
                                       {QStringLiteral("--layer-off"), QStringLiteral("ROAD")},
                                       settingsDir_->path());
    QCOMPARE(after, host);
  }

  // The scroll bars move the window by their percent of the extents.
  void scrollBarsPan() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    const Zoom before = CurrentZoom(*window_);
    auto* bar = window_->findChild<QScrollBar*>(QStringLiteral("horizontalScroll"));
    QVERIFY(bar && bar->isEnabled());
    bar->setValue(10);
    const Zoom after = CurrentZoom(*window_);
    QVERIFY(after.left > before.left);
    QCOMPARE(after.right - after.left, before.right - before.left);
  }

  // Resizing the window resizes the control's picture box and redraws the same window.
  void resizeRedraws() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    window_->resize(700, 500);
    QTRY_COMPARE(window_->Control().View().picPictor.PixelWidth(), window_->Canvas().width());
    QCOMPARE(window_->Control().View().picPictor.PixelHeight(), window_->Canvas().height());
  }

  // Each row: the tool picked on the tool bar, the mouse gesture on the canvas, and the steps
  // that `pictor steps` runs for the same gesture; view and picture must agree.
  void mouseToolsMatchTheHost_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("gesture");  // drag:X1,Y1,X2,Y2 | click:X,Y,BUTTON | wheel:X,Y,DELTA
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("window zoom") << "actionToolWindow" << "drag:40,30,300,200"
                                 << QStringList{"window:40,30,300,200"};
    QTest::newRow("pan") << "actionToolPan" << "drag:100,100,160,60"
                         << QStringList{"pan:100,100,160,60"};
    QTest::newRow("drill-down left") << "actionToolDrill" << "click:200,150,1"
                                     << QStringList{"click:200,150,1"};
    QTest::newRow("drill-down right") << "actionToolDrill" << "click:120,90,2"
                                      << QStringList{"click:120,90,2"};
    QTest::newRow("wheel forward") << "actionToolWindow" << "wheel:250,120,120"
                                   << QStringList{"click:250,120,1"};
    QTest::newRow("redline line") << "actionToolLine" << "drag:20,20,220,180"
                                  << QStringList{"line:20,20,220,180"};
    QTest::newRow("redline circle") << "actionToolCircle" << "drag:200,150,260,150"
                                    << QStringList{"circle:200,150,260,150"};
  }
  void mouseToolsMatchTheHost() {
    QFETCH(QString, tool);
    QFETCH(QString, gesture);
    QFETCH(QStringList, steps);
    QVERIFY(window_->OpenDrawing(kDrawing));
    ClickToolButton(*window_, tool);
    QWidget* canvas = &window_->Canvas();
    const QStringList kind = gesture.split(':');
    const QStringList v = kind[1].split(',');
    if (kind[0] == "drag") {
      Drag(canvas, QPoint(v[0].toInt(), v[1].toInt()), QPoint(v[2].toInt(), v[3].toInt()));
    } else if (kind[0] == "click") {
      QTest::mouseClick(canvas, v[2] == "2" ? Qt::RightButton : Qt::LeftButton, {},
                        QPoint(v[0].toInt(), v[1].toInt()));
    } else {
      const QPointF at(v[0].toInt(), v[1].toInt());
      QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, v[2].toInt()),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(canvas, &wheel);
    }
    const HostView host = StepsWithHost(canvas->size(), steps, settingsDir_->path());
    QVERIFY(!host.picture.isNull());
    const Zoom zoom = CurrentZoom(*window_);
    QCOMPARE(zoom.left, host.zoom.left);
    QCOMPARE(zoom.top, host.zoom.top);
    QCOMPARE(zoom.right, host.zoom.right);
    QCOMPARE(zoom.bottom, host.zoom.bottom);
    QCOMPARE(CanvasImage(*window_), host.picture);
  }

  // Find with pan through the dialog, then Previous zoom goes back to the extents.
  void findWithPanAndPrevious() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    const Zoom extents = CurrentZoom(*window_);
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    auto* dialog = window_->findChild<pictorview::FindDialog*>(QStringLiteral("findDialog"));
    QVERIFY(dialog && dialog->isVisible());
    auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
    QTest::keyClicks(text, QStringLiteral("lot 2"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("findResult"))->text().startsWith("Found"));
    const HostView host =
        StepsWithHost(window_->Canvas().size(), {QStringLiteral("find:0,1,LOT 2")}, settingsDir_->path());
    const Zoom found = CurrentZoom(*window_);
    QCOMPARE(found.left, host.zoom.left);
    QCOMPARE(found.top, host.zoom.top);
    QCOMPARE(CanvasImage(*window_), host.picture);
    ClickToolButton(*window_, QStringLiteral("actionToolWindow"));
    window_->Action(QStringLiteral("actionZoomPrevious"))->trigger();
    const Zoom back = CurrentZoom(*window_);
    QCOMPARE(back.left, extents.left);
    QCOMPARE(back.right, extents.right);
  }

  // A saved copy holds the redline drawn with the mouse; the loaded file cannot be overwritten.
  void saveCopyWithRedlines() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    ClickToolButton(*window_, QStringLiteral("actionToolLine"));
    Drag(&window_->Canvas(), QPoint(30, 30), QPoint(200, 120));
    const QString copy = settingsDir_->path() + QStringLiteral("/copy.dxf");
    QVERIFY(window_->SaveCopy(copy));
    QFile saved(copy);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("DADIRUVADOZAV"));
    activex::MessageBoxRecorder boxes;
    QVERIFY(!window_->SaveCopy(kDrawing));
    QCOMPARE(boxes.calls.size(), std::size_t{1});
  }

  // Export after a window zoom writes the same metafile as the host's emf step; Copy hands an
  // enhanced metafile and a picture to the system clipboard.
  void exportAndCopy() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    ClickToolButton(*window_, QStringLiteral("actionToolWindow"));
    Drag(&window_->Canvas(), QPoint(40, 30), QPoint(300, 200));
    const QString emf = settingsDir_->path() + QStringLiteral("/view.emf");
    QVERIFY(window_->ExportMetafile(emf));
    const QString hostEmf = settingsDir_->path() + QStringLiteral("/host.emf");
    StepsWithHost(window_->Canvas().size(), {QStringLiteral("window:40,30,300,200"), QStringLiteral("emf:") + hostEmf},
                  settingsDir_->path());
    const QByteArray bytes = FileBytes(emf);
    QVERIFY(bytes.size() > 100);
    QCOMPARE(bytes.mid(40, 4), QByteArray(" EMF"));
    QCOMPARE(bytes, FileBytes(hostEmf));

    QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasFormat(QStringLiteral("image/x-emf")));
    QCOMPARE(data->data(QStringLiteral("image/x-emf")).mid(40, 4), QByteArray(" EMF"));
    QVERIFY(data->hasImage());
  }

  // Printing through Qt's print dialog to a PDF file gives the pages `pictor plot` prints.
  void printToPdfThroughTheDialog() {
    QVERIFY(window_->OpenDrawing(kDrawing));
    const QString dir = settingsDir_->path();
    QPrinter& printer = window_->PrinterSetup();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir + QStringLiteral("/printed.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    activex::MessageBoxRecorder boxes;
    OnNextModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
    for (const auto& call : boxes.calls) qWarning() << call.prompt.c_str();
    QVERIFY(boxes.calls.empty());
    QTRY_VERIFY(QFileInfo::exists(dir + QStringLiteral("/printed.pdf")));
    QProcess host;
    QDir().mkpath(dir + QStringLiteral("/host"));
    host.start(QStringLiteral(GEO_BIN_DIR "/pictor"),
               {QStringLiteral("plot"), kDrawing, QStringLiteral("--out-dir"), dir + QStringLiteral("/host")});
    QVERIFY(host.waitForFinished(60000) && host.exitCode() == 0);
    const QString hostPdf = QString::fromLocal8Bit(host.readAllStandardOutput()).trimmed().split('\n').last();
    const QList<QImage> ours = PdfPages(dir + QStringLiteral("/printed.pdf"), dir, QStringLiteral("ours"));
    const QList<QImage> theirs = PdfPages(hostPdf, dir, QStringLiteral("host"));
    QCOMPARE(ours.size(), 1);
    QCOMPARE(theirs.size(), 1);
    QCOMPARE(ours[0], theirs[0]);
  }

  // The About box shows the control's texts; the property page's zoom list picks the tool.
  void aboutBoxAndPropertyPage() {
    QString version;
    OnNextModal([&version](QWidget* dialog) {
      auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblVersion"));
      if (label) version = label->text();
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    window_->Action(QStringLiteral("actionAbout"))->trigger();
    QVERIFY(version.startsWith(QStringLiteral("Version ")));

    OnNextModal([](QWidget* dialog) {
      auto* zoom = dialog->findChild<QComboBox*>(QStringLiteral("cmbZoom"));
      QVERIFY(zoom);
      zoom->setFocus();
      QTest::keyClick(zoom, Qt::Key_Down);  // from "Drill Down" to "Pan"
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    window_->Action(QStringLiteral("actionProperties"))->trigger();
    QCOMPARE(window_->Control().ZoomFunction(), pictor::dxfPan);
    QVERIFY(window_->Action(QStringLiteral("actionToolPan"))->isChecked());
  }

  // The control's properties and the chosen tool survive a restart of the window.
  void propertiesPersistAcrossRuns() {
    ClickToolButton(*window_, QStringLiteral("actionToolPan"));
    window_->Action(QStringLiteral("actionAttributes"))->trigger();
    QVERIFY(window_->close());
    window_ = std::make_unique<ViewerWindow>(*settings_);
    QCOMPARE(window_->Control().ZoomFunction(), pictor::dxfPan);
    QVERIFY(window_->Action(QStringLiteral("actionToolPan"))->isChecked());
    QCOMPARE(window_->Control().DisplayAttributes(), pictor::dxfAttribsOn);
    QVERIFY(window_->Action(QStringLiteral("actionAttributes"))->isChecked());
  }

  // A file that is no drawing shows the control's message and leaves no drawing loaded.
  void badFileIsReported() {
    activex::MessageBoxRecorder boxes;
    QVERIFY(!window_->OpenDrawing(QStringLiteral(GEO_TEST_DATA "/samples/trivola-outline.txt")));
    QCOMPARE(boxes.calls.size(), std::size_t{1});
    QVERIFY(boxes.calls[0].prompt.find("trivola-outline.txt") != std::string::npos);
    QCOMPARE(window_->windowTitle(), QStringLiteral("pictor-view"));
  }

 private:
  std::unique_ptr<QTemporaryDir> settingsDir_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<ViewerWindow> window_;
};

QTEST_MAIN(ViewerWindowTest)
#include "viewer_window_test.moc"
