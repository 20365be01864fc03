// Seidel's polygon triangulator on rings made from the input. The first byte picks the ring
// (bit 0: star-shaped around the origin, else arbitrary points on a small grid, where
// collinear runs, shared x values and self-crossings are common) and seeds the insertion
// order. Oracle for a simple counter-clockwise polygon of n points: the run succeeds with
// n - 2 counter-clockwise triangles whose areas add up exactly to the polygon's. Any other
// ring may fail, but every index it returns lies in the point list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/geometry.h"
#include "platform/crt/crt.h"
#include "triangulation/modes/seidel.h"

namespace {

constexpr std::size_t kMaxInput = 512;

[[noreturn]] void Fail(const char* what, const fuzz::IRing& ring) {
  std::fprintf(stderr, "seidel_fuzz: %s; polygon of %zu points:\n", what, ring.size());
  for (const auto& p : ring) std::fprintf(stderr, "  %lld %lld\n", static_cast<long long>(p.x), static_cast<long long>(p.y));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return -1;
  fuzz::Bytes in(data, size);
  const std::uint8_t head = in.U8();
  fuzz::IRing ring;
  if ((head & 1) != 0) {
    ring = fuzz::StarRing(in, 0, 0, 40 + in.U8() * 4);
  } else {
    const int n = 3 + in.U8() % 40;
    for (int k = 0; k < n; ++k) ring.push_back({in.U8() % 24, in.U8() % 24});
  }
  // No repeated consecutive points (including the closing pair), counter-clockwise.
  fuzz::IRing clean;
  for (const auto& p : ring)
    if (clean.empty() || clean.back().x != p.x || clean.back().y != p.y) clean.push_back(p);
  while (clean.size() > 1 && clean.front().x == clean.back().x && clean.front().y == clean.back().y)
    clean.pop_back();
  if (clean.size() < 3) return -1;
  if (fuzz::TwiceArea(clean) < 0) {
    for (std::size_t i = 0, j = clean.size() - 1; i < j; ++i, --j) std::swap(clean[i], clean[j]);
  }
  const bool simple = fuzz::IsSimple(clean);

  std::vector<trivola::seidel::Point> points;
  for (const auto& p : clean) points.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  crt::srand(head >> 1);
  const std::vector<int> order = trivola::seidel::RandomOrder(static_cast<int>(points.size()));
  std::vector<trivola::seidel::Triangle> triangles;
  const auto result = trivola::seidel::Triangulate(points, order, triangles);

  const int n = static_cast<int>(clean.size());
  fuzz::Wide sum = 0;
  for (const auto& t : triangles) {
    for (int v : {t.a, t.b, t.c})
      if (v < 0 || v >= n) Fail("a triangle index outside the point list", clean);
    const fuzz::Wide twice = fuzz::Cross(clean[static_cast<std::size_t>(t.a)], clean[static_cast<std::size_t>(t.b)],
                                         clean[static_cast<std::size_t>(t.c)]);
    if (simple && twice < 0) Fail("a clockwise triangle", clean);
    sum += twice;
  }
  if (!simple) return 0;
  if (result != trivola::seidel::Result::ok) Fail("a simple polygon was refused", clean);
  if (static_cast<int>(triangles.size()) != n - 2) Fail("not n - 2 triangles", clean);
  if (sum != fuzz::TwiceArea(clean)) Fail("the triangle areas do not add up to the polygon's", clean);
  return 0;
}
