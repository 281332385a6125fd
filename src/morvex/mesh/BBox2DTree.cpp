// Boxes in the plan keyed by GUIDs, on an R-tree. Where several boxes contain a point the
// one added first answers, so a point on the edge shared by two sectors always counts
// for the same sector, whatever shape the tree has taken.

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "morvex/Arrays.h"
#include "morvex/Values.h"
#include "morvex/catalogue/meshes_services.h"
#include "morvex/catalogue/meshes_tags.h"

namespace vx::morvex {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPlanPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TPlanBox = bg::model::box<TPlanPoint>;
// A box and the number of its addition, which orders the answers.
using TEntry = std::pair<TPlanBox, uint64_t>;

struct TGuidLess {
    bool operator()(const TMvxGuidBytes& Aa, const TMvxGuidBytes& Ab) const {
        return std::memcmp(Aa.bytes, Ab.bytes, 16) < 0;
    }
};

class TMvxBoxTree : public TMvxGenericObject {
public:
    TMvxBoxTree() : TMvxGenericObject(MVX_CLASS_TBBox2DTree) {}

    std::mutex m_lock;
    bgi::rtree<TEntry, bgi::rstar<16>> m_tree;
    std::map<TMvxGuidBytes, TEntry, TGuidLess> m_byId;
    std::map<uint64_t, TMvxGuidBytes> m_idOf;
    uint64_t m_next = 0;

    void remove(const TMvxGuidBytes& Aid) {
        auto it = m_byId.find(Aid);
        if (it == m_byId.end())
            return;
        m_tree.remove(it->second);
        m_idOf.erase(it->second.second);
        m_byId.erase(it);
    }
};

std::shared_ptr<TMvxBoxTree> treeOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxBoxTree>(Aref, MVX_CLASS_TBBox2DTree);
}

// An infinite box covers the plane; an empty or inverted one holds nothing.
bool planBox(int64_t Abox, TPlanBox& aimBox) {
    auto box = valueOf<TMvxBox2>(Abox);
    if (!box)
        return false;
    const MvxBox2& b = box->value;
    if (b.state == 2) {
        // Large enough for any survey, small enough that the tree's areas stay finite.
        const double big = 1e150;
        aimBox = TPlanBox({-big, -big}, {big, big});
        return true;
    }
    if (b.state != 1 || !(b.minX <= b.maxX) || !(b.minY <= b.maxY))
        return false;
    aimBox = TPlanBox({b.minX, b.minY}, {b.maxX, b.maxY});
    return true;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeBoxTree() {
    return std::make_shared<TMvxBoxTree>();
}

void boxTreeClear(MvxRef Aself) {
    if (auto tree = treeOf(Aself)) {
        std::lock_guard guard(tree->m_lock);
        tree->m_tree.clear();
        tree->m_byId.clear();
        tree->m_idOf.clear();
    }
}

// Adding an id again replaces its box; it then counts as added last.
void boxTreeAdd(MvxRef Aself, MvxRef Aid, MvxRef Abbox) {
    auto tree = treeOf(Aself);
    auto id = valueOf<TMvxGuid>(Aid);
    TPlanBox box;
    if (!tree || !id)
        return;
    std::lock_guard guard(tree->m_lock);
    tree->remove(id->value);
    if (!planBox(Abbox, box))
        return;
    const TEntry entry{box, tree->m_next++};
    tree->m_tree.insert(entry);
    tree->m_byId.emplace(id->value, entry);
    tree->m_idOf.emplace(entry.second, id->value);
}

void boxTreeRemove(MvxRef Aself, MvxRef Aid) {
    auto tree = treeOf(Aself);
    auto id = valueOf<TMvxGuid>(Aid);
    if (!tree || !id)
        return;
    std::lock_guard guard(tree->m_lock);
    tree->remove(id->value);
}

int32_t boxTreeTryGetFirst(MvxRef Aself, MvxRef* aimID, MvxRef Aposition) {
    auto tree = treeOf(Aself);
    auto position = valueOf<TMvxPoint2>(Aposition);
    if (!tree || !position || !aimID)
        return 0;
    const TPlanPoint p(position->value.x, position->value.y);
    std::lock_guard guard(tree->m_lock);
    uint64_t first = std::numeric_limits<uint64_t>::max();
    for (auto it = tree->m_tree.qbegin(bgi::intersects(p)); it != tree->m_tree.qend(); ++it)
        first = std::min(first, it->second);
    if (first == std::numeric_limits<uint64_t>::max())
        return 0;
    replaceSlot(aimID, newRef<TMvxGuid>(tree->m_idOf.at(first)));
    return 1;
}

// The ids of every box that meets the box, in the order they were added.
void boxTreeSearch(MvxRef Aself, MvxRef* aimItems, MvxRef Abbox) {
    auto tree = treeOf(Aself);
    TPlanBox box;
    if (!tree || !aimItems)
        return;
    if (!valueOf<TMvxArrayGuid>(*aimItems))
        replaceSlot(aimItems, newRef<TMvxArrayGuid>());
    auto items = valueOf<TMvxArrayGuid>(*aimItems);
    if (!planBox(Abbox, box))
        return;
    std::vector<uint64_t> found;
    std::lock_guard guard(tree->m_lock);
    for (auto it = tree->m_tree.qbegin(bgi::intersects(box)); it != tree->m_tree.qend(); ++it)
        found.push_back(it->second);
    std::sort(found.begin(), found.end());
    for (uint64_t k : found)
        items->add(tree->m_idOf.at(k));
}

} // namespace vx::morvex
