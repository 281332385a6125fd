// Derived engine objects are brought up to date by computing them from their source: a
// Delaunay surface triangulates its source's points, an interpolated surface takes its
// source's triangles (its heights are theirs, linear in each triangle), an iso generator
// draws the contour lines of its source surface at every whole metre, and a cloud access
// views its cloud, read anew on every request. Such an object is current once an update
// computed it and until it is invalidated; invalidating tells the handlers. Any other
// object has nothing the engine can compute, so its update fails.

#include <cmath>

#include "morvex/Arrays.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/catalogue/object_model_services.h"
#include "morvex/catalogue/point_clouds_services.h"
#include "morvex/catalogue/point_clouds_tags.h"
#include "morvex/catalogue/point_sets_surfaces_services.h"
#include "morvex/catalogue/point_sets_surfaces_tags.h"
#include "morvex/catalogue/shapes_tags.h"
#include "morvex/iso/IsoContours.h"
#include "morvex/mesh/Mesh.h"
#include "morvex/points/PointClouds.h"
#include "morvex/shapes/ShapeGeometry.h"
#include "morvex/terrain/TinGenerator.h"

namespace vx::morvex {

namespace {

// The source an object is computed from, or null when it has none.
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
// The child list of a surface's meshes and the attributes of points and iso lines, as the
// catalogue's methods name them.
const char* const MESHES = "Mesh";
const char* const POINTS = "Points";
const char* const SHAPES = "Shapes";
// Contour lines are drawn at every whole metre, up to this many levels.
constexpr double ISO_INTERVAL = 1.0;
constexpr double MOST_ISO_LEVELS = 10000;

// The object's source, null without one.
std::shared_ptr<TMvxGenericObject> sourceOf(const TMvxGenericObject& Aself) {
    const char* key = sourceKey(Aself.classTag());
    if (!key)
        return nullptr;
    const int64_t ref = Aself.getRef(key);
    auto source = genericOf(ref);
    mvx_Release(ref);
    return source;
}

// Points and the triangles between them.
struct TTriangles {
    std::vector<MvxPoint3> points;
    std::vector<TMvxTriangle> triangles;
};

// The triangles of every mesh of a surface, as one mesh.
TTriangles surfaceTriangles(const TMvxGenericObject& Asurface) {
    TTriangles all;
    for (const int64_t ref : Asurface.children(MESHES))
        if (auto mesh = meshOf(ref)) {
            const auto offset = static_cast<int32_t>(all.points.size());
            all.points.insert(all.points.end(), mesh->m_points.begin(), mesh->m_points.end());
            for (const TMvxTriangle& t : mesh->m_triangles)
                all.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
        }
    return all;
}

// The surface's meshes become one mesh of Amesh.
void replaceMeshes(TMvxGenericObject& Asurface, TTriangles Amesh) {
    Asurface.dropChildren(MESHES, [](int64_t) { return true; });
    Asurface.adoptChild(MESHES,
                        newMeshRef(MVX_CLASS_TMesh, std::move(Amesh.points), std::move(Amesh.triangles)));
}

bool triangulate(TMvxGenericObject& Aself, const TMvxGenericObject& Asource) {
    const int64_t ref = Asource.getRef(POINTS);
    auto points = valueOf<TMvxPointD3Array>(ref);
    mvx_Release(ref);
    TTriangles mesh;
    if (!points || !delaunayTriangles(points->items(), mesh.points, mesh.triangles))
        return false;
    replaceMeshes(Aself, std::move(mesh));
    return true;
}

bool interpolate(TMvxGenericObject& Aself, const TMvxGenericObject& Asource) {
    TTriangles mesh = surfaceTriangles(Asource);
    if (mesh.triangles.empty())
        return false;
    replaceMeshes(Aself, std::move(mesh));
    return true;
}

// One shape geometry a level that the lines cross, lowest first: open lines as 3-D polylines,
// rings as 3-D polygons.
bool drawIsoLines(TMvxGenericObject& Aself, const TMvxGenericObject& Asource) {
    const TTriangles mesh = surfaceTriangles(Asource);
    if (mesh.triangles.empty())
        return false;
    double low = INFINITY, high = -INFINITY;
    for (const TMvxTriangle& t : mesh.triangles)
        for (const int32_t corner : t) {
            const double z = mesh.points[corner].z;
            if (!std::isfinite(z))
                return false;
            low = std::min(low, z);
            high = std::max(high, z);
        }
    const double first = std::ceil(low / ISO_INTERVAL), last = std::floor(high / ISO_INTERVAL);
    if (last - first >= MOST_ISO_LEVELS)
        return false;
    const int64_t shapes = mvx_ArrayObject_Create(MVX_CLASS_TShapeGeometry);
    for (double level = first; level <= last; ++level) {
        const TIsoLines lines = meshIsoLines(mesh.points, mesh.triangles, level * ISO_INTERVAL);
        if (lines.polylines.empty() && lines.polygons.empty())
            continue;
        auto geometry = std::make_shared<TMvxShapeGeometry>();
        for (const TIsoChain& line : lines.polylines)
            geometry->add3D(TMvxShapeGeometry::Polyline3D, line);
        for (const TIsoChain& ring : lines.polygons)
            geometry->add3D(TMvxShapeGeometry::Polygon3D, ring);
        const int64_t ref = THandleTable::instance().add(std::move(geometry));
        mvx_ArrayObject_Add(shapes, ref);
        mvx_Release(ref);
    }
    Aself.setRef(SHAPES, shapes);
    mvx_Release(shapes);
    return true;
}

} // namespace

int32_t updatableCanImport(int64_t Aself) {
    auto self = genericOf(Aself);
    return self && (!sourceKey(self->classTag()) || sourceOf(*self)) ? 1 : 0;
}

int32_t updatableIsUpToDate(int64_t Aself) {
    auto self = genericOf(Aself);
    return self && self->getInt(UP_TO_DATE) != 0 ? 1 : 0;
}

int32_t updatableTryUpdate(int64_t Aself) {
    auto self = genericOf(Aself);
    auto source = self ? sourceOf(*self) : nullptr;
    if (!source)
        return 0;
    bool computed = false;
    switch (self->classTag()) {
    case MVX_CLASS_TDelaunaySurfaceObject:
        computed = triangulate(*self, *source);
        break;
    case MVX_CLASS_TInterpolatedSurfaceObject:
        computed = interpolate(*self, *source);
        break;
    case MVX_CLASS_TIsoGeneratorObject:
        computed = drawIsoLines(*self, *source);
        break;
    default: // a cloud access: its view is the cloud itself
        computed = source->classTag() == MVX_CLASS_TCloud;
    }
    if (!computed)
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
