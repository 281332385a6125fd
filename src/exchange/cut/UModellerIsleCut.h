#pragma once

#include <cstdint>
#include <memory>

#include "core/UBBox.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBFloat3d;
class TDBOutlines;
class TDBSortObjectObjectMap;
class ToglContents;
class ToglObject;
struct ToglPlane;

// A small store of triangles with normals, used to share one island triangle out among
// tiles: points are inserted and the triangles split along planes, in plan. Each corner
// is kept as its position followed by its normal, three corners to a triangle.
class TModellerIsleCut {
public:
    explicit TModellerIsleCut(const TFloat3d& Adelta = makeFloat3d(0, 0, 0));
    ~TModellerIsleCut();
    TModellerIsleCut(const TModellerIsleCut&) = delete;
    TModellerIsleCut& operator=(const TModellerIsleCut&) = delete;

    // Empties the store; the plan box starts again with the next vertex.
    void startNew();
    // Appends Avertex plus the offset, and its normal; three calls make a triangle.
    void add(const TFloat3d& Avertex, const TFloat3d& Anormal);
    int32_t getTriangleCount() const;
    // Point Aindex (0 to 5, in the stored order) of triangle AtriangleInd (from 1).
    TFloat3d* getVertex(int32_t AtriangleInd, int32_t Aindex);
    const TBBox2d* getBounding() const { return &m_bound; }
    TFloat2d getTriangleCenter(int32_t AtriangleInd) const;

    void insert(const TFloat2d& Avertex);
    void insert(double Ax, double Ay) { insert(makeFloat2d(Ax, Ay)); }
    void cut(const ToglPlane& Aplane);
    // Along the vertical plane through the plan segment.
    void cut(double AfromX, double AfromY, double AtoX, double AtoY);

    // Shares the triangles of Aisle out among the contents whose boxes they fall in,
    // collecting each content's pieces in one object of the map (made when missing).
    static void cutIsle(ToglContents* Acontents, TDBOutlines* Aoutlines, ToglObject* Aisle,
                        TDBSortObjectObjectMap& contentCuttedIsle);

private:
    void addTriangle(const TFloat3d* Apoints);
    void setTriangle(int32_t AtriangleInd, const TFloat3d* Apoints);

    std::unique_ptr<TDBFloat3d> m_triangles;
    TBBox2d m_bound;
    TFloat3d m_delta;
};

} // namespace vx
