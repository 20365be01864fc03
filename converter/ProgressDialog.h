// The progress dialog: a modeless window owned by the host's window that counts points,
// lines, triangles read and triangles skipped while a conversion runs. One per process; it
// also keeps the skipped-triangle count that the run reports at its end.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

namespace sorvan {

// Control ids of dialog template 101.
inline constexpr int kProgressDialogId = 101;
inline constexpr int kIdPointsLabel = 1002;
inline constexpr int kIdSkippedLabel = 1004;
inline constexpr int kIdLinesLabel = 1005;
inline constexpr int kIdTrianglesLabel = 1006;
inline constexpr int kIdPointsValue = 1007;
inline constexpr int kIdSkippedValue = 1008;
inline constexpr int kIdLinesValue = 1009;
inline constexpr int kIdTrianglesValue = 1010;

// Template 101 as the library carries it, and the library's module instance.
const win32::DialogTemplate& ProgressDialogTemplate();
win32::HINSTANCE ModuleInstance();

class ProgressDialogC {
 public:
  // The object, created (disabled, without a window) on first use.
  static ProgressDialogC& Instance();
  // Destroys the window and the object; the next Instance() is a new, disabled one.
  static void Close();

  void Open(win32::HWND parent);
  void ShowRows(bool points, bool lines, bool triangles);
  void AddPoint();
  void AddLine();
  void AddTriangleRead();
  void AddTriangleSkipped();

  win32::HWND Window() const { return window_; }
  bool Enabled() const { return enabled_; }
  std::uint32_t PointsRead() const { return pointsRead_; }
  std::uint32_t LinesRead() const { return linesRead_; }
  std::uint32_t TrianglesRead() const { return trianglesRead_; }
  std::uint32_t TrianglesSkipped() const { return trianglesSkipped_; }

 private:
  ProgressDialogC() = default;
  ~ProgressDialogC();
  void Step(std::uint32_t& counter, int control);

  win32::HWND window_ = 0;
  bool enabled_ = false;
  std::uint32_t pointsRead_ = 0;
  std::uint32_t linesRead_ = 0;
  std::uint32_t trianglesRead_ = 0;
  std::uint32_t trianglesSkipped_ = 0;
};

}  // namespace sorvan
