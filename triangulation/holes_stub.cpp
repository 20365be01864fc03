// Stand-in for the hole steps in a build without the hole module: carves nothing.
#include "triangulation/holes.h"

namespace trivola {

void RunHoleSteps(CTriangulation& /*model*/) {}

}  // namespace trivola
