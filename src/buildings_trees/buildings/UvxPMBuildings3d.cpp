/*
 * Holds engine buildings whose points are relative to the one zero point of their list, and adds
 * that point wherever extents or outlines are handed out. The extent is computed when a building
 * is made or reset, whereas the iterator shifts each vertex as it is read. The list fills its draw
 * list by walking the buildings through their iterators and keeps it until buildingsChanged()
 * drops it. Scene content takes another path: a building registers itself with the generator,
 * which makes the mesh and wraps it as content.
 */
#include "buildings_trees/buildings/UvxPMBuildings3d.h"

#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"

#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/ULocationConversions.h"
#include "engine/binding/buildings.h"
#include "engine/binding/polygons.h"
#include "engine/binding/values.h"
#include "geometry/UEngineOutlineConversions.h"
#include "project/UvxPMProjectInterface.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPM3DBuilding, TvxPMBuildingAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPM3DBuildingIterator, TvxPMBuildingAbstractIterator)
VX_REGISTER_CLASS(TvxPMBuildings3dDrawItems, TDBAbstract)
VX_REGISTER_CLASS(TvxPMBuildings3dDrawList, TObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildings3d, TvxPMBuildingsBuildings)

namespace {

// The name of a building that has none of its own, before its place in the list.
constexpr const char* UNNAMED_BUILDING = "Gebäude ";

} // namespace

// --- TvxPM3DBuilding ---

TvxPM3DBuilding::TvxPM3DBuilding(TvxPMBuildings3d* Aowner, std::unique_ptr<TBuilding> Abuilding)
    : TvxPMBuildingAbstract(Aowner), m_building(std::move(Abuilding)) {
    // Abuilding must not be null, since it is dereferenced here and in calcMinmax().
    setId(m_building->GetUniqueID());
    calcMinmax();
}

// Defined here because the header only forward-declares TBuilding, and unique_ptr needs the
// complete type to delete it.
TvxPM3DBuilding::~TvxPM3DBuilding() = default;

// The cast is unchecked, so an owner must be a TvxPMBuildings3d. Without an owner the result is
// null, which the callers test for.
TvxPMBuildings3d* TvxPM3DBuilding::getList() const {
    return static_cast<TvxPMBuildings3d*>(m_owner);
}

// Unites the face bounds in the building's own coordinates and shifts the result once at the end.
// Faces spanning (0, 0) to (10, 8) and (-5, 2) to (4, 12) unite to (-5, 0) and (10, 12); with a
// zero point of (1000, 2000) the extent becomes (995, 2000) to (1010, 2012).
void TvxPM3DBuilding::calcMinmax() {
    m_hasExtent = false;
    m_min = m_max = TFloat2d{};
    for (int32_t i = 0; i < m_building->GetNumGroundFaces(); ++i) {
        TFloat2d fmin{}, fmax{};
        if (!polygon3DBoundsXY(*m_building->GetGroundFaceAt(i), fmin, fmax))
            continue;
        // The first usable face replaces the (0, 0) start values; taking the minimum against them
        // would pull the origin into the extent.
        if (!m_hasExtent) {
            m_min = fmin;
            m_max = fmax;
            m_hasExtent = true;
            continue;
        }
        m_min = makeFloat2d(std::min(m_min.x, fmin.x), std::min(m_min.y, fmin.y));
        m_max = makeFloat2d(std::max(m_max.x, fmax.x), std::max(m_max.y, fmax.y));
    }
    if (!m_hasExtent || !getList())
        return;
    const TFloat3d& zero = getList()->getZero();
    m_min = makeFloat2d(m_min.x + zero.x, m_min.y + zero.y);
    m_max = makeFloat2d(m_max.x + zero.x, m_max.y + zero.y);
}

// Apart from the constructor, this is the one place that computes the extent, so a zero point set
// later does not move it.
void TvxPM3DBuilding::reset() {
    TvxPMBuildingAbstract::reset();
    m_building = TBuilding::Factory::Get();
    calcMinmax();
}

std::string TvxPM3DBuilding::getName() const {
    std::string name = m_building->GetGenericName();
    // The number follows the current position, so an unnamed building can change its name when the
    // list is reordered. Without a list it is 0.
    if (name.empty())
        name = UNNAMED_BUILDING + std::to_string(getList() ? getList()->getIndex(this) : 0);
    return name;
}

bool TvxPM3DBuilding::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    gmin = m_min;
    gmax = m_max;
    return m_hasExtent;
}

bool TvxPM3DBuilding::hasData() {
    return m_building->GetNumGroundFaces() > 0;
}

void TvxPM3DBuilding::generateDefaultTexturing(bool& needReload) {
    const TvxPMBuildingsMaterial* material = getMaterialInternal();
    if (!material)
        return;
    switch (material->getTextureMode()) {
    case TEXTURE_MODE_DEFAULT:
    case TEXTURE_MODE_DEFAULT_ROOF_PICTURES:
        // Without a project or prepared textures the building keeps the textures it has.
        if (TBuildingTextureContainer* textures =
                getProject() ? getProject()->getDefaultBuildingTextures() : nullptr)
            textures->SetDefaultTextures(m_building.get());
        break;
    case TEXTURE_MODE_NONE:
        m_building->ClearTextures();
        break;
    case TEXTURE_MODE_FILE:
        // The flag is only ever raised here, never cleared, so one call after another can collect
        // it over many buildings.
        needReload = true;
        break;
    default:
        break;
    }
}

void TvxPM3DBuilding::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMBuildingAbstract::writeBIMObject(AbimObject);
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BUILDING_ID, m_building->GetCgmlID());
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BUILDING_ADDRESS, m_building->GetAddress());
    AbimObject.SetOrRemoveIfDefault_Int64(TBIM_ATTRIBUTE_BUILDING_NUMBER, m_building->GetBuildingNumber());
    const std::string prefix =
        TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_BUILDING_TEXLOCATION0) + " ";
    // Counts the photographs, not the areas: if only areas 0 and 2 have a skew image, they get the
    // numbers 0 and 1. An image without a location still takes a number, with an empty path.
    int32_t number = 0;
    for (int32_t i = 0; i < m_building->GetNumAreas(); ++i) {
        std::unique_ptr<TSkewImage> skew = m_building->GetAreaAt(i)->TryGetSkewImage();
        if (!skew)
            continue;
        std::string path;
        if (std::unique_ptr<TLocation> location = skew->GetLocation())
            path = getRelativePath(getFullFileName(locationResolvedText(*location)), getCurrentFolder());
        AbimObject.SetLocation(prefix + std::to_string(number++), path);
    }
}

std::unique_ptr<TvxPMBuildingAbstractIterator> TvxPM3DBuilding::getBuildingIterator() {
    return std::make_unique<TvxPM3DBuildingIterator>(this);
}

// --- TvxPM3DBuildingIterator ---

TvxPM3DBuildingIterator::TvxPM3DBuildingIterator(TvxPM3DBuilding* Abuilding)
    : TvxPMBuildingAbstractIterator(Abuilding) {
    // The zero point is copied once, so an iterator does not follow a later setZero().
    if (const TvxPMBuildings3d* list = Abuilding->getList())
        m_zero = makeFloat2d(list->getZero().x, list->getZero().y);
}

TvxPM3DBuildingIterator::~TvxPM3DBuildingIterator() = default;

bool TvxPM3DBuildingIterator::takeGround() {
    // Dropping the old face first makes the vertex methods return false once the grounds are used
    // up.
    m_face.reset();
    if (m_ground >= building().getBuilding().GetNumGroundFaces())
        return false;
    m_face = building().getBuilding().GetGroundFaceAt(m_ground);
    return m_face != nullptr;
}

bool TvxPM3DBuildingIterator::setFirstGround() {
    m_ground = 0;
    return takeGround();
}

// Leaves m_vertex where it was, so setFirstVertex() has to follow before vertices of the new
// ground are read.
bool TvxPM3DBuildingIterator::getNextGround() {
    ++m_ground;
    return takeGround();
}

bool TvxPM3DBuildingIterator::setFirstVertex() {
    m_vertex = 0;
    return m_face && m_face->GetNumPoints() > 0;
}

bool TvxPM3DBuildingIterator::getNextVertex() {
    ++m_vertex;
    return m_face && m_vertex < m_face->GetNumPoints();
}

// Valid only after setFirstVertex() or getNextVertex() has returned true, as neither the face nor
// the index is checked here.
TFloat2d TvxPM3DBuildingIterator::getVertex() const {
    const TFloat2d p = m_face->GetPointXYAt(m_vertex);
    return makeFloat2d(p.x + m_zero.x, p.y + m_zero.y);
}

// --- The draw list ---

int32_t TvxPMBuildings3dDrawItems::add(TvxPMBuildingInterface* Abuilding, int32_t Astart, int32_t Aende) {
    const TvxPMBuildings3dDrawItemsData data{Abuilding, Astart, Aende};
    return addItem(&data);
}

void TvxPMBuildings3dDrawList::reset() {
    m_vertices.reset();
    m_items.reset();
}

void TvxPMBuildings3dDrawList::clear() {
    m_vertices.clear();
    m_items.clear();
}

// --- TvxPMBuildings3d ---

TvxPMBuildings3d::TvxPMBuildings3d(TvxPMBuildingInterface* Aowner, bool Aconstructed)
    : TvxPMBuildingsBuildings(Aowner, Aconstructed) {}

TvxPMBuildings3d::~TvxPMBuildings3d() = default;

void TvxPMBuildings3d::reset() {
    TvxPMBuildingsBuildings::reset();
    buildingsChanged();
}

// The draw items hold plain building pointers, so the list must go before anyone uses it after a
// building was freed. References from getDrawlist() end here too.
void TvxPMBuildings3d::buildingsChanged() {
    m_drawlist.reset();
}

TvxPMBuildings3dDrawList& TvxPMBuildings3d::getDrawlist() {
    if (m_drawlist)
        return *m_drawlist;
    m_drawlist = std::make_unique<TvxPMBuildings3dDrawList>();
    TDBFloat2d& vertices = m_drawlist->vertices();
    for (int32_t i = 1; i <= getBuildingCount(); ++i) {
        auto* building = static_cast<TvxPMBuildingAbstract*>(getBuilding(i));
        TReadGuard guard(*building);
        std::unique_ptr<TvxPMBuildingAbstractIterator> outline = building->getBuildingIterator();
        for (bool ground = outline->setFirstGround(); ground; ground = outline->getNextGround()) {
            if (!outline->setFirstVertex())
                continue;
            // Kept because the outline is closed with a copy of its first point after the iterator
            // has moved on.
            const TFloat2d first = outline->getVertex();
            const int32_t start = vertices.add(first);
            while (outline->getNextVertex())
                vertices.add(outline->getVertex());
            // A triangle A, B, C put into an empty array is stored as A, B, C, A, giving start 1
            // and ende 4. The next outline then starts at 5.
            const int32_t ende = vertices.add(first);
            if (start < ende)
                m_drawlist->items().add(building, start, ende);
        }
    }
    return *m_drawlist;
}

std::unique_ptr<ToglContentInterface> TvxPM3DBuilding::generate(TvxPMBuildingsGenerateAbstract& Agenerate) {
    // The generator calls below take no building argument, so it has to be set first.
    Agenerate.setBuilding(this);
    std::unique_ptr<ToglObject> mesh = Agenerate.generate3DBuilding();
    // Without a mesh the finishing step is skipped, but the generator is still asked for content
    // and receives a null mesh.
    if (mesh)
        Agenerate.finishBuilding(*mesh);
    return Agenerate.generateBuildingContent(std::move(mesh));
}

} // namespace vx
