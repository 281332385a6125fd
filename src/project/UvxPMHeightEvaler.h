#pragma once

// Terrain heights at project-local points, sampled from the project's height-point sources:
// by inverse distance weighting of the points within a radius, or linearly in a triangulated
// network of all points. Heights come back local too, relative to the project's zero point.
//
// A generation run holds the read lock over all sources (TvxPMVertices::getGlobalRead) for
// an evaluator's whole life: the sources must not change while it exists.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/UBBox.h"
#include "core/UDBSort.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBKdFloat3dAbstract;
class TTinGenerator;
class TvxPMVertexAbstract;
class TvxPMVertices;

class TvxPMHeightEvalerInterface : public TObject {
    VX_CLASS(TvxPMHeightEvalerInterface)
public:
    // The sector whose nodes are asked next, in project-local coordinates.
    virtual void setSector(const TFloat2d& Amin, const TFloat2d& Amax) = 0;
    // False where the method has no height (height then means nothing).
    virtual bool getHeight(double Ax, double Ay, double& height) = 0;
    bool getHeight(const TFloat2d& Aposition, double& height) {
        return getHeight(Aposition.x, Aposition.y, height);
    }
    // An evaluator of the same heights for another thread, sharing what this one has built
    // (it must outlive the copy); null where the method's structure serves one thread at a
    // time, so that its sectors are sampled one after the other.
    virtual std::unique_ptr<TvxPMHeightEvalerInterface> share() const { return nullptr; }
};

// Weights every point of the active sources within m_radius by 1 / d^m_p. A query closer
// than a millimetre to a point takes that point's height alone.
class TvxPMHeightEvalerIDW : public TvxPMHeightEvalerInterface {
    VX_CLASS(TvxPMHeightEvalerIDW)
public:
    // Avertices must outlive the evaluator; Azero is the project's zero point.
    TvxPMHeightEvalerIDW(const TvxPMVertices& Avertices, const TFloat3d& Azero, int32_t Ap, double Aradius);
    ~TvxPMHeightEvalerIDW() override;

    void setSector(const TFloat2d& Amin, const TFloat2d& Amax) override;
    bool getHeight(double Ax, double Ay, double& height) override;
    using TvxPMHeightEvalerInterface::getHeight;
    // Shares the kd-trees: each is built once, by whichever evaluator first needs it.
    std::unique_ptr<TvxPMHeightEvalerInterface> share() const override;

private:
    // A source's points to the kd-tree over them (owned), built the first time the source
    // lies near a sector; shared by the evaluators of one run's threads.
    struct TTrees {
        std::mutex lock;
        TDBSortObjectObjectMap map{true, 64};
    };

    const TvxPMVertices* m_verticesSource;
    int32_t m_p;
    double m_radius;
    TFloat3d m_zero;
    // The sector grown by the radius, and the box of the current query; both global.
    TBBox2d m_sectorRange;
    TBBox2d m_workingRange;
    std::vector<const TFloat3d*> m_workingPoints;
    // The points of one source in the band of the current query's rows across the sector
    // grown by the radius: the nodes of a sector's row share their band and each takes its
    // stretch of it, instead of searching the tree again for nearly the same points.
    struct TBand {
        const TDBKdFloat3dAbstract* tree = nullptr;
        TBBox2d box;                                 // global
        std::vector<const TFloat3d*> points;         // in the tree's order
        std::vector<std::pair<double, int32_t>> byX; // x and 0-based place in points, by x
    };
    std::vector<TBand> m_bands; // by source
    std::vector<int32_t> m_stretch;
    std::shared_ptr<TTrees> m_trees;
    // The trees this evaluator has found already, asked without the lock.
    std::unordered_map<const TvxPMVertexAbstract*, const TDBKdFloat3dAbstract*> m_knownTrees;

    const TDBKdFloat3dAbstract& treeOf(const TvxPMVertexAbstract& Asource);
    // The points of Atree inside m_workingRange into m_workingPoints, in the tree's order;
    // Aband is the source's band, built again when the query lies outside it.
    void findPoints(const TDBKdFloat3dAbstract& Atree, TBand& Aband);
};

// Linear interpolation in the Delaunay network of all sources' points, active or not;
// no height outside the network. Not shared between threads: the network is one engine
// object, used by one thread at a time, and one network per thread would multiply the
// largest structure of a run by the number of threads.
class TvxPMHeightEvalerDelauny : public TvxPMHeightEvalerInterface {
    VX_CLASS(TvxPMHeightEvalerDelauny)
public:
    // Builds the whole network; takes the read locks of the container and of every source
    // while it reads their points.
    TvxPMHeightEvalerDelauny(TvxPMVertices& Avertices, const TFloat3d& Azero);
    ~TvxPMHeightEvalerDelauny() override;

    void setSector(const TFloat2d&, const TFloat2d&) override {}
    bool getHeight(double Ax, double Ay, double& height) override;
    using TvxPMHeightEvalerInterface::getHeight;

private:
    std::unique_ptr<TTinGenerator> m_TIN;
};

} // namespace vx
