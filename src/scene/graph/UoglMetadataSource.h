#pragma once

// Data sets shared by the metadata of many objects (all meshes made from one shape file,
// one building table or one task result). A source is stored once and answers questions
// about one item of it; the metadata that refer to it count their uses, and the last one
// given back frees it through the list that holds it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UDBArrays.h"
#include "core/UDBSort.h"
#include "platform/Guid.h"

namespace vx {

class TClipperMesh;
class TDataStreamInterface;
class TDBBuildingsInterface;
class TDBBuildingsSourceInterface;
class TDBObjectBase;
class TDBShapes;
class TDBShapeSource;
class TDBSortOutlines;
class ToglMetadataInterface;
struct TFloat2d;

// Points this close to a line (in map units) count as lying in it.
inline constexpr double DATASOURCE_LINE_DISTANCE = 25.0;

class ToglMetadataSourceInterface : public TObject {
    VX_CLASS(ToglMetadataSourceInterface)
public:
    ToglMetadataSourceInterface();
    ~ToglMetadataSourceInterface() override;
    ToglMetadataSourceInterface(const ToglMetadataSourceInterface&) = delete;
    ToglMetadataSourceInterface& operator=(const ToglMetadataSourceInterface&) = delete;

    // Made anew for every source; generators derive resource ids from it.
    const TGUID& id() const { return m_id; }
    // The list holding the source (the source manager), null until it is added there.
    TDBObjectBase* owner() const { return m_owner; }
    void setOwner(TDBObjectBase* Aowner) { m_owner = Aowner; }
    // Where the source itself is stored, so that it can be found again; owned.
    ToglMetadataInterface* metadata() const { return m_metadata.get(); }
    bool hasMetadata() const { return m_metadata != nullptr; }
    void setMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata);
    int32_t useCount() const { return m_use; }

    // Whether Adb is one of the data objects this source consists of.
    virtual bool isDB(const TObject* Adb) const = 0;
    virtual void writeToStream(TDataStreamInterface& Astream) const = 0;
    virtual void loadFromStream(TDataStreamInterface& Astream) = 0;

    void use() { ++m_use; }
    // Gives one use back; the source may be freed by it (see checkUnused).
    void unuse();
    // Without uses, the owner deletes (and so frees) the source. A source that is in no
    // list stays with whoever made it.
    void checkUnused();

private:
    TGUID m_id;
    TDBObjectBase* m_owner = nullptr;
    std::unique_ptr<ToglMetadataInterface> m_metadata;
    int32_t m_use = 0;
};

// The polygons, shape map and attribute tables of an imported shape data set, with the
// index from shape ids to polygons.
class ToglMetadataSourceShapes : public ToglMetadataSourceInterface {
    VX_CLASS(ToglMetadataSourceShapes)
public:
    // A new empty data set and index.
    ToglMetadataSourceShapes();
    // Asource (owned when AownSource) with a new index.
    ToglMetadataSourceShapes(TDBShapeSource* Asource, bool AownSource);
    ToglMetadataSourceShapes(TDBShapeSource* Asource, TDBShapes* Ashapes, bool AownSource, bool AownShapes);
    ~ToglMetadataSourceShapes() override;

    TDBShapeSource& source() const { return *m_source; }
    TDBShapes& shapes() const { return *m_shapes; }
    // The data set is a store of its own, not one that the source only looks at.
    bool ownsSource() const { return m_ownedSource != nullptr; }

    bool isDB(const TObject* Adb) const override;
    // Inside one of the shape's area rings and in none of its holes, or near one of its lines.
    bool isPointIn(int32_t AshapeId, const TFloat2d& Apoint) const;
    // The caller's.
    std::unique_ptr<TClipperMesh> getClipperMesh(int32_t AshapeId) const;
    // Appends copies of the shape's area rings; true when one was added.
    bool addToOutlines(int32_t AshapeId, TDBObjectBase& outlines) const;
    // Names the resource from which the attribute tables are read when first needed.
    void setDataMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata);
    // The attribute tables, for the resource that setDataMetadata names.
    void writeDataToStream(TDataStreamInterface& Astream) const;

    // The data set's record, then the index's.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    std::unique_ptr<TDBShapeSource> m_ownedSource;
    std::unique_ptr<TDBShapes> m_ownedShapes;
    TDBShapeSource* m_source;
    TDBShapes* m_shapes;
};

// The polygons and info of an imported building set, with the entries of each building.
// Its parts come from the building import (see UDBBuildingsInterface.h); while that is not
// registered, a new source has none, answers no point test and cannot be read.
class ToglMetadataSourceBuildings : public ToglMetadataSourceInterface {
    VX_CLASS(ToglMetadataSourceBuildings)
public:
    // New empty parts of the registered kinds.
    ToglMetadataSourceBuildings();
    // Asource (owned when AownSource) with a new table of the registered kind.
    ToglMetadataSourceBuildings(TDBBuildingsSourceInterface* Asource, bool AownSource);
    ToglMetadataSourceBuildings(TDBBuildingsSourceInterface* Asource, TDBBuildingsInterface* Abuildings,
                                bool AownSource, bool AownBuildings);
    ~ToglMetadataSourceBuildings() override;

    // Null when no implementation was registered.
    TDBBuildingsSourceInterface* source() const { return m_source; }
    TDBBuildingsInterface* buildings() const { return m_buildings; }

    bool isDB(const TObject* Adb) const override;
    // Inside one of the building's closed polygons, or near one of its open ones.
    bool isPointIn(const TGUID& AbuildingId, const TFloat2d& Apoint) const;

    // The set's record, then the table's. Reading without parts records error 13 and
    // logs why.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    std::unique_ptr<TDBBuildingsSourceInterface> m_ownedSource;
    std::unique_ptr<TDBBuildingsInterface> m_ownedBuildings;
    TDBBuildingsSourceInterface* m_source;
    TDBBuildingsInterface* m_buildings;
};

// Which outline belongs to which result mesh: 20-byte records.
#pragma pack(push, 1)
struct ToglMetadataSourceTaskResultsOutlinesData {
    TGUID meshId;
    int32_t outlineId;
};

// A source polygon of a result: the polygon set's id and the polygon's key.
struct ToglMetadataSourceTaskResultsSourcesKey {
    TGUID polygonsId;
    TGUID polygonsKey;

    bool isEqual(const TGUID& ApolygonsId, const TGUID& ApolygonsKey) const {
        return polygonsId == ApolygonsId && polygonsKey == ApolygonsKey;
    }
    bool isEqual(const ToglMetadataSourceTaskResultsSourcesKey& Akey) const {
        return isEqual(Akey.polygonsId, Akey.polygonsKey);
    }
    // By polygon set, then key; a GUID orders as two signed 64-bit numbers. -1, 0 or 1.
    int32_t getCompare(const TGUID& ApolygonsId, const TGUID& ApolygonsKey) const;
    int32_t getCompare(const ToglMetadataSourceTaskResultsSourcesKey& Akey) const {
        return getCompare(Akey.polygonsId, Akey.polygonsKey);
    }
};

struct ToglMetadataSourceTaskResultsSourcesData {
    TGUID meshId;
    ToglMetadataSourceTaskResultsSourcesKey key;
};
#pragma pack(pop)
static_assert(sizeof(ToglMetadataSourceTaskResultsOutlinesData) == 20);
static_assert(sizeof(ToglMetadataSourceTaskResultsSourcesKey) == 32);
static_assert(sizeof(ToglMetadataSourceTaskResultsSourcesData) == 48);

// Outline entries sorted by mesh, several per mesh.
class ToglMetadataSourceTaskResultsOutlines : public TDBAbstractSortGuid {
    VX_CLASS(ToglMetadataSourceTaskResultsOutlines)
public:
    ToglMetadataSourceTaskResultsOutlines();

    int32_t add(const TGUID& AmeshId, int32_t AoutlineId);
    const ToglMetadataSourceTaskResultsOutlinesData* getItemData(int32_t Aind) const {
        return static_cast<const ToglMetadataSourceTaskResultsOutlinesData*>(getItem(Aind));
    }
};

// A plain list of source keys.
class ToglMetadataSourceTaskResultsSourcesKeys : public TDBAbstract {
    VX_CLASS(ToglMetadataSourceTaskResultsSourcesKeys)
public:
    ToglMetadataSourceTaskResultsSourcesKeys();

    int32_t add(const ToglMetadataSourceTaskResultsSourcesKey& Akey) { return addItem(&Akey); }
    const ToglMetadataSourceTaskResultsSourcesKey* getItemData(int32_t Aind) const {
        return static_cast<const ToglMetadataSourceTaskResultsSourcesKey*>(getItem(Aind));
    }
};

// Source entries sorted by mesh, several per mesh.
class ToglMetadataSourceTaskResultsSources : public TDBAbstractSortGuid {
    VX_CLASS(ToglMetadataSourceTaskResultsSources)
public:
    ToglMetadataSourceTaskResultsSources();

    int32_t add(const TGUID& AmeshId, const TGUID& ApolygonsId, const TGUID& ApolygonsKey);
    // Appends the key of every entry of the mesh, in table order.
    void getKeys(const TGUID& AmeshId, ToglMetadataSourceTaskResultsSourcesKeys& keys) const;
    const ToglMetadataSourceTaskResultsSourcesData* getItemData(int32_t Aind) const {
        return static_cast<const ToglMetadataSourceTaskResultsSourcesData*>(getItem(Aind));
    }
};

// The meshes of one task result with their outlines and the source polygons they came from.
class ToglMetadataSourceTaskResults : public ToglMetadataSourceInterface {
    VX_CLASS(ToglMetadataSourceTaskResults)
public:
    explicit ToglMetadataSourceTaskResults(const std::string& Aname = {});
    ~ToglMetadataSourceTaskResults() override;

    const std::string& name() const { return m_name; }
    void setName(const std::string& Aname) { m_name = Aname; }
    TDBGuid& meshs() { return m_meshs; }
    // Owns its outlines.
    TDBSortOutlines& outlines() { return *m_outlines; }
    ToglMetadataSourceTaskResultsOutlines& meshOutlinesMap() { return m_meshOutlinesMap; }
    ToglMetadataSourceTaskResultsSources& meshSourcesMap() { return m_meshSourcesMap; }

    bool isDB(const TObject* Adb) const override { return Adb == this; }
    // Appends copies of the mesh's outlines (Aoutlines owns them); true when one was added.
    bool getOutlines(const TGUID& AmeshId, TDBObjectBase& Aoutlines) const;
    // Area (holes subtracted), length of all outlines, their number and that of the holes;
    // all 0 for a mesh without outlines.
    void getInfo(const TGUID& AmeshId, double& area, double& length, int32_t& parts, int32_t& holes) const;
    bool isPointIn(const TGUID& AmeshId, const TFloat2d& Apoint) const;

    // Name, mesh ids, outlines, outline map, sources map. Streams older than "]" lack the name.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    std::string m_name;
    TDBGuid m_meshs;
    std::unique_ptr<TDBSortOutlines> m_outlines;
    ToglMetadataSourceTaskResultsOutlines m_meshOutlinesMap;
    ToglMetadataSourceTaskResultsSources m_meshSourcesMap;
};

} // namespace vx
