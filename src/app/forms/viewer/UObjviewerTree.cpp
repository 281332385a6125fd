/*
 * Keeps the object viewer's source list and its tree control in step, linking them only by the id
 * that an entry and its source share. Adding a file creates both sides. Removal works on the
 * sources or resource files first and then prunes entries whose id no longer leads to a source.
 * Saving and loading cover the opened resource files, the sources and the tree; loading must
 * follow that order, since a resource source is valid only while its file is open.
 */
#include "app/forms/viewer/UObjviewerTree.h"

#include <utility>

#include "core/UDBSort.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TObjviewerTree, TObject)

TObjviewerTree::TObjviewerTree(TTreeViewOwn* Atree)
    : m_tree(Atree), m_sources(std::make_unique<TObjviewerSources>()) {}

TObjviewerTree::~TObjviewerTree() = default;

TTreeViewEntry* TObjviewerTree::getRoot() const {
    return m_tree->root();
}

void TObjviewerTree::invalidate() {
    m_tree->update();
}

void TObjviewerTree::reset() {
    m_tree->reset();
}

void TObjviewerTree::select(TTreeViewEntry* Aentry) {
    m_tree->setSelected(Aentry, false, true, false);
}

void TObjviewerTree::addResource(TResourceManagerResource* Aresource, bool Aselect) {
    // The helper adds a source to m_sources for each resource entry it creates, so the list grows
    // while the tree is filled.
    TObjviewerSourceResHelper helper(m_sources.get());
    TResourceManager* manager = helper.manager();
    // Resource positions count from 1; 0 means that there is no manager, no resource or no such
    // file in the manager, and nothing is added.
    const int32_t index = manager && Aresource ? manager->getIndex(Aresource) : 0;
    TTreeViewEntry* folder = nullptr;
    if (index > 0) {
        // Limits the entries to the four types a source can turn into a node. The local pointer
        // owns the filter for the duration of the call.
        const std::unique_ptr<TDBSortInt> types = TResource::makeTypes(
            {RES_TYPE_OBJECT, RES_TYPE_OBJECTGROUP, RES_TYPE_OBJECTNODE, RES_TYPE_SCENENODE});
        folder = helper.addResource(getRoot(), index, nullptr, types.get());
    }
    if (Aselect)
        select(folder);
    invalidate();
}

void TObjviewerTree::addResourceFile(const std::string& Aresourcefile, bool Aselect) {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    const int32_t index =
        manager->add(getFullFileName(Aresourcefile), 0, true, true, OBJVIEWER_RESOURCE_TAG, -1);
    // An index outside 1 to the resource count means that there is nothing to add, and the tree
    // stays unchanged.
    if (index >= 1 && index <= manager->getResourceCount())
        addResource(manager->getResource(index), Aselect);
}

void TObjviewerTree::addResourceFileToManager(const std::string& Aresourcefile) {
    if (TResourceManager* manager = getResourceManager())
        manager->add(getFullFileName(Aresourcefile), 0, true, true, OBJVIEWER_RESOURCE_TAG, -1);
}

void TObjviewerTree::deleteResources() {
    // Closing comes first: only then do the resource sources of these files fail validation and
    // get dropped with their entries.
    if (TResourceManager* manager = getResourceManager())
        manager->deleteResources(OBJVIEWER_RESOURCE_TAG);
    deleteInvalid();
}

void TObjviewerTree::loadDefault() {
    if (TResourceManager* manager = getResourceManager())
        manager->add(OBJVIEWER_DEFAULT_RESOURCES, 0, false, false, OBJVIEWER_RESOURCE_TAG, -1);
}

void TObjviewerTree::addFileSource(std::unique_ptr<TObjviewerSourceFile> Asource, bool Aselect) {
    // The name and id are read before the move below, which leaves Asource null. The file is not
    // validated here, so an entry for a missing file stays until the next deleteInvalid.
    TTreeViewEntry* entry = getRoot()->addChild(
        std::make_unique<TTreeViewEntry>(1, Asource->getName(false), Asource->id(), nullptr));
    m_sources->addSource(std::move(Asource));
    if (Aselect)
        select(entry);
    invalidate();
}

void TObjviewerTree::addObjectFile(const std::string& Aobjectfile, bool Aselect) {
    addFileSource(std::make_unique<TObjviewerSourceObjfile>(Aobjectfile), Aselect);
}

void TObjviewerTree::addSceneStreamFile(const std::string& Aobjectfile, bool Aselect) {
    addFileSource(std::make_unique<TObjviewerSourceSceneStream>(Aobjectfile), Aselect);
}

void TObjviewerTree::deleteSource(TObjviewerSourceInterface* Asource) {
    // The list owns the source, so Asource must not be used after this. The entry is found by its
    // now unknown id, and other sources that lost their data go in the same pass.
    m_sources->deleteSource(Asource);
    deleteInvalid();
}

void TObjviewerTree::save(TXMLTag& Axmltag) const {
    TXMLTag* resources = Axmltag.getChild("resources", true);
    // Only files with the viewer's tag are stored, by their path relative to the program folder;
    // files opened by others are passed over.
    if (TResourceManager* manager = getResourceManager())
        for (int32_t i = 1; i <= manager->getResourceCount(); ++i)
            if (manager->getResource(i)->tag() == OBJVIEWER_RESOURCE_TAG)
                resources->newChild("res")->setParam(
                    "name",
                    getRelativePath(manager->getResourceFile(i)->filename(), application().programFolder));
    m_sources->save(*Axmltag.getChild("sources", true));
    TTreeViewOwnHelper(OBJVIEWER_TREE_PARAMS, false).save(*m_tree, Axmltag.getChild("tree", true));
}

void TObjviewerTree::load(TXMLTag& Axmltag) {
    TResourceManager* manager = getResourceManager();
    if (const TXMLTag* resources = Axmltag.getChild("resources", false); resources && manager)
        for (int32_t i = 0; i < resources->getChildCount(); ++i) {
            // Tag children count from 0, unlike the resources of the manager. Other elements and
            // empty names are skipped.
            const TXMLTag* res = resources->getChildAt(i);
            const std::string& name = res->getParam("name");
            if (res->m_tagid == "res" && !name.empty())
                manager->add(name, 0, true, true, OBJVIEWER_RESOURCE_TAG, -1);
        }
    // Loading appends, so without the reset the old sources would stay beside the stored ones.
    m_sources->reset();
    if (const TXMLTag* sources = Axmltag.getChild("sources", false))
        m_sources->load(*sources);
    TTreeViewOwnHelper(OBJVIEWER_TREE_PARAMS, false).load(*m_tree, Axmltag.getChild("tree", true));
    // Runs after the files are open and the tree is filled; earlier, it would drop resource
    // sources that are about to become valid.
    deleteInvalid();
    // The tree state keeps folder names but no item texts, so these are taken from the sources
    // again.
    renameEntries(getRoot());
    invalidate();
}

TObjviewerSourceInterface* TObjviewerTree::getSource(const TTreeViewEntry* Aentry) const {
    if (!Aentry || Aentry->tagid() == GUID_NULL)
        return nullptr;
    // An unknown id gives index 0, for which the list must return null.
    return m_sources->getSource(m_sources->search(Aentry->tagid()));
}

TObjviewerSourceInterface* TObjviewerTree::getSelectedSource() const {
    return getSource(m_tree->selected());
}

void TObjviewerTree::deleteInvalid() {
    // Sources go first, because the pruning recognises a dead entry by its failed lookup.
    m_sources->deleteInvalid();
    deleteEntriesWithoutSource(getRoot());
    invalidate();
}

void TObjviewerTree::deleteEntriesWithoutSource(TTreeViewEntry* Aentry) {
    // Runs backwards so that a deletion does not shift children still to be visited: removing
    // child 2 leaves 0 and 1 in place.
    for (int32_t i = Aentry->childCount() - 1; i >= 0; --i) {
        TTreeViewEntry* child = Aentry->child(i);
        if (child->typ != 0) {
            if (getSource(child))
                deleteEntriesWithoutSource(child);
            else
                m_tree->deleteChild(child, false);
        } else {
            // The folder's content is pruned before the folder is judged, so nested folders
            // collapse in one pass: if A holds only B and B only a dead item, the item, B and A
            // all go. Folders that were empty before go too, but Aentry itself stays.
            deleteEntriesWithoutSource(child);
            if (!child->hasChildren())
                m_tree->deleteChild(child, false);
        }
    }
}

void TObjviewerTree::renameEntries(TTreeViewEntry* Aentry) {
    for (int32_t i = Aentry->childCount() - 1; i >= 0; --i) {
        TTreeViewEntry* child = Aentry->child(i);
        // Folders keep their text, but the recursion still goes through them to reach the items
        // inside.
        if (child->typ != 0)
            if (const TObjviewerSourceInterface* source = getSource(child))
                child->text = source->getName(false);
        renameEntries(child);
    }
}

void TObjviewerTree::search(const std::string& Atext) {
    // Without a match the selection stays where it is.
    if (TTreeViewEntry* found = getRoot()->search(Atext, m_tree->selected()))
        select(found);
}

} // namespace vx
