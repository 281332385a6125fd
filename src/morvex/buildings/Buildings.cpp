// Buildings, their areas and facade photographs, and the building group's own tools.

#include "morvex/buildings/Buildings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/buildings_services.h"
#include "morvex/catalogue/buildings_tags.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/catalogue/styles_services.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/transformers/Transformers.h"

namespace vx::morvex {

namespace {

// The ADV building functions of garages: a garage and an underground garage.
constexpr int64_t ADV_GARAGE = 2463;
constexpr int64_t ADV_UNDERGROUND_GARAGE = 2465;

// The order of the arguments sets the sign: up (0, 0, 1) crossed with a normal of (0, -1, 0) gives
// (1, 0, 0), and the other way round (-1, 0, 0). buildingAreaQuad relies on the first order.
MvxPoint3 cross(const MvxPoint3& Aa, const MvxPoint3& Ab) {
    return {Aa.y * Ab.z - Aa.z * Ab.y, Aa.z * Ab.x - Aa.x * Ab.z, Aa.x * Ab.y - Aa.y * Ab.x};
}

// A vector of no length comes back as zero instead of being divided by zero, so callers have to
// test the result before they use it as a direction.
MvxPoint3 normalized(const MvxPoint3& Av) {
    const double length = std::sqrt(Av.x * Av.x + Av.y * Av.y + Av.z * Av.z);
    return length > 0 ? MvxPoint3{Av.x / length, Av.y / length, Av.z / length} : MvxPoint3{0, 0, 0};
}

// The corners of a polygon reference in the form the faces keep them: A, B, C, A becomes A, B, C.
// A reference without a chain gives an empty ring, so code that reads a face's first corner or
// divides by its corner count checks for that.
TRing3 ringOf(MvxRef Apolygon) {
    auto chain = chain3Of(Apolygon);
    if (!chain)
        return {};
    TRing3 points = chain->points();
    // A ring written with its closing corner keeps each corner once.
    if (points.size() > 1 && std::memcmp(&points.front(), &points.back(), sizeof(MvxPoint3)) == 0)
        points.pop_back();
    return points;
}

// Makes a new polygon at each call, so asking twice for the same face gives two references.
MvxRef polygonOf(const TRing3& Aring) {
    const MvxRef polygon = polygon3DCreate();
    chain3Of(polygon)->setPoints(Aring);
    return polygon;
}

// The new face has no holes and goes to the end of its list. Areas name wall faces by their
// position in that list, so appending leaves the existing indices valid.
void appendFace(MvxRef Aself, MvxRef Aface, TFaceKind Akind) {
    if (auto building = buildingOf(Aself))
        building->faces(Akind).push_back({ringOf(Aface), {}});
}

int32_t faceCount(MvxRef Aself, TFaceKind Akind) {
    auto building = buildingOf(Aself);
    return building ? static_cast<int32_t>(building->faces(Akind).size()) : 0;
}

MvxRef faceAt(MvxRef Aself, int32_t Aindex, TFaceKind Akind) {
    auto building = buildingOf(Aself);
    if (!building || Aindex < 0 || Aindex >= static_cast<int32_t>(building->faces(Akind).size()))
        return 0;
    // Only the outer ring goes into the polygon; the face's holes do not show in it.
    return polygonOf(building->faces(Akind)[Aindex].outer);
}

// The outer ring and its holes turn together, so their directions relative to each other stay the
// same while the face's normal changes sign.
void reverseFace(TBuildingFace& Aface) {
    std::reverse(Aface.outer.begin(), Aface.outer.end());
    for (auto& hole : Aface.holes)
        std::reverse(hole.begin(), hole.end());
}

// Drops the heights, since the footprint test works in plan.
std::vector<MvxPoint2> flat(const TRing3& Aring) {
    std::vector<MvxPoint2> points;
    points.reserve(Aring.size());
    for (const auto& p : Aring)
        points.push_back({p.x, p.y});
    return points;
}

// A point just off the face on the side its normal points to, and the face's normal.
bool outwardProbe(const TBuildingFace& Aface, MvxPoint2& Aprobe, MvxPoint3& Anormal) {
    // The normal is not of unit length, so its horizontal part is divided by its own length below.
    // A level face has no horizontal part and hence no side to probe, and an empty ring would make
    // the corner count a zero divisor.
    Anormal = newellNormal(Aface.outer);
    const double horizontal = std::hypot(Anormal.x, Anormal.y);
    if (horizontal == 0 || Aface.outer.empty())
        return false;
    // The mean of the corners serves as the middle of the face. For a wall from (0, 0) to (10, 0)
    // with a normal of (0, -30, 0) the probe lands at (5, -0.01).
    MvxPoint3 centre{0, 0, 0};
    for (const auto& p : Aface.outer)
        centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    const double n = static_cast<double>(Aface.outer.size());
    constexpr double probeDistance = 0.01;
    Aprobe = {centre.x / n + Anormal.x / horizontal * probeDistance,
              centre.y / n + Anormal.y / horizontal * probeDistance};
    return true;
}

} // namespace

TMvxSkewImage::TMvxSkewImage() : TMvxGenericObject(MVX_CLASS_TSkewImage), m_uniqueId(instanceGuid()) {}

TMvxBuildingArea::TMvxBuildingArea() : TMvxGenericObject(MVX_CLASS_TBuildingArea) {}

TMvxBuilding::TMvxBuilding() : TMvxGenericObject(MVX_CLASS_TBuilding), m_uniqueId(instanceGuid()) {}

// An area can outlive its building when someone else holds a reference to it. Its plain back
// pointer is therefore cleared before the building's own reference is dropped, and
// buildingAreaQuad then sees null instead of a dangling pointer.
TMvxBuilding::~TMvxBuilding() {
    for (auto& [ref, area] : m_areas) {
        area->m_building = nullptr;
        THandleTable::instance().release(ref);
    }
}

// The reference from makeObject is the one the building keeps in m_areas and its destructor
// releases. The area points back with a plain pointer, because a shared one would make a cycle
// that keeps both alive.
std::shared_ptr<TMvxBuildingArea> TMvxBuilding::addArea(bool AisRoof, std::vector<int32_t> AwallFaces) {
    const int64_t ref = makeObject(MVX_CLASS_TBuildingArea);
    auto area = buildingAreaOf(ref);
    area->m_isRoof = AisRoof;
    area->m_wallFaces = std::move(AwallFaces);
    area->m_building = this;
    m_areas.emplace_back(ref, area);
    return area;
}

std::shared_ptr<TMvxBuilding> buildingOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxBuilding>(Aref, MVX_CLASS_TBuilding);
}

std::shared_ptr<TMvxBuildingArea> buildingAreaOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxBuildingArea>(Aref, MVX_CLASS_TBuildingArea);
}

std::shared_ptr<TMvxSkewImage> skewImageOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxSkewImage>(Aref, MVX_CLASS_TSkewImage);
}

std::pair<int64_t, std::shared_ptr<TMvxBuilding>> newBuilding() {
    const int64_t ref = makeObject(MVX_CLASS_TBuilding);
    return {ref, buildingOf(ref)};
}

TGUID nameBasedGuid(std::string_view Aname) {
    // Python's uuid.NAMESPACE_URL.
    static constexpr TGUID urlNamespace = {
        0x6ba7b811, 0x9dad, 0x11d1, {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
    return createNameGuid(urlNamespace, Aname);
}

int64_t newGuidValue(const TGUID& Aguid) {
    return mvx_Guid_Create(&Aguid);
}

// Any winding other than zero counts as inside, so the result does not depend on which way the
// ground rings run. A point in a hole of one ground face is still looked up in the remaining
// faces, as another one may cover it.
bool footprintContains(const TMvxBuilding& Abuilding, double Ax, double Ay) {
    bool onEdge = false;
    for (const auto& face : Abuilding.faces(TFaceKind::Ground)) {
        if (ringWinding(flat(face.outer), {Ax, Ay}, onEdge) == 0)
            continue;
        const bool inHole = std::any_of(face.holes.begin(), face.holes.end(), [&](const TRing3& Ahole) {
            return ringWinding(flat(Ahole), {Ax, Ay}, onEdge) != 0;
        });
        if (!inHole)
            return true;
    }
    return false;
}

// Ground and roof faces are judged by the sign of their normal's height part alone; one of exactly
// zero leaves the face as it is.
void orientFacesOutward(TMvxBuilding& Abuilding) {
    for (auto& face : Abuilding.faces(TFaceKind::Ground))
        if (newellNormal(face.outer).z > 0)
            reverseFace(face);
    for (auto& face : Abuilding.faces(TFaceKind::Roof))
        if (newellNormal(face.outer).z < 0)
            reverseFace(face);
    // A wall is turned when a point just off its front lies in the footprint. With a footprint
    // from (0, 0) to (10, 10), a wall along y = 0 whose normal points to +y probes (5, 0.01),
    // which is inside, so it is reversed to face -y. Without ground faces no probe is inside and
    // the walls stay as they are.
    MvxPoint2 probe{};
    MvxPoint3 normal{};
    for (auto& face : Abuilding.faces(TFaceKind::Wall))
        if (outwardProbe(face, probe, normal) && footprintContains(Abuilding, probe.x, probe.y))
            reverseFace(face);
}

// Facade photographs.

std::shared_ptr<TMvxGenericObject> makeSkewImage() {
    return std::make_shared<TMvxSkewImage>();
}

MvxRef skewImageUniqueID(MvxRef Aself) {
    auto image = skewImageOf(Aself);
    return newGuidValue(image ? image->m_uniqueId : GUID_NULL);
}

// Areas.

std::shared_ptr<TMvxGenericObject> makeBuildingArea() {
    return std::make_shared<TMvxBuildingArea>();
}

int32_t buildingAreaHasTexture(MvxRef Aself) {
    return hasAttrRef(Aself, "Texture");
}

// The flag is kept as 0 or 1 whatever nonzero value comes in, and it is written even when the
// texture reference is null.
void buildingAreaSetTexture(MvxRef Aself, MvxRef Atexture, int32_t AisTextureUserDefined) {
    auto area = buildingAreaOf(Aself);
    if (!area)
        return;
    area->setInt("TextureUserDefined", AisTextureUserDefined != 0, false);
    area->setRef("Texture", Atexture);
}

// Describes the area as a rectangle: a corner and the two edges that start there. The three slots
// are filled in every case; an unknown area, one whose building is gone or one without usable
// faces gets zeros.
void buildingAreaQuad(MvxRef Aself, MvxRef* aimOrigin, MvxRef* aimXDirection, MvxRef* aimYDirection,
                      double AbuildingHeight) {
    auto area = buildingAreaOf(Aself);
    TMvxBuilding* building = area ? area->m_building : nullptr;
    MvxPoint3 origin{0, 0, 0}, xDirection{0, 0, 0}, yDirection{0, 0, 0};
    if (building && !area->m_isRoof && !area->m_wallFaces.empty()) {
        const auto& walls = building->faces(TFaceKind::Wall);
        const MvxPoint3 up{0, 0, 1};
        MvxPoint3 along{1, 0, 0};
        // The limits start the wrong way round, so that the first corner measured replaces all
        // four.
        double minS = std::numeric_limits<double>::max(), maxS = -minS, minZ = minS, maxZ = -minS;
        const MvxPoint3* anchor = nullptr;
        for (const int32_t index : area->m_wallFaces) {
            // Indices outside the wall list are passed over, and so are empty rings, which have no
            // first corner to serve as the anchor.
            if (index < 0 || index >= static_cast<int32_t>(walls.size()) || walls[index].outer.empty())
                continue;
            // The first usable wall fixes the anchor and the direction, and the corners of all the
            // area's walls are measured along that one direction. For a wall facing outward it
            // runs from left to right as seen from outside. If that wall's normal has no
            // horizontal part, the x axis stands in.
            if (!anchor) {
                anchor = &walls[index].outer.front();
                const MvxPoint3 horizontal = normalized(cross(up, newellNormal(walls[index].outer)));
                if (horizontal.x != 0 || horizontal.y != 0)
                    along = horizontal;
            }
            for (const auto& p : walls[index].outer) {
                const double s = (p.x - anchor->x) * along.x + (p.y - anchor->y) * along.y;
                minS = std::min(minS, s);
                maxS = std::max(maxS, s);
                minZ = std::min(minZ, p.z);
                maxZ = std::max(maxZ, p.z);
            }
        }
        // The anchor may be any corner, so the origin is moved back to the smallest distance. With
        // the anchor at (10, 0, 2), direction (1, 0, 0), distances from -10 to 0 and heights from
        // 2 to 5, the origin is (0, 0, 2), the x edge (10, 0, 0) and the y edge (0, 0, 3). A given
        // building height of 12 makes the y edge (0, 0, 12).
        if (anchor) {
            origin = {anchor->x + along.x * minS, anchor->y + along.y * minS, minZ};
            xDirection = {along.x * (maxS - minS), along.y * (maxS - minS), 0};
            yDirection = {0, 0, AbuildingHeight > 0 ? AbuildingHeight : maxZ - minZ};
        }
    } else if (building && area->m_isRoof) {
        // The roof's rectangle is the box around all roof faces, parallel to the axes and laid at
        // their highest point. Holes lie within the outer rings and cannot widen it.
        MvxBox3 box{};
        for (const auto& face : building->faces(TFaceKind::Roof))
            for (const auto& p : face.outer)
                widenBox3(box, p);
        if (box.state != 0) {
            origin = {box.minX, box.minY, box.maxZ};
            xDirection = {box.maxX - box.minX, 0, 0};
            yDirection = {0, box.maxY - box.minY, 0};
        }
    }
    replaceSlot(aimOrigin, mvx_Point3_Create(origin.x, origin.y, origin.z));
    replaceSlot(aimXDirection, mvx_Vector3_Create(xDirection.x, xDirection.y, xDirection.z));
    replaceSlot(aimYDirection, mvx_Vector3_Create(yDirection.x, yDirection.y, yDirection.z));
}

// The area's own name comes first, then "Roof", then a wall name that counts from one: wall face 0
// gives "Wall 1", and an area without wall faces gives "Wall 0". An area of several walls is named
// after the first in its list.
MvxRef buildingAreaGenericName(MvxRef Aself) {
    auto area = buildingAreaOf(Aself);
    if (!area)
        return mvx_Text16_Empty();
    const int64_t name = getAttrRef(Aself, "Name");
    const std::string own = text16Utf8(name);
    // getAttrRef hands over a counted reference, which can go as soon as the text is copied out.
    mvx_Release(name);
    if (!own.empty())
        return newText16(own);
    if (area->m_isRoof)
        return newText16("Roof");
    return newText16("Wall " + std::to_string(area->m_wallFaces.empty() ? 0 : area->m_wallFaces.front() + 1));
}

void buildingAreaSetFlippedU(MvxRef Aself, int32_t AnewIsFlippedU) {
    setAttrInt(Aself, "IsFlippedU", AnewIsFlippedU != 0);
}

// Buildings.

std::shared_ptr<TMvxGenericObject> makeBuilding() {
    return std::make_shared<TMvxBuilding>();
}

// When the argument is not a GUID value, the building keeps the identifier its constructor gave
// it.
MvxRef buildingGetWithId(MvxRef Aid) {
    auto [ref, building] = newBuilding();
    if (auto id = valueOf<TMvxGuid>(Aid))
        std::memcpy(&building->m_uniqueId, id->value.bytes, sizeof(TGUID));
    return ref;
}

// Makes one area for each wall face in order and the roof area last, so with four walls areas 0 to
// 3 match wall faces 0 to 3 and area 4 is the roof. A building that has areas is left alone, which
// makes a second call harmless but also means that wall faces appended later get no area here.
void buildingFinalize(MvxRef Aself) {
    auto building = buildingOf(Aself);
    if (!building || !building->areas().empty())
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(building->faces(TFaceKind::Wall).size()); ++i)
        building->addArea(false, {i});
    building->addArea(true, {});
}

MvxRef buildingUniqueID(MvxRef Aself) {
    auto building = buildingOf(Aself);
    return newGuidValue(building ? building->m_uniqueId : GUID_NULL);
}

int32_t buildingNumGroundFaces(MvxRef Aself) {
    return faceCount(Aself, TFaceKind::Ground);
}

int32_t buildingNumWallFaces(MvxRef Aself) {
    return faceCount(Aself, TFaceKind::Wall);
}

int32_t buildingNumRoofFaces(MvxRef Aself) {
    return faceCount(Aself, TFaceKind::Roof);
}

MvxRef buildingGroundFaceAt(MvxRef Aself, int32_t Aindex) {
    return faceAt(Aself, Aindex, TFaceKind::Ground);
}

MvxRef buildingWallFaceAt(MvxRef Aself, int32_t Aindex) {
    return faceAt(Aself, Aindex, TFaceKind::Wall);
}

MvxRef buildingRoofFaceAt(MvxRef Aself, int32_t Aindex) {
    return faceAt(Aself, Aindex, TFaceKind::Roof);
}

void buildingAppendGroundFace(MvxRef Aself, MvxRef Aface) {
    appendFace(Aself, Aface, TFaceKind::Ground);
}

void buildingAppendWallFace(MvxRef Aself, MvxRef Aface) {
    appendFace(Aself, Aface, TFaceKind::Wall);
}

void buildingAppendRoofFace(MvxRef Aself, MvxRef Aface) {
    appendFace(Aself, Aface, TFaceKind::Roof);
}

int32_t buildingNumAreas(MvxRef Aself) {
    auto building = buildingOf(Aself);
    return building ? static_cast<int32_t>(building->areas().size()) : 0;
}

MvxRef buildingAreaAt(MvxRef Aself, int32_t Aindex) {
    auto building = buildingOf(Aself);
    if (!building || Aindex < 0 || Aindex >= static_cast<int32_t>(building->areas().size()))
        return 0;
    const int64_t ref = building->areas()[Aindex].first;
    // The caller receives a reference of its own to release; the building's stays counted until
    // the building goes.
    THandleTable::instance().addRef(ref);
    return ref;
}

// Compares the objects behind the references, not the reference values. An area of another
// building gives -1, like a reference that is no area.
int32_t buildingAreaIndex(MvxRef Aself, MvxRef Aarea) {
    auto building = buildingOf(Aself);
    auto area = buildingAreaOf(Aarea);
    if (!building || !area)
        return -1;
    const auto& areas = building->areas();
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].second == area)
            return static_cast<int32_t>(i);
    return -1;
}

// Only the Texture attribute of the wall areas changes; a facade photograph set on an area stays.
void buildingSetWallTextures(MvxRef Aself, MvxRef AnewTexture) {
    if (auto building = buildingOf(Aself))
        for (const auto& [ref, area] : building->areas())
            if (!area->m_isRoof)
                area->setRef("Texture", AnewTexture);
}

void buildingSetRoofTextureLocation(MvxRef Aself, MvxRef AtextureLocation) {
    auto building = buildingOf(Aself);
    if (!building)
        return;
    // adoptRef takes over the reference of the newly made texture, so it is not released here. A
    // null location stores a null texture.
    building->adoptRef("RoofTexture", AtextureLocation ? textureCreateFromLocation(AtextureLocation) : 0);
}

int32_t buildingHasRoofTexture(MvxRef Aself) {
    return hasAttrRef(Aself, "RoofTexture");
}

// One area with a facade photograph or a texture that does not tile is enough. An area without a
// texture counts as tiling, and the building's RoofTexture attribute plays no part.
int32_t buildingShouldBakeTextures(MvxRef Aself) {
    auto building = buildingOf(Aself);
    if (!building)
        return 0;
    for (const auto& [ref, area] : building->areas()) {
        if (hasAttrRef(ref, "SkewImage"))
            return 1;
        const int64_t texture = area->getRef("Texture");
        const bool tiling = texture == 0 || textureIsTiling(texture);
        // Released before the early return below, so that the reference is given back on both
        // paths.
        mvx_Release(texture);
        if (!tiling)
            return 1;
    }
    return 0;
}

int32_t buildingIsGarage(MvxRef Aself) {
    if (!buildingHasADVFunction(Aself))
        return 0;
    const int64_t code = getAttrInt(Aself, "ADVFunction");
    return code == ADV_GARAGE || code == ADV_UNDERGROUND_GARAGE;
}

// The areas themselves stay, so their indices hold and buildingFinalize still finds its work done.
void buildingClearTextures(MvxRef Aself) {
    auto building = buildingOf(Aself);
    if (!building)
        return;
    for (const auto& [ref, area] : building->areas()) {
        area->setRef("Texture", 0);
        area->setRef("SkewImage", 0);
        area->setRef("TextureLocation", 0);
    }
    building->setRef("RoofTexture", 0);
}

void buildingTransform(MvxRef Aself, MvxRef Atransformer) {
    auto building = buildingOf(Aself);
    if (!building)
        return;
    // The corners go out as one flat list, x, y, z for each, so two corners make six numbers and a
    // count of 2. The building is written only after the whole list was transformed; a failure
    // leaves it unchanged.
    std::vector<double> xyz;
    building->forEachPoint([&](MvxPoint3& Ap) { xyz.insert(xyz.end(), {Ap.x, Ap.y, Ap.z}); });
    if (!transformPoints(Atransformer, static_cast<int32_t>(xyz.size() / 3), xyz.data()))
        return;
    // Both passes use forEachPoint, which visits the corners in the same order, so the running
    // index leads each corner to its own three numbers.
    size_t i = 0;
    building->forEachPoint([&](MvxPoint3& Ap) {
        Ap = {xyz[i], xyz[i + 1], xyz[i + 2]};
        i += 3;
    });
}

// The reference from getAttrRef passes on to the caller. Unlike an area, a building without a name
// gets an empty text and no made-up name.
MvxRef buildingGenericName(MvxRef Aself) {
    const int64_t name = getAttrRef(Aself, "Name");
    return name ? name : mvx_Text16_Empty();
}

int32_t buildingHasADVFunction(MvxRef Aself) {
    auto building = buildingOf(Aself);
    return building && building->hasAttribute("ADVFunction");
}

void buildingSetPlacedOnDTM(MvxRef Aself, int32_t AnewIsPlacedOnDTM) {
    setAttrInt(Aself, "IsPlacedOnDTM", AnewIsPlacedOnDTM != 0);
}

// Building groups.

void buildingGroupSetRoofByDOP(MvxRef Aself, int32_t AcreatedByDOP) {
    auto group = genericOf(Aself);
    if (!group)
        return;
    for (const int64_t child : group->children("Child"))
        setAttrInt(child, "IsRoofTextureCreatedByDOP", AcreatedByDOP != 0);
}

int32_t buildingGroupSetDefaultTextures(MvxRef Aself, MvxRef AdefaultTextureFile) {
    auto group = genericOf(Aself);
    if (!group)
        return 0;
    // The container lives only for this call. If the file does not load, no building is touched
    // and the result is 0.
    const int64_t container = makeObject(MVX_CLASS_TBuildingTextureContainer);
    const bool loaded = textureContainerLoad(container, AdefaultTextureFile) != 0;
    if (loaded)
        for (const int64_t child : group->children("Child"))
            textureContainerApply(container, child);
    mvx_Release(container);
    return loaded;
}

// Gives each building without roof faces a flat roof: its ground plan lifted to its highest
// corner. Buildings that have a roof are passed over, so a second call adds nothing to those done
// before.
void buildingGroupCreateRoofs(MvxRef Aself) {
    auto group = genericOf(Aself);
    if (!group)
        return;
    for (const int64_t child : group->children("Child")) {
        auto building = buildingOf(child);
        if (!building || !building->faces(TFaceKind::Roof).empty())
            continue;
        // Ground corners count as well as wall corners, so a building without walls gets its roof
        // at the height of its highest ground corner. With the ground at 0 and walls up to 9, the
        // roof lies at 9.
        double top = -std::numeric_limits<double>::max();
        for (const auto& list : {TFaceKind::Wall, TFaceKind::Ground})
            for (const auto& face : building->faces(list))
                for (const auto& p : face.outer)
                    top = std::max(top, p.z);
        // The loop variable is a copy, so lifting its corners leaves the ground face in place. The
        // roof faces go into a list of their own, so adding them does not disturb the loop over
        // the ground faces.
        for (TBuildingFace roof : building->faces(TFaceKind::Ground)) {
            for (auto& p : roof.outer)
                p.z = top;
            for (auto& hole : roof.holes)
                for (auto& p : hole)
                    p.z = top;
            // A ground face that faces down becomes a roof face that faces up, holes included.
            reverseFace(roof);
            building->faces(TFaceKind::Roof).push_back(std::move(roof));
        }
    }
}

} // namespace vx::morvex
