/*
 * Keeps loaded data sources in one 1-based list and turns stored items back into them, so that
 * items naming the same storage place share one copy. Reading yields the metadata first; a source
 * with equal metadata is taken from the list, and only on a miss is the resource or file opened,
 * its class name read and an object of that class made and filled. Inline and generated sources
 * skip the lookup, since their data lies in the item itself. A source read from storage enters the
 * list only once it was read whole, and with no use counted yet, so its receiver must count one
 * before unused sources are next deleted.
 */
#include "scene/graph/UoglMetadataSourceManager.h"

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_CLASS(ToglMetadataSourceManager, TDBObjectBase)

namespace {

// An item whose payload cannot be read leaves the rest of the stream unreadable.
// Text number of the complaint about a stored source class the program does not know.

constexpr const char* METADATA_GENERATE = "ToglMetadataGenerate";
constexpr const char* METADATA_IMPORT = "ToglMetadataImport";

// The pointer is a static of the function, so it exists from the first call on, whatever the order
// in which other globals are set up.
std::unique_ptr<ToglMetadataSourceManager>& theManager() {
    static std::unique_ptr<ToglMetadataSourceManager> manager;
    return manager;
}

// Without a process log the text is dropped; the callers still report the failure by their null or
// false result.
void logError(const std::string& Atext) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(Atext);
}

} // namespace

ToglMetadataSourceManager* metadataSourceManager() {
    return theManager().get();
}

ToglMetadataSourceManager& createMetadataSourceManager() {
    if (!theManager())
        theManager() = std::make_unique<ToglMetadataSourceManager>();
    return *theManager();
}

void freeMetadataSourceManager() {
    // reset() clears the pointer before it destroys the manager, so metadataSourceManager()
    // already gives null while the sources are being freed.
    theManager().reset();
}

ToglMetadataSourceManager::ToglMetadataSourceManager() : TDBObjectBase(64) {}

ToglMetadataSourceManager::~ToglMetadataSourceManager() = default;

int32_t ToglMetadataSourceManager::add(TObject* Aobject) {
    auto* source = dynamic_cast<ToglMetadataSourceInterface*>(Aobject);
    if (!source)
        return 0;
    // unuse() frees a source through its owner, so the owner must be set for each source in the
    // list.
    source->setOwner(this);
    // The base class is named on purpose: a plain add(source) would pick the overload for sources,
    // which calls this method again without end.
    return TDBObjectBase::add(source);
}

ToglMetadataSourceInterface* ToglMetadataSourceManager::getDataSource(int32_t Aind) const {
    return static_cast<ToglMetadataSourceInterface*>(getObject(Aind));
}

void ToglMetadataSourceManager::deleteUnused() {
    // Runs downwards because a deletion moves the later entries up by one. With four sources of
    // which 2 and 4 are in use, 3 and then 1 are deleted, and no index still to be visited has
    // changed.
    for (int32_t i = maxind(); i >= 1; --i) {
        const ToglMetadataSourceInterface* source = getDataSource(i);
        if (source && source->useCount() == 0)
            deleteObject(i);
    }
}

TGUID ToglMetadataSourceManager::searchGISGlobalId(const std::string& Afield,
                                                   const std::string& Avalue) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const auto* shapes = dynamic_cast<const ToglMetadataSourceShapes*>(getDataSource(i));
        if (!shapes)
            continue;
        TDBShapeSource& source = shapes->source();
        const TDBShapeFieldInterface* field = source.fields().tryGetField(Afield);
        const int32_t record = field ? field->search(Avalue) : 0;
        // Records count from 1 and 0 means no match, or that this source has no such field; the
        // search then goes on with the next source.
        if (record == 0)
            continue;
        // Shape ids count from 0, so record 2 belongs to shape id 1. The first source with a
        // matching record ends the search, even when its map has no entry for that shape and the
        // result is the null GUID.
        const TDBShapeMapData* entry = source.map().getItemDataId(record - 1);
        return entry ? entry->globalId : GUID_NULL;
    }
    return GUID_NULL;
}

ToglMetadataSourceInterface*
ToglMetadataSourceManager::trySearchDataSource(const ToglMetadataInterface& Ametadata) {
    auto matches = [&](int32_t Aind) {
        const ToglMetadataSourceInterface* source = getDataSource(Aind);
        return source && source->hasMetadata() && source->metadata()->isEqual(Ametadata);
    };
    // The remembered index is only a hint. Deletions may have moved or removed the entry, so its
    // range and its metadata are checked again before it is used.
    if (checkIndex(m_mru) && matches(m_mru))
        return getDataSource(m_mru);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (matches(i)) {
            m_mru = i;
            return getDataSource(i);
        }
    return nullptr;
}

ToglMetadataSourceInterface*
ToglMetadataSourceManager::trySearchEnvironmentDataSource(const std::string& AresourceId) {
    std::unique_ptr<ToglMetadataInterface> metadata =
        std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, AresourceId);
    return loadDataSourceFromMetadata(metadata, nullptr);
}

// Takes the metadata over only when a new source was made. On a hit in the list or a failure the
// pointer is left filled and the caller's copy is freed there. Astream is needed for generated
// metadata alone; without it (XML, environment) such metadata gives null.
ToglMetadataSourceInterface*
ToglMetadataSourceManager::loadDataSourceFromMetadata(std::unique_ptr<ToglMetadataInterface>& metadata,
                                                      TDataStreamInterface* Astream) {
    std::unique_ptr<ToglMetadataSourceInterface> source;
    if (metadata->isGenerated()) {
        // Nothing can find a generated source again: its data follows the metadata, and
        // must be read whatever is loaded already.
        if (Astream)
            source = loadDataSourceFromStream(*Astream);
    } else {
        if (ToglMetadataSourceInterface* found = trySearchDataSource(*metadata))
            return found;
        if (const auto* import = dynamic_cast<const ToglMetadataImport*>(metadata.get())) {
            // Other source types, such as a model file, are not loaded here and end in null unless
            // the source is in the list already.
            if (import->sourcetype() == OGL_SOURCE_RESOURCE)
                source = loadDataSourceFromResource(import->getResId());
            else if (import->sourcetype() == OGL_SOURCE_STREAMFILE)
                source = loadDataSourceFromStreamFile(import->source());
        }
    }
    if (!source)
        return nullptr;
    source->setMetadata(std::move(metadata));
    ToglMetadataSourceInterface* added = source.release();
    // Remembering the new index lets a following item that names the same place hit on its first
    // comparison.
    m_mru = add(added);
    return added;
}

// Reads the class name, then the record, the form writeDataSourceToStream writes. It serves
// resources, stream files and the data behind generated metadata.
std::unique_ptr<ToglMetadataSourceInterface>
ToglMetadataSourceManager::loadDataSourceFromStream(TDataStreamInterface& Astream) {
    std::string className;
    Astream.readShortStr(className);
    return Astream.error() == 0 ? loadDataSourceRecord(className, Astream) : nullptr;
}

std::unique_ptr<ToglMetadataSourceInterface>
ToglMetadataSourceManager::loadDataSourceRecord(const std::string& AclassName,
                                                TDataStreamInterface& Astream) {
    std::unique_ptr<ToglMetadataSourceInterface> source = createDataSource(AclassName);
    if (!source) {
        // The record that follows has a form only its class knows.
        Astream.setError(RESULT_BAD_FORM);
        logError(resourceText(TEXT_UNKNOWN_SOURCE_CLASS));
        return nullptr;
    }
    // The source is in no list yet, so a failed read frees it here and leaves the manager
    // unchanged.
    source->loadFromStream(Astream);
    // A source read in part would answer wrongly for every object that shares it.
    return Astream.error() == 0 ? std::move(source) : nullptr;
}

std::unique_ptr<ToglMetadataSourceInterface>
ToglMetadataSourceManager::loadDataSourceFromResource(const std::string& AresourceId) {
    // The resource has a stream of its own: a missing or broken one sets no error in the stream
    // that holds the item, which can be read on.
    TResourceManager* resources = m_resources ? m_resources : getResourceManager();
    std::unique_ptr<TResourceDataStream> stream =
        resources ? resources->getDataStream(AresourceId, RES_TYPE_METADATA, STREAM_FLAG_HEADER) : nullptr;
    if (!stream) {
        logError(resourceText("IDS_app_streamload_md_res", {AresourceId}));
        return nullptr;
    }
    return loadDataSourceFromStream(*stream);
}

std::unique_ptr<ToglMetadataSourceInterface>
ToglMetadataSourceManager::loadDataSourceFromStreamFile(const std::string& Afilename) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() != 0) {
        logError(resourceText("IDS_app_streamload_md_stream", {Afilename}));
        return nullptr;
    }
    return loadDataSourceFromStream(stream);
}

// Doubles as the test whether metadata can be read back: both item writers call it with the class
// name they are about to store. A new kind must be added here before its metadata is written.
std::unique_ptr<ToglMetadataInterface>
ToglMetadataSourceManager::createMetadata(const std::string& Aclassname) const {
    if (Aclassname == METADATA_GENERATE)
        return std::make_unique<ToglMetadataGenerate>();
    if (Aclassname == METADATA_IMPORT)
        return std::make_unique<ToglMetadataImport>();
    return nullptr;
}

std::unique_ptr<ToglMetadataSourceInterface>
ToglMetadataSourceManager::createDataSource(const std::string& Aclassname) const {
    if (Aclassname == ToglMetadataSourceShapes::classInfo()->name)
        return std::make_unique<ToglMetadataSourceShapes>();
    if (Aclassname == ToglMetadataSourceTaskResults::classInfo()->name)
        return std::make_unique<ToglMetadataSourceTaskResults>();
    if (Aclassname == ToglMetadataSourceBuildings::classInfo()->name)
        return std::make_unique<ToglMetadataSourceBuildings>();
    return nullptr;
}

void ToglMetadataSourceManager::writeDataSourceToStream(const ToglMetadataSourceInterface& Adatasource,
                                                        TDataStreamInterface& Astream) const {
    Astream.writeShortStr(Adatasource.className());
    Adatasource.writeToStream(Astream);
}

// Writes one of four forms: two empty names for no source; an empty name, source class and record
// for an inline source; metadata class and record for a stored one; or, for generated metadata,
// its class and record followed by the source's.
void ToglMetadataSourceManager::writeItemToStream(const ToglMetadataSourceInterface* Adatasource,
                                                  TDataStreamInterface& Astream) const {
    if (!Adatasource) {
        // No metadata and no source class: the reader's sign for "no source".
        Astream.writeShortStr({});
        Astream.writeShortStr({});
        return;
    }
    const ToglMetadataInterface* metadata = Adatasource->metadata();
    // Only metadata that a reader can make again may stand for the source.
    if (metadata && createMetadata(metadata->className())) {
        Astream.writeShortStr(metadata->className());
        metadata->writeToStream(Astream);
        if (!metadata->isGenerated())
            return;
    } else {
        Astream.writeShortStr({});
    }
    writeDataSourceToStream(*Adatasource, Astream);
}

bool ToglMetadataSourceManager::loadItemFromStream(ToglMetadataSourceInterface*& datasource,
                                                   TDataStreamInterface& Astream) {
    datasource = nullptr;
    std::string metadataClass;
    Astream.readShortStr(metadataClass);
    const bool named = Astream.error() == 0;
    if (named && metadataClass.empty()) {
        std::string sourceClass;
        Astream.readShortStr(sourceClass);
        // Both names must be read to tell "no source" from an inline source, whose metadata name
        // is empty too.
        if (Astream.error() == 0 && sourceClass.empty())
            return false; // written for no source
        // Inline sources are never looked up: each item read gives a source of its own.
        std::unique_ptr<ToglMetadataSourceInterface> source =
            Astream.error() == 0 ? loadDataSourceRecord(sourceClass, Astream) : nullptr;
        if (source) {
            datasource = source.release();
            // Inline sources leave m_mru alone, as they have no metadata by which a lookup could
            // find them.
            add(datasource);
        }
    } else if (named) {
        if (std::unique_ptr<ToglMetadataInterface> metadata = createMetadata(metadataClass)) {
            metadata->loadFromStream(Astream);
            if (Astream.error() == 0)
                datasource = loadDataSourceFromMetadata(metadata, &Astream);
        } else {
            // The metadata's record has a length only its class knows: nothing after it can be read.
            Astream.setError(RESULT_BAD_FORM);
        }
    }
    // Every failure ends here, so a missing resource logs two lines: its own and this general one.
    if (!datasource)
        logError(resourceText("IDS_app_streamload_md"));
    return datasource != nullptr;
}

bool ToglMetadataSourceManager::writeItemToXML(const ToglMetadataSourceInterface* Adatasource,
                                               TXMLTag& Axmltag) const {
    const ToglMetadataInterface* metadata = Adatasource ? Adatasource->metadata() : nullptr;
    // A generated source's data has no place in the element, so it could not be read back.
    if (!metadata || metadata->isGenerated() || !createMetadata(metadata->className()))
        return false;
    Axmltag.setParam("type", metadata->className());
    metadata->writeToXML(Axmltag);
    return true;
}

bool ToglMetadataSourceManager::loadItemFromXML(ToglMetadataSourceInterface*& datasource,
                                                const TXMLTag& Axmltag) {
    datasource = nullptr;
    if (Axmltag.hasParam("type")) {
        std::unique_ptr<ToglMetadataInterface> metadata = createMetadata(Axmltag.getParam("type"));
        if (metadata) {
            metadata->loadFromXML(Axmltag);
            // With no stream to read from, an element of a generated type gives no source and is
            // logged as a failure.
            datasource = loadDataSourceFromMetadata(metadata, nullptr);
        }
    }
    if (!datasource)
        logError(resourceText("IDS_app_xmlload_md"));
    return datasource != nullptr;
}

// Each of the three stores may be absent, for instance before start-up or after shutdown, and is
// then passed over.
void deleteUnusedSceneData() {
    if (oglMaterials)
        oglMaterials->deleteUnusedMaterials();
    if (oglTextures)
        oglTextures->deleteUnusedTextures();
    if (ToglMetadataSourceManager* sources = metadataSourceManager())
        sources->deleteUnused();
}

} // namespace vx
