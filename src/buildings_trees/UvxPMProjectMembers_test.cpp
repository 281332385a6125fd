// Tree imports, forest polygons, building lists and land use read their files again while a
// project loads: each must read them into the target system the project file names, whether
// the project is the process's one or is opened beside a process's project in another system.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "BuildingsTestSupport.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "ShapeImportTestSupport.h"
#include "TargetSystemRows.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "buildings_trees/trees/UvxPMTreesPolyImport.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBOutlineAbstract.h"
#include "project/UvxPMTransform.h"

namespace vx {
namespace {

struct TProjectMembers {
    explicit TProjectMembers(TvxPMProject& Aproject)
        : trees(dynamic_cast<TvxPMTrees&>(Aproject.getTrees())),
          buildings(dynamic_cast<TvxPMBuildings&>(Aproject.getBuildings()).getBuildings()),
          environments(dynamic_cast<TvxPMEnvironments&>(Aproject.getEnvironments())) {}
    TvxPMTrees& trees;
    TvxPMBuildingsGroup& buildings;
    TvxPMEnvironments& environments;
};

void expectBox(const char* Awhat, bool Ahas, const TFloat2d& Amin, const TFloat2d& Amax,
               const TFloat2d& Aemin, const TFloat2d& Aemax) {
    SCOPED_TRACE(Awhat);
    ASSERT_TRUE(Ahas);
    EXPECT_NEAR(getDistance2d(Amin, Aemin), 0, 0.001);
    EXPECT_NEAR(getDistance2d(Amax, Aemax), 0, 0.001);
}

TEST(ProjectMembersTest, ImportsReadTheirFilesIntoTheTargetSystemTheFileNames) {
    test::TEngineLogScope log;
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    const std::vector<test::TTargetSystemRow> rows = test::targetSystemRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const test::TTargetSystemRow& row = rows[r];
        SCOPED_TRACE(row.name);
        const double x = row.origin.x, y = row.origin.y;
        const std::vector<TFloat2d> corners = {row.origin, makeFloat2d(x + 300, y),
                                               makeFloat2d(x + 300, y + 200), makeFloat2d(x, y + 200)};
        std::string trees, ring, wkt;
        test::TCard house{123, {}};
        for (const TFloat2d& p : corners) {
            trees += floatToStr(p.x) + " " + floatToStr(p.y) + " 12 Eiche\n";
            ring += floatToStr(p.x) + " " + floatToStr(p.y) + "\n";
            wkt += floatToStr(p.x) + " " + floatToStr(p.y) + ",";
            house.points.push_back({p.x, p.y, 100});
        }
        house.points.push_back(house.points.front());
        const std::string treeFile = dir.write("trees.xyht", trees);
        const std::string forestFile = dir.write("forest.txt", ring + ring.substr(0, ring.find('\n') + 1));
        const std::string houseFile = dir.write("houses.pol", test::cardText({house}));
        const std::string landFile = test::writeShapeFile(
            dir, "land" + std::to_string(r) + ".shp",
            R"j({"type": "wkbPolygon", "fields": [["NUTZUNG", "string"]], "features": [["POLYGON(()j" + wkt +
                floatToStr(x) + " " + floatToStr(y) + R"j())", "Wald"]]})j");
        const std::vector<TFloat2d> expected = test::inTargetSystem(row, corners);
        TFloat2d emin = expected[0], emax = expected[0];
        for (const TFloat2d& p : expected) {
            emin = makeFloat2d(std::min(emin.x, p.x), std::min(emin.y, p.y));
            emax = makeFloat2d(std::max(emax.x, p.x), std::max(emax.y, p.y));
        }

        // The project as the user makes it in the window: each source in the row's source system.
        const std::string project = dir.file("members.vxpm");
        {
            TvxPMProject made;
            vxPMProject = &made;
            ASSERT_TRUE(made.load(dir.write("made.vxpm", test::targetSystemProject(row))));
            TXMLFile source;
            ASSERT_TRUE(source.loadFromString("<d>" + row.source + "</d>"));
            TProjectMembers members(made);
            TvxPMTreesGroup& group = *members.trees.getTreesGroup(
                members.trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("g")));
            auto single = std::make_unique<TvxPMTreesImportXYHT>(&group);
            loadTransformChild(*source.getRoot(), single->getTransform());
            ASSERT_EQ(single->load(treeFile), 0);
            auto forest = std::make_unique<TvxPMTreesPolyImport>(&group);
            loadTransformChild(*source.getRoot(), forest->getTransform());
            ASSERT_EQ(forest->load(forestFile), 0);
            group.addTrees(std::move(single));
            group.addTrees(std::move(forest));
            auto houses = std::make_unique<TvxPMBuildingsPolyImportPOL>(&members.buildings);
            loadTransformChild(*source.getRoot(), houses->getTransform());
            houses->load(houseFile);
            members.buildings.addBuildings(std::move(houses));
            auto land = std::make_unique<TvxPMEnvironmentImportShape>(&members.environments.getRoot());
            loadTransformChild(*source.getRoot(), land->getTransform());
            land->load(landFile);
            members.environments.addEnvironment(std::move(land));
            ASSERT_TRUE(made.save(project));
            vxPMProject = nullptr;
        }

        // Another project holding the next row's target system, to be the process's project
        // while this row's project is opened beside it.
        TvxPMProject other;
        const test::TTargetSystemRow& next = rows[(r + 1) % rows.size()];
        ASSERT_TRUE(other.load(dir.write("other.vxpm", test::targetSystemProject(next))));
        for (const bool global : {true, false}) {
            SCOPED_TRACE(global ? "as the process's project"
                                : std::string("beside a project in ") + next.name);
            TvxPMProject back;
            vxPMProject = global ? &back : &other;
            ASSERT_TRUE(back.load(project));
            TProjectMembers members(back);
            ASSERT_EQ(members.trees.getTreesGroupCount(), 1);
            TvxPMTreesGroup& group = *members.trees.getTreesGroup(1);
            ASSERT_EQ(group.getTreesCount(), 2);
            TvxPMTreesAbstract& single = *group.getTrees(1);
            ASSERT_EQ(single.getTreeCount(), 4);
            for (int32_t i = 1; i <= 4; ++i) {
                double nearest = std::numeric_limits<double>::max();
                for (const TFloat2d& e : expected)
                    nearest = std::min(nearest, getDistance2d(single.getTree(i)->pos, e));
                EXPECT_LT(nearest, 0.001) << "tree " << i;
            }
            TvxPMTreesAbstract& forest = *group.getTrees(2);
            ASSERT_EQ(forest.getPolyCount(), 1);
            TFloat2d gmin{}, gmax{};
            expectBox("forest", forest.getPoly(1)->getMinMax(gmin, gmax), gmin, gmax, emin, emax);
            ASSERT_EQ(members.buildings.getBuildingsCount(), 1);
            expectBox("buildings", members.buildings.getBuildings(1)->getMinmax(gmin, gmax), gmin, gmax, emin,
                      emax);
            TvxPMEnvironmentGroup& land = members.environments.getRoot();
            ASSERT_EQ(land.getEnvironmentCount(), 1);
            expectBox("land use", land.getEnvironment(1)->getMinMax(gmin, gmax), gmin, gmax, emin, emax);
            EXPECT_EQ(log.lines(PROCESSLOG_ERROR), std::vector<std::string>{});
            vxPMProject = nullptr;
        }
    }
}

} // namespace
} // namespace vx
