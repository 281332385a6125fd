/*
 * Keeps points as floats relative to a double origin and finds those within an x/y rectangle
 * through a kd-tree. Rows of a text file become points, build() splits their indices into boxes,
 * filter() walks down the boxes that meet the rectangle, and an iterator steps through the indices
 * found. The tree holds 1-based point indices and no coordinates, so it has to be built again
 * after the points change. One class also stores points and tree in a cache beside the text file
 * and reads that instead while it is current and whole.
 */
#include "buildings_trees/trees/UDBKdSingle3d.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "geometry/UPointRowReader.h"

namespace vx {

VX_REGISTER_CLASS(TDBSingle3d, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDBKdTreeSingle2d, TDBAbstract)
VX_REGISTER_CLASS(TDBKdSingle3d, TDBSingle3d)
VX_REGISTER_CLASS(TDBSingle3dMapedUse, TDBKdSingle3d)

namespace {

constexpr int32_t KD_NODE_AUTOINC = 16384;
constexpr int32_t KD_ROOT_AUTOINC = 64;
constexpr int32_t KD_FILTER_AUTOINC = 512;
// All three coordinates of a row held a number.
constexpr uint32_t ALL_COORDINATES = 0b111;

// The split value of the points Aindices on Aaxis (0 = x, 1 = y), and whether it leaves
// at least one point below it.
std::pair<float, bool> splitOf(const TDBSingle3d& Apoints, const int32_t* Aindices, int32_t Acount,
                               int Aaxis) {
    const TSingle3d* points = Apoints.getItemData(1);
    // Acount must be at least 1: the first point is read before the loop starts. Indices count
    // from 1, the array from 0.
    float a = Aaxis == 0 ? points[Aindices[0] - 1].x : points[Aindices[0] - 1].y;
    float b = a;
    for (int32_t i = 1; i < Acount; ++i) {
        const TSingle3d& p = points[Aindices[i] - 1];
        const float v = Aaxis == 0 ? p.x : p.y;
        a = std::min(a, v);
        b = std::max(b, v);
    }
    const float mid = static_cast<float>((static_cast<double>(a) + b) / 2.0);
    // Points below mid go to the lower half, the others to the upper one. For 2, 3 and 10 the
    // middle is 6, giving {2, 3} and {10}. When all values are equal, or are neighbouring floats
    // whose middle rounds down to a, nothing lies below mid and the result is false.
    return {mid, a < mid};
}

float coordinate(const TSingle3d& Ap, int Aaxis) {
    return Aaxis == 0 ? Ap.x : Ap.y;
}

// The two halves of a node's box split at Al on Aaxis.
TBBox2d lowerBox(const TBBox2d& Abox, int Aaxis, float Al) {
    TBBox2d box = Abox;
    (Aaxis == 0 ? box.max.x : box.max.y) = Al;
    return box;
}

TBBox2d upperBox(const TBBox2d& Abox, int Aaxis, float Al) {
    TBBox2d box = Abox;
    (Aaxis == 0 ? box.min.x : box.min.y) = Al;
    return box;
}

// Boxes that touch along an edge or at a corner count as meeting.
bool boxesMeet(const TBBox2d& Aa, const TBBox2d& Ab) {
    // With strict comparisons a rectangle whose edge lies exactly on a split value would skip the
    // upper half, where build() puts the points on that value.
    return Aa.min.x <= Ab.max.x && Ab.min.x <= Aa.max.x && Aa.min.y <= Ab.max.y && Ab.min.y <= Aa.max.y;
}

// A node still to visit, with its box and depth.
struct TKdVisit {
    int32_t node;
    int32_t depth;
    TBBox2d box;
};

} // namespace

// Visits the tree from node 1, which must exist, with a stack of its own. Achild decides whether
// to enter, skip or abort before a half is pushed, so it can keep a bad index from being looked
// up; Aleaf returns false to stop. The result is false when either ended the walk early.
template <class Leaf, class Child>
bool TDBKdTreeSingle2d::walk(const Leaf& Aleaf, const Child& Achild) const {
    std::vector<TKdVisit> stack{{1, 0, m_definition}};
    while (!stack.empty()) {
        const TKdVisit visit = stack.back();
        stack.pop_back();
        const TDBKdTreeSingle2dData* node = getItemData(visit.node);
        if (node->leaf) {
            if (!Aleaf(visit.node, visit.box, *node->indices))
                return false;
            continue;
        }
        // Nodes do not store their axis: even depths split x, odd ones y, and this has to agree
        // with build().
        const int axis = visit.depth % 2;
        // Pushed upper first, so that the lower half is visited first.
        for (const auto& [child, box] : {std::pair{node->right, upperBox(visit.box, axis, node->l)},
                                         std::pair{node->left, lowerBox(visit.box, axis, node->l)}}) {
            const TWalkStep step = Achild(visit.node, child, box);
            if (step == WALK_ABORT)
                return false;
            if (step == WALK_ENTER)
                stack.push_back({child, visit.depth + 1, box});
        }
    }
    return true;
}

// --- TDBSingle3d ---------------------------------------------------------------------------------

TDBSingle3d::TDBSingle3d(int32_t Aautoinc) : TDBAbstract(sizeof(TSingle3d), Aautoinc) {}

void TDBSingle3d::get(int32_t Aind, TFloat3d& vertex) const {
    const TSingle3d* p = getItemData(Aind);
    vertex.x = p->x + m_zero.x;
    vertex.y = p->y + m_zero.y;
    vertex.z = p->z + m_zero.z;
}

// The limits are offsets from m_zero, not file coordinates, which is what build() needs for its
// boxes. Without points both are zero and the result is false.
bool TDBSingle3d::getMinMax(TFloat3d& mmin, TFloat3d& mmax) const {
    mmin.zero();
    mmax.zero();
    if (!hasData())
        return false;
    const TSingle3d* p = getItemData(1);
    float lo[3] = {p->x, p->y, p->z};
    float hi[3] = {p->x, p->y, p->z};
    for (int32_t i = 2; i <= maxind(); ++i) {
        const TSingle3d* q = getItemData(i);
        const float v[3] = {q->x, q->y, q->z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        mmin.ind[k] = lo[k];
        mmax.ind[k] = hi[k];
    }
    return true;
}

bool TDBSingle3d::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    TFloat3d min3, max3;
    const bool any = getMinMax(min3, max3);
    mmin = min3.f2d;
    mmax = max3.f2d;
    return any;
}

void TDBSingle3d::load(const std::string& Afilename) {
    readPointFile(Afilename, true, *this);
}

void TDBSingle3d::writeToStream(TDataStreamInterface& Astream) const {
    TDBAbstract::writeToStream(Astream);
    Astream.writeDouble(m_zero.x);
    Astream.writeDouble(m_zero.y);
    Astream.writeDouble(m_zero.z);
}

void TDBSingle3d::loadFromStream(TDataStreamInterface& Astream) {
    reset();
    m_zero.zero();
    TDBAbstract::loadFromStream(Astream);
    Astream.readDouble(m_zero.x);
    Astream.readDouble(m_zero.y);
    Astream.readDouble(m_zero.z);
}

bool TDBSingle3d::writeASCII(const std::string& Afilename, const TDBInt& Aindices) const {
    TTextOutputFile output(Afilename, DECODING_CODEPAGE, false, false);
    for (int32_t i = 1; i <= Aindices.maxind(); ++i) {
        const int32_t ind = Aindices.getItemData(i);
        if (!checkIndex(ind))
            continue;
        TFloat3d v;
        get(ind, v);
        output.writeln(floatToStrFixed(v.x, 3) + " " + floatToStrFixed(v.y, 3) + " " +
                       floatToStrFixed(v.z, 3));
    }
    return output.close();
}

int32_t readPointFile(const std::string& Afilename, bool Axfirst, TDBSingle3d& Apoints) {
    return readPointRows(Afilename, [&](TPointRowReader& Arows, int64_t) {
        TFloat3d p;
        // A row short of a coordinate would put a point at 0 on that axis, far from every
        // other point of the file: it is left out and counted instead.
        if (Arows.readRowFields(3, p) != ALL_COORDINATES)
            return POINT_ROW_SKIPPED;
        if (!Axfirst)
            std::swap(p.x, p.y);
        // The first accepted row becomes the origin and is stored as 0, 0, 0; rows added to a
        // filled set use the origin it has. With an origin at x = 3500000.25, x = 3500012.75 is
        // stored as 12.5. The difference is formed in double and narrowed afterwards: a float near
        // 3500000 moves in steps of 0.25 and would lose the decimals.
        if (!Apoints.hasData()) {
            Apoints.m_zero = p;
            Apoints.add(0.0f, 0.0f, 0.0f);
        } else {
            Apoints.add(static_cast<float>(p.x - Apoints.m_zero.x),
                        static_cast<float>(p.y - Apoints.m_zero.y),
                        static_cast<float>(p.z - Apoints.m_zero.z));
        }
        return RESULT_OK;
    });
}

// --- TDBKdTreeSingle2d ---------------------------------------------------------------------------

TDBKdTreeSingle2d::TDBKdTreeSingle2d(TDBSingle3d* Avertices)
    : TDBAbstract(sizeof(TDBKdTreeSingle2dData), KD_NODE_AUTOINC), m_vertices(Avertices) {}

TDBKdTreeSingle2d::~TDBKdTreeSingle2d() {
    // Done here because in the base class's destructor a virtual call no longer reaches resetItem
    // of this class, which frees the lists.
    reset();
}

void TDBKdTreeSingle2d::resetItem(void* Aitem) {
    auto* node = static_cast<PDBKdTreeSingle2dData>(Aitem);
    // A leaf owns its index list. build() deletes the list of a node it splits without clearing
    // the pointer, so leaf has to be tested before indices is touched.
    if (node->leaf) {
        delete node->indices;
        node->indices = nullptr;
    }
}

int32_t TDBKdTreeSingle2d::addLeaf(TDBInt* Aindices) {
    TDBKdTreeSingle2dData node{};
    node.leaf = true;
    node.indices = Aindices;
    return addItem(&node);
}

// Expects an empty tree, since the loop takes node 1 for the root. The root starts as a leaf with
// all the indices, and leaves are split in turn until they hold fewer than LEAF_SIZE points or
// cannot be divided. Without points the root gets an empty list.
void TDBKdTreeSingle2d::build() {
    m_definition.zero();
    TFloat2d mmin, mmax;
    if (m_vertices->getMinMax(mmin, mmax))
        m_definition.init(mmin, mmax);
    else
        m_definition.init();

    const int32_t n = m_vertices->maxind();
    auto all = std::make_unique<TDBInt>(KD_ROOT_AUTOINC);
    all->setDimension(n);
    all->setMaxind(n);
    for (int32_t i = 1; i <= n; ++i)
        all->setItemData(i, i);
    addLeaf(all.release());

    // Depth first, lower half before upper half, as a recursion would number the nodes.
    std::vector<std::pair<int32_t, int32_t>> stack{{1, 0}};
    while (!stack.empty()) {
        const auto [ind, depth] = stack.back();
        stack.pop_back();
        TDBInt* list = getItemData(ind)->indices;
        const int32_t count = list->maxind();
        if (count < LEAF_SIZE)
            continue;
        const int axis = depth % 2;
        const int32_t* items = static_cast<const int32_t*>(list->getDataPtr());
        const auto [l, divides] = splitOf(*m_vertices, items, count, axis);
        // Points that share one position on both axes cannot be told apart by any split:
        // they stay together in one leaf instead of being split without end.
        if (!divides && !splitOf(*m_vertices, items, count, 1 - axis).second)
            continue;

        // If just the other axis divides, the split is still made here: with x = 5 everywhere the
        // middle is 5, the lower leaf gets no point, the upper one gets them all, and the next
        // level divides by y.
        const TSingle3d* points = m_vertices->getItemData(1);
        int32_t lowerCount = 0;
        // The counting and the distributing loop must use the same comparison, because the lists
        // are sized from this count and then written through bare pointers.
        for (int32_t i = 0; i < count; ++i)
            lowerCount += coordinate(points[items[i] - 1], axis) < l ? 1 : 0;
        const int32_t step = count / 3;
        auto lower = std::make_unique<TDBInt>(step);
        auto upper = std::make_unique<TDBInt>(step);
        lower->setDimension(lowerCount);
        upper->setDimension(count - lowerCount);
        lower->setMaxind(lowerCount);
        upper->setMaxind(count - lowerCount);
        auto* lo = static_cast<int32_t*>(lower->getDataPtr());
        auto* hi = static_cast<int32_t*>(upper->getDataPtr());
        for (int32_t i = 0; i < count; ++i) {
            const int32_t p = items[i];
            if (coordinate(points[p - 1], axis) < l)
                *lo++ = p;
            else
                *hi++ = p;
        }
        // Both children get indices above their parent's, which isConsistent() relies on.
        const int32_t left = addLeaf(lower.release());
        const int32_t right = addLeaf(upper.release());
        // Looked up after both addLeaf calls, as a growing set may move its nodes. The list is
        // deleted this late because items points into it.
        PDBKdTreeSingle2dData node = getItemData(ind);
        delete node->indices;
        node->leaf = false;
        node->l = l;
        node->left = left;
        node->right = right;
        stack.emplace_back(right, depth + 1);
        stack.emplace_back(left, depth + 1);
    }
}

// Adds to filterIndices without clearing it. Abound is in offsets from m_zero like the points:
// with an origin at x = 1000, file coordinates 1010 to 1020 are asked for as 10 to 20. The indices
// come in leaf order, not sorted.
void TDBKdTreeSingle2d::filter(const TBBox2d& Abound, TDBInt& filterIndices) const {
    if (!hasData() || !m_vertices->hasData())
        return;
    const TSingle3d* points = m_vertices->getItemData(1);
    walk(
        [&](int32_t, const TBBox2d&, const TDBInt& Alist) {
            const auto* items = static_cast<const int32_t*>(Alist.getDataPtr());
            for (int32_t i = 0; i < Alist.maxind(); ++i) {
                const TSingle3d& p = points[items[i] - 1];
                if (Abound.isPointIn(p.x, p.y))
                    filterIndices.add(items[i]);
            }
            return true;
        },
        [&](int32_t, int32_t, const TBBox2d& Abox) {
            return boxesMeet(Abox, Abound) ? WALK_ENTER : WALK_SKIP;
        });
}

void TDBKdTreeSingle2d::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBKdTreeSingle2dData* node = getItemData(i);
        Astream.writeSingle(node->l);
        Astream.writeByte(node->leaf ? 255 : 0);
        if (node->leaf) {
            node->indices->writeToStream(Astream);
        } else {
            Astream.writeInt(node->left);
            Astream.writeInt(node->right);
        }
    }
    Astream.writeDouble(m_definition.min.x);
    Astream.writeDouble(m_definition.min.y);
    Astream.writeDouble(m_definition.max.x);
    Astream.writeDouble(m_definition.max.y);
}

// The points must be loaded first, as isConsistent() checks the tree against them. An error leaves
// the tree empty, with the stream's error set for the caller.
void TDBKdTreeSingle2d::loadFromStream(TDataStreamInterface& Astream) {
    reset();
    const int32_t m = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < m && Astream.error() == 0; ++i) {
        TDBKdTreeSingle2dData node{};
        uint8_t leaf = 0;
        Astream.readSingle(node.l);
        Astream.readByte(leaf);
        if (leaf != 0) {
            auto list = std::make_unique<TDBInt>();
            list->loadFromStream(Astream);
            node.leaf = true;
            node.indices = list.release();
        } else {
            Astream.readInt(node.left);
            Astream.readInt(node.right);
        }
        addItem(&node);
    }
    double box[4] = {};
    for (double& v : box)
        Astream.readDouble(v);
    m_definition.init(box[0], box[1], box[2], box[3]);
    if (Astream.error() == 0 && !isConsistent())
        Astream.setError(RESULT_DAMAGED);
    if (Astream.error() != 0)
        reset();
}

bool TDBKdTreeSingle2d::isConsistent() const {
    const int32_t m = maxind();
    const int32_t n = m_vertices->maxind();
    if (m < 1)
        return false;
    std::vector<uint8_t> reached(static_cast<size_t>(m) + 1, 0);
    std::vector<uint8_t> seen(static_cast<size_t>(n) + 1, 0);
    int64_t found = 0;
    const TSingle3d* points = n > 0 ? m_vertices->getItemData(1) : nullptr;
    const bool whole = walk(
        [&](int32_t Anode, const TBBox2d& Abox, const TDBInt& Alist) {
            for (int32_t i = 1; i <= Alist.maxind(); ++i) {
                const int32_t p = Alist.getItemData(i);
                if (p < 1 || p > n || seen[p] != 0)
                    return false;
                seen[p] = 1;
                ++found;
                // The search skips halves by their boxes: a point outside its leaf's box
                // would never be found (the root's box is never tested).
                if (Anode != 1 && !Abox.isPointIn(points[p - 1].x, points[p - 1].y))
                    return false;
            }
            return true;
        },
        // Children always follow their parent, so the links cannot form a cycle.
        [&](int32_t Anode, int32_t Achild, const TBBox2d&) {
            if (Achild <= Anode || Achild > m || reached[Achild] != 0)
                return WALK_ABORT;
            reached[Achild] = 1;
            return WALK_ENTER;
        });
    // No point was met twice, so n points found means that each lies in exactly one leaf. The
    // count skips the unused slot 0 and the root, which has no parent: with 3 nodes, slots 2 and 3
    // must both be set.
    return whole && found == n && std::count(reached.begin() + 2, reached.end(), 1) == m - 1;
}

// --- TDBKdSingle3d -------------------------------------------------------------------------------

TDBKdSingle3d::TDBKdSingle3d(int32_t Aautoinc)
    : TDBSingle3d(Aautoinc), m_KdTree(std::make_unique<TDBKdTreeSingle2d>(this)) {}

TDBKdSingle3d::~TDBKdSingle3d() = default;

void TDBKdSingle3d::build() {
    // Needed first, since the tree's build() adds its root as node 1 and would otherwise append to
    // the old nodes.
    m_KdTree->reset();
    m_KdTree->setAutoInc(KD_NODE_AUTOINC);
    m_KdTree->build();
}

// The arguments come as min and max per axis, while init takes both minima first. They are offsets
// from m_zero.
void TDBKdSingle3d::filter(float AminX, float AmaxX, float AminY, float AmaxY, TDBInt& filterIndices) const {
    TBBox2d bound;
    bound.init(AminX, AminY, AmaxX, AmaxY);
    m_KdTree->filter(bound, filterIndices);
}

void TDBKdSingle3d::writeToStream(TDataStreamInterface& Astream) const {
    TDBSingle3d::writeToStream(Astream);
    m_KdTree->writeToStream(Astream);
}

void TDBKdSingle3d::loadFromStream(TDataStreamInterface& Astream) {
    // The points come first because the tree is checked against them; if they fail, the old tree
    // is dropped too.
    TDBSingle3d::loadFromStream(Astream);
    if (Astream.error() == 0)
        m_KdTree->loadFromStream(Astream);
    else
        m_KdTree->reset();
}

// --- TDBKdSingle3dIterator -----------------------------------------------------------------------

void TDBKdSingle3dIterator::init(TDBKdSingle3d* Avertices) {
    // The set is not owned. setFirst and getNext need the list made here, so they have to run
    // between init and done.
    m_vertices = Avertices;
    m_filter = std::make_unique<TDBInt>(KD_FILTER_AUTOINC);
    m_ind = 0;
}

void TDBKdSingle3dIterator::done() {
    m_filter.reset();
    m_ind = 0;
}

// Clears the last result, as filter() adds to the list, and stands on the first hit. A caller
// tests setFirst and then calls getNext after each hit; with 3 hits getNext gives true, true,
// false.
bool TDBKdSingle3dIterator::setFirst(float AminX, float AmaxX, float AminY, float AmaxY) {
    m_filter->clear();
    m_vertices->filter(AminX, AmaxX, AminY, AmaxY, *m_filter);
    m_ind = 1;
    return m_filter->hasData();
}

bool TDBKdSingle3dIterator::getNext() {
    ++m_ind;
    return m_ind <= m_filter->maxind();
}

// --- TDBSingle3dMapedUse -------------------------------------------------------------------------

namespace {

// The cache was written before the text file last changed (a text file that is gone
// leaves the cache as the only source).
bool cacheOutdated(const std::string& AcacheName, const std::string& Afilename) {
    std::error_code error;
    const auto text = std::filesystem::last_write_time(Afilename, error);
    if (error)
        return false;
    const auto cache = std::filesystem::last_write_time(AcacheName, error);
    // Equal times count as current; a cache whose time cannot be read counts as outdated.
    return error || cache < text;
}

} // namespace

bool TDBSingle3dMapedUse::loadCache(const std::string& AcacheName) {
    TDataStreamFile stream(AcacheName, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0)
        loadFromStream(stream);
    // A tree that does not fit its points also shows up here, since loading it sets
    // RESULT_DAMAGED.
    return stream.error() == 0;
}

void TDBSingle3dMapedUse::load(const std::string& Afilename) {
    m_use = 0;
    m_filename = Afilename;
    const std::string cacheName = Afilename + CACHE_EXTENSION;
    // A cache takes its stored growth step; one read from the text keeps the set's own.
    const int32_t autoinc = getAutoInc();
    std::error_code error;
    if (std::filesystem::exists(cacheName, error) && !cacheOutdated(cacheName, Afilename) &&
        loadCache(cacheName))
        return;
    // No cache, an outdated one, or one that does not hold a whole, fitting tree: the
    // text file is the source, and the cache is written anew from it.
    reset();
    setAutoInc(autoinc);
    // A cache that failed to load may have left its origin behind.
    m_zero.zero();
    const int32_t code = readPointFile(Afilename, true, *this);
    // Built even when the read reports an error, so the tree matches the points that did arrive.
    // The return below then keeps such a set out of the cache.
    build();
    if (code != RESULT_OK)
        return;
    TDataStreamFile stream(cacheName, STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
    writeToStream(stream);
    stream.close();
}

} // namespace vx
