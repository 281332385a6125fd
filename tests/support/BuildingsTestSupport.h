#pragma once

// Helpers of the building-tree tests: a project made the process's project for one test,
// with its buildings member and the root group at hand, and POL card files. Header only.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMProject.h"

namespace vx::test {

struct TCardPoint {
    double x, y, z;
};

struct TCard {
    int32_t code;
    std::vector<TCardPoint> points;
};

// One polygon in POL card columns: the code line, then per point an unnamed line with the
// code in columns 18-21 and x, y, z ending in columns 55, 68 and 81, then an empty line.
inline std::string cardText(const std::vector<TCard>& Acards) {
    std::string text;
    for (const TCard& card : Acards) {
        text += std::to_string(card.code) + "\n";
        for (const TCardPoint& p : card.points) {
            char line[96];
            std::snprintf(line, sizeof line, "%-16s %4d%34.4f%13.4f%13.4f", "", 0, p.x, p.y, p.z);
            text += std::string(line) + "\n";
        }
        text += "\n";
    }
    return text;
}

class TProjectBuildingsScope {
public:
    TProjectBuildingsScope() : m_project(std::make_unique<TvxPMProject>()) { vxPMProject = m_project.get(); }
    ~TProjectBuildingsScope() { vxPMProject = nullptr; }
    TProjectBuildingsScope(const TProjectBuildingsScope&) = delete;
    TProjectBuildingsScope& operator=(const TProjectBuildingsScope&) = delete;

    TvxPMProject& project() { return *m_project; }
    TvxPMBuildings& buildings() { return dynamic_cast<TvxPMBuildings&>(m_project->getBuildings()); }
    TvxPMBuildingsGroup& root() { return buildings().getBuildings(); }

private:
    std::unique_ptr<TvxPMProject> m_project;
};

// A building with the ground outline of the box (Ax0, Ay0)-(Ax1, Ay1), 3 high, added to the
// list.
inline TvxPMPolyBuilding& addBoxBuilding(TvxPMBuildingsPoly& Alist, const std::string& Aname, double Ax0,
                                         double Ay0, double Ax1, double Ay1) {
    auto line = std::make_unique<TDBPolygon3d>(Alist.getPolygons().points(), false);
    for (const auto& [x, y] : {std::pair{Ax0, Ay0}, {Ax1, Ay0}, {Ax1, Ay1}, {Ax0, Ay1}, {Ax0, Ay0}})
        line->add(x, y, 3.0, 0);
    auto building = std::make_unique<TvxPMPolyBuilding>(&Alist, Aname);
    building->ground().add(Alist.addPoly(std::move(line)));
    return dynamic_cast<TvxPMPolyBuilding&>(*Alist.addBuilding(std::move(building)));
}

} // namespace vx::test
