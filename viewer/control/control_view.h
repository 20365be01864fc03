// The control's view: the view state, the drawing pass, the view transforms and the display
// rules and primitives, all drawing on the picture box picPictor (or a printer or metafile
// context). The control owns one (DXF::View()); it reads the drawing store of the same
// control.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/activex/picture_box.h"
#include "platform/gdi/gdi.h"
#include "viewer/control/errors.h"
#include "viewer/control/drawing_pass.h"
#include "viewer/store/records.h"
#include "viewer/store/store_host.h"

namespace pictor {

class DXF;
class DrawingStore;

// The status box as the control has it: a picture box as wide as the control at its bottom
// edge, hidden except while a drawing loads.
class PictureStatusBox : public StatusBox {
 public:
  PictureStatusBox();
  void SetVisible(bool visible) override { box_.SetVisible(visible); }
  bool Visible() const override { return box_.Visible(); }
  void Cls() override { box_.Cls(); }
  float ScaleWidth() const override { return static_cast<float>(box_.ScaleWidth()); }
  float ScaleHeight() const override { return static_cast<float>(box_.ScaleHeight()); }
  void FillBox(float x1, float y1, float x2, float y2, std::int32_t colour) override;
  void Refresh() override { box_.Refresh(); }
  void Move(float left, float top, float width, float height) override;
  activex::PictureBox& Box() { return box_; }

 private:
  activex::PictureBox box_;
};

// What CvtX and CvtY raise for a point beyond the 32-bit pixel range: the control's error
// "Error in CvtX." / "Error in CvtY.". The drawing pass skips the entity instead.
class PixelRangeError : public ControlError {
 public:
  using ControlError::ControlError;
};

class ControlView {
 public:
  explicit ControlView(DXF& control);
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  // ===== View state =========================================================================
  ZoomRect gCurrentZoom;
  float gScale = 0;
  float gOriginX = 0;
  float gOriginY = 0;
  std::int32_t gPixelWidth = 0;
  std::int32_t gPixelHeight = 0;
  std::intptr_t gViewRegion = 0;
  float gScrollLastV = 0;
  float gScrollLastH = 0;
  std::array<ZoomRect, 5> gPrevZoom{};   // slots 0..3 used
  // A drawing is on the picture (set by Regen; DisplayAttributes redraws only then).
  bool gDrawingShown = false;
  // The picture box everything is drawn on.
  activex::PictureBox picPictor;
  // The printer a printer pass draws on (set by printing; none by default).
  PassPrinter* gPrinter = nullptr;

  // ===== Drawing pass (drawing_pass.cpp) ====================================================
  // Draws WINDOW on the screen picture box (metafile context 0, printer flag 0), on the
  // printer or into a metafile; returns the pass's result.
  bool Zoom(const ZoomRect& window, std::intptr_t metafileDC = 0, std::int16_t printerFlag = 0);
  // One entity of the drawing-order table (the pass's per-entity rules).
  void DrawEntity(gdi::HDC dc, std::int32_t entityType, std::int32_t index, bool measure);

  // ===== View transforms (view_transforms.cpp) ==============================================
  std::int32_t CvtX(float X);
  std::int32_t CvtY(float Y);
  void SetTransform(std::int32_t pixelHeight, float originX, float originY, float scale);
  // The visibility test of a pixel box against gViewRegion.
  bool BoxIsVisible(const PixelRect& box) const;

  // ===== Display rules and primitives (primitives.cpp) ======================================
  bool LayerIsOn(std::int32_t LayerID);
  std::int32_t EntityColour(std::int32_t LayerID, std::int32_t Color);
  std::int32_t TextPixelHeight(float FontScalar, float Height);
  void TextExtent(gdi::HDC dc, std::string_view text, std::int16_t& width, std::int16_t& height);
  void DrawLine(gdi::HDC dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t penWidth, std::int32_t colour, std::int32_t penStyle);
  void DrawEllipse(gdi::HDC dc, const PixelRect& box, std::int32_t colour, std::int32_t penStyle);
  void DrawArc(gdi::HDC dc, const PixelRect& box, std::int32_t xs, std::int32_t ys,
               std::int32_t xe, std::int32_t ye, std::int32_t colour, std::int32_t penStyle);
  bool FillSolid(gdi::HDC dc, const gdi::POINT (&corners)[4], std::int32_t colour);
  void DrawPoint(gdi::HDC dc, std::int32_t x, std::int32_t y, std::int32_t colour);
  void DrawTextAt(gdi::HDC dc, std::string_view text, std::int32_t x, std::int32_t y,
                  std::int32_t pixelHeight, float rotation, std::int32_t alignment,
                  std::int32_t colour, std::string_view fontName,
                  std::u16string_view unicode = std::u16string_view());

  // ===== picPictor operations of the shell and the loader (view_transforms.cpp) =============
  void PictureCls();                         // picPictor.Cls
  void PicturePrepare();                     // Cls, ScaleMode pixels (3), AutoRedraw on
  void PictureBringToFront();                // picPictor.ZOrder
  void PictureRefresh();                     // picPictor.Refresh
  void PictureBackColorChanged();            // the control's BackColor now holds the background
  void PictureResize(float width, float height);  // picPictor: full height of the control

  DXF& Control() { return control_; }

 private:
  DXF& control_;
  DrawingStore& store_;
  // Pixel points of the filled region being drawn (kept from one region to the next).
  std::vector<gdi::POINT> mRegionPoints;
  std::vector<gdi::POINT> mRegionScratch;
};

}  // namespace pictor
