// Tree imports, forest polygons, building lists and land use read their files again while a
// project loads: each must read them into the target system the project file names, whether
// the project is the process's one or is opened beside a process's project in another system.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// A survey of a block 300 m by 200 m lying in a row's source system: its corners written as
// a tree list, a forest ring, a POL house and a land-use shape, and where the corners lie in
// the row's target system.
struct TSurvey {
    TSurvey(const test::TTempDir& Adir, const test::TTargetSystemRow& Arow, const std::string& Aname) {
        const double x = Arow.origin.x, y = Arow.origin.y;
        const std::vector<TFloat2d> corners = {Arow.origin, makeFloat2d(x + 300, y),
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
        treeFile = Adir.write("trees.xyht", trees);
        forestFile = Adir.write("forest.txt", ring + ring.substr(0, ring.find('\n') + 1));
        houseFile = Adir.write("houses.pol", test::cardText({house}));
        landFile = test::writeShapeFile(
            Adir, Aname + ".shp",
            R"j({"type": "wkbPolygon", "fields": [["NUTZUNG", "string"]], "features": [["POLYGON(()j" + wkt +
                floatToStr(x) + " " + floatToStr(y) + R"j())", "Wald"]]})j");
        expected = test::inTargetSystem(Arow, corners);
        emin = emax = expected[0];
        for (const TFloat2d& p : expected) {
            emin = makeFloat2d(std::min(emin.x, p.x), std::min(emin.y, p.y));
            emax = makeFloat2d(std::max(emax.x, p.x), std::max(emax.y, p.y));
        }
    }

    // Adds the files to the project's members, as the user does in the window: each source's
    // transformation is the project's default one, changed by Aread.
    void addTo(TvxPMProject& Aproject, const std::function<void(TvxPMTransform&)>& Aread) const {
        TProjectMembers members(Aproject);
        TvxPMTreesGroup& group =
            *members.trees.getTreesGroup(members.trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("g")));
        auto single = std::make_unique<TvxPMTreesImportXYHT>(&group);
        Aread(single->getTransform());
        ASSERT_EQ(single->load(treeFile), 0);
        auto forest = std::make_unique<TvxPMTreesPolyImport>(&group);
        Aread(forest->getTransform());
        ASSERT_EQ(forest->load(forestFile), 0);
        group.addTrees(std::move(single));
        group.addTrees(std::move(forest));
        auto houses = std::make_unique<TvxPMBuildingsPolyImportPOL>(&members.buildings);
        Aread(houses->getTransform());
        houses->load(houseFile);
        members.buildings.addBuildings(std::move(houses));
        auto land = std::make_unique<TvxPMEnvironmentImportShape>(&members.environments.getRoot());
        Aread(land->getTransform());
        land->load(landFile);
        members.environments.addEnvironment(std::move(land));
    }

    // Every member holds the survey where the target system has it.
    void expectIn(TvxPMProject& Aproject) const {
        TProjectMembers members(Aproject);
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
    }

    std::string treeFile, forestFile, houseFile, landFile;
    std::vector<TFloat2d> expected;
    TFloat2d emin{}, emax{};
};

// Reads the transformation element Atransform into a source's transformation.
std::function<void(TvxPMTransform&)> reading(const std::string& Atransform) {
    return [Atransform](TvxPMTransform& Atarget) {
        TXMLFile source;
        ASSERT_TRUE(source.loadFromString("<d>" + Atransform + "</d>"));
        loadTransformChild(*source.getRoot(), Atarget);
    };
}

TEST(ProjectMembersTest, ImportsReadTheirFilesIntoTheTargetSystemTheFileNames) {
    test::TEngineLogScope log;
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    const std::vector<test::TTargetSystemRow> rows = test::targetSystemRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const test::TTargetSystemRow& row = rows[r];
        SCOPED_TRACE(row.name);
        const TSurvey survey(dir, row, "land" + std::to_string(r));

        // The project as the user makes it in the window: each source in the row's source system.
        const std::string project = dir.file("members.vxpm");
        {
            TvxPMProject made;
            vxPMProject = &made;
            ASSERT_TRUE(made.load(dir.write("made.vxpm", test::targetSystemProject(row))));
            ASSERT_NO_FATAL_FAILURE(survey.addTo(made, reading(row.source)));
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
            survey.expectIn(back);
            EXPECT_EQ(log.lines(PROCESSLOG_ERROR), std::vector<std::string>{});
            vxPMProject = nullptr;
        }
    }
}

// A survey in the project's own system, ETRS89 UTM zone 33, read first through the project's
// default transformation, which takes it for zone 32 (the place lies in both zones). The user
// then gives the project the survey's system as its default transformation: handed to every
// member, which read their files again, it brings the trees, the forest, the houses and the
// land use to where the survey lies.
TEST(ProjectMembersTest, ANewDefaultTransformationReachesEveryMember) {
    test::TEngineLogScope log;
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    const test::TTargetSystemRow row = {
        "a survey in the project's own system",
        "<transform><targetsystem plansystem=\"ETRS89 UTM33\" lh=\"15\" bh=\"0\"/>"
        "<targethelmert preset=\"ETRS89-WGS84\"/></transform>",
        "<transform><sourcesystem plansystem=\"ETRS89 UTM33\" lh=\"15\" bh=\"0\"/></transform>",
        makeFloat2d(800000, 5700000), ""};
    const TSurvey survey(dir, row, "land");
    TvxPMProject project;
    ASSERT_TRUE(project.load(dir.write("project.vxpm", test::targetSystemProject(row))));
    ASSERT_NO_FATAL_FAILURE(survey.addTo(project, [](TvxPMTransform&) {}));
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(TProjectMembers(project).buildings.getBuildings(1)->getMinmax(gmin, gmax));
    ASSERT_GT(getDistance2d(gmin, survey.emin), 1000) << "the default must read the survey elsewhere";

    reading(row.source)(project.getSourceDefTransform());
    project.setTransform();
    project.updateTransform();
    survey.expectIn(project);
    EXPECT_EQ(log.lines(PROCESSLOG_ERROR), std::vector<std::string>{});
}

} // namespace
} // namespace vx
