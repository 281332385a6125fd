#include "core/UOutputPublisher.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/UStrUtils.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

// Publishing goes through three subfolders of the run's folder, each made by one rename, so
// that a run killed at any point leaves a state the next run can undo: while ASIDE exists
// the earlier outputs are being moved into it; once it is renamed REPLACED all of them are
// in it and the new ones move in; DONE means the new set is complete.
constexpr const char* ASIDE_FOLDER = "earlier";
constexpr const char* REPLACED_FOLDER = "replaced";
constexpr const char* DONE_FOLDER = "done";

std::atomic<TPublishHook> g_publishHook{nullptr};

// Whether a folder has the name. A link, even to a folder, is none: what a killed run left in
// the run's folder is only trusted where the run itself could have made it, so that a link
// there never makes the outputs in place look new, nor brings in the files it leads to.
bool isFolder(const std::string& Apath) {
    struct stat found {};
    return ::lstat(Apath.c_str(), &found) == 0 && S_ISDIR(found.st_mode);
}

bool isSubfolderName(const std::string& Aname) {
    return Aname == ASIDE_FOLDER || Aname == REPLACED_FOLDER || Aname == DONE_FOLDER;
}

} // namespace

TPublishHook setPublishHook(TPublishHook Ahook) {
    return g_publishHook.exchange(Ahook);
}

TOutputPublisher::TOutputPublisher(const std::string& Afilename)
    : TOutputPublisher(
          getFilePath(Afilename), getFileName(Afilename),
          [name = getFileName(Afilename)](const std::string& Aname) { return Aname == name; },
          getFileName(Afilename)) {}

TOutputPublisher::TOutputPublisher(std::string Afolder, const std::string& Aname, TIsOutput AisOutput,
                                   std::string Adefinition)
    : m_folder(std::move(Afolder)), m_staging(m_folder + "." + Aname + ".staging"),
      m_isOutput(std::move(AisOutput)), m_definition(std::move(Adefinition)) {}

TOutputPublisher::~TOutputPublisher() {
    // Earlier outputs that could not be moved back stay in the run's folder for the next run.
    if (m_stagingPath.empty() || isFolder(m_stagingPath + ASIDE_FOLDER) ||
        isFolder(m_stagingPath + REPLACED_FOLDER))
        return;
    std::error_code error;
    fs::remove_all(m_staging, error);
}

void TOutputPublisher::fail(const std::string& Afilename, const std::string& Areason) {
    if (!m_failed.empty())
        return;
    m_failed = Afilename;
    m_reason = Areason;
}

bool TOutputPublisher::move(const std::string& Afrom, const std::string& Ato) {
    if (const TPublishHook hook = g_publishHook.load())
        hook();
    if (::rename(Afrom.c_str(), Ato.c_str()) == 0)
        return true;
    // The user knows a file by the name it has among the outputs, not in the run's folder.
    const std::string name = getFileName(Ato);
    fail(isSubfolderName(name) ? m_staging : m_folder + name, std::strerror(errno));
    return false;
}

std::vector<std::string> TOutputPublisher::outputsIn(const std::string& Afolder) const {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(Afolder.empty() ? "." : Afolder.c_str()),
                                                     &::closedir);
    while (const dirent* entry = folder ? ::readdir(folder.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !isSubfolderName(name) && m_isOutput(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [&](const std::string& Aa, const std::string& Ab) {
        return (Aa == m_definition) != (Ab == m_definition) ? Aa == m_definition : Aa < Ab;
    });
    return names;
}

bool TOutputPublisher::prepare() {
    struct stat found {};
    if (::lstat(m_staging.c_str(), &found) == 0) {
        // A killed run's folder: what it moved aside goes back first. Only our own folder is
        // trusted with that; anything else under the name (a link, a file, another user's
        // folder) is removed as it is, never followed.
        if (S_ISDIR(found.st_mode) && found.st_uid == ::geteuid()) {
            m_stagingPath = m_staging + "/";
            const bool restored = restoreEarlier();
            m_stagingPath.clear();
            if (!restored)
                return false;
        }
        std::error_code error;
        fs::remove_all(m_staging, error);
    }
    if (::mkdir(m_staging.c_str(), 0700) != 0) {
        fail(m_folder.empty() ? getCurrentFolder() : m_folder, std::strerror(errno));
        return false;
    }
    m_stagingPath = m_staging + "/";
    return true;
}

bool TOutputPublisher::restoreEarlier() {
    const std::string aside = m_stagingPath + ASIDE_FOLDER;
    if (isFolder(m_stagingPath + REPLACED_FOLDER)) {
        // Every earlier output went aside before the first new one came: what of the set
        // is in place now is new.
        for (const std::string& name : outputsIn(m_folder)) {
            std::error_code error;
            fs::remove(m_folder + name, error);
        }
        // From here on the folder holds earlier outputs only, as while they went aside.
        if (!move(m_stagingPath + REPLACED_FOLDER, aside))
            return false;
    }
    if (!isFolder(aside))
        return true;
    // Every earlier output that can go back goes back, the definition last, so that it
    // never names a mixed set.
    std::vector<std::string> earlier = outputsIn(aside + "/");
    std::rotate(earlier.begin(), earlier.begin() + (!earlier.empty() && earlier.front() == m_definition),
                earlier.end());
    bool whole = true;
    for (const std::string& name : earlier)
        whole = move(aside + "/" + name, m_folder + name) && whole;
    if (whole)
        ::rmdir(aside.c_str());
    return whole;
}

bool TOutputPublisher::publish() {
    const std::string aside = m_stagingPath + ASIDE_FOLDER;
    if (::mkdir(aside.c_str(), 0700) != 0) {
        fail(m_staging, std::strerror(errno));
        return false;
    }
    // The earlier outputs go aside, the definition first; the new ones come in, the
    // definition last.
    bool done = true;
    for (const std::string& name : outputsIn(m_folder))
        if (!(done = move(m_folder + name, aside + "/" + name)))
            break;
    done = done && move(aside, m_stagingPath + REPLACED_FOLDER);
    if (done) {
        std::vector<std::string> incoming = outputsIn(m_stagingPath);
        std::reverse(incoming.begin(), incoming.end());
        for (const std::string& name : incoming)
            if (!(done = move(m_stagingPath + name, m_folder + name)))
                break;
    }
    done = done && move(m_stagingPath + REPLACED_FOLDER, m_stagingPath + DONE_FOLDER);
    if (!done)
        restoreEarlier();
    return done;
}

bool publishFile(const std::string& Afilename, const std::function<bool(const std::string&)>& Awrite) {
    TOutputPublisher publisher(Afilename);
    return publisher.prepare() && Awrite(publisher.stagingPath() + getFileName(Afilename)) &&
           publisher.publish();
}

} // namespace vx
