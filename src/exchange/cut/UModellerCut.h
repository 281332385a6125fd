#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/UUtils3d.h"

namespace vx {

class TDBFloat3d;
class TDBOutlineAbstract;
class TDBOutlines;
class TDBSortInt;
class TObject;
class ToglObjectIndices;
class ToglVertices;
struct ToglPlane;

// Inserts points and line segments into one triangle item of a mesh so that the lines
// become triangle edges, then deletes the triangles inside (or outside) outlines. Works in
// plan on the item's index list and the mesh's vertex list in place; vertices are only
// ever appended. A triangle is named by the 1-based position of its first index.
//
// With a worker list only the triangles in it are worked on, and every triangle a split
// appends joins it. The candidates of one operation are fixed when it starts. A grid over
// the candidates' plan boxes finds the few a point or segment can reach, visited in
// ascending position as a plain scan over the list would visit them.
class TModellerCut {
public:
    TModellerCut(ToglVertices* Avertices, ToglObjectIndices* Atries, TDBSortInt* AworkerTries);
    ~TModellerCut();
    TModellerCut(const TModellerCut&) = delete;
    TModellerCut& operator=(const TModellerCut&) = delete;

    // 0: new vertices take height and attributes from the mesh; else from the lines.
    int32_t priority() const { return m_priority; }
    void setPriority(int32_t Apriority) { m_priority = Apriority; }
    // 0 deletes inside the outlines, else outside; 2 tests every triangle of the item.
    int32_t deletemode() const { return m_outdelete; }
    void setDeletemode(int32_t Adeletemode) { m_outdelete = Adeletemode; }
    // Plan area below which nearly level triangles the cut made or split are deleted; 0: off.
    double tinyTriangles() const { return m_tinyTriangles; }
    void setTinyTriangles(double AtinyTriangles) { m_tinyTriangles = AtinyTriangles; }
    ToglVertices* vertices() const { return m_vertices; }
    ToglObjectIndices* tries() const { return m_tries; }

    // 1: 0.02, 2: 0.005, else 0.
    static double getTinyTriangles(int32_t AtinyTrianges);

    // True when the point fell strictly inside a triangle.
    bool insert(const TFloat3d& Avertex);
    bool insert(double Ax, double Ay, double Az) { return insert(makeFloat3d(Ax, Ay, Az)); }
    // Lines as pairs of 1-based vertex numbers of the mesh.
    void addLines(const ToglObjectIndices& Aoutlines);
    // The points, then the segments 1-2, ..., (n-1)-n of the outline (no closing segment);
    // 2-D outlines at height 0. True when a point fell strictly inside or a segment cut.
    bool addLines(const TDBOutlineAbstract& Aoutline);
    bool addLines(const TDBOutlines& Aoutlines);
    // Aoutlines is a TDBOutlineAbstract or a TDBOutlines; for anything else nothing is
    // inside. True when a triangle was deleted. The worker list is not updated.
    bool deleteTriangles(const TObject* Aoutlines);
    // Appends the points of 3-D outlines whose height differs from the mesh by more than
    // AmaxError; points off the mesh are not checked.
    void addHeightErrors(const TDBOutlineAbstract& Aoutline, TDBFloat3d& Aerrors, double AmaxError);
    void addHeightErrors(const TDBOutlines& Aoutlines, TDBFloat3d& Aerrors, double AmaxError);

private:
    struct TGrid;
    enum class TTake { none, taken, complete };

    // The candidates whose grid cells the point or segment reaches, in ascending position.
    const std::vector<int32_t>& candidatesAt(const TFloat2d& Apoint);
    const std::vector<int32_t>& candidatesAlong(const TFloat2d& Afrom, const TFloat2d& Ato);
    void gather(int32_t Ax0, int32_t Ax1, int32_t Ay0, int32_t Ay1, std::vector<int32_t>& found);
    void ensureGrid();
    void gridAdd(int32_t Apos);
    // Appends a triangle (indices 1-based) with the direction flag set.
    void appendTriangle(int32_t Aa, int32_t Ab, int32_t Ac);
    void rewriteTriangle(int32_t Apos, int32_t Aa, int32_t Ab, int32_t Ac);
    bool weights(int32_t Apos, const TFloat2d& Apoint, double& w0, double& w1, double& w2) const;
    // Aexisting: a vertex to use with line priority (0: made on first need, kept in shared).
    TTake insertInTriangle(int32_t Apos, const TFloat3d& Apoint, int32_t Aexisting, int32_t& shared);
    bool insertPoint(const TFloat3d& Apoint, int32_t Aexisting);
    bool insertLine(const TFloat3d& Afrom, const TFloat3d& Ato);
    bool cutTriangle(int32_t Apos, const ToglPlane& Aplane, const TFloat3d& Afrom, const TFloat3d& Adir);

    ToglVertices* m_vertices;
    ToglObjectIndices* m_tries;
    TDBSortInt* m_workerTries;
    int32_t m_priority = 0;
    int32_t m_outdelete = 0;
    double m_tinyTriangles = 0.0;

    std::unique_ptr<TGrid> m_grid;
    // Per triangle (position / 3): rewritten or appended by this cut.
    std::vector<uint8_t> m_touched;
    std::vector<uint32_t> m_seen;
    uint32_t m_pass = 0;
    std::vector<int32_t> m_candidates;
};

} // namespace vx
