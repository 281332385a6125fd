#pragma once

// Height-point sources and outline files for project tests. Header only, so the shared
// test-support library needs nothing of the project.

#include <fstream>
#include <string>

#include "geometry/UDBOutlineLoaders.h"
#include "project/UvxPMVertexAbstract.h"

namespace vx::test {

// Two points spanning a box, with the cell setting the test gives.
class TBoxSource : public TvxPMVertexAbstract {
public:
    TBoxSource(const TFloat2d& Amin, const TFloat2d& Amax, int32_t AcellTyp = 0) {
        m_points[0] = makeFloat3d(Amin.x, Amin.y, 0);
        m_points[1] = makeFloat3d(Amax.x, Amax.y, 0);
        setCell({AcellTyp, 0, 0});
    }
    bool hasData() const override { return true; }
    std::string getName() const override { return "box"; }
    int32_t getVertexCount() const override { return 2; }
    const TFloat3d* getVertex(int32_t Aind) const override { return &m_points[Aind - 1]; }
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const override {
        gmin = m_points[0].f2d;
        gmax = m_points[1].f2d;
        return true;
    }
    void getMinMaxZ(double& zgmin, double& zgmax) const override { zgmin = zgmax = 0; }
    bool save(const TFloat2d&, const TFloat2d&, const std::string&) const override { return false; }

private:
    TFloat3d m_points[2];
};

// A source holding the points a test gives it, in target coordinates.
class TPointSource : public TvxPMVertexAbstract {
public:
    TvxPMVertexDB3d m_points{65536};
    std::string m_name = "points";

    bool hasData() const override { return m_points.hasData(); }
    std::string getName() const override { return m_name; }
    int32_t getVertexCount() const override { return m_points.maxind(); }
    const TFloat3d* getVertex(int32_t Aind) const override { return m_points.getItemData(Aind); }
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const override { return m_points.getMinMax(gmin, gmax); }
    void getMinMaxZ(double& zgmin, double& zgmax) const override {
        zgmin = m_points.getGmin().z;
        zgmax = m_points.getGmax().z;
    }
    bool save(const TFloat2d&, const TFloat2d&, const std::string&) const override { return false; }
};

// Outline files of the tests (".cut"): one "x y" pair per line. The real outline kinds plug
// in from the format libraries, which the project's tests do not link. Gives true.
inline bool registerCutOutlineReader() {
    TFormatRegistry::instance().add({"CUT", "*.cut", TFormatKind::outline2d, nullptr,
                                     [](const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
                                         std::ifstream in(Afilename);
                                         if (!in)
                                             return int32_t(11);
                                         double x, y;
                                         while (in >> x >> y)
                                             outline.add(x, y, 0);
                                         return outline.maxind() > 0 ? int32_t(0) : int32_t(13);
                                     }});
    return true;
}

} // namespace vx::test
