#pragma once

// Engine point clouds for tests: the engine fills a cloud's points when it imports a cloud
// file, which the program never asks it to do, so tests put the points in directly.

#include <memory>
#include <string>
#include <vector>

#include "core/UUtils3d.h"
#include "engine/binding/object_library.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/properties.h"
#include "engine/binding/referenced.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx {

// A cloud over Apoints (points through the engine's 3-D point array).
inline std::unique_ptr<TCloud> makeTestCloud(const std::vector<TFloat3d>& Apoints) {
    auto cloud = adoptRef<TCloud>(mvx_Object_Create(MVX_CLASS_TCloud));
    const MvxRef points = mvx_PointD3Array_Create();
    for (const TFloat3d& p : Apoints) {
        const MvxRef point = mvx_Point3_Create(p.x, p.y, p.z);
        mvx_PointD3Array_Add(points, point);
        mvx_Release(point);
    }
    morvex::setAttrRef(cloud->m_classID, "Points", points);
    mvx_Release(points);
    return cloud;
}

// An access object named Aname viewing Acloud (nil: none), brought up to date when it
// views one.
inline std::unique_ptr<TCloudAccess> makeTestCloudAccess(const TCloud* Acloud, const std::string& Aname) {
    auto access = adoptRef<TCloudAccess>(mvx_Object_Create(MVX_CLASS_TCloudAccess));
    access->SetName(Aname);
    if (Acloud) {
        access->AsType_CompProperties()->SetValue_Cloud(24, Acloud);
        access->TryUpdate();
    }
    return access;
}

inline std::unique_ptr<TVireoContainer> makeTestContainer() {
    return adoptRef<TVireoContainer>(mvx_Object_Create(MVX_CLASS_TVireoContainer));
}

} // namespace vx
