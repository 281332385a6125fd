#include "app/UStartup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "app/UConsoleCancelThread.h"
#include "buildings_trees/buildings/USkewTexModeller.h"
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"
#include "buildings_trees/trees/UvxPMSingle3dManager.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UUtils.h"
#include "core/UXMLFile.h"
#include "engine/UApplicationStartup.h"
#include "exchange/cut/UModellerCut.h"
#include "exchange/export/UoglExportWavefrontWriter.h"
#include "exchange/export/UoglExporter.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/UProjectPositionSystem.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "platform/SpecialFolders.h"
#include "platform/UFileLock.h"
#include "platform/UKeyState.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMConsoleStatus.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglMaterials.h"

namespace vx {

namespace {

// The program's own resources (texts, geodetic catalogue), beside the executable.
constexpr const char* PROGRAM_RESOURCES = "vireo.res";
constexpr const char* GEOKOORDS_RID = "XML_GEOKOORDS";

// The opened resource file that holds an entry of id Aid first, with the entry's index in
// Aindex; null where none does.
TResource* openedResource(const std::string& Aid, int32_t& Aindex) {
    TResourceManager* resources = getResourceManager();
    TResourceManagerResource* entry = resources ? resources->getResource(Aid) : nullptr;
    if (!entry)
        return nullptr;
    Aindex = entry->resource().searchIndex(Aid);
    return Aindex > 0 ? &entry->resource() : nullptr;
}

// The geodetic catalogue comes from the program's own resource file, read when first asked.
void installGeoCatalogue() {
    TGeoKoordsServer::shutDown();
    TGeoKoordsServer::setLoader([]() -> std::unique_ptr<TXMLFile> {
        int32_t index = 0;
        TResource* file = openedResource(GEOKOORDS_RID, index);
        TResourceBlock block;
        if (!file || file->loadRes(index, block) == 0)
            return nullptr;
        const int64_t size = file->getItemData(index)->sizeUnPack;
        TDataStreamHeap stream(block.get(), size, 0);
        auto xml = std::make_unique<TXMLFile>();
        return xml->load(stream, DECODING_UTF8, 0) ? std::move(xml) : nullptr;
    });
    // Grid shift tables (BETA2007 and those of the user's resource files) by their resource
    // id, from whichever opened resource file holds them first.
    TNTv2::setResourceLoader([](const std::string& AresId) -> std::unique_ptr<TDataStreamInterface> {
        int32_t index = 0;
        TResource* file = openedResource(AresId, index);
        if (!file)
            return nullptr;
        auto stream = std::make_unique<TResourceStream>(*file, index, RES_TYPE_NTV2TABLE);
        return stream->valid() ? std::move(stream) : nullptr;
    });
}

// Serves contracts until a sender asks the program to end or an interrupt comes, or the
// window, when there is one, is closed; a contract running then is cancelled through its
// cancel flag, which the interrupt sets as well.
int32_t serveContracts(TConsoleWindowInterface* Awindow) {
    if (!TvxPMProject::contractsOpen()) {
        std::fprintf(stderr, "vireomodel: %s\n",
                     resourceText("IDS_console_channel_failed", {runtimeFolder() + "vireomodel"}).c_str());
        return BATCH_EXIT_CHANNEL;
    }
    std::atomic<bool> ended{false};
    setTerminateHandler([&ended] { ended.store(true); });
    const auto stop = [&ended] { return ended.load() || TInterruptScope::interrupted(); };
    if (Awindow) {
        Awindow->serve(stop);
    } else {
        bool done = false;
        while (!stop())
            TvxPMProject::onIdle(done);
    }
    setTerminateHandler(nullptr);
    return BATCH_EXIT_DONE;
}

// The building modeller cuts ridge lines into its roofs with the 3-D export's cutter; new
// vertices take their heights from the lines.
void registerModellerHooks() {
    setSkewTexRidgeCutter([](ToglVertices& Avertices, ToglObjectIndices& Atries, const TDBOutlines& Alines) {
        TModellerCut cut(&Avertices, &Atries, nullptr);
        cut.setPriority(1);
        cut.addLines(Alines);
    });
}

} // namespace

void registerRoofTextureWriter() {
    setRoofTextureObjWriter([](ToglExportStructure& Astructure, const std::string& Afilename) {
        ToglExporter exporter(Astructure, Afilename, newGuid(), false, false);
        return exporter.writeWavefront(WAVEFRONT_MATERIALS | WAVEFRONT_NORMALS | WAVEFRONT_PROTOTYPES, false);
    });
}

bool isConsoleMode(const std::vector<std::string>& Aargs) {
    return !Aargs.empty() && Aargs[0] == "CONSOLE";
}

TProgramServices::TProgramServices() {
    initApplication(true, "work/vireomodel/", "Vireo47/", "projectBuilder", "vireo");
    TProjectPositionSystem::install();
    TOLibraryObjectParametersReader::install();
    TvxPMProjectResourceManager::initApplicationResources();
    getResourceManager()->add(PROGRAM_RESOURCES, 1, true, true, 0, -1);
    installGeoCatalogue();
    createOglRegistries();
    registerModellerHooks();
    registerRoofTextureWriter();
    TvxPMSingle3dManager::createInstance();
}

TProgramServices::~TProgramServices() {
    TvxPMSingle3dManager::freeInstance();
    freeOglRegistries();
    TGeoKoordsServer::shutDown();
    TGeoKoordsServer::setLoader(nullptr);
    TNTv2::setResourceLoader(nullptr);
    finalizeApplication();
}

bool runConsoleBatch(TvxPMProject& Aproject, const std::vector<std::string>& Aargs,
                     TvxPMCancelFactory Acancel, int32_t& AexitCode) {
    bool ran;
    {
        TvxPMApplicationBatch batch(Aproject, Aargs, std::move(Acancel));
        ran = batch.doAction();
        AexitCode = batch.getExitCode();
    }
    auto* log = dynamic_cast<TProcessLogStringsDB*>(application().processLog);
    if (log && !saveProgramLog(*log, std::string())) {
        const std::string line = resourceText("IDS_console_log_failed", {CONSOLE_LOG_NAME});
        // After a complete run every output is in place already: the run stands, and says
        // what it could not keep.
        if (AexitCode == BATCH_EXIT_DONE) {
            log->addWarning(line);
            std::fprintf(stderr, "vireomodel: warning: %s\n", line.c_str());
        } else {
            log->addError(line);
        }
    }
    return ran;
}

int32_t runConsole(const std::vector<std::string>& Aargs, const TConsoleWindowMaker& Awindow) {
    // A file-size limit ends the process without a word unless the signal is ignored; then
    // the write fails and the run names the file.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string lockFolder = runtimeFolder();
    forceDirectories(lockFolder);
    const std::string lockName = lockFolder + CONSOLE_LOCK_NAME;
    TFileLock lock(lockName, false);
    if (!lock.locked()) {
        if (lock.busy()) {
            std::fprintf(stderr, "vireomodel: another console is running (it holds \"%s\")\n",
                         lockName.c_str());
            return BATCH_EXIT_RUNNING;
        }
        std::fprintf(stderr, "vireomodel: \"%s\" cannot be opened to lock it\n", lockName.c_str());
        return BATCH_EXIT_WRITE;
    }
    TInterruptScope interrupts;
    TProgramServices services;

    // The window of a serving console brings its own log, status line and project; an
    // export, or a console without a window, reports on the standard error stream.
    std::unique_ptr<TConsoleWindowInterface> window;
    std::unique_ptr<TProgramProcessLog> log;
    std::unique_ptr<TvxPMConsoleStatus> status;
    if (Awindow && !TvxPMApplicationBatch::asksForExport(Aargs)) {
        window = Awindow();
        // The window's Escape, which its key state follows, cancels a contract's run as an
        // interrupt does.
        interrupts.alsoFollow(getKeyState());
    } else {
        log = std::make_unique<TProgramProcessLog>();
        application().processLog = log.get();
        status = std::make_unique<TvxPMConsoleStatus>(stderr, isatty(STDERR_FILENO) == 1);
        TApplicationStatusbar::setForm(status.get());
        TvxPMProject::setup();
        log->forgetErrors();
    }

    // The process's project, which the console or its window has just set up, is looked up
    // here alone: the export is handed it.
    TvxPMProject& project = *static_cast<TvxPMProject*>(vxPMProject);
    int32_t exitCode = BATCH_EXIT_DONE;
    const bool exported = runConsoleBatch(
        project, Aargs, [] { return TThreadOwn::create<TCancelThread>(); }, exitCode);
    if (!exported)
        exitCode = serveContracts(window.get());
    if (status)
        status->endLine();
    if (exported) {
        if (exitCode == BATCH_EXIT_DONE)
            std::printf("%s\n", resourceText(TEXT_GENERATE_DONE).c_str());
        else
            std::fprintf(stderr, "vireomodel: %s\n", log->firstError().c_str());
    }
    // While SIGPIPE is still ignored: a buffered line into a closed pipe must not end the
    // process when it exits.
    std::fflush(stdout);

    if (window) {
        window.reset();
    } else {
        TvxPMProject::done();
        TApplicationStatusbar::setForm(nullptr);
        application().processLog = nullptr;
    }
    return exitCode;
}

} // namespace vx
