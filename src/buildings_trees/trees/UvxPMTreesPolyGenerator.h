#pragma once

// Filling a forest polygon: its triangles with their cumulative areas, candidate positions
// drawn uniformly over them, and the heighters that give each candidate its height.

#include <cstdint>

#include "core/UDBArrays.h"
#include "core/UDBFloat2d.h"
#include "core/UDBSortFloat.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBKdSingle3d;
class TDBOutlineAbstract;
class TGridInterface;
class TvxPMProjectInterface;
struct TvxPMTreesConvertTableData;

// A value kept sorted with a tag beside it.
struct TDBSortFloatTagData {
    double value;
    int32_t tag;
};
using PDBSortFloatTagData = TDBSortFloatTagData*;

class TDBSortFloatTag : public TDBAbstractSortFloat {
    VX_CLASS(TDBSortFloatTag)
public:
    explicit TDBSortFloatTag(int32_t Aautoinc = 64);

    int32_t add(double Avalue, int32_t Atag);
    const TDBSortFloatTagData* getItemData(int32_t Aind) const {
        return static_cast<const TDBSortFloatTagData*>(getItem(Aind));
    }
};

// Draws positions uniformly over a polygon: each from a triangle chosen in proportion to its
// area, then uniformly inside that triangle.
class TvxPMTreesPolyGenerator {
public:
    TvxPMTreesPolyGenerator();

    // Triangulates the polygon. A hole, or a polygon that gives no triangle turning
    // counter-clockwise, leaves the generator without area (a hole with a warning).
    void setPolygon(const TDBOutlineAbstract& Apolygon);
    // Draws Acount positions into trees(); none without area. The random numbers are drawn
    // in order on the calling thread, so the positions do not depend on the thread count.
    void calc(int32_t Acount);

    double area() const { return m_area; }
    const TDBFloat2d& trees() const { return m_trees; }

private:
    TDBFloat2d m_vertices{64};
    TDBInt m_indices{64};
    // Per kept triangle the area up to and including it, tagged with its first index.
    TDBSortFloatTag m_areas{64};
    double m_area = 0.0;
    TDBFloat2d m_trees{64};
};

// Result codes of a heighter.
inline constexpr int32_t TREE_HEIGHT_FOUND = 0;
inline constexpr int32_t TREE_HEIGHT_DRAWN = 1; // no measured point near: drawn at random
inline constexpr int32_t TREE_HEIGHT_DROP = -1;

// Gives a candidate tree its height in two steps: getHeight may run on any thread for many
// candidates at once; relateHeight then runs on the calling thread, one candidate after the
// other in their order, for what needs the project's terrain.
class TvxPMTreesPolyTreeHeighterInterface {
public:
    virtual ~TvxPMTreesPolyTreeHeighterInterface() = default;

    // The height z of a tree whose type is Abase tall, at (x, y), which the heighter may
    // move; Ar is a uniform draw in [0, 1) made for this candidate. A result code.
    virtual int32_t getHeight(double Abase, double Ar, double& x, double& y, double& z) const = 0;
    // Turns what getHeight gave into the tree's height above the terrain; the final code.
    virtual int32_t relateHeight(int32_t Acode, double, double, double&) { return Acode; }
};

// Heights between relHeight.x and relHeight.y times the type's height.
class TvxPMTreesPolyTreeHeighterRelHeight : public TvxPMTreesPolyTreeHeighterInterface {
public:
    explicit TvxPMTreesPolyTreeHeighterRelHeight(const TFloat2d& ArelHeight) : m_relHeight(ArelHeight) {}

    int32_t getHeight(double Abase, double Ar, double& x, double& y, double& z) const override;

protected:
    TFloat2d m_relHeight;
};

// Heights from a set of measured points searched in a square window around each tree;
// without a point in the window the height varies the type's between 0.75 and 1.25 times.
class TvxPMTreesPolyTreeHeighterAbsHeightPointsBase : public TvxPMTreesPolyTreeHeighterRelHeight {
public:
    // Apoints is not owned; AsearchRadii is half the window's side. Aproject (may be null)
    // gives the terrain and the zero point.
    TvxPMTreesPolyTreeHeighterAbsHeightPointsBase(TvxPMProjectInterface* Aproject,
                                                  const TDBKdSingle3d* Apoints, float AsearchRadii);
    // Lets the project's terrain grid go; its next user reads it again.
    ~TvxPMTreesPolyTreeHeighterAbsHeightPointsBase() override;

protected:
    TvxPMProjectInterface* m_project; // not owned
    const TDBKdSingle3d* m_points;
    float m_searchRadii;
    TFloat3d m_zero{};
    TGridInterface* m_grid = nullptr; // the project's, when it has one
};

// The tree moves to the highest point of its window and is as tall as that point stands
// above the terrain there; a point at or below the terrain drops the tree.
class TvxPMTreesPolyTreeHeighterAbsHeightPointsMax : public TvxPMTreesPolyTreeHeighterAbsHeightPointsBase {
public:
    using TvxPMTreesPolyTreeHeighterAbsHeightPointsBase::TvxPMTreesPolyTreeHeighterAbsHeightPointsBase;

    // Moves (x, y) to the highest point and gives its absolute height.
    int32_t getHeight(double Abase, double Ar, double& x, double& y, double& z) const override;
    int32_t relateHeight(int32_t Acode, double Ax, double Ay, double& z) override;
};

// Accepts only conversion entries with a defined height.
bool hasEntryHeight(const TvxPMTreesConvertTableData& Aentry);

} // namespace vx
