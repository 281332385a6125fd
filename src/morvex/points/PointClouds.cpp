// Point clouds: a cloud's points, colours and extent, and cloud-valued properties.

#include "morvex/points/PointClouds.h"

#include "morvex/Arrays.h"
#include "morvex/Values.h"
#include "morvex/catalogue/point_clouds_services.h"
#include "morvex/catalogue/point_clouds_tags.h"
#include "morvex/catalogue/properties_services.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"
#include "morvex/properties/Properties.h"

namespace vx::morvex {

namespace {

// The box over the points of a cloud; state 0 while it has none.
MvxBox3 pointsBox(int64_t Acloud) {
    MvxBox3 box{};
    for (const MvxPoint3& p : cloudPoints(Acloud))
        widenBox3(box, p);
    return box;
}

} // namespace

std::vector<MvxPoint3> cloudPoints(int64_t Acloud) {
    const int64_t points = getAttrRef(Acloud, "Points");
    auto array = valueOf<TMvxPointD3Array>(points);
    mvx_Release(points);
    return array ? array->items() : std::vector<MvxPoint3>{};
}

std::vector<int32_t> cloudColours(int64_t Acloud) {
    const int64_t colours = getAttrRef(Acloud, CLOUD_COLOURS);
    auto array = valueOf<TMvxArrayInt32>(colours);
    mvx_Release(colours);
    return array ? array->items() : std::vector<int32_t>{};
}

MvxRef cloudBox(MvxRef Aself) {
    return newBox3(pointsBox(Aself));
}

MvxRef propertiesGetCloud(MvxRef Aself, uint32_t Aproperty) {
    return getAttrRef(Aself, cloudPropertyKey(Aproperty).c_str());
}

void propertiesSetCloud(MvxRef Aself, uint32_t Aproperty, MvxRef AnewValue) {
    const bool cloud = AnewValue != 0 && mvx_IsType(AnewValue, MVX_CLASS_TCloud) != 0;
    auto self = genericOf(Aself);
    const TPropertyInfo* declared = self ? propertyNumbered(self->classTag(), Aproperty) : nullptr;
    // A declared cloud property is written like every property, with its events.
    if (declared && declared->kind == PROPERTY_CLOUD && cloudPropertyKey(Aproperty) == declared->name)
        writePropertyRef(*self, *declared, cloud ? AnewValue : 0);
    else
        setAttrRef(Aself, cloudPropertyKey(Aproperty).c_str(), cloud ? AnewValue : 0);
    // A cloud access selects from the cloud it views: a new one changes the selection.
    if (cloudPropertyKey(Aproperty) == CLOUD_VIEWED)
        cloudAccessChanged(Aself);
}

} // namespace vx::morvex
