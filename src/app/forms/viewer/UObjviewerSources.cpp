/*
 * Keeps a list of things that can be turned into scene nodes: model files, scene streams and
 * entries of the resource manager. Each source holds only an id and a file name or resource id;
 * the node is built on demand by the load that takes a scene, and a null result means there is
 * nothing to show. The load and save that take an XML tag store the source itself, with the class
 * name choosing the type on reading. List indexes start at 1. A tree helper adds a source for each
 * resource entry it creates and ties the two together by id.
 */
#include "app/forms/viewer/UObjviewerSources.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UUtils3d.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "render/UoglScene.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneFileLoader.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TObjviewerSourceInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TObjviewerSourceFile, TObjviewerSourceInterface)
VX_REGISTER_CLASS(TObjviewerSourceObjfile, TObjviewerSourceFile)
VX_REGISTER_CLASS(TObjviewerSourceSceneStream, TObjviewerSourceFile)
VX_REGISTER_CLASS(TObjviewerSourceRes, TObjviewerSourceInterface)
VX_REGISTER_CLASS(TObjviewerSources, TObject)

namespace {

// Without a process log the message is dropped, so sources also load in a program that has none.
void logMessage(std::string_view Aprefix, const std::string& Aname) {
    if (TProcessLogInterface* log = application().processLog)
        log->addMessage(std::string(Aprefix) + Aname);
}

// The process's current folder for the life of the guard, back to the previous one
// afterwards; a folder that cannot be entered leaves the current one.
class TCurrentFolderGuard {
public:
    // The previous folder is read in the initializer, before the body changes it. The current
    // folder belongs to the whole process, so relative names used by other threads are affected
    // while a guard lives.
    explicit TCurrentFolderGuard(const std::string& Afolder) : m_previous(getCurrentFolder()) {
        std::error_code error;
        if (!Afolder.empty())
            std::filesystem::current_path(Afolder, error);
    }
    // The error_code form is used because an exception leaving a destructor would end the program;
    // a folder that has vanished meanwhile is simply not restored.
    ~TCurrentFolderGuard() {
        std::error_code error;
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous, error);
    }
    // A copy would set the folder back a second time, possibly after other code had changed it.
    TCurrentFolderGuard(const TCurrentFolderGuard&) = delete;
    TCurrentFolderGuard& operator=(const TCurrentFolderGuard&) = delete;

private:
    std::string m_previous;
};

} // namespace

// --- TObjviewerSourceInterface -------------------------------------------------------------

TObjviewerSourceInterface::TObjviewerSourceInterface() : m_id(newGuid()) {}

// Replaces the fresh id from the constructor by the stored one, so a source keeps its identity
// across saving and loading.
void TObjviewerSourceInterface::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
}

void TObjviewerSourceInterface::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
}

// --- file sources --------------------------------------------------------------------------

TObjviewerSourceFile::TObjviewerSourceFile(const std::string& Afilename) {
    setSource(Afilename);
}

void TObjviewerSourceFile::load(const TXMLTag& Axmltag) {
    TObjviewerSourceInterface::load(Axmltag);
    m_source = Axmltag.getParam("source");
}

void TObjviewerSourceFile::save(TXMLTag& Axmltag) const {
    TObjviewerSourceInterface::save(Axmltag);
    Axmltag.setParam("source", m_source);
}

std::string TObjviewerSourceFile::getName(bool Along) const {
    return Along ? getRelativeFileName(m_source) : getFileName(m_source);
}

// Checks only that the file exists, not that it can be read as a model; the scene load may still
// return null afterwards.
bool TObjviewerSourceFile::validate() const {
    return fileExists(m_source);
}

TObjviewerSourceObjfile::TObjviewerSourceObjfile(const std::string& Afilename)
    : TObjviewerSourceFile(Afilename) {}

std::unique_ptr<ToglSceneNodeInterface> TObjviewerSourceObjfile::load(ToglSceneInterface& Ascene) {
    // Model files go through the import layer's loader; without one a file gives no node.
    const ToglSceneFileLoader loader = sceneFileLoader();
    if (!loader)
        return nullptr;
    const TFloat3d zero = makeFloat3d(0, 0, 0);
    return loader(m_source, Ascene.objects(), zero, zero, zero, makeFloat3d(1, 1, 1), 0.0, 0, false);
}

TObjviewerSourceSceneStream::TObjviewerSourceSceneStream(const std::string& Afilename)
    : TObjviewerSourceFile(Afilename) {}

std::unique_ptr<ToglSceneNodeInterface> TObjviewerSourceSceneStream::load(ToglSceneInterface& Ascene) {
    // The full name first: the stream is opened after its folder became the current one.
    const std::string filename = getFullFileName(m_source);
    // The guard lives until the function returns, so names the stream gives relative to its own
    // folder resolve during loadFromStream.
    const TCurrentFolderGuard folder(getFilePath(filename));
    logMessage("Lade Scenestream ", "\"" + getName(false) + "\"");
    auto node = std::make_unique<ToglSceneNode>(Ascene.objects(), std::string(), 0);
    node->loadFromStream(filename, nullptr);
    // A stream that yielded no data counts as a failure here; the node is freed and the caller
    // gets null.
    if (!node->hasData())
        return nullptr;
    return node;
}

// --- TObjviewerSourceRes -------------------------------------------------------------------

TObjviewerSourceRes::TObjviewerSourceRes(const std::string& Aresid) {
    setSource(Aresid);
}

// An id longer than RESOURCE_ID_MAX is cut to that length, not refused.
void TObjviewerSourceRes::setSource(const std::string& Aresid) {
    m_resid = Aresid.substr(0, RESOURCE_ID_MAX);
}

TResourceManagerResource* TObjviewerSourceRes::getResource() const {
    TResourceManager* manager = getResourceManager();
    return manager ? manager->getResource(m_resid) : nullptr;
}

// The id comes from its text form through stringToResourceId, the counterpart of getIdent, and
// does not pass through setSource.
void TObjviewerSourceRes::load(const TXMLTag& Axmltag) {
    TObjviewerSourceInterface::load(Axmltag);
    m_resid = TResource::stringToResourceId(Axmltag.getParam("rid"));
}

void TObjviewerSourceRes::save(TXMLTag& Axmltag) const {
    TObjviewerSourceInterface::save(Axmltag);
    Axmltag.setParamRid("rid", m_resid);
}

std::string TObjviewerSourceRes::getIdent() const {
    return TResource::resourceIdToString(m_resid);
}

// Without a resource manager the name falls back to the id's text form, whether long or short was
// asked for.
std::string TObjviewerSourceRes::getName(bool Along) const {
    TResourceManager* manager = getResourceManager();
    return manager ? manager->getDescription(m_resid, Along ? 0x7FFFFFFF : 0) : getIdent();
}

bool TObjviewerSourceRes::validate() const {
    TResourceManager* manager = getResourceManager();
    return !m_resid.empty() && manager && manager->hasResource(m_resid);
}

// The resource's type decides how the node is filled. The node is made up front, and every path
// that returns null frees it again. Only a single object and a group are checked for missing data;
// the other two types return their node whatever the loader achieved.
std::unique_ptr<ToglSceneNodeInterface> TObjviewerSourceRes::load(ToglSceneInterface& Ascene) {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return nullptr;
    auto node = std::make_unique<ToglSceneNode>(Ascene.objects(), std::string(), 0);
    switch (manager->getTyp(m_resid)) {
    case RES_TYPE_OBJECT: {
        logMessage("Lade Objekt ", getName(false));
        ToglObject* object = Ascene.objects()->loadItemFromResource(m_resid);
        if (!object)
            return nullptr;
        node->getNode()->addStaticIdent(object);
        return node;
    }
    case RES_TYPE_OBJECTGROUP: {
        logMessage("Lade Objektgruppe ", getName(false));
        // The root tag belongs to the document, which therefore has to stay alive until addGroup
        // has read it.
        const std::unique_ptr<TResourceXML> document = manager->getObjectGroup(m_resid);
        TXMLTag* root = document ? document->getRoot() : nullptr;
        if (!root)
            return nullptr;
        node->getNode()->addGroup(*root, false);
        return node;
    }
    case RES_TYPE_OBJECTNODE:
        // A damaged entry still gives its (empty) node; the loader logs the failure.
        logMessage("Lade Struktur ", getName(false));
        // Fills the inner node, whereas a scene resource below is loaded by the scene node itself.
        node->getNode()->loadFromResource(m_resid, nullptr);
        return node;
    case RES_TYPE_SCENENODE:
        logMessage("Lade Szene ", getName(false));
        node->loadFromResource(m_resid, nullptr);
        return node;
    default:
        return nullptr;
    }
}

// --- TObjviewerSources ---------------------------------------------------------------------

TObjviewerSources::TObjviewerSources() : m_sources(64) {}

// The cast relies on addSource being the only way in, as it accepts nothing but sources. An index
// out of range gives null.
TObjviewerSourceInterface* TObjviewerSources::getSource(int32_t Aind) const {
    return checkIndex(Aind) ? static_cast<TObjviewerSourceInterface*>(m_sources.getObject(Aind)) : nullptr;
}

// The list takes over the pointer; a null source is ignored, which lets the loops here use
// getSource without a check.
void TObjviewerSources::addSource(std::unique_ptr<TObjviewerSourceInterface> Asource) {
    if (Asource)
        m_sources.add(Asource.release());
}

void TObjviewerSources::deleteSource(int32_t Aind) {
    if (checkIndex(Aind))
        m_sources.deleteObject(Aind);
}

void TObjviewerSources::deleteSource(TObjviewerSourceInterface* Asource) {
    deleteSource(m_sources.getIndex(Asource));
}

// Returns the index from 1 on, so 0 is free to mean that no source has this id.
int32_t TObjviewerSources::search(const TGUID& Aid) const {
    for (int32_t i = 1; i <= getSourceCount(); ++i)
        if (getSource(i)->id() == Aid)
            return i;
    return 0;
}

// Runs backwards because a deletion moves the later entries down. Going forwards, deleting 2 of 3
// would put the old third at 2 while the loop went on to 3, leaving it unchecked.
void TObjviewerSources::deleteInvalid() {
    for (int32_t i = getSourceCount(); i >= 1; --i)
        if (!getSource(i)->validate())
            m_sources.deleteObject(i);
}

void TObjviewerSources::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= getSourceCount(); ++i) {
        TXMLTag* child = Axmltag.newChild("source");
        // The class name written here is what load compares with its fixed strings, so renaming a
        // class makes its stored sources unreadable.
        child->setParam("type", getSource(i)->className());
        getSource(i)->save(*child);
    }
}

// Appends to the sources already present. Children with another tag or an unknown type are
// skipped, and the rest still load. Child positions count from 0, unlike source indexes.
void TObjviewerSources::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& child = *Axmltag.getChildAt(i);
        if (child.m_tagid != "source")
            continue;
        const std::string& type = child.getParam("type");
        std::unique_ptr<TObjviewerSourceInterface> source;
        if (type == "TObjviewerSourceRes")
            source = std::make_unique<TObjviewerSourceRes>();
        else if (type == "TObjviewerSourceObjfile")
            source = std::make_unique<TObjviewerSourceObjfile>();
        else if (type == "TObjviewerSourceSceneStream")
            source = std::make_unique<TObjviewerSourceSceneStream>();
        else
            continue;
        source->load(child);
        addSource(std::move(source));
    }
}

// --- TObjviewerSourceResHelper -------------------------------------------------------------

TObjviewerSourceResHelper::TObjviewerSourceResHelper(TObjviewerSources* Asources)
    : TTreeViewResourceHelper(false, getResourceManager()), m_sources(Asources) {}

// The entry is built before the source is moved into the list, since the local pointer is null
// afterwards. It carries the source's id, with which search finds the source again.
std::unique_ptr<TTreeViewEntry> TObjviewerSourceResHelper::createResourceEntry(const TResourceId& Arid) {
    auto source = std::make_unique<TObjviewerSourceRes>(Arid);
    auto entry = std::make_unique<TTreeViewEntry>(1, source->getName(false), source->id(), nullptr);
    m_sources->addSource(std::move(source));
    return entry;
}

// Folders get no source; their caption is the info text, or the name where info is empty.
std::unique_ptr<TTreeViewEntry> TObjviewerSourceResHelper::createFolderEntry(const TXMLTag& Axmltag) {
    const std::string& info = Axmltag.getParam("info");
    return std::make_unique<TTreeViewEntry>(0, info.empty() ? Axmltag.getParam("name") : info, nullptr);
}

} // namespace vx
