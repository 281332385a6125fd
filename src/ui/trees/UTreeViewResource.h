#pragma once

// The inventories of the opened resource files as tree entries, filtered by resource tags
// and types, and the tree control that maps its entries back to resource ids.

#include "resources/UResource.h"
#include "ui/trees/UTreeViewEntry.h"

#include <memory>
#include <string>

namespace vx {

class TDBSortInt;
class TResourceManager;
class TTreeViewOwn;
class TXMLTag;

// Without Acomplete a folder shows at most this many entries.
inline constexpr int32_t resourceFolderLimit = 1000;

class TTreeViewResourceHelper {
public:
    explicit TTreeViewResourceHelper(bool Acomplete, TResourceManager* Amanager);
    virtual ~TTreeViewResourceHelper() = default;

    // Show every entry of a folder.
    bool complete() const { return m_complete; }
    TResourceManager* manager() const { return m_manager; }

    // The entry of the resource file at Aresource (1-based in the manager) with its
    // inventory below, appended to Aroot; null when the file has no inventory or nothing
    // in it passes the filters (null sets admit everything).
    TTreeViewEntry* addResource(TTreeViewEntry* Aroot, int32_t Aresource, const TDBSortInt* Atags,
                                const TDBSortInt* Atypes);

    virtual std::unique_ptr<TTreeViewEntry> createResourceEntry(const TResourceId& Arid) = 0;
    virtual std::unique_ptr<TTreeViewEntry> createFolderEntry(const TXMLTag& Axmltag) = 0;

protected:
    bool m_complete;
    TResourceManager* m_manager;
    // While addResource reads an inventory: the file (1-based) and the "entry" element
    // whose entry is being made, so that its text needs no search through the inventory.
    int32_t m_currentFile = 0;
    const TXMLTag* m_currentElement = nullptr;

private:
    void fill(TTreeViewEntry* Aentry, const TXMLTag& Aelement, const TDBSortInt* Atags,
              const TDBSortInt* Atypes, const std::string& AfileName, bool& Awarned);
};

// Entries of resource objects carry their file's id as GUID tag and their record number in
// that file as tag.
class TTreeViewResource : public TTreeViewResourceHelper {
public:
    // The program's resource manager unless another is given.
    TTreeViewResource(TTreeViewOwn* Atv, bool Acomplete, TResourceManager* Amanager = nullptr);

    TTreeViewOwn* control() const { return m_tv; }
    TTreeViewEntry* root() const;
    TTreeViewEntry* selected() const;

    void createTree(const TDBSortInt* Atypes) { createTree(nullptr, Atypes); }
    // One entry per opened resource file, in the manager's order.
    void createTree(const TDBSortInt* Atags, const TDBSortInt* Atypes);
    TTreeViewEntry* addResource(int32_t Aresource, const TDBSortInt* Atags, const TDBSortInt* Atypes);
    // Removes the top-level entries of the file with that id.
    void deleteResource(const TGUID& Aresid);
    // Focuses the entry of that resource id and scrolls it into view; clears the selection
    // when there is none.
    void select(const std::string& Aresid);

    static bool isResourceObject(const TTreeViewEntry* Aentry);
    TResourceId getResourceIdRId(const TTreeViewEntry* Aentry) const;
    std::string getResourceId(const TTreeViewEntry* Aentry) const { return getResourceIdRId(Aentry); }

    std::unique_ptr<TTreeViewEntry> createResourceEntry(const TResourceId& Arid) override;
    std::unique_ptr<TTreeViewEntry> createFolderEntry(const TXMLTag& Axmltag) override;

private:
    TTreeViewOwn* m_tv;
};

} // namespace vx
