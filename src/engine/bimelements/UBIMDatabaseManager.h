#pragma once

// The BIM storages the program has open ("_bim.db" files), kept by one manager per process:
// opened or created one by one, from a folder or beside resource files, saved, one of them
// the default for new objects, and searched together for objects.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBAbstract.h"
#include "engine/bim/UMorvexBIM.h"

namespace vx {

// One open storage. The record owns the wrapper (a raw pointer, since the record array
// moves records as bytes); the array releases it.
struct TDBBIMStoragesData {
    TBIMStorageManager* m_storage;
    bool m_rebuild;

    void init(std::unique_ptr<TBIMStorageManager> Astorage, bool Arebuild);
    void done();
    void setRebuild(bool Arebuild) { m_rebuild = Arebuild; }
};

// The open storages in the order they were added.
class TDBBIMStorages : public TDBAbstract {
public:
    TDBBIMStorages() : TDBAbstract(sizeof(TDBBIMStoragesData), 8) {}
    ~TDBBIMStorages() override;

    void resetItem(void* Aitem) override;

    TBIMStorageManager* add(std::unique_ptr<TBIMStorageManager> Astorage, bool Arebuild);
    // Removes (and destroys) the record of this very wrapper.
    void remove(const TBIMStorageManager* Astorage);
    // 1-based index of the record holding this very wrapper; 0 when none.
    int32_t search(const TBIMStorageManager* Astorage) const;
    void setRebuild(const TBIMStorageManager* Astorage);
    TDBBIMStoragesData& getItemData(int32_t Aind) { return *static_cast<TDBBIMStoragesData*>(getItem(Aind)); }
    const TDBBIMStoragesData& getItemData(int32_t Aind) const {
        return *static_cast<const TDBBIMStoragesData*>(getItem(Aind));
    }
};

class TBIMDatabaseManager {
public:
    TBIMDatabaseManager() = default;
    // Saves every storage, then releases them.
    ~TBIMDatabaseManager();
    TBIMDatabaseManager(const TBIMDatabaseManager&) = delete;
    TBIMDatabaseManager& operator=(const TBIMDatabaseManager&) = delete;

    // The process's manager: null before open and after close.
    static TBIMDatabaseManager* get();
    // A new empty manager becomes the process's one (a previous one is closed first).
    static void openBIMDatabaseManager();
    static void closeBIMDatabaseManager();
    // "dir/project.vxpm" gives "dir/project_bim.db"; without extension "_bim.db" is appended.
    static std::string makeBIMDatabaseFilename(const std::string& Afilename);
    // Apath (with a separator added; empty stays empty) followed by Afilename.
    static std::string combineBIMDatabaseFilename(const std::string& Apath, const std::string& Afilename);

    int32_t getStorageCount() const { return m_storages.maxind(); }
    bool hasStorages() const { return m_storages.hasData(); }
    // 1-based; null outside the list.
    TBIMStorageManager* getStorage(int32_t Aind) const;

    TBIMStorageManager* add(std::unique_ptr<TBIMStorageManager> Astorage);
    // The storage of Afilename, opened or created; one already open is returned as it is
    // (with a warning when AshowErrorDuplicate) and filexists left alone. Null when the file
    // cannot be opened as a storage.
    TBIMStorageManager* add(const std::string& Afilename, bool& filexists, bool AshowErrorDuplicate);
    TBIMStorageManager* search(const std::string& Afilename) const;
    TBIMStorageManager* search(const TBIMStorage& Astorage) const;
    TBIMStorageManager* searchAndAdd(const std::string& Afilename);

    // Closes a storage, saving it first when Awrite; the variable is set to null.
    void remove(TBIMStorageManager*& storage, bool Awrite);
    void remove(const std::string& Afilename, bool Awrite);
    // remove, then deletes the file and its inventory file ("x_bim.db": "x_bim.inv.stream").
    void deleteStorage(const std::string& Afilename, bool Awrite);

    // Adds every "*.db" file of the folder (not its subfolders) not yet open.
    void scan(const std::string& Apath);
    // The storage beside a resource file ("out.res": "out_bim.db"); a numbered resource file
    // ("out_3.res", "out_12.res") falls back to the storage of its unnumbered name.
    void addFromResource(const std::string& Afilename);
    // addFromResource for every file of the program's resource manager opened with the
    // manager tag Atag, in the manager's order.
    void scanFromResources(int32_t Atag);
    void deleteFromResource(const std::string& Afilename, bool Awrite);

    void setRebuild(const TBIMStorageManager* Astorage) { m_storages.setRebuild(Astorage); }
    bool getRebuild(int32_t Aind) const;

    // "user_bim.db" in the user's data folder.
    TBIMStorageManager* getUserDefinedStorage();

    bool hasDefaultStorage() const { return m_defaultStorage != nullptr; }
    TBIMStorageManager* getDefaultStorage() const { return m_defaultStorage; }
    void setDefaultStorage(TBIMStorageManager* Astorage) { m_defaultStorage = Astorage; }

    // Saves every storage; results are not looked at.
    void write();
    // write, then closes every storage; no default remains.
    void reset();

    // Look-ups through the storages in order; the first hit wins. Objects are new wrappers.
    bool hasBIMObject(const TGUID& AobjectId) const;
    std::unique_ptr<TBIMObject> TryGetBIMObject(const TGUID& AobjectId) const;
    std::unique_ptr<TBIMObject> TryGetBIMObjectbyBIMId(const TGUID& AbimId) const;
    std::unique_ptr<TBIMObject> TryGetObjectByFamilyIDAndName(TBIM_FAMILY Afamily,
                                                              const std::string& Aname) const;
    // Found objects are emptied when Aclear; missing ones are made in Astorage (none without it).
    std::unique_ptr<TBIMObject> TryGetOrCreateBIMObject(const TGUID& AobjectId, TBIMStorageManager* Astorage,
                                                        bool Aclear);
    std::unique_ptr<TBIMObject> TryGetOrCreateBIMObjectDefault(const TGUID& AobjectId, bool Aclear);
    std::unique_ptr<TBIMObject> TryGetOrCreateObjectByFamilyIDAndName(TBIM_FAMILY Afamily,
                                                                      const std::string& Aname,
                                                                      TBIMStorageManager* Astorage,
                                                                      bool Aclear);
    std::unique_ptr<TBIMObject> TryGetOrCreateFirstBIMObject_ProjectRange(double AstationFrom,
                                                                          double AstationTo);

private:
    TDBBIMStorages m_storages;
    TBIMStorageManager* m_defaultStorage = nullptr;
};

} // namespace vx
