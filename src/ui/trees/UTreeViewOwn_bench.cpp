// A tree of 100,000 entries (1,000 folders of 100): building it, painting a page in the
// middle of the fully expanded tree, hit-testing the page's bottom row and finding an entry
// by GUID. Beside it a Qt tree view over an item model of the same tree. Then a scene of
// as many nodes shown in a scene tree: the first build, a rebuild over the unchanged scene
// (which finds every entry again) and the update of every entry from its node.

#include "scene/graph/UoglSceneNode.h"
#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewScene.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vx;

constexpr int folderCount = 1000;
constexpr int entriesPerFolder = 100;
constexpr int pageWidth = 400;
constexpr int pageHeight = 600;

QApplication& application() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vx_ui_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::string folderName(int Ai) {
    return "Folder " + std::to_string(Ai);
}

std::string entryName(int Ai, int Aj) {
    return "Entry " + std::to_string(Ai) + "." + std::to_string(Aj);
}

// Builds the tree; each entry is put into its folder found by the folder's GUID, as tree
// builders that key their entries by GUID do.
void build(TTreeViewEntry& Aroot, std::vector<TGUID>& AfolderIds) {
    AfolderIds.clear();
    for (int i = 0; i < folderCount; ++i) {
        TTreeViewEntry* folder =
            Aroot.addChild(std::make_unique<TTreeViewEntry>(0, folderName(i), i, nullptr));
        AfolderIds.push_back(folder->tagid());
    }
    for (int i = 0; i < folderCount; ++i) {
        TTreeViewEntry* folder = Aroot.search(AfolderIds[static_cast<size_t>(i)], false);
        for (int j = 0; j < entriesPerFolder; ++j)
            folder->addChild(std::make_unique<TTreeViewEntry>(1, entryName(i, j), j, nullptr));
    }
    Aroot.setExpand(true, true);
}

void BM_TreeBuild(benchmark::State& Astate) {
    std::vector<TGUID> ids;
    for (auto _ : Astate) {
        TTreeViewEntry root(0, "", nullptr);
        build(root, ids);
        benchmark::DoNotOptimize(root.childCount());
    }
    Astate.counters["entries"] = folderCount * (entriesPerFolder + 1);
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

// A wide folder filled while it is searched after every insertion: the index is appended to
// and sorted once per search.
void BM_TreeWideFolderInsertAndSearch(benchmark::State& Astate) {
    for (auto _ : Astate) {
        TTreeViewEntry folder(0, "wide", nullptr);
        for (int j = 0; j < 10000; ++j) {
            TTreeViewEntry* child = folder.addChild(std::make_unique<TTreeViewEntry>(1, "e", j, nullptr));
            benchmark::DoNotOptimize(folder.search(child->tagid(), false));
        }
    }
    Astate.counters["entries"] = 10000;
}
BENCHMARK(BM_TreeWideFolderInsertAndSearch)->Unit(benchmark::kMillisecond);

struct TTreeFixture {
    TTreeViewOwn tv{nullptr};
    std::vector<TGUID> ids;
    QImage page{pageWidth, pageHeight, QImage::Format_RGB32};

    TTreeFixture() {
        application();
        tv.setFont(QFont("DejaVu Sans", 9));
        tv.resize(pageWidth, pageHeight);
        build(*tv.root(), ids);
        tv.render(&page);
        tv.render(&page);
        tv.scrollbarv()->setPosition(tv.scrollbarv()->max() / 2, true);
    }
};

void BM_TreePaintPageInTheMiddle(benchmark::State& Astate) {
    TTreeFixture fixture;
    for (auto _ : Astate) {
        fixture.tv.render(&fixture.page);
        benchmark::DoNotOptimize(fixture.page.constBits());
    }
}
BENCHMARK(BM_TreePaintPageInTheMiddle)->Unit(benchmark::kMillisecond);

void BM_TreeHitTestPageBottom(benchmark::State& Astate) {
    TTreeFixture fixture;
    const int y = pageHeight - fixture.tv.lineheight() / 2;
    for (auto _ : Astate) {
        const TTreeViewOwnHotRegion hit = fixture.tv.hitTest(100, y);
        if (!hit.entry)
            Astate.SkipWithError("no row at the page's bottom");
        benchmark::DoNotOptimize(hit.entry);
    }
}
BENCHMARK(BM_TreeHitTestPageBottom)->Unit(benchmark::kMillisecond);

void BM_TreeFindByGuid(benchmark::State& Astate) {
    TTreeFixture fixture;
    const TGUID wanted = fixture.tv.root()->child(folderCount - 1)->child(entriesPerFolder - 1)->tagid();
    for (auto _ : Astate) {
        TTreeViewEntry* found = fixture.tv.root()->search(wanted, true);
        if (!found)
            Astate.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TreeFindByGuid)->Unit(benchmark::kMicrosecond);

// The anchor: Qt's tree view over an item model of the same tree, expanded and painted at
// the same page.
void BM_QTreeViewPaintPageInTheMiddle(benchmark::State& Astate) {
    application();
    QStandardItemModel model;
    for (int i = 0; i < folderCount; ++i) {
        auto* folder = new QStandardItem(QString::fromStdString(folderName(i)));
        for (int j = 0; j < entriesPerFolder; ++j)
            folder->appendRow(new QStandardItem(QString::fromStdString(entryName(i, j))));
        model.appendRow(folder);
    }
    QTreeView view;
    view.setFont(QFont("DejaVu Sans", 9));
    view.setModel(&model);
    view.resize(pageWidth, pageHeight);
    view.expandAll();
    view.scrollTo(model.index(folderCount / 2, 0), QAbstractItemView::PositionAtTop);
    QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
    view.render(&page);
    for (auto _ : Astate) {
        view.render(&page);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_QTreeViewPaintPageInTheMiddle)->Unit(benchmark::kMillisecond);

void BM_QTreeViewBuildAndExpand(benchmark::State& Astate) {
    application();
    for (auto _ : Astate) {
        QStandardItemModel model;
        for (int i = 0; i < folderCount; ++i) {
            auto* folder = new QStandardItem(QString::fromStdString(folderName(i)));
            for (int j = 0; j < entriesPerFolder; ++j)
                folder->appendRow(new QStandardItem(QString::fromStdString(entryName(i, j))));
            model.appendRow(folder);
        }
        QTreeView view;
        view.setModel(&model);
        view.resize(pageWidth, pageHeight);
        view.expandAll();
        QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
        view.render(&page);
    }
}
BENCHMARK(BM_QTreeViewBuildAndExpand)->Unit(benchmark::kMillisecond)->Iterations(1);

struct TSceneTreeFixture {
    // The control below needs the application object first.
    QApplication& app = application();
    std::unique_ptr<ToglSceneNode> scene = std::make_unique<ToglSceneNode>(nullptr, "Scene");
    TTreeViewOwn tv{nullptr};
    TTreeViewSceneScene tree{&tv, scene.get()};

    explicit TSceneTreeFixture(bool Abuild) {
        for (int i = 0; i < folderCount; ++i) {
            auto folder = std::make_unique<ToglSceneNode>(nullptr, folderName(i));
            for (int j = 0; j < entriesPerFolder; ++j)
                folder->addChild(std::make_unique<ToglSceneNode>(nullptr, entryName(i, j)));
            scene->addChild(std::move(folder));
        }
        if (Abuild)
            tree.createTree();
    }
};

void BM_SceneTreeBuild(benchmark::State& Astate) {
    TSceneTreeFixture fixture(false);
    for (auto _ : Astate)
        fixture.tree.createTree();
    Astate.counters["entries"] = fixture.tv.root()->getAllChildCount();
}
BENCHMARK(BM_SceneTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SceneTreeRebuildOverTheSameScene(benchmark::State& Astate) {
    TSceneTreeFixture fixture(true);
    for (auto _ : Astate)
        fixture.tree.addById(fixture.scene.get());
    Astate.counters["entries"] = fixture.tv.root()->getAllChildCount();
}
BENCHMARK(BM_SceneTreeRebuildOverTheSameScene)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SceneTreeUpdateTree(benchmark::State& Astate) {
    TSceneTreeFixture fixture(true);
    for (auto _ : Astate)
        fixture.tree.updateTree();
}
BENCHMARK(BM_SceneTreeUpdateTree)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
