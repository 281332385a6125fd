#pragma once

// The process-wide list of data sources. Metadata that name the same stored source share
// the one loaded copy; the manager reads and writes the data-source items that such
// metadata embed in their records.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "platform/Guid.h"
#include "scene/graph/UoglMetadataSource.h"

namespace vx {

class TDataStreamInterface;
class TResourceManager;
class TXMLTag;
class ToglMetadataInterface;

class ToglMetadataSourceManager : public TDBObjectBase {
    VX_CLASS(ToglMetadataSourceManager)
public:
    ToglMetadataSourceManager();
    ~ToglMetadataSourceManager() override;

    // The global id of the first shape whose attribute Afield holds Avalue, over the shape
    // sources in list order; the null GUID when none does.
    TGUID searchGISGlobalId(const std::string& Afield, const std::string& Avalue) const;

    // Takes the source over and becomes its owner; returns its index. Anything but a
    // source is refused (0) and stays the caller's.
    int32_t add(TObject* Aobject) override;
    int32_t add(ToglMetadataSourceInterface* Adatasource) { return add(static_cast<TObject*>(Adatasource)); }
    // Frees every source that has no use.
    void deleteUnused();
    // 1-based.
    ToglMetadataSourceInterface* getDataSource(int32_t Aind) const;
    // Index of the source last found or loaded; 0 when none.
    int32_t mru() const { return m_mru; }

    // The source stored in the resource AresourceId, loaded unless it is loaded already.
    ToglMetadataSourceInterface* trySearchEnvironmentDataSource(const std::string& AresourceId);
    // The loaded source whose metadata equals Ametadata; null when none.
    ToglMetadataSourceInterface* trySearchDataSource(const ToglMetadataInterface& Ametadata);

    // A data-source item: either the metadata that says where the source is stored, or
    // (for a source that cannot be found again that way) the source itself. Reading gives
    // true and the source (added to the manager) when one was obtained.
    bool loadItemFromStream(ToglMetadataSourceInterface*& datasource, TDataStreamInterface& Astream);
    // A null source writes an item that reads back as none, without a complaint.
    void writeItemToStream(const ToglMetadataSourceInterface* Adatasource,
                           TDataStreamInterface& Astream) const;
    // In XML only sources stored elsewhere can be named: the attributes of their metadata.
    bool loadItemFromXML(ToglMetadataSourceInterface*& datasource, const TXMLTag& Axmltag);
    // False (nothing written) for a source that cannot be named that way.
    bool writeItemToXML(const ToglMetadataSourceInterface* Adatasource, TXMLTag& Axmltag) const;
    // The source's class name and record: also what a resource of type METADATA holds.
    void writeDataSourceToStream(const ToglMetadataSourceInterface& Adatasource,
                                 TDataStreamInterface& Astream) const;

    // Empty metadata of the two stored kinds; null for any other name.
    virtual std::unique_ptr<ToglMetadataInterface> createMetadata(const std::string& Aclassname) const;
    // An empty source of the three kinds; null for any other name.
    virtual std::unique_ptr<ToglMetadataSourceInterface>
    createDataSource(const std::string& Aclassname) const;

    // Where stored sources are read from; the program-wide manager when none is set.
    void setResourceManager(TResourceManager* Aresources) { m_resources = Aresources; }

private:
    ToglMetadataSourceInterface* loadDataSourceFromMetadata(std::unique_ptr<ToglMetadataInterface>& metadata,
                                                            TDataStreamInterface* Astream);
    std::unique_ptr<ToglMetadataSourceInterface> loadDataSourceFromStream(TDataStreamInterface& Astream);
    // The record of a source of class AclassName; an unknown class stops the stream.
    std::unique_ptr<ToglMetadataSourceInterface> loadDataSourceRecord(const std::string& AclassName,
                                                                      TDataStreamInterface& Astream);
    std::unique_ptr<ToglMetadataSourceInterface> loadDataSourceFromResource(const std::string& AresourceId);
    std::unique_ptr<ToglMetadataSourceInterface> loadDataSourceFromStreamFile(const std::string& Afilename);

    int32_t m_mru = 0;
    TResourceManager* m_resources = nullptr;
};

// The one manager of the process: made by the program's start-up and freed at its end.
// Null outside that span.
ToglMetadataSourceManager* metadataSourceManager();
// Makes the manager (once; a second call keeps the first).
ToglMetadataSourceManager& createMetadataSourceManager();
// Frees it with every source it still holds.
void freeMetadataSourceManager();
// Drops the materials, textures and data sources of the process that nothing uses any more:
// what a finished generator alone used goes with it.
void deleteUnusedSceneData();

} // namespace vx
