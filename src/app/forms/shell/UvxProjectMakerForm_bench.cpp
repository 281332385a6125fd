// The desktop program's start on a large project: from making the main window on the project
// file to the map's first complete picture, beside the console export's load of the same
// project (and that load with the sectors calculated, as the window calculates them too).
// The project, written by the fixture script into a folder removed when the program ends,
// covers 15 x 10 km with 1,000 height-point sources (a 40 x 25 tiling, 200 points each) and
// 100 m sectors of 10 m cells: 150 x 100 = 15,000 sectors. Each figure is taken twice: with
// the points' caches, as every start after the first finds them, and without, as the first
// start of a project reads its point files and writes the caches (removed before the run).
// The window runs on Qt's offscreen platform; its map's paint is seen through an event filter.

#include "BenchFolder.h"
#include "app/UStartup.h"
#include "app/forms/UApplicationUiServices.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "core/UTrustee.h"
#include "engine/UApplicationStartup.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"
#include "resources/UResourceManager.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UUiServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace vx;

constexpr int32_t SECTORS = 15000;
constexpr const char* PROJECT_NAME = "demo.vxpm";

// Any question the window would ask ends as a cancel and is counted: a benchmark must not
// wait on a dialog, and a run that asked something did not measure a plain start.
class TRefusedDialogs final : public TDialogServiceInterface, public TCommonDialogServiceInterface {
public:
    int32_t asked = 0;

    int32_t showMessageDialog(QWidget*, const std::string&, int32_t, int32_t) override {
        ++asked;
        return mrCancel;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string&) override {
        ++asked;
        return false;
    }
    bool fileDialog(QWidget*, const TFileDialogRequest&, std::vector<std::string>&) override {
        ++asked;
        return false;
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override {
        ++asked;
        return false;
    }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override {
        ++asked;
        return false;
    }
};

// The program as its window mode starts it, once per process: configuration, settings and
// runtime folder inside the benchmark's folder, the project written there and made the
// working folder, the points' caches written by a first load.
class TStartedDesktop {
public:
    TStartedDesktop() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_folder + "/run").c_str(), 1);
        std::filesystem::create_directories(m_folder + "/run");
        std::filesystem::permissions(m_folder + "/run", std::filesystem::perms::owner_all);
        const std::string command = "/usr/bin/python3 " VX_FIXTURES_DIR "/project/make_project.py " +
                                    m_project +
                                    " --points 200000 --width 15000 --height 10000 --sector 100 --cell 10"
                                    " --tiles 40x25";
        if (std::system(command.c_str()) != 0)
            return;
        std::filesystem::current_path(m_project);
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        setUiServices(&m_services);
        setDialogService(&m_dialogs);
        setCommonDialogService(&m_dialogs);
        m_program = std::make_unique<TProgramServices>();
        getResourceManager()->add(VX_VIREO_RES, 1, true, true, 0, -1);
        TvxPMProject::setup();
        m_sectors = loadProject(true);
        TvxPMProject::done();
    }
    ~TStartedDesktop() {
        m_program.reset();
        setCommonDialogService(nullptr);
        setDialogService(nullptr);
        setUiServices(nullptr);
    }

    // Empty when the project could not be written.
    std::string error() const {
        if (!m_program)
            return "the fixture script failed";
        if (m_sectors != SECTORS)
            return "the project has " + std::to_string(m_sectors) + " sectors, not " +
                   std::to_string(SECTORS);
        if (m_dialogs.asked > 0)
            return "the program asked a question";
        return {};
    }
    // Without Acached the points' caches go, so the next load reads the point files.
    void prepare(bool Acached) const {
        if (Acached)
            return;
        for (const auto& entry : std::filesystem::directory_iterator(m_project))
            if (entry.path().extension() == ".vstream")
                std::filesystem::remove(entry.path());
    }
    // The process's project loaded as the console export loads it, and with Asectors its
    // sectors calculated; the number of sectors.
    static int32_t loadProject(bool Asectors) {
        auto& project = *static_cast<TvxPMProject*>(vxPMProject);
        {
            TWriteGuard guard(project);
            project.load(PROJECT_NAME);
        }
        TvxPMProject::waitLazy();
        if (Asectors)
            project.calcSectors();
        return sectorCount();
    }
    // The sectors of the process's project.
    static int32_t sectorCount() {
        TvxPMSectors& sectors = static_cast<TvxPMProject*>(vxPMProject)->getSectors();
        TReadGuard guard(sectors);
        return sectors.getSectorCount();
    }

private:
    std::string m_folder = benchFolder("vx_bench_startup");
    std::string m_project = m_folder + "/project";
    int m_argc = 1;
    char m_name[11] = "vireomodel";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    TApplicationUiServices m_services;
    TRefusedDialogs m_dialogs;
    std::unique_ptr<TProgramServices> m_program;
    int32_t m_sectors = 0;
};

TStartedDesktop& desktop() {
    static TStartedDesktop started;
    return started;
}

// Counts the paints a widget has been sent; the paint is complete once the event returned.
class TPaintCounter final : public QObject {
public:
    int32_t paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* Aevent) override {
        if (Aevent->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_WindowStartToFirstMap(benchmark::State& Astate) {
    if (const std::string error = desktop().error(); !error.empty()) {
        Astate.SkipWithError(error.c_str());
        return;
    }
    const bool cached = Astate.range(0) != 0;
    bool complete = true;
    int32_t sectors = 0;
    for (auto _ : Astate) {
        desktop().prepare(cached);
        const auto start = std::chrono::steady_clock::now();
        auto form = std::make_unique<TvxProjectMakerForm>(nullptr);
        TPaintCounter counter;
        form->painter()->installEventFilter(&counter);
        form->initProject(PROJECT_NAME);
        form->show();
        while (counter.paints == 0)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        Astate.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        complete = complete && form->painter()->map().valid();
        sectors = TStartedDesktop::sectorCount();
        form->painter()->removeEventFilter(&counter);
        form.reset();
    }
    if (!complete || sectors != SECTORS)
        Astate.SkipWithError("the first paint showed no map of the sectors");
    else if (const std::string error = desktop().error(); !error.empty())
        Astate.SkipWithError(error.c_str());
    Astate.counters["sectors"] = sectors;
}
BENCHMARK(BM_WindowStartToFirstMap)
    ->ArgName("cached")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime();

void BM_ConsoleLoad(benchmark::State& Astate) {
    if (const std::string error = desktop().error(); !error.empty()) {
        Astate.SkipWithError(error.c_str());
        return;
    }
    const bool sectors = Astate.range(0) != 0;
    const bool cached = Astate.range(1) != 0;
    int32_t count = 0;
    for (auto _ : Astate) {
        Astate.PauseTiming();
        desktop().prepare(cached);
        TvxPMProject::setup();
        Astate.ResumeTiming();
        count = TStartedDesktop::loadProject(sectors);
        Astate.PauseTiming();
        TvxPMProject::done();
        Astate.ResumeTiming();
    }
    if (sectors && count != SECTORS)
        Astate.SkipWithError("the sectors were not calculated");
    Astate.counters["sectors"] = count;
}
BENCHMARK(BM_ConsoleLoad)
    ->ArgNames({"sectors", "cached"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace
