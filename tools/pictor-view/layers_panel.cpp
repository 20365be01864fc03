// Layers dock of pictor-view.
#include "tools/pictor-view/layers_panel.h"

#include <QPainter>
#include <QPixmap>

#include "viewer/control/dxf.h"

namespace pictorview {

namespace {

// A square swatch of a layer colour (red in the low byte, as the control keeps colours).
QIcon Swatch(std::int32_t colour) {
  QPixmap pixmap(14, 14);
  const auto c = static_cast<std::uint32_t>(colour);
  // For 0x00FF8000 this gives red 0, green 128 and blue 255; the top byte is ignored.
  pixmap.fill(QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                     static_cast<int>((c >> 16) & 0xFF)));
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  // A one-pixel outline extends one past the given width, so 13 reaches the last column and row of
  // the 14-pixel square.
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

}  // namespace

LayersPanel::LayersPanel(pictor::DXF& control, QWidget* parent)
    : QListWidget(parent), control_(control) {
  setObjectName(QStringLiteral("layersPanel"));
  connect(this, &QListWidget::itemChanged, this, &LayersPanel::OnItemChanged);
}

void LayersPanel::Reload() {
  // Filling in items emits itemChanged as well. Without this flag, each check mark set below could
  // be taken for a user's click, writing to the layer and redrawing the drawing.
  reloading_ = true;
  clear();
  pictor::DXFLayers& layers = control_.Layers();
  for (std::int32_t id = 1; id <= layers.Count(); ++id) {
    const pictor::DXFLayer& layer = layers.Item(id);
    auto* item = new QListWidgetItem(Swatch(layer.LayerColor),
                                     QString::fromLatin1(layer.LayerName.c_str()), this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(layer.LayerOn != pictor::kFalse ? Qt::Checked : Qt::Unchecked);
    // Keeps the control's 1-based id with the item, so a later click finds its layer without
    // relying on the row.
    item->setData(Qt::UserRole, id);
  }
  reloading_ = false;
}

void LayersPanel::OnItemChanged(QListWidgetItem* item) {
  if (reloading_) return;
  const auto id = static_cast<std::int32_t>(item->data(Qt::UserRole).toInt());
  pictor::DXFLayers& layers = control_.Layers();
  // An item without an id reads as 0 and is turned away here, as is an id beyond the present layer
  // count.
  if (id < 1 || id > layers.Count()) return;
  layers.Item(id).LayerOn = item->checkState() == Qt::Checked ? pictor::kTrue : pictor::kFalse;
  // The redraw comes after the switch is stored and before the signal, so receivers find the
  // picture already refreshed.
  control_.DXFRefresh();
  emit LayerSwitched();
}

}  // namespace pictorview
