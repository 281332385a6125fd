// Point clouds for real as far as the program reads them: a cloud's extent over its points,
// an access object's extent through the cloud it views, and cloud-valued properties.

#include "morvex/points/PointClouds.h"

#include <algorithm>

#include "morvex/catalogue/point_clouds_services.h"
#include "morvex/catalogue/point_clouds_tags.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

namespace {

MvxRef newBox(const MvxBox3& Abox) {
    const MvxRef handle = mvx_Box3_Create();
    mvx_Box3_Fill(handle, &Abox);
    return handle;
}

// The box over the points of a cloud; state 0 while it has none.
MvxBox3 pointsBox(int64_t Acloud) {
    MvxBox3 box{};
    for (const MvxPoint3& p : cloudPoints(Acloud)) {
        if (box.state == 0) {
            box = MvxBox3{p.x, p.x, p.y, p.y, p.z, p.z, 1};
            continue;
        }
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
        box.minZ = std::min(box.minZ, p.z);
        box.maxZ = std::max(box.maxZ, p.z);
    }
    return box;
}

} // namespace

std::vector<MvxPoint3> cloudPoints(int64_t Acloud) {
    std::vector<MvxPoint3> out;
    auto cloud = genericOf(Acloud);
    if (!cloud)
        return out;
    const int64_t points = cloud->getRef("Points");
    const int32_t count = points != 0 ? mvx_Array_Size(points) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const MvxRef handle = mvx_PointD3Array_GetAt(points, i);
        out.push_back(*mvx_Point3_Read(handle));
        mvx_Release(handle);
    }
    mvx_Release(points);
    return out;
}

MvxRef cloudBox(MvxRef Aself) {
    return newBox(pointsBox(Aself));
}

MvxRef cloudAccessBox(MvxRef Aself) {
    const int64_t cloud = getAttrRef(Aself, CLOUD_VIEWED);
    const MvxBox3 box = pointsBox(cloud);
    mvx_Release(cloud);
    return newBox(box);
}

MvxRef propertiesGetCloud(MvxRef Aself, uint32_t Aproperty) {
    return getAttrRef(Aself, cloudPropertyKey(Aproperty).c_str());
}

void propertiesSetCloud(MvxRef Aself, uint32_t Aproperty, MvxRef AnewValue) {
    const bool cloud = AnewValue != 0 && mvx_IsType(AnewValue, MVX_CLASS_TCloud) != 0;
    setAttrRef(Aself, cloudPropertyKey(Aproperty).c_str(), cloud ? AnewValue : 0);
}

} // namespace vx::morvex
