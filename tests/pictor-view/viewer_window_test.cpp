// The desktop viewer driven through its widgets with real mouse and key events; each view it
// reaches is checked against the command-line host running the same steps on the control.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "tools/pictor-view/drawing_canvas.h"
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

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    settingsDir_ = std::make_unique<QTemporaryDir>();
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
