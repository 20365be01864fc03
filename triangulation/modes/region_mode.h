// Helpers of the per-region mode, exposed for tests.
#pragma once

#include <vector>

#include "triangulation/trivola.h"

namespace trivola {

// Height of v from the edge of the outer outline it lies on (|Orient(v, q, r)| < 0.5, the
// unnormalised value, so longer edges accept points farther from their line), interpolated
// along x, or along y on an edge with q.x = r.x. Returns fallback when no edge qualifies.
double InterpolateOnOutline(const CVertex& v, const std::vector<CVertex>& outline, double fallback);

}  // namespace trivola
