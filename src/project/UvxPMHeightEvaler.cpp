#include "project/UvxPMHeightEvaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/binding/meshes.h"
#include "project/UDBKdFloat3d.h"
#include "project/UvxPMVertexImport.h"
#include "project/UvxPMVertices.h"

namespace vx {

namespace {

// Within this plan distance a query stands on the point.
constexpr double SNAP_DISTANCE = 0.001;
// Points this far beyond the radius still count, against rounding of the distance.
constexpr double RADIUS_TOLERANCE = 1e-8;

// The tree over a source's own point access, for kinds that keep no point list.
class TvxPMVertexKdTree : public TDBKdFloat3dAbstract {
public:
    explicit TvxPMVertexKdTree(const TvxPMVertexAbstract& Asource) : m_source(&Asource) {
        TFloat2d gmin{}, gmax{};
        if (Asource.getMinMax(gmin, gmax) && Asource.getVertexCount() > 0)
            build(gmin, gmax, 1, Asource.getVertexCount());
    }
    const TFloat3d* getVertex(int32_t Aind) const override { return m_source->getVertex(Aind); }

private:
    const TvxPMVertexAbstract* m_source;
};

// Ad to the integer power Ap by repeated squaring; a negative power gives the reciprocal.
double integerPower(double Ad, int32_t Ap) {
    uint32_t n = Ap < 0 ? 0u - static_cast<uint32_t>(Ap) : static_cast<uint32_t>(Ap);
    double result = 1.0;
    double base = Ad;
    while (n) {
        if (n & 1u)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return Ap < 0 ? 1.0 / result : result;
}

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TvxPMHeightEvalerInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMHeightEvalerIDW, TvxPMHeightEvalerInterface)
VX_REGISTER_ABSTRACT_CLASS(TvxPMHeightEvalerDelauny, TvxPMHeightEvalerInterface)

TvxPMHeightEvalerIDW::TvxPMHeightEvalerIDW(const TvxPMVertices& Avertices, const TFloat3d& Azero, int32_t Ap,
                                           double Aradius)
    : m_verticesSource(&Avertices), m_p(Ap), m_radius(Aradius), m_zero(Azero),
      m_trees(std::make_shared<TTrees>()) {
    m_sectorRange.init(makeFloat2d(0, 0));
    m_workingRange.init(makeFloat2d(0, 0));
}

TvxPMHeightEvalerIDW::~TvxPMHeightEvalerIDW() = default;

void TvxPMHeightEvalerIDW::setSector(const TFloat2d& Amin, const TFloat2d& Amax) {
    const double r = m_radius;
    m_sectorRange.init(Amin.x - r, Amin.y - r, Amax.x + r, Amax.y + r);
    m_sectorRange.pan(m_zero.f2d);
}

std::unique_ptr<TvxPMHeightEvalerInterface> TvxPMHeightEvalerIDW::share() const {
    auto copy = std::make_unique<TvxPMHeightEvalerIDW>(*m_verticesSource, m_zero, m_p, m_radius);
    copy->m_trees = m_trees;
    return copy;
}

const TDBKdFloat3dAbstract& TvxPMHeightEvalerIDW::treeOf(const TvxPMVertexAbstract& Asource) {
    const TDBKdFloat3dAbstract*& known = m_knownTrees[&Asource];
    if (known)
        return *known;
    std::lock_guard guard(m_trees->lock);
    if (TObject* tree = m_trees->map.get(&Asource)) {
        known = static_cast<TDBKdFloat3dAbstract*>(tree);
        return *known;
    }
    TDBKdFloat3dAbstract* tree = nullptr;
    if (auto* import = dynamic_cast<const TvxPMVertexImport*>(&Asource))
        tree = new TDBFloat3dKdTree(import->getVertices());
    else
        tree = new TvxPMVertexKdTree(Asource);
    // The key only identifies the source; the map never touches it.
    m_trees->map.add(const_cast<TvxPMVertexAbstract*>(&Asource), tree);
    known = tree;
    return *tree;
}

void TvxPMHeightEvalerIDW::findPoints(const TDBKdFloat3dAbstract& Atree, TBand& Aband) {
    m_workingPoints.clear();
    const TBBox2d& query = m_workingRange;
    // A band is the query's rows exactly, so that its points pass the query's y test as they
    // are; it reaches across the sector grown by the radius, and a little beyond for the
    // tolerance, so that every node of the sector finds its x range inside.
    if (Aband.tree != &Atree || Aband.box.min.y != query.min.y || Aband.box.max.y != query.max.y ||
        !(Aband.box.min.x <= query.min.x && query.max.x <= Aband.box.max.x)) {
        Aband.tree = &Atree;
        Aband.box.init(std::min(m_sectorRange.min.x, query.min.x) - 1, query.min.y,
                       std::max(m_sectorRange.max.x, query.max.x) + 1, query.max.y);
        Aband.points.clear();
        Atree.filterPoints(Aband.box, Aband.points);
        Aband.byX.clear();
        for (size_t i = 0; i < Aband.points.size(); ++i)
            Aband.byX.emplace_back(Aband.points[i]->x, static_cast<int32_t>(i));
        std::sort(Aband.byX.begin(), Aband.byX.end());
    }
    // The band's points within the query's x range, put back in the tree's order, are what
    // the tree finds for the query, in the same order.
    m_stretch.clear();
    auto it =
        std::partition_point(Aband.byX.begin(), Aband.byX.end(),
                             [&](const std::pair<double, int32_t>& Ap) { return Ap.first < query.min.x; });
    for (; it != Aband.byX.end() && it->first <= query.max.x; ++it)
        m_stretch.push_back(it->second);
    std::sort(m_stretch.begin(), m_stretch.end());
    for (const int32_t i : m_stretch)
        m_workingPoints.push_back(Aband.points[static_cast<size_t>(i)]);
}

bool TvxPMHeightEvalerIDW::getHeight(double Ax, double Ay, double& height) {
    height = 0.0;
    double sum = 0.0;
    // The query box reaches as far as the tolerance and the snap distance do, so that no
    // point that counts is lost to the box before its distance is taken.
    const double reach = m_radius + RADIUS_TOLERANCE;
    const double half = std::max(reach, SNAP_DISTANCE);
    m_workingRange.init(Ax - half, Ay - half, Ax + half, Ay + half);
    m_workingRange.pan(m_zero.f2d);
    for (int32_t s = 1; s <= m_verticesSource->getVertexCount(); ++s) {
        const TvxPMVertexAbstract& source = *m_verticesSource->getVertex(s);
        if (!source.getActive())
            continue;
        TFloat2d gmin{}, gmax{};
        if (!source.getMinMax(gmin, gmax) || !m_sectorRange.hasCut(gmin, gmax))
            continue;
        if (m_bands.size() < static_cast<size_t>(s))
            m_bands.resize(static_cast<size_t>(s));
        findPoints(treeOf(source), m_bands[static_cast<size_t>(s) - 1]);
        for (const TFloat3d* point : m_workingPoints) {
            const TFloat3d& p = *point;
            const double dx = p.x - m_zero.x - Ax;
            const double dy = p.y - m_zero.y - Ay;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Heights are local like the query, so that both methods agree on the terrain.
            const double z = p.z - m_zero.z;
            if (d < SNAP_DISTANCE) {
                height = z;
                return true;
            }
            if (d <= reach) {
                const double w = integerPower(d, m_p);
                height += z / w;
                sum += 1.0 / w;
            }
        }
    }
    if (sum > 1e-8) {
        height /= sum;
        return true;
    }
    return false;
}

TvxPMHeightEvalerDelauny::TvxPMHeightEvalerDelauny(TvxPMVertices& Avertices, const TFloat3d& Azero)
    : m_TIN(TTinGenerator::Factory::Get()) {
    const TFloat3d shift = makeFloat3d(-Azero.x, -Azero.y, -Azero.z);
    {
        TReadGuard containerGuard(Avertices);
        std::vector<double> copy;
        for (int32_t s = 1; s <= Avertices.getVertexCount(); ++s) {
            TvxPMVertexAbstract& source = *Avertices.getVertex(s);
            TReadGuard sourceGuard(source);
            const int32_t count = source.getVertexCount();
            if (count <= 0)
                continue;
            const TFloat3d* first = source.getVertex(1);
            // Sources keep their points in one block; one that does not is handed over as a copy.
            if (source.getVertex(count) == first + (count - 1)) {
                m_TIN->AddPoints(const_cast<double*>(&first->x), count, shift);
                continue;
            }
            copy.clear();
            for (int32_t i = 1; i <= count; ++i) {
                const TFloat3d& p = *source.getVertex(i);
                copy.insert(copy.end(), {p.x, p.y, p.z});
            }
            m_TIN->AddPoints(copy.data(), count, shift);
        }
    }
    m_TIN->Generate();
}

TvxPMHeightEvalerDelauny::~TvxPMHeightEvalerDelauny() = default;

bool TvxPMHeightEvalerDelauny::getHeight(double Ax, double Ay, double& height) {
    return m_TIN->TryGetHeight(height, Ax, Ay);
}

} // namespace vx
