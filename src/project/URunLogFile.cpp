/*
 * Puts a collecting log in the place of the application's process log for a run, then restores the
 * earlier one and saves the collected lines to the run's folder.
 */
#include "project/URunLogFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/UProcessLogInterface.h"
#include "engine/UMorvexManager.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

void TProgramProcessLog::addLine(int32_t Aflag, const std::string& Aline) {
    {
        TWriteGuard guard(*this);
        std::string& first = TMorvexManager::relayingMessage() ? m_firstEngineError : m_firstError;
        if (Aflag == PROCESSLOG_ERROR && first.empty())
            first = Aline;
    }
    // The guard has ended here; it covers just the choice and storing of the first error.
    TProcessLogStringsDB::addLine(Aflag, Aline);
    if (m_next)
        m_next->addLine(Aflag, Aline);
}

bool saveProgramLog(TProcessLogStringsDB& Alog, const std::string& Afolder) {
    const std::string name = Afolder + CONSOLE_LOG_NAME;
    // The log replaces a link of its name, as every other output does, rather than the
    // file the link points to.
    struct stat found {};
    if (::lstat(name.c_str(), &found) == 0 && S_ISLNK(found.st_mode))
        ::unlink(name.c_str());
    return Alog.trySave(name);
}

TRunLogFile::TRunLogFile(std::string Afolder)
    : m_folder(std::move(Afolder)), m_log(application().processLog) {
    application().processLog = &m_log;
}

TRunLogFile::~TRunLogFile() {
    // Put back before the save, so that lines logged from here on no longer enter the log being
    // written.
    application().processLog = m_log.next();
    if (!saveProgramLog(m_log, m_folder))
        if (TProcessLogInterface* before = m_log.next())
            before->addWarning(resourceText("IDS_console_log_failed", {m_folder + CONSOLE_LOG_NAME}));
}

} // namespace vx
