/*
 * Keeps an ordered list of tree sources with a name, a switch, a range and a conversion table, and
 * decides for each tree whether it is active. The order of the list is the priority: for one
 * source, the polygons of the earlier active sources are asked first, then its own, and the first
 * one that contains a tree decides. Reloading the sources or placing their trees anew therefore
 * ends with calcTreesActive, once every source is done. Each source and the table have locks of
 * their own, taken just around their use, while the calculation of the active flags holds several
 * at once. A source that cannot be loaded is replaced by a TvxPMTreesKept, so the list keeps its
 * order when it is saved.
 */
#include "buildings_trees/trees/UvxPMTreesGroup.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "buildings_trees/trees/UvxPMTreesGenerate.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/ClassRegistryCreate.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygons.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMObjectList.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectMember.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesGroupInterface, TvxPMObjectBIM)
VX_REGISTER_CLASS(TvxPMTreesGroup, TvxPMTreesGroupInterface)

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

constexpr int32_t STATUS_ENTRY_LOADING = 2;
// Saving and loading find their containers by these names, so a changed name would leave that part
// of a stored group unread.
constexpr const char* TABLE_CONTAINER = "converttable";
constexpr const char* TREES_CONTAINER = "trees";

// The kinds a group makes from its sources' "type"; older names of the polygon imports
// read as the one import that replaced them.
constexpr std::array<const char*, 8> SOURCE_TYPES = {"TvxPMTreesImportBAA",       "TvxPMTreesImportDXF",
                                                     "TvxPMTreesImportXYHT",      "TvxPMTreesConstruct",
                                                     "TvxPMTreesPolyImport",      "TvxPMTreesPolyImportTXTLR",
                                                     "TvxPMTreesPolyImportShape", "TvxPMTreesPolyConstruct"};
constexpr std::array<const char*, 3> OLDER_POLY_IMPORTS = {
    "TvxPMTreesPolyImportPOL", "TvxPMTreesPolyImportTXT", "TvxPMTreesPolyImportC4DTXT"};

// A source of the kind Atype names; null for a kind this build does not make.
std::unique_ptr<TvxPMTreesAbstract> createSource(std::string Atype) {
    // The older name has to be replaced before the lookup, because SOURCE_TYPES does not list it:
    // "TvxPMTreesPolyImportPOL" is looked up as "TvxPMTreesPolyImport".
    if (std::find(OLDER_POLY_IMPORTS.begin(), OLDER_POLY_IMPORTS.end(), Atype) != OLDER_POLY_IMPORTS.end())
        Atype = "TvxPMTreesPolyImport";
    return createRegisteredOf<TvxPMTreesAbstract>(SOURCE_TYPES, Atype);
}

// The polygons that can decide a tree, in the order in which they decide: those of the
// earlier active polygon sources, then those of the tree's own source, each found through
// an index of their boxes.
class TDecidingPolygons {
public:
    using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
    using TBox = bg::model::box<TPoint>;
    using TValue = std::pair<TBox, size_t>;

    // The position in m_polys is the polygon's rank, so callers add in the order of priority. The
    // box carries the same number, read before the polygon is pushed, and a polygon without a box
    // enters neither list, which keeps the two in step. Only the pointer is stored: the outline
    // must outlive this object.
    void add(const TDBOutlineAbstract* Apoly, bool Aclearing, int32_t AownIndex) {
        TFloat2d mmin, mmax;
        if (!Apoly->getMinMax(mmin, mmax))
            return;
        m_boxes.emplace_back(TBox(TPoint(mmin.x, mmin.y), TPoint(mmax.x, mmax.y)), m_polys.size());
        m_polys.push_back({Apoly, Aclearing, AownIndex});
        // Outlines over their own points build an index on their first point tests; only
        // polygons over a shared store test points without changing anything.
        m_parallel = m_parallel && dynamic_cast<const TDBPolygonAbstract*>(Apoly) != nullptr;
    }
    // A single outline of another kind is enough to make this false for the whole set.
    bool parallel() const { return m_parallel; }
    // Runs after the last add and before the first isActive; a polygon added later would be in
    // m_polys but never be found by a query.
    void index() { m_tree = TTree(m_boxes.begin(), m_boxes.end()); }
    bool empty() const { return m_polys.empty(); }

    // Whether a tree at Apos stays: the first polygon containing it decides, where polygons
    // of its own source count only before its own polygon Aown (none for 0).
    bool isActive(const TFloat2d& Apos, int32_t Aown, std::vector<TValue>& scratch) const {
        // The buffer belongs to the caller so that its memory is reused from tree to tree. Threads
        // must not share one.
        scratch.clear();
        // A hit on the box only makes the polygon a candidate; checkPoint below tests the outline
        // itself.
        m_tree.query(bgi::intersects(TPoint(Apos.x, Apos.y)), std::back_inserter(scratch));
        // The index returns its hits in no order of rank, so they are sorted back into the order
        // of adding. Without this a polygon of lower priority could decide.
        std::sort(scratch.begin(), scratch.end(),
                  [](const TValue& Aa, const TValue& Ab) { return Aa.second < Ab.second; });
        for (const TValue& value : scratch) {
            const TPolygon& poly = m_polys[value.second];
            // A tree of its source's polygon 3 is tested against polygons 1 and 2 of that source,
            // not against 3 or later ones. For Aown 0 all polygons of the own source are passed
            // over, since their indexes start at 1.
            if (poly.own != 0 && poly.own >= Aown)
                continue;
            // The first hit ends the search: a tree inside a forest polygon of rank 0 and a
            // clearing of rank 1 stays, and with the ranks exchanged it goes.
            if (poly.outline->checkPoint(Apos))
                return !poly.clearing;
        }
        return true;
    }

private:
    struct TPolygon {
        // Not owned; it belongs to a source that calcSourceActive keeps locked for as long as this
        // object lives.
        const TDBOutlineAbstract* outline;
        bool clearing;
        int32_t own; // index in the tree's own source, 0 for an earlier source
    };
    using TTree = bgi::rtree<TValue, bgi::rstar<16>>;
    std::vector<TPolygon> m_polys;
    std::vector<TValue> m_boxes;
    TTree m_tree;
    bool m_parallel = true;
};

} // namespace

// --- TvxPMTreesGroupInterface --------------------------------------------------------------------

TvxPMTreesGroupInterface::TvxPMTreesGroupInterface(const std::string& Aname)
    : m_name(Aname), m_table(std::make_unique<TvxPMTreesConvertTable>()) {}

TvxPMTreesGroupInterface::~TvxPMTreesGroupInterface() = default;

// The table keeps a changed mark of its own, so an edited entry counts although the group's mark
// is unset. The group's mark is asked first, which spares the lock.
bool TvxPMTreesGroupInterface::getChanged() const {
    if (m_changed)
        return true;
    TReadGuard guard(*m_table);
    return m_table->getChanged();
}

// The project is left set, so a group that was reset can be loaded again within it.
void TvxPMTreesGroupInterface::reset() {
    TvxPMObjectBIM::reset();
    m_name.clear();
    m_active = true;
    m_range.reset();
    TWriteGuard guard(*m_table);
    m_table->reset();
}

// An equal range returns early, so it neither marks the group nor makes the sources read their
// data again. Because reload ends in calcTreesActive, the write lock on the group that it expects
// is needed here too.
void TvxPMTreesGroupInterface::setRange(const TvxPMRange& Avalue) {
    if (m_range.isEqual(Avalue))
        return;
    m_range.reset();
    m_range.assign(Avalue);
    setChanged();
    reload();
}

// The group's name and whether it is drawn (off when the attribute is missing). The id is
// read by hand: a missing one keeps the group's own.
template <class V>
void TvxPMTreesGroupInterface::fields(V& Av) {
    Av(&TvxPMTreesGroupInterface::m_name, TStoredField<std::string>{.xml = "name"});
    Av(&TvxPMTreesGroupInterface::m_active, TStoredField<bool>{.xml = "active"});
}

void TvxPMTreesGroupInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", getId());
    writeFieldsXML(*this, Axmltag);
    m_range.save(*Axmltag.getChild("range", true));
    {
        TReadGuard tableGuard(*m_table);
        // Without entries to save no container is written, and load then leaves the table as it
        // is.
        if (m_table->hasSavedEntries())
            m_table->save(*Axmltag.getChild("container", "name", TABLE_CONTAINER, true));
    }
}

// Nothing is reset first: a missing range or table tag keeps what the group had.
void TvxPMTreesGroupInterface::load(const TXMLTag& Axmltag) {
    setId(Axmltag.getParamGuid("id"));
    readFieldsXML(*this, Axmltag);
    if (const TXMLTag* range = Axmltag.findChild("range"))
        m_range.load(*range);
    if (const TXMLTag* table = findContainer(Axmltag, TABLE_CONTAINER)) {
        TWriteGuard guard(*m_table);
        m_table->load(*table);
    }
}

// --- TvxPMTreesGroup -----------------------------------------------------------------------------

TvxPMTreesGroup::TvxPMTreesGroup(const std::string& Aname) : TvxPMTreesGroupInterface(Aname) {}

TvxPMTreesGroup::~TvxPMTreesGroup() = default;

// Asks the group and its table first, then one source after another, each locked only for its own
// answer, and stops at the first change.
bool TvxPMTreesGroup::getChanged() const {
    if (TvxPMTreesGroupInterface::getChanged())
        return true;
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TReadGuard guard(source);
        if (source.getChanged())
            return true;
    }
    return false;
}

void TvxPMTreesGroup::reset() {
    TvxPMTreesGroupInterface::reset();
    clear();
}

void TvxPMTreesGroup::save(TXMLTag& Axmltag) {
    TvxPMTreesGroupInterface::save(Axmltag);
    if (getTreesCount() > 0)
        saveListItems<TvxPMTreesAbstract, TvxPMTreesKept>(
            *Axmltag.getChild("container", "name", TREES_CONTAINER, true), m_trees);
    // Cleared last, so that an exception while writing leaves the group marked.
    setUnChanged();
}

void TvxPMTreesGroup::load(const TXMLTag& Axmltag) {
    // The base part comes first because the sources read below are cut to the group's range.
    TvxPMTreesGroupInterface::load(Axmltag);
    if (const TXMLTag* trees = findContainer(Axmltag, TREES_CONTAINER)) {
        // Every child yields an object, usable or kept, so no entry drops out and the priorities
        // of the others stay as they were saved.
        loadListItems<TvxPMTreesAbstract>(*trees, m_trees, [this](const TXMLTag& Achild, bool& loaded) {
            const std::string type = Achild.getParam("type");
            std::unique_ptr<TvxPMTreesAbstract> source = createSource(type);
            if (!source) {
                logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNKNOWN_KIND, {type}));
            } else {
                // Owner and project are set before load, so that the source already has them while
                // it reads.
                source->setOwner(this);
                source->setProject(m_project);
                int32_t code = 0;
                {
                    // The guard's block must end before source.reset() below, or it would release
                    // the lock of a destroyed object.
                    TWriteGuard guard(*source);
                    code = source->load(Achild);
                }
                if (code != 0) {
                    logProjectLine(
                        PROCESSLOG_ERROR,
                        resourceText(TEXT_INPUT_UNREADABLE, {Achild.getParam("name"), getErrorText(code)}));
                    // Dropping the half-read source sends it down the same path as an unknown
                    // kind.
                    source.reset();
                }
            }
            // Taken before the replacement, after which source is no longer null and a kept entry
            // would count as loaded.
            loaded = source != nullptr;
            // What cannot be used stays as it was read and goes back into the file in its place.
            if (!source) {
                source = std::make_unique<TvxPMTreesKept>(this);
                source->load(Achild);
            }
            return source;
        });
    }
    setUnChanged();
}

void TvxPMTreesGroup::setTransform(TvxPMTransform& Atransform) {
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TWriteGuard guard(source);
        source.setTransform(Atransform);
    }
}

void TvxPMTreesGroup::updateTransform() {
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TWriteGuard guard(source);
        if (source.updateTransform())
            logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {source.getName()}));
    }
}

// All sources are read before any flag is decided, since the trees of a later source depend on the
// polygons of the earlier ones. Each guard is released within the loop; calcSourceActive then
// takes its own.
void TvxPMTreesGroup::reload() {
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TWriteGuard guard(source);
        source.reload();
    }
    calcTreesActive(0);
}

bool TvxPMTreesGroup::hasData() {
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TReadGuard guard(source);
        if (source.hasData())
            return true;
    }
    return false;
}

// The list owns the source after release(). It joins at the end and so has the lowest priority:
// the polygons of all sources before it decide over its trees.
int32_t TvxPMTreesGroup::addTrees(std::unique_ptr<TvxPMTreesAbstract> Atrees) {
    Atrees->setOwner(this);
    const int32_t ind = m_trees.add(Atrees.release());
    setChanged();
    return ind;
}

// An index outside the list changes nothing, not even the changed mark.
void TvxPMTreesGroup::deleteTrees(int32_t Aind) {
    if (!m_trees.checkIndex(Aind))
        return;
    m_trees.deleteObject(Aind);
    setChanged();
}

int32_t TvxPMTreesGroup::search(const TGUID& Aid) const {
    return searchListById<TvxPMTreesAbstract>(m_trees, Aid);
}

// Takes the group's write lock itself, unlike calcTreesActive, which expects it from the caller.
void TvxPMTreesGroup::moveTrees(const TvxPMTreesAbstract* Atreesfrom, const TvxPMTreesAbstract* Atreesto,
                                int32_t Adragmode) {
    if (!Atreesfrom || !Atreesto)
        return;
    TWriteGuard guard(*this);
    const int32_t from = m_trees.getIndex(Atreesfrom);
    const int32_t to = getDragTarget(from, m_trees.getIndex(Atreesto), Adragmode);
    // No target position means no move, and the group is not marked as changed.
    if (to == 0)
        return;
    m_trees.moveItem(from, to);
    setChanged();
}

void TvxPMTreesGroup::generateLayer(TvxPMTreesLayerGenerator& Agenerate) {
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TReadGuard guard(source);
        if (source.active())
            source.generateLayer(Agenerate);
    }
}

// Sources that are switched off count too.
bool TvxPMTreesGroup::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    bool any = false;
    gmin.init(0.0, 0.0);
    gmax.init(0.0, 0.0);
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        TReadGuard guard(source);
        TFloat2d smin, smax;
        if (!source.getMinmax(smin, smax))
            continue;
        // The first box is taken as it is. Merged with the (0, 0) start values, a lone box from
        // (100, 200) to (300, 400) would begin at the origin.
        if (!any) {
            gmin = smin;
            gmax = smax;
        } else {
            gmin.init(std::min(gmin.x, smin.x), std::min(gmin.y, smin.y));
            gmax.init(std::max(gmax.x, smax.x), std::max(gmax.y, smax.y));
        }
        any = true;
    }
    return any;
}

// Locks the group's own table and passes it on; the overload does not lock the table it is given.
void TvxPMTreesGroup::updatetable(int32_t Atreeind) {
    TWriteGuard guard(*m_table);
    updatetable(*m_table, Atreeind);
}

// For 0 all sources contribute, for an index outside the list none does, but the closing update
// still runs.
void TvxPMTreesGroup::updatetable(TvxPMTreesConvertTable& Atable, int32_t Aind) {
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        if (Aind != 0 && i != Aind)
            continue;
        TvxPMTreesAbstract& source = *getTrees(i);
        TReadGuard guard(source);
        source.updatetable(Atable);
        // The source's table has a lock apart from the source's, so both are held while its
        // entries are added.
        TReadGuard tableGuard(source.table());
        Atable.add(source.table());
    }
    Atable.update();
}

// One source is enough when only its own trees changed. Changed polygons also concern the sources
// after it, which the run over the whole list covers.
void TvxPMTreesGroup::calcTreesActive(int32_t Aind) {
    if (m_trees.checkIndex(Aind)) {
        calcSourceActive(Aind);
        return;
    }
    for (int32_t k = 1; k <= getTreesCount(); ++k)
        calcSourceActive(k);
}

void TvxPMTreesGroup::calculate() {
    bool any = false;
    for (int32_t i = 1; i <= getTreesCount(); ++i)
        if (auto* polys = dynamic_cast<TvxPMTreesPolyAbstract*>(getTrees(i))) {
            TWriteGuard guard(*polys);
            polys->calculate();
            any = true;
        }
    if (any)
        calcTreesActive(0);
}

// The lines of all sources are collected before the file is written, so a source that fails leaves
// no partial file.
bool TvxPMTreesGroup::savePoly(const std::string& Afilename) {
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= getTreesCount(); ++i)
        if (auto* polys = dynamic_cast<TvxPMTreesPolyAbstract*>(getTrees(i))) {
            TReadGuard guard(*polys);
            if (!polys->savePoly(lines))
                return false;
        }
    return writePOLFile(Afilename, PROJECT_APPLICATION, lines);
}

void TvxPMTreesGroup::generate(TvxPMTreesGenerate& Agenerate) {
    Agenerate.setTreesGroup(this);
    for (int32_t i = 1; i <= getTreesCount(); ++i) {
        TvxPMTreesAbstract& source = *getTrees(i);
        bool active;
        {
            TReadGuard guard(source);
            active = source.active();
        }
        // The lock covers just the question above; source.generate is called with it released.
        if (active)
            source.generate(Agenerate);
    }
}

void TvxPMTreesGroup::calcSourceActive(int32_t Ak) {
    TvxPMTreesAbstract& source = *getTrees(Ak);
    // This lock and those on the earlier sources are held to the end, because the polygons are
    // used through plain pointers.
    TWriteGuard guard(source);
    std::vector<std::unique_ptr<TReadGuard<TvxPMTreesAbstract>>> earlier;
    // Locks go from the higher index to the lower, Ak first. Taken in opposite directions by two
    // calculations, they could wait for each other.
    for (int32_t s = Ak - 1; s >= 1; --s)
        earlier.push_back(std::make_unique<TReadGuard<TvxPMTreesAbstract>>(*getTrees(s)));

    TDecidingPolygons polygons;
    for (int32_t s = 1; s < Ak; ++s) {
        const TvxPMTreesAbstract& before = *getTrees(s);
        if (!before.active())
            continue;
        for (int32_t i = 1; i <= before.getPolyCount(); ++i)
            polygons.add(before.getPoly(i), before.getPolyMode(i) != 0, 0);
    }
    // A source that is switched off does not cut its own trees, yet their flags are still decided
    // by the earlier sources. The index i is what getPolyIndex is compared with later.
    if (source.active())
        for (int32_t i = 1; i <= source.getPolyCount(); ++i)
            polygons.add(source.getPoly(i), source.getPolyMode(i) != 0, i);
    polygons.index();

    const std::string text = resourceText(TEXT_TREES_ACTIVE);
    const int32_t n = source.getTreeCount();
    // Bytes rather than bool: std::vector<bool> packs flags together, and threads writing
    // neighbouring trees would collide. Starting at 1 leaves all trees active when there are no
    // polygons.
    std::vector<uint8_t> flags(static_cast<size_t>(n), 1);
    // Trees are independent: each share of a percent is decided on all cores, and the status
    // text follows the shares.
    const int32_t step = std::max(1, (n + 99) / 100);
    // The step is a hundredth of n rounded up: 250 trees give 3, so 84 shares, the last holding
    // only tree 250. With no trees the loop does not run, which also keeps n out of the division
    // below.
    for (int32_t first = 1; first <= n; first += step) {
        const int32_t last = std::min(n, first + step - 1);
        TApplicationStatusbar::status(text + " (" + std::to_string(std::lround(100.0 * last / n)) + " % )",
                                      STATUS_ENTRY_LOADING);
        if (polygons.empty())
            continue;
        // Each call has its own scratch and writes only the flags of its own range; the polygons
        // and the source are just read.
        const auto decide = [&](const tbb::blocked_range<int32_t>& Arange) {
            std::vector<TDecidingPolygons::TValue> scratch;
            for (int32_t i = Arange.begin(); i != Arange.end(); ++i) {
                // Trees store the id of their polygon, while the ranking needs its index; 0 marks
                // a tree from no polygon.
                const int32_t pid = source.getTreeSourcePolyId(i);
                const int32_t own = pid != 0 ? source.getPolyIndex(pid) : 0;
                flags[i - 1] = polygons.isActive(source.getTree(i)->pos, own, scratch) ? 1 : 0;
            }
        };
        // The range is half open, hence last + 1. Ranges of up to 1024 trees are not split, so
        // with up to 102,400 trees each share runs as one piece.
        if (polygons.parallel())
            tbb::parallel_for(tbb::blocked_range<int32_t>(first, last + 1, 1024), decide);
        else
            decide(tbb::blocked_range<int32_t>(first, last + 1));
    }
    // The flags reach the source on this thread alone, after all shares are decided.
    for (int32_t i = 1; i <= n; ++i)
        source.setTreeActive(i, flags[i - 1] != 0);
    TApplicationStatusbar::status("", STATUS_ENTRY_LOADING);
}

} // namespace vx
