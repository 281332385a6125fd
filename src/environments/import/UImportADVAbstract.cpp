/*
 * Walks a land-use file object by object and turns geometry into polygons and attributes into
 * table records. load checks the file and parses it once without a handler, then parseObjects
 * parses again with handleObject attached. For each object, handleObject runs beginObject,
 * selectObject, the chain and point readers, then finishObject or dropObject where they apply, and
 * leaveObject. The polygon subclasses receive finished outlines through finishPolygon and
 * addPolygon, which share the target fields that beginObject resets, so a target has to be set
 * again for each object.
 */
#include "environments/import/UImportADVAbstract.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "engine/UMorvexEvents.h"
#include "engine/binding/adv.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapes.h"

namespace vx {

namespace {

// Closeness of a ring's ends, as the outlines use it.
constexpr double CLOSED_EPS = 1e-8;
// The name without everything up to and including its first ":".
std::string withoutPrefix(const std::string& Aname) {
    // "gml:name" gives "name", "a:b:c" gives "b:c", and a name without a colon stays whole.
    const size_t colon = Aname.find(':');
    return colon == std::string::npos ? Aname : Aname.substr(colon + 1);
}

// The column of that name and kind, made (filled up to Aindex with defaults) when there is
// none; null when the name belongs to a column of the other kind.
template <class Field>
Field* columnOf(TDBShapeFields& Afields, const std::string& Aname, int32_t Aindex) {
    if (TDBShapeFieldInterface* field = Afields.tryGetField(Aname))
        return dynamic_cast<Field*>(field);
    auto made = std::make_unique<Field>(newGuid(), Aname);
    made->fillUp(Aindex);
    // The plain pointer is taken before the move, after which the table owns the column.
    Field* column = made.get();
    Afields.addField(std::move(made));
    return column;
}

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TImportADVAbstract, TImportOutlineAbstract)
VX_REGISTER_ABSTRACT_CLASS(TImportPolygonsADVAbstract, TImportADVAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentADVImporterAbstract, TImportPolygonsADVAbstract)

// --- walking one file -----------------------------------------------------------------------

TImportADVAbstract::TImportADVAbstract(const std::string& Afilename)
    : m_location(std::make_unique<TLocation>(Afilename)), m_parser(TADVParser::Factory::Get()),
      m_importDBLine(std::make_unique<TDBShapeFields>()) {
    m_parser->SetParseAllAttributes(true);
    // The parser gets a bare pointer. m_location is declared before m_parser, so it is destroyed
    // after it; keep that order.
    m_parser->AddFile(m_location.get());
}

// Defined here because the header only forward declares the types that the unique_ptr members
// delete.
TImportADVAbstract::~TImportADVAbstract() = default;

std::string TImportADVAbstract::getFilename() const {
    return m_location->GetResolved();
}

int32_t TImportADVAbstract::load() {
    const std::string filename = getFilename();
    std::error_code error;
    // The overload with an error code returns false instead of throwing, so a missing path also
    // ends as RESULT_NO_DOCUMENT.
    if (!std::filesystem::is_regular_file(filename, error) || ::access(filename.c_str(), R_OK) != 0)
        return RESULT_NO_DOCUMENT;
    // The parser reports where a file fails only after it has handed over the objects
    // before that place; the first pass delivers nothing.
    if (!m_parser->TryParse())
        return RESULT_BAD_FORM;
    return parseObjects();
}

int32_t TImportADVAbstract::parseObjects() {
    // Held in a variable so that the handler removed is the one that was added; one left behind
    // would still be attached in a later parse.
    const auto handler = methodOf<&TImportADVAbstract::handleObject>(this);
    m_parser->OnHandleObject_AddHandler(handler);
    m_parser->Parse();
    m_parser->OnHandleObject_RemHandler(handler);
    return RESULT_OK;
}

bool TImportADVAbstract::selectObject() {
    // Emptied first, so the line table holds just the current object's record.
    m_importDBLine->clearLines();
    readAttributes(*m_importObject, *m_importDBLine);
    return true;
}

int32_t TImportADVAbstract::readAttributes(const TADVObject& Aobject, TDBShapeFields& Afields) {
    // The count before appending is the new record's index. With 2 records it is 2: a new column
    // first gets 2 defaults, then this object's value as its third entry.
    const int32_t index = Afields.getRecordsCount();
    for (int32_t i = 0, n = Aobject.GetNumStringAttributes(); i < n; ++i) {
        std::string name, value;
        Aobject.GetStringAttributeAt(name, value, i);
        // A column already longer than index has its value for this record. Two names that differ
        // only in their prefix therefore share one column, and the first value wins.
        if (auto* column = columnOf<TDBShapeFieldString>(Afields, withoutPrefix(name), index);
            column && column->maxind() == index)
            column->addData(value);
    }
    for (int32_t i = 0, n = Aobject.GetNumInt32Attributes(); i < n; ++i) {
        std::string name;
        int32_t value = 0;
        Aobject.GetInt32AttributeAt(name, value, i);
        // Strings are read first, so a number whose name belongs to a string column finds no
        // column here and is left out.
        if (auto* column = columnOf<TDBShapeFieldInteger>(Afields, withoutPrefix(name), index);
            column && column->maxind() == index)
            column->addData(value);
    }
    // An object without attributes still needs a record, and a table without columns has nothing
    // to count it by.
    if (Afields.getFieldsCount() == 0)
        Afields.addField(std::make_unique<TDBShapeFieldInteger>(newGuid(), "Dummy"));
    // Columns this object did not mention get a default, which keeps them all at the same length.
    // Fields are numbered from 1.
    for (int32_t f = 1; f <= Afields.getFieldsCount(); ++f)
        Afields.getField(f)->fillUp(index + 1);
    return index;
}

void TImportADVAbstract::handleObject(const TADVObject& AadvObject) {
    m_importObjectId = AadvObject.GetID();
    m_importObject = &AadvObject;
    const std::unique_ptr<TShapeGeometry> geometry = AadvObject.GetGeometry();
    // Runs before selectObject, because it clears the targets that a selection may set.
    beginObject();
    bool produced = false;
    if (geometry && selectObject()) {
        // Every kind in turn while no point of a polygon or line has been refused.
        const auto chains = [&](int32_t Acount, auto Aget, bool A3d, bool Aclosed) {
            // A null chain is skipped; only a refused point makes readChain return false and stops
            // the walk.
            for (int32_t k = 0; k < Acount; ++k)
                if (const auto chain = Aget(k); chain && !readChain(*chain, A3d, Aclosed, produced))
                    return false;
            return true;
        };
        // The && chain stops at the first kind with a refused point, so later kinds are not read
        // at all.
        const bool whole = chains(
                               geometry->GetNumPolygons2D(),
                               [&](int32_t k) { return geometry->GetPolygon2DAt(k); }, false, true) &&
                           chains(
                               geometry->GetNumPolylines2D(),
                               [&](int32_t k) { return geometry->GetPolyline2DAt(k); }, false, false) &&
                           chains(
                               geometry->GetNumPolygons3D(),
                               [&](int32_t k) { return geometry->GetPolygon3DAt(k); }, true, true) &&
                           chains(
                               geometry->GetNumPolylines3D(),
                               [&](int32_t k) { return geometry->GetPolyline3DAt(k); }, true, false);
        if (whole) {
            // The result of readPoint is not used: a refused single point is skipped and the rest
            // of the object stays.
            for (int32_t k = 0, n = geometry->GetNumPoints2D(); k < n; ++k)
                readPoint(geometry->GetPoint2DAt(k), false, produced);
            for (int32_t k = 0, n = geometry->GetNumPoints3D(); k < n; ++k)
                readPoint(geometry->GetPoint3DAt(k), true, produced);
        } else {
            // Chains before the refused point may have set this; clearing it keeps finishObject
            // from writing a record for dropped polygons.
            produced = false;
            dropObject();
        }
    }
    if (produced)
        finishObject();
    // Also reached for objects without geometry, not selected or dropped, so it pairs with every
    // beginObject.
    leaveObject();
    m_importObject = nullptr;
}

// --- polygons of a shape source -------------------------------------------------------------

void TImportPolygonsADVAbstract::beginObject() {
    m_polygonTarget.clear();
    m_targetFields = nullptr;
    m_targetObjectId = 0;
}

bool TImportPolygonsADVAbstract::finishPolygon(bool Aclosed) {
    // A polyline stays open even when its ends meet; a ring counts as closed only if its ends
    // agree within CLOSED_EPS.
    addPolygon(
        m_polygonTarget.makePolygon(*m_importpolygon, Aclosed && m_importpolygon->isClosed(CLOSED_EPS)));
    return true;
}

void TImportPolygonsADVAbstract::finishObject() {
    // The attributes are read again from the object, since the target table has its own columns.
    // This happens once per object, however many polygons it gave.
    if (m_targetFields)
        readAttributes(*m_importObject, *m_targetFields);
}

void TImportPolygonsADVAbstract::addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) {
    m_polygonTarget.add(std::move(Apolygon), m_targetObjectId);
}

void TImportPolygonsADVAbstract::dropObject() {
    m_polygonTarget.drop(m_targetObjectId);
}

// --- environments ---------------------------------------------------------------------------

void TvxPMEnvironmentADVImporterAbstract::addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) {
    // Called for each polygon of an object, so the same id and GUID can arrive here several times.
    TImportPolygonsADVAbstract::addPolygon(std::move(Apolygon));
    m_polygonTarget.addGuid(m_targetObjectId, m_importObjectId);
}

} // namespace vx
