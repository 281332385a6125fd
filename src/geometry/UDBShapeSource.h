#pragma once

// What the program keeps of one imported shape data set: the polygons of all shapes, a map
// entry per shape (drawing style, layer, global id, attribute record), and three tables
// (attributes, distinct drawing styles, layer names) that may live in a resource of their
// own and are then read on first use.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "geometry/UStyleParams.h"
#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TDBShapeFields;
class TDBShapePolygons;
class TResourceManager;
class ToglMetadataInterface;

struct TDBShapePropertyData {
    int32_t propId;
    TStyleBorderParams border;
    TStyleFillParams fill;
    TStyleLineParams line;

    void init(int32_t ApropId);
    // The colour a map draws the shape in: that of the first style set of fill, border and
    // line; white when none is.
    int32_t getColor() const;
};
using PDBShapePropertyData = TDBShapePropertyData*;

// The distinct drawing styles, by id.
class TDBShapeProperties : public TDBAbstractSortInt {
    VX_CLASS(TDBShapeProperties)
public:
    explicit TDBShapeProperties(int32_t Aautoinc = 64);

    PDBShapePropertyData getItemData(int32_t Aind) {
        return static_cast<PDBShapePropertyData>(getItem(Aind));
    }
    // Null for an id the table does not hold.
    PDBShapePropertyData getItemDataId(int32_t Aid);
    // The id of the style with these fifteen values, added with the next id when new.
    int32_t getPropertyId(int32_t Aborderstyle, int32_t Abordercolor, int32_t Abordercolorback,
                          int32_t Aborderwidth, int32_t Abordertransparency, int32_t Afillstyle,
                          int32_t Afillcolor, int32_t Afillwidth, int32_t Afilldistance,
                          int32_t Afilltransparency, int32_t Alinestyle, int32_t Alinecolor,
                          int32_t Alinecolorback, int32_t Alinewidth, int32_t Alinetransparency);

    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored styles.
    void loadFromStream(TDataStreamInterface& Astream) override;
};

struct TDBShapeLayerData {
    int32_t layerId;
    char* layer; // owned copy (UTF-8)
};
using PDBShapeLayerData = TDBShapeLayerData*;

// Layer names by id.
class TDBShapeLayers : public TDBAbstractSortInt {
    VX_CLASS(TDBShapeLayers)
public:
    explicit TDBShapeLayers(int32_t Aautoinc = 64);
    ~TDBShapeLayers() override;

    void resetItem(void* Aitem) override;
    PDBShapeLayerData getItemData(int32_t Aind) { return static_cast<PDBShapeLayerData>(getItem(Aind)); }
    // Null for an id the table does not hold.
    PDBShapeLayerData getItemDataId(int32_t Aid);
    // The id of the layer of exactly this name, added with the next id when new.
    int32_t getLayerId(const std::string& Alayer);

    void writeToStream(TDataStreamInterface& Astream) const override;
    // Inserts the stored layers by id.
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    void addLayer(int32_t Aid, const std::string& Alayer);
};

struct TDBShapeMapData {
    int32_t shapeId;
    int32_t propertyId;
    int32_t layerId;
    TGUID globalId;
    int32_t fieldId; // the shape's record in the attribute table
};
using PDBShapeMapData = TDBShapeMapData*;

// One entry per shape id.
class TDBShapeMap : public TDBAbstractSortInt {
    VX_CLASS(TDBShapeMap)
public:
    explicit TDBShapeMap(int32_t Aautoinc = 64);

    // A shape id that is present already keeps its first entry.
    void add(int32_t AshapeId, int32_t ApropertyId, int32_t AlayerId, const TGUID& AglobalId,
             int32_t AfieldId);
    PDBShapeMapData getItemData(int32_t Aind) { return static_cast<PDBShapeMapData>(getItem(Aind)); }
    // Null for a shape id the map does not hold.
    PDBShapeMapData getItemDataId(int32_t Aid);

    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored entries; older streams lack the global id (a new one is made) and
    // the record number (the shape id stands in).
    void loadFromStream(TDataStreamInterface& Astream) override;
};

class TDBShapeSource : public TObject {
    VX_CLASS(TDBShapeSource)
public:
    TDBShapeSource();
    ~TDBShapeSource() override;

    const std::string& info() const { return m_info; }
    void setInfo(const std::string& Ainfo) { m_info = Ainfo; }
    TDBShapePolygons& polygons() const { return *m_polygons; }
    TDBShapeMap& map() const { return *m_map; }

    // Empties everything but the metadata; the tables are made again on demand.
    void reset();
    // The shape of a global id; false when no shape has it.
    bool getShapeId(const TGUID& AglobalId, int32_t& shapeId);

    // The tables, read from the metadata's resource the first time one is asked for.
    TDBShapeFields& fields();
    TDBShapeProperties& properties();
    TDBShapeLayers& layers();
    // Takes Ametadata over: it names the resource that holds the three tables.
    void setFieldsMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata);
    const ToglMetadataInterface* fieldsMetadata() const { return m_metadataFields.get(); }
    // Where the tables are read from; the program-wide manager when none is set.
    void setResourceManager(TResourceManager* Aresources) { m_resources = Aresources; }

    // The fields, properties and layers tables, in this order.
    void loadFieldsFromStream(TDataStreamInterface& Astream);
    void writeFieldsToStream(TDataStreamInterface& Astream);
    void loadFromStream(TDataStreamInterface& Astream);
    // Needs the metadata naming the tables' resource: without it the stream records a
    // write error, the process log says why, and nothing is written.
    void writeToStream(TDataStreamInterface& Astream) const;

private:
    // Makes the three tables and reads them once from the metadata's resource.
    void ensureTables();

    std::string m_info;
    std::unique_ptr<TDBShapePolygons> m_polygons;
    std::unique_ptr<TDBShapeMap> m_map;
    std::unique_ptr<TDBSortGuidIntMap> m_globalIdMap;
    std::unique_ptr<TDBShapeFields> m_fields;
    std::unique_ptr<TDBShapeProperties> m_properties;
    std::unique_ptr<TDBShapeLayers> m_layers;
    std::unique_ptr<ToglMetadataInterface> m_metadataFields;
    TResourceManager* m_resources = nullptr;
};

} // namespace vx
