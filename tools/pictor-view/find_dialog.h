// The Find text dialog (not modal): the text, the layer to search (or all), whether to pan to
// the text found, Find next, and a replacement for the text found last.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace pictor {
class DXF;
}

namespace pictorview {

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  FindDialog(pictor::DXF& control, QWidget* parent = nullptr);
  // Lists the layers of the drawing loaded now (position 0 searches every layer).
  void ReloadLayers();
  QString Text() const;
  std::int16_t LayerId() const;
  bool Pan() const;
  QString Replacement() const;
  // Shows what the last search found (its text row, 0 for none).
  void ShowResult(std::int32_t found);

 signals:
  void FindNextRequested();
  void ReplaceRequested();

 private:
  pictor::DXF& control_;
  QLineEdit* text_;
  QComboBox* layer_;
  QCheckBox* pan_;
  QLineEdit* replacement_;
  QLabel* result_;
};

}  // namespace pictorview
