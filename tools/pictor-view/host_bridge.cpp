// Container services of pictor-view.
#include "tools/pictor-view/host_bridge.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardPaths>

#include "platform/activex/file_dialog.h"
#include "platform/activex/host.h"
#include "tools/pictor-view/output_dialogs.h"
#include "viewer/output/forms.h"

namespace pictorview {

bool HasDrawing(const pictor::DXF& control) {
  // A file name alone is not enough, since it says nothing about whether the load finished; the
  // canvas checks both through here before it zooms.
  return !control.filename().empty() && control.giDXFComplete != pictor::kFalse;
}

namespace {

int ShowMessageBox(QWidget* window, const activex::MessageBoxCall& call) {
  // The low three bits choose the buttons and bits 4 to 6 the icon. With the usual Visual Basic
  // values, 36 splits into 4 (yes and no) and 32 (question).
  const int buttons = call.buttons & 7;
  const int icon = call.buttons & 0x70;
  QMessageBox box(window);
  box.setWindowTitle(call.title.empty() ? QStringLiteral("pictor-view")
                                        : QString::fromLatin1(call.title.c_str()));
  box.setText(QString::fromLatin1(call.prompt.c_str()));
  switch (icon) {
    case activex::vbCritical: box.setIcon(QMessageBox::Critical); break;
    case activex::vbQuestion: box.setIcon(QMessageBox::Question); break;
    case activex::vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case activex::vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  if (buttons == activex::vbYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else if (buttons == activex::vbOKCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    // Any other button set is shown with OK alone, and the answer is then vbOK.
    box.setStandardButtons(QMessageBox::Ok);
  }
  // A box raised while the hourglass shows must still get the ordinary pointer.
  const bool busy = QApplication::overrideCursor() != nullptr;
  // Qt stacks override cursors, so the arrow is pushed over the hourglass and popped afterwards;
  // popping only when one was pushed leaves the caller's cursor in place.
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  if (busy) QApplication::restoreOverrideCursor();
  switch (answer) {
    case QMessageBox::Yes: return activex::vbYes;
    case QMessageBox::No: return activex::vbNo;
    case QMessageBox::Cancel: return activex::vbCancel;
    default: return activex::vbOK;
  }
}


// The file-open dialog's filter "Description|*.a;*.b|..." as Qt's "Description (*.a *.b);;...".
QString QtFilter(const std::string& filter) {
  // Fields alternate between description and patterns: "Drawings|*.dxf;*.dwg|All|*.*" becomes
  // "Drawings (*.dxf *.dwg);;All (*.*)". A last field without a partner is dropped.
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + QStringLiteral(")");
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace

MessageBoxBridge::MessageBoxBridge(QWidget* window) {
  // The three handlers keep the bare window pointer, so the window must outlive this object.
  activex::SetMessageBoxSink(
      [window](const activex::MessageBoxCall& call) { return ShowMessageBox(window, call); });
  activex::SetFileDialogSink([window](const activex::CommonDialog& dialog) {
    // Cancelling the dialog gives an empty path.
    return QFileDialog::getOpenFileName(window, QString(), QString::fromStdString(dialog.InitDir),
                                        QtFilter(dialog.Filter))
        .toStdString();
  });
  pictor::SetAboutBoxPresenter([window](pictor::FrmAbout& box) { ShowAboutBox(box, window); });
}

MessageBoxBridge::~MessageBoxBridge() {
  // Clears the handlers instead of restoring earlier ones, so two bridges must not overlap: the
  // first to go would silence the other.
  activex::SetMessageBoxSink({});
  activex::SetFileDialogSink({});
  pictor::SetAboutBoxPresenter({});
}


ProgressStatusBox::ProgressStatusBox(QProgressBar* bar) : bar_(bar) {
  // The range equals ScaleWidth(), so a horizontal position in the status box is a bar value
  // without conversion.
  bar_->setRange(0, 1000);
  bar_->setValue(0);
  bar_->setVisible(false);
}

void ProgressStatusBox::SetVisible(bool visible) {
  // Remembers what was asked for, because a Qt widget reports itself hidden whenever its parent
  // is.
  visible_ = visible;
  bar_->setVisible(visible);
}

void ProgressStatusBox::Cls() { bar_->setValue(0); }

void ProgressStatusBox::FillBox(float x1, float, float x2, float, std::int32_t) {
  // Takes the right edge whichever way the corners are given; a box from 0 to 250 shows a quarter.
  // Clamping matters because QProgressBar ignores values outside its range, so 1200 becomes 1000.
  // Heights and colour have no counterpart in the bar.
  const float filled = std::max(x1, x2);
  bar_->setValue(static_cast<int>(std::clamp(filled, 0.0f, 1000.0f)));
}

void ProgressStatusBox::Refresh() {
  // A load runs to its end inside one call: let the bar repaint without taking input.
  bar_->repaint();
}

QString ConfigFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // Falls back to the customary folder when Qt names none. The path is only composed here; the
  // folder is not created.
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/pictor-view");
}

std::string PropertyBagPath() {
  return (ConfigFolder() + QStringLiteral("/control.properties")).toStdString();
}

}  // namespace pictorview
