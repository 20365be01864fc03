// The layer collection; see layers.h.
#include "viewer/control/layers.h"

namespace pictor {

DXFLayer& DXFLayers::Add(std::int16_t LayerOn, std::int32_t LayerColor, std::string_view LayerName,
                         std::int16_t NewLayer, std::string_view sKey) {
  auto layer = std::make_shared<DXFLayer>();
  layer->LayerOn = LayerOn;
  layer->LayerColor = LayerColor;
  layer->LayerName = std::string(LayerName);
  layer->NewLayer = NewLayer;
  // Taken before the pointer is handed over, since LAYER may be empty after the move; the
  // collection then keeps the object alive for the caller.
  DXFLayer& ref = *layer;
  items_.Add(std::move(layer), sKey);
  return ref;
}

}  // namespace pictor
