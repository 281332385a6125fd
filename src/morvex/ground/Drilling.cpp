// What a drilling computes: whether it has a date, and its move through a transformer.

#include <cmath>

#include "morvex/HandleTable.h"
#include "morvex/catalogue/ground_services.h"
#include "morvex/transformers/Transformers.h"

namespace vx::morvex {

namespace {

constexpr const char* POSITION = "Position";
constexpr const char* DIRECTION = "Direction";

// The 3-D point or vector (read by Aread) the object keeps under Akey, zero when unset.
MvxPoint3 pointAttr(const TMvxGenericObject& Aobject, const char* Akey, const MvxPoint3* (*Aread)(MvxRef)) {
    const int64_t ref = Aobject.getRef(Akey);
    const MvxPoint3* value = Aread(ref);
    const MvxPoint3 point = value ? *value : MvxPoint3{0, 0, 0};
    mvx_Release(ref);
    return point;
}

} // namespace

int32_t drillingHasDate(MvxRef Aself) {
    return hasAttrRef(Aself, "Date");
}

void drillingTransform(MvxRef Aself, MvxRef Atransformer) {
    auto drilling = genericOf(Aself);
    if (!drilling)
        return;
    // The direction turns as the point one direction ahead of the position moves relative
    // to the position; its length stays.
    const MvxPoint3 p = pointAttr(*drilling, POSITION, mvx_Point3_Read);
    const MvxPoint3 d = pointAttr(*drilling, DIRECTION, mvx_Vector3_Read);
    double xyz[6] = {p.x, p.y, p.z, p.x + d.x, p.y + d.y, p.z + d.z};
    if (!transformPoints(Atransformer, 2, xyz))
        return;
    drilling->adoptRef(POSITION, mvx_Point3_Create(xyz[0], xyz[1], xyz[2]));
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const double tx = xyz[3] - xyz[0], ty = xyz[4] - xyz[1], tz = xyz[5] - xyz[2];
    const double turned = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (drilling->hasAttribute(DIRECTION) && turned > 0)
        drilling->adoptRef(
            DIRECTION, mvx_Vector3_Create(tx / turned * length, ty / turned * length, tz / turned * length));
}

} // namespace vx::morvex
