#include "environments/import/UImportShapeAbstract.h"

#include <cmath>

#include "core/UFileUtils.h"
#include "core/UOutputPublisher.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMObject.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// Closeness of a ring's ends and of areas, as the outlines use it.
constexpr double CLOSED_EPS = 1e-8;

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TImportShapeAbstract, TImportOutlineAbstract)
VX_REGISTER_ABSTRACT_CLASS(TImportPolygonsShapeAbstract, TImportShapeAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentShapeImporterAbstract, TImportPolygonsShapeAbstract)

// --- walking one file -----------------------------------------------------------------------

TImportShapeAbstract::TImportShapeAbstract(const std::string& Afilename)
    : m_location(std::make_unique<TLocation>(Afilename)), m_importDBLine(std::make_unique<TDBShapeFields>()) {
    m_shapefile = TShapeFile::Factory::TryGet(m_location.get());
    if (m_shapefile && !m_shapefile->Load())
        m_shapefile.reset();
}

TImportShapeAbstract::~TImportShapeAbstract() = default;

std::string TImportShapeAbstract::getFilename() const {
    return m_location->GetResolved();
}

int32_t TImportShapeAbstract::load(TDBShapeFields* AtargetDB) {
    if (!m_shapefile)
        return RESULT_NO_DOCUMENT;
    // A table beside the shapes that the engine cannot open is damaged: read without it,
    // every shape would lose the values its rules and data sources go by.
    if (!m_shapefile->HasShapeDB())
        for (const char* extension : {".dbf", ".DBF"})
            if (const std::string table = changeFileExt(getFilename(), extension); fileExists(table)) {
                logProjectLine(PROCESSLOG_ERROR,
                               resourceText(TEXT_INPUT_UNREADABLE, {table, getErrorText(RESULT_DAMAGED)}));
                return RESULT_DAMAGED;
            }
    m_importShapeId = 0;
    initImportFields();
    setTargetDB(AtargetDB);
    return importShapes();
}

bool TImportShapeAbstract::selectShape(int32_t Aindex, const TBBox2d&) {
    m_originShapeId = Aindex;
    m_importDBLine->clearLines();
    readValues(Aindex, *m_importDBLine);
    return true;
}

void TImportShapeAbstract::finishShape() {
    if (m_shapefile->HasShapeDB() && m_targetDB)
        readValues(m_originShapeId, *m_targetDB);
    ++m_importShapeId;
}

int32_t TImportShapeAbstract::readValues(int32_t Aindex, TDBShapeFields& Afields) const {
    const std::unique_ptr<TShapeDB> db = m_shapefile->GetShapeDB();
    if (!db)
        return 0;
    const int32_t count = db->GetNumFields();
    if (count == 0 && Afields.getFieldsCount() > 0) {
        static_cast<TDBShapeFieldInteger*>(Afields.getField(1))->addData(Aindex);
    } else {
        // Columns were made for the kinds the table reports, in field order.
        for (int32_t f = 0; f < count && f < Afields.getFieldsCount(); ++f) {
            TDBShapeFieldInterface* field = Afields.getField(f + 1);
            switch (db->GetFieldType(f)) {
            case TShapeDBFieldType_Int32:
                static_cast<TDBShapeFieldInteger*>(field)->addData(db->GetInt32(f, Aindex));
                break;
            case TShapeDBFieldType_Float64:
                static_cast<TDBShapeFieldFloat*>(field)->addData(db->GetFloat64(f, Aindex));
                break;
            default:
                static_cast<TDBShapeFieldString*>(field)->addData(db->GetUString(f, Aindex));
            }
        }
    }
    return Afields.getRecordsCount() - 1;
}

void TImportShapeAbstract::initImportFields() {
    m_importDBLine->clear();
    const std::unique_ptr<TShapeDB> db = m_shapefile->GetShapeDB();
    if (!db)
        return;
    const int32_t count = db->GetNumFields();
    if (count == 0) {
        m_importDBLine->addField(std::make_unique<TDBShapeFieldInteger>(newGuid(), "Dummy"));
        return;
    }
    // The engine reports every dBASE type as one of these three (dates and logicals as
    // text), so every field gets its column.
    for (int32_t f = 0; f < count; ++f) {
        const std::string name = db->GetFieldName(f);
        switch (db->GetFieldType(f)) {
        case TShapeDBFieldType_Int32:
            m_importDBLine->addField(std::make_unique<TDBShapeFieldInteger>(newGuid(), name));
            break;
        case TShapeDBFieldType_Float64:
            m_importDBLine->addField(std::make_unique<TDBShapeFieldFloat>(newGuid(), name));
            break;
        default:
            m_importDBLine->addField(std::make_unique<TDBShapeFieldString>(newGuid(), name));
        }
    }
}

void TImportShapeAbstract::setTargetDB(TDBShapeFields* Afields) {
    m_targetDB = Afields;
    if (m_targetDB)
        m_targetDB->initFields(*m_importDBLine);
}

bool TImportShapeAbstract::importGeometry(int32_t Aindex, int32_t& Aresult) {
    const std::unique_ptr<TShapeObject> object = m_shapefile->LoadObject(Aindex);
    if (!object)
        Aresult = RESULT_DAMAGED;
    const std::unique_ptr<TShapeGeometry> geometry = object ? object->GetShapeGeometry() : nullptr;
    if (!geometry)
        return false;
    bool produced = false;
    // One kind of geometry per shape: the first the shape holds, in this order.
    const auto chains = [&](int32_t Acount, auto Aget, bool A3d, bool Aclosed) {
        for (int32_t k = 0; k < Acount; ++k) {
            const auto chain = Aget(k);
            if (chain && !readChain(*chain, A3d, Aclosed, produced)) {
                dropShape();
                return false;
            }
        }
        return produced;
    };
    if (const int32_t n = geometry->GetNumPolygons2D(); n > 0)
        return chains(
            n, [&](int32_t k) { return geometry->GetPolygon2DAt(k); }, false, true);
    if (const int32_t n = geometry->GetNumPolylines2D(); n > 0)
        return chains(
            n, [&](int32_t k) { return geometry->GetPolyline2DAt(k); }, false, false);
    if (const int32_t n = geometry->GetNumPolygons3D(); n > 0)
        return chains(
            n, [&](int32_t k) { return geometry->GetPolygon3DAt(k); }, true, true);
    if (const int32_t n = geometry->GetNumPolylines3D(); n > 0)
        return chains(
            n, [&](int32_t k) { return geometry->GetPolyline3DAt(k); }, true, false);
    if (const int32_t n = geometry->GetNumPoints2D(); n > 0) {
        for (int32_t k = 0; k < n; ++k)
            readPoint(geometry->GetPoint2DAt(k), false, produced);
        return produced;
    }
    for (int32_t k = 0, n = geometry->GetNumPoints3D(); k < n; ++k)
        readPoint(geometry->GetPoint3DAt(k), true, produced);
    return produced;
}

int32_t TImportShapeAbstract::importShapes() {
    // A damaged shape is left out and the file said to be damaged, once every other shape
    // is in: an import that merely lacked it would pass for a complete one.
    int32_t result = RESULT_OK;
    for (int32_t i = 0, count = m_shapefile->GetNumObjects(); i < count; ++i) {
        TBBox2d box;
        if (!m_shapefile->TryGetObjectBoundingBox(box, i)) {
            // No box: a null shape, unless its record cannot be read at all.
            if (!m_shapefile->LoadObject(i))
                result = RESULT_DAMAGED;
            continue;
        }
        if (selectShape(i, box) && importGeometry(i, result))
            finishShape();
        leaveShape();
    }
    return result;
}

// --- polygons of a shape source -------------------------------------------------------------

bool TImportPolygonsShapeAbstract::selectShape(int32_t Aindex, const TBBox2d& Abox) {
    const bool selected = TImportShapeAbstract::selectShape(Aindex, Abox);
    m_polygonTarget.clear();
    return selected;
}

bool TImportPolygonsShapeAbstract::finishPolygon(bool Aclosed) {
    addPolygon(
        m_polygonTarget.makePolygon(*m_importpolygon, Aclosed && m_importpolygon->isClosed(CLOSED_EPS)));
    return true;
}

void TImportPolygonsShapeAbstract::addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) {
    m_polygonTarget.add(std::move(Apolygon), m_importShapeId);
}

void TImportPolygonsShapeAbstract::dropShape() {
    m_polygonTarget.drop(m_importShapeId);
}

// --- environments ---------------------------------------------------------------------------

TvxPMEnvironmentShapeImporterAbstract::TvxPMEnvironmentShapeImporterAbstract(const std::string& Afilename)
    : TvxPMEnvironmentPlacedImporter(Afilename), m_globalIdsFilename(globalIdsFilename(getFilename())) {
    loadGlobalIds();
}

TvxPMEnvironmentShapeImporterAbstract::~TvxPMEnvironmentShapeImporterAbstract() {
    if (m_shapeIdGlobalIdMapNeedSave)
        saveGlobalIds();
}

std::string TvxPMEnvironmentShapeImporterAbstract::globalIdsFilename(const std::string& Ashapefile) {
    const size_t slash = Ashapefile.find_last_of('/');
    const size_t dot = Ashapefile.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? Ashapefile.substr(0, dot) : Ashapefile) + ".globalids.xml";
}

void TvxPMEnvironmentShapeImporterAbstract::loadGlobalIds() {
    TDBSortIntGuidMap stored(1024);
    stored.load(m_globalIdsFilename);
    // An entry without a usable GUID (a damaged file) is left out, so that its shape gets
    // a new GUID and the file is written anew; a GUID the file gives twice stays with the
    // first shape only, since two shapes must never share one.
    TDBSortGuidIntMap seen(1024);
    for (int32_t i = 1; i <= stored.maxind(); ++i) {
        const TDBSortIntGuidMapData& entry = *stored.getItemData(i);
        if (entry.id < 0 || entry.data == GUID_NULL || seen.contains(entry.data)) {
            m_shapeIdGlobalIdMapNeedSave = true;
            continue;
        }
        seen.add(entry.data, entry.id);
        m_shapeIdGlobalIdMap.add(entry.id, entry.data);
    }
}

void TvxPMEnvironmentShapeImporterAbstract::saveGlobalIds() {
    // The import itself stands; but the next one will not know these GUIDs, so say so.
    // Written beside the shape file and put in place whole; a link of the name is replaced,
    // never written through.
    if (!publishFile(m_globalIdsFilename,
                     [&](const std::string& Apath) { return m_shapeIdGlobalIdMap.save(Apath); }))
        logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_PROJECT_SAVE_FAILED, {m_globalIdsFilename}));
}

TGUID TvxPMEnvironmentShapeImporterAbstract::getGlobalId() {
    TGUID id{};
    if (m_shapeIdGlobalIdMap.get(m_originShapeId, id))
        return id;
    id = newGuid();
    m_shapeIdGlobalIdMap.add(m_originShapeId, id);
    m_shapeIdGlobalIdMapNeedSave = true;
    return id;
}

void TvxPMEnvironmentShapeImporterAbstract::addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) {
    TImportPolygonsShapeAbstract::addPolygon(std::move(Apolygon));
    m_polygonTarget.addGuid(m_importShapeId, getGlobalId());
}

} // namespace vx
