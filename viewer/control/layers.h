// The control's layer collection: DXFLayers, a keyed collection of DXFLayer objects. A layer's
// 1-based position is the LayerID that entities store, so removing a layer shifts the meaning
// of every later id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vb/collection.h"

namespace pictor {

// One layer: four public fields, no behaviour.
struct DXFLayer {
  std::string LayerName;       // as read from the drawing (case kept)
  std::int32_t LayerColor = 0; // RGB
  std::int16_t LayerOn = 0;    // True (-1) when drawn
  std::int16_t NewLayer = 0;   // True for a layer made because an entity named it
};

class DXFLayers {
 public:
  // Adds a layer (under SKEY when not empty); 457 when the key is used already.
  DXFLayer& Add(std::int16_t LayerOn, std::int32_t LayerColor, std::string_view LayerName,
                std::int16_t NewLayer, std::string_view sKey = {});
  // By 1-based position (9 outside 1..Count) or by key (5 when missing).
  DXFLayer& Item(std::int32_t index) const { return items_.Item(index); }
  DXFLayer& Item(std::string_view key) const { return items_.Item(key); }
  DXFLayer& operator()(std::int32_t index) const { return Item(index); }
  std::int32_t Count() const { return items_.Count(); }
  void Remove(std::int32_t index) {
    items_.Remove(index);
    ++generation_;
  }
  void Remove(std::string_view key) {
    items_.Remove(key);
    ++generation_;
  }
  // The layer at POSITION, or nullptr when there is none (the renderer's lookup that must not
  // fail).
  DXFLayer* Find(std::int32_t position) const { return items_.Find(position); }
  // Changes whenever a layer is removed (lets a name index know it is stale).
  std::uint64_t Generation() const { return generation_; }

 private:
  vb::Collection<DXFLayer> items_;
  std::uint64_t generation_ = 0;
};

}  // namespace pictor
