#include "core/UUtils2d.h"

#include "core/UUtils3d.h"

namespace vx {

void multiply2d(const TFloat2d& Av, const TFloat3d& Af, TFloat2d& Ar) {
    Ar.init(Av.x * Af.x, Av.y * Af.y);
}

} // namespace vx
