#pragma once

#include <cstdint>
#include <string>

#include "core/UBBox.h"
#include "core/UDBAbstract.h"
#include "core/UDBArrays.h"
#include "core/UUtils3d.h"

namespace vx {

// One measured point, relative to the origin of its set: 12 bytes, so that sets of tens of
// millions of vegetation points stay small.
struct TSingle3d {
    float x;
    float y;
    float z;
};
static_assert(sizeof(TSingle3d) == 12);
using PSingle3d = TSingle3d*;

// Points relative to an origin held in double precision.
class TDBSingle3d : public TDBAbstract {
    VX_CLASS(TDBSingle3d)
public:
    explicit TDBSingle3d(int32_t Aautoinc = 1024);

    TFloat3d m_zero{};

    void add(float Ax, float Ay, float Az) {
        const TSingle3d p{Ax, Ay, Az};
        addItem(&p);
    }
    // The absolute position of point Aind.
    void get(int32_t Aind, TFloat3d& vertex) const;
    PSingle3d getItemData(int32_t Aind) { return static_cast<PSingle3d>(getItem(Aind)); }
    const TSingle3d* getItemData(int32_t Aind) const { return static_cast<const TSingle3d*>(getItem(Aind)); }

    // Extent of the points as stored, before the origin is added; an empty set gives false
    // with both corners at 0.
    virtual bool getMinMax(TFloat3d& mmin, TFloat3d& mmax) const;
    virtual bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const;

    // Reads a 3-D point text file, x before y; the reader's code is dropped.
    void load(const std::string& Afilename);
    // Growth step, count, the points as 32-bit floats, then the origin as three doubles.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Replaces the points and the origin with those of the stream.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // The points named by Aindices, one "x y z" line each, absolute, three decimals.
    // False when the file could not be written whole.
    bool writeASCII(const std::string& Afilename, const TDBInt& Aindices) const;
};

// Fills Apoints from a text file of x, y, z rows (y, x, z without Axfirst). The first point
// of an empty set becomes its origin. Rows that hold no number at all are skipped and
// counted in one warning. The stream's error code, or 13 when the text could not be parsed.
int32_t readPointFile(const std::string& Afilename, bool Axfirst, TDBSingle3d& Apoints);

// One node of the k-d tree: a leaf owns the indices of its points; an inner node names its
// lower and upper half by node index.
struct TDBKdTreeSingle2dData {
    float l;
    bool leaf;
    union {
        TDBInt* indices;
        struct {
            int32_t left;
            int32_t right;
        };
    };
};
using PDBKdTreeSingle2dData = TDBKdTreeSingle2dData*;

// A 2-D k-d tree over the points of a TDBSingle3d, for rectangle queries. Node 1 is the
// root; the axis is x at even depths and y at odd ones.
class TDBKdTreeSingle2d : public TDBAbstract {
    VX_CLASS(TDBKdTreeSingle2d)
public:
    // Nodes below this count stay leaves.
    static constexpr int32_t LEAF_SIZE = 64;

    explicit TDBKdTreeSingle2d(TDBSingle3d* Avertices);
    ~TDBKdTreeSingle2d() override;

    TDBSingle3d* m_vertices; // not owned
    TBBox2d m_definition;

    PDBKdTreeSingle2dData getItemData(int32_t Aind) {
        return static_cast<PDBKdTreeSingle2dData>(getItem(Aind));
    }
    const TDBKdTreeSingle2dData* getItemData(int32_t Aind) const {
        return static_cast<const TDBKdTreeSingle2dData*>(getItem(Aind));
    }

    void resetItem(void* Aitem) override;

    // Builds the tree over all points (the node list must be empty). A node whose points
    // can be divided on neither axis stays one leaf, however many points it holds.
    void build();
    // Appends the index of every point inside Abound (bounds included), leaf by leaf from
    // the lower halves to the upper ones.
    void filter(const TBBox2d& Abound, TDBInt& filterIndices) const;

    void writeToStream(TDataStreamInterface& Astream) const override;
    // Replaces the nodes with those of the stream. A tree whose links or indices do not
    // fit its points records RESULT_DAMAGED on the stream and is left empty.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // Every link points forward to a node of the list, every point of m_vertices lies in
    // exactly one leaf, and every node but the root is reached exactly once.
    bool isConsistent() const;

private:
    // Appends a leaf owning Aindices; its node index.
    int32_t addLeaf(TDBInt* Aindices);

    // What the walk does with a child: goes into it, passes it by, or stops.
    enum TWalkStep { WALK_ENTER, WALK_SKIP, WALK_ABORT };
    // Visits the nodes depth first, lower halves first, each with the box the splits above
    // give it (the root's is m_definition): Aleaf(node, box, indices) at every leaf reached,
    // Achild(node, child, child's box) before each child. False when either stopped it.
    template <class Leaf, class Child>
    bool walk(const Leaf& Aleaf, const Child& Achild) const;
};

// A point set with its own k-d tree.
class TDBKdSingle3d : public TDBSingle3d {
    VX_CLASS(TDBKdSingle3d)
public:
    explicit TDBKdSingle3d(int32_t Aautoinc = 1024);
    ~TDBKdSingle3d() override;

    std::unique_ptr<TDBKdTreeSingle2d> m_KdTree;

    void build();
    // The indices of the points in the box (relative coordinates, bounds included).
    void filter(float AminX, float AmaxX, float AminY, float AmaxY, TDBInt& filterIndices) const;

    // The points, then the tree.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
};

// Walks the points of a TDBKdSingle3d inside a box.
struct TDBKdSingle3dIterator {
    TDBKdSingle3d* m_vertices = nullptr;
    std::unique_ptr<TDBInt> m_filter;
    int32_t m_ind = 0;

    void init(TDBKdSingle3d* Avertices);
    void done();
    // True when the box holds at least one point; current() is then the first.
    bool setFirst(float AminX, float AmaxX, float AminY, float AmaxY);
    bool getNext();
    PSingle3d current() const { return m_vertices->getItemData(m_filter->getItemData(m_ind)); }
};

// A point set read from a text file and kept, with its tree, in a binary cache beside it
// (the file's whole name followed by ".stream"), shared by use count.
class TDBSingle3dMapedUse : public TDBKdSingle3d {
    VX_CLASS(TDBSingle3dMapedUse)
public:
    static constexpr const char* CACHE_EXTENSION = ".stream";

    explicit TDBSingle3dMapedUse(int32_t Aautoinc = 1024) : TDBKdSingle3d(Aautoinc) {}

    int32_t m_use = 0;
    std::string m_filename;

    int32_t use() const { return m_use; }
    const std::string& filename() const { return m_filename; }

    // Takes the points from the cache when it is at least as new as the text file and
    // whole; otherwise reads the text, builds the tree and writes the cache anew.
    void load(const std::string& Afilename);

private:
    bool loadCache(const std::string& AcacheName);
};

} // namespace vx
