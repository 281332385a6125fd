// Binding methods written by hand beside the generated ones.

#include "engine/MorvexBinding.h"

namespace vx {

// Readers of long chains take the coordinates straight into their own point memory: the
// engine writes x, y and z there, and no value handle is made per point.
void TPolyline3D::GetRawPointAt(int64_t ApointXYZ, int32_t Aindex) const {
    mvxg_TPolyline3D_GetRawPointAt(m_classID, ApointXYZ, Aindex);
}

} // namespace vx
