/*
 * Answers point-in-object queries for three kinds of scene object (shapes, buildings and meshes of
 * task results) and saves and loads the tables behind them. Shapes and buildings pair a source
 * that holds polygons with a table that maps an object id to polygon ids, so a query goes from id
 * to table rows to polygon. Task results keep their own outlines and reach them by mesh id through
 * a sorted map. Loading must read the parts in the order in which they were written. The shared
 * base counts uses and asks its owner to delete the object once the count is zero.
 */
#include "scene/graph/UoglMetadataSource.h"

#include <algorithm>
#include <cmath>

#include "core/ClassRegistryCreate.h"
#include "core/UDBObject.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UUtils2d.h"
#include "core/UoglMetadataInterface.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "geometry/UDBSortOutlines.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UDBBuildingsInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglMetadataSourceInterface, TObject)
VX_REGISTER_CLASS(ToglMetadataSourceShapes, ToglMetadataSourceInterface)
VX_REGISTER_CLASS(ToglMetadataSourceBuildings, ToglMetadataSourceInterface)
VX_REGISTER_CLASS(ToglMetadataSourceTaskResults, ToglMetadataSourceInterface)
VX_REGISTER_CLASS(ToglMetadataSourceTaskResultsOutlines, TDBAbstractSortGuid)
VX_REGISTER_CLASS(ToglMetadataSourceTaskResultsSourcesKeys, TDBAbstract)
VX_REGISTER_CLASS(ToglMetadataSourceTaskResultsSources, TDBAbstractSortGuid)

namespace {

// Streams up to this version ("\") stored task results without a name.
constexpr uint32_t STREAM_VERSION_UNNAMED_RESULTS = 0x4D52545C;
// Readers refuse records of the wrong form with the common code of the streams.
constexpr int32_t TABLE_AUTOINC = 512;

// The table rows of one mesh: from the first with that id to the last.
template <class Table, class Visit>
void forEachRowOf(const Table& Atable, const TGUID& AmeshId, const Visit& Avisit) {
    // Relies on the table being sorted, so that rows with equal ids lie side by side. With keys A,
    // B, B, C a search for B gives 2, rows 2 and 3 are visited, and the key test stops the loop at
    // row 4.
    const int32_t first = Atable.searchIndexMode(AmeshId, SEARCH_MODE_FIRST_EQUAL);
    // Rows count from 1 up to and including maxind(). A search result below 1 is raised to 1,
    // where the key test ends the loop if that row belongs to another mesh; an empty table fails
    // the bound first.
    for (int32_t i = std::max(first, 1); i <= Atable.maxind() && Atable.keyAt(i) == AmeshId; ++i)
        Avisit(*Atable.getItemData(i));
}

} // namespace

// ---- base

ToglMetadataSourceInterface::ToglMetadataSourceInterface() {
    // If no id can be created the object still gets a defined value, GUID_NULL, so such objects
    // share one id and cannot be told apart by it.
    if (!createGuid(m_id))
        m_id = GUID_NULL;
}

ToglMetadataSourceInterface::~ToglMetadataSourceInterface() = default;

// Ownership of the metadata passes to this object.
void ToglMetadataSourceInterface::setMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata) {
    m_metadata = std::move(Ametadata);
}

// Gives back one use. The count stops at zero, so a surplus call does not make it negative, but it
// still runs the check below. The caller must treat the object as gone afterwards, since the last
// use may delete it.
void ToglMetadataSourceInterface::unuse() {
    if (m_use > 0)
        --m_use;
    checkUnused();
}

// An object without an owner is never deleted here, whatever its count; whoever holds it has to
// free it.
void ToglMetadataSourceInterface::checkUnused() {
    // Deleting frees this object: nothing may touch it afterwards.
    if (m_use == 0 && m_owner)
        m_owner->deleteObject(this);
}

// ---- shapes

ToglMetadataSourceShapes::ToglMetadataSourceShapes()
    : ToglMetadataSourceShapes(new TDBShapeSource(), new TDBShapes(64), true, true) {}

// The shapes table is created here and therefore always owned; the flag concerns the source alone.
ToglMetadataSourceShapes::ToglMetadataSourceShapes(TDBShapeSource* Asource, bool AownSource)
    : ToglMetadataSourceShapes(Asource, new TDBShapes(64), AownSource, true) {}

// The owning pointers are filled only when the matching flag is set, while m_source and m_shapes
// are set either way and are what the methods use. An object passed in without ownership must
// outlive this one.
ToglMetadataSourceShapes::ToglMetadataSourceShapes(TDBShapeSource* Asource, TDBShapes* Ashapes,
                                                   bool AownSource, bool AownShapes)
    : m_ownedSource(AownSource ? Asource : nullptr), m_ownedShapes(AownShapes ? Ashapes : nullptr),
      m_source(Asource), m_shapes(Ashapes) {}

// Defined here, where the included headers make the owned types complete, as deleting them
// requires.
ToglMetadataSourceShapes::~ToglMetadataSourceShapes() = default;

// Compares identity, not content. The null test comes first so that a null argument never matches.
bool ToglMetadataSourceShapes::isDB(const TObject* Adb) const {
    return Adb && (Adb == m_source || Adb == m_shapes);
}

// Works in two passes: the first looks for one part that contains the point, the second lets any
// hole veto it. For an outer square from 0 to 10 with a hole from 4 to 6, point (5,5) passes the
// first and fails the second, while (2,2) passes both. An unknown shape id gives false.
bool ToglMetadataSourceShapes::isPointIn(int32_t AshapeId, const TFloat2d& Apoint) const {
    const TDBShapePolygons& polygons = m_source->polygons();
    TDBShapesIterator it;
    it.init(*m_shapes);
    if (!it.setFirst(AshapeId))
        return false;
    bool inside = false;
    do {
        const TDBPolygonAbstract* polygon = polygons.getPolygonId(it.getPolyId());
        // A row whose polygon is not in the source is skipped; continue in a do-while still
        // evaluates the condition, so the iterator moves on.
        if (!polygon)
            continue;
        // Areas are tested by their interior, other polygons by nearness, because a line has no
        // inside to hit. A hole never counts as a hit in this pass.
        if (polygon->isArea())
            inside = !polygon->isHole() && polygon->checkPoint(Apoint);
        else
            inside = polygon->checkDistance(Apoint, DATASOURCE_LINE_DISTANCE);
    } while (!inside && it.getNext());
    if (!inside)
        return false;
    // The first pass stops at its first hit, so the walk has to restart from the beginning: a hole
    // may be stored before or after the part that was hit.
    it.setFirst(AshapeId);
    do {
        const TDBPolygonAbstract* polygon = polygons.getPolygonId(it.getPolyId());
        // The veto also applies when the hit came from a line, so a point near a line but within a
        // hole of the same shape is outside.
        if (polygon && polygon->isArea() && polygon->isHole() && polygon->checkPoint(Apoint))
            return false;
    } while (it.getNext());
    return true;
}

std::unique_ptr<TClipperMesh> ToglMetadataSourceShapes::getClipperMesh(int32_t AshapeId) const {
    return m_shapes->getClipperMesh(AshapeId, m_source->polygons());
}

bool ToglMetadataSourceShapes::addToOutlines(int32_t AshapeId, TDBObjectBase& outlines) const {
    return m_shapes->addToOutlines(AshapeId, m_source->polygons(), outlines);
}

// Goes to the fields of the source, unlike setMetadata, which sets the metadata of this object
// itself.
void ToglMetadataSourceShapes::setDataMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata) {
    m_source->setFieldsMetadata(std::move(Ametadata));
}

// Writes the fields of the source without the shapes table, so loadFromStream, which expects the
// full pair, is not its counterpart.
void ToglMetadataSourceShapes::writeDataToStream(TDataStreamInterface& Astream) const {
    m_source->writeFieldsToStream(Astream);
}

void ToglMetadataSourceShapes::writeToStream(TDataStreamInterface& Astream) const {
    m_source->writeToStream(Astream);
    m_shapes->writeToStream(Astream);
}

// Reads in the order of writeToStream. After a failed source the stream position means nothing to
// the shapes table, so that table is left as it was.
void ToglMetadataSourceShapes::loadFromStream(TDataStreamInterface& Astream) {
    m_source->loadFromStream(Astream);
    if (Astream.error() == 0)
        m_shapes->loadFromStream(Astream);
}

// ---- buildings

ToglMetadataSourceBuildings::ToglMetadataSourceBuildings()
    : ToglMetadataSourceBuildings(
          createRegistered<TDBBuildingsSourceInterface>(BUILDINGS_SOURCE_CLASS).release(), true) {}

// Both building objects come from the class registry by name when they are not passed in, and the
// methods below check the pointers for null before using them.
ToglMetadataSourceBuildings::ToglMetadataSourceBuildings(TDBBuildingsSourceInterface* Asource,
                                                         bool AownSource)
    : ToglMetadataSourceBuildings(Asource,
                                  createRegistered<TDBBuildingsInterface>(BUILDINGS_TABLE_CLASS).release(),
                                  AownSource, true) {}

ToglMetadataSourceBuildings::ToglMetadataSourceBuildings(TDBBuildingsSourceInterface* Asource,
                                                         TDBBuildingsInterface* Abuildings, bool AownSource,
                                                         bool AownBuildings)
    : m_ownedSource(AownSource ? Asource : nullptr), m_ownedBuildings(AownBuildings ? Abuildings : nullptr),
      m_source(Asource), m_buildings(Abuildings) {}

ToglMetadataSourceBuildings::~ToglMetadataSourceBuildings() = default;

bool ToglMetadataSourceBuildings::isDB(const TObject* Adb) const {
    // The building interfaces are cast to TObject so that the addresses compared belong to the
    // same base. Casting a null pointer gives null, which cannot equal the non-null argument.
    return Adb && (Adb == dynamic_cast<const TObject*>(m_source) ||
                   Adb == dynamic_cast<const TObject*>(m_buildings));
}

// One matching polygon is enough, and holes get no special treatment here, unlike in shapes. The
// rows of one building must lie side by side in the table, as the loop stops at the first other
// id.
bool ToglMetadataSourceBuildings::isPointIn(const TGUID& AbuildingId, const TFloat2d& Apoint) const {
    if (!m_source || !m_buildings)
        return false;
    const int32_t count = m_buildings->getCount();
    const int32_t first = m_buildings->searchIndexMode(AbuildingId, SEARCH_MODE_FIRST_EQUAL);
    for (int32_t i = std::max(first, 1); i <= count && m_buildings->getBuildingId(i) == AbuildingId; ++i) {
        const TDBPolygonAbstract* polygon = m_source->getPolygonId(m_buildings->getPolyId(i));
        if (!polygon)
            continue;
        // A polygon closed to within OUTLINE_EPS is tested by its interior; an open one is treated
        // as a line and is hit within DATASOURCE_LINE_DISTANCE.
        const bool inside = polygon->isClosed(OUTLINE_EPS)
                                ? polygon->checkPoint(Apoint)
                                : polygon->checkDistance(Apoint, DATASOURCE_LINE_DISTANCE);
        if (inside)
            return true;
    }
    return false;
}

void ToglMetadataSourceBuildings::writeToStream(TDataStreamInterface& Astream) const {
    if (!m_source || !m_buildings) {
        // Nothing can stand for the set's record: a reader would take what follows for it.
        Astream.setError(RESULT_WRITE_SHORT);
        return;
    }
    m_source->writeToStream(Astream);
    m_buildings->writeToStream(Astream);
}

void ToglMetadataSourceBuildings::loadFromStream(TDataStreamInterface& Astream) {
    if (!m_source || !m_buildings) {
        // The record's length is the building import's business; without it nothing after
        // this point of the stream can be found.
        Astream.setError(RESULT_BAD_FORM);
        // The log is optional; the stream error above is set whether or not there is one.
        if (TProcessLogInterface* log = resourceProcessLog())
            log->addError(resourceText("IDS_app_streamload_md_buildings"));
        return;
    }
    m_source->loadFromStream(Astream);
    if (Astream.error() == 0)
        m_buildings->loadFromStream(Astream);
}

// ---- task-result tables

int32_t ToglMetadataSourceTaskResultsSourcesKey::getCompare(const TGUID& ApolygonsId,
                                                            const TGUID& ApolygonsKey) const {
    // The polygons id decides first and the key only breaks ties, so entries with the same id are
    // ordered among themselves by key.
    const int32_t byId = compareSortKeys(polygonsId, ApolygonsId);
    return byId != 0 ? byId : compareSortKeys(polygonsKey, ApolygonsKey);
}

ToglMetadataSourceTaskResultsOutlines::ToglMetadataSourceTaskResultsOutlines()
    : TDBAbstractSortGuid(sizeof(ToglMetadataSourceTaskResultsOutlinesData), TABLE_AUTOINC) {
    // One mesh can have several outlines, so rows with the same mesh id must be allowed;
    // forEachRowOf then finds them as one run.
    setAllowdouble(true);
}

int32_t ToglMetadataSourceTaskResultsOutlines::add(const TGUID& AmeshId, int32_t AoutlineId) {
    const ToglMetadataSourceTaskResultsOutlinesData item{AmeshId, AoutlineId};
    return addItem(&item);
}

ToglMetadataSourceTaskResultsSourcesKeys::ToglMetadataSourceTaskResultsSourcesKeys()
    : TDBAbstract(sizeof(ToglMetadataSourceTaskResultsSourcesKey), 64) {}

ToglMetadataSourceTaskResultsSources::ToglMetadataSourceTaskResultsSources()
    : TDBAbstractSortGuid(sizeof(ToglMetadataSourceTaskResultsSourcesData), TABLE_AUTOINC) {
    // A mesh may stem from several sources, which again means repeated mesh ids.
    setAllowdouble(true);
}

int32_t ToglMetadataSourceTaskResultsSources::add(const TGUID& AmeshId, const TGUID& ApolygonsId,
                                                  const TGUID& ApolygonsKey) {
    const ToglMetadataSourceTaskResultsSourcesData item{AmeshId, {ApolygonsId, ApolygonsKey}};
    return addItem(&item);
}

// Appends to the list without clearing it, so a caller can gather the keys of several meshes; a
// mesh without rows adds nothing.
void ToglMetadataSourceTaskResultsSources::getKeys(const TGUID& AmeshId,
                                                   ToglMetadataSourceTaskResultsSourcesKeys& keys) const {
    forEachRowOf(*this, AmeshId,
                 [&](const ToglMetadataSourceTaskResultsSourcesData& Arow) { keys.add(Arow.key); });
}

// ---- task results

ToglMetadataSourceTaskResults::ToglMetadataSourceTaskResults(const std::string& Aname)
    : m_name(Aname), m_meshs(TABLE_AUTOINC),
      m_outlines(std::make_unique<TDBSortOutlines>(true, TABLE_AUTOINC)) {}

ToglMetadataSourceTaskResults::~ToglMetadataSourceTaskResults() = default;

namespace {

// Joins the map to the outline table: each row of the mesh is resolved to its outline by id. Rows
// whose outline is not found are passed over silently, so visitors always get a real outline.
template <class Visit>
void forEachOutlineOf(const ToglMetadataSourceTaskResultsOutlines& Amap, const TDBSortOutlines& Aoutlines,
                      const TGUID& AmeshId, const Visit& Avisit) {
    forEachRowOf(Amap, AmeshId, [&](const ToglMetadataSourceTaskResultsOutlinesData& Arow) {
        if (const TDBOutlineAbstract* outline = Aoutlines.getOutlineId(Arow.outlineId))
            Avisit(*outline);
    });
}

} // namespace

// Returns true if at least one outline was added; outlines already in the list stay there.
bool ToglMetadataSourceTaskResults::getOutlines(const TGUID& AmeshId, TDBObjectBase& Aoutlines) const {
    // The table keeps its outlines: the list gets copies it may free as it likes.
    bool added = false;
    forEachOutlineOf(m_meshOutlinesMap, *m_outlines, AmeshId, [&](const TDBOutlineAbstract& Aoutline) {
        // The copy is made in the class of the original where that class can be created, and
        // otherwise as a plain TDBOutline2d.
        std::unique_ptr<TDBOutlineAbstract> copy = newOutline(Aoutline.classType());
        if (!copy)
            copy = std::make_unique<TDBOutline2d>(OUTLINE_AUTOINC);
        copy->copyFrom(Aoutline);
        copy->setId(Aoutline.id());
        // release() hands the copy over to the list, which frees it from then on.
        Aoutlines.add(copy.release());
        added = true;
    });
    return added;
}

// Sums over all outlines of the mesh, with holes taken off the area but added to the length and to
// the parts. An outer outline of area 100 with a hole of 20 gives area 80, parts 2, holes 1, and
// the length of both borders. An unknown mesh gives zeros.
void ToglMetadataSourceTaskResults::getInfo(const TGUID& AmeshId, double& area, double& length,
                                            int32_t& parts, int32_t& holes) const {
    area = 0;
    length = 0;
    parts = 0;
    holes = 0;
    forEachOutlineOf(m_meshOutlinesMap, *m_outlines, AmeshId, [&](const TDBOutlineAbstract& Aoutline) {
        // The sign of the area is dropped, so that only isHole() decides whether it is added or
        // subtracted.
        const double size = std::fabs(Aoutline.getArea());
        area += Aoutline.isHole() ? -size : size;
        length += Aoutline.getLength();
        ++parts;
        holes += Aoutline.isHole() ? 1 : 0;
    });
}

// A hole wins over any area, whatever the order of the rows, so both flags are kept until the walk
// is over.
bool ToglMetadataSourceTaskResults::isPointIn(const TGUID& AmeshId, const TFloat2d& Apoint) const {
    bool inArea = false;
    bool inHole = false;
    forEachOutlineOf(m_meshOutlinesMap, *m_outlines, AmeshId, [&](const TDBOutlineAbstract& Aoutline) {
        // Returning leaves only this visit, not the walk; once a hole is hit the remaining
        // outlines skip the point test.
        if (inHole || !Aoutline.checkPoint(Apoint))
            return;
        if (Aoutline.isHole())
            inHole = true;
        else
            inArea = true;
    });
    return inArea && !inHole;
}

void ToglMetadataSourceTaskResults::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_name);
    m_meshs.writeToStream(Astream);
    m_outlines->writeToStream(Astream);
    m_meshOutlinesMap.writeToStream(Astream);
    m_meshSourcesMap.writeToStream(Astream);
}

void ToglMetadataSourceTaskResults::loadFromStream(TDataStreamInterface& Astream) {
    // For older streams nothing is read here and the name given at construction stays, since the
    // next bytes already belong to the mesh table.
    if (Astream.version() > STREAM_VERSION_UNNAMED_RESULTS)
        Astream.readWideStr(m_name);
    // The list repeats the order of writeToStream; a table added to one must be added to the other
    // at the same place.
    for (TDBAbstract* part : std::initializer_list<TDBAbstract*>{&m_meshs, m_outlines.get(),
                                                                 &m_meshOutlinesMap, &m_meshSourcesMap}) {
        if (Astream.error() != 0)
            return;
        part->loadFromStream(Astream);
    }
    // Damaged data out of order would spoil every search by mesh.
    for (TDBAbstractSort* map :
         std::initializer_list<TDBAbstractSort*>{&m_meshOutlinesMap, &m_meshSourcesMap})
        if (!map->isSorted())
            map->sort();
}

} // namespace vx
