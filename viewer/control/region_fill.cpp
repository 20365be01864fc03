// Filled regions of several rings; see region_fill.h.
#include "viewer/control/region_fill.h"

namespace pictor {

// Chains the usable rings into SCRATCH as one closed polygon and fills that as a single region, so
// two triangles become A0 A1 A2 A0 A0 B0 B1 B2 B0 and the region itself closes the last edge back
// to A0.
void FillRings(gdi::HDC dc, const std::vector<gdi::POINT>& pts,
               const std::vector<std::int32_t>& ringSizes, std::int32_t colour,
               std::vector<gdi::POINT>& scratch) {
  scratch.clear();
  std::size_t at = 0;
  gdi::POINT anchor{};
  for (std::size_t k = 0; k < ringSizes.size(); ++k) {
    const auto n = static_cast<std::size_t>(ringSizes[k]);
    // A size that runs past PTS ends the loop; the rings gathered so far are still filled.
    if (at + n > pts.size()) break;
    if (n >= 3) {
      if (scratch.empty()) {
        anchor = pts[at];
      } else {
        scratch.push_back(anchor);  // back to the anchor, then out to this ring
      }
      scratch.insert(scratch.end(), pts.begin() + static_cast<std::ptrdiff_t>(at),
                     pts.begin() + static_cast<std::ptrdiff_t>(at + n));
      scratch.push_back(pts[at]);  // the ring closed
    }
    // A ring skipped for having under three points still moves the offset past them.
    at += n;
  }
  if (scratch.size() < 3) return;
  const gdi::HBRUSH brush = gdi::CreateSolidBrush(static_cast<gdi::COLORREF>(colour));
  const gdi::HRGN region =
      gdi::CreatePolygonRgn(scratch.data(), static_cast<int>(scratch.size()), gdi::ALTERNATE);
  if (region != 0) {
    gdi::FillRgn(dc, region, brush);
    gdi::DeleteObject(region);
  }
  gdi::DeleteObject(brush);
}

}  // namespace pictor
