// Painting one page of a long property grid: the grid walks every shown row (the split
// follows the widest caption), so its cost grows with the rows, not the page. Beside it a
// Qt tree view over a two-column item model with the same rows.

#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace vx;

constexpr int rowCount = 10000;

QApplication& application() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vx_ui_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::string caption(int Ai) {
    return "Parameter " + std::to_string(Ai);
}

void BM_ParamViewPaintPageInTheMiddle(benchmark::State& Astate) {
    application();
    TParamViewOwn grid(nullptr);
    grid.setFont(QFont("DejaVu Sans", 9));
    grid.resize(400, 600);
    for (int i = 0; i < rowCount; ++i)
        grid.root()
            ->addChild(std::make_unique<TParamViewEntry>(i, pveFloat, caption(i), nullptr))
            ->setDataFloat(i * 0.25, 5);
    QImage page(400, 600, QImage::Format_RGB32);
    grid.render(&page);
    grid.render(&page);
    grid.scrollbar()->setPosition(grid.scrollbar()->max() / 2, true);
    for (auto _ : Astate) {
        grid.render(&page);
        benchmark::DoNotOptimize(page.constBits());
    }
    Astate.counters["rows"] = rowCount;
}
BENCHMARK(BM_ParamViewPaintPageInTheMiddle)->Unit(benchmark::kMillisecond);

void BM_TreeViewPaintPageInTheMiddle(benchmark::State& Astate) {
    application();
    QStandardItemModel model(rowCount, 2);
    for (int i = 0; i < rowCount; ++i) {
        model.setItem(i, 0, new QStandardItem(QString::fromStdString(caption(i))));
        model.setItem(i, 1, new QStandardItem(QString::number(i * 0.25)));
    }
    QTreeView view;
    view.setFont(QFont("DejaVu Sans", 9));
    view.setModel(&model);
    view.resize(400, 600);
    view.scrollTo(model.index(rowCount / 2, 0), QAbstractItemView::PositionAtCenter);
    QImage page(400, 600, QImage::Format_RGB32);
    view.render(&page);
    for (auto _ : Astate) {
        view.render(&page);
        benchmark::DoNotOptimize(page.constBits());
    }
    Astate.counters["rows"] = rowCount;
}
BENCHMARK(BM_TreeViewPaintPageInTheMiddle)->Unit(benchmark::kMillisecond);

} // namespace
