/*
 * Turns engine locations into the program's slash-separated texts and shortens paths with the
 * registered user assigns.
 */
#include "engine/bimelements/ULocationConversions.h"

#include "core/UStrUtils.h"
#include "engine/binding/values.h"

namespace vx {

namespace {

std::string withSlashes(std::string Atext) {
    replaceChar(Atext, '\\', '/');
    return Atext;
}

} // namespace

std::string locationFolderText(const TLocation& Alocation) {
    return withSlashes(Alocation.GetFullPathWithoutFilename());
}

std::string locationSerializedText(const TLocation& Alocation) {
    return withSlashes(Alocation.Serialize());
}

std::string locationFileNameText(const TLocation& Alocation) {
    return withSlashes(Alocation.GetFileName());
}

std::string locationResolvedText(const TLocation& Alocation) {
    return getFullFileName(withSlashes(Alocation.GetResolved()));
}

// Upper-cased, slash-converted copies serve only for comparing; the text after the prefix is cut
// from Apath itself and keeps its spelling. With "/d/data/" registered as DATA, "/D/Data/x.txt"
// becomes "DATA:x.txt".
bool applyUserAssignPrefix(std::string& Apath) {
    const std::string upperPath = upperCaseText(withSlashes(Apath));
    const int32_t count = TAssignRegistry::GetNumUserAssigns();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        std::string folder;
        TAssignRegistry::GetUserAssignAt(name, folder, i);
        folder = upperCaseText(withSlashes(folder));
        // An empty folder would claim every path.
        if (!folder.empty() && upperPath.starts_with(folder)) {
            Apath = name + ":" + Apath.substr(folder.size());
            return true;
        }
    }
    return false;
}

} // namespace vx
