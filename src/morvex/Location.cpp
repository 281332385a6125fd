/*
 * Keeps file and folder locations as normalised texts and translates between paths and short
 * assign names such as "PROJ:". Calls take references, look up the location or text behind them,
 * and return new counted references or fill slots. A location stores its text with the assign
 * unresolved and looks the assign up again at each resolve, so a changed assign affects existing
 * locations. The assigns live in one process-wide registry with a system and a user list under a
 * single lock, while each location guards its own text.
 */
#include "morvex/Location.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "core/UStrUtils.h"
#include "morvex/Values.h"
#include "morvex/catalogue/values_services.h"
#include "platform/PathBytes.h"

namespace fs = std::filesystem;
using namespace vx::morvex;

namespace vx::morvex {

namespace {

struct TAssign {
    std::string name;
    std::string path;
};

// System assigns first set by the program's start-up, user assigns from the user's settings;
// a user assign wins over a system assign of the same name.
struct TAssigns {
    // Guards both lists. Iterators and pointers into them are valid only while it is held.
    std::mutex lock;
    std::vector<TAssign> system;
    std::vector<TAssign> user;
};

TAssigns& assigns() {
    // Created on first use and never destroyed, so it stays usable during static destruction.
    static TAssigns* registry = new TAssigns();
    return *registry;
}

bool sameName(std::string_view Aa, std::string_view Ab) {
    return Aa.size() == Ab.size() && std::equal(Aa.begin(), Aa.end(), Ab.begin(), [](char Ax, char Ay) {
               // The casts are needed because tolower is undefined for negative char values, which
               // bytes of non-ASCII text can be.
               return std::tolower(static_cast<unsigned char>(Ax)) ==
                      std::tolower(static_cast<unsigned char>(Ay));
           });
}

std::vector<TAssign>::iterator findAssign(std::vector<TAssign>& Alist, std::string_view Aname) {
    return std::find_if(Alist.begin(), Alist.end(),
                        [&](const TAssign& Aa) { return sameName(Aa.name, Aname); });
}

// The assign of that name, the user's first; the registry is locked by the caller.
const TAssign* findAssignAnywhere(TAssigns& Aregistry, std::string_view Aname) {
    // The order of the lists is what makes a user assign win.
    for (auto* list : {&Aregistry.user, &Aregistry.system}) {
        auto it = findAssign(*list, Aname);
        if (it != list->end())
            return &*it;
    }
    return nullptr;
}

// The assign name at the start of Atext ("NAME:"), or "". A single letter is a drive, not
// an assign.
std::string_view assignPrefix(std::string_view Atext) {
    // "C:/a" has its colon at 1 and gives nothing, "PROJ:a" has it at 4 and gives "PROJ". A colon
    // further along, as in "dir/a:b", fails the character check on "/". The result is a view into
    // Atext.
    const size_t colon = Atext.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return {};
    const std::string_view name = Atext.substr(0, colon);
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return {};
    return name;
}

// An empty rest adds no separator, so a bare "PROJ:" resolves to the assign's path as a file or
// folder, just as it was written. A doubled "/" is left for normalLocation.
std::string joinPath(std::string_view Afolder, std::string_view Arest) {
    std::string path(Afolder);
    if (!path.empty() && path.back() != '/' && !Arest.empty())
        path += '/';
    path += Arest;
    return path;
}

} // namespace

std::string normalLocation(std::string_view Atext) {
    std::string text(Atext);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty())
        return text;
    // Taken before normalising, because the trailing "/" alone tells a folder from a file and the
    // steps below restore the caller's choice.
    const bool folder = text.back() == '/';
    std::string normal = fs::path(text).lexically_normal().generic_string();
    if (folder && !normal.empty() && normal.back() != '/')
        normal += '/';
    // Normalising "a/b/.." yields "a/", although the text did not end in "/"; this makes it "a".
    // The size check keeps the root "/" whole.
    if (!folder && normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// Replaces one assign only: a registered path that itself begins with an assign is not resolved
// further. An unknown name stays in the text.
std::string resolveAssigns(std::string_view Atext) {
    const std::string_view name = assignPrefix(Atext);
    if (name.empty())
        return normalLocation(Atext);
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    const TAssign* assign = findAssignAnywhere(registry, name);
    if (!assign)
        return normalLocation(Atext);
    // Normalising after joining lets steps cross the assign's border: with PROJ as "/work/p",
    // "PROJ:../x" becomes "/work/p/../x" and then "/work/x".
    return normalLocation(joinPath(assign->path, Atext.substr(name.size() + 1)));
}

std::string resolvedPathOf(int64_t Alocation) {
    auto location = valueOf<TMvxLocation>(Alocation);
    return location ? location->resolved() : std::string();
}

void clearAssigns() {
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    registry.system.clear();
    registry.user.clear();
}

TMvxLocation::TMvxLocation(std::string Atext) : TMvxObject(TAG), m_text(normalLocation(Atext)) {}

std::string TMvxLocation::text() const {
    std::lock_guard guard(m_lock);
    return m_text;
}

void TMvxLocation::setText(std::string Atext) {
    std::lock_guard guard(m_lock);
    m_text = normalLocation(Atext);
}

std::string TMvxLocation::resolved() const {
    // text() returns a copy and drops the object's lock before the registry's is taken, so the two
    // are not held together.
    return resolveAssigns(text());
}

} // namespace vx::morvex

namespace {

std::shared_ptr<TMvxLocation> locationOf(MvxRef Aref) {
    return valueOf<TMvxLocation>(Aref);
}

std::string textOf(MvxRef Alocation) {
    auto location = locationOf(Alocation);
    return location ? location->text() : std::string();
}

// The last name of a path (after the last "/"), "" for a folder path.
std::string_view fileNameOf(std::string_view Apath) {
    const size_t slash = Apath.rfind('/');
    return slash == std::string_view::npos ? Apath : Apath.substr(slash + 1);
}

// Keeps the final "/", so "a/b.txt" gives "a/" and "b.txt" gives nothing. The result is a view
// into the argument.
std::string_view folderOf(std::string_view Apath) {
    const size_t slash = Apath.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : Apath.substr(0, slash + 1);
}

// Rewrites Apath with the assign whose path is the longest start of it; false when none.
bool applyAssign(const std::string& Apath, std::string& Aresult) {
    const std::string path = normalLocation(Apath);
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    const TAssign* best = nullptr;
    size_t bestLength = 0;
    for (const auto* list : {&registry.user, &registry.system}) {
        for (const TAssign& assign : *list) {
            std::string base = normalLocation(assign.path);
            if (base.empty())
                continue;
            // The closing "/" limits matches to whole names: "/p" must not match "/pipes/a".
            if (base.back() != '/')
                base += '/';
            // Lets a folder written without its final "/" match the assign that names it.
            const bool whole = path + "/" == base;
            // Strictly longer, so between equal paths the first found stays, and user assigns are
            // visited first.
            if ((whole || path.starts_with(base)) && base.size() > bestLength) {
                best = &assign;
                bestLength = base.size();
            }
        }
    }
    if (!best)
        return false;
    // With PROJ as "/p", base is "/p/" and has length 3: "/p/a.txt" gives "PROJ:a.txt". The path
    // "/p" itself is shorter than base, where substr would throw, so the rest is empty and the
    // result is "PROJ:".
    Aresult = best->name + ":" + (bestLength <= path.size() ? path.substr(bestLength) : std::string());
    return true;
}

MvxRef newLocation(const std::string& Atext) {
    return newRef<TMvxLocation>(Atext);
}

// The member pointer selects the system or user list. Setting an existing name replaces its path
// but keeps the spelling of the name first entered.
void setAssign(std::vector<TAssign> TAssigns::*Alist, const std::string& Aname, const std::string& Apath) {
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    auto& list = registry.*Alist;
    auto it = findAssign(list, Aname);
    if (it != list.end())
        it->path = Apath;
    else
        list.push_back({Aname, Apath});
}

// Later entries move down one index, which matters to a caller walking the list by index.
void removeAssign(std::vector<TAssign> TAssigns::*Alist, const std::string& Aname) {
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    auto& list = registry.*Alist;
    auto it = findAssign(list, Aname);
    if (it != list.end())
        list.erase(it);
}

int32_t assignCount(std::vector<TAssign> TAssigns::*Alist) {
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    return static_cast<int32_t>((registry.*Alist).size());
}

void assignAt(std::vector<TAssign> TAssigns::*Alist, MvxRef* AaimName, MvxRef* AaimPath, int32_t Aindex) {
    // Copied under the lock so that making texts and releasing the slots' old objects happen
    // outside it. An index out of range leaves both slots untouched.
    TAssign assign;
    {
        TAssigns& registry = assigns();
        std::lock_guard guard(registry.lock);
        const auto& list = registry.*Alist;
        if (Aindex < 0 || Aindex >= static_cast<int32_t>(list.size()))
            return;
        assign = list[Aindex];
    }
    replaceSlot(AaimName, newText16(assign.name));
    replaceSlot(AaimPath, newText16(assign.path));
}

} // namespace

namespace vx::morvex {

MvxRef locationCreate(void) {
    return newLocation({});
}

MvxRef locationCreateFromString(MvxRef Atext16) {
    return newLocation(text16Utf8(Atext16));
}

MvxRef locationCreateFromChars(const char16_t* Achars) {
    return newLocation(Achars ? vx::utf16ToBytes(Achars) : std::string());
}

// Uses the directory's unresolved text, so an assign in it survives: "PROJ:a" with "b.txt" gives
// "PROJ:a/b.txt". An empty directory gives the relative path alone.
MvxRef locationCreateRelative(MvxRef Adirectory, MvxRef ArelativePath16) {
    std::string folder = textOf(Adirectory);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return newLocation(folder + text16Utf8(ArelativePath16));
}

void locationChangeFileExtension(MvxRef Alocation, MvxRef AnewExt16) {
    auto location = locationOf(Alocation);
    if (!location)
        return;
    std::string text = location->text();
    const std::string_view name = fileNameOf(text);
    // A folder or an empty location has no name to change and is left as it is.
    if (name.empty())
        return;
    std::string ext = text16Utf8(AnewExt16);
    if (!ext.empty() && ext.front() != '.')
        ext.insert(ext.begin(), '.');
    const size_t dot = name.rfind('.');
    // Computed before the erase, since name is a view into text. For "a.b/plan.dxf" nameStart is 4
    // and dot is 4, so the cut is at 8 and the dot in the folder name is not touched.
    const size_t nameStart = text.size() - name.size();
    // A leading dot belongs to the name: ".cfg" with "pdf" becomes ".cfg.pdf". An empty new
    // extension just removes the old one.
    if (dot != std::string_view::npos && dot > 0)
        text.erase(nameStart + dot);
    location->setText(text + ext);
}

void locationSetLocationString(MvxRef Alocation, MvxRef AnewText16) {
    if (auto location = locationOf(Alocation))
        location->setText(text16Utf8(AnewText16));
}

MvxRef locationGetResolved(MvxRef Alocation) {
    return newText16(resolvedPathOf(Alocation));
}

MvxRef locationGetFullPathWithoutFilename(MvxRef Alocation) {
    // The view points into the temporary path, so it is copied to a string within the same
    // expression.
    return newText16(std::string(folderOf(resolvedPathOf(Alocation))));
}

MvxRef locationGetFileName(MvxRef Alocation) {
    return newText16(std::string(fileNameOf(resolvedPathOf(Alocation))));
}

// Only the last extension goes: "a.tar.gz" gives "a.tar", and ".cfg" stays whole.
MvxRef locationGetFileNameOnly(MvxRef Alocation) {
    std::string name(fileNameOf(resolvedPathOf(Alocation)));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return newText16(name);
}

MvxRef locationGetDirectoryName(MvxRef Alocation) {
    std::string folder(folderOf(resolvedPathOf(Alocation)));
    // Drops the final "/" but keeps the root "/".
    if (folder.size() > 1)
        folder.pop_back();
    return newText16(folder);
}

MvxRef locationSerialize(MvxRef Alocation) {
    const std::string text = textOf(Alocation);
    std::string portable;
    // A text that already has an assign is kept. Otherwise the longest matching one is applied, or
    // the text returned unchanged when none matches.
    return newText16(assignPrefix(text).empty() && applyAssign(text, portable) ? portable : text);
}

// For a folder text such as "a/b/" this is the folder itself, not its parent.
MvxRef locationGetDirectory(MvxRef Alocation) {
    const std::string text = textOf(Alocation);
    if (text.empty() || !locationOf(Alocation))
        return 0;
    const std::string_view folder = folderOf(text);
    return folder.empty() ? 0 : newLocation(std::string(folder));
}

MvxRef locationRelativeFolderToFolder(MvxRef Asource, MvxRef Atarget) {
    const std::string source = resolvedPathOf(Asource);
    const std::string target = resolvedPathOf(Atarget);
    if (source.empty() || target.empty())
        return 0;
    const fs::path relative = fs::path(target).lexically_relative(source);
    // Empty when no relative path can be formed from the texts, for example between an absolute
    // and a relative path.
    if (relative.empty())
        return 0;
    std::string text = relative.generic_string();
    // From "/p/a" to "/p/b" the result is "../b", stored as "../b/" to mark a folder. Equal
    // folders give ".", stored as "./".
    if (text != "." && text.back() != '/')
        text += '/';
    return newLocation(text == "." ? "./" : text);
}

MvxRef locationRelativeFileToFolder(MvxRef Afile, MvxRef Afolder) {
    const std::string file = resolvedPathOf(Afile);
    const std::string folder = resolvedPathOf(Afolder);
    if (file.empty() || folder.empty())
        return 0;
    const fs::path relative = fs::path(file).lexically_relative(folder);
    return relative.empty() ? 0 : newLocation(relative.generic_string());
}

// Asks only whether the assign is registered; the disk is not consulted. A text without an assign
// counts as resolvable.
int32_t locationIsResolveable(MvxRef Alocation) {
    const std::string text = textOf(Alocation);
    if (text.empty())
        return 0;
    const std::string_view name = assignPrefix(text);
    if (name.empty())
        return 1;
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    return findAssignAnywhere(registry, name) ? 1 : 0;
}

int32_t locationIsEmpty(MvxRef Alocation) {
    return textOf(Alocation).empty() ? 1 : 0;
}

int32_t locationRepresentsFile(MvxRef Alocation) {
    const std::string path = resolvedPathOf(Alocation);
    if (path.empty() || path.back() == '/')
        return 0;
    std::error_code error;
    // The error_code form does not throw, and a path that does not exist is no directory, so it
    // counts as a file.
    return fs::is_directory(path, error) ? 0 : 1;
}

MvxRef assignsResolve(MvxRef Atext16) {
    return newText16(resolveAssigns(text16Utf8(Atext16)));
}

int32_t assignsTryApply(MvxRef* AaimLocation16, MvxRef Atext16) {
    std::string result;
    // Without a match the slot keeps its content.
    if (!applyAssign(text16Utf8(Atext16), result))
        return 0;
    replaceSlot(AaimLocation16, newText16(result));
    return 1;
}

int32_t assignsHasSystem(MvxRef Aname16) {
    const std::string name = text16Utf8(Aname16);
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    // Looks at the system list alone, even when a user assign of that name hides the entry.
    return findAssign(registry.system, name) != registry.system.end() ? 1 : 0;
}

int32_t assignsNumSystem(void) {
    return assignCount(&TAssigns::system);
}

void assignsSystemAt(MvxRef* AaimName16, MvxRef* AaimPath16, int32_t Aindex) {
    assignAt(&TAssigns::system, AaimName16, AaimPath16, Aindex);
}

void assignsSetSystem(MvxRef Aname16, MvxRef Apath16) {
    setAssign(&TAssigns::system, text16Utf8(Aname16), text16Utf8(Apath16));
}

void assignsRemoveSystem(MvxRef Aname16) {
    removeAssign(&TAssigns::system, text16Utf8(Aname16));
}

int32_t assignsNumUser(void) {
    return assignCount(&TAssigns::user);
}

void assignsUserAt(MvxRef* AaimName16, MvxRef* AaimPath16, int32_t Aindex) {
    assignAt(&TAssigns::user, AaimName16, AaimPath16, Aindex);
}

void assignsSetUser(MvxRef Aname16, MvxRef Apath16) {
    setAssign(&TAssigns::user, text16Utf8(Aname16), text16Utf8(Apath16));
}

// A system assign of the same name, hidden until now, takes effect again.
void assignsRemoveUser(MvxRef Aname16) {
    removeAssign(&TAssigns::user, text16Utf8(Aname16));
}

void assignsClearUser(void) {
    TAssigns& registry = assigns();
    std::lock_guard guard(registry.lock);
    registry.user.clear();
}

} // namespace vx::morvex
