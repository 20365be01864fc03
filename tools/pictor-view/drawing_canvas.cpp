// The central widget of pictor-view. The screen bitmap of the control's picture box is an
// ARGB32 Cairo image; a QImage over the same buffer shows it without copying, and a paint
// event draws only the part Qt asks for.
#include "tools/pictor-view/drawing_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/gdi/raster_surface.h"
#include "tools/pictor-view/host_bridge.h"
#include "viewer/control/dxf.h"
#include "viewer/control/control_view.h"

namespace pictorview {

namespace {

// Mouse buttons as the control's methods number them: 1 left, 2 right, 4 middle.
std::int16_t ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

// True for the tools that follow a drag (button down, moves, button up).
bool IsDragTool(pictor::ZoomFunctionEnum tool) {
  return tool == pictor::dxfWindow || tool == pictor::dxfPan || tool == pictor::dxfRedLineLine ||
         tool == pictor::dxfRedLineCircle;
}

}  // namespace

DrawingCanvas::DrawingCanvas(pictor::DXF& control, QWidget* parent)
    : QWidget(parent), control_(control) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(64, 48);
  BitmapResized();
}

void DrawingCanvas::BitmapResized() {
  const gdi::RasterSurface& screen = control_.View().picPictor.Screen();
  image_ = QImage(reinterpret_cast<const uchar*>(screen.Pixels()), screen.Width(), screen.Height(),
                  static_cast<qsizetype>(screen.StrideWords()) * 4, QImage::Format_RGB32);
  update();
}

void DrawingCanvas::BitmapChanged() { update(); }

void DrawingCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  painter.drawImage(dirty, image_, dirty);
  // What lies beyond the bitmap (for a moment while resizing) takes the window colour.
  const QRect inside = dirty.intersected(image_.rect());
  if (inside != dirty) {
    QRegion outside = QRegion(dirty).subtracted(QRegion(image_.rect()));
    for (const QRect& r : outside) painter.fillRect(r, palette().window());
  }
}

void DrawingCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  control_.Resize(static_cast<float>(width()), static_cast<float>(height()));
  BitmapResized();
  emit Resized();
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
  const std::int16_t button = ButtonCode(event->button());
  const auto x = static_cast<float>(event->position().x());
  const auto y = static_cast<float>(event->position().y());
  control_.picPictor_MouseDown(button, 0, x, y);
  if (!HasDrawing(control_)) return;
  const pictor::ZoomFunctionEnum tool = control_.ZoomFunction();
  if (tool == pictor::dxfDrillDown) {
    control_.OnTheSpotZoom(x, y, button);
    emit ViewChanged();
  } else if (tool == pictor::dxfRedLineText && button == 1) {
    emit TextPlaceChosen(x, y);
  } else if (IsDragTool(tool) && button == 1) {
    control_.ZoomInitiate(x, y);
    dragging_ = true;
  }
  BitmapChanged();
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) {
  const auto x = static_cast<float>(event->position().x());
  const auto y = static_cast<float>(event->position().y());
  control_.picPictor_MouseMove(ButtonCode(event->button()), 0, x, y);
  if (dragging_) {
    control_.ZoomFeedback(x, y);
    BitmapChanged();
  }
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event) {
  const auto x = static_cast<float>(event->position().x());
  const auto y = static_cast<float>(event->position().y());
  control_.picPictor_MouseUp(ButtonCode(event->button()), 0, x, y);
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    control_.ZoomFeedback(x, y);
    control_.ZoomEnd();
    BitmapChanged();
    emit ViewChanged();
  }
}

void DrawingCanvas::wheelEvent(QWheelEvent* event) {
  if (!HasDrawing(control_) || dragging_) return;
  const int steps = event->angleDelta().y();
  if (steps == 0) return;
  // Forward zooms in as the left button does, back zooms out as the right one.
  const std::int16_t button = steps > 0 ? 1 : 2;
  control_.OnTheSpotZoom(static_cast<float>(event->position().x()),
                         static_cast<float>(event->position().y()), button);
  BitmapChanged();
  emit ViewChanged();
  event->accept();
}

}  // namespace pictorview
