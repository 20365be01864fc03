// Benchmarks of the polygon module and the polygon triangulator against peers from Debian:
//   - union of 1 000 overlapping 20-gons: BooleanOp one by one (as the hole merge runs) and
//     pairwise, Clipper in one pass, GEOS's cascaded union;
//   - a 10 000-vertex polygon minus 100 holes: one BooleanOp, Clipper, GEOS;
//   - a 9 999-point simple polygon: the Seidel triangulator, CGAL's constrained Delaunay
//     triangulation of the same outline;
//   - a whole run of 40 000 shots with one hole over most of the terrain.
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/modes/seidel.h"
#include "triangulation/polygon/polygon.h"
#include "triangulation/trivola.h"

namespace {

using trivola::RegionSet;

// Coordinates are integers. A Ring of these does not repeat its first point at the end; code that
// needs a closed ring adds that itself.
struct Pt {
  std::int64_t x, y;
};
using Ring = std::vector<Pt>;

// A star-shaped ring (simple, counter-clockwise) of n points.
Ring Star(std::mt19937& rng, int n, double cx, double cy, double r) {
  std::uniform_real_distribution<double> rad(0.6 * r, r);
  Ring ring;
  for (int k = 0; k < n; ++k) {
    // The angle grows with k and each vertex lies on its own ray from the centre, which keeps the
    // ring from crossing itself. With n = 20 the rays are 18 degrees apart, with radii from 0.6 r
    // to r.
    const double a = 2 * M_PI * k / n, rr = rad(rng);
    ring.push_back({static_cast<std::int64_t>(cx + rr * std::cos(a)), static_cast<std::int64_t>(cy + rr * std::sin(a))});
  }
  return ring;
}

// The caller owns the set and must release it with Free. Rings must not be empty, since the
// contour pointer stays null until the first point is added. Callers with many rings build one set
// per ring and unite them with BooleanOp.
RegionSet SetOf(const std::vector<Ring>& rings) {
  RegionSet s;
  for (const Ring& r : rings) {
    trivola::Contour* c = nullptr;
    for (const Pt& p : r) c = trivola::AddPoint(c, p.x, p.y, 1.0);
    trivola::Orientation(*c);
    // Brings each contour to the positive orientation before it joins the set; the flag is read
    // only after Orientation has run.
    if (!c->positive) trivola::Reverse(*c);
    trivola::AddContour(s, c);
  }
  return s;
}

ClipperLib::Paths ClipperPaths(const std::vector<Ring>& rings) {
  ClipperLib::Paths paths;
  for (const Ring& r : rings) {
    ClipperLib::Path p;
    for (const Pt& q : r) p.push_back(ClipperLib::IntPoint(q.x, q.y));
    paths.push_back(p);
  }
  return paths;
}

double ClipperArea(const ClipperLib::Paths& paths) {
  double a = 0;
  // Clipper's area is signed and hole contours run the other way, so the sum is the net area: an
  // outline of 100 with a hole of 20 gives 100 - 20 = 80.
  for (const auto& p : paths) a += ClipperLib::Area(p);
  return a;
}

// Owns the GEOS context that every geometry is made in. Geometries have to be destroyed before it,
// so the benchmarks declare it first and free their geometries before returning.
struct Geos {
  GEOSContextHandle_t ctx = GEOS_init_r();
  ~Geos() { GEOS_finish_r(ctx); }
  GEOSGeometry* Polygon(const Ring& r) const {
    // GEOS wants a closed ring, so there is one coordinate more than points. For 20 points the
    // index i = 20 wraps to point 0.
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(r.size() + 1), 2);
    for (size_t i = 0; i <= r.size(); ++i)
      GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), static_cast<double>(r[i % r.size()].x),
                           static_cast<double>(r[i % r.size()].y));
    // The linear ring takes over the sequence and the polygon takes over the ring; only the
    // polygon is left for the caller to destroy.
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
  }
  GEOSGeometry* Collection(const std::vector<Ring>& rings) const {
    std::vector<GEOSGeometry*> g;
    for (const Ring& r : rings) g.push_back(Polygon(r));
    // The collection takes over the polygons but not the pointer array, so destroying it frees
    // them all.
    return GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, g.data(), static_cast<unsigned>(g.size()));
  }
};

std::vector<Ring> OverlappingPolygons() {
  // A fixed seed gives every union benchmark the same 1000 rings, so their area counters can be
  // compared.
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> pos(0, 2.0e6);
  std::vector<Ring> rings;
  for (int k = 0; k < 1000; ++k) rings.push_back(Star(rng, 20, pos(rng), pos(rng), 6.0e4));
  return rings;
}

// Consumes the sets it is given: every input is freed or passed on, and the caller frees the
// result. Each round halves the count, 1000, 500, 250, 125, 63 and so on to 1, which takes ten
// rounds and keeps the operands of the early unions small.
RegionSet UnionPairwise(std::vector<RegionSet> sets) {
  while (sets.size() > 1) {
    std::vector<RegionSet> next;
    for (size_t i = 0; i + 1 < sets.size(); i += 2) {
      RegionSet u;
      trivola::BooleanOp(sets[i], trivola::opUnion, sets[i + 1], u);
      trivola::Free(sets[i]);
      trivola::Free(sets[i + 1]);
      next.push_back(u);
    }
    // With an odd count the last set moves on unmerged: 125 sets give 62 unions and one carried
    // over, 63 in all.
    if (sets.size() % 2 == 1) next.push_back(sets.back());
    sets.swap(next);
  }
  return sets.empty() ? RegionSet() : sets[0];
}

void BM_Union1000_BooleanOpOneByOne(benchmark::State& state) {
  const auto rings = OverlappingPolygons();
  std::vector<RegionSet> sets;
  // Built once outside the timing, as the loop below only reads these sets and frees nothing but
  // its accumulator.
  for (const Ring& r : rings) sets.push_back(SetOf({r}));
  for (auto _ : state) {
    RegionSet acc;
    for (const RegionSet& s : sets) {
      RegionSet next;
      trivola::BooleanOp(acc, trivola::opUnion, s, next);
      // The old accumulator is an input of the union, so it can be freed only after the result is
      // in next. Then acc takes over that result, and next is not freed itself.
      trivola::Free(acc);
      acc = next;
    }
    state.counters["area"] = static_cast<double>(trivola::TwiceArea(acc)) / 2;
    trivola::Free(acc);
  }
  for (RegionSet& s : sets) trivola::Free(s);
}
BENCHMARK(BM_Union1000_BooleanOpOneByOne)->Unit(benchmark::kMillisecond);

void BM_Union1000_BooleanOpPairwise(benchmark::State& state) {
  const auto rings = OverlappingPolygons();
  for (auto _ : state) {
    std::vector<RegionSet> sets;
    // Rebuilt in every iteration because UnionPairwise frees its inputs, so the time includes
    // building the sets, unlike in the one-by-one run.
    for (const Ring& r : rings) sets.push_back(SetOf({r}));
    RegionSet u = UnionPairwise(std::move(sets));
    state.counters["area"] = static_cast<double>(trivola::TwiceArea(u)) / 2;
    trivola::Free(u);
  }
}
BENCHMARK(BM_Union1000_BooleanOpPairwise)->Unit(benchmark::kMillisecond);

void BM_Union1000_Clipper(benchmark::State& state) {
  const auto paths = ClipperPaths(OverlappingPolygons());
  for (auto _ : state) {
    ClipperLib::Clipper c;
    c.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    // All rings turn the same way, so an area covered twice has winding 2 and stays filled under
    // the non-zero rule. The even-odd rule would cut it out.
    c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    state.counters["area"] = ClipperArea(out);
  }
}
BENCHMARK(BM_Union1000_Clipper)->Unit(benchmark::kMillisecond);

void BM_Union1000_Geos(benchmark::State& state) {
  Geos geos;
  const auto rings = OverlappingPolygons();
  for (auto _ : state) {
    GEOSGeometry* all = geos.Collection(rings);
    GEOSGeometry* u = GEOSUnaryUnion_r(geos.ctx, all);
    double area = 0;
    GEOSArea_r(geos.ctx, u, &area);
    state.counters["area"] = area;
    // The union is a new geometry, separate from the collection, so both are destroyed in each
    // iteration.
    GEOSGeom_destroy_r(geos.ctx, u);
    GEOSGeom_destroy_r(geos.ctx, all);
  }
}
BENCHMARK(BM_Union1000_Geos)->Unit(benchmark::kMillisecond);

// A 10 000-vertex outline and 100 holes, some inside, some across its edge.
void MinusHoles(std::vector<Ring>& outer, std::vector<Ring>& holes) {
  std::mt19937 rng(2);
  outer = {Star(rng, 10000, 0, 0, 1.0e7)};
  // The outline's radius varies between 6.0e6 and 1.0e7. A hole centred at 3.0e6 lies well inside,
  // while one near 9.5e6 can meet the jagged edge.
  std::uniform_real_distribution<double> angle(0, 2 * M_PI), rad(2.0e6, 9.5e6);
  for (int k = 0; k < 100; ++k) {
    const double a = angle(rng), r = rad(rng);
    holes.push_back(Star(rng, 16, r * std::cos(a), r * std::sin(a), 4.0e5));
  }
}

void BM_MinusHoles_BooleanOp(benchmark::State& state) {
  std::vector<Ring> outer, holes;
  MinusHoles(outer, holes);
  RegionSet a = SetOf(outer);
  // The holes as one set of 100 regions (their union, as the hole merge would give).
  std::vector<RegionSet> parts;
  for (const Ring& h : holes) parts.push_back(SetOf({h}));
  // The holes may overlap one another. Merging them before the loop leaves only the difference in
  // the timing.
  RegionSet b = UnionPairwise(std::move(parts));
  for (auto _ : state) {
    RegionSet r;
    trivola::BooleanOp(a, trivola::opDifference, b, r);
    state.counters["area"] = static_cast<double>(trivola::TwiceArea(r)) / 2;
    trivola::Free(r);
  }
  trivola::Free(a);
  trivola::Free(b);
}
BENCHMARK(BM_MinusHoles_BooleanOp)->Unit(benchmark::kMillisecond);

void BM_MinusHoles_Clipper(benchmark::State& state) {
  std::vector<Ring> outer, holes;
  MinusHoles(outer, holes);
  // Clipper gets the holes unmerged and resolves their overlaps inside the timed call, whereas the
  // BooleanOp and GEOS runs unite them beforehand.
  const auto subject = ClipperPaths(outer), clip = ClipperPaths(holes);
  for (auto _ : state) {
    ClipperLib::Clipper c;
    c.AddPaths(subject, ClipperLib::ptSubject, true);
    c.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    state.counters["area"] = ClipperArea(out);
  }
}
BENCHMARK(BM_MinusHoles_Clipper)->Unit(benchmark::kMillisecond);

void BM_MinusHoles_Geos(benchmark::State& state) {
  Geos geos;
  std::vector<Ring> outer, holes;
  MinusHoles(outer, holes);
  GEOSGeometry* a = geos.Polygon(outer[0]);
  GEOSGeometry* coll = geos.Collection(holes);
  GEOSGeometry* b = GEOSUnaryUnion_r(geos.ctx, coll);
  for (auto _ : state) {
    GEOSGeometry* r = GEOSDifference_r(geos.ctx, a, b);
    double area = 0;
    GEOSArea_r(geos.ctx, r, &area);
    state.counters["area"] = area;
    GEOSGeom_destroy_r(geos.ctx, r);
  }
  GEOSGeom_destroy_r(geos.ctx, a);
  GEOSGeom_destroy_r(geos.ctx, b);
  // The unary union did not take over the collection, so it still has to be destroyed here.
  GEOSGeom_destroy_r(geos.ctx, coll);
}
BENCHMARK(BM_MinusHoles_Geos)->Unit(benchmark::kMillisecond);

std::vector<trivola::seidel::Point> BigPolygon() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> rad(0.5, 1.0);
  std::vector<trivola::seidel::Point> p;
  // One point below the triangulator's segment limit; a closed outline has as many segments as
  // points.
  const int n = trivola::seidel::kMaxSegments - 1;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n, r = 1000.0 * rad(rng);
    p.push_back({612000.0 + r * std::cos(a), 5441000.0 + r * std::sin(a)});
  }
  return p;
}

void BM_Polygon9999_Seidel(benchmark::State& state) {
  const auto p = BigPolygon();
  std::vector<trivola::seidel::Triangle> tris;
  crt::srand(1);
  for (auto _ : state) {
    const auto order = trivola::seidel::RandomOrder(static_cast<int>(p.size()));
    const auto result = trivola::seidel::Triangulate(p, order, tris);
    // Keeps the compiler from dropping the result as unused.
    benchmark::DoNotOptimize(result);
    state.counters["triangles"] = static_cast<double>(tris.size());
  }
}
BENCHMARK(BM_Polygon9999_Seidel)->Unit(benchmark::kMillisecond);

void BM_Polygon9999_CgalCdt(benchmark::State& state) {
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K>;
  const auto p = BigPolygon();
  std::vector<K::Point_2> pts;
  for (const auto& q : p) pts.emplace_back(q.x, q.y);
  for (auto _ : state) {
    Cdt cdt;
    // The last argument closes the polyline with a constraint from the last point back to the
    // first.
    cdt.insert_constraint(pts.begin(), pts.end(), true);
    // Counts all finite faces, which cover the convex hull and so include those outside the
    // outline. The polygon alone, with 9999 points, splits into 9997 triangles, so the two
    // counters are not meant to match.
    state.counters["faces"] = static_cast<double>(cdt.number_of_faces());
  }
}
BENCHMARK(BM_Polygon9999_CgalCdt)->Unit(benchmark::kMillisecond);

// A terrain of 40 000 shots with one hole over most of it: the carving and its flood over
// tens of thousands of triangles (iterative, so the depth of the flood is no concern).
void BM_CarveLargeHole(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "bench-trivola-holes").string();
  std::filesystem::create_directories(dir);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> pos(0, 1000);
  {
    // The enclosing block closes both streams, so the files are fully written before the first run
    // reads them.
    std::ofstream v(dir + "/v.txt");
    for (int k = 0; k < 40000; ++k) v << pos(rng) << ' ' << pos(rng) << " 100\n";
    std::ofstream o(dir + "/o.txt");
    // Runs to 200 inclusive so that the last point repeats the first and closes the ring. The
    // circle of radius 450 covers about 64% of the 1000 x 1000 square, or some 25 000 of the
    // shots.
    for (int k = 0; k <= 200; ++k) {
      const double a = 2 * M_PI * k / 200;
      o << 500 + 450 * std::cos(a) << ' ' << 500 + 450 * std::sin(a) << " 100 Hole1\n";
    }
  }
  for (auto _ : state) {
    crt::pin_time(1);
    // The call works from file paths, so reading the inputs is part of the measured time.
    const int n = TriangulateIt((dir + "/v.txt").c_str(), (dir + "/o.txt").c_str(), (dir + "/vo.txt").c_str(), "",
                                (dir + "/to.txt").c_str(), 0);
    state.counters["triangles"] = n;
  }
  // Ends the pinning done in the loop, so that it does not carry over to whatever runs next in
  // this process.
  crt::pin_time(std::nullopt);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CarveLargeHole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
