// The project tree over a project of N buildings in one drawn list: its update after one
// building was renamed and after one was added, beside filling a Qt item model with the
// same rows (group, list and one row per building). Both should grow linearly with N, the
// tree's updates staying below the fill.

#include "app/forms/shell/UvxPMProjectTree.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "project/UvxPMProject.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace vx;

QApplication& application() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vx_app_forms_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::string buildingName(int64_t Ai) {
    return "Building " + std::to_string(Ai);
}

// The process's project holding Acount buildings in one drawn list of one group, with the
// tree made over it and updated once.
class TBuildingsProject {
public:
    explicit TBuildingsProject(int64_t Acount) {
        vxPMProject = &m_project;
        TvxPMBuildingsGroup& root = dynamic_cast<TvxPMBuildings&>(m_project.getBuildings()).getBuildings();
        auto group = std::make_unique<TvxPMBuildingsGroup>(&root, "town");
        auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(group.get(), "drawn");
        m_list = list.get();
        group->addBuildings(std::move(list));
        root.addBuildings(std::move(group));
        for (int64_t i = 0; i < Acount; ++i)
            m_list->addBuilding(std::make_unique<TvxPMPolyBuilding>(m_list, buildingName(i)));
        m_tree.update();
    }
    ~TBuildingsProject() { vxPMProject = nullptr; }

    TvxPMBuildingsPolyConstruct& list() { return *m_list; }
    TvxPMProjectTree& tree() { return m_tree; }

private:
    // Made before the tree's control.
    QApplication& m_application = application();
    TvxPMProject m_project;
    TvxPMBuildingsPolyConstruct* m_list = nullptr;
    TTreeViewOwn m_tv{nullptr};
    TvxPMProjectTree m_tree{m_tv, &m_project};
};

void BM_ProjectTreeUpdateAfterRename(benchmark::State& Astate) {
    TBuildingsProject project(Astate.range(0));
    TvxPMBuildingInterface& middle = *project.list().getBuilding(project.list().getBuildingCount() / 2);
    int64_t round = 0;
    for (auto _ : Astate) {
        middle.setName("Renamed " + std::to_string(++round));
        project.tree().update();
    }
    Astate.SetComplexityN(Astate.range(0));
}
BENCHMARK(BM_ProjectTreeUpdateAfterRename)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ProjectTreeUpdateAfterAdd(benchmark::State& Astate) {
    TBuildingsProject project(Astate.range(0));
    int64_t round = 0;
    for (auto _ : Astate) {
        Astate.PauseTiming();
        // The building added last round goes again, tree included, so every round sees N
        // buildings and one new.
        if (round > 0) {
            project.list().deleteBuilding(project.list().getBuildingCount());
            project.tree().update();
        }
        Astate.ResumeTiming();
        project.list().addBuilding(
            std::make_unique<TvxPMPolyBuilding>(&project.list(), "Added " + std::to_string(++round)));
        project.tree().update();
    }
    Astate.SetComplexityN(Astate.range(0));
}
BENCHMARK(BM_ProjectTreeUpdateAfterAdd)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_StandardItemModelFill(benchmark::State& Astate) {
    application();
    const int64_t count = Astate.range(0);
    for (auto _ : Astate) {
        QStandardItemModel model;
        auto* group = new QStandardItem(QStringLiteral("town"));
        auto* list = new QStandardItem(QStringLiteral("drawn"));
        group->appendRow(list);
        model.appendRow(group);
        for (int64_t i = 0; i < count; ++i)
            list->appendRow(new QStandardItem(QString::fromStdString(buildingName(i))));
        benchmark::DoNotOptimize(model.rowCount());
    }
    Astate.SetComplexityN(count);
}
BENCHMARK(BM_StandardItemModelFill)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
