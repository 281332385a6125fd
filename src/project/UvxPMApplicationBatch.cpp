#include "project/UvxPMApplicationBatch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "platform/UFileLock.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "project/UvxPMSectorGenerator.h"
#include "project/UvxPMVertexImportAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"

namespace vx {

namespace {

constexpr const char* WORK_DIRECTORY_VALUE = "projectBuilder";
constexpr const char* ENVIRONMENTS_STEP = "ENVIRONMENTS";
constexpr const char* ENVIRONMENTS_FILENAME = "environments.res";
constexpr const char* TREES_STEP = "TREES";
constexpr const char* TREES_FILENAME = "trees.xml";
constexpr const char* BUILDINGS_STEP = "BUILDINGS";
constexpr const char* BUILDINGS_FILENAME = "buildings.res";

int32_t errorCount() {
    TProcessLogInterface* log = application().processLog;
    return log ? log->getCount(PROCESSLOG_ERROR) : 0;
}

void logError(const std::string& Aline) {
    logProjectLine(PROCESSLOG_ERROR, Aline);
}

// A run killed part-way through saving the log or a point cache leaves the temporary file of
// that save beside the project or the source; the next run clears them.
void removeStaleSaves(TvxPMProject& Aproject, const std::string& Afilename) {
    std::set<std::string> folders{getFilePath(Afilename)};
    TvxPMVertices& vertices = Aproject.getVertices();
    TReadGuard guard(vertices);
    for (int32_t i = 1; i <= vertices.getVertexCount(); ++i)
        if (const auto* source = dynamic_cast<const TvxPMVertexImportAbstract*>(vertices.getVertex(i)))
            folders.insert(getFilePath(source->getFilename()));
    for (const std::string& folder : folders)
        removeStaleReplacements(folder);
}

} // namespace

TvxPMApplicationBatch::TvxPMApplicationBatch(TvxPMProject& Aproject, std::vector<std::string> Aargs,
                                             TvxPMCancelFactory Acancel)
    : m_project(Aproject), m_action(Aargs.size() >= 2 && Aargs[1] == "EXPORT" ? 1 : 0),
      m_args(std::move(Aargs)), m_cancel(std::move(Acancel)) {}

bool TvxPMApplicationBatch::checkSteps(std::vector<std::string>& Asteps) const {
    for (size_t i = 3; i < m_args.size(); ++i) {
        std::string step = m_args[i];
        std::transform(step.begin(), step.end(), step.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        if (step != "DGM" && step != ENVIRONMENTS_STEP && step != TREES_STEP && step != BUILDINGS_STEP) {
            logError(resourceText("IDS_batch_unknown_step", {m_args[i]}));
            return false;
        }
        Asteps.push_back(step);
    }
    return true;
}

bool TvxPMApplicationBatch::asksForExport(const std::vector<std::string>& Aargs) {
    // "CONSOLE" alone, or the export without its file or a step, asks for no export: the
    // console serves contracts instead.
    const bool isExport = Aargs.size() >= 2 && Aargs[1] == "EXPORT";
    return Aargs.size() > 1 && !(isExport && (Aargs.size() < 4 || Aargs[2].empty()));
}

bool TvxPMApplicationBatch::doAction() {
    m_exitCode = BATCH_EXIT_USAGE;
    std::vector<std::string> steps;
    if (!asksForExport(m_args))
        return false;
    // Anything else is meant as an export; a mistyped one ends with the usage rather than
    // leaving the caller waiting on a console that serves.
    if (m_action != 1) {
        logError(resourceText("IDS_batch_usage"));
        return true;
    }
    // Every step is checked before anything is loaded, so that a typing error does not
    // cost a long run.
    if (!checkSteps(steps))
        return true;
    // A contract sent while the export runs waits for its end.
    TvxPMContractHold hold;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(m_args[2], error);
    setWorkDirectory(WORK_DIRECTORY_VALUE, file.parent_path().string());
    if (!loadProject(file.string()))
        return true;
    m_exitCode = BATCH_EXIT_DONE;
    for (const std::string& step : steps) {
        const bool done = step == "DGM"               ? exportDGM()
                          : step == ENVIRONMENTS_STEP ? exportEnvironments()
                          : step == BUILDINGS_STEP    ? exportBuildings()
                                                      : exportTrees();
        if (!done)
            break;
    }
    return true;
}

bool TvxPMApplicationBatch::loadProject(const std::string& Afilename) {
    const int32_t errors = errorCount();
    bool loaded;
    {
        TWriteGuard guard(m_project);
        loaded = m_project.load(Afilename);
    }
    TvxPMProject::waitLazy(m_project);
    removeStaleSaves(m_project, Afilename);
    if (!loaded) {
        m_exitCode = BATCH_EXIT_PROJECT;
        return false;
    }
    // Members report the source and area files they cannot read to the log and go on
    // without them; an export without them would silently lack their terrain.
    if (errorCount() > errors) {
        logError(resourceText("IDS_batch_input_failed", {Afilename}));
        m_exitCode = BATCH_EXIT_INPUT;
        return false;
    }
    return true;
}

bool TvxPMApplicationBatch::calcSectors() {
    TvxPMSectors& sectors = m_project.getSectors();
    TFloat2d gmin{}, gmax{};
    double count = 0.0;
    {
        TReadGuard guard(sectors);
        TReadGuard pictures(m_project.getPictures());
        TReadGuard vertices(m_project.getVertices());
        TReadGuard areas(m_project.getAreas());
        if (TvxPMSectors::getExtent(&m_project.getAreas(), &m_project.getVertices(), gmin, gmax,
                                    sectors.getBaseGrid().cutToPics ? &m_project.getPictures() : nullptr))
            count = TvxPMSectorGenerator::countBaseGrid(gmin, gmax, sectors.getBaseGrid());
    }
    if (count > BATCH_MAX_SECTORS) {
        logError(resourceText("IDS_batch_too_many_sectors",
                              {m_project.getFilename(), floatToStr(gmax.x - gmin.x, 0),
                               floatToStr(gmax.y - gmin.y, 0), floatToStr(BATCH_MAX_SECTORS, 0)}));
        m_exitCode = BATCH_EXIT_PROJECT;
        return false;
    }
    m_project.calcSectors();
    return true;
}

bool TvxPMApplicationBatch::exportDGM() {
    if (!calcSectors())
        return false;
    TvxPMGenerateResult result = TvxPMGenerateResult::done;
    m_project.generate([this](int32_t Astage, int32_t Apercent) { onStatus(Astage, Apercent); },
                       m_cancel ? m_cancel() : nullptr, &result);
    switch (result) {
    case TvxPMGenerateResult::done:
        return true;
    case TvxPMGenerateResult::cancelled:
        m_exitCode = BATCH_EXIT_CANCELLED;
        break;
    case TvxPMGenerateResult::writeFailed:
        m_exitCode = BATCH_EXIT_WRITE;
        break;
    case TvxPMGenerateResult::refused:
        m_exitCode = BATCH_EXIT_PROJECT;
        break;
    case TvxPMGenerateResult::busy:
        m_exitCode = BATCH_EXIT_RUNNING;
        break;
    case TvxPMGenerateResult::inputFailed:
        m_exitCode = BATCH_EXIT_INPUT;
        break;
    }
    return false;
}

bool TvxPMApplicationBatch::exportEnvironments() {
    return exportMember(m_project.getEnvironments(), ENVIRONMENTS_FILENAME, true);
}

bool TvxPMApplicationBatch::exportTrees() {
    // Tree positions are relative to the terrain's zero point, which cutting the sectors
    // settles, also when the terrain was generated by an earlier run.
    if (!calcSectors())
        return false;
    return exportMember(m_project.getTrees(), TREES_FILENAME, false);
}

bool TvxPMApplicationBatch::exportBuildings() {
    // Buildings stand relative to the terrain's zero point, which cutting the sectors
    // settles, on the terrain an earlier run wrote.
    if (!calcSectors())
        return false;
    return exportMember(m_project.getBuildings(), BUILDINGS_FILENAME, true);
}

bool TvxPMApplicationBatch::exportMember(TvxPMProjectMember& Amember, const std::string& Afilename,
                                         bool AreadsTerrain) {
    TResourceWriterManager& writer = m_project.getResman().getWriter();
    const std::string folder = writer.path().empty() ? getFilePath(m_project.getFilename()) : writer.path();
    // The folder is the terrain's: one run at a time writes into it.
    bool busy = false;
    const std::unique_ptr<TFileLock> lock = lockOutputFolder(folder, busy);
    if (!lock) {
        m_exitCode = busy ? BATCH_EXIT_RUNNING : BATCH_EXIT_WRITE;
        return false;
    }
    std::unique_ptr<TCancelThread> cancel = m_cancel ? m_cancel() : nullptr;
    // The terrain written by an earlier run is read for draping.
    if (AreadsTerrain)
        writer.initResources();
    bool written;
    {
        TReadGuard guard(Amember);
        written = Amember.generate(folder + Afilename, cancel.get());
    }
    if (AreadsTerrain)
        writer.deinitResources();
    if (!written)
        m_exitCode = cancel && cancel->cancel() ? BATCH_EXIT_CANCELLED : BATCH_EXIT_WRITE;
    return written;
}

} // namespace vx
