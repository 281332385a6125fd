/*
 * Holds the tables of one imported shape data set and moves them to and from streams. Styles and
 * layers get their ids by a search for an equal row, with a new row added when there is none, and
 * the map entries refer to those ids. The source owns polygons and map from the start but makes
 * the other three tables on first request, using up any pending metadata to find their resource.
 * Loading either leaves such metadata for later or, for versions below XTRM, fills the tables
 * directly. Writing needs metadata in place, so a loaded source must be written before its tables
 * are touched, or be given new metadata first.
 */
#include "geometry/UDBShapeSource.h"

#include <algorithm>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UoglMetadataInterface.h"
#include "engine/UApplicationStartup.h"
#include "geometry/UDBPolygonPoints.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapes.h"
#include "platform/CodePage.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(TDBShapeProperties, TDBAbstractSortInt)
VX_REGISTER_CLASS(TDBShapeLayers, TDBAbstractSortInt)
VX_REGISTER_CLASS(TDBShapeMap, TDBAbstractSortInt)
VX_REGISTER_CLASS(TDBShapeSource, TObject)

namespace {

// Stream versions by the letter before "TRM": "W" brought the global ids of the map, "X"
// the tables kept apart in a resource, "Z" the attribute record numbers.
constexpr uint32_t STREAM_VERSION_WTRM = 0x4D525457;
// The letters form a little-endian number with the first letter in the lowest byte: 0x57 is "W",
// 0x58 is "X". As the other three letters are equal, a later letter compares greater, which the >=
// tests rely on; a lower-case first letter such as "f" (0x66) ranks above "Z".
constexpr uint32_t STREAM_VERSION_XTRM = 0x4D525458;
constexpr uint32_t STREAM_VERSION_ZTRM = 0x4D52545A;
// Resource ids hold at most this many characters.
constexpr size_t RESOURCE_ID_CHARS = 128;

TGUID newGlobalId() {
    TGUID id{};
    createGuid(id);
    return id;
}

// The first Acount characters of a UTF-8 text.
std::string firstCharacters(const std::string& Atext, size_t Acount) {
    const char* pos = Atext.data();
    const char* end = pos + Atext.size();
    // Steps over whole encoded characters, so the cut does not split one: a two-byte "ä" counts
    // once and keeps both bytes. A text shorter than Acount comes back whole.
    for (size_t n = 0; n < Acount && pos < end; ++n)
        decodeUtf8(pos, end);
    return Atext.substr(0, static_cast<size_t>(pos - Atext.data()));
}

template <class List>
auto itemById(List& Alist, int32_t Aid) {
    // An id that is not found fails checkIndex and ends as nullptr, so callers must test the
    // result.
    const int32_t ind = Alist.searchIndex(Aid);
    return Alist.checkIndex(ind) ? Alist.getItemData(ind) : nullptr;
}

// The largest id + 1; 1 for an empty table (ids are the sort key, so the last is largest).
template <class List>
int32_t nextId(List& Alist) {
    // Gaps are not refilled: ids 1, 2 and 7 give 8.
    return Alist.hasData() ? Alist.keyAt(Alist.maxind()) + 1 : 1;
}

} // namespace

// ---- properties

void TDBShapePropertyData::init(int32_t ApropId) {
    propId = ApropId;
    border.init();
    fill.init();
    line.init();
}

int32_t TDBShapePropertyData::getColor() const {
    // A group with style 0 is passed over even if it has a colour set: fill style 0 and border
    // style 3 give the border's colour.
    if (fill.m_style != 0)
        return fill.m_color;
    if (border.m_style != 0)
        return border.m_color;
    if (line.m_style != 0)
        return line.m_color;
    return 0xFFFFFF;
}

TDBShapeProperties::TDBShapeProperties(int32_t Aautoinc)
    : TDBAbstractSortInt(sizeof(TDBShapePropertyData), Aautoinc) {}

PDBShapePropertyData TDBShapeProperties::getItemDataId(int32_t Aid) {
    return itemById(*this, Aid);
}

int32_t TDBShapeProperties::getPropertyId(int32_t Aborderstyle, int32_t Abordercolor,
                                          int32_t Abordercolorback, int32_t Aborderwidth,
                                          int32_t Abordertransparency, int32_t Afillstyle, int32_t Afillcolor,
                                          int32_t Afillwidth, int32_t Afilldistance,
                                          int32_t Afilltransparency, int32_t Alinestyle, int32_t Alinecolor,
                                          int32_t Alinecolorback, int32_t Alinewidth,
                                          int32_t Alinetransparency) {
    // The candidate starts from init() like a loaded row, then takes the fifteen values. Its id
    // stays 0 during the search because only the three style groups are compared.
    TDBShapePropertyData wanted;
    wanted.init(0);
    wanted.border.setStyle(Aborderstyle);
    wanted.border.setColor(Abordercolor);
    wanted.border.setColorback(Abordercolorback);
    wanted.border.setWidth(Aborderwidth);
    wanted.border.setTransparency(Abordertransparency);
    wanted.fill.setStyle(Afillstyle);
    wanted.fill.setColor(Afillcolor);
    wanted.fill.setWidth(Afillwidth);
    wanted.fill.setDistance(Afilldistance);
    wanted.fill.setTransparency(Afilltransparency);
    wanted.line.setStyle(Alinestyle);
    wanted.line.setColor(Alinecolor);
    wanted.line.setColorback(Alinecolorback);
    wanted.line.setWidth(Alinewidth);
    wanted.line.setTransparency(Alinetransparency);
    // The list is sorted by id, not by style, so finding an equal style takes a linear scan.
    for (int32_t i = maxind(); i >= 1; --i) {
        const TDBShapePropertyData& item = *getItemData(i);
        if (item.border.isEqual(wanted.border) && item.fill.isEqual(wanted.fill) &&
            item.line.isEqual(wanted.line))
            return item.propId;
    }
    wanted.propId = nextId(*this);
    addItem(&wanted);
    return wanted.propId;
}

// Rows go out as id, border, fill, line. loadFromStream reads them back in exactly this order, so
// both must change together.
void TDBShapeProperties::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const auto& item = *static_cast<const TDBShapePropertyData*>(getItem(i));
        Astream.writeInt(item.propId);
        item.border.writeToStream(Astream);
        item.fill.writeToStream(Astream);
        item.line.writeToStream(Astream);
    }
}

void TDBShapeProperties::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    // With manual sorting on, rows are appended as they are read, and the order is checked once
    // after the loop. The caller's setting is remembered and put back before that check.
    const bool manual = manualsort();
    setManualsort(true);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        TDBShapePropertyData item;
        item.init(0);
        Astream.readInt(item.propId);
        item.border.loadFromStream(Astream);
        item.fill.loadFromStream(Astream);
        item.line.loadFromStream(Astream);
        // A row cut short by a read error is dropped; the rows before it stay.
        if (Astream.error() == 0)
            addItem(&item);
    }
    setManualsort(manual);
    // Damaged data out of order would spoil every search.
    if (!isSorted())
        sort();
}

// ---- layers

TDBShapeLayers::TDBShapeLayers(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(TDBShapeLayerData), Aautoinc) {}

// Must run here and not be left to the base class: once this destructor is done, virtual calls no
// longer reach the resetItem() below, which frees the names.
TDBShapeLayers::~TDBShapeLayers() {
    reset();
}

void TDBShapeLayers::resetItem(void* Aitem) {
    // Frees the name copy that addLayer() made for this row.
    freeTextCopy(static_cast<PDBShapeLayerData>(Aitem)->layer);
}

PDBShapeLayerData TDBShapeLayers::getItemDataId(int32_t Aid) {
    return itemById(*this, Aid);
}

void TDBShapeLayers::addLayer(int32_t Aid, const std::string& Alayer) {
    TDBShapeLayerData item{Aid, newTextCopy(Alayer)};
    addItem(&item);
}

int32_t TDBShapeLayers::getLayerId(const std::string& Alayer) {
    // Compares byte for byte, so "Wald" and "WALD" get two ids.
    for (int32_t i = maxind(); i >= 1; --i)
        if (Alayer == getItemData(i)->layer)
            return getItemData(i)->layerId;
    const int32_t id = nextId(*this);
    addLayer(id, Alayer);
    return id;
}

void TDBShapeLayers::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const auto& item = *static_cast<const TDBShapeLayerData*>(getItem(i));
        Astream.writeInt(item.layerId);
        Astream.writeWideStr(item.layer);
    }
}

void TDBShapeLayers::loadFromStream(TDataStreamInterface& Astream) {
    // Unlike the other two loaders this one does not switch to manual sorting, so each layer is
    // placed by id as it is added and no ordering pass follows.
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        int32_t id = 0;
        std::string layer;
        Astream.readInt(id);
        Astream.readWideStr(layer);
        if (Astream.error() == 0)
            addLayer(id, layer);
    }
}

// ---- map

TDBShapeMap::TDBShapeMap(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(TDBShapeMapData), Aautoinc) {}

void TDBShapeMap::add(int32_t AshapeId, int32_t ApropertyId, int32_t AlayerId, const TGUID& AglobalId,
                      int32_t AfieldId) {
    // The values follow the member order of TDBShapeMapData. Several members are plain integers,
    // so reordering them there would still compile and mix them up here.
    TDBShapeMapData item{AshapeId, ApropertyId, AlayerId, AglobalId, AfieldId};
    addItem(&item);
}

PDBShapeMapData TDBShapeMap::getItemDataId(int32_t Aid) {
    return itemById(*this, Aid);
}

// Writes the newest entry form, with global id and record number, whatever the version; a reader
// takes both only if the stream's version is ZTRM or later.
void TDBShapeMap::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const auto& item = *static_cast<const TDBShapeMapData*>(getItem(i));
        Astream.writeInt(item.shapeId);
        Astream.writeInt(item.propertyId);
        Astream.writeInt(item.layerId);
        Astream.writeGuid(item.globalId);
        Astream.writeInt(item.fieldId);
    }
}

void TDBShapeMap::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    // VTRM entries have neither extra value, WTRM to YTRM have the global id only, and from ZTRM
    // on both are present. Reading a value that is not there would shift all that follows.
    const bool withGlobalIds = Astream.version() >= STREAM_VERSION_WTRM;
    const bool withFieldIds = Astream.version() >= STREAM_VERSION_ZTRM;
    const bool manual = manualsort();
    setManualsort(true);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        TDBShapeMapData item{};
        Astream.readInt(item.shapeId);
        Astream.readInt(item.propertyId);
        Astream.readInt(item.layerId);
        // The replacement id is made anew on each load, so it cannot match a shape between two
        // loads of the same old stream.
        if (withGlobalIds)
            Astream.readGuid(item.globalId);
        else
            item.globalId = newGlobalId();
        if (withFieldIds)
            Astream.readInt(item.fieldId);
        else
            item.fieldId = item.shapeId;
        if (Astream.error() == 0)
            addItem(&item);
    }
    setManualsort(manual);
    if (!isSorted()) {
        // Damaged data: order it and keep the first entry of each shape, as adding does.
        sort();
        deleteDouble();
    }
}

// ---- source

TDBShapeSource::TDBShapeSource()
    : m_polygons(std::make_unique<TDBShapePolygons>(std::make_unique<TDBPolygonPoints2d>(64))),
      m_map(std::make_unique<TDBShapeMap>(64)) {}

// Defined here because the header only declares some of the member types, and unique_ptr needs
// them complete to delete them.
TDBShapeSource::~TDBShapeSource() = default;

// Polygons and map are emptied in place because their accessors dereference them unchecked. The
// global id index has to go with the map, or lookups would still find removed shapes.
void TDBShapeSource::reset() {
    m_info.clear();
    m_polygons->reset();
    m_map->reset();
    m_globalIdMap.reset();
    m_fields.reset();
    m_properties.reset();
    m_layers.reset();
}

bool TDBShapeSource::getShapeId(const TGUID& AglobalId, int32_t& shapeId) {
    // The index is built on the first lookup and dropped only by reset(), so fill the map before
    // asking.
    if (!m_globalIdMap) {
        m_globalIdMap = std::make_unique<TDBSortGuidIntMap>(64);
        for (int32_t i = 1; i <= m_map->maxind(); ++i)
            m_globalIdMap->add(m_map->getItemData(i)->globalId, m_map->getItemData(i)->shapeId);
    }
    return m_globalIdMap->get(AglobalId, shapeId);
}

// Makes the three tables together, so a non-null m_fields stands for all of them.
void TDBShapeSource::makeTables() {
    m_fields = std::make_unique<TDBShapeFields>();
    m_properties = std::make_unique<TDBShapeProperties>(64);
    m_layers = std::make_unique<TDBShapeLayers>(64);
}

void TDBShapeSource::ensureTables() {
    // Metadata set once the tables exist is not used up here and stays available for
    // writeToStream().
    if (m_fields)
        return;
    // The tables come first so that the accessors have something to return, though empty, when the
    // resource cannot be read.
    makeTables();
    if (!m_metadataFields)
        return;
    // The metadata goes whether or not the resource could be read: the tables are read
    // at most once, and a missing resource is reported once.
    const std::string resourceId = firstCharacters(m_metadataFields->getString(), RESOURCE_ID_CHARS);
    m_metadataFields.reset();
    // With neither manager available the stream stays null, and the error below is logged as for a
    // missing resource.
    TResourceManager* resources = m_resources ? m_resources : getResourceManager();
    std::unique_ptr<TResourceDataStream> stream =
        resources ? resources->getDataStream(resourceId, RES_TYPE_STREAM, STREAM_FLAG_HEADER) : nullptr;
    if (stream) {
        loadFieldsFromStream(*stream);
        return;
    }
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(resourceText("IDS_app_streamload_md_res", {resourceId}));
}

// The reference holds until reset() or the loading of an older stream replaces the tables.
TDBShapeFields& TDBShapeSource::fields() {
    ensureTables();
    return *m_fields;
}

TDBShapeProperties& TDBShapeSource::properties() {
    ensureTables();
    return *m_properties;
}

TDBShapeLayers& TDBShapeSource::layers() {
    ensureTables();
    return *m_layers;
}

void TDBShapeSource::setFieldsMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata) {
    m_metadataFields = std::move(Ametadata);
}

void TDBShapeSource::loadFieldsFromStream(TDataStreamInterface& Astream) {
    // Tests m_fields directly instead of using the accessors: those would call ensureTables() and
    // could read a pending resource in as well.
    if (!m_fields)
        makeTables();
    m_fields->loadFromStream(Astream);
    if (Astream.error() == 0)
        m_properties->loadFromStream(Astream);
    if (Astream.error() == 0)
        m_layers->loadFromStream(Astream);
}

void TDBShapeSource::writeFieldsToStream(TDataStreamInterface& Astream) {
    // The accessors first read in a pending resource and use up its metadata.
    fields().writeToStream(Astream);
    properties().writeToStream(Astream);
    layers().writeToStream(Astream);
}

void TDBShapeSource::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readWideStr(m_info);
    // Load into a fresh or reset source: tables that already exist would keep ensureTables() from
    // reading the resource named here.
    if (Astream.version() >= STREAM_VERSION_XTRM) {
        m_polygons->loadFromStream(Astream);
        if (Astream.error() == 0)
            m_map->loadFromStream(Astream);
        // Read only to get past it; the object made below does not depend on it.
        std::string className;
        Astream.readShortStr(className);
        if (Astream.error() != 0)
            return;
        // The tables' resource is named by an import record that the scene layer registers.
        std::unique_ptr<TObject> object = TClassRegistry::instance().create("ToglMetadataImport");
        std::unique_ptr<ToglMetadataInterface> metadata(dynamic_cast<ToglMetadataInterface*>(object.get()));
        // Reached by a null object as well as by one of another type; in the latter case object
        // still owns it and frees it.
        if (!metadata) {
            Astream.setError(RESULT_READ_SHORT);
            return;
        }
        // Both pointers hold the same object up to here; without the release it would be deleted
        // twice.
        object.release();
        metadata->loadFromStream(Astream);
        if (Astream.error() == 0)
            setFieldsMetadata(std::move(metadata));
        return;
    }
    makeTables();
    // The list gives the stream order of the old form: the tables stand between polygons and map.
    for (TDBAbstract* part : std::initializer_list<TDBAbstract*>{
             m_polygons.get(), m_fields.get(), m_properties.get(), m_layers.get(), m_map.get()}) {
        if (Astream.error() != 0)
            return;
        part->loadFromStream(Astream);
    }
}

void TDBShapeSource::writeToStream(TDataStreamInterface& Astream) const {
    if (!m_metadataFields) {
        // Without it the tables would be lost: the stream holds no place for them.
        Astream.setError(RESULT_WRITE_SHORT);
        // Without a log the stream's error is the only sign of the failure.
        if (TProcessLogInterface* log = resourceProcessLog())
            log->addError(resourceText("IDS_app_streamwrite_md_none", {m_info}));
        return;
    }
    Astream.writeWideStr(m_info);
    m_polygons->writeToStream(Astream);
    m_map->writeToStream(Astream);
    // The class name goes before the metadata because loadFromStream() reads it first.
    Astream.writeShortStr(m_metadataFields->className());
    m_metadataFields->writeToStream(Astream);
}

} // namespace vx
