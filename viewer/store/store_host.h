// What the drawing store asks of the control that owns it while a load runs: the layer
// collection, the few properties the readers read or set, the status box the progress bar is
// drawn on, and the picture clearing of the error convention.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pictor {

class DXFLayers;

// The few operations of the status picture box that a load uses.
class StatusBox {
 public:
  virtual ~StatusBox() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void Cls() = 0;
  virtual float ScaleWidth() const = 0;
  virtual float ScaleHeight() const = 0;
  // Line (x1, y1)-(x2, y2), colour, BF: a filled box.
  virtual void FillBox(float x1, float y1, float x2, float y2, std::int32_t colour) = 0;
  virtual void Refresh() = 0;
  virtual void Move(float left, float top, float width, float height) = 0;
};

class StoreHost {
 public:
  virtual ~StoreHost() = default;
  // The layer collection layer ids index (never replaced).
  virtual DXFLayers& Layers() = 0;
  // Every TEXT and MTEXT read raises it to its height; a load starts it at 0.
  virtual float RedlineTextHeight() const = 0;
  virtual void RedlineTextHeight(float value) = 0;
  // The spool-file folder; the block reader falls back to "C:\" when it is unusable.
  virtual const std::string& TmpFileNamePath() const = 0;
  virtual void TmpFileNamePath(std::string_view value) = 0;
  // The Windows fonts texts are drawn in, and their height factors.
  virtual const std::string& PropFontName() const = 0;
  virtual float PropFontScalar() const = 0;
  virtual const std::string& MonoFontName() const = 0;
  virtual float MonoFontScalar() const = 0;
  // The bounds of a load: rows of the store and spool records together, and spool bytes.
  virtual std::int32_t MaxEntities() const = 0;
  virtual std::int64_t SpoolBudget() const = 0;
  virtual StatusBox& picStatusBar() = 0;
  // The control's giDXFComplete: False while a load runs, True after it ended normally.
  virtual void SetDXFComplete(std::int16_t value) = 0;
  // The error convention's first steps before a routine raises again: the mouse pointer back
  // to the default and the picture cleared. Never throws.
  virtual void ErrorCleanUp(bool clearPicture) noexcept = 0;
};

}  // namespace pictor
