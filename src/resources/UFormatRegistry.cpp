/*
 * Keeps the table of file format readers and chooses among them by extension or by name. A new
 * reader is refused when another format of the same kind already holds one of its extensions
 * whole, so find meets at most one whole match. Access to the table takes one lock, and lookups
 * return copies, so a caller can go on using a reader after the table has changed. The check of a
 * file's first bytes is a separate step for the caller.
 */
#include "resources/UFormatRegistry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

namespace {

bool holdsWhole(const TFormatReader& Areader, const std::string& AupperExt) {
    const std::vector<std::string> extensions = formatExtensions(Areader.extensions);
    return std::find(extensions.begin(), extensions.end(), AupperExt) != extensions.end();
}

// The point loader's lists are searched as plain text, so "*.10m" takes ".1" too.
bool holdsPart(const TFormatReader& Areader, const std::string& AupperExt) {
    return Areader.partOrder != 0 && upperCaseText(Areader.extensions).find(AupperExt) != std::string::npos;
}

} // namespace

std::vector<std::string> formatExtensions(std::string_view Apatterns) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= Apatterns.size()) {
        // After the last pattern find gives npos, which min cuts to the text's size; start then
        // passes the size and the loop ends. Empty parts and a bare "*" yield nothing.
        const size_t end = std::min(Apatterns.find(';', start), Apatterns.size());
        std::string_view pattern = Apatterns.substr(start, end - start);
        if (!pattern.empty() && pattern.front() == '*')
            pattern.remove_prefix(1);
        if (!pattern.empty())
            result.push_back(upperCaseText(pattern));
        start = end + 1;
    }
    return result;
}

bool TFormatReader::acceptsContent(const std::string& Afilename) const {
    if (!signature)
        return true;
    std::ifstream file(Afilename, std::ios::binary);
    if (!file)
        return true;
    std::string head(FORMAT_HEAD_SIZE, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 512 bytes must not hand the zero padding to the signature check.
    head.resize(static_cast<size_t>(file.gcount()));
    if (signature(head))
        return true;
    if (TProcessLogInterface* log = application().processLog)
        log->addError(resourceText("IDS_app_format_refused", {Afilename, format}));
    return false;
}

struct TFormatRegistry::TImpl {
    mutable std::mutex lock;
    std::vector<TFormatReader> readers;
};

TFormatRegistry& TFormatRegistry::instance() {
    static TFormatRegistry registry;
    return registry;
}

TFormatRegistry::TImpl& TFormatRegistry::impl() const {
    // Made on first use, so registrars in other source files can add to it during static
    // initialization, in whatever order they run.
    static TImpl data;
    return data;
}

bool TFormatRegistry::add(TFormatReader Areader) {
    std::lock_guard guard(impl().lock);
    std::vector<TFormatReader>& readers = impl().readers;
    for (const TFormatReader& r : readers) {
        // The format's own entry is no rival, as it is replaced below. Only whole extensions clash
        // here; overlapping parts are settled by find.
        if (r.kind != Areader.kind || r.format == Areader.format)
            continue;
        for (const std::string& ext : formatExtensions(Areader.extensions))
            if (holdsWhole(r, ext))
                return false;
    }
    const auto same = std::find_if(readers.begin(), readers.end(), [&](const TFormatReader& r) {
        return r.format == Areader.format && r.kind == Areader.kind;
    });
    // Replacing in place keeps the order of registration.
    if (same != readers.end())
        *same = std::move(Areader);
    else
        readers.push_back(std::move(Areader));
    return true;
}

void TFormatRegistry::remove(std::string_view Aformat, TFormatKind Akind) {
    std::lock_guard guard(impl().lock);
    std::erase_if(impl().readers,
                  [&](const TFormatReader& r) { return r.format == Aformat && r.kind == Akind; });
}

std::optional<TFormatReader> TFormatRegistry::find(std::string_view Afilename, TFormatKind Akind) const {
    // Only the last extension counts, with its dot: "a.tar.gz" is looked up as ".GZ".
    const std::string ext = upperCaseText(std::filesystem::path(Afilename).extension().string());
    if (ext.empty())
        return std::nullopt;
    std::lock_guard guard(impl().lock);
    const TFormatReader* part = nullptr;
    for (const TFormatReader& r : impl().readers) {
        if (r.kind != Akind)
            continue;
        if (holdsWhole(r, ext))
            return r;
        // A part match only waits, as a whole match may still follow. The lowest partOrder wins,
        // and among equal ones the reader registered first.
        if (holdsPart(r, ext) && (!part || r.partOrder < part->partOrder))
            part = &r;
    }
    return part ? std::optional<TFormatReader>(*part) : std::nullopt;
}

std::optional<TFormatReader> TFormatRegistry::named(std::string_view Aformat, TFormatKind Akind) const {
    std::lock_guard guard(impl().lock);
    for (const TFormatReader& r : impl().readers)
        if (r.kind == Akind && r.format == Aformat)
            return r;
    return std::nullopt;
}

std::vector<TFormatReader> TFormatRegistry::readers() const {
    std::lock_guard guard(impl().lock);
    return impl().readers;
}

} // namespace vx
