// Derived engine objects (computed point sets and surfaces, iso lines) are current once an
// update succeeded and until they are invalidated; invalidating tells the handlers.

#include "morvex/catalogue/object_model_services.h"
#include "morvex/catalogue/point_clouds_services.h"
#include "morvex/catalogue/point_clouds_tags.h"
#include "morvex/catalogue/point_sets_surfaces_services.h"
#include "morvex/catalogue/point_sets_surfaces_tags.h"
#include "morvex/points/PointClouds.h"

namespace vx::morvex {

namespace {

// The source an object is computed from, or null when it needs none.
const char* sourceKey(int32_t AclassTag) {
    switch (AclassTag) {
    case MVX_CLASS_TDelaunaySurfaceObject:
        return "SourcePoints";
    case MVX_CLASS_TInterpolatedSurfaceObject:
    case MVX_CLASS_TIsoGeneratorObject:
        return "SourceSurface";
    case MVX_CLASS_TCloudAccess:
        return CLOUD_VIEWED;
    default:
        return nullptr;
    }
}

const char* const UP_TO_DATE = "UpToDate";

// Whether the object has what it is computed from (always, for one that needs nothing).
bool hasSource(const TMvxGenericObject& Aself) {
    const char* source = sourceKey(Aself.classTag());
    if (!source)
        return true;
    const int64_t ref = Aself.getRef(source);
    mvx_Release(ref);
    return ref != 0;
}

} // namespace

int32_t updatableCanImport(int64_t Aself) {
    auto self = genericOf(Aself);
    return self && hasSource(*self) ? 1 : 0;
}

int32_t updatableIsUpToDate(int64_t Aself) {
    auto self = genericOf(Aself);
    return self && self->getInt(UP_TO_DATE) != 0 ? 1 : 0;
}

int32_t updatableTryUpdate(int64_t Aself) {
    auto self = genericOf(Aself);
    // Without its source a derived object cannot be computed.
    if (!self || !hasSource(*self))
        return 0;
    self->setInt(UP_TO_DATE, 1, false);
    return 1;
}

void updatableInvalidate(int64_t Aself) {
    auto self = genericOf(Aself);
    if (!self)
        return;
    self->setInt(UP_TO_DATE, 0, false);
    self->raise("Changed", [] { return int64_t{0}; });
}

} // namespace vx::morvex
