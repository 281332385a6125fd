/*
 * Keeps trees and polygons in memory and serves them through the tree source interface. Tests fill
 * it with addTree and addPoly, then hand it to the code under test, which reads by index and may
 * switch trees on or off; treeActive lets the test see the result. Indices start at 1 throughout
 * and are not checked, so callers must stay within the counts.
 */
#pragma once

// A tree source for tests and benchmarks: trees as given and, when it has polygons, the
// polygons of a forest-polygon source with their ids and modes.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygonPoints.h"

namespace vx::test {

class TTestTrees : public TvxPMTreesAbstract {
public:
    struct TTree {
        TvxPMTreeGeometryData data;
        std::string type;
        int32_t pid;
    };

    std::string getName() const override { return "test"; }
    bool hasData() const override { return !m_trees.empty(); }
    int32_t getTreeCount() const override { return static_cast<int32_t>(m_trees.size()); }
    // Points into m_trees, so a later addTree may move the data and leave the pointer dangling.
    PvxPMTreeGeometryData getTree(int32_t Aind) override { return &m_trees[Aind - 1].data; }
    void getTreeType(int32_t Aind, TvxPMTreeType& tree) const override { tree.set(m_trees[Aind - 1].type); }
    int32_t getTreeSourcePolyId(int32_t Aind) const override { return m_trees[Aind - 1].pid; }
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override {
        gmin.init(0, 0);
        gmax.init(0, 0);
        if (m_trees.empty())
            return false;
        // Starts from the first tree, not from the zeros above, so trees at x = 5 and x = 9 give 5
        // to 9 instead of 0 to 9.
        gmin = gmax = m_trees[0].data.pos;
        for (const TTree& t : m_trees) {
            gmin.init(std::min(gmin.x, t.data.pos.x), std::min(gmin.y, t.data.pos.y));
            gmax.init(std::max(gmax.x, t.data.pos.x), std::max(gmax.y, t.data.pos.y));
        }
        return true;
    }
    void setTreeActive(int32_t Aind, bool Aactive) override { m_trees[Aind - 1].data.active = Aactive; }

    int32_t getPolyCount() const override { return static_cast<int32_t>(m_polys.size()); }
    const TDBOutlineAbstract* getPoly(int32_t Aind) const override { return m_polys[Aind - 1].get(); }
    int32_t getPolyMode(int32_t Aind) const override { return m_modes[Aind - 1]; }
    // Turns a polygon id into its 1-based index; 0 means no such id, and of duplicate ids the
    // first added wins.
    int32_t getPolyIndex(int32_t Apid) const override {
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i] == Apid)
                return static_cast<int32_t>(i) + 1;
        return 0;
    }

    void addTree(double Ax, double Ay, const std::string& Atype, int32_t Apid = 0, double Ahgt = 10) {
        m_trees.push_back({{false, makeFloat2d(Ax, Ay), Ahgt, 0.0, 0}, Atype, Apid});
    }
    // Needs at least one corner, as front() is read below. Three corners give a ring of four
    // points.
    void addPoly(int32_t Aid, int32_t Amode, const std::vector<TFloat2d>& Acorners) {
        auto poly = std::make_unique<TDBPolygon2d>(&m_points, false);
        for (const TFloat2d& c : Acorners)
            poly->add(c, 0);
        poly->add(Acorners.front(), 0); // rings are closed by their first point
        // The three lists run in parallel: entry i of each describes the same polygon, so they
        // must grow together.
        m_polys.push_back(std::move(poly));
        m_modes.push_back(Amode);
        m_ids.push_back(Aid);
    }
    bool treeActive(int32_t Aind) const { return m_trees[Aind - 1].data.active; }

private:
    std::vector<TTree> m_trees;
    // Shared by the polygons, which are built with its address. Declared before m_polys, it is
    // destroyed after them.
    TDBPolygonPoints2d m_points;
    std::vector<std::unique_ptr<TDBPolygon2d>> m_polys;
    std::vector<int32_t> m_modes;
    std::vector<int32_t> m_ids;
};

} // namespace vx::test
