#pragma once

// A 2-D kd-tree over a list of 3-D points: it finds the points of a plan box without a pass
// over the whole list. Nodes live in one flat record array (node 1 is the root); a leaf keeps
// the 1-based indices of its points, an inner node the value where its axis is split.
//
// Searches do not walk those records: once built, the tree lays its nodes out once more in
// the order a search visits them, each with the step past its subtree, and copies the points
// leaf by leaf into one block in the same order. A search then runs front to back through
// both without recursion and without reaching into the list, and finds points in the order
// of their leaves from left to right, as the records give it.

#include <cstdint>
#include <vector>

#include "core/UBBox.h"
#include "core/UDBAbstract.h"
#include "core/UDBArrays.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBFloat3d;

struct TDBKdFloat3dData {
    double value; // the split value of an inner node; 0 in a leaf
    bool leaf;
    union {
        TDBInt* indices; // leaf: owned
        struct {
            int32_t left;
            int32_t right;
        };
    };
};
static_assert(sizeof(TDBKdFloat3dData) == 24, "a tree node is a 24-byte record");

class TDBKdFloat3dAbstract : public TDBAbstract {
    VX_CLASS(TDBKdFloat3dAbstract)
public:
    ~TDBKdFloat3dAbstract() override;

    void resetItem(void* Aitem) override;
    void reset() override;

    // The 1-based point Aind of the indexed list.
    virtual const TFloat3d* getVertex(int32_t Aind) const = 0;

    const TBBox2d& getDefinition() const { return m_definition; }
    // Indexes the points Afirst..Alast, which lie inside (Amin, Amax).
    void build(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Afirst, int32_t Alast);
    // A new leaf holding Aindices (taken over); its node index.
    int32_t addNode(double Avalue, TDBInt* Aindices);
    TDBKdFloat3dData* getNode(int32_t Aind) { return static_cast<TDBKdFloat3dData*>(getItem(Aind)); }
    const TDBKdFloat3dData* getNode(int32_t Aind) const {
        return static_cast<const TDBKdFloat3dData*>(getItem(Aind));
    }
    // Appends the index of every point inside Abound (edges included) to filterIndices;
    // nothing on a tree that was never built.
    void filter(const TBBox2d& Abound, TDBInt& filterIndices) const;
    // The same search giving the points themselves, in the same order: addresses in the
    // tree's own copy of them, valid while the tree lives and is not built again.
    void filterPoints(const TBBox2d& Abound, std::vector<const TFloat3d*>& Apoints) const;

protected:
    TDBKdFloat3dAbstract();

private:
    // How a search decides to enter a node: always (the root), or by the bound's side of
    // the parent's split value on the parent's axis.
    enum class TKdEnter : int32_t { always, leftOfX, rightOfX, leftOfY, rightOfY };
    // A node as searches visit it, in depth-first order with the left side first.
    struct TKdStep {
        double value; // the parent's split value
        TKdEnter enter;
        int32_t next;  // the step after the node's subtree
        int32_t first; // a leaf's points in m_points (none for an inner node)
        int32_t count;
    };

    TBBox2d m_definition;
    std::vector<TKdStep> m_steps;
    std::vector<TFloat3d> m_points; // leaf by leaf in search order
    std::vector<int32_t> m_order;   // the list index of each of m_points

    // Splits the leaf Anode on x (even depth) or y (odd depth) until leaves hold fewer than
    // 64 points. Aidle counts the splits in a row that left one side empty: two in a row
    // mean neither axis separates the points (they share their plan position, or differ
    // too little for a mean between them), and the leaf stays as it is.
    void split(int32_t Anode, int32_t Adepth, int32_t Aidle);
    // Lays out the subtree of Anode for searches, entered as Aenter says at Avalue.
    void layOut(int32_t Anode, int32_t Adepth, TKdEnter Aenter, double Avalue);
    // Calls Afound with the first position in m_points and the count of every leaf whose
    // region meets Abound, in order; which of their points lie inside is the caller's test.
    template <class F>
    void filterNode(const TBBox2d& Abound, F&& Afound) const;
};

// The tree over a point list, which must outlive it and not change while it exists.
class TDBFloat3dKdTree : public TDBKdFloat3dAbstract {
    VX_CLASS(TDBFloat3dKdTree)
public:
    explicit TDBFloat3dKdTree(const TDBFloat3d& Avertices);

    const TFloat3d* getVertex(int32_t Aind) const override;

private:
    const TDBFloat3d* m_vertices;
};

} // namespace vx
