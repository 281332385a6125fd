// Appending 100,000 lines to a log whose panel is shown, letting the panel paint every
// 1,000 lines as a busy user interface would; with all classes shown, and with a filter
// that shows one line in five.

#include "forms/resources/UProcessLogDBView.h"
#include "platform/USettingsStore.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace vx;

constexpr int lineCount = 100000;

QApplication& application() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vx_resources_forms_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void appendToShownView(benchmark::State& Astate, int32_t Afilter) {
    application();
    // The filter is kept in the settings: a store of its own, never the user's.
    std::string folder = (std::filesystem::temp_directory_path() / "vx_logview_bench_XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        Astate.SkipWithError("no temporary folder");
        return;
    }
    TSettingsStore store(folder);
    TSettingsStore* previous = setSettingsStore(&store);
    QWidget window;
    window.resize(600, 300);
    auto* view = new TProcessLogDBView(&window);
    view->setGeometry(0, 0, 600, 300);
    TProcessLogStringsDBView log(view);
    view->setLog(&log);
    window.show();
    view->setFilter(Afilter);
    for (auto _ : Astate) {
        log.clear();
        for (int i = 0; i < lineCount; ++i) {
            log.addLine(1 << (i % 5), "line " + std::to_string(i) + "\tof the run\t{120}with a cell");
            if (i % 1000 == 999)
                QApplication::processEvents();
        }
        QApplication::processEvents();
    }
    Astate.SetItemsProcessed(Astate.iterations() * lineCount);
    setSettingsStore(previous);
    std::filesystem::remove_all(folder);
}

void BM_AppendToShownView(benchmark::State& Astate) {
    appendToShownView(Astate, PROCESSLOG_ALL_CLASSES);
}
BENCHMARK(BM_AppendToShownView)->Unit(benchmark::kMillisecond);

void BM_AppendToFilteredShownView(benchmark::State& Astate) {
    appendToShownView(Astate, 8);
}
BENCHMARK(BM_AppendToFilteredShownView)->Unit(benchmark::kMillisecond);

} // namespace
