/*
 * Keeps the polygons of a forest source and grows trees in them. Polygons get running ids, and
 * grown trees carry the id of their polygon, so one polygon's trees can be removed or regrown
 * without touching the rest. Planting turns area and density into a number of trees, has the
 * generator place them, then draws a type and a height for each. Properties belong to the source
 * as a whole, but a polygon in the derived classes may have its own that take precedence. Loading
 * restores points, then polygons, and grows the trees last.
 */
#include "buildings_trees/trees/UvxPMTreesPoly.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "buildings_trees/trees/UvxPMTreesLayerGenerator.h"
#include "buildings_trees/trees/UvxPMTreesPolyGenerator.h"
#include "core/UProcessLogInterface.h"
#include "core/URandom.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectMember.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesPolygon, TDBPolygon2d)
VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesPolyAbstract, TvxPMTrees2d)
VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesPoly, TvxPMTreesPolyAbstract)
VX_REGISTER_CLASS(TvxPMTreesPolyConstruct, TvxPMTreesPoly)

namespace {

constexpr const char* PROPERTIES_CHILD = "properties";
constexpr const char* POINTS_CONTAINER = "points";
constexpr const char* POLYGONS_CONTAINER = "polygons";
constexpr const char* POLYGON_CONTAINER = "polygon";

// A candidate tree of a polygon between drawing and planting.
struct TCandidate {
    double x;
    double y;
    // Filled by the heighter, and only when entry is set.
    double z;
    const TvxPMTreesConvertTableData* entry; // null: the type has no height, the tree is dropped
    int32_t type;                            // 0-based token of the polygon's type list
    // What getHeight() returned; it is passed on to relateHeight() and stored with the tree.
    int32_t code;
};

} // namespace

// --- TvxPMTreesPolygon ---------------------------------------------------------------------------

TvxPMTreesPolygon::TvxPMTreesPolygon(TDBSortPointsAbstract* Apoints, bool AownPoints)
    : TDBPolygon2d(Apoints, AownPoints) {}

TvxPMTreesPolygon::~TvxPMTreesPolygon() = default;

// The polygon takes ownership, and any earlier properties are destroyed.
void TvxPMTreesPolygon::setProperties(std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties) {
    m_properties = std::move(Aproperties);
}

void TvxPMTreesPolygon::save(TXMLTag& Axmltag) const {
    TDBPolygon2d::save(Axmltag);
    // The child is written only for a polygon with properties of its own, so its absence on
    // loading means that the source's apply.
    if (m_properties)
        m_properties->save(*Axmltag.getChild(PROPERTIES_CHILD, true));
}

void TvxPMTreesPolygon::load(const TXMLTag& Axmltag) {
    TDBPolygon2d::load(Axmltag);
    if (const TXMLTag* properties = Axmltag.findChild(PROPERTIES_CHILD))
        m_properties = TvxPMTreesPolyPropertyInterface::createFromXML(*properties);
}

// --- TvxPMTreesPolyAbstract ----------------------------------------------------------------------

TvxPMTreesPolyAbstract::TvxPMTreesPolyAbstract(TvxPMTreesGroupInterface* Aowner)
    : TvxPMTrees2d(Aowner), m_polyproperties(std::make_unique<TvxPMTreesPolyPropertyRelHeight>()),
      m_polys(std::make_unique<TDBPolygons>(std::make_unique<TDBPolygonPoints2d>(64), true)) {}

TvxPMTreesPolyAbstract::~TvxPMTreesPolyAbstract() = default;

bool TvxPMTreesPolyAbstract::getChanged() const {
    // The shared properties keep a change flag of their own, which the base class does not see.
    return TvxPMTrees2d::getChanged() || m_polyproperties->getChanged();
}

void TvxPMTreesPolyAbstract::reset() {
    TvxPMTreesInterface::reset();
    m_polyproperties->reset();
    m_polys->reset();
    // Ids may start again at 1 because the polygons that used them are gone.
    m_lastpid = 0;
}

void TvxPMTreesPolyAbstract::save(TXMLTag& Axmltag) {
    TvxPMTrees2d::save(Axmltag);
    m_polyproperties->save(*Axmltag.getChild(PROPERTIES_CHILD, true));
    // The base save() clears only the source's flag; this one has to be cleared separately.
    m_polyproperties->setUnChanged();
}

int32_t TvxPMTreesPolyAbstract::load(const TXMLTag& Axmltag) {
    const int32_t code = TvxPMTrees2d::load(Axmltag);
    if (const TXMLTag* properties = Axmltag.findChild(PROPERTIES_CHILD)) {
        setPolyProperties(TvxPMTreesPolyPropertyInterface::createFromXML(*properties));
    } else {
        // Without a child element the values are read from the source's own element into the
        // existing properties object.
        m_polyproperties->load(Axmltag);
        m_polyproperties->setUnChanged();
    }
    // The base class's code is passed on, but the properties are read even when it reports an
    // error.
    return code;
}

int32_t TvxPMTreesPolyAbstract::insertPoly(std::unique_ptr<TDBPolygon2d> Apoly) {
    // Ids start at 1, leaving 0 for trees without a polygon. They are not reused after a deletion:
    // with ids 1 to 3 given out and 3 deleted, the next polygon gets 4.
    Apoly->setId(++m_lastpid);
    return m_polys->add(Apoly.release());
}

int32_t TvxPMTreesPolyAbstract::addPoly(std::unique_ptr<TDBPolygon2d> Apoly) {
    return insertPoly(std::move(Apoly));
}

void TvxPMTreesPolyAbstract::deletePoly(int32_t Aind) {
    if (!m_polys->checkIndex(Aind))
        return;
    // Must come first, since the id is read from the polygon that the next line removes.
    deleteTrees(getPoly(Aind)->id());
    m_polys->deleteItem(Aind);
}

// At this level one set of properties serves all polygons, so a set for a single polygon is
// discarded. TvxPMTreesPoly overrides this to keep it.
void TvxPMTreesPolyAbstract::setPolyProperties(int32_t, std::unique_ptr<TvxPMTreesPolyPropertyInterface>) {}

TvxPMTreesPolyPropertyInterface& TvxPMTreesPolyAbstract::getPolyProperties(int32_t) const {
    return *m_polyproperties;
}

// Aproperties must not be null, as m_polyproperties is used without a check elsewhere.
void TvxPMTreesPolyAbstract::setPolyProperties(std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties) {
    m_polyproperties = std::move(Aproperties);
}

double TvxPMTreesPolyAbstract::getEndHeight(int32_t Aind) const {
    // A tagged polygon carries its end height as its tag, which goes before the properties.
    if (const auto* tagged = dynamic_cast<const TDBPolygon2dTag*>(getPoly(Aind)))
        return tagged->tag();
    return getPolyProperties(Aind).endHeight();
}

void TvxPMTreesPolyAbstract::sortHolesUp() {
    // The list keeps its polygons sorted by id: new ids in the wanted order, then one sort,
    // move the polygons over the same point store without copying them.
    m_lastpid = 0;
    // Holes are numbered first, each kind keeping its order: forest, hole, forest, hole with ids 1
    // to 4 become 3, 1, 4, 2, and sorting puts both holes in front. Sorting has to wait until both
    // passes are done, because they walk the polygons by position. Trees already planted keep the
    // old ids, so they must be grown again afterwards.
    for (const bool holes : {true, false})
        for (int32_t i = 1; i <= getPolyCount(); ++i) {
            TDBPolygonAbstract* poly = m_polys->getPolygon(i);
            if (poly->isHole() == holes)
                poly->setId(++m_lastpid);
        }
    m_polys->sort();
}

void TvxPMTreesPolyAbstract::getPolyMinmax(TFloat2d& gmin, TFloat2d& gmax) const {
    gmin = m_polys->min();
    gmax = m_polys->max();
}

bool TvxPMTreesPolyAbstract::savePoly(std::vector<std::string>& Alines) const {
    return m_polys->formatPOL(TFloat3d{}, Alines);
}

bool TvxPMTreesPolyAbstract::savePoly(const std::string& Afilename) const {
    std::vector<std::string> lines;
    // If the polygons cannot be formatted, no file is written.
    return savePoly(lines) && writePOLFile(Afilename, PROJECT_APPLICATION, lines);
}

// Works from the outlines rather than the planted trees, so a forest polygon raises the layer over
// its whole area even where few or no trees were grown.
void TvxPMTreesPolyAbstract::generateLayer(TvxPMTreesLayerGenerator& Agenerate) {
    const TFloat2d zero = Agenerate.zero();
    for (int32_t i = 1; i <= getPolyCount(); ++i) {
        if (getPolyProperties(i).mode() != 0)
            continue;
        // The outline is shifted on a copy, as the polygon itself must stay in world coordinates.
        TDBOutline2d local(64);
        local.add(*getPoly(i), true);
        local.minus(zero);
        Agenerate.elevateLayer(getEndHeight(i), local);
    }
}

void TvxPMTreesPolyAbstract::calculate() {
    clear();
    TvxPMProjectInterface* project = getProject();
    TResourceWriterManager* writer = project ? &project->getResman().getWriter() : nullptr;
    // Opened once around the whole loop. The overload for a single polygon does not open these
    // resources itself.
    if (writer)
        writer->initResources();
    for (int32_t i = 1; i <= getPolyCount(); ++i)
        calculate(i);
    if (writer)
        writer->deinitResources();
}

void TvxPMTreesPolyAbstract::calculate(int32_t Aind) {
    if (!m_polys->checkIndex(Aind))
        return;
    const TDBPolygon2d& poly = *getPoly(Aind);
    // Old trees go before the checks below, so a polygon that has become a clearing or lost its
    // types ends up empty.
    deleteTrees(poly.id());
    if (getPolyMode(Aind) != TREES_POLY_MODE_FOREST)
        return;
    TvxPMTreesPolyPropertyInterface& prop = getPolyProperties(Aind);
    // Written as a negation so that a NaN density is refused too. It also keeps the division below
    // away from zero.
    if (!(prop.density() >= 1.0))
        return;
    const double endH = getEndHeight(Aind);
    const std::string types = prop.types();
    if (types.empty())
        return;

    std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface> heighter = prop.getHeighter(getProject());
    TvxPMTreesPolyGenerator generator;
    generator.setPolygon(poly);
    // Half-way counts go to the even neighbour (the default rounding mode).
    const double wanted = std::nearbyint(std::fabs(generator.area()) / prop.density());
    // The negated test also stops NaN and infinity, since converting a double outside the range of
    // int32_t is undefined.
    if (!(wanted <= std::numeric_limits<int32_t>::max())) {
        logProjectLine(PROCESSLOG_WARNING,
                       resourceText(TEXT_TREES_TOO_MANY, {std::to_string(poly.id()), floatToStr(wanted, 0)}));
        return;
    }
    const auto count = static_cast<int32_t>(wanted);
    generator.calc(count);
    // Refers into the generator, which must therefore outlive the loops below.
    const TDBFloat2d& positions = generator.trees();

    // The types of the list with their conversion entries, looked up once for all trees.
    const auto d = static_cast<int32_t>(std::count(types.begin(), types.end(), '|'));
    // d counts the separators, so there is one more name than that: "Oak|Beech|Pine" gives d = 2
    // and slots 0 to 2.
    std::vector<TvxPMTreeType> names(static_cast<size_t>(d) + 1);
    std::vector<const TvxPMTreesConvertTableData*> entries(names.size(), nullptr);
    for (int32_t e = 0; e <= d; ++e) {
        names[e].set(getToken(types, e, '|'));
        // Leaves null when neither the source's nor the group's table has an entry with a height;
        // trees that draw this type are dropped later.
        getTableEntry(names[e].get(), hasEntryHeight, entries[e]);
    }

    // Two draws per tree, for its type and its height, in tree order on this thread.
    const int32_t n = positions.maxind();
    std::vector<double> draws(static_cast<size_t>(n) * 2);
    // Drawing inside the parallel loop would make the trees depend on how the threads are
    // scheduled.
    for (double& r : draws)
        r = randomUniform();
    std::vector<TCandidate> candidates(static_cast<size_t>(n));
    tbb::parallel_for(
        tbb::blocked_range<int32_t>(0, n, 1024), [&](const tbb::blocked_range<int32_t>& Arange) {
            // Each pass writes only its own candidate, so no lock is needed. The heighter is
            // shared, so its getHeight() must allow concurrent calls.
            for (int32_t i = Arange.begin(); i != Arange.end(); ++i) {
                TCandidate& c = candidates[i];
                // Positions count from 1, candidates from 0.
                const TFloat2d& p = *positions.getItemData(i + 1);
                c.x = p.x;
                c.y = p.y;
                // Maps a draw between 0 and 1 to an index from 0 to d. With d = 2, a draw of 0.2
                // becomes 0.4 and picks 0, 0.5 picks 1, and 0.8 becomes 1.6 and picks 2.
                c.type = static_cast<int32_t>(std::nearbyint(draws[2 * i] * d));
                c.entry = entries[c.type];
                if (c.entry)
                    c.code = heighter->getHeight(c.entry->height, draws[2 * i + 1], c.x, c.y, c.z);
            }
        });
    // Room for every candidate at once: the store would otherwise grow by its small step.
    m_trees.checkIncDimension(n);
    // Planting changes the shared tree store, so it stays on one thread, which also keeps the
    // trees in the order they were placed.
    for (TCandidate& c : candidates) {
        // The null check must come first, because z and code were never computed for such a
        // candidate. A negative result from relateHeight() refuses the tree as well.
        if (!c.entry || heighter->relateHeight(c.code, c.x, c.y, c.z) < 0)
            continue;
        // The polygon's id goes with the tree, which is how deleteTrees() finds it again.
        addTree(names[c.type].get(), c.x, c.y, c.z, endH, true, poly.id(), c.code);
    }
}

// --- TvxPMTreesPoly ------------------------------------------------------------------------------

int32_t TvxPMTreesPoly::addPoly(std::unique_ptr<TDBPolygon2d> Apoly) {
    // Marks the source as changed, which insertPoly() alone does not; load() uses insertPoly() for
    // that reason.
    const int32_t ind = TvxPMTreesPolyAbstract::addPoly(std::move(Apoly));
    setChanged();
    return ind;
}

void TvxPMTreesPoly::deletePoly(int32_t Aind) {
    TvxPMTreesPolyAbstract::deletePoly(Aind);
    setChanged();
}

void TvxPMTreesPoly::setPolyProperties(int32_t Aind,
                                       std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties) {
    // When there is no such polygon, nothing is marked as changed and Aproperties is destroyed.
    if (TvxPMTreesPolygon* poly = polygon(Aind)) {
        poly->setProperties(std::move(Aproperties));
        setChanged();
    }
}

TvxPMTreesPolyPropertyInterface& TvxPMTreesPoly::getPolyProperties(int32_t Aind) const {
    const TvxPMTreesPolygon* poly = polygon(Aind);
    // For a polygon without properties of its own this is the shared object, so changing it
    // through the reference affects the other polygons that fall back to it.
    return poly && poly->hasProperties() ? *poly->getProperties() : *m_polyproperties;
}

void TvxPMTreesPoly::deletePolyProperties(int32_t Aind) {
    if (TvxPMTreesPolygon* poly = polygon(Aind)) {
        // From here on the polygon follows the source's shared properties again.
        poly->deleteProperties();
        setChanged();
    }
}

// --- TvxPMTreesPolyConstruct ---------------------------------------------------------------------

TvxPMTreesPolyConstruct::TvxPMTreesPolyConstruct(TvxPMTreesGroupInterface* Aowner, const std::string& Aname)
    : TvxPMTreesPoly(Aowner), m_name(Aname) {}

void TvxPMTreesPolyConstruct::reset() {
    TvxPMTreesPoly::reset();
    m_name.clear();
}

void TvxPMTreesPolyConstruct::save(TXMLTag& Axmltag) {
    TvxPMTreesPoly::save(Axmltag);
    // A source without polygon data writes neither container, and load() accepts that.
    if (!m_polys->hasData())
        return;
    m_polys->points()->save(*Axmltag.getChild("container", "name", POINTS_CONTAINER, true));
    TXMLTag& polygons = *Axmltag.getChild("container", "name", POLYGONS_CONTAINER, true);
    for (int32_t i = 1; i <= getPolyCount(); ++i) {
        const TDBPolygon2d& poly = *getPoly(i);
        if (!poly.hasData())
            continue;
        // A new element for each polygon, as they all bear the same name and a lookup by name
        // could not tell them apart.
        TXMLTag& element = *polygons.newChild("container");
        element.setParam("name", POLYGON_CONTAINER);
        poly.save(element);
    }
}

int32_t TvxPMTreesPolyConstruct::load(const TXMLTag& Axmltag) {
    const int32_t code = TvxPMTreesPoly::load(Axmltag);
    m_name = Axmltag.getParam("name");
    // The points must be in place first, because the polygons below refer to this common store.
    if (const TXMLTag* points = findContainer(Axmltag, POINTS_CONTAINER))
        m_polys->points()->load(*points);
    if (const TXMLTag* polygons = findContainer(Axmltag, POLYGONS_CONTAINER))
        for (int32_t i = 0; i < polygons->getChildCount(); ++i) {
            const TXMLTag& element = *polygons->getChildAt(i);
            if (element.m_tagid != "container" || element.getParam("name") != POLYGON_CONTAINER)
                continue;
            // The points belong to the list, so the polygon is told not to own them.
            auto poly = std::make_unique<TvxPMTreesPolygon>(m_polys->points(), false);
            poly->load(element);
            // Empty polygons are dropped. The others are numbered afresh in file order, whatever
            // id they were read with.
            if (poly->hasData())
                insertPoly(std::move(poly));
        }
    // Needs the properties, points and polygons, so it runs once they are all loaded.
    calculate();
    // Stays last, so that growing the trees does not leave a freshly loaded source marked as
    // changed.
    setUnChanged();
    return code;
}

} // namespace vx
