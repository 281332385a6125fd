#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/UDBArrays.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBOutlines;

// An undirected vertex pair, smaller number first.
struct TEdgesSortLineData {
    int32_t inda;
    int32_t indb;

    void init(int32_t a, int32_t b) {
        inda = a;
        indb = b;
    }
    // Stores the smaller first; true when a was not smaller than b.
    bool initNormaly(int32_t a, int32_t b);
    bool contains(int32_t a) const { return a == inda || a == indb; }
};

// One directed edge of one triangle (triangles numbered from 0).
struct TEdgesSortData {
    TEdgesSortLineData line;
    int32_t tind;
    bool swaped; // the triangle runs from indb to inda
};
using PEdgesSortData = TEdgesSortData*;

// One outer edge in its triangle's direction.
struct TEdgesLinesData {
    int32_t start;
    int32_t ende;
    bool used;
};
using PEdgesLineData = TEdgesLinesData*;

class TEdgesLines;

// Every directed edge of a triangle list, sorted by vertex pair: inner edges of a
// consistently oriented mesh stand twice (once each way), outer edges once.
class TEdgesSort : public TDBAbstractSort {
    VX_CLASS(TEdgesSort)
public:
    explicit TEdgesSort(int32_t Aautoinc = 64);

    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

    PEdgesSortData getItemData(int32_t Aind) { return static_cast<PEdgesSortData>(getItem(Aind)); }
    const TEdgesSortData* getItemData(int32_t Aind) const {
        return static_cast<const TEdgesSortData*>(getItem(Aind));
    }

    // Sorted insertion of the edge Ainda -> Aindb (an existing pair turns it away).
    void add(int32_t Ainda, int32_t Aindb, int32_t Atind);
    void addTriangle(int32_t Ainda, int32_t Aindb, int32_t Aindc, int32_t Atind);
    // Every complete triple of the list as one triangle; the list's values are the vertex numbers.
    void addTriangles(const TDBInt& Aindices);
    // The same over raw entries, each plus Aoffset (1 for lists that store 0-based numbers).
    void addTriangles(std::span<const int32_t> Aentries, int32_t Aoffset);

    // The neighbouring triangle's edge across Astart -> Aend; null for an outer or unknown edge.
    const TEdgesSortData* getSiblingEdge(int32_t Astart, int32_t Aend) const;
    int32_t getSiblingEdgeTInd(int32_t Astart, int32_t Aend) const;
    // The edge Astart -> Aend itself (its owning triangle); null when absent.
    const TEdgesSortData* getTriangle(int32_t Astart, int32_t Aend) const;
    int32_t getTriangleTInd(int32_t Astart, int32_t Aend) const;
    // The triangle of the first edge in table order touching Aindex; -1 when none. A linear
    // walk: callers asking for every vertex use getVertexTriangles.
    int32_t getTriangle(int32_t Aindex) const;
    // For every vertex 1..AvertexCount (slot 0 unused) what getTriangle(v) answers, in one pass.
    std::vector<int32_t> getVertexTriangles(int32_t AvertexCount) const;

    // The outer edges (pairs standing once) into Alines, sorted by start.
    void getOutEdges(TEdgesLines& lines) const;
    // The boundary as vertex chains (a TDBInt each, owned by the list); a closed boundary
    // ends with its first vertex again.
    void getOutEdges(TDBObjectBase& indices) const;

private:
    // The first item of Astart/Aend's pair whose direction matches (Asame) or opposes the
    // query's.
    const TEdgesSortData* findPair(int32_t Astart, int32_t Aend, bool Asame) const;
};

// The boundary neighbours of one vertex.
struct TEdgesSibling {
    int32_t succ = 0;
    int32_t pred = 0;
    int32_t trisucc = 0;
    int32_t tripred = 0;
    bool found = false;
};

// Outer edges sorted by start vertex (equal starts kept in edge-table order).
class TEdgesLines : public TDBAbstractSortInt {
    VX_CLASS(TEdgesLines)
public:
    explicit TEdgesLines(int32_t Aautoinc = 64);

    PEdgesLineData getItemData(int32_t Aind) { return static_cast<PEdgesLineData>(getItem(Aind)); }
    const TEdgesLinesData* getItemData(int32_t Aind) const {
        return static_cast<const TEdgesLinesData*>(getItem(Aind));
    }

    void add(const TEdgesSortData& Aline);
    // Sorts by start keeping the order of equal starts.
    void sortStable();

    // Successor and predecessor of vertex Aind along the boundary with the triangles owning
    // those edges (the first of each in table order); true when both exist. A linear walk:
    // callers asking for every vertex use getSiblings.
    bool getSibling(const TEdgesSort& Aedges, int32_t Aind, int32_t& succ, int32_t& pred, int32_t& trisucc,
                    int32_t& tripred) const;
    // What getSibling answers for every vertex 1..AvertexCount (slot 0 unused), in one pass.
    std::vector<TEdgesSibling> getSiblings(const TEdgesSort& Aedges, int32_t AvertexCount) const;

    // The boundary as 3-D outlines over the positions AgetVertex gives for vertex numbers;
    // null when there is no outer edge.
    std::unique_ptr<TDBOutlines> getOutlines(const std::function<TFloat3d(int32_t)>& AgetVertex) const;
};

} // namespace vx
