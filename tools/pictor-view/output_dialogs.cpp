// pictor-view's output dialogs.
#include "tools/pictor-view/output_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

#include "platform/activex/printers.h"
#include "platform/gdi/metafile.h"
#include "platform/win32/win32.h"
#include "viewer/control/dxf.h"
#include "viewer/output/app_printer.h"
#include "viewer/output/forms.h"

namespace pictorview {

namespace {

// The printers collection's paper-size code of a Qt page size (A4 when there is none).
std::int16_t PaperCode(QPageSize::PageSizeId id) {
  switch (id) {
    case QPageSize::Letter: return activex::vbPRPSLetter;
    case QPageSize::Tabloid: return activex::vbPRPSTabloid;
    case QPageSize::Legal: return activex::vbPRPSLegal;
    case QPageSize::A3: return activex::vbPRPSA3;
    case QPageSize::A5: return activex::vbPRPSA5;
    default: return activex::vbPRPSA4;
  }
}

}  // namespace

// Fills just one of pdfFile and printerName, by the output format. PrintDrawing takes a non-empty
// pdfFile as the choice of PDF and does not look at printerName then.
PrintRequest RequestFromPrinter(const QPrinter& printer, bool currentView) {
  PrintRequest request;
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    request.pdfFile = printer.outputFileName();
  } else {
    request.printerName = printer.printerName();
  }
  const QPageLayout layout = printer.pageLayout();
  // Orientation and paper are turned into the printers collection's codes here, so PrintDrawing
  // can hand them on unchanged.
  request.orientation = layout.orientation() == QPageLayout::Landscape
                            ? static_cast<std::int16_t>(activex::vbPRORLandscape)
                            : static_cast<std::int16_t>(activex::vbPRORPortrait);
  request.paperSize = PaperCode(layout.pageSize().id());
  request.currentView = currentView;
  return request;
}

// Works in three steps, each checked in its own way: SetPrinter by the name of the printer that is
// current afterwards, SetPrinterDetail by its result, and Plot by the printer's count of ended
// documents. An empty return means failure at one of them. ERROR may be null, and the reason is
// then dropped.
QString PrintDrawing(pictor::DXF& control, const PrintRequest& request, QString* error) {
  pictor::AppPrinterValues chosen;
  if (!request.pdfFile.isEmpty()) {
    // The PDF printer writes NAME.pdf into its folder (never over an existing file).
    const QFileInfo target(request.pdfFile);
    // Just the folder can be set before the plot; for /home/me/plan.pdf it is /home/me. The file
    // name is put right after the plot.
    activex::SetPdfOutputFolder(target.absolutePath().toStdString());
    chosen.deviceName = "PDF";
  } else {
    chosen.deviceName = request.printerName.toStdString();
  }
  chosen.orientation = request.orientation;
  chosen.paperSize = request.paperSize;
  chosen.paperBin = activex::vbPRBNAuto;  // Qt's dialog chooses no bin: the automatic one
  try {
    control.SetPrinter(chosen);
    // Compares names because the plot goes to whichever printer is current: without this check an
    // unknown name could send the drawing to another device.
    if (activex::CurrentPrinter().DeviceName() != chosen.deviceName) {
      if (error) *error = QStringLiteral("no printer named %1").arg(QString::fromStdString(chosen.deviceName));
      return {};
    }
    std::string detailError;
    if (!control.SetPrinterDetail(detailError, request.orientation, request.paperSize, 0)) {
      if (error) *error = QString::fromStdString(detailError);
      return {};
    }
    // Plot's own result tells nothing here, so the count is taken before and after. If it was 3
    // and is still 3, no document was finished and the print counts as failed; 4 means that one
    // came out.
    const int before = activex::CurrentPrinter().DocumentsEnded();
    std::int16_t size = request.currentView ? pictor::dxfCurrentView : pictor::dxfExtents;
    control.Plot(size);
    if (activex::CurrentPrinter().DocumentsEnded() == before) {
      if (error) *error = QStringLiteral("nothing was printed");
      return {};
    }
  } catch (const vb::Error& e) {
    // A vb::Error from any step above ends in the same empty result as the checks do, so callers
    // have one kind of failure to handle.
    if (error) *error = QString::fromStdString(e.description());
    return {};
  }
  QString written = QString::fromStdString(activex::CurrentPrinter().LastOutput());
  // The PDF printer names its file after the drawing; the file the user chose takes it, unless
  // a file of that name exists already (nothing is ever printed over an existing file).
  if (!request.pdfFile.isEmpty() && QFileInfo(written) != QFileInfo(request.pdfFile) &&
      ::link(QFile::encodeName(written).constData(), QFile::encodeName(request.pdfFile).constData()) == 0) {
    // link() fails when the name is taken, so an existing file can never be replaced.
    ::unlink(QFile::encodeName(written).constData());
    // Reached once link() has given the file its second name and unlink() has dropped the first,
    // which together make a rename that replaces nothing. When link() fails, the printer's own
    // name stays in place and the caller reports where the output really is.
    written = request.pdfFile;
  }
  return written;
}

// Has to run after the control's SaveWMF() has filled the emulated clipboard, as CopyView does.
// With no metafile there the system clipboard keeps what it had.
bool PublishClipboard(const QImage& picture) {
  const win32::HANDLE handle = win32::GetClipboardData(win32::CF_ENHMETAFILE);
  if (handle == 0) return false;
  const std::vector<gdi::BYTE> bytes = gdi::EnhMetaFileBytes(static_cast<gdi::HENHMETAFILE>(handle));
  auto* data = new QMimeData;
  // The QByteArray makes its own copy of the bytes, since the vector ends with this function while
  // the clipboard's data lives on.
  data->setData(QStringLiteral("image/x-emf"),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  // Both forms travel in one QMimeData, so the program that pastes can take the metafile or the
  // pixels.
  data->setImageData(picture);
  // The clipboard takes ownership of the data, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  return true;
}

// Builds the dialog from the model's list of controls, top to bottom in the list's order. A
// control whose kind is not label, line or button gets no widget.
void ShowAboutBox(pictor::FrmAbout& box, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("frmAbout"));
  dialog.setWindowTitle(QString::fromStdString(box.Caption));
  auto* layout = new QVBoxLayout(&dialog);
  for (const pictor::FormControl& c : box.Controls()) {
    if (c.kind == "label") {
      auto* label = new QLabel(QString::fromStdString(c.text), &dialog);
      label->setObjectName(QString::fromStdString(c.name));
      layout->addWidget(label);
    } else if (c.kind == "line") {
      auto* line = new QFrame(&dialog);
      line->setObjectName(QString::fromStdString(c.name));
      line->setFrameShape(QFrame::HLine);
      layout->addWidget(line);
    } else if (c.kind == "button") {
      auto* button = new QPushButton(QString::fromStdString(c.text), &dialog);
      button->setObjectName(QString::fromStdString(c.name));
      button->setDefault(true);
      // Capturing by reference works because exec() below does not return until the dialog is
      // closed, while both objects still exist. The model's handler runs first, then the dialog
      // closes.
      QObject::connect(button, &QPushButton::clicked, &dialog, [&box, &dialog] {
        box.cmdOK_Click();
        dialog.accept();
      });
      layout->addWidget(button, 0, Qt::AlignRight);
    }
  }
  dialog.exec();
  // Escape or the title bar closes the dialog without a click on the button. If the model still
  // counts as loaded, the button's handler is run here, so the model sees the same ending either
  // way.
  if (box.Loaded()) box.cmdOK_Click();
}

// Mirrors a page model in Qt widgets. The widgets are filled from the page once, edits flow back
// into the page, and the control gets them through ApplyChanges() after OK. Cancel needs no undo,
// as the page is a local object and its edits go with it.
bool ShowPropertyPage(pictor::DXF& control, QWidget* parent) {
  pictor::PpAppearance page;
  // The widgets below read their texts and states from the page, so the control has to be selected
  // and SelectionChanged() run before they are built.
  page.SelectedControls = {&control};
  page.SelectionChanged();

  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ppAppearance"));
  dialog.setWindowTitle(QString::fromStdString(page.Caption));
  auto* form = new QFormLayout(&dialog);
  auto* frame = new QLabel(QString::fromStdString(page.Frame1.text), &dialog);
  form->addRow(frame);
  auto* left = new QLineEdit(QString::fromStdString(page.txtOnTheSpotZoomPct.Text), &dialog);
  left->setObjectName(QString::fromStdString(page.txtOnTheSpotZoomPct.name));
  form->addRow(QString::fromStdString(page.lblOnTheSpotZoomPct.text), left);
  auto* right = new QLineEdit(QString::fromStdString(page.txtOnTheSpotRight.Text), &dialog);
  right->setObjectName(QString::fromStdString(page.txtOnTheSpotRight.name));
  form->addRow(QString::fromStdString(page.Label2.text), right);
  auto* attributes = new QCheckBox(QString::fromStdString(page.chkAttributeDisplayCaption.text), &dialog);
  attributes->setObjectName(QString::fromStdString(page.chkAttributeDisplayCaption.name));
  attributes->setChecked(page.chkAttributeDisplay != 0);
  form->addRow(attributes);
  auto* zoom = new QComboBox(&dialog);
  zoom->setObjectName(QStringLiteral("cmbZoom"));
  for (const auto& item : page.cmbZoomItems) zoom->addItem(QString::fromStdString(item.text), item.itemData);
  zoom->setCurrentIndex(page.cmbZoom);
  form->addRow(QString::fromStdString(page.Label1.text), zoom);
  auto* file = new QLineEdit(QString::fromStdString(page.txtFileName.Text), &dialog);
  file->setObjectName(QString::fromStdString(page.txtFileName.name));
  auto* browse = new QPushButton(QString::fromStdString(page.cmdBrowse.text), &dialog);
  browse->setObjectName(QString::fromStdString(page.cmdBrowse.name));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file);
  fileRow->addWidget(browse);
  form->addRow(QString::fromStdString(page.lblFileName.text), fileRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);

  // The page's own logic runs on every edit, as its controls' events do.
  QObject::connect(left, &QLineEdit::textEdited, &dialog,
                   [&page](const QString& t) { page.EditText(page.txtOnTheSpotZoomPct, t.toStdString()); });
  QObject::connect(right, &QLineEdit::textEdited, &dialog,
                   [&page](const QString& t) { page.EditText(page.txtOnTheSpotRight, t.toStdString()); });
  // textEdited answers typing but not setText(), so the text that Browse puts into this field is
  // not sent back to the page a second time.
  QObject::connect(file, &QLineEdit::textEdited, &dialog,
                   [&page](const QString& t) { page.EditText(page.txtFileName, t.toStdString()); });
  // toggled also fires on setChecked(). The box got its first state before this connection was
  // made, so opening the dialog does not count as a click.
  QObject::connect(attributes, &QCheckBox::toggled, &dialog,
                   [&page](bool on) { page.ClickAttributeDisplay(on ? 1 : 0); });
  // activated fires when the user picks an entry, not when the code sets the index. It passes the
  // row, which matches cmbZoomItems because the list was filled in that order.
  QObject::connect(zoom, &QComboBox::activated, &dialog, [&page](int i) { page.ClickZoomList(i); });
  // The page's handler runs first and stores its result in txtFileName; the field then shows
  // whatever the page holds.
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&page, file] {
    page.cmdBrowse_Click();
    file->setText(QString::fromStdString(page.txtFileName.Text));
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // OK without an edit also gives false, which spares the caller a redraw for nothing.
  if (dialog.exec() != QDialog::Accepted || !page.Changed) return false;
  page.ApplyChanges();
  return true;
}

}  // namespace pictorview
