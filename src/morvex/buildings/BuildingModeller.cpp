// The building modeller: each wall and roof face of a building becomes one face of the wall
// or roof geometry, triangulated with its holes, turning the way the face turns. Wall faces
// carry their area's material; their U runs along the wall in metres, V up from the face's
// lowest corner.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "morvex/Values.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/catalogue/buildings_services.h"
#include "morvex/catalogue/buildings_tags.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/catalogue/styles_services.h"
#include "morvex/mesh/Geometry3D.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/polygons/Tessellation.h"

namespace vx::morvex {

namespace {

// Turns one building into a wall and a roof geometry. The setters store pan, ground height and
// materials, and buildingModellerGenerate builds both geometries from them. A new pan also moves
// the geometries at hand, while a new ground height or material shows only after the next
// generation.
class TMvxBuildingModeller : public TMvxGenericObject {
public:
    // Both geometries exist from the start, so the wall and roof getters have an object to return
    // before anything is generated.
    TMvxBuildingModeller()
        : TMvxGenericObject(MVX_CLASS_TMorvexBuildingModeller), m_wall(makeObject(MVX_CLASS_TGeometry3D)),
          m_roof(makeObject(MVX_CLASS_TGeometry3D)) {}
    ~TMvxBuildingModeller() override {
        for (const auto& [area, material] : m_materials)
            THandleTable::instance().release(material);
        for (const int64_t ref : {m_building, m_wall, m_roof})
            THandleTable::instance().release(ref);
    }
    // A counted reference, which keeps the building alive as long as the modeller.
    int64_t m_building = 0;
    // The modeller's own references; each generation replaces both objects.
    int64_t m_wall;
    int64_t m_roof;
    MvxPoint3 m_pan{0, 0, 0};
    // Needed because 0 is a valid ground height; while it is false the building keeps its own
    // height.
    bool m_hasGroundHeight = false;
    double m_groundHeight = 0;
    // The material given for each area, a reference of the modeller's own.
    std::map<const TMvxBuildingArea*, int64_t> m_materials;
};

std::shared_ptr<TMvxBuildingModeller> modellerOf(MvxRef Aref) {
    return THandleTable::instance().get<TMvxBuildingModeller>(Aref, MVX_CLASS_TMorvexBuildingModeller);
}

// A face without area has a zero normal; it gets the upward direction instead of a division by
// zero.
MvxPoint3 unit(const MvxPoint3& Av) {
    const double length = std::sqrt(Av.x * Av.x + Av.y * Av.y + Av.z * Av.z);
    return length > 0 ? MvxPoint3{Av.x / length, Av.y / length, Av.z / length} : MvxPoint3{0, 0, 1};
}

// The face's rings with the outer one turning counter-clockwise about the face's normal and
// every hole the other way, as the tessellator's winding rule needs.
std::vector<TContour> contoursOf(const TBuildingFace& Aface, const MvxPoint3& Anormal) {
    std::vector<TContour> contours{Aface.outer};
    for (TRing3 hole : Aface.holes) {
        const MvxPoint3 n = newellNormal(hole);
        // Only the sign of the product counts, so the hole's normal needs no unit length. A
        // positive sign means the hole turns like the outer ring and must be reversed; the face
        // itself is not changed, as the loop works on a copy.
        if (n.x * Anormal.x + n.y * Anormal.y + n.z * Anormal.z > 0)
            std::reverse(hole.begin(), hole.end());
        contours.push_back(std::move(hole));
    }
    return contours;
}

// Appends the face to the geometry. Walls get U along the wall and V up, roofs the plan's x
// and y, all in metres.
void addFace(TMvxGeometry3D& Ageometry, const TBuildingFace& Aface, bool Awall, bool AflipU,
             const MvxPoint3& Ashift, int64_t Amaterial) {
    if (Aface.outer.size() < 3)
        return;
    const MvxPoint3 normal = unit(newellNormal(Aface.outer));
    TTessellation tessellation = tessellate(contoursOf(Aface, normal), normal);
    if (tessellation.triangles.empty())
        return;
    // Horizontal, to the right for one who faces the wall from outside.
    MvxPoint3 along{-normal.y, normal.x, 0};
    const double horizontal = std::hypot(along.x, along.y);
    // A level face has no horizontal part in its normal; x serves as its direction, which avoids
    // dividing by 0.
    along = horizontal > 0 ? MvxPoint3{along.x / horizontal, along.y / horizontal, 0} : MvxPoint3{1, 0, 0};
    const MvxPoint3& anchor = Aface.outer.front();
    double minS = std::numeric_limits<double>::max(), maxS = -minS, minZ = minS;
    // The extent along the wall is needed before the first vertex is written, because U starts at
    // the smallest s. With the anchor at the right end of a 10 metre wall s runs from -10 to 0,
    // and s - minS brings it to 0 to 10.
    for (const auto& p : tessellation.points) {
        const double s = (p.x - anchor.x) * along.x + (p.y - anchor.y) * along.y;
        minS = std::min(minS, s);
        maxS = std::max(maxS, s);
        minZ = std::min(minZ, p.z);
    }
    auto face = std::make_shared<TMvxFace3D>();
    // Read before the new vertices are appended: the indices of this face start behind those of
    // the faces added earlier.
    const auto base = static_cast<int32_t>(Ageometry.m_vertices.size());
    for (const auto& p : tessellation.points) {
        // The texture coordinates come from the unshifted corner, so neither the pan nor the lift
        // moves the texture on a face. All vertices share the face's normal, which keeps it flat
        // in the light.
        TMvxVertex8 v{p.x + Ashift.x, p.y + Ashift.y, p.z + Ashift.z, normal.x, normal.y, normal.z, p.x, p.y};
        if (Awall) {
            const double s = (p.x - anchor.x) * along.x + (p.y - anchor.y) * along.y;
            // Flipping mirrors U within the same range: on a 10 metre wall, 2 becomes 8.
            v.u = AflipU ? maxS - s : s - minS;
            v.v = p.z - minZ;
        }
        Ageometry.m_vertices.push_back(v);
    }
    // The outline takes the first vertices of the face, which relies on the tessellation listing
    // the outer ring's corners first, as contoursOf puts that ring first.
    for (int32_t i = 0; i < static_cast<int32_t>(Aface.outer.size()); ++i)
        face->m_indices.push_back(base + i);
    for (const auto& t : tessellation.triangles)
        face->m_triangles.push_back({base + t[0], base + t[1], base + t[2]});
    if (Amaterial)
        face->setRef("Material", Amaterial);
    Ageometry.addFace(std::move(face));
}

void moveVertices(int64_t Ageometry, const MvxPoint3& Adelta) {
    if (auto geometry = geometry3DOf(Ageometry))
        for (auto& v : geometry->m_vertices) {
            v.x += Adelta.x;
            v.y += Adelta.y;
            v.z += Adelta.z;
        }
}

// The lowest corner of the ground faces (of the walls when there are none).
double groundLevel(const TMvxBuilding& Abuilding) {
    double level = std::numeric_limits<double>::max();
    // The walls are looked at only when the ground faces gave no corner. Roofs are not asked, and
    // a building with neither kind gives 0.
    for (const TFaceKind kind : {TFaceKind::Ground, TFaceKind::Wall}) {
        for (const auto& face : Abuilding.faces(kind))
            for (const auto& p : face.outer)
                level = std::min(level, p.z);
        if (level != std::numeric_limits<double>::max())
            return level;
    }
    return 0;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeBuildingModeller() {
    return std::make_shared<TMvxBuildingModeller>();
}

MvxRef buildingModellerGet(MvxRef Abuilding) {
    if (!buildingOf(Abuilding))
        return 0;
    const int64_t ref = makeObject(MVX_CLASS_TMorvexBuildingModeller);
    // The modeller's destructor releases the building, so it needs a counted reference of its own
    // here.
    THandleTable::instance().addRef(Abuilding);
    modellerOf(ref)->m_building = Abuilding;
    return ref;
}

void buildingModellerSetPan(MvxRef Aself, MvxRef Adelta) {
    auto modeller = modellerOf(Aself);
    auto delta = valueOf<TMvxVector3>(Adelta);
    if (!modeller || !delta)
        return;
    // The pan is an absolute value while the vertices already hold the old one, so only the
    // difference is added: from (10, 0, 0) to (12, 0, 0) they move by 2. Generating later starts
    // from the full pan and ends at the same place.
    const MvxPoint3 change{delta->value.x - modeller->m_pan.x, delta->value.y - modeller->m_pan.y,
                           delta->value.z - modeller->m_pan.z};
    modeller->m_pan = delta->value;
    moveVertices(modeller->m_wall, change);
    moveVertices(modeller->m_roof, change);
}

void buildingModellerSetMaterial(MvxRef Aself, MvxRef Aarea, MvxRef Amaterial) {
    auto modeller = modellerOf(Aself);
    auto area = buildingAreaOf(Aarea);
    if (!modeller || !area)
        return;
    // A first call for an area creates a slot of 0; later calls replace the reference stored
    // there.
    int64_t& slot = modeller->m_materials[area.get()];
    THandleTable::instance().release(slot);
    // A null material is stored as 0 and still counts as given, so the area's walls then get no
    // material, not even the one made from its texture.
    slot = Amaterial ? shareOrCopy(Amaterial) : 0;
}

void buildingModellerGenerate(MvxRef Aself) {
    auto modeller = modellerOf(Aself);
    auto building = modeller ? buildingOf(modeller->m_building) : nullptr;
    if (!building)
        return;
    // The lift brings the lowest ground corner to the wanted height: with a corner at 102 and a
    // height of 250 it is 148, and a pan of 5 in z makes the shift 153.
    const double lift = modeller->m_hasGroundHeight ? modeller->m_groundHeight - groundLevel(*building) : 0;
    const MvxPoint3 shift{modeller->m_pan.x, modeller->m_pan.y, modeller->m_pan.z + lift};

    // Which area covers each wall face, and the material each wall face gets from it.
    const auto& walls = building->faces(TFaceKind::Wall);
    // One entry for each wall face. The first area that names a face keeps it; roof areas and
    // indices outside the list are passed over.
    std::vector<const TMvxBuildingArea*> areaOfWall(walls.size(), nullptr);
    for (const auto& [ref, area] : building->areas())
        for (const int32_t index : area->m_wallFaces)
            if (!area->m_isRoof && index >= 0 && index < static_cast<int32_t>(walls.size()) &&
                !areaOfWall[index])
                areaOfWall[index] = area.get();
    std::map<const TMvxBuildingArea*, int64_t> textureMaterials;
    auto materialOf = [&](const TMvxBuildingArea* Aarea) -> int64_t {
        if (!Aarea)
            return 0;
        // A material set for the area goes before its texture. The references returned here stay
        // with the modeller or with textureMaterials, so callers must not release them.
        if (auto given = modeller->m_materials.find(Aarea); given != modeller->m_materials.end())
            return given->second;
        // The material is made once for each area and shared by all its walls; 0 is remembered
        // too, so an area without a texture is not asked again.
        auto [it, added] = textureMaterials.try_emplace(Aarea, 0);
        if (added) {
            const int64_t texture = Aarea->getRef("Texture");
            it->second = texture ? materialGetByTexture(texture) : 0;
            mvx_Release(texture);
        }
        return it->second;
    };

    const int64_t wallRef = makeObject(MVX_CLASS_TGeometry3D);
    const int64_t roofRef = makeObject(MVX_CLASS_TGeometry3D);
    auto wall = geometry3DOf(wallRef);
    auto roof = geometry3DOf(roofRef);
    // A wall that no area covers is still added, unflipped and without a material.
    for (size_t i = 0; i < walls.size(); ++i) {
        const TMvxBuildingArea* area = areaOfWall[i];
        addFace(*wall, walls[i], true, area && area->getInt("IsFlippedU") != 0, shift, materialOf(area));
    }
    for (const auto& face : building->faces(TFaceKind::Roof))
        addFace(*roof, face, false, false, shift, 0);
    // Drops this function's own references only after all walls are built; the faces go on with
    // what setRef gave them.
    for (const auto& [area, material] : textureMaterials)
        mvx_Release(material);
    // The old geometries are released once the new ones are complete. A caller that fetched one
    // earlier still holds the old object and must ask again to see the new one.
    THandleTable::instance().release(modeller->m_wall);
    THandleTable::instance().release(modeller->m_roof);
    modeller->m_wall = wallRef;
    modeller->m_roof = roofRef;
}

MvxRef buildingModellerWall(MvxRef Aself) {
    auto modeller = modellerOf(Aself);
    if (!modeller)
        return 0;
    THandleTable::instance().addRef(modeller->m_wall);
    return modeller->m_wall;
}

MvxRef buildingModellerRoof(MvxRef Aself) {
    auto modeller = modellerOf(Aself);
    if (!modeller)
        return 0;
    THandleTable::instance().addRef(modeller->m_roof);
    return modeller->m_roof;
}

MvxRef buildingModellerGroundCenter(MvxRef Aself) {
    auto modeller = modellerOf(Aself);
    auto building = modeller ? buildingOf(modeller->m_building) : nullptr;
    MvxBox3 box{};
    if (building)
        for (const TFaceKind kind : {TFaceKind::Ground, TFaceKind::Wall})
            if (box.state == 0)
                for (const auto& face : building->faces(kind))
                    for (const auto& p : face.outer)
                        widenBox3(box, p);
    if (box.state == 0)
        return mvx_Point2_Create(0, 0);
    // The middle of the bounding box, not the centre of area: x from 2 to 8 and y from 10 to 14
    // give (5, 12). It is taken from the building's own corners, without the pan.
    return mvx_Point2_Create((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
}

void buildingModellerSetGroundHeight(MvxRef Aself, double AnewHeight) {
    if (auto modeller = modellerOf(Aself)) {
        modeller->m_hasGroundHeight = true;
        modeller->m_groundHeight = AnewHeight;
    }
}

} // namespace vx::morvex
