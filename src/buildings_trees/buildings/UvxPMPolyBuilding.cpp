/*
 * Keeps a building as three lists of polygon ids and looks the polygons up when they are needed,
 * in the owning list or, for the export, in the polygons passed in. The reference count works on
 * the bare ids and needs no lookup. The iterator shares one polygon position between the three
 * lists and keeps one vertex position within the current polygon, so a caller picks a polygon
 * first and then steps through its vertices.
 */
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"

#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"
#include "core/UXMLTag.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygons.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMPolyBuilding, TvxPMBuildingAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMPolyBuildingIterator, TvxPMBuildingAbstractIterator)

namespace {

// The three id lists in the order the XML names them.
constexpr const char* GROUND_TAG = "ground";
constexpr const char* RIDGE_TAG = "roofridge";
constexpr const char* EAVES_TAG = "roofeaves";

} // namespace

TvxPMPolyBuilding::TvxPMPolyBuilding(TvxPMBuildingInterface* Aowner, const std::string& Aname)
    : TvxPMBuildingAbstract(Aowner), m_name(Aname) {}

void TvxPMPolyBuilding::reset() {
    TvxPMBuildingAbstract::reset();
    m_name.clear();
    m_ground.clear();
    m_roofridge.clear();
    m_roofeaves.clear();
}

TvxPMBuildingsPoly* TvxPMPolyBuilding::getList() const {
    // Null without an owner and also for an owner of another type, so callers test the result
    // before use.
    return dynamic_cast<TvxPMBuildingsPoly*>(m_owner);
}

bool TvxPMPolyBuilding::isConstructed() const {
    const TvxPMBuildingsPoly* list = getList();
    return list && list->isConstructed();
}

TDBPolygonAbstract* TvxPMPolyBuilding::getPolygon(int32_t Aid) const {
    const TvxPMBuildingsPoly* list = getList();
    return list ? list->getPolygons().getPolygonId(Aid) : nullptr;
}

bool TvxPMPolyBuilding::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    TBBox2d box;
    for (const TDBInt* ids : {&m_roofeaves, &m_roofridge, &m_ground})
        for (int32_t i = 1; i <= ids->maxind(); ++i) {
            const TDBPolygonAbstract* polygon = getPolygon(ids->getItemData(i));
            TFloat2d pmin{};
            TFloat2d pmax{};
            if (!polygon || !polygon->getMinMax(pmin, pmax))
                continue;
            // The first extent found starts the box and later ones widen it; starting from a
            // default box instead could draw the extent towards a point no polygon has.
            if (box.isEmpty())
                box.init(pmin, pmax);
            else
                box.add(pmin, pmax);
        }
    return giveBox(box, gmin, gmax);
}

int32_t TvxPMPolyBuilding::getPolyRefCount(int32_t Apolyref) const {
    int32_t count = 0;
    for (const TDBInt* ids : {&m_ground, &m_roofridge, &m_roofeaves})
        for (int32_t i = 1; i <= ids->maxind(); ++i)
            if (ids->getItemData(i) == Apolyref)
                ++count;
    return count;
}

bool TvxPMPolyBuilding::savePoly(std::vector<std::string>& Alines, const TDBPolygons& Apolygons,
                                 const TFloat3d& Azero) const {
    // Blocks gather in a local list first, so a polygon that fails half way through leaves nothing
    // of the earlier ones in Alines.
    std::vector<std::string> lines;
    for (const TDBInt* ids : {&m_ground, &m_roofridge, &m_roofeaves})
        for (int32_t i = 1; i <= ids->maxind(); ++i) {
            const TDBPolygonAbstract* polygon = Apolygons.getPolygonId(ids->getItemData(i));
            if (polygon && !Apolygons.formatPOL(*polygon, Azero, lines))
                return false;
        }
    Alines.insert(Alines.end(), lines.begin(), lines.end());
    return true;
}

template <class V>
void TvxPMPolyBuilding::fields(V& Av) {
    Av(&TvxPMPolyBuilding::m_name, TStoredField<std::string>{.xml = "name"});
}

void TvxPMPolyBuilding::save(TXMLTag& Axmltag) {
    TvxPMBuildingAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    const std::pair<const char*, const TDBInt*> lists[] = {
        {GROUND_TAG, &m_ground}, {RIDGE_TAG, &m_roofridge}, {EAVES_TAG, &m_roofeaves}};
    // Empty lists get no tag, which is why loading accepts a missing one.
    for (const auto& [tag, ids] : lists)
        if (ids->hasData())
            ids->save(*Axmltag.newChild(tag));
    // Comes last, once everything has been written, so that the saved state counts as unchanged.
    setUnChanged();
}

void TvxPMPolyBuilding::load(const TXMLTag& Axmltag) {
    TvxPMBuildingAbstract::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    const std::pair<const char*, TDBInt*> lists[] = {
        {GROUND_TAG, &m_ground}, {RIDGE_TAG, &m_roofridge}, {EAVES_TAG, &m_roofeaves}};
    // A list whose tag is missing is not touched by this loop.
    for (const auto& [tag, ids] : lists)
        if (const TXMLTag* child = Axmltag.findChild(tag))
            ids->load(*child);
    setUnChanged();
}

std::unique_ptr<TvxPMBuildingAbstractIterator> TvxPMPolyBuilding::getBuildingIterator() {
    return std::make_unique<TvxPMPolyBuildingIterator>(this);
}

// --- TvxPMPolyBuildingIterator -----------------------------------------------------------------

TFloat2d TvxPMPolyBuildingIterator::getVertex() const {
    // The vertex index counts from 1 and is 0 right after a polygon is picked, so setFirstVertex
    // or getNextVertex has to succeed before this is called.
    return m_polygon ? m_polygon->item2d(m_vind) : TFloat2d{};
}

bool TvxPMPolyBuildingIterator::setFirst(const TDBInt& Aids) {
    // Position 0 lies before the first id, because getNext steps forward before it reads.
    m_pind = 0;
    return getNext(Aids);
}

// Steps on until an id finds a polygon. With ids 7, 9 and 12, where 9 finds none, successive calls
// stop at positions 1 and 3 and then return false. At the end m_polygon is null, so no vertices of
// the previous polygon can be read by mistake. Changing to another list needs setFirst, since
// m_pind would otherwise carry over.
bool TvxPMPolyBuildingIterator::getNext(const TDBInt& Aids) {
    m_polygon = nullptr;
    m_vind = 0;
    while (m_pind < Aids.maxind()) {
        ++m_pind;
        m_polygon = polyBuilding().getPolygon(Aids.getItemData(m_pind));
        if (m_polygon)
            return true;
    }
    return false;
}

bool TvxPMPolyBuildingIterator::setFirstVertex() {
    m_vind = 0;
    return getNextVertex();
}

bool TvxPMPolyBuildingIterator::getNextVertex() {
    // After the last vertex the index stays at the count, so further calls keep returning false.
    if (!m_polygon || m_vind >= m_polygon->count())
        return false;
    ++m_vind;
    return true;
}

std::unique_ptr<ToglContentInterface> TvxPMPolyBuilding::generate(TvxPMBuildingsGenerateAbstract& Agenerate) {
    // The generator must know the building before the calls below, which do not name it. A null
    // mesh skips the finishing step but is still handed on, so the generator decides what content
    // comes back.
    Agenerate.setBuilding(this);
    std::unique_ptr<ToglObject> mesh = Agenerate.generatePolyBuilding();
    if (mesh)
        Agenerate.finishBuilding(*mesh);
    return Agenerate.generateBuildingContent(std::move(mesh));
}

} // namespace vx
