/*
 * Names a run's numbered output files and hands out the TResourceWrite for the current one.
 * getResourceWriter opens or continues a file, gives the writer to the resource manager and moves
 * on once the file has passed the split size; closeResourceWriter later finishes the files. They
 * share m_cnter, the number of the current file, and the path, name and part settings from which
 * getResFilename builds the names. Those settings must stay the same between initResources and
 * deinitResources, which find the files by name alone.
 */
#include "resources/UResourceWriterManager.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {

namespace {

constexpr const char* DEFAULT_FILENAME = "modell.res";

void logError(const std::string& Aline) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(Aline);
}

} // namespace

TResourceWriterManager::TResourceWriterManager(TResourceManager* Amanager) : m_manager(Amanager) {
    reset();
}

void TResourceWriterManager::reset() {
    m_cnter = 0;
    m_path.clear();
    m_filename = DEFAULT_FILENAME;
    m_part = 0;
    m_maxpart = 0;
}

void TResourceWriterManager::setPath(const std::string& Apath) {
    m_path = includeBackslash(Apath);
}

std::string TResourceWriterManager::getPartId() const {
    return isPartial() ? std::to_string(m_part) : std::string();
}

TIndex2d TResourceWriterManager::getPartial(int32_t Arange) const {
    if (!isPartial())
        return {1, Arange};
    // Parts take equal steps and the last part also the remainder: a range of 10 in 3 parts gives
    // 1..3, 4..6 and 7..10. For a range of 2 in 3 parts the step is 0, so parts 1 and 2 get 1..0,
    // which is empty, and part 3 gets 1..2.
    const int32_t step = Arange / m_maxpart;
    const int32_t last = m_part >= m_maxpart ? Arange : step * m_part;
    return {step * (m_part - 1) + 1, last};
}

std::string TResourceWriterManager::getComposedFilename() const {
    if (!isPartial())
        return m_filename;
    return removeFileExt(m_filename) + "P" + std::to_string(m_part) + getFileExt(m_filename);
}

std::string TResourceWriterManager::getResFilename(int32_t Acnter) const {
    // The result ends in .res whatever extension the file name has. modell.res as part 2 gives
    // modellP2.res for counter 0 and modellP2_1.res for counter 1.
    const std::string base = removeFileExt(getComposedFilename());
    return m_path + base + (Acnter == 0 ? std::string() : "_" + std::to_string(Acnter)) + ".res";
}

std::string TResourceWriterManager::getResErrFilename() const {
    return m_path + removeFileExt(getComposedFilename()) + ".err.txt";
}

std::string TResourceWriterManager::getResDefinitionFilename() const {
    return m_path + removeFileExt(getComposedFilename()) + ".rsp";
}

void TResourceWriterManager::getResourceWriter(TResourceWrite*& Ares) {
    while (true) {
        if (!Ares) {
            const std::string name = getResFilename(m_cnter);
            auto writer = std::make_unique<TResourceWrite>();
            if (!fileExists(name) || !continueOrSetAside(*writer, name)) {
                forceDirectories(getFilePath(name));
                writer->newFile(name, 0, RES_TAG_PROJECTDATA);
            }
            // The raw pointer is taken before the move; from then on the manager holds the writer.
            Ares = writer.get();
            m_manager->add(std::move(writer), RES_TAG_PROJECTDATA);
        }
        // Checked before an entry, so one entry may carry a file past the limit. A continued file
        // that is already too large is passed over at once, and the loop opens the next number.
        if (Ares->filesize() <= m_splitSize)
            return;
        // The full file stays registered in the manager until closeResourceWriter finishes it.
        ++m_cnter;
        Ares = nullptr;
    }
}

bool TResourceWriterManager::continueOrSetAside(TResourceWrite& Awriter, const std::string& Aname) {
    const int32_t result = Awriter.continueFile(Aname);
    if (result == 0)
        return true;
    if (result != RESULT_BAD_FORM && result != RESULT_DAMAGED) {
        // Not readable or not writable now: the file may be fine, so it is left alone, and
        // the writer reports the stream error on every write.
        logError(resourceText("IDS_res_output_not_continued", {Aname, getErrorText(result)}));
        return true;
    }
    // A damaged file would stop every later run; it is kept for inspection under a name of
    // its own and the run starts the file anew.
    std::string kept = Aname + ".damaged";
    // If modell.res.damaged exists, modell.res.damaged2 is tried, then modell.res.damaged3, so a
    // file kept earlier is not overwritten.
    for (int n = 2; fileExists(kept); ++n)
        kept = Aname + ".damaged" + std::to_string(n);
    if (std::rename(Aname.c_str(), kept.c_str()) != 0) {
        logError(resourceText("IDS_res_output_damaged_kept", {Aname, getErrorText(result)}));
        // The damaged file could not be moved, so it is not started anew; the writer has no stream
        // and refuses its entries.
        return true;
    }
    logError(resourceText("IDS_res_output_damaged_set_aside", {Aname, getErrorText(result), kept}));
    return false;
}

int32_t TResourceWriterManager::closeResourceWriter() {
    int32_t result = 0;
    for (int32_t i = 1; i <= m_manager->getResourceCount(); ++i) {
        TResourceManagerResource* item = m_manager->getResource(i);
        if (item->tag() != RES_TAG_PROJECTDATA)
            continue;
        // close() is called here and not left to the destructor, which would lose the error. A
        // failure does not stop the loop, so the remaining files are still finished.
        if (auto* out = dynamic_cast<TResourceWrite*>(&item->resource()))
            if (const int32_t error = out->close(); error != 0 && result == 0)
                result = error;
    }
    // m_cnter is kept, so a later getResourceWriter with a null pointer goes on with the last
    // file.
    m_manager->deleteResources(RES_TAG_PROJECTDATA);
    return result;
}

void TResourceWriterManager::initResources() {
    for (int32_t n = 0; fileExists(getResFilename(n)); ++n)
        if (m_manager->add(getResFilename(n), 0, true, true, 0, -1) == 0)
            break;
}

void TResourceWriterManager::deinitResources() {
    for (int32_t n = 0; fileExists(getResFilename(n)); ++n)
        if (!m_manager->deleteResource(getResFilename(n)))
            break;
}

void TResourceWriterManager::cleanResources() {
    // Stops at the first file that cannot be deleted, so higher numbers may stay behind.
    for (int32_t n = 0; fileExists(getResFilename(n)); ++n)
        if (!fileDeleteRetry(getResFilename(n)))
            break;
    m_cnter = 0;
}

void TResourceWriterManager::add(const std::string& Apath, const std::string& Afilter, uint16_t Atype,
                                 TResourceWrite*& Awriter) {
    std::error_code error;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives no names instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(includeBackslash(Apath), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && fnmatch(Afilter.c_str(), name.c_str(), 0) == 0)
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the order of the entries repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        getResourceWriter(Awriter);
        Awriter->writeFile(TResource::stringToResourceId(name), includeBackslash(Apath) + name, Atype, 0,
                           false);
    }
}

// What save leaves out reads back as it was: an empty file name is written as an empty
// attribute (a missing one, as in hand-made projects, is the default name), and the parts are
// left out at 0 only.
void TResourceWriterManager::load(const TXMLTag& Axmltag) {
    m_path = Axmltag.getParam("outpath");
    m_filename = Axmltag.getParamKeepEmpty("file", DEFAULT_FILENAME);
    m_part = Axmltag.getParamInt("part", 0);
    m_maxpart = Axmltag.getParamInt("maxpart", 0);
}

void TResourceWriterManager::save(TXMLTag& Axmltag) const {
    if (!m_path.empty())
        Axmltag.setParam("outpath", m_path);
    Axmltag.setParamKeepEmpty("file", m_filename);
    if (m_part != 0)
        Axmltag.setParamInt("part", m_part);
    if (m_maxpart != 0)
        Axmltag.setParamInt("maxpart", m_maxpart);
}

std::string TResourceWriterManager::generateId(const std::string& Apraefix, const TGUID& Aid) {
    return Apraefix + guidToPlainStr(Aid);
}

TResourceId TResourceWriterManager::generateRId(int32_t Aindex) {
    char text[16];
    // 255 gives 00FF and 70000 gives 11170. A negative index appears as its unsigned value, -1 as
    // FFFFFFFF, which still fits the buffer.
    std::snprintf(text, sizeof text, "%04X", static_cast<uint32_t>(Aindex));
    return text;
}

} // namespace vx
