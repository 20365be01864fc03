// The central widget: shows the control's picture box (its screen bitmap) and turns the
// widget's mouse and wheel events into the calls a host makes on the control.
#pragma once

#include <QImage>
#include <QWidget>

namespace pictor {
class DXF;
}

namespace pictorview {

class DrawingCanvas : public QWidget {
  Q_OBJECT

 public:
  DrawingCanvas(pictor::DXF& control, QWidget* parent = nullptr);

  // Rewraps the screen bitmap after the picture box changed size and repaints all of it.
  void BitmapResized();
  // Repaints what the picture box's last refresh or a rubber band changed.
  void BitmapChanged();

 signals:
  // With the redline text tool, the user clicked where a text should go (picture pixels).
  void TextPlaceChosen(float x, float y);
  // The control resized its picture box to the widget's new size.
  void Resized();
  // A zoom tool or a click changed the view (the host updates scroll bars and status).
  void ViewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  pictor::DXF& control_;
  QImage image_;  // over the screen bitmap's own pixels: no copy
  bool dragging_ = false;
};

}  // namespace pictorview
