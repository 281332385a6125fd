/*
 * Keeps a tree control in step with a scene graph: it makes entries for scene nodes, writes their
 * visibility back to the scene, and stores such states as XML. Entries and nodes are matched by
 * GUID, so methods that handle many at once first build a hash index of one side, entryIndex or
 * nodeIndex. Building runs through createEntry and then removes folders left empty. Visibility
 * runs the other way, from an entry's flag through updateScene to the nodes.
 */
#include "ui/trees/UTreeViewScene.h"

#include "core/UDBArrays.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TTreeViewScene, TObject)
VX_REGISTER_ABSTRACT_CLASS(TTreeViewSceneScene, TTreeViewScene)
VX_REGISTER_ABSTRACT_CLASS(TTreeViewSceneComplete, TTreeViewSceneScene)

namespace {

constexpr const char* worldViewElement = "worldtreeview";
constexpr const char* worldViewSuffix = ".tree.xml";

bool endsWithNoCase(const std::string& Atext, const std::string& Asuffix) {
    // The length test comes first, as the subtraction would wrap around for a text shorter than
    // the suffix.
    return Atext.size() >= Asuffix.size() &&
           upperCaseText(Atext.substr(Atext.size() - Asuffix.size())) == upperCaseText(Asuffix);
}

} // namespace

size_t TGuidHash::operator()(const TGUID& Aid) const {
    uint64_t halves[2];
    std::memcpy(halves, &Aid, sizeof halves);
    // The multiplier keeps the halves from cancelling: with a plain XOR, ids whose two halves are
    // equal would all hash alike, as 5 ^ 5 is 0. The unsigned product may overflow and simply
    // wraps.
    return std::hash<uint64_t>()(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
}

TTreeViewScene::TTreeViewScene(TTreeViewOwn* Atree) : m_tv(Atree) {}

TTreeViewScene::~TTreeViewScene() = default;

TTreeViewSceneScene::TTreeViewSceneScene(TTreeViewOwn* Atree, ToglSceneNodeInterface* Ascene)
    : TTreeViewScene(Atree), m_scene(Ascene) {}

TTreeViewEntry* TTreeViewScene::root() const {
    return m_tv->root();
}

// --- what an entry shows ------------------------------------------------------------------

bool TTreeViewScene::acceptScene(ToglSceneNodeInterface* Ascene) {
    // Refusing a node also leaves out everything under it, as createEntry then returns before it
    // gets to the children.
    return !Ascene->isHide();
}

// A node without content whose children are all hidden does not count as a folder. Its entry stays
// childless, and as a folder it would be deleted by removeEmptyFolders.
bool TTreeViewScene::isSceneFolder(ToglSceneNodeInterface* Ascene) {
    return !Ascene->hasContentData() && !Ascene->hasOnlyHidedChilds();
}

// The flag set here is the one updateScene reads back, so a stale bit in an entry would overwrite
// the node's state.
void TTreeViewScene::setVisibleBit(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry) const {
    Aentry->setFlags(getVisibleFlag(), Ascene->isVisible() ? 2 : 1, false);
}

void TTreeViewScene::initEntry(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry) {
    setVisibleBit(Ascene, Aentry);
}

void TTreeViewScene::initFolder(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry) {
    setVisibleBit(Ascene, Aentry);
}

void TTreeViewSceneComplete::initEntry(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry) {
    TTreeViewScene::initEntry(Ascene, Aentry);
    // This method runs for new entries and again from updateTree, so object entries of the last
    // run are deleted first, or they would pile up. On a new entry the loop finds nothing.
    for (int32_t i = Aentry->childCount() - 1; i >= 0; --i)
        if (Aentry->child(i)->typ == tvsTypeObject)
            freeEntry(Aentry->child(i));
    const auto* node = dynamic_cast<const ToglSceneNode*>(Ascene);
    if (!node)
        return;
    // Object entries stand before the entries of child nodes, as when the entry was made.
    int32_t at = 0;
    ToglContents* contents = node->getNode()->contents();
    for (int32_t i = 1; i <= contents->getContentCount(); ++i) {
        const auto* placed = dynamic_cast<const ToglContentRefObjInterface*>(contents->getContent(i));
        if (!placed || !placed->refobj())
            continue;
        const ToglObject* object = placed->refobj();
        const std::string text = object->hasMetadata() ? object->metadata()->getString() : "no name";
        // The position counts inserted objects, not contents: if contents 1 and 3 hold an object
        // and 2 does not, the entries go to 0 and 1.
        TTreeViewEntry* entry = Aentry->insertChild(
            at++, std::make_unique<TTreeViewEntry>(tvsTypeObject, text, object->oid(), nullptr));
        entry->visiblechecker = 0;
    }
}

// --- building -----------------------------------------------------------------------------

void TTreeViewScene::reset() {
    m_tv->reset();
    m_tv->update();
}

void TTreeViewScene::createTree() {
    reset();
    addById(getRootScene());
}

// The pointers are good until an entry is deleted, so whoever frees entries must erase them here
// or drop the index. Entries with a null GUID are left out, and for a repeated id the first one is
// kept.
TTreeViewScene::TEntryIndex TTreeViewScene::entryIndex() const {
    TEntryIndex index;
    TTreeViewEntryIterator it(root());
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        if (!(it.current()->tagid() == GUID_NULL))
            index.emplace(it.current()->tagid(), it.current());
    return index;
}

TTreeViewEntry* TTreeViewScene::createEntry(TTreeViewEntry* Aroot, ToglSceneNodeInterface* Ascene) {
    TEntryIndex index = entryIndex();
    return createEntry(index, Aroot, Ascene);
}

// Looks for the node's entry anywhere in the tree. One that exists is reused where it stands,
// without being initialised again, and Aroot matters just for new ones. The children follow in
// both cases, so a repeated call adds what is missing.
TTreeViewEntry* TTreeViewScene::createEntry(TEntryIndex& Aindex, TTreeViewEntry* Aroot,
                                            ToglSceneNodeInterface* Ascene) {
    if (!Aroot || !Ascene)
        return nullptr;
    const auto found = Aindex.find(Ascene->id());
    TTreeViewEntry* entry = found == Aindex.end() ? nullptr : found->second;
    if (!acceptScene(Ascene)) {
        if (entry) {
            // A node that is no longer accepted loses its entry with the whole subtree. The ids
            // leave the index first, while the entries can still be read; otherwise a later lookup
            // would return a freed entry.
            TTreeViewEntryIterator it(entry);
            for (bool ok = it.setFirst(); ok; ok = it.getNext())
                Aindex.erase(it.current()->tagid());
            freeEntry(entry);
        }
        return nullptr;
    }
    if (!entry) {
        const bool folder = isSceneFolder(Ascene);
        auto made = std::make_unique<TTreeViewEntry>(folder ? tvsTypeFolder : tvsTypeNode, Ascene->getName(),
                                                     Ascene->id(), 0, nullptr);
        made->expanded = folder;
        if (folder)
            initFolder(Ascene, made.get());
        else
            initEntry(Ascene, made.get());
        entry = Aroot->addChild(std::move(made));
        Aindex.emplace(Ascene->id(), entry);
    }
    for (int32_t i = 1; i <= Ascene->getChildCount(); ++i)
        createEntry(Aindex, entry, Ascene->getChild(i));
    return entry;
}

void TTreeViewScene::freeEntry(TTreeViewEntry* Aentry) {
    m_tv->deleteChild(Aentry, false);
}

void TTreeViewScene::removeEmptyFolders(TTreeViewEntry* Aentry) {
    // The same rule as the entries' own clean-up, but through the control, so that no
    // focus or hot region is left on a freed folder.
    for (int32_t i = Aentry->childCount() - 1; i >= 0; --i) {
        TTreeViewEntry* child = Aentry->child(i);
        // Children first, so nested empty folders vanish in one pass: if A holds just the empty
        // folder B, B is freed here, and A, now childless, is freed by the caller's loop. Aentry
        // itself is not tested.
        removeEmptyFolders(child);
        if (child->typ == tvsTypeFolder && !child->hasChildren())
            freeEntry(child);
    }
}

void TTreeViewScene::addById(ToglSceneNodeInterface* Aroot) {
    TEntryIndex index = entryIndex();
    createEntry(index, root(), Aroot);
    // Comes after the last use of index, since it may free entries the index points to. It covers
    // the whole tree, not just the part added.
    removeEmptyFolders(root());
    m_tv->update();
}

void TTreeViewScene::addChildsById(ToglSceneNodeInterface* Aroot) {
    addChildsById(root(), Aroot);
}

void TTreeViewScene::addChildsById(TTreeViewEntry* Atvroot, ToglSceneNodeInterface* Aroot) {
    if (!Aroot)
        return;
    TEntryIndex index = entryIndex();
    for (int32_t i = 1; i <= Aroot->getChildCount(); ++i)
        createEntry(index, Atvroot, Aroot->getChild(i));
    removeEmptyFolders(root());
    m_tv->update();
}

// --- entries and nodes --------------------------------------------------------------------

TTreeViewScene::TNodeIndex TTreeViewScene::nodeIndex() {
    TNodeIndex index;
    // An explicit stack replaces recursion, so a deep scene does not use up the call stack. Hidden
    // nodes are included, whether or not they have an entry.
    std::vector<ToglSceneNodeInterface*> open;
    if (ToglSceneNodeInterface* top = getRootScene())
        open.push_back(top);
    while (!open.empty()) {
        ToglSceneNodeInterface* node = open.back();
        open.pop_back();
        index.emplace(node->id(), node);
        for (int32_t i = 1; i <= node->getChildCount(); ++i)
            open.push_back(node->getChild(i));
    }
    return index;
}

ToglSceneNodeInterface* TTreeViewScene::getScene(const TTreeViewEntry* Aentry) {
    ToglSceneNodeInterface* top = getRootScene();
    return Aentry && top ? top->search(Aentry->tagid(), true) : nullptr;
}

TTreeViewEntry* TTreeViewScene::getEntry(const ToglSceneNodeInterface* Ascene) const {
    return Ascene ? root()->search(Ascene->id(), true) : nullptr;
}

TTreeViewEntry* TTreeViewScene::getSelected() const {
    return m_tv->selected();
}

ToglSceneNodeInterface* TTreeViewScene::getSelectedScene() {
    return getScene(getSelected());
}

// Selected entries without a node are skipped, so the list can be shorter than the selection; when
// nothing matches it is empty, not null.
std::unique_ptr<TDBObject> TTreeViewScene::getSelectedScenes() {
    auto scenes = std::make_unique<TDBObject>(false, 256);
    const TNodeIndex nodes = nodeIndex();
    TTreeViewEntrySelectionIterator it(root());
    for (bool ok = it.setFirst(); ok; ok = it.getNext()) {
        const auto found = nodes.find(it.current()->tagid());
        if (found != nodes.end())
            scenes->add(found->second);
    }
    return scenes;
}

TTreeViewEntry* TTreeViewScene::getEntryFromSelection(const std::string& Atext) const {
    return root()->search(Atext, getSelected());
}

void TTreeViewScene::search(const std::string& Atext) {
    if (TTreeViewEntry* hit = getEntryFromSelection(Atext)) {
        m_tv->resetSelected(hit, false, true, false);
        m_tv->showSelected(false);
    }
}

void TTreeViewScene::updateTree() {
    const TNodeIndex nodes = nodeIndex();
    // Collected first: initialising an entry may replace entries below it.
    std::vector<std::pair<TTreeViewEntry*, ToglSceneNodeInterface*>> shown;
    TTreeViewEntryIterator it(root());
    // setFirst stands on the root entry, and getNext steps past it.
    for (bool ok = it.setFirst() && it.getNext(); ok; ok = it.getNext()) {
        const auto found = nodes.find(it.current()->tagid());
        if (found != nodes.end())
            shown.emplace_back(it.current(), found->second);
    }
    for (auto& [entry, node] : shown)
        if (entry->typ == tvsTypeFolder)
            initFolder(node, entry);
        else
            initEntry(node, entry);
    updateTreeStates(false);
}

void TTreeViewScene::updateTreeStates(bool) {
    m_tv->update();
}

// --- visibility ---------------------------------------------------------------------------

void TTreeViewScene::updateScene(const TNodeIndex& Anodes, TTreeViewEntry* Aentry, bool Arecursive) {
    // An entry without a node writes nothing, but a recursive walk still visits the entries below
    // it.
    const auto found = Anodes.find(Aentry->tagid());
    if (found != Anodes.end()) {
        ToglSceneNodeInterface* node = found->second;
        const bool state = (Aentry->flags & getVisibleFlag()) != 0;
        node->setVisible(state, false);
        // Children refused by acceptScene have no entry to carry a state, so they follow their
        // parent. If N is switched off with A shown and B hidden, N and B are set here, while A is
        // set from its own entry when the walk is recursive.
        for (int32_t i = 1; i <= node->getChildCount(); ++i)
            if (node->getChild(i)->isHide())
                node->getChild(i)->setVisible(state, true);
    }
    if (Arecursive)
        for (int32_t i = 0; i < Aentry->childCount(); ++i)
            updateScene(Anodes, Aentry->child(i), true);
}

void TTreeViewScene::updateScene(TTreeViewEntry* Aentry, bool Arecursive) {
    if (Aentry)
        updateScene(nodeIndex(), Aentry, Arecursive);
}

void TTreeViewScene::updateScene() {
    const TNodeIndex nodes = nodeIndex();
    for (int32_t i = 0; i < root()->childCount(); ++i)
        updateScene(nodes, root()->child(i), true);
}

void TTreeViewScene::checkAndUpdate(TTreeViewEntry* Aentry) {
    if (!Aentry)
        return;
    // With a multiselection Aentry's flags are passed on to the selected entries and the whole
    // scene is written, as these may lie anywhere. Otherwise Aentry is written alone, without the
    // entries below it.
    if (root()->hasMultiselect()) {
        root()->setFlagsSelect(Aentry->flags, 0);
        updateScene();
    } else {
        updateScene(Aentry, false);
    }
    updateTreeStates(false);
}

// --- world views --------------------------------------------------------------------------

void TTreeViewScene::saveState(TTreeViewEntry* Aroot, TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot) {
    TTreeViewOwnHelper helper(Aparams, false);
    helper.root = Amanageroot;
    helper.saveParameter(Aroot, Axmltag);
}

void TTreeViewScene::loadState(TTreeViewEntry* Aroot, TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot) {
    TTreeViewOwnHelper helper(Aparams, false);
    helper.root = Amanageroot;
    helper.loadParameter(Aroot, Axmltag, tvhId);
}

void TTreeViewScene::saveState(TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot) {
    saveState(root(), Axmltag, Aparams, Amanageroot);
}

void TTreeViewScene::loadState(TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot) {
    loadState(root(), Axmltag, Aparams, Amanageroot);
}

void TTreeViewScene::save(TXMLTag& Atag, int32_t Aparams) {
    saveState(Atag.getChild(worldViewElement, true), Aparams, false);
}

bool TTreeViewScene::load(TXMLTag& Atag, int32_t Aparams) {
    TXMLTag* view = Atag.getChild(worldViewElement, false);
    if (!view)
        return false;
    // The order matters: the stored states go into the entries, updateScene carries them to the
    // nodes, and the control is updated last. Without the middle step tree and scene would
    // disagree.
    loadState(view, Aparams, false);
    updateScene();
    updateTreeStates(false);
    return true;
}

bool TTreeViewScene::save(const std::string& Afilename, int32_t Aparams) {
    TXMLFile doc(className(), "", "");
    save(*doc.getRoot(), Aparams);
    return doc.write(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) == 0;
}

bool TTreeViewScene::load(const std::string& Afilename, int32_t Aparams) {
    TXMLFile doc;
    // A false result stands for a file that could not be read as well as for one without a view
    // element.
    if (!doc.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) || doc.getError() != 0)
        return false;
    return load(*doc.getRoot(), Aparams);
}

// AbasePath must end in a separator, because names are simply appended: "views/" gives
// "views/a.tree.xml", while "views" would give "viewsa.tree.xml".
std::unique_ptr<TDBStrings> TTreeViewScene::getWorldviews(const std::string& AbasePath) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a missing directory throws nothing: the loop does not start and the list
    // comes back empty.
    for (std::filesystem::directory_iterator it(AbasePath, error), end; !error && it != end;
         it.increment(error))
        if (!it->is_directory(error) && endsWithNoCase(it->path().filename().string(), worldViewSuffix))
            names.push_back(it->path().filename().string());
    // The order of a directory walk is unspecified, so the names are sorted to give the same list
    // each time.
    std::sort(names.begin(), names.end());
    auto list = std::make_unique<TDBStrings>(64);
    for (const std::string& name : names)
        list->add(AbasePath + name);
    return list;
}

} // namespace vx
