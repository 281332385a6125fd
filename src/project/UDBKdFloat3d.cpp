/*
 * Finds the points inside a rectangle by a tree that halves the x and y ranges in turn. Building
 * first splits lists of point indices into nodes, then lays the finished tree out as a flat run of
 * steps, with the leaf points copied next to each other in the same order. The queries read only
 * this flat form, so later changes to the source points do not show until the tree is built again.
 */
#include "project/UDBKdFloat3d.h"

#include "geometry/UDBFloat3d.h"

namespace vx {

namespace {

// Leaves with fewer points are not split.
constexpr int32_t LEAF_SIZE = 64;

double coordinate(const TFloat3d& Apoint, bool AxAxis) {
    return AxAxis ? Apoint.x : Apoint.y;
}

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TDBKdFloat3dAbstract, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDBFloat3dKdTree, TDBKdFloat3dAbstract)

TDBKdFloat3dAbstract::TDBKdFloat3dAbstract() : TDBAbstract(sizeof(TDBKdFloat3dData), 4096) {}

// Done here because virtual calls made from the base destructor no longer reach this class's
// resetItem, which frees the index lists.
TDBKdFloat3dAbstract::~TDBKdFloat3dAbstract() {
    reset();
}

void TDBKdFloat3dAbstract::reset() {
    TDBAbstract::reset();
    m_steps.clear();
    m_points.clear();
    m_order.clear();
}

// Only a leaf owns an index list; a split node has already deleted its own.
void TDBKdFloat3dAbstract::resetItem(void* Aitem) {
    auto* node = static_cast<TDBKdFloat3dData*>(Aitem);
    if (node->leaf) {
        delete node->indices;
        node->indices = nullptr;
    }
}

// Each node starts as a leaf and takes ownership of Aindices; split may turn it into an inner node
// later.
int32_t TDBKdFloat3dAbstract::addNode(double Avalue, TDBInt* Aindices) {
    TDBKdFloat3dData node{};
    node.value = Avalue;
    node.leaf = true;
    node.indices = Aindices;
    return addItem(&node);
}

// Takes the points Afirst to Alast, both included. The reset comes first so that the root gets
// index 1, on which the calls below rely. The layout must wait until splitting is finished, as it
// needs the final leaves; it makes one step per node and places each point once, hence the
// reserved sizes.
void TDBKdFloat3dAbstract::build(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Afirst, int32_t Alast) {
    reset();
    m_definition.init(Amin, Amax);
    auto root = std::make_unique<TDBInt>(64);
    root->checkDimension(Alast - Afirst + 1);
    for (int32_t i = Afirst; i <= Alast; ++i)
        root->add(i);
    addNode(0.0, root.release());
    split(1, 0, 0);
    m_steps.reserve(static_cast<size_t>(maxind()));
    m_points.reserve(static_cast<size_t>(Alast - Afirst + 1));
    m_order.reserve(static_cast<size_t>(Alast - Afirst + 1));
    layOut(1, 0, TKdEnter::always, 0.0);
}

// Splits at the middle of the range the points really span, not at their median. Points equal to
// the value go right: for x from 0 to 10 the value is 5, and a point at 5 lands on the right. If
// all share one x, the left side stays empty; one such idle split is allowed because y may still
// separate them, but a second in a row ends the branch, or identical points would recurse forever.
void TDBKdFloat3dAbstract::split(int32_t Anode, int32_t Adepth, int32_t Aidle) {
    // Refers to the list itself and not to the node, so it stays usable when adding nodes moves
    // their block. It ends with the delete below.
    const TDBInt& indices = *getNode(Anode)->indices;
    const int32_t count = indices.maxind();
    if (count < LEAF_SIZE)
        return;
    const bool xAxis = Adepth % 2 == 0;
    double lo = coordinate(*getVertex(indices.getItemData(1)), xAxis);
    double hi = lo;
    for (int32_t i = 2; i <= count; ++i) {
        const double c = coordinate(*getVertex(indices.getItemData(i)), xAxis);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    const double value = (lo + hi) / 2;
    const int32_t step = std::max(count / 3, 1);
    auto left = std::make_unique<TDBInt>(step);
    auto right = std::make_unique<TDBInt>(step);
    left->checkDimension(step);
    right->checkDimension(step);
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t ind = indices.getItemData(i);
        (coordinate(*getVertex(ind), xAxis) < value ? *left : *right).add(ind);
    }
    const bool idle = !left->hasData() || !right->hasData();
    // Leaving before any node is added keeps this one a leaf with its list intact; the two new
    // lists free themselves.
    if (idle && Aidle >= 1)
        return;
    left->setDimension(left->maxind());
    right->setDimension(right->maxind());
    const int32_t l = addNode(0.0, left.release());
    const int32_t r = addNode(0.0, right.release());
    // Adding nodes may move the block: the node is fetched again.
    TDBKdFloat3dData& node = *getNode(Anode);
    delete node.indices;
    node.value = value;
    node.leaf = false;
    node.left = l;
    node.right = r;
    const int32_t nextIdle = idle ? Aidle + 1 : 0;
    split(l, Adepth + 1, nextIdle);
    split(r, Adepth + 1, nextIdle);
}

// Writes a node before its children, left before right, and finally sets next to the step behind
// its whole subtree. A root with two leaves becomes steps 0, 1 and 2 with next 3, 2 and 3. Inner
// nodes keep the count 0.
void TDBKdFloat3dAbstract::layOut(int32_t Anode, int32_t Adepth, TKdEnter Aenter, double Avalue) {
    const auto step = static_cast<int32_t>(m_steps.size());
    m_steps.push_back({Avalue, Aenter, 0, static_cast<int32_t>(m_points.size()), 0});
    const TDBKdFloat3dData& node = *getNode(Anode);
    if (node.leaf) {
        const TDBInt& indices = *node.indices;
        for (int32_t i = 1; i <= indices.maxind(); ++i) {
            const int32_t ind = indices.getItemData(i);
            m_points.push_back(*getVertex(ind));
            m_order.push_back(ind);
        }
        m_steps[step].count = indices.maxind();
    } else {
        // Must alternate exactly as split does, or the values would be compared with the wrong
        // axis.
        const bool xAxis = Adepth % 2 == 0;
        const double value = node.value;
        const int32_t right = node.right;
        layOut(node.left, Adepth + 1, xAxis ? TKdEnter::leftOfX : TKdEnter::leftOfY, value);
        layOut(right, Adepth + 1, xAxis ? TKdEnter::rightOfX : TKdEnter::rightOfY, value);
    }
    m_steps[step].next = static_cast<int32_t>(m_steps.size());
}

// Walks the steps in order without a stack and hands over whole leaves, so Afound must still test
// the single points. For a split at x = 5, a bound from 6 to 8 skips the left side. A bound ending
// at 5 still enters the right side, where points at exactly 5 are kept.
template <class F>
void TDBKdFloat3dAbstract::filterNode(const TBBox2d& Abound, F&& Afound) const {
    // A tree whose records were cleared finds nothing, as before it was built.
    if (!hasData())
        return;
    // The left side of a split holds the points below its value, the right side the others:
    // a side is skipped when the bound lies wholly on the other.
    const auto steps = static_cast<int32_t>(m_steps.size());
    for (int32_t s = 0; s < steps;) {
        const TKdStep& step = m_steps[static_cast<size_t>(s)];
        bool skip = false;
        switch (step.enter) {
        case TKdEnter::always:
            break;
        case TKdEnter::leftOfX:
            skip = Abound.min.x > step.value;
            break;
        case TKdEnter::rightOfX:
            skip = Abound.max.x < step.value;
            break;
        case TKdEnter::leftOfY:
            skip = Abound.min.y > step.value;
            break;
        case TKdEnter::rightOfY:
            skip = Abound.max.y < step.value;
            break;
        }
        if (skip) {
            // Jumps over the node and everything below it.
            s = step.next;
            continue;
        }
        if (step.count > 0)
            Afound(step.first, step.count);
        ++s;
    }
}

// Adds the original indices to what filterIndices already holds, in leaf order and not sorted.
void TDBKdFloat3dAbstract::filter(const TBBox2d& Abound, TDBInt& filterIndices) const {
    filterNode(Abound, [&](int32_t Afirst, int32_t Acount) {
        for (int32_t k = Afirst; k < Afirst + Acount; ++k)
            if (Abound.isPointIn(m_points[static_cast<size_t>(k)].f2d))
                filterIndices.add(m_order[static_cast<size_t>(k)]);
    });
}

// Appends pointers into the tree's own copies of the points; they hold only until the tree is
// reset, rebuilt or destroyed.
void TDBKdFloat3dAbstract::filterPoints(const TBBox2d& Abound, std::vector<const TFloat3d*>& Apoints) const {
    filterNode(Abound, [&](int32_t Afirst, int32_t Acount) {
        // Every point of the leaf is written and only those inside are kept: whether a point
        // lies inside is as hard to foresee as a coin toss, and a branch that guesses wrong
        // costs more than the write. The same test as the box's own, edges included.
        size_t found = Apoints.size();
        // Makes room for the whole leaf so that the unconditional writes stay within the vector;
        // the surplus is cut off after the loop.
        Apoints.resize(found + static_cast<size_t>(Acount));
        const TFloat3d* point = &m_points[static_cast<size_t>(Afirst)];
        for (const TFloat3d* end = point + Acount; point != end; ++point) {
            // A point outside leaves found unchanged, so the next write replaces it. With inside,
            // outside, inside the slots written are 0, 1 and 1, and two points remain.
            Apoints[found] = point;
            found += static_cast<size_t>((Abound.min.x <= point->x) & (point->x <= Abound.max.x) &
                                         (Abound.min.y <= point->y) & (point->y <= Abound.max.y));
        }
        Apoints.resize(found);
    });
}

// Keeps only a pointer to the vertices, which must outlive any use of getVertex. Building happens
// in this constructor and not in the base's, where the call to getVertex could not yet reach this
// class. If getMinMax fails, the tree stays empty and queries find nothing.
TDBFloat3dKdTree::TDBFloat3dKdTree(const TDBFloat3d& Avertices) : m_vertices(&Avertices) {
    TFloat2d gmin{}, gmax{};
    if (Avertices.getMinMax(gmin, gmax))
        build(gmin, gmax, 1, Avertices.maxind());
}

const TFloat3d* TDBFloat3dKdTree::getVertex(int32_t Aind) const {
    return m_vertices->getItemData(Aind);
}

} // namespace vx
