/*
 * Keeps the BIM storages that the program has open in one list, behind a single global manager
 * that is opened, fetched and closed through static functions. Storages come in by file name, by
 * folder scan or by way of the resource files they belong to, and a file is looked up first so
 * that it is not opened twice. The list owns the storage managers; callers get plain pointers that
 * are valid until the storage is removed or the list is reset. Object lookups ask the storages in
 * list order and return the first hit. Storages are saved before the list is reset and when the
 * manager is destroyed.
 */
#include "engine/bimelements/UBIMDatabaseManager.h"

#include <filesystem>

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/UApplicationStartup.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/bimelements/ULocationConversions.h"
#include "engine/binding/values.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// Null until openBIMDatabaseManager has run and again after closing, so callers of get() have to
// expect null.
std::unique_ptr<TBIMDatabaseManager> g_manager;

constexpr std::string_view BIM_DATABASE_SUFFIX = "_bim.db";
constexpr std::string_view RESOURCE_EXT = ".res";

// The name under which a storage file is compared: absolute, "/" between folders. Linux
// file names differ by case, so the case is kept.
std::string comparableName(const std::string& Afilename) {
    std::string name = Afilename;
    // Done before the name is made absolute, so "a\b.db" and "a/b.db" end up as the same name.
    replaceChar(name, '\\', '/');
    return getFullFileName(name);
}

// An empty text counts as all digits; the caller makes sure there is at least one character.
bool allDigits(std::string_view Atext) {
    for (const char c : Atext)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// Ownership passes to a plain pointer, so copying the record does not copy the manager. Only
// done() deletes it, and it must run for just one of the copies.
void TDBBIMStoragesData::init(std::unique_ptr<TBIMStorageManager> Astorage, bool Arebuild) {
    m_storage = Astorage.release();
    m_rebuild = Arebuild;
}

void TDBBIMStoragesData::done() {
    delete m_storage;
    // With the pointer cleared, a second done() deletes null, which has no effect.
    m_storage = nullptr;
}

TDBBIMStorages::~TDBBIMStorages() {
    // Called here because a base class destructor could no longer reach the resetItem of this
    // class.
    reset();
}

void TDBBIMStorages::resetItem(void* Aitem) {
    // The list knows its items only as untyped memory; the pointer must lead to a
    // TDBBIMStoragesData.
    static_cast<TDBBIMStoragesData*>(Aitem)->done();
}

TBIMStorageManager* TDBBIMStorages::add(std::unique_ptr<TBIMStorageManager> Astorage, bool Arebuild) {
    TDBBIMStoragesData data{};
    data.init(std::move(Astorage), Arebuild);
    // The local record ends with this function, so the list has to hold its own copy. The pointer
    // returned is only lent, and the list's item is the owner.
    addItem(&data);
    return data.m_storage;
}

void TDBBIMStorages::remove(const TBIMStorageManager* Astorage) {
    if (const int32_t ind = search(Astorage); ind > 0)
        deleteItem(ind);
}

// Compares addresses, not files. Items count from 1, which leaves 0 free to mean "not found", and
// the callers test for that before they use the index.
int32_t TDBBIMStorages::search(const TBIMStorageManager* Astorage) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i).m_storage == Astorage)
            return i;
    return 0;
}

void TDBBIMStorages::setRebuild(const TBIMStorageManager* Astorage) {
    if (const int32_t ind = search(Astorage); ind > 0)
        getItemData(ind).setRebuild(true);
}

TBIMDatabaseManager::~TBIMDatabaseManager() {
    // Saves while the list still exists; the members, and with them the storages, are destroyed
    // only after this body.
    write();
}

TBIMDatabaseManager* TBIMDatabaseManager::get() {
    return g_manager.get();
}

void TBIMDatabaseManager::openBIMDatabaseManager() {
    // A manager already open is saved and destroyed first, so pointers to its storages are invalid
    // afterwards.
    closeBIMDatabaseManager();
    g_manager = std::make_unique<TBIMDatabaseManager>();
}

void TBIMDatabaseManager::closeBIMDatabaseManager() {
    // The reference is cleared before the manager goes, so nothing reaches a half-destroyed one.
    std::unique_ptr<TBIMDatabaseManager> closing = std::move(g_manager);
    closing.reset();
}

// Replaces the extension by the suffix: "road.res" becomes "road_bim.db".
std::string TBIMDatabaseManager::makeBIMDatabaseFilename(const std::string& Afilename) {
    return removeFileExt(Afilename) + std::string(BIM_DATABASE_SUFFIX);
}

std::string TBIMDatabaseManager::combineBIMDatabaseFilename(const std::string& Apath,
                                                            const std::string& Afilename) {
    return includeBackslash(Apath) + Afilename;
}

// The index counts from 1; one outside the list gives null.
TBIMStorageManager* TBIMDatabaseManager::getStorage(int32_t Aind) const {
    return m_storages.checkIndex(Aind) ? m_storages.getItemData(Aind).m_storage : nullptr;
}

TBIMStorageManager* TBIMDatabaseManager::add(std::unique_ptr<TBIMStorageManager> Astorage) {
    // Null never enters the list, which is why the loops below use m_storage without a check.
    if (!Astorage)
        return nullptr;
    return m_storages.add(std::move(Astorage), false);
}

// A file that is already open gives the existing manager and leaves filexists as the caller set
// it. A file the factory refuses gives null and adds nothing.
TBIMStorageManager* TBIMDatabaseManager::add(const std::string& Afilename, bool& filexists,
                                             bool AshowErrorDuplicate) {
    if (TBIMStorageManager* found = search(Afilename)) {
        if (AshowErrorDuplicate) {
            if (TProcessLogInterface* log = getBIMProcessLog()) {
                const std::string reason = getErrorText(RESULT_ALREADY_OPEN);
                log->addWarning(resourceText(TEXT_DUPLICATE_STORAGE, {Afilename, reason}));
            }
        }
        return found;
    }
    // Opened under the normalized name, so a later search compares like with like.
    const TLocation location(comparableName(Afilename));
    auto storage = TBIMStorageManager::Factory::Get(filexists, &location);
    if (!storage)
        return nullptr;
    return m_storages.add(std::move(storage), false);
}

TBIMStorageManager* TBIMDatabaseManager::search(const std::string& Afilename) const {
    const std::string wanted = comparableName(Afilename);
    for (int32_t i = 1; i <= m_storages.maxind(); ++i) {
        TBIMStorageManager* storage = m_storages.getItemData(i).m_storage;
        auto location = storage->GetLocation();
        // A temporary storage has no location and can never match a file name.
        if (location && comparableName(locationSerializedText(*location)) == wanted)
            return storage;
    }
    return nullptr;
}

TBIMStorageManager* TBIMDatabaseManager::search(const TBIMStorage& Astorage) const {
    for (int32_t i = 1; i <= m_storages.maxind(); ++i) {
        TBIMStorageManager* storage = m_storages.getItemData(i).m_storage;
        auto engineStorage = storage->GetStorage();
        // GetStorage returns a wrapper, so the engine objects behind the wrappers are compared
        // instead of their addresses.
        if (engineStorage && engineStorage->IsEqualTo(Astorage))
            return storage;
    }
    return nullptr;
}

// Opens the file if needed, but does not tell the caller whether it existed before.
TBIMStorageManager* TBIMDatabaseManager::searchAndAdd(const std::string& Afilename) {
    if (TBIMStorageManager* found = search(Afilename))
        return found;
    bool filexists = false;
    return add(Afilename, filexists, true);
}

// Closes the storage and deletes its manager. The caller's pointer is set to null; other copies of
// it are invalid from then on.
void TBIMDatabaseManager::remove(TBIMStorageManager*& storage, bool Awrite) {
    if (!storage)
        return;
    if (Awrite)
        storage->TrySave();
    // The default is only a second pointer to an item of the list, so it has to be cleared before
    // that item is deleted.
    if (storage == m_defaultStorage)
        m_defaultStorage = nullptr;
    m_storages.remove(storage);
    storage = nullptr;
}

void TBIMDatabaseManager::remove(const std::string& Afilename, bool Awrite) {
    // A name that is not open gives null, which the other overload ignores.
    TBIMStorageManager* storage = search(Afilename);
    remove(storage, Awrite);
}

void TBIMDatabaseManager::deleteStorage(const std::string& Afilename, bool Awrite) {
    // The storage is closed before its file is deleted. If it was not open, this does nothing and
    // the files are deleted all the same.
    remove(Afilename, Awrite);
    fileDeleteRetry(Afilename);
    // The companion file has the same name with another ending: "road_bim.db" goes with
    // "road_bim.inv.stream".
    fileDeleteRetry(changeFileExt(Afilename, ".inv.stream"));
}

void TBIMDatabaseManager::scan(const std::string& Apath) {
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception. Subfolders are not entered, and an empty path means the current folder.
    for (const auto& entry : std::filesystem::directory_iterator(Apath.empty() ? "." : Apath, error)) {
        // Takes any regular file ending in ".db", not just "_bim.db"; the comparison is
        // case-sensitive.
        if (!entry.is_regular_file(error) || entry.path().extension() != ".db")
            continue;
        const std::string filename = entry.path().string();
        if (!search(filename)) {
            bool filexists = false;
            add(filename, filexists, false);
        }
    }
}

void TBIMDatabaseManager::addFromResource(const std::string& Afilename) {
    const std::string candidate = makeBIMDatabaseFilename(Afilename);
    // Checked first because add would create a missing file, and a resource without a storage
    // should not get one here.
    if (fileExists(candidate)) {
        bool filexists = false;
        add(candidate, filexists, false);
        return;
    }
    // A numbered resource file ("name_N.res") shares the storage of "name.res". Any number
    // of digits is taken as the number; a single other character after "_" as well.
    const std::string name = getFileName(Afilename);
    const size_t resPos = name.find(RESOURCE_EXT);
    if (resPos == std::string::npos)
        return;
    const size_t underscore = name.rfind('_', resPos);
    // Stops if there is no underscore, if nothing would be left before it, or if nothing stands
    // between it and ".res".
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 >= resPos)
        return;
    // For "road_12.res" the underscore is at 4 and ".res" at 7, so two characters from position 5
    // are taken: "12".
    const std::string_view number = std::string_view(name).substr(underscore + 1, resPos - underscore - 1);
    if (number.size() != 1 && !allDigits(number))
        return;
    // Tries again with the number removed, so "road_12.res" leads to "road_bim.db". The name gets
    // shorter with each call, so the recursion ends; "road_2_1.res" goes through "road_2.res" to
    // "road.res".
    addFromResource(getFilePath(Afilename) + name.substr(0, underscore) + std::string(RESOURCE_EXT));
}

void TBIMDatabaseManager::scanFromResources(int32_t Atag) {
    const TResourceManager* resources = getResourceManager();
    if (!resources)
        return;
    // Resources count from 1 as well; only those carrying the given tag are looked at.
    for (int32_t i = 1; i <= resources->getResourceCount(); ++i) {
        const TResourceManagerResource* resource = resources->getResource(i);
        if (resource->tag() == Atag)
            addFromResource(resource->resource().filename());
    }
}

void TBIMDatabaseManager::deleteFromResource(const std::string& Afilename, bool Awrite) {
    // Closes the storage but leaves its file on disk. The number is not removed here, so
    // "road_2.res" does not close the "road_bim.db" it may share with others.
    remove(makeBIMDatabaseFilename(Afilename), Awrite);
}

bool TBIMDatabaseManager::getRebuild(int32_t Aind) const {
    return m_storages.checkIndex(Aind) && m_storages.getItemData(Aind).m_rebuild;
}

TBIMStorageManager* TBIMDatabaseManager::getUserDefinedStorage() {
    // The first call opens or creates the user's storage, and later calls find it in the list.
    return searchAndAdd(
        combineBIMDatabaseFilename(getAppDataFolder(), "user" + std::string(BIM_DATABASE_SUFFIX)));
}

void TBIMDatabaseManager::write() {
    for (int32_t i = 1; i <= m_storages.maxind(); ++i)
        m_storages.getItemData(i).m_storage->TrySave();
}

void TBIMDatabaseManager::reset() {
    write();
    // Cleared before the list deletes the storage it points to. The manager itself can be used
    // further.
    m_defaultStorage = nullptr;
    m_storages.reset();
}

bool TBIMDatabaseManager::hasBIMObject(const TGUID& AobjectId) const {
    for (int32_t i = 1; i <= m_storages.maxind(); ++i)
        if (m_storages.getItemData(i).m_storage->HasBIMObject(AobjectId))
            return true;
    return false;
}

// If several storages hold the GUID, the one added first wins.
std::unique_ptr<TBIMObject> TBIMDatabaseManager::TryGetBIMObject(const TGUID& AobjectId) const {
    for (int32_t i = 1; i <= m_storages.maxind(); ++i)
        if (auto found = m_storages.getItemData(i).m_storage->TryGetBIMObject(AobjectId))
            return found;
    return nullptr;
}

// Looks up the ID the storage gives its objects (GetID), not the GUID passed to CreateBIMObject.
std::unique_ptr<TBIMObject> TBIMDatabaseManager::TryGetBIMObjectbyBIMId(const TGUID& AbimId) const {
    for (int32_t i = 1; i <= m_storages.maxind(); ++i) {
        auto storage = m_storages.getItemData(i).m_storage->GetStorage();
        if (auto found = storage ? storage->TryGetObjectByID(AbimId) : nullptr)
            return found;
    }
    return nullptr;
}

std::unique_ptr<TBIMObject>
TBIMDatabaseManager::TryGetObjectByFamilyIDAndName(TBIM_FAMILY Afamily, const std::string& Aname) const {
    for (int32_t i = 1; i <= m_storages.maxind(); ++i) {
        auto storage = m_storages.getItemData(i).m_storage->GetStorage();
        if (auto found = storage ? storage->TryGetObjectByFamilyIDAndName(Afamily, Aname) : nullptr)
            return found;
    }
    return nullptr;
}

std::unique_ptr<TBIMObject> TBIMDatabaseManager::TryGetOrCreateBIMObject(const TGUID& AobjectId,
                                                                         TBIMStorageManager* Astorage,
                                                                         bool Aclear) {
    // All open storages are searched first, so the object returned may belong to another storage
    // than Astorage, which only says where a new one is created. Aclear empties only an object
    // that was found.
    if (auto found = TryGetBIMObject(AobjectId)) {
        if (Aclear)
            found->TryRemoveAllValues();
        return found;
    }
    return Astorage ? Astorage->CreateBIMObject(AobjectId) : nullptr;
}

std::unique_ptr<TBIMObject> TBIMDatabaseManager::TryGetOrCreateBIMObjectDefault(const TGUID& AobjectId,
                                                                                bool Aclear) {
    // Without a default storage, existing objects are still found, but none is created and the
    // result is null.
    return TryGetOrCreateBIMObject(AobjectId, m_defaultStorage, Aclear);
}

std::unique_ptr<TBIMObject>
TBIMDatabaseManager::TryGetOrCreateObjectByFamilyIDAndName(TBIM_FAMILY Afamily, const std::string& Aname,
                                                           TBIMStorageManager* Astorage, bool Aclear) {
    // Family and name take the place of the GUID; the search order and the use of Astorage and
    // Aclear are the same.
    if (auto found = TryGetObjectByFamilyIDAndName(Afamily, Aname)) {
        if (Aclear)
            found->TryRemoveAllValues();
        return found;
    }
    if (!Astorage)
        return nullptr;
    auto storage = Astorage->GetStorage();
    return storage ? storage->CreateObject(Afamily, Aname) : nullptr;
}

std::unique_ptr<TBIMObject>
TBIMDatabaseManager::TryGetOrCreateFirstBIMObject_ProjectRange(double AstationFrom, double AstationTo) {
    // Each storage may find or create the object itself, so a later one is asked only when those
    // before it gave null. With no storage open the result is null.
    for (int32_t i = 1; i <= m_storages.maxind(); ++i) {
        auto storage = m_storages.getItemData(i).m_storage->GetStorage();
        if (auto found = storage
                             ? storage->TryGetOrCreateFirstBIMObject_ProjectRange(AstationFrom, AstationTo)
                             : nullptr)
            return found;
    }
    return nullptr;
}

} // namespace vx
