#include "project/UvxPMGenerate.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/UMorvexLog.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "resources/UApplication.h"
#include "resources/UResourceWrite.h"
#include "resources/UResourceWriterManager.h"
#include "scene/graph/UoglObjects.h"

namespace vx {

namespace {

constexpr int32_t STATUS_PANEL = 2;
constexpr const char* STAGING_SUFFIX = ".staging";
constexpr const char* DEFINITION_EXT = ".rsp";
constexpr uint16_t TEXTURE_TYPE = 14;

template <class Text>
void logText(int32_t Aflag, Text Atext) {
    logProjectLine(Aflag, TT::Get(Atext));
}

} // namespace

TvxPMProject& generatedProject() {
    return *static_cast<TvxPMProject*>(vxPMProject);
}

TResourceWriterManager& generatedWriter() {
    return generatedProject().getResman().getWriter();
}

TvxPMGenerator::TvxPMGenerator(TvxPMStatusCallBack AstatusCallback, std::unique_ptr<TCancelThread> Acancel)
    : m_cancel(Acancel ? std::move(Acancel) : std::make_unique<TCancelThread>()),
      m_statusCallback(std::move(AstatusCallback)) {
    generatedProject().getRead();
    generatedProject().getResman().getRead();
    // The run writes into a folder of its own beside the outputs; only a complete run moves
    // its files into place, so the data set of an earlier run survives a failed, cancelled
    // or killed one. A killed run's folder is cleared by the next run.
    TResourceWriterManager& manager = generatedWriter();
    m_outputPath = manager.path();
    const std::string staging =
        includeBackslash(m_outputPath + "." + removeFileExt(manager.getComposedFilename()) + STAGING_SUFFIX);
    std::error_code error;
    std::filesystem::remove_all(staging, error);
    if (!forceDirectories(staging) || !directoryExists(staging)) {
        fail(m_outputPath.empty() ? std::filesystem::current_path(error).string() : m_outputPath,
             "the output folder is not writable");
    } else {
        m_stagingPath = staging;
        manager.setPath(m_stagingPath);
        manager.cleanResources();
        if (!generatedProject().createBIMStorage(manager.getResFilename(0)))
            fail(changeFileExt(manager.getResFilename(0), "_bim.db"), "the BIM storage cannot be created");
    }
    m_objects = std::make_unique<ToglObjects>(true);
    resetSectorStatus();
}

TvxPMGenerator::~TvxPMGenerator() {
    finishRun(false);
    if (canceled())
        logText(PROCESSLOG_WARNING, TEXT_GENERATE_CANCELLED_CLEANED);
    resetSectorStatus();
    generatedProject().getResman().doneRead();
    generatedProject().doneRead();
    m_objects.reset();
}

TResourceId TvxPMGenerator::getSectorRId(int32_t Aline, int32_t Acolumn) const {
    return cutResourceId(generatedProject().getResman().getRid() +
                         TResourceWriterManager::generateRId(Aline) +
                         TResourceWriterManager::generateRId(Acolumn));
}

std::string TvxPMGenerator::getLongestRId() {
    TvxPMProject& proj = generatedProject();
    const TResourceId& rid = proj.getResman().getRid();
    std::string longest = "SNDGMGRID_" + proj.getResman().getComposedRID();
    TvxPMSectors& sectors = proj.getSectors();
    TReadGuard guard(sectors);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector* sector = sectors.getSector(i);
        std::string id = "SDGMGRID_" + rid + TResourceWriterManager::generateRId(sector->m_line) +
                         TResourceWriterManager::generateRId(sector->m_column);
        if (id.size() > longest.size())
            longest = std::move(id);
    }
    return longest;
}

void TvxPMGenerator::setStatus(int32_t Astage, double Apercent) {
    const std::string text = TT::Get(TEXT_GENERATE_PROGRESS, std::to_string(Astage), floatToStr(Apercent, 2));
    TApplicationStatusbar::status(m_statustxt + " (" + text + ")", STATUS_PANEL);
    if (m_statusCallback)
        m_statusCallback(Astage, static_cast<int32_t>(Apercent));
}

bool TvxPMGenerator::generate() {
    if (m_result == TvxPMGenerateResult::writeFailed) {
        finishRun(false);
        return false;
    }
    TvxPMProject& proj = generatedProject();
    {
        TReadGuard vertices(proj.getVertices());
        TReadGuard pictures(proj.getPictures());
        TReadGuard sectors(proj.getSectors());
        const TIndex2d range = generatedWriter().getPartial(proj.getSectors().getSectorCount());
        if (proj.getPictures().hasData()) {
            m_statustxt = TT::Get(TEXT_GENERATE_TEXTURES);
            logProjectLine(PROCESSLOG_DUMP, m_statustxt);
            generateTextures(range);
        }
        m_statustxt = TT::Get(TEXT_GENERATE_TERRAIN);
        logProjectLine(PROCESSLOG_DUMP, m_statustxt);
        generateDGM(range);
        TApplicationStatusbar::status("", STATUS_PANEL);
        if (canceled()) {
            logText(PROCESSLOG_ERROR, TEXT_GENERATE_CANCELLED);
            m_result = TvxPMGenerateResult::cancelled;
        } else if (m_result == TvxPMGenerateResult::done) {
            writeResDefinition();
        }
    }
    finishRun(m_result == TvxPMGenerateResult::done);
    if (m_result != TvxPMGenerateResult::done)
        return false;
    logText(PROCESSLOG_DUMP, TEXT_GENERATE_DONE);
    return true;
}

void TvxPMGenerator::generateTextures(const TIndex2d& Arange) {
    if (canceled() || generatedProject().getNomodel())
        return;
    // Sector textures are rendered from the pictures, which this program cannot read yet:
    // only textures prepared beside the project as "TDGM_<sector id>.dds" are taken; the
    // other sectors get the plain material of the terrain.
    bool missing = false;
    TvxPMSectors& sectors = generatedProject().getSectors();
    for (int32_t i = Arange.a; i <= Arange.b && !canceled(); ++i) {
        TvxPMDBSector* sector = sectors.getSector(i);
        const TResourceId rid = cutResourceId("TDGM_" + getSectorRId(sector->m_line, sector->m_column));
        const std::string prepared = rid + ".dds";
        if (fileExists(prepared)) {
            generatedWriter().getResourceWriter(m_res);
            if (const int32_t error = m_res->writeDDS(rid, prepared, TEXTURE_TYPE, 0); error != 0)
                fail(prepared, getErrorText(error));
            sector->m_status = SECTOR_STATUS_TEXTURE;
        } else {
            missing = true;
        }
        if (Arange.b > Arange.a)
            setStatus(GENERATE_STAGE_TEXTURES, (i - Arange.a + 1) * 100.0 / (Arange.b - Arange.a + 1));
    }
    if (missing)
        logText(PROCESSLOG_WARNING, TEXT_GENERATE_NO_TEXTURES);
}

void TvxPMGenerator::resetSectorStatus() {
    TvxPMSectors& sectors = generatedProject().getSectors();
    TWriteGuard guard(sectors);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i)
        sectors.getSector(i)->m_status = SECTOR_STATUS_IDLE;
}

void TvxPMGenerator::fail(const std::string& Afilename, const std::string& Areason) {
    // The user knows the outputs by the names they will have, not by the run's own folder.
    std::string name = Afilename;
    if (!m_stagingPath.empty() && name.rfind(m_stagingPath, 0) == 0)
        name = m_outputPath + name.substr(m_stagingPath.size());
    if (m_result != TvxPMGenerateResult::writeFailed)
        logProjectLine(PROCESSLOG_ERROR, TT::Get(TEXT_GENERATE_WRITE_FAILED, name, Areason));
    m_result = TvxPMGenerateResult::writeFailed;
}

void TvxPMGenerator::finishRun(bool Apublish) {
    if (m_finished)
        return;
    m_finished = true;
    TResourceWriterManager& manager = generatedWriter();
    if (const int32_t error = manager.closeResourceWriter(); error != 0)
        fail(manager.getResFilename(0), getErrorText(error));
    m_res = nullptr;
    // The storage is closed under the project's write lock, which needs our read lock
    // given back for the while.
    generatedProject().doneRead();
    {
        TWriteGuard guard(generatedProject());
        generatedProject().closeBIMStorage();
    }
    generatedProject().getRead();
    manager.setPath(m_outputPath);
    if (m_stagingPath.empty())
        return;
    if (Apublish && m_result == TvxPMGenerateResult::done)
        publish();
    std::error_code error;
    std::filesystem::remove_all(m_stagingPath, error);
}

void TvxPMGenerator::publish() {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> files;
    fs::path definition;
    for (const auto& entry : fs::directory_iterator(m_stagingPath, error)) {
        if (entry.path().extension() == DEFINITION_EXT)
            definition = entry.path();
        else
            files.push_back(entry.path());
    }
    if (!definition.empty())
        files.push_back(definition);
    const fs::path target = m_outputPath.empty() ? fs::path(".") : fs::path(m_outputPath);
    TResourceWriterManager& manager = generatedWriter();
    const int32_t count = manager.getCount();
    for (const fs::path& file : files) {
        // Numbered files an earlier, larger run left behind would be read as part of this
        // data set; they go before the definition file names the new set.
        if (file == definition)
            for (int32_t n = count; fileExists(manager.getResFilename(n)); ++n)
                if (!fileDeleteRetry(manager.getResFilename(n)))
                    return fail(manager.getResFilename(n), "the file cannot be removed");
        fs::rename(file, target / file.filename(), error);
        if (error)
            return fail((target / file.filename()).string(), error.message());
    }
}

} // namespace vx
