// BooleanOp on region sets made from the input, with the area identities as the oracle:
//   area(A ∪ B) + area(A ∩ B) = area(A) + area(B),   area(A − B) = area(A) − area(A ∩ B),
//   area(A xor B) = area(A ∪ B) − area(A ∩ B),       0 <= area(A ∩ B) <= min(area A, area B).
// A and B are each the union, computed by BooleanOp itself, of one to four rings, so that
// they are well-formed sets whatever the rings do. The first byte picks the rings:
//   0: axis-parallel boxes on a 12-step grid (shared edges and corners; every crossing is a
//      grid point, so the identities hold exactly),
//   1: star-shaped rings at a scale the input picks (1 to 2^40 grid units a step), where a
//      rounded crossing moves an edge by at most half a unit (the identities then hold within
//      a bound of the rings' perimeters),
//   2: arbitrary, self-crossing rings on a small grid: only well-formed results are checked.
// Every result must pass ValidateRegionSet.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/geometry.h"
#include "triangulation/polygon/polygon.h"

namespace {

using trivola::ClipOperation;
using trivola::Int128;
using trivola::RegionSet;

constexpr std::size_t kMaxInput = 1024;

struct Owned {
  RegionSet s;
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { trivola::Free(s); }
};

// The rings of the current input, operand by operand, for the report of a finding.
std::vector<std::pair<char, fuzz::IRing>> gRings;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "boolean_op_fuzz: %s\n", what.c_str());
  for (const auto& [operand, ring] : gRings) {
    std::fprintf(stderr, "  %c:", operand);
    for (const auto& p : ring) std::fprintf(stderr, " %lld,%lld", static_cast<long long>(p.x), static_cast<long long>(p.y));
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

void Check(const RegionSet& s, const char* name) {
  const std::string problem = trivola::ValidateRegionSet(s);
  if (!problem.empty()) Fail(std::string(name) + ": " + problem);
}

// The ring as a set of its own (made counter-clockwise); empty when its area is 0.
RegionSet RingSet(const fuzz::IRing& ring) {
  RegionSet s;
  trivola::Contour* c = nullptr;
  for (const auto& p : ring) c = trivola::AddPoint(c, p.x, p.y, 0.0);
  if (c == nullptr) return s;
  if (!trivola::Orientation(*c)) {
    trivola::FreeContour(c);
    return s;
  }
  if (!c->positive) trivola::Reverse(*c);
  if (trivola::AddContour(s, c) != trivola::pcOk) Fail("a positive ring was refused");
  return s;
}

double Perimeter(const RegionSet& s) {
  double sum = 0.0;
  if (s.head == nullptr) return sum;
  const trivola::Region* r = s.head;
  do {
    for (const trivola::Contour* c = r->contours; c != nullptr; c = c->nextContour) {
      const trivola::ContourNode* n = c->head;
      do {
        sum += std::hypot(static_cast<double>(n->next->x - n->x), static_cast<double>(n->next->y - n->y));
        n = n->next;
      } while (n != c->head);
    }
    r = r->next;
  } while (r != s.head);
  return sum;
}

int Op(const RegionSet& a, ClipOperation op, const RegionSet& b, RegionSet& out, bool anyCode) {
  const int code = trivola::BooleanOp(a, op, b, out);
  if (code != trivola::pcOk && !(anyCode && code == trivola::pcNoOuter))
    Fail("BooleanOp (operation " + std::to_string(static_cast<int>(op)) + ") returned code " +
         std::to_string(code));
  Check(out, "result");
  return code;
}

// The union of one to four rings of the chosen kind.
void MakeOperand(fuzz::Bytes& in, int kind, std::int64_t step, char name, RegionSet& out) {
  const int rings = 1 + in.U8() % 4;
  for (int k = 0; k < rings && !in.Empty(); ++k) {
    fuzz::IRing ring;
    if (kind == 0) {
      const std::int64_t x0 = in.U8() % 12, y0 = in.U8() % 12;
      const std::int64_t x1 = x0 + 1 + in.U8() % 6, y1 = y0 + 1 + in.U8() % 6;
      ring = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else if (kind == 1) {
      const std::int64_t cx = (in.U8() % 16) * step, cy = (in.U8() % 16) * step;
      ring = fuzz::StarRing(in, cx, cy, (2 + in.U8() % 10) * step);
    } else {
      ring = fuzz::RawRing(in, 12, 1);
    }
    // Rounding can fold a small star; the identities are checked on simple rings only.
    if (kind == 1 && !fuzz::IsSimple(ring)) continue;
    gRings.emplace_back(name, ring);
    Owned single;
    single.s = RingSet(ring);
    Owned merged;
    Op(out, trivola::opUnion, single.s, merged.s, kind == 2);
    trivola::Free(out);
    out = merged.s;
    merged.s = RegionSet{};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return -1;
  fuzz::Bytes in(data, size);
  const int kind = in.U8() % 3;
  const std::int64_t step = kind == 1 ? std::int64_t{1} << (in.U8() % 41) : 1;
  Owned a, b;
  gRings.clear();
  MakeOperand(in, kind, step, 'A', a.s);
  MakeOperand(in, kind, step, 'B', b.s);
  Owned u, i, d, x;
  const bool anyCode = kind == 2;
  Op(a.s, trivola::opUnion, b.s, u.s, anyCode);
  Op(a.s, trivola::opIntersection, b.s, i.s, anyCode);
  Op(a.s, trivola::opDifference, b.s, d.s, anyCode);
  Op(a.s, trivola::opXor, b.s, x.s, anyCode);
  if (kind == 2) return 0;

  const Int128 areaA = trivola::TwiceArea(a.s), areaB = trivola::TwiceArea(b.s);
  const Int128 areaU = trivola::TwiceArea(u.s), areaI = trivola::TwiceArea(i.s);
  const Int128 areaD = trivola::TwiceArea(d.s), areaX = trivola::TwiceArea(x.s);
  // Twice the area moved by rounding crossings: each moves a node by at most 0.71 units
  // along edges whose lengths add up to at most twice the operands' perimeters.
  const double slack = kind == 0 ? 0.0 : 8.0 * (Perimeter(a.s) + Perimeter(b.s)) + 8.0;
  auto near = [slack](Int128 left, Int128 right) {
    const Int128 gap = left > right ? left - right : right - left;
    return static_cast<double>(gap) <= slack;
  };
  if (areaA < 0 || areaB < 0 || areaU < 0 || areaI < 0 || areaD < 0 || areaX < 0)
    Fail("a negative area");
  if (!near(areaU + areaI, areaA + areaB)) Fail("area(A u B) + area(A n B) != area(A) + area(B)");
  if (!near(areaD, areaA - areaI)) Fail("area(A - B) != area(A) - area(A n B)");
  if (!near(areaX, areaU - areaI)) Fail("area(A xor B) != area(A u B) - area(A n B)");
  if (static_cast<double>(areaI) > static_cast<double>(areaA < areaB ? areaA : areaB) + slack)
    Fail("area(A n B) exceeds an operand's area");
  return 0;
}
