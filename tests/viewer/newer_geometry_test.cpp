// Curves, object coordinate systems, text encodings and MTEXT codes of newer drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster_surface.h"
#include "viewer/control/region_fill.h"
#include "viewer/store/curves.h"
#include "viewer/store/mtext_format.h"
#include "viewer/store/ocs.h"
#include "viewer/store/true_colour.h"

namespace {

using pictor::curves::Pt;
constexpr double kPi = 3.14159265358979323846;

// Largest distance of the chain's chord midpoints and points from the circle (C, R).
double ChainErrorFromCircle(const std::vector<Pt>& pts, Pt c, double r) {
  double worst = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    worst = std::max(worst, std::fabs(std::hypot(pts[i].x - c.x, pts[i].y - c.y) - r));
    if (i > 0) {
      const Pt m{0.5 * (pts[i].x + pts[i - 1].x), 0.5 * (pts[i].y + pts[i - 1].y)};
      worst = std::max(worst, std::fabs(std::hypot(m.x - c.x, m.y - c.y) - r));
    }
  }
  return worst;
}

double SegmentDistance(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

struct BulgeCase {
  const char* name;
  Pt a, b;
  double bulge;
  Pt centre;
  double radius, start, end;
};

TEST(NewerCurves, BulgeArcsHaveTheirCentreRadiusAndDirection) {
  const BulgeCase cases[] = {
      // A half circle counter-clockwise from (0,0) to (10,0) runs below the chord.
      {"half ccw", {0, 0}, {10, 0}, 1, {5, 0}, 5, 180, 0},
      {"half cw (above the chord)", {0, 0}, {10, 0}, -1, {5, 0}, 5, 0, 180},
      // A quarter circle (bulge tan(22.5 deg)) from (10,0) to (0,10) around the origin.
      {"quarter ccw", {10, 0}, {0, 10}, std::tan(kPi / 8), {0, 0}, 10, 0, 90},
      {"quarter cw", {0, 10}, {10, 0}, -std::tan(kPi / 8), {0, 0}, 10, 0, 90},
  };
  for (const BulgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    pictor::curves::BulgeArc arc;
    ASSERT_TRUE(pictor::curves::ArcOfBulge(c.a, c.b, c.bulge, arc));
    EXPECT_NEAR(arc.centre.x, c.centre.x, 1e-9);
    EXPECT_NEAR(arc.centre.y, c.centre.y, 1e-9);
    EXPECT_NEAR(arc.radius, c.radius, 1e-9);
    EXPECT_NEAR(std::fmod(arc.startDeg, 360.0), c.start, 1e-9);
    EXPECT_NEAR(std::fmod(arc.endDeg + 360.0, 360.0), c.end, 1e-9);
  }
  pictor::curves::BulgeArc arc;
  EXPECT_FALSE(pictor::curves::ArcOfBulge({0, 0}, {1, 0}, 0, arc));
  EXPECT_FALSE(pictor::curves::ArcOfBulge({1, 1}, {1, 1}, 1, arc));
  EXPECT_FALSE(pictor::curves::ArcOfBulge({0, 0}, {1, 0}, NAN, arc));
}

TEST(NewerCurves, BulgePointsStayOnTheArcWithinTwoDegreeSteps) {
  std::vector<Pt> pts{{0, 0}};
  pictor::curves::AppendBulgePoints({0, 0}, {10, 0}, 1, pts);
  ASSERT_GE(pts.size(), 91u);  // 180 degrees in steps of at most 2
  EXPECT_DOUBLE_EQ(pts.back().x, 10);
  EXPECT_DOUBLE_EQ(pts.back().y, 0);
  EXPECT_LT(pts[pts.size() / 2].y, -4.99);  // counter-clockwise: below the chord
  EXPECT_LT(ChainErrorFromCircle(pts, {5, 0}, 5), 10.0 / 3200);

  std::vector<Pt> straight;
  pictor::curves::AppendBulgePoints({0, 0}, {3, 4}, 0, straight);
  ASSERT_EQ(straight.size(), 1u);
  EXPECT_EQ(straight[0].x, 3);

  // A shallow arc of a huge circle still meets the tolerance of its own extent.
  std::vector<Pt> shallow{{0, 0}};
  pictor::curves::AppendBulgePoints({0, 0}, {100, 0}, 0.001, shallow);
  pictor::curves::BulgeArc arc;
  ASSERT_TRUE(pictor::curves::ArcOfBulge({0, 0}, {100, 0}, 0.001, arc));
  EXPECT_LT(ChainErrorFromCircle(shallow, arc.centre, arc.radius), 100.0 / 3200);
}

TEST(NewerCurves, EllipseChainsFollowTheEllipse) {
  struct Case {
    const char* name;
    Pt u, v;
    double t0, t1;
  };
  const Case cases[] = {
      {"full", {100, 0}, {0, 20}, 0, 2 * kPi},
      {"arc", {0, 50}, {-10, 0}, 0.5, 2.0},
      {"skew (tilted plane)", {30, 10}, {5, 20}, 0, 2 * kPi},
      {"very flat", {1000, 0}, {0, 0.5}, 0, 2 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Pt> pts;
    pictor::curves::AppendEllipse({1, 2}, c.u, c.v, c.t0, c.t1, pts);
    ASSERT_GE(pts.size(), 2u);
    EXPECT_NEAR(pts.front().x, 1 + std::cos(c.t0) * c.u.x + std::sin(c.t0) * c.v.x, 1e-9);
    EXPECT_NEAR(pts.back().y, 2 + std::cos(c.t1) * c.u.y + std::sin(c.t1) * c.v.y, 1e-9);
    // Steps of at most 2 degrees of parameter, and chord midpoints close to the curve: the
    // midpoint of each chord against the curve point at the middle parameter.
    const double sweep = c.t1 - c.t0;
    const std::size_t n = pts.size() - 1;
    EXPECT_LE(std::fabs(sweep) / static_cast<double>(n), 2 * kPi / 180 + 1e-12);
    double span = 0;
    for (const Pt& p : pts) span = std::max(span, std::max(std::fabs(p.x - 1), std::fabs(p.y - 2)));
    for (std::size_t i = 1; i <= n; ++i) {
      const double t = c.t0 + sweep * (static_cast<double>(i) - 0.5) / static_cast<double>(n);
      const Pt on{1 + std::cos(t) * c.u.x + std::sin(t) * c.v.x, 2 + std::cos(t) * c.u.y + std::sin(t) * c.v.y};
      const Pt mid{0.5 * (pts[i].x + pts[i - 1].x), 0.5 * (pts[i].y + pts[i - 1].y)};
      ASSERT_LT(std::hypot(on.x - mid.x, on.y - mid.y), 2 * span / 3200) << i;
    }
  }
}

TEST(NewerCurves, BSplinesEvaluateAndInterpolate) {
  // A quadratic rational B-spline with weights 1, sqrt(2)/2, 1 is a quarter circle.
  const std::vector<Pt> ctrl{{1, 0}, {1, 1}, {0, 1}};
  const std::vector<double> knots{0, 0, 0, 1, 1, 1};
  const std::vector<double> weights{1, std::sqrt(0.5), 1};
  std::vector<Pt> pts;
  ASSERT_TRUE(pictor::curves::AppendBSpline(2, knots, ctrl, weights, pts));
  EXPECT_LT(ChainErrorFromCircle(pts, {0, 0}, 1), 1.0 / 3200);
  EXPECT_NEAR(pts.front().x, 1, 1e-12);
  EXPECT_NEAR(pts.back().y, 1, 1e-12);

  // A clamped cubic with an interior knot ends at its end control points.
  const std::vector<Pt> c2{{0, 0}, {1, 2}, {3, 2}, {4, 0}, {6, 1}};
  const std::vector<double> k2{0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  pts.clear();
  ASSERT_TRUE(pictor::curves::AppendBSpline(3, k2, c2, {}, pts));
  EXPECT_NEAR(pts.front().x, 0, 1e-12);
  EXPECT_NEAR(pts.back().x, 6, 1e-12);
  EXPECT_NEAR(pts.back().y, 1, 1e-12);

  // Bad data makes no curve.
  std::vector<Pt> none;
  EXPECT_FALSE(pictor::curves::AppendBSpline(3, {0, 1}, c2, {}, none));
  EXPECT_FALSE(pictor::curves::AppendBSpline(3, {0, 0, 0, 0, 0.7, 0.5, 1, 1, 1}, c2, {}, none));
  EXPECT_FALSE(pictor::curves::AppendBSpline(2, knots, ctrl, {1, -1, 1}, none));
  EXPECT_TRUE(none.empty());

  // Interpolation passes through every fit point.
  const std::vector<Pt> fit{{0, 0}, {2, 3}, {5, 3}, {7, 0}, {9, -2}, {12, 1}};
  std::vector<double> k;
  std::vector<Pt> cv;
  ASSERT_TRUE(pictor::curves::InterpolateFitPoints(fit, 3, k, cv));
  ASSERT_EQ(cv.size(), fit.size());
  pts.clear();
  ASSERT_TRUE(pictor::curves::AppendBSpline(3, k, cv, {}, pts));
  for (const Pt& f : fit) {
    double best = 1e9;
    for (std::size_t i = 1; i < pts.size(); ++i) best = std::min(best, SegmentDistance(f, pts[i - 1], pts[i]));
    EXPECT_LT(best, 12.0 / 3200) << f.x;  // within the chain tolerance of the curve
  }
  EXPECT_FALSE(pictor::curves::InterpolateFitPoints({{1, 1}, {1, 1}}, 3, k, cv));
}

TEST(NewerOcs, ArbitraryAxisAlgorithm) {
  const pictor::Ocs world;
  EXPECT_TRUE(world.IsWorld());
  // Extrusion (0, 0, -1): X is mirrored, Y kept; angles turn to 180 - a.
  const pictor::Ocs down(pictor::Vec3{0, 0, -1});
  EXPECT_FALSE(down.IsWorld());
  EXPECT_TRUE(down.IsFlat());
  EXPECT_TRUE(down.Mirrors());
  double x = 0, y = 0;
  down.ToWorldXY(3, 4, 0, x, y);
  EXPECT_NEAR(x, -3, 1e-12);
  EXPECT_NEAR(y, 4, 1e-12);
  EXPECT_NEAR(down.AngleToWorld(30), 150, 1e-9);
  // Extrusion (1, 0, 0): the plane's X axis is world Y, its Y axis world Z.
  const pictor::Ocs side(pictor::Vec3{1, 0, 0});
  EXPECT_FALSE(side.IsFlat());
  const pictor::Vec3 w = side.ToWorld(pictor::Vec3{2, 5, 7});
  EXPECT_NEAR(w.x, 7, 1e-12);
  EXPECT_NEAR(w.y, 2, 1e-12);
  EXPECT_NEAR(w.z, 5, 1e-12);
  // A tiny tilt uses world Y for the X axis (|Nx|, |Ny| below 1/64).
  const pictor::Ocs tilt(pictor::Vec3{0.01, 0, 1});
  EXPECT_NEAR(tilt.AxisX().x, 1, 1e-3);
  EXPECT_NEAR(tilt.AxisX().y, 0, 1e-12);
  // A zero vector stands for the world system.
  EXPECT_TRUE(pictor::Ocs(pictor::Vec3{0, 0, 0}).IsWorld());
}

TEST(NewerTexts, EncodingsAndEscapes) {
  EXPECT_FALSE(pictor::AcadVerIsUtf8("AC1018"));
  EXPECT_TRUE(pictor::AcadVerIsUtf8("AC1021"));
  EXPECT_TRUE(pictor::AcadVerIsUtf8("AC1032"));
  EXPECT_FALSE(pictor::AcadVerIsUtf8("AC10"));

  EXPECT_EQ(pictor::DrawingTextToUtf8("W\xE4nde \x80", false), "W\xC3\xA4nde \xE2\x82\xAC");
  EXPECT_EQ(pictor::DrawingTextToUtf8("W\xC3\xA4nde", true), "W\xC3\xA4nde");
  // A byte that is not UTF-8 in a UTF-8 file is read as Windows-1252.
  EXPECT_EQ(pictor::DrawingTextToUtf8("a\xB0", true), "a\xC2\xB0");

  std::string out;
  EXPECT_TRUE(pictor::Utf8ToCp1252("\xC3\xA4\xE2\x82\xAC", out));
  EXPECT_EQ(out, "\xE4\x80");
  EXPECT_FALSE(pictor::Utf8ToCp1252("\xCE\xA9 ohm", out));
  EXPECT_EQ(out, "? ohm");

  EXPECT_EQ(pictor::ExpandUnicodeEscapes("\\U+03A9 and \\U+00b0C \\U+12"), "\xCE\xA9 and \xC2\xB0" "C \\U+12");
  EXPECT_EQ(pictor::Utf8Length("\xCE\xA9x"), 2u);
  EXPECT_EQ(pictor::Utf8Prefix("\xCE\xA9xyz", 2), "\xCE\xA9x");
  EXPECT_EQ(pictor::TrueColourToRgb(0x102030), 0x302010);
}

TEST(NewerTexts, MTextInlineCodes) {
  struct Case {
    const char* name;
    const char* in;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"paragraphs", "one\\Ptwo\\Pthree", {"one", "two", "three"}},
      {"escapes", "a\\\\b\\{c\\}\\~d", {"a\\b{c}d" }},
      {"font height colour", "{\\fArial|b1|i0;\\H2.5x;\\C1;red} plain", {"red plain"}},
      {"stacked", "1\\S1/2; and \\S3#4; \\S+0.1^-0.1;", {"11/2 and 3/4 +0.1 -0.1"}},
      {"unicode", "\\U+2300 10", {"\xE2\x8C\x80 10"}},
      {"toggles and alignment", "\\A1;\\Lunder\\l \\Oover\\o", {"under over"}},
      {"caret line break", "ab^Jcd^Ie", {"ab", "cd e"}},
      {"empty", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got = pictor::MTextLines(c.in);
    if (std::string(c.name) == "escapes") {
      EXPECT_EQ(got[0], "a\\b{c}\xC2\xA0" "d");
    } else {
      EXPECT_EQ(got, c.lines);
    }
  }
}

}  // namespace

namespace {

// Rings filled together: the island of a square with a square hole stays open, and the
// joining edges between rings leave no trace.
TEST(NewerRegionFill, RingsFillEvenOddWithoutJoiningEdges) {
  auto surface = std::make_shared<gdi::RasterSurface>(40, 40, gdi::RGB(255, 255, 255));
  gdi::HDC dc = gdi::CreateSurfaceDC(surface);
  const std::vector<gdi::POINT> pts = {{2, 2},  {30, 2},  {30, 30}, {2, 30},   // outer
                                       {10, 10}, {20, 10}, {20, 20}, {10, 20},  // island
                                       {33, 33}, {38, 33}, {38, 38}, {33, 38}};  // apart
  std::vector<gdi::POINT> scratch;
  pictor::FillRings(dc, pts, {4, 4, 4}, gdi::RGB(0, 0, 255), scratch);
  const gdi::COLORREF blue = gdi::RGB(0, 0, 255), white = gdi::RGB(255, 255, 255);
  EXPECT_EQ(gdi::GetPixel(dc, 5, 5), blue);
  EXPECT_EQ(gdi::GetPixel(dc, 15, 15), white);   // the island
  EXPECT_EQ(gdi::GetPixel(dc, 35, 35), blue);    // the third ring
  EXPECT_EQ(gdi::GetPixel(dc, 32, 20), white);   // between the rings
  // Along the joining edges from (2, 2) to (10, 10) and (33, 33): outside any ring stays white
  // and inside stays filled.
  EXPECT_EQ(gdi::GetPixel(dc, 6, 6), blue);
  EXPECT_EQ(gdi::GetPixel(dc, 31, 31), white);
  EXPECT_EQ(gdi::GetPixel(dc, 12, 12), white);
  gdi::DeleteDC(dc);
  EXPECT_EQ(gdi::LiveObjectCount(), 0);
}

}  // namespace

namespace {

// Unicode text: TextOutW draws ASCII exactly as TextOutA does, and a character outside
// Windows-1252 as itself, not as the "?" of the code page.
TEST(NewerUnicodeText, TextOutWDrawsCharactersBeyondTheCodePage) {
  auto draw = [](auto&& out) {
    auto surface = std::make_shared<gdi::RasterSurface>(60, 30, gdi::RGB(255, 255, 255));
    gdi::HDC dc = gdi::CreateSurfaceDC(surface);
    const gdi::HFONT font = gdi::CreateFontA(20, 0, 0, 0, 100, 0, 0, 0, 0, 6, 0, 2, 0, "Arial");
    const gdi::HGDIOBJ old = gdi::SelectObject(dc, font);
    out(dc);
    std::vector<gdi::COLORREF> px;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) px.push_back(gdi::GetPixel(dc, x, y));
    gdi::SelectObject(dc, old);
    gdi::DeleteObject(font);
    gdi::DeleteDC(dc);
    return px;
  };
  const auto a = draw([](gdi::HDC dc) { gdi::TextOutA(dc, 2, 2, "Ab", 2); });
  const auto w = draw([](gdi::HDC dc) { gdi::TextOutW(dc, 2, 2, u"Ab", 2); });
  EXPECT_EQ(a, w);
  const auto q = draw([](gdi::HDC dc) { gdi::TextOutA(dc, 2, 2, "?", 1); });
  const auto omega = draw([](gdi::HDC dc) { gdi::TextOutW(dc, 2, 2, u"\u03A9", 1); });
  EXPECT_NE(q, omega);
  EXPECT_NE(omega, draw([](gdi::HDC) {}));
}

}  // namespace
