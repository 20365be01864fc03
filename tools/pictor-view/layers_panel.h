// The layers dock: one row per layer of the control's `Layers` collection, with its colour
// swatch and an on/off check box; a change redraws the current view.
#pragma once

#include <QListWidget>

namespace pictor {
class DXF;
}

namespace pictorview {

class LayersPanel : public QListWidget {
  Q_OBJECT

 public:
  LayersPanel(pictor::DXF& control, QWidget* parent = nullptr);
  // Lists the layers of the drawing loaded now.
  void Reload();

 signals:
  // A layer was switched on or off and the view redrawn.
  void LayerSwitched();

 private:
  void OnItemChanged(QListWidgetItem* item);

  pictor::DXF& control_;
  bool reloading_ = false;
};

}  // namespace pictorview
