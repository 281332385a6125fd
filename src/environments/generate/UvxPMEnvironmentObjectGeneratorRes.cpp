/*
 * Writes a run's objects, scene nodes, textures and data sources as entries of one resource file,
 * which replaces an earlier file only when complete. Objects and nodes are written as they are
 * finished; data sources and the inventory wait for close(), when their contents are known. The
 * first error is kept in m_result and decides at the end whether the file is published or dropped.
 * m_inv doubles as the sign that the run is open: close() and discard() reset it, and nothing may
 * be finished after either, because the writer is then gone.
 */
#include "environments/generate/UvxPMEnvironmentObjectGeneratorRes.h"

#include "core/UStrUtils.h"

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UResultCodes.h"
#include "engine/UApplicationStartup.h"
#include "environments/generate/UvxPMEnvironmentTextureGeneratorRes.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "resources/UResourceWriterManager.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentObjectGeneratorRes, TvxPMEnvironmentObjectGeneratorSource)

namespace {

// A writer that can also give its file up: the bytes written so far are dropped and an
// earlier file of the name is not replaced.
class TDiscardableResourceWrite : public TResourceWrite {
public:
    // An error is set on the stream before closing so that close() treats the file as failed. An
    // error already there is kept.
    void discard() {
        if (TDataStreamFile* out = stream(); out && out->error() == 0)
            out->setError(RESULT_WRITE_SHORT);
        close();
    }
};

// Writes Awrite's bytes, made in memory, as the entry Arid; the writer's result.
template <class F>
int32_t writeEntry(TResourceWrite& Awriter, const std::string& Arid, uint16_t Atyp, int32_t Atag,
                   F&& Awrite) {
    // Awrite runs to its end here, before the entry is written, so callers may pass lambdas that
    // capture by reference.
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    Awrite(stream);
    return Awriter.write(Arid, stream, Atyp, Atag, false);
}

} // namespace

// The writer is made before the base class is built, because the texture generator passed to the
// base needs its address. The rest of the class relies on it being a TDiscardableResourceWrite.
TvxPMEnvironmentObjectGeneratorRes::TvxPMEnvironmentObjectGeneratorRes(TvxPMProjectInterface* Aproject,
                                                                       const std::string& Aresfilename)
    : TvxPMEnvironmentObjectGeneratorRes(Aproject, std::make_unique<TDiscardableResourceWrite>(),
                                         Aresfilename) {}

// Awriter keeps ownership through the initialisers, which take only its raw pointer. The body then
// moves it to its final owner, and m_reswrite stays valid either way.
TvxPMEnvironmentObjectGeneratorRes::TvxPMEnvironmentObjectGeneratorRes(
    TvxPMProjectInterface* Aproject, std::unique_ptr<TResourceWrite> Awriter, const std::string& Aresfilename)
    : TvxPMEnvironmentObjectGeneratorSource(Aproject, new ToglObjects(true),
                                            new TvxPMEnvironmentTextureGeneratorRes(Awriter.get()), true,
                                            true),
      m_filename(Aresfilename), m_publisher(std::make_unique<TOutputPublisher>(Aresfilename)),
      m_reswrite(Awriter.get()), m_inv(std::make_unique<TResforgeInventory>()) {
    // The new file is written in a folder of its own beside the earlier one and takes its
    // place only when it is complete, so the earlier file is not deleted first. Without that
    // folder nothing is written and the run fails.
    if (m_publisher->prepare())
        m_reswrite->newFile(m_publisher->stagingPath() + getFileName(Aresfilename), 0, ENVIRONMENT_RES_TAG);
    else
        keep(RESULT_CANNOT_CREATE);
    // Exactly one owner results: the resource manager, or m_ownWriter when there is none.
    // unregister() handles both.
    if (TResourceManager* manager = getResourceManager())
        manager->add(std::move(Awriter), 0);
    else
        m_ownWriter = std::move(Awriter);
    std::string info;
    if (Aproject)
        info = Aproject->getResman().getInfo();
    m_inv->newInventory(Aresfilename, info + " environment");
}

// The result of close() is lost here, so a caller who needs it must call close() first, and one
// who wants the file dropped must call discard() first.
TvxPMEnvironmentObjectGeneratorRes::~TvxPMEnvironmentObjectGeneratorRes() {
    close();
}

void TvxPMEnvironmentObjectGeneratorRes::finishNode(ToglSceneNodeInterface& Anode) {
    TvxPMEnvironmentObjectGeneratorSource::finishNode(Anode);
    const std::string id = TResourceWriterManager::generateId("ONE_", m_environment->getId());
    keep(writeEntry(*m_reswrite, id, RES_TYPE_SCENENODE, ENVIRONMENT_RES_TAG,
                    [&](TDataStreamInterface& Astream) { Anode.writeToStream(Astream, nullptr); }));
    // Paths are relative to the owner of the first node generated.
    std::string path = m_environment->getNamePath();
    // Cuts the owner's path and the one separator after it: an owner path of 4 characters removes
    // 5. A base without an owner, such as the root, keeps full paths.
    if (m_base && m_base->getOwner())
        path.erase(0, m_base->getOwner()->getNamePath().size() + 1);
    m_inv->addEntry(id, path, RES_TYPE_SCENENODE);
}

void TvxPMEnvironmentObjectGeneratorRes::setEnvironment(TvxPMEnvironmentInterface* Aenvironment) {
    TvxPMEnvironmentObjectGeneratorSource::setEnvironment(Aenvironment);
    // Stays the same for the whole run, so that all inventory paths have one starting point.
    if (!m_base)
        m_base = Aenvironment;
}

void TvxPMEnvironmentObjectGeneratorRes::finishObject(int32_t AshapeId, ToglObject& Aobject) {
    TvxPMEnvironmentObjectGeneratorSource::finishObject(AshapeId, Aobject);
    // The shape id comes first, in hexadecimal: shape 255 gives "OE_00FF_" followed by the
    // environment's id.
    const std::string id = TResourceWriterManager::generateId(
        "OE_" + TResourceWriterManager::generateRId(AshapeId) + "_", m_environment->getId());
    keep(writeEntry(*m_reswrite, id, RES_TYPE_OBJECT, ENVIRONMENT_RES_TAG,
                    [&](TDataStreamInterface& Astream) { Aobject.writeToStream(Astream); }));
    // The shape source is taken from the old metadata before setMetadata replaces it. It stays
    // null when the object has no metadata of that class.
    ToglMetadataSourceShapes* dataSource = nullptr;
    if (const auto* generated = dynamic_cast<const ToglMetadataGenerateShape*>(Aobject.metadata()))
        dataSource = generated->getShapeSource();
    Aobject.setMetadata(
        std::make_unique<ToglMetadataImportShape>(OGL_SOURCE_RESOURCE, id, AshapeId, dataSource));
}

std::unique_ptr<ToglMetadataSourceShapes> TvxPMEnvironmentObjectGeneratorRes::createDataSource() {
    auto dataSource = std::make_unique<ToglMetadataSourceShapes>();
    // The id is given now, while the source is still empty, so that objects can refer to it.
    // close() finds the entry's name in this metadata.
    dataSource->setMetadata(std::make_unique<ToglMetadataImport>(
        OGL_SOURCE_RESOURCE, TResourceWriterManager::generateId("SE_", dataSource->id())));
    return dataSource;
}

void TvxPMEnvironmentObjectGeneratorRes::writeEnvironment(TvxPMEnvironmentAbstract& Aenvironment) {
    Aenvironment.generate(*this);
}

void TvxPMEnvironmentObjectGeneratorRes::writeEnvironment(TvxPMEnvironmentGroupAbstract& Agroup) {
    Agroup.generate(*this);
}

int32_t TvxPMEnvironmentObjectGeneratorRes::close() {
    // Already closed or discarded: a second call, such as the destructor's, writes nothing and
    // returns the kept result.
    if (!m_inv)
        return m_result;
    // The data sources this run made, in the manager's order, each with its attribute
    // tables in an entry of their own.
    ToglMetadataSourceManager* sources = metadataSourceManager();
    for (int32_t i = 1; sources && i <= sources->maxind(); ++i) {
        auto* dataSource = dynamic_cast<ToglMetadataSourceShapes*>(sources->getDataSource(i));
        bool ours = false;
        // The manager may also hold sources of others; only those in this run's m_sourcesMap
        // belong in the file.
        for (int32_t k = 1; k <= m_sourcesMap.maxind() && !ours; ++k)
            ours = m_sourcesMap.getItemData(k)->data == dataSource;
        const auto* metadata =
            dataSource ? dynamic_cast<const ToglMetadataImport*>(dataSource->metadata()) : nullptr;
        // Without import metadata there is no entry name, and a source without shapes gets no
        // entry.
        if (!ours || !metadata || dataSource->shapes().maxind() < 1)
            continue;
        const std::string id = metadata->source();
        keep(writeEntry(*m_reswrite, "D" + id, RES_TYPE_STREAM, 0,
                        [&](TDataStreamInterface& Astream) { dataSource->writeDataToStream(Astream); }));
        // Set before the source itself is written, so that it already names its table entry then:
        // source "SE_..." has its tables in "DSE_...".
        dataSource->setDataMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "D" + id));
        keep(writeEntry(
            *m_reswrite, id, RES_TYPE_METADATA, ENVIRONMENT_RES_TAG,
            [&](TDataStreamInterface& Astream) { sources->writeDataSourceToStream(*dataSource, Astream); }));
    }
    // Written last, after all nodes have been entered.
    keep(m_inv->write(*m_reswrite, TEncodingEncoder::getDefaultEncoding()));
    m_inv.reset();
    // A file with a failed entry is not complete: it is dropped rather than put in place.
    if (m_result != 0)
        static_cast<TDiscardableResourceWrite*>(m_reswrite)->discard();
    else
        keep(m_reswrite->close());
    // Publishing needs a closed file and no error so far, including one from closing it.
    if (m_result == 0 && !m_publisher->publish())
        keep(RESULT_CANNOT_CREATE);
    unregister();
    return m_result;
}

void TvxPMEnvironmentObjectGeneratorRes::discard() {
    if (!m_inv)
        return;
    m_inv.reset();
    // The cast holds because the public constructor, the only caller of the private one, always
    // passes this class.
    static_cast<TDiscardableResourceWrite*>(m_reswrite)->discard();
    unregister();
}

// Later results never replace the first error: 0, 5, 0, 7 keeps 5.
void TvxPMEnvironmentObjectGeneratorRes::keep(int32_t Aresult) {
    if (m_result == 0)
        m_result = Aresult;
}

void TvxPMEnvironmentObjectGeneratorRes::unregister() {
    TResourceManager* manager = getResourceManager();
    // Found by the writer's address, not by name. The loop must end after the deletion, as
    // m_reswrite then points to a freed writer and the list has changed.
    for (int32_t i = 1; manager && i <= manager->getResourceCount(); ++i)
        if (manager->getResourceFile(i) == m_reswrite) {
            manager->deleteResource(manager->getResource(i));
            break;
        }
    // Frees the writer when no manager held it. The publisher goes last, because the writer's file
    // lies in its staging folder.
    m_ownWriter.reset();
    m_reswrite = nullptr;
    m_publisher.reset();
}

} // namespace vx
