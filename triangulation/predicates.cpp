// Exact in-circle sign by floating-point expansions: every quantity is kept as a sum of
// non-overlapping doubles (smallest first), built with error-free sums and products, so the
// determinant's sign is that of its largest component. Only reached when the double
// evaluation lies within its error bound, so the cost of the growing expansions is rare.
#include <cmath>
#include <vector>

#include "triangulation/predicates.h"

namespace trivola {
namespace {

using Expansion = std::vector<double>;

// a + b = sum + error exactly.
void TwoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  error = (a - aVirtual) + (b - bVirtual);
}

// Adds b to e (non-overlapping, increasing magnitude); zero components are dropped.
Expansion Grow(const Expansion& e, double b) {
  Expansion out;
  out.reserve(e.size() + 1);
  double q = b;
  for (double component : e) {
    double sum, error;
    TwoSum(q, component, sum, error);
    if (error != 0.0) out.push_back(error);
    q = sum;
  }
  if (q != 0.0 || out.empty()) out.push_back(q);
  return out;
}

Expansion Sum(Expansion e, const Expansion& f) {
  for (double component : f) e = Grow(e, component);
  return e;
}

Expansion Scale(const Expansion& e, double b) {
  Expansion out;
  for (double component : e) {
    const double product = component * b;
    const double error = std::fma(component, b, -product);
    out = Grow(out, error);
    out = Grow(out, product);
  }
  return out;
}

Expansion Product(const Expansion& e, const Expansion& f) {
  Expansion out;
  for (double component : f) out = Sum(out, Scale(e, component));
  return out;
}

Expansion Negate(Expansion e) {
  for (double& component : e) component = -component;
  return e;
}

// a - b exactly, as a two-component expansion.
Expansion Difference(double a, double b) {
  double sum, error;
  TwoSum(a, -b, sum, error);
  return Grow(Expansion{error}, sum);
}

double Largest(const Expansion& e) {
  for (auto it = e.rbegin(); it != e.rend(); ++it) {
    if (*it != 0.0) return *it;
  }
  return 0.0;
}

}  // namespace

double InCircleExact(const CVertex& a, const CVertex& b, const CVertex& c, const CVertex& p) {
  // Expansions of infinities or NaNs never shrink (their error terms are NaN, never zero), so
  // non-finite or overflowing input gets no answer but "cocircular".
  for (const CVertex* v : {&a, &b, &c}) {
    const double dx = v->x - p.x, dy = v->y - p.y;
    if (!(std::fabs(dx) < 1e70 && std::fabs(dy) < 1e70)) return 0.0;
  }
  const Expansion ax = Difference(a.x, p.x), ay = Difference(a.y, p.y);
  const Expansion bx = Difference(b.x, p.x), by = Difference(b.y, p.y);
  const Expansion cx = Difference(c.x, p.x), cy = Difference(c.y, p.y);
  auto cross = [](const Expansion& ux, const Expansion& uy, const Expansion& wx, const Expansion& wy) {
    return Sum(Product(ux, wy), Negate(Product(uy, wx)));
  };
  auto lift = [](const Expansion& ux, const Expansion& uy) {
    return Sum(Product(ux, ux), Product(uy, uy));
  };
  const Expansion det = Sum(Sum(Product(lift(ax, ay), cross(bx, by, cx, cy)),
                                Product(lift(bx, by), cross(cx, cy, ax, ay))),
                            Product(lift(cx, cy), cross(ax, ay, bx, by)));
  return Largest(det);
}

}  // namespace trivola
