// The point importer: reads the point files added to it and hands their points to the
// handlers of its HandlePoints event, one batch at a time, each handler with a list of its
// own for the call.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "morvex/Arrays.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/exports_services.h"
#include "morvex/catalogue/exports_tags.h"
#include "morvex/points/LasReader.h"

namespace vx::morvex {

namespace {

// Level of the engine log's failure messages.
constexpr int32_t LOG_FAILED = 5;

// Files stay listed after a parse, so parsing again reads and delivers them again.
class TMvxImportPoints : public TMvxGenericObject {
public:
    TMvxImportPoints() : TMvxGenericObject(MVX_CLASS_TImportPoints) {}

    void addFile(std::string Apath) {
        std::lock_guard guard(m_lock);
        m_files.push_back(std::move(Apath));
    }
    bool parse() const {
        std::vector<std::string> files;
        {
            // Works on a copy so that the lock is free while handlers run: a handler that adds a
            // file would otherwise block on it. Such a file waits for the next parse.
            std::lock_guard guard(m_lock);
            files = m_files;
        }
        // parseFile stands first in the && below, so a failed file does not keep the later ones
        // from being read.
        bool all = true;
        for (const std::string& file : files)
            all = parseFile(file) && all;
        return all;
    }

private:
    bool parseFile(const std::string& Apath) const {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(Apath, error);
        // A failed size query leaves the pointer null, so it ends in the same message as a failed
        // open. The pointer closes the file on each way out.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            error ? nullptr : std::fopen(Apath.c_str(), "rb"), &std::fclose);
        if (!file) {
            logMessage(LOG_FAILED, "Point import: the file \"" + Apath + "\" cannot be opened.");
            return false;
        }
        std::string why;
        // If reading fails part-way, batches already delivered stay with the handlers; false only
        // says that the file is incomplete.
        const bool read = readLasPoints(
            file.get(), size, LAS_BATCH_POINTS,
            [this](const std::vector<MvxPoint3>& Apoints) { deliver(Apoints); }, why);
        if (!read)
            logMessage(LOG_FAILED, "Point import: \"" + Apath + "\": " + why + ".");
        return read;
    }
    void deliver(const std::vector<MvxPoint3>& Apoints) const {
        // Each list is built anew from the batch, so a handler that changes its own does not alter
        // what another one gets.
        raise("HandlePoints", [&] {
            auto array = std::make_shared<TMvxPointD3Array>();
            array->reserve(static_cast<int32_t>(Apoints.size()));
            for (const MvxPoint3& p : Apoints)
                array->add(p);
            return THandleTable::instance().add(std::move(array));
        });
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_files;
};

} // namespace

std::shared_ptr<TMvxGenericObject> makeImportPoints() {
    return std::make_shared<TMvxImportPoints>();
}

MvxRef importPointsFileExtensions() {
    return newText16("*.las");
}

// A file whose path resolves to nothing is dropped without a message.
void importPointsAddFile(MvxRef Aself, MvxRef Afile) {
    const std::string path = resolvedPathOf(Afile);
    if (auto self = std::dynamic_pointer_cast<TMvxImportPoints>(genericOf(Aself)); self && !path.empty())
        self->addFile(path);
}

// 1 only when every file was read to its end; an importer without files also gives 1.
int32_t importPointsTryParse(MvxRef Aself) {
    auto self = std::dynamic_pointer_cast<TMvxImportPoints>(genericOf(Aself));
    return self && self->parse() ? 1 : 0;
}

} // namespace vx::morvex
