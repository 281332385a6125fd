/*
 * Gives environment leaves their polygons, spatial queries and storage, and lets import leaves
 * fill themselves from a file. The shape table names polygons by id and the shape source holds
 * them, so queries walk the table and resolve each row with getPolygonId. Coordinates are kept
 * relative to the owner's zero point and are converted at the border of each query. An import leaf
 * restores its file name and transformation from the project element and then calls importFile(),
 * which the concrete class supplies. The GUID map is stored separately from the polygons, as XML
 * entries in an element or a file of its own.
 */
#include "environments/tree/UvxPMEnvironment.h"

#include "core/UDBArrays.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStoredFileNames.h"
#include "core/UTrustee.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "environments/tree/UvxPMEnvironmentObjectGeneratorAbstract.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_CLASS(TDBSortIntGuidMap, TDBAbstractSortInt)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentAbstract, TvxPMEnvironmentInterface)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentShapesIdAbstract, TvxPMEnvironmentAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironment, TvxPMEnvironmentShapesIdAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentImportAbstract, TvxPMEnvironment)

// --- shape GUIDs ----------------------------------------------------------------------------

void TDBSortIntGuidMap::save(TXMLTag& Axmltag) const {
    // Entries are counted from 1 here, while the XML children read back in load are counted from
    // 0.
    for (int32_t i = 1; i <= maxind(); ++i) {
        TXMLTag* entry = Axmltag.newChild("d");
        entry->setParamInt("id", getItemData(i)->id);
        entry->setParamGuid("data", getItemData(i)->data);
    }
}

void TDBSortIntGuidMap::load(const TXMLTag& Axmltag) {
    // An upper bound for the final size: children with other tags are counted too, though the loop
    // skips them. Entries already in the map stay, and an id met again keeps its first GUID.
    setDimension(maxind() + Axmltag.getChildCount());
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* entry = Axmltag.getChildAt(i);
        if (entry->m_tagid == "d")
            add(entry->getParamInt("id", 0), entry->getParamGuid("data"));
    }
}

bool TDBSortIntGuidMap::save(const std::string& Afilename) const {
    TXMLFile file;
    file.createRoot(PROJECT_APPLICATION, programVersion(false), programBuildId(), true);
    save(*file.getRoot());
    // The writer reports success as 0, which becomes true here.
    return file.write(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) == 0;
}

void TDBSortIntGuidMap::load(const std::string& Afilename) {
    TXMLFile file;
    if (file.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) && file.hasRoot())
        load(*file.getRoot());
}

// --- leaves ---------------------------------------------------------------------------------

int32_t TvxPMEnvironmentAbstract::addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) {
    m_changed = true;
    // release() gives up the unique_ptr's ownership, so from here on the polygon belongs to the
    // list and not to the caller.
    return getSource().polygons().add(Apolygon.release());
}

void TvxPMEnvironmentAbstract::deletePolygon(int32_t Aind) {
    TDBShapePolygons& polygons = getSource().polygons();
    // The polygon's id has to be read before deleteItem, since the shape table is keyed by id and
    // not by the index Aind.
    getShapes().deletePolygonId(polygons.getPolygon(Aind)->id());
    polygons.deleteItem(Aind);
    m_changed = true;
}

int32_t TvxPMEnvironmentAbstract::getPolygonCount() const {
    return getSource().polygons().maxind();
}

TDBPolygonAbstract* TvxPMEnvironmentAbstract::getPolygon(int32_t Aind) const {
    return getSource().polygons().getPolygon(Aind);
}

TDBPolygonAbstract* TvxPMEnvironmentAbstract::getPolygonId(int32_t Aid) const {
    return getSource().polygons().getPolygonId(Aid);
}

TFloat2d TvxPMEnvironmentAbstract::getZero() const {
    return m_owner ? m_owner->getZero() : TFloat2d{};
}

void TvxPMEnvironmentAbstract::setZero(const TFloat2d& Azero) {
    if (m_owner)
        m_owner->setZero(Azero);
}

bool TvxPMEnvironmentAbstract::hasZero() const {
    return m_owner && m_owner->hasZero();
}

// Unites the boxes of the polygons that the shape table refers to; a polygon merely appended with
// addPolygon does not count. The local box is then moved by the zero point: with zero (1000,
// 2000), a box from (1, 2) to (3, 4) becomes (1001, 2002) to (1003, 2004). The result tells
// whether the table has rows.
bool TvxPMEnvironmentAbstract::getMinMax(TFloat2d& gmin, TFloat2d& gmax) {
    const TDBShapes& shapes = getShapes();
    TBBox2d box;
    for (int32_t i = 1; i <= shapes.maxind(); ++i) {
        const TDBPolygonAbstract* polygon = getPolygonId(shapes.getPolyId(i));
        TFloat2d pmin{}, pmax{};
        if (polygon && polygon->getMinMax(pmin, pmax))
            uniteBox(box, pmin, pmax);
    }
    box.pan(getZero());
    giveBox(box, gmin, gmax);
    return shapes.maxind() > 0;
}

void TvxPMEnvironmentAbstract::searchShape(const TFloat2d& Aglobalvertex, TDBSortObjectIntMap& results) {
    const TDBShapes& shapes = getShapes();
    if (shapes.maxind() == 0)
        return;
    const TFloat2d zero = getZero();
    // Polygons are stored relative to the zero point, so the global point is brought to them:
    // (1010, 2005) with zero (1000, 2000) is tested as (10, 5).
    const TFloat2d local = makeFloat2d(Aglobalvertex.x - zero.x, Aglobalvertex.y - zero.y);
    int32_t i = 1;
    while (i <= shapes.maxind()) {
        const int32_t shapeId = shapes.getShapeId(i);
        bool inArea = false;
        bool inHole = false;
        // Consecutive rows with the same shape id form one shape, so the rows of a shape must
        // stand together in the table. This loop advances the outer index, and it reads the shape
        // to its end because a hole may follow the area that contains the point.
        for (; i <= shapes.maxind() && shapes.getShapeId(i) == shapeId; ++i) {
            const TDBPolygonAbstract* polygon = getPolygonId(shapes.getPolyId(i));
            if (!polygon || !polygon->isArea() || !polygon->checkPoint(local))
                continue;
            if (polygon->isHole())
                inHole = true;
            else
                inArea = true;
        }
        // A point in an area and also in a hole of the same shape is not a hit, and the search
        // goes on with the next shape id. At most one shape of this leaf is added.
        if (inArea && !inHole) {
            results.add(this, shapeId);
            return;
        }
    }
}

std::unique_ptr<ToglSceneNodeInterface>
TvxPMEnvironmentAbstract::generate(TvxPMEnvironmentObjectGeneratorAbstract& Agenerate) {
    // The generator must know its leaf before generateEnvironment() runs, as that call takes no
    // argument.
    Agenerate.setEnvironment(this);
    return Agenerate.generateEnvironment();
}

bool TvxPMEnvironmentAbstract::hasData() {
    return getSource().polygons().maxind() > 0;
}

void TvxPMEnvironmentAbstract::mergeFields(TDBStrings& Afieldnames) {
    getSource().fields().mergeFields(Afieldnames);
}

bool TvxPMEnvironmentAbstract::savePolygons(const std::string& Afilename) const {
    const TFloat2d zero = getZero();
    return getSource().polygons().writePOL(Afilename, "VireoModel", makeFloat3d(zero.x, zero.y, 0.0),
                                           application().processLog);
}

TvxPMEnvironment::TvxPMEnvironment(TvxPMEnvironmentInterface* Aowner)
    : TvxPMEnvironmentShapesIdAbstract(Aowner), m_source(std::make_unique<TDBShapeSource>()),
      m_shapes(std::make_unique<TDBShapes>(64)) {}

TvxPMEnvironment::~TvxPMEnvironment() = default;

// Source and table are emptied in place and not replaced, so references obtained from getSource()
// and getShapes() stay valid.
void TvxPMEnvironment::reset() {
    TvxPMEnvironmentShapesIdAbstract::reset();
    m_source->reset();
    m_shapes->clear();
}

// --- leaves read from a file ----------------------------------------------------------------

TvxPMEnvironmentImportAbstract::TvxPMEnvironmentImportAbstract(TvxPMEnvironmentInterface* Aowner,
                                                               const std::string& Aname)
    : TvxPMEnvironment(Aowner), m_name(Aname), m_transform(newSourceTransform(getProject())) {}

TvxPMEnvironmentImportAbstract::~TvxPMEnvironmentImportAbstract() = default;

void TvxPMEnvironmentImportAbstract::setProject(TvxPMProjectInterface* Aproject) {
    TvxPMEnvironment::setProject(Aproject);
    // The transformation object is replaced, so settings made in the old one are lost and
    // references from getTransform() end here. Set the project before loading an element or
    // assigning a transformation.
    m_transform = newSourceTransform(Aproject);
}

bool TvxPMEnvironmentImportAbstract::getChanged() const {
    // The transformation keeps its own changed flag, and an edit there must make the leaf count as
    // changed too.
    return TvxPMEnvironment::getChanged() || m_transform->getChanged();
}

void TvxPMEnvironmentImportAbstract::reset() {
    TvxPMEnvironment::reset();
    m_filename.clear();
    m_name.clear();
}

std::string TvxPMEnvironmentImportAbstract::getName() const {
    return m_name.empty() ? m_filename : m_name;
}

std::string TvxPMEnvironmentImportAbstract::getExportName() const {
    // Without a user's name the base class decides here, whereas getName() falls back to the file
    // name.
    return m_name.empty() ? TvxPMEnvironment::getExportName() : m_name;
}

void logEnvironmentImport(const std::string& Afilenames, int32_t Acode) {
    // Codes of 0 and below write nothing, so callers can pass the result of importFile() on
    // unchecked.
    if (Acode > 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_ENVIRONMENT_UNREADABLE, {Afilenames, getErrorText(Acode)}));
}

void TvxPMEnvironmentImportAbstract::load(const std::string& Afilename) {
    // importFile() takes no argument and reads m_filename, so the name must be stored first.
    m_filename = Afilename;
    logEnvironmentImport(Afilename, importFile());
    m_changed = true;
}

int32_t TvxPMEnvironmentImportAbstract::reload() {
    // The GUID map is left out on purpose of keeping links: a shape that returns with the
    // re-import can then be given its former GUID. The import code goes to the caller and is not
    // logged here, unlike in the two load methods.
    getSource().reset();
    getShapes().clear();
    return importFile();
}

void TvxPMEnvironmentImportAbstract::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_transform);
    // Only the settings are copied. Polygons read earlier keep their coordinates until
    // updateTransform() reads the file again.
    m_transform->assign(Atransform);
}

// The file ("name"), the user's name for the leaf ("info", written only when given) and the
// file's extent.
template <class V>
void TvxPMEnvironmentImportAbstract::fields(V& Av) {
    using Self = TvxPMEnvironmentImportAbstract;
    // One list of members and attribute names serves both writeFieldsXML and readFieldsXML, so a
    // field added here is saved and loaded alike.
    Av(&Self::m_filename, TStoredField<std::string>{.xml = "name"});
    Av(&Self::m_name, TStoredField<std::string>{.xml = "info", .xmlOmitsFallback = true});
    Av(&Self::m_min, TStoredField<TFloat2d>{.xml = "min"});
    Av(&Self::m_max, TStoredField<TFloat2d>{.xml = "max"});
}

void TvxPMEnvironmentImportAbstract::save(TXMLTag& Axmltag) {
    TvxPMEnvironment::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    // Replaces the plain file name that writeFieldsXML has just put under "name" with its stored
    // form, so this line must come after that call.
    Axmltag.setParam("name", storedFileName(m_filename));
    saveTransformChild(Axmltag, *m_transform);
}

void TvxPMEnvironmentImportAbstract::load(const TXMLTag& Axmltag) {
    // The file name and transformation must be in place before importFile() at the end, which
    // works from the members and not from the element.
    readFieldsXML(*this, Axmltag);
    loadTransformChild(Axmltag, *m_transform);
    TvxPMEnvironment::load(Axmltag);
    // A project that loads must say when a file is missing or cannot be transformed, or
    // the leaf would look merely empty.
    logEnvironmentImport(m_filename, importFile());
}

} // namespace vx
