// The Find text dialog of pictor-view.
#include "tools/pictor-view/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/control/dxf.h"

namespace pictorview {

// The dialog does no searching itself. Its buttons are passed on as signals, and the receiver
// reads the inputs through the getters and reports back through ShowResult. The widgets belong to
// the dialog through Qt's parent ownership, and the layer list is filled last because it needs the
// combo box.
FindDialog::FindDialog(pictor::DXF& control, QWidget* parent)
    : QDialog(parent), control_(control) {
  setObjectName(QStringLiteral("findDialog"));
  setWindowTitle(tr("Find text"));
  auto* form = new QFormLayout(this);
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("findText"));
  layer_ = new QComboBox(this);
  layer_->setObjectName(QStringLiteral("findLayer"));
  pan_ = new QCheckBox(tr("Pan to the text found"), this);
  pan_->setObjectName(QStringLiteral("findPan"));
  pan_->setChecked(true);
  replacement_ = new QLineEdit(this);
  replacement_->setObjectName(QStringLiteral("replaceText"));
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("findResult"));
  auto* next = new QPushButton(tr("Find &next"), this);
  next->setObjectName(QStringLiteral("findNext"));
  next->setDefault(true);
  auto* replace = new QPushButton(tr("&Replace found"), this);
  replace->setObjectName(QStringLiteral("replaceFound"));
  form->addRow(tr("Text:"), text_);
  form->addRow(tr("Layer:"), layer_);
  form->addRow(QString(), pan_);
  form->addRow(tr("Replace with:"), replacement_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(next);
  buttons->addWidget(replace);
  form->addRow(buttons);
  form->addRow(result_);
  connect(next, &QPushButton::clicked, this, &FindDialog::FindNextRequested);
  connect(replace, &QPushButton::clicked, this, &FindDialog::ReplaceRequested);
  ReloadLayers();
}

// Rebuilds the list from scratch, so an earlier choice falls back to the first entry. Each entry
// carries its layer id as data: a drawing with two layers gives entries with 0, 1 and 2, where 0
// stands for every layer.
void FindDialog::ReloadLayers() {
  layer_->clear();
  layer_->addItem(tr("(every layer)"), 0);
  pictor::DXFLayers& layers = control_.Layers();
  for (std::int32_t id = 1; id <= layers.Count(); ++id) {
    layer_->addItem(QString::fromLatin1(layers.Item(id).LayerName.c_str()), id);
  }
}

QString FindDialog::Text() const { return text_->text(); }

std::int16_t FindDialog::LayerId() const {
  // Reads the stored id, not the position; with no current entry the empty data converts to 0,
  // which again means every layer.
  return static_cast<std::int16_t>(layer_->currentData().toInt());
}

bool FindDialog::Pan() const { return pan_->isChecked(); }

QString FindDialog::Replacement() const { return replacement_->text(); }

void FindDialog::ShowResult(std::int32_t found) {
  // Rows count from 1, which leaves 0 free to mean that nothing matched.
  result_->setText(found == 0 ? tr("Not found") : tr("Found text %1").arg(found));
}

}  // namespace pictorview
