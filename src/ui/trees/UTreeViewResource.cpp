/*
 * Turns the inventory XML of opened resource files into folders and resource entries of a tree,
 * and maps entries back to resource ids. addResource builds a file's branch detached from the
 * tree, while fill walks the XML recursively and has the virtual create methods make the entries;
 * the branch is attached if something is left in it. During that walk m_currentFile and
 * m_currentElement tell createResourceEntry which element it is serving. The way back uses the
 * pair stored in an entry, file GUID and record number, which the manager resolves to an id.
 */
#include "ui/trees/UTreeViewResource.h"

#include "core/UDBSort.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UApplication.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "ui/trees/UTreeViewOwn.h"

namespace vx {

namespace {

bool admits(const TDBSortInt* Aset, int32_t Avalue) {
    return !Aset || Aset->contains(Avalue);
}

std::string infoOrName(const TXMLTag& Aelement) {
    const std::string& info = Aelement.getParam("info");
    return info.empty() ? Aelement.getParam("name") : info;
}

void logFolderLimit(const std::string& AfileName) {
    TProcessLogInterface* log = application().processLog;
    if (!log)
        return;
    log->addLine(PROCESSLOG_WARNING, resourceText("IDS_app_resview_wrn_1", {AfileName}));
}

} // namespace

TTreeViewResourceHelper::TTreeViewResourceHelper(bool Acomplete, TResourceManager* Amanager)
    : m_complete(Acomplete), m_manager(Amanager) {}

// Needs a non-null m_manager, which addResource has ensured by then. Awarned is shared by the
// whole recursion, so a file logs one warning however many of its folders are cut short.
void TTreeViewResourceHelper::fill(TTreeViewEntry* Aentry, const TXMLTag& Aelement, const TDBSortInt* Atags,
                                   const TDBSortInt* Atypes, const std::string& AfileName, bool& Awarned) {
    for (int32_t i = 0; i < Aelement.getChildCount(); ++i) {
        // Counts entries already made, not XML elements, so filtered resources use up none of the
        // limit. With 1001 accepted children the first 1000 are kept and the next element ends the
        // loop; the return leaves this folder alone, and the caller goes on with its siblings.
        if (!m_complete && Aentry->childCount() >= resourceFolderLimit) {
            if (!Awarned)
                logFolderLimit(AfileName);
            Awarned = true;
            return;
        }
        const TXMLTag& child = *Aelement.getChildAt(i);
        std::unique_ptr<TTreeViewEntry> entry;
        if (child.m_tagid == "folder") {
            entry = createFolderEntry(child);
        } else if (child.m_tagid == "entry") {
            const TResourceId rid = child.getParam("name");
            if (!m_manager->hasResource(rid) || !admits(Atags, m_manager->getTag(rid)) ||
                !admits(Atypes, m_manager->getTyp(rid)))
                continue;
            // Set just around the call, so that createResourceEntry called from elsewhere finds
            // null and takes its text from the manager.
            m_currentElement = &child;
            entry = createResourceEntry(rid);
            m_currentElement = nullptr;
        }
        if (!entry)
            continue;
        fill(entry.get(), child, Atags, Atypes, AfileName, Awarned);
        Aentry->addChild(std::move(entry));
    }
}

TTreeViewEntry* TTreeViewResourceHelper::addResource(TTreeViewEntry* Aroot, int32_t Aresource,
                                                     const TDBSortInt* Atags, const TDBSortInt* Atypes) {
    TResforgeInventory* inventory = m_manager ? m_manager->getResourceDescription(Aresource) : nullptr;
    const TXMLTag* top = inventory ? inventory->getRoot() : nullptr;
    TResource* file = m_manager ? m_manager->getResourceFile(Aresource) : nullptr;
    if (!top || !file)
        return nullptr;
    std::string text = infoOrName(*top);
    const std::string fileName = getFileName(file->filename());
    if (text.empty())
        text = fileName;
    // Keyed by the file's id, so the file's entry can be found and removed again.
    auto entry =
        std::make_unique<TTreeViewEntry>(0, text, m_manager->getResource(Aresource)->id(), 0, nullptr);
    entry->imageindex = 1;
    entry->expanded = true;
    entry->style = fsBold;
    bool warned = false;
    m_currentFile = Aresource;
    fill(entry.get(), *top, Atags, Atypes, fileName, warned);
    // Files count from 1, so 0 matches none in createResourceEntry.
    m_currentFile = 0;
    // fill adds folders even when the filters leave nothing in them. They have to go before the
    // test below, or a file holding just empty folders would still show up.
    entry->deleteEmtyEntries(0, false);
    if (!entry->hasChildren())
        return nullptr;
    return Aroot->addChild(std::move(entry));
}

// --- the tree control's side --------------------------------------------------------------

TTreeViewResource::TTreeViewResource(TTreeViewOwn* Atv, bool Acomplete, TResourceManager* Amanager)
    : TTreeViewResourceHelper(Acomplete, Amanager ? Amanager : getResourceManager()), m_tv(Atv) {}

TTreeViewEntry* TTreeViewResource::root() const {
    return m_tv->root();
}

TTreeViewEntry* TTreeViewResource::selected() const {
    return m_tv->selected();
}

void TTreeViewResource::createTree(const TDBSortInt* Atags, const TDBSortInt* Atypes) {
    if (!m_manager)
        return;
    for (int32_t i = 1; i <= m_manager->getResourceCount(); ++i)
        addResource(i, Atags, Atypes);
}

TTreeViewEntry* TTreeViewResource::addResource(int32_t Aresource, const TDBSortInt* Atags,
                                               const TDBSortInt* Atypes) {
    return TTreeViewResourceHelper::addResource(m_tv->root(), Aresource, Atags, Atypes);
}

void TTreeViewResource::deleteResource(const TGUID& Aresid) {
    // Backwards, because deleting child i shifts the later ones down. Resource entries carry a
    // file GUID too, but they go with their top-level entry, so one level is enough.
    for (int32_t i = root()->childCount() - 1; i >= 0; --i)
        if (root()->child(i)->tagid() == Aresid)
            m_tv->deleteChild(root(), i, false);
}

// An empty id skips the walk and leaves found null, which clears the selection. Otherwise the
// first match in the iterator's order wins.
void TTreeViewResource::select(const std::string& Aresid) {
    TTreeViewEntry* found = nullptr;
    if (!Aresid.empty()) {
        TTreeViewEntryIterator it(root());
        for (bool ok = it.setFirst(); ok && !found; ok = it.getNext())
            if (isResourceObject(it.current()) && getResourceIdRId(it.current()) == Aresid)
                found = it.current();
    }
    m_tv->resetSelected(found, false, true, false);
    m_tv->showSelected(false);
}

bool TTreeViewResource::isResourceObject(const TTreeViewEntry* Aentry) {
    // A file's own entry has the GUID but tag 0, so the tag test is what tells it from a resource.
    return Aentry && !(Aentry->tagid() == GUID_NULL) && Aentry->tag >= 1;
}

// The id is not kept in the entry but read from the record on each call, so the result is empty
// once the manager no longer finds that file or record.
TResourceId TTreeViewResource::getResourceIdRId(const TTreeViewEntry* Aentry) const {
    if (!isResourceObject(Aentry) || !m_manager)
        return {};
    TResourceManagerResource* resource = m_manager->search(Aentry->tagid());
    TResourceData record;
    return resource && resource->resource().getRecord(Aentry->tag, record) ? TResourceId(record.id())
                                                                           : TResourceId();
}

// The entry stores the GUID of the file that find reports, which need not be the file whose
// inventory is being read.
std::unique_ptr<TTreeViewEntry> TTreeViewResource::createResourceEntry(const TResourceId& Arid) {
    int32_t file = 0;
    int32_t record = 0;
    if (!m_manager || !m_manager->find(Arid, file, record))
        return nullptr;
    int32_t typ;
    switch (m_manager->getTyp(Arid)) {
    case RES_TYPE_OBJECT:
        typ = 1;
        break;
    case RES_TYPE_OBJECTNODE:
        typ = 2;
        break;
    case RES_TYPE_SCENENODE:
        typ = 4;
        break;
    default:
        typ = 3;
        break;
    }
    // The element being read describes an entry of its own file; anything else is looked
    // up through the manager, which searches the inventories.
    const bool own = m_currentElement && file == m_currentFile && m_currentElement->getParam("name") == Arid;
    return std::make_unique<TTreeViewEntry>(
        typ, own ? infoOrName(*m_currentElement) : m_manager->getDescription(Arid, 0),
        m_manager->getResource(file)->id(), record, nullptr);
}

std::unique_ptr<TTreeViewEntry> TTreeViewResource::createFolderEntry(const TXMLTag& Axmltag) {
    return std::make_unique<TTreeViewEntry>(0, infoOrName(Axmltag), 0, nullptr);
}

} // namespace vx
