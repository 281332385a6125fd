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

TDBKdFloat3dAbstract::~TDBKdFloat3dAbstract() {
    reset();
}

void TDBKdFloat3dAbstract::resetItem(void* Aitem) {
    auto* node = static_cast<TDBKdFloat3dData*>(Aitem);
    if (node->leaf) {
        delete node->indices;
        node->indices = nullptr;
    }
}

int32_t TDBKdFloat3dAbstract::addNode(double Avalue, TDBInt* Aindices) {
    TDBKdFloat3dData node{};
    node.value = Avalue;
    node.leaf = true;
    node.indices = Aindices;
    return addItem(&node);
}

void TDBKdFloat3dAbstract::build(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Afirst, int32_t Alast) {
    reset();
    m_definition.init(Amin, Amax);
    auto root = std::make_unique<TDBInt>(64);
    root->checkDimension(Alast - Afirst + 1);
    for (int32_t i = Afirst; i <= Alast; ++i)
        root->add(i);
    addNode(0.0, root.release());
    split(1, 0, 0);
}

void TDBKdFloat3dAbstract::split(int32_t Anode, int32_t Adepth, int32_t Aidle) {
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

void TDBKdFloat3dAbstract::filter(const TBBox2d& Abound, TDBInt& filterIndices) const {
    if (hasData())
        filterNode(1, m_definition, Abound, 0, filterIndices);
}

void TDBKdFloat3dAbstract::filterNode(int32_t Anode, TBBox2d Aregion, const TBBox2d& Abound, int32_t Adepth,
                                      TDBInt& filterIndices) const {
    const TDBKdFloat3dData& node = *getNode(Anode);
    if (node.leaf) {
        const TDBInt& indices = *node.indices;
        for (int32_t i = 1; i <= indices.maxind(); ++i) {
            const int32_t ind = indices.getItemData(i);
            if (Abound.isPointIn(getVertex(ind)->f2d))
                filterIndices.add(ind);
        }
        return;
    }
    const bool xAxis = Adepth % 2 == 0;
    TBBox2d left = Aregion;
    TBBox2d right = Aregion;
    (xAxis ? left.max.x : left.max.y) = node.value;
    (xAxis ? right.min.x : right.min.y) = node.value;
    const int32_t l = node.left;
    const int32_t r = node.right;
    if (left.hasCut(Abound))
        filterNode(l, left, Abound, Adepth + 1, filterIndices);
    if (right.hasCut(Abound))
        filterNode(r, right, Abound, Adepth + 1, filterIndices);
}

TDBFloat3dKdTree::TDBFloat3dKdTree(const TDBFloat3d& Avertices) : m_vertices(&Avertices) {
    TFloat2d gmin{}, gmax{};
    if (Avertices.getMinMax(gmin, gmax))
        build(gmin, gmax, 1, Avertices.maxind());
}

const TFloat3d* TDBFloat3dKdTree::getVertex(int32_t Aind) const {
    return m_vertices->getItemData(Aind);
}

} // namespace vx
