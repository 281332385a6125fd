/*
 * Implements the records that tie a mesh to a shape, building, task result, colour, light point or
 * polygon. Most kinds only list their members in fields(); the ToglMetadataFields layer turns that
 * list into assign, comparison, hash, stream and XML code, running the base class's part before
 * the kind's own. Shared data sets are held through TSourceUse, which counts uses, and are read
 * and written through the source manager, so records naming the same set share it. Kinds with
 * lists or outlines of their own write these steps by hand. Questions about geometry are passed on
 * to the data set.
 */
#include "scene/graph/UoglMetadataKinds.h"

#include <cmath>
#include <utility>

#include "core/UCRC.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "scene/graph/UDBBuildingsInterface.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

// The second name is the next record kind below. The field layers that stand between some kinds
// and their base in C++ are not named.
VX_REGISTER_CLASS(ToglMetadataImportShape, ToglMetadataImport)
VX_REGISTER_CLASS(ToglMetadataImportShapeColor, ToglMetadataImportShape)
VX_REGISTER_CLASS(ToglMetadataImportShapeTransparency, ToglMetadataImportShape)
VX_REGISTER_CLASS(ToglMetadataImportEye, ToglMetadataImport)
VX_REGISTER_CLASS(ToglMetadataImportColor, ToglMetadataImport)
VX_REGISTER_CLASS(ToglMetadataImportTransparency, ToglMetadataImport)
VX_REGISTER_CLASS(ToglMetadataImportBuilding, ToglMetadataImport)
VX_REGISTER_CLASS(ToglMetadataGenerateShape, ToglMetadataGenerate)
VX_REGISTER_CLASS(ToglMetadataGenerateBIMIds, ToglMetadataGenerate)
VX_REGISTER_CLASS(ToglMetadataGenerateBuilding, ToglMetadataGenerate)
VX_REGISTER_CLASS(ToglMetadataGenerateColor, ToglMetadataGenerateOriginal)
VX_REGISTER_CLASS(ToglMetadataGenerateTransparency, ToglMetadataGenerateOriginal)
VX_REGISTER_CLASS(ToglMetadataGeneratedPolygon2d, ToglMetadataGenerate)
VX_REGISTER_CLASS(ToglMetadataGeneratedPolygons2d, ToglMetadataGenerate)
VX_REGISTER_CLASS(ToglMetadataTaskResult, ToglMetadataDataInterface)

namespace {

// Readers refuse records of the wrong form with the common code of the streams.
// Colours of two records within this per channel are the same colour.
constexpr double COLOR_TOLERANCE = 0.001;
// Alphas and light points closer than this are the same.
constexpr double VALUE_TOLERANCE = 1e-8;
// Shown where only the data set could tell.
const char* const UNKNOWN_TEXT = "?";

// Data-set items go through the program's source manager, which shares sets between the
// records that name the same one. Without a manager (a tool that never started the
// program) a passing one stands in: items are still read, so that the fields after them
// are read in step, but no set is kept.
template <class Use>
void withManager(const Use& Ause) {
    // The flag tells the caller whether sets handed out by this manager outlast the call.
    if (ToglMetadataSourceManager* manager = metadataSourceManager()) {
        Ause(*manager, true);
        return;
    }
    ToglMetadataSourceManager passing;
    Ause(passing, false);
}

template <class T>
T* readSource(TDataStreamInterface& Astream) {
    ToglMetadataSourceInterface* source = nullptr;
    withManager([&](ToglMetadataSourceManager& Amanager, bool Akept) {
        Amanager.loadItemFromStream(source, Astream);
        // The passing manager is destroyed when withManager returns, so nothing it loaded may
        // leave this lambda.
        if (!Akept)
            source = nullptr;
    });
    // A set of another kind than T turns into null here; its bytes have been read all the same, so
    // the fields that follow are still in step.
    return dynamic_cast<T*>(source);
}

void writeSource(const ToglMetadataSourceInterface* Asource, TDataStreamInterface& Astream) {
    // Runs even when no set is held, because readSource expects an item in the stream each time.
    withManager(
        [&](ToglMetadataSourceManager& Amanager, bool) { Amanager.writeItemToStream(Asource, Astream); });
}

const char* const DATASOURCE_TAG = "datasource";

// A set that XML cannot name (none, or one that travels only inside streams) leaves no
// element, so that reading it back finds no source without a complaint.
void writeSourceXML(const ToglMetadataSourceInterface* Asource, TXMLTag& Axmltag) {
    if (!Asource)
        return;
    TXMLTag* child = Axmltag.newChild(DATASOURCE_TAG);
    withManager([&](ToglMetadataSourceManager& Amanager, bool) {
        // Whether a set can be named is known only once the manager has tried, so the child is
        // made first and taken out again on refusal.
        if (!Amanager.writeItemToXML(Asource, *child))
            Axmltag.deleteChild(child);
    });
}

template <class T>
T* readSourceXML(const TXMLTag& Axmltag) {
    const TXMLTag* child = Axmltag.findChild(DATASOURCE_TAG);
    // No passing manager is needed as in readSource: XML fields are found by name, so skipping
    // this element puts nothing else out of step.
    ToglMetadataSourceManager* manager = metadataSourceManager();
    if (!child || !manager)
        return nullptr;
    ToglMetadataSourceInterface* source = nullptr;
    manager->loadItemFromXML(source, *child);
    return dynamic_cast<T*>(source);
}

// --- values several kinds share ------------------------------------------------------------

std::string colorText(const ToglColor& Acolor) {
    // Starts with a space because it is put straight behind the text of the base record.
    return " colored " + Acolor.getDefinition();
}

std::string alphaText(double Aalpha) {
    return " transparent " + floatToStrFixed(Aalpha, 8);
}

// A missing colour reads as all zero; the texture flag is written only when set.
const TStoredField<ToglColor> COLOR_FIELD{
    .xml = "color", .fallback = ToglColor{0, 0, 0, 0}, .tolerance = COLOR_TOLERANCE};
const TStoredField<bool> USE_TEXTURE_FIELD{.xml = "usetexture", .xmlOmitsFallback = true};
// A missing alpha reads as 0, not as the 0.5 of a new record.
const TStoredField<double> ALPHA_FIELD{.xml = "transparency", .tolerance = VALUE_TOLERANCE};
// A light point at the origin (within 1e-8 per axis) is left out of XML.
const TStoredField<TFloat3d> EYE_FIELD{.xml = "eye", .tolerance = VALUE_TOLERANCE, .xmlOmitsFallback = true};
// Used by both the imported and the generated shape kind, so the id has one name in XML. The
// building id below is shared by its two kinds in the same way.
const TStoredField<int32_t> SHAPE_ID_FIELD{.xml = "shapeId"};
const TStoredField<TGUID> BUILDING_ID_FIELD{.xml = "buildingId"};
const TStoredField<TGUID> MESH_ID_FIELD{.xml = "meshId"};

std::string eyeText(const TFloat3d& Aeye) {
    return floatToStrFixed(Aeye.x, 8) + ", " + floatToStrFixed(Aeye.y, 8) + ", " + floatToStrFixed(Aeye.z, 8);
}

// The caption of a shape in its data set's attribute table; empty when it has none.
std::string shapeCaption(const ToglMetadataSourceShapes* Asource, int32_t AshapeId) {
    // Shape ids count from 0 and table rows from 1: shape 0 has its caption in row 1.
    return Asource ? Asource->source().fields().tryGetCaption(AshapeId + 1) : std::string();
}

// Text of a shape's data set and id, behind a text that names where the mesh came from.
std::string shapeInfo(std::string Atext, const ToglMetadataSourceShapes* Asource, int32_t AshapeId) {
    // Without a data set the shape id is left out as well, so a caller that wants it shown has to
    // add it. With a set, the text "a.shp", the info "Roads" and id 2 give "a.shp, Roads, shapeId
    // 2".
    if (!Asource)
        return Atext;
    if (const std::string& info = Asource->source().info(); !info.empty())
        Atext += ", " + info;
    return Atext + ", shapeId " + std::to_string(AshapeId);
}

std::string buildingText(const std::string& Asource, const TGUID& AbuildingId) {
    // The comma is written only behind a source, so an empty one gives a text that starts with
    // "buildingId".
    return (Asource.empty() ? std::string() : Asource + ", ") + "buildingId " + guidToStr(AbuildingId);
}

std::string buildingInfo(std::string Atext, const ToglMetadataSourceBuildings* Asource) {
    // Both the set and the table inside it may be missing; either way there is no info and the
    // text stays as it was.
    const std::string info = Asource && Asource->source() ? Asource->source()->info() : std::string();
    if (info.empty())
        return Atext;
    return Atext.empty() ? info : Atext + ", " + info;
}

} // namespace

// --- held data sets and the field visitors ---------------------------------------------------

template <class T>
TSourceUse<T>::~TSourceUse() {
    *this = nullptr;
}

// Moves one counted use from the old set to the new one, either of which may be null. Assigning
// null is how the destructor gives the use back. Holding the same set again changes no count.
template <class T>
TSourceUse<T>& TSourceUse<T>::operator=(T* Asource) {
    if (m_source == Asource)
        return *this;
    // The new set gets its use before the old one loses its own, so releasing the old set can't
    // take the new one along with it.
    if (Asource)
        Asource->use();
    // The member already points to the new set when the old one is released, so nothing that runs
    // during unuse finds the outgoing pointer here.
    if (T* old = std::exchange(m_source, Asource))
        old->unuse();
    return *this;
}

// The members are templates defined in this file, so each kind of set needs its line here for
// other files to link against.
template class TSourceUse<ToglMetadataSourceShapes>;
template class TSourceUse<ToglMetadataSourceBuildings>;
template class TSourceUse<ToglMetadataSourceTaskResults>;

// A held data set is stored through the source manager, compared and hashed by identity:
// without a data set, the hash takes eight zero bytes.
template <class T>
void readStored(TDataStreamInterface& Astream, TSourceUse<T>& source, TStreamForm) {
    // Reading nothing counts as well: a null result releases the set held before, so no stale set
    // stays beside the newly read fields.
    source = readSource<T>(Astream);
}

template <class T>
void writeStored(TDataStreamInterface& Astream, const TSourceUse<T>& Asource, TStreamForm) {
    writeSource(Asource.get(), Astream);
}

template <class T>
void readStoredXML(const TXMLTag& Axmltag, TSourceUse<T>& source) {
    // A missing element, a missing manager or a set of another kind all give null, which clears
    // the held set.
    source = readSourceXML<T>(Axmltag);
}

template <class T>
void writeStoredXML(TXMLTag& Axmltag, const TSourceUse<T>& Asource) {
    writeSourceXML(Asource.get(), Axmltag);
}

template <class T>
void hashStored(TCRC& Acrc, const TSourceUse<T>& Asource) {
    Acrc.add(static_cast<const TObject*>(Asource.get()));
}

// Copies as much as the two records share. The base part is taken first, then the listed fields if
// the other record is a Self too. A coloured import assigned from a plain import thus takes over
// source kind and source and keeps its own colour.
template <class Self, class Base>
void ToglMetadataFields<Self, Base>::assign(const ToglMetadataInterface& Ametadata) {
    Base::assign(Ametadata);
    if (const auto* other = dynamic_cast<const Self*>(&Ametadata))
        assignFields(static_cast<Self&>(*this), *other);
}

template <class Self, class Base>
bool ToglMetadataFields<Self, Base>::isEqual(const ToglMetadataInterface& Ametadata) const {
    // The order matters: the unchecked casts rely on the base comparison having turned away other
    // kinds. Over ToglMetadataGenerate the base answers false, so the fields are not reached
    // unless the kind overrides this, as ToglMetadataGenerateBuilding does.
    return Base::isEqual(Ametadata) &&
           equalFields(static_cast<const Self&>(*this), static_cast<const Self&>(Ametadata));
}

template <class Self, class Base>
void ToglMetadataFields<Self, Base>::addHash(TCRC& Acrc) const {
    Base::addHash(Acrc);
    // Uses the same field list as isEqual, so a member added to fields() enters both.
    hashFields(static_cast<const Self&>(*this), Acrc);
}

template <class Self, class Base>
void ToglMetadataFields<Self, Base>::loadFromStream(TDataStreamInterface& Astream) {
    // The stream carries no field names. The base's part comes first and the listed fields follow
    // in the order of fields(), exactly as writeToStream puts them; moving a line in fields()
    // changes the stored form.
    Base::loadFromStream(Astream);
    readFields(static_cast<Self&>(*this), Astream);
}

template <class Self, class Base>
void ToglMetadataFields<Self, Base>::writeToStream(TDataStreamInterface& Astream) const {
    Base::writeToStream(Astream);
    writeFields(static_cast<const Self&>(*this), Astream);
}

template <class Self, class Base>
void ToglMetadataFields<Self, Base>::loadFromXML(const TXMLTag& Axmltag) {
    Base::loadFromXML(Axmltag);
    // Base and kind read from the same tag, so the XML name of a field must not collide with one
    // the base uses, such as "source".
    readFieldsXML(static_cast<Self&>(*this), Axmltag);
}

template <class Self, class Base>
void ToglMetadataFields<Self, Base>::writeToXML(TXMLTag& Axmltag) const {
    Base::writeToXML(Axmltag);
    writeFieldsXML(static_cast<const Self&>(*this), Axmltag);
}

template <class Self, class Base>
std::unique_ptr<ToglMetadataInterface> ToglMetadataFields<Self, Base>::clone() const {
    // Self needs a default constructor for this. Since the copy is a full Self, assign runs the
    // kind's own override where it has one.
    auto copy = std::make_unique<Self>();
    copy->assign(*this);
    return copy;
}

// Lists the members for the field visitors, each with the description of how it is stored and
// compared. The colour comes before the texture flag in streams, and that order has to stay.
template <class Self, class Base>
template <class V>
void ToglMetadataColorFields<Self, Base>::fields(V& Av) {
    Av(&ToglMetadataColorFields::m_color, COLOR_FIELD);
    Av(&ToglMetadataColorFields::m_useTexture, USE_TEXTURE_FIELD);
}

// Makes a coloured record from any other record: assign takes over whatever the two kinds share,
// which may be nothing.
template <class Self, class Base>
std::unique_ptr<Self> ToglMetadataColorFields<Self, Base>::make(const ToglMetadataInterface& Asource,
                                                                const ToglColor& Acolor, bool AuseTexture) {
    auto metadata = std::make_unique<Self>();
    metadata->assign(Asource);
    // Set after assign, which may have brought along the colour and flag of a source that was
    // coloured already.
    metadata->m_color = Acolor;
    metadata->m_useTexture = AuseTexture;
    return metadata;
}

template <class Self, class Base>
std::string ToglMetadataColorFields<Self, Base>::getString() const {
    // Adds to the base's text, so a coloured shape reads as source, shape id and then the colour.
    return Base::getString() + colorText(m_color);
}

template <class Self, class Base>
template <class V>
void ToglMetadataTransparencyFields<Self, Base>::fields(V& Av) {
    // The only field of this layer; the source and, for shapes, the shape id are stored before it
    // by the base.
    Av(&ToglMetadataTransparencyFields::m_alpha, ALPHA_FIELD);
}

// Works like the coloured make: shared parts come from Asource, then Aalpha replaces an alpha that
// assign may have copied.
template <class Self, class Base>
std::unique_ptr<Self> ToglMetadataTransparencyFields<Self, Base>::make(const ToglMetadataInterface& Asource,
                                                                       double Aalpha) {
    auto metadata = std::make_unique<Self>();
    metadata->assign(Asource);
    metadata->m_alpha = Aalpha;
    return metadata;
}

template <class Self, class Base>
std::string ToglMetadataTransparencyFields<Self, Base>::getString() const {
    return Base::getString() + alphaText(m_alpha);
}

// --- shapes of imported shape files ------------------------------------------------------

template <class V>
void ToglMetadataImportShape::fields(V& Av) {
    // Id and data set are handed over in one call because the id means something only within that
    // set.
    Av(&ToglMetadataImportShape::m_shapeId, &ToglMetadataImportShape::m_shapeSource, SHAPE_ID_FIELD);
}

// The data set may be null: the record then still names its shape, but the questions about
// geometry below answer false or null.
ToglMetadataImportShape::ToglMetadataImportShape(int32_t AsourceType, const std::string& Asource,
                                                 int32_t AshapeId, ToglMetadataSourceShapes* AshapeSource)
    : ToglMetadataFields(AsourceType, Asource), m_shapeId(AshapeId) {
    setShapeSource(AshapeSource);
}

// Destroying m_shapeSource gives back the use of the data set through the TSourceUse code above.
ToglMetadataImportShape::~ToglMetadataImportShape() = default;

// Keeps source, shape id and data set of Asource as far as it has them, and drops a colour or
// alpha. A source that is not an import leaves the defaults.
std::unique_ptr<ToglMetadataImportShape> ToglMetadataImportShape::make(const ToglMetadataInterface& Asource) {
    auto metadata = std::make_unique<ToglMetadataImportShape>();
    metadata->assign(Asource);
    return metadata;
}

void ToglMetadataImportShape::setShapeSource(ToglMetadataSourceShapes* AshapeSource) {
    m_shapeSource = AshapeSource;
}

TGUID ToglMetadataImportShape::getGlobalId() const {
    if (!m_shapeSource)
        return TGUID{};
    // The map is asked with the shape id itself, not with id + 1 as the attribute table is. No
    // data set and no entry both give the all-zero id.
    const PDBShapeMapData entry = m_shapeSource->source().map().getItemDataId(m_shapeId);
    return entry ? entry->globalId : TGUID{};
}

bool ToglMetadataImportShape::isPointIn(const TFloat2d& Apoint) const {
    return m_shapeSource && m_shapeSource->isPointIn(m_shapeId, Apoint);
}

std::unique_ptr<TClipperMesh> ToglMetadataImportShape::getClipperMesh() const {
    if (!m_shapeSource)
        return nullptr;
    // The caller owns the mesh. It is null when the data set has none for this shape; otherwise it
    // gets the shape's global id, so it can be told apart from the meshes of other shapes.
    std::unique_ptr<TClipperMesh> mesh = m_shapeSource->getClipperMesh(m_shapeId);
    if (mesh)
        mesh->SetID(getGlobalId());
    return mesh;
}

// Built by way of the clipper mesh, which exists only during this call; without one there is no
// result either.
std::unique_ptr<TMICMesh> ToglMetadataImportShape::getMICMesh() const {
    const std::unique_ptr<TClipperMesh> clipper = getClipperMesh();
    return clipper ? TMICMesh::Factory::Get(clipper.get()) : nullptr;
}

bool ToglMetadataImportShape::addToOutlines(TDBOutlines& outlines) const {
    return m_shapeSource && m_shapeSource->addToOutlines(m_shapeId, outlines);
}

ToglMetadataSourceInterface* ToglMetadataImportShape::getDataSource() const {
    return m_shapeSource.get();
}

std::string ToglMetadataImportShape::getString() const {
    return m_source + ", shapeId " + std::to_string(m_shapeId);
}

std::string ToglMetadataImportShape::getInfo(int32_t Alevel) const {
    // A caption from the attribute table stands alone; the source and shape id are shown only when
    // there is none.
    if (std::string caption = shapeCaption(m_shapeSource.get(), m_shapeId); !caption.empty())
        return caption;
    // Names ToglMetadataImport directly, so a resource is shown with its description where
    // getString has only the stored source.
    return shapeInfo(ToglMetadataImport::getInfo(Alevel), m_shapeSource.get(), m_shapeId);
}

// --- coloured shapes ----------------------------------------------------------------------

ToglMetadataImportShapeColor::ToglMetadataImportShapeColor(int32_t AsourceType, const std::string& Asource,
                                                           bool AuseTexture)
    : ToglMetadataColorFields(AsourceType, Asource, 0, nullptr) {
    // Set in the body because the flag belongs to a base class and can't stand in the initializer
    // list. The shape starts as id 0 without a data set, to be filled in later through assign or
    // the setters.
    m_useTexture = AuseTexture;
}

// --- light points -------------------------------------------------------------------------

template <class V>
void ToglMetadataImportEye::fields(V& Av) {
    // The source is stored before the point by ToglMetadataImport.
    Av(&ToglMetadataImportEye::m_eye, EYE_FIELD);
}

// Unlike the XML form, the text names a light point at the origin as well.
std::string ToglMetadataImportEye::getString() const {
    return m_source + "; " + eyeText(m_eye);
}

std::string ToglMetadataImportEye::getInfo(int32_t Alevel) const {
    return ToglMetadataImport::getInfo(Alevel) + "; Lichtpunkt: " + eyeText(m_eye);
}

// --- coloured imports ---------------------------------------------------------------------

ToglMetadataImportColor::ToglMetadataImportColor(int32_t AsourceType, const std::string& Asource,
                                                 bool AuseTexture)
    : ToglMetadataColorFields(AsourceType, Asource) {
    m_useTexture = AuseTexture;
}

// --- buildings of building tables ---------------------------------------------------------

template <class V>
void ToglMetadataImportBuilding::fields(V& Av) {
    // The building id is looked up in the held table, so the two are listed together.
    Av(&ToglMetadataImportBuilding::m_buildingId, &ToglMetadataImportBuilding::m_buildingSource,
       BUILDING_ID_FIELD);
}

ToglMetadataImportBuilding::ToglMetadataImportBuilding(int32_t AsourceType, const std::string& Asource,
                                                       const TGUID& AbuildingId,
                                                       ToglMetadataSourceBuildings* AbuildingSource)
    : ToglMetadataFields(AsourceType, Asource), m_buildingId(AbuildingId) {
    // Goes through the setter, and so through TSourceUse, which takes the use that the destructor
    // gives back.
    setBuildingSource(AbuildingSource);
}

ToglMetadataImportBuilding::~ToglMetadataImportBuilding() = default;

void ToglMetadataImportBuilding::setBuildingSource(ToglMetadataSourceBuildings* AbuildingSource) {
    m_buildingSource = AbuildingSource;
}

bool ToglMetadataImportBuilding::isPointIn(const TFloat2d& Apoint) const {
    // Without a table the answer is false, the same as for a point outside the building.
    return m_buildingSource && m_buildingSource->isPointIn(m_buildingId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataImportBuilding::getDataSource() const {
    return m_buildingSource.get();
}

std::string ToglMetadataImportBuilding::getString() const {
    return buildingText(m_source, m_buildingId);
}

std::string ToglMetadataImportBuilding::getInfo(int32_t Alevel) const {
    // Shows source and table but not the building id, unlike ToglMetadataGenerateBuilding, which
    // starts from getString.
    return buildingInfo(ToglMetadataImport::getInfo(Alevel), m_buildingSource.get());
}

// --- generated shape meshes ---------------------------------------------------------------

template <class V>
void ToglMetadataGenerateShape::fields(V& Av) {
    // The same pair as in ToglMetadataImportShape, stored behind the source text that
    // ToglMetadataGenerate writes.
    Av(&ToglMetadataGenerateShape::m_shapeId, &ToglMetadataGenerateShape::m_shapeSource, SHAPE_ID_FIELD);
}

ToglMetadataGenerateShape::ToglMetadataGenerateShape(const std::string& Asource, int32_t AshapeId,
                                                     ToglMetadataSourceShapes* AshapeSource)
    : ToglMetadataFields(Asource), m_shapeId(AshapeId) {
    setShapeSource(AshapeSource);
}

ToglMetadataGenerateShape::~ToglMetadataGenerateShape() = default;

void ToglMetadataGenerateShape::setShapeSource(ToglMetadataSourceShapes* AshapeSource) {
    m_shapeSource = AshapeSource;
}

bool ToglMetadataGenerateShape::isPointIn(const TFloat2d& Apoint) const {
    return m_shapeSource && m_shapeSource->isPointIn(m_shapeId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataGenerateShape::getDataSource() const {
    return m_shapeSource.get();
}

// Accepts two kinds of record: another generated shape, copied whole by the field layer, and an
// imported shape, from which only id and data set are taken.
void ToglMetadataGenerateShape::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataFields::assign(Ametadata);
    // The mesh made for an imported shape names the same shape.
    if (const auto* shape = dynamic_cast<const ToglMetadataImportShape*>(&Ametadata)) {
        m_shapeId = shape->shapeId();
        // The import's source text is not taken over, since ToglMetadataGenerate::assign ignores
        // imports. The data set gets a second use, so this record may outlive the import.
        m_shapeSource = shape->getShapeSource();
    }
}

std::string ToglMetadataGenerateShape::getString() const {
    return m_source + ", shapeId " + std::to_string(m_shapeId);
}

std::string ToglMetadataGenerateShape::getInfo(int32_t) const {
    // As for imported shapes: the caption, else where the mesh came from with the data
    // set's text and the shape id once.
    if (std::string caption = shapeCaption(m_shapeSource.get(), m_shapeId); !caption.empty())
        return caption;
    // Needed because shapeInfo leaves out the shape id when there is no data set; getString still
    // names it.
    if (!m_shapeSource)
        return getString();
    return shapeInfo(m_source, m_shapeSource.get(), m_shapeId);
}

// --- merged meshes with BIM ids -----------------------------------------------------------

ToglMetadataGenerateBIMIds::ToglMetadataGenerateBIMIds() = default;

// Takes ownership of the ids, which may be null. The source becomes a new GUID, as none is passed
// to the base.
ToglMetadataGenerateBIMIds::ToglMetadataGenerateBIMIds(std::unique_ptr<TDBSortGuid> AbimIds)
    : m_bimIds(std::move(AbimIds)) {}

ToglMetadataGenerateBIMIds::~ToglMetadataGenerateBIMIds() = default;

void ToglMetadataGenerateBIMIds::SetbimIds(std::unique_ptr<TDBSortGuid> AbimIds) {
    m_bimIds = std::move(AbimIds);
}

bool ToglMetadataGenerateBIMIds::hasData() const {
    // An empty list counts as no data here, whereas getString and writeToStream tell it apart from
    // a missing one.
    return m_bimIds && m_bimIds->maxind() > 0;
}

void ToglMetadataGenerateBIMIds::assign(const ToglMetadataInterface& Ametadata) {
    // The ids only: the source stays this record's own.
    const auto* other = dynamic_cast<const ToglMetadataGenerateBIMIds*>(&Ametadata);
    // A record of another kind leaves the ids alone; one of this kind without ids clears them
    // further down.
    if (!other)
        return;
    std::unique_ptr<TDBSortGuid> ids;
    if (other->m_bimIds) {
        // The list has a single owner, so the ids are copied into a new one instead of being
        // shared.
        ids = std::make_unique<TDBSortGuid>();
        ids->assign(*other->m_bimIds);
    }
    SetbimIds(std::move(ids));
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerateBIMIds::clone() const {
    auto copy = std::make_unique<ToglMetadataGenerateBIMIds>();
    // Since assign leaves the source alone, the clone keeps the new GUID it was made with and does
    // not repeat this record's.
    copy->assign(*this);
    return copy;
}

std::string ToglMetadataGenerateBIMIds::getString() const {
    return m_bimIds ? "(BIMIds, " + std::to_string(m_bimIds->maxind()) + " Ids)" : "()";
}

void ToglMetadataGenerateBIMIds::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    bool present = false;
    Astream.readBool(present);
    std::unique_ptr<TDBSortGuid> ids;
    // After a read error the flag can't be relied on, so no list is read. The ids held before are
    // replaced either way, here by none.
    if (present && Astream.error() == 0) {
        ids = std::make_unique<TDBSortGuid>();
        ids->loadFromStream(Astream);
    }
    SetbimIds(std::move(ids));
}

void ToglMetadataGenerateBIMIds::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    // The flag keeps a missing list apart from an empty one and tells the reader whether a list
    // follows.
    Astream.writeBool(m_bimIds != nullptr);
    if (m_bimIds)
        m_bimIds->writeToStream(Astream);
}

// --- generated building meshes ------------------------------------------------------------

template <class V>
void ToglMetadataGenerateBuilding::fields(V& Av) {
    // Uses the same field description as ToglMetadataImportBuilding, so the building id has one
    // name in the XML of both.
    Av(&ToglMetadataGenerateBuilding::m_buildingId, &ToglMetadataGenerateBuilding::m_buildingSource,
       BUILDING_ID_FIELD);
}

ToglMetadataGenerateBuilding::ToglMetadataGenerateBuilding(const std::string& Asource,
                                                           const TGUID& AbuildingId,
                                                           ToglMetadataSourceBuildings* AbuildingSource)
    : ToglMetadataFields(Asource), m_buildingId(AbuildingId) {
    setBuildingSource(AbuildingSource);
}

ToglMetadataGenerateBuilding::~ToglMetadataGenerateBuilding() = default;

void ToglMetadataGenerateBuilding::setBuildingSource(ToglMetadataSourceBuildings* AbuildingSource) {
    m_buildingSource = AbuildingSource;
}

bool ToglMetadataGenerateBuilding::isPointIn(const TFloat2d& Apoint) const {
    return m_buildingSource && m_buildingSource->isPointIn(m_buildingId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataGenerateBuilding::getDataSource() const {
    return m_buildingSource.get();
}

void ToglMetadataGenerateBuilding::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataFields::assign(Ametadata);
    // Import and generated kinds share no source field, so only the building id and the table are
    // taken. The table gets a use of its own through TSourceUse.
    if (const auto* building = dynamic_cast<const ToglMetadataImportBuilding*>(&Ametadata)) {
        m_buildingId = building->buildingId();
        m_buildingSource = building->getBuildingSource();
    }
}

// Skips the version of the field layer, which would pass through ToglMetadataGenerate::isEqual and
// its fixed false. The interface's check has to come first, as the cast relies on it. The source
// text is not compared: two records with different sources but the same building and table are
// equal.
bool ToglMetadataGenerateBuilding::isEqual(const ToglMetadataInterface& Ametadata) const {
    // Unlike other generated records, the same building of the same table is found again.
    return ToglMetadataInterface::isEqual(Ametadata) &&
           equalFields(*this, static_cast<const ToglMetadataGenerateBuilding&>(Ametadata));
}

std::string ToglMetadataGenerateBuilding::getString() const {
    return buildingText(m_source, m_buildingId);
}

std::string ToglMetadataGenerateBuilding::getInfo(int32_t) const {
    // Starts from getString, so the building id is part of the text even without a table.
    return buildingInfo(getString(), m_buildingSource.get());
}

// --- coloured copies ----------------------------------------------------------------------

ToglMetadataGenerateColor::ToglMetadataGenerateColor(const std::string& Asource, bool AuseTexture)
    : ToglMetadataColorFields(Asource) {
    // Set here and not in the initializer list, since the flag is a member of the colour layer.
    m_useTexture = AuseTexture;
}

// Takes colour and flag from a coloured import, a kind outside this class's own line that the
// field layer would pass over. Source and original stay as they are in that case; from another
// ToglMetadataGenerateColor all of them are taken, with a new use of the original.
void ToglMetadataGenerateColor::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataColorFields::assign(Ametadata);
    if (const auto* imported = dynamic_cast<const ToglMetadataImportColor*>(&Ametadata)) {
        m_color = imported->color();
        m_useTexture = imported->useTexture();
    }
}

// --- see-through copies -------------------------------------------------------------------

void ToglMetadataGenerateTransparency::assign(const ToglMetadataInterface& Ametadata) {
    // The same two steps as for colours: the shared chain first, then the alpha of an import,
    // which that chain doesn't know.
    ToglMetadataTransparencyFields::assign(Ametadata);
    if (const auto* imported = dynamic_cast<const ToglMetadataImportTransparency*>(&Ametadata))
        m_alpha = imported->alpha();
}

// --- generated 2-D polygons ---------------------------------------------------------------

ToglMetadataGeneratedPolygon2d::ToglMetadataGeneratedPolygon2d() = default;

// Takes ownership of the outline, which may be null; getString and the stream code check for that.
ToglMetadataGeneratedPolygon2d::ToglMetadataGeneratedPolygon2d(const TGUID& Aid,
                                                               std::unique_ptr<TDBOutlineAbstract> Apolygon)
    : m_id(Aid), m_polygon(std::move(Apolygon)) {}

ToglMetadataGeneratedPolygon2d::~ToglMetadataGeneratedPolygon2d() = default;

void ToglMetadataGeneratedPolygon2d::Setpolygon(std::unique_ptr<TDBOutlineAbstract> Apolygon) {
    m_polygon = std::move(Apolygon);
}

void ToglMetadataGeneratedPolygon2d::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerate::assign(Ametadata);
    const auto* other = dynamic_cast<const ToglMetadataGeneratedPolygon2d*>(&Ametadata);
    // The source may already have been taken over from another generated kind, while the polygon
    // stays untouched.
    if (!other)
        return;
    std::unique_ptr<TDBOutlineAbstract> copy;
    if (other->m_polygon) {
        // The member is held by its abstract type, so an outline of the same concrete class is
        // made from its class name before the data is copied into it. An unknown name gives null,
        // and then no polygon is kept.
        copy = TDBOutlines::createOutlineFromType(other->m_polygon->className());
        if (copy)
            copy->assign(*other->m_polygon);
    }
    Setpolygon(std::move(copy));
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGeneratedPolygon2d::clone() const {
    auto copy = std::make_unique<ToglMetadataGeneratedPolygon2d>();
    copy->assign(*this);
    return copy;
}

std::string ToglMetadataGeneratedPolygon2d::getString() const {
    if (!m_polygon)
        return m_source + " (polygon)";
    // An outline of four points with the source "a" gives "a (polygon, 4 points)".
    return m_source + " (polygon, " + std::to_string(m_polygon->count()) + " points)";
}

void ToglMetadataGeneratedPolygon2d::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    bool present = false;
    Astream.readBool(present);
    std::unique_ptr<TDBOutlineAbstract> polygon;
    // The outline is read only if the flag itself arrived without error; otherwise the record ends
    // up without a polygon.
    if (present && Astream.error() == 0) {
        polygon = TDBOutlines::loadOutlineFromStream(Astream);
        // An outline of a kind this program cannot make leaves its points unread.
        if (!polygon && Astream.error() == 0)
            Astream.setError(RESULT_BAD_FORM);
    }
    Setpolygon(std::move(polygon));
}

void ToglMetadataGeneratedPolygon2d::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    // Tells the reader whether an outline follows; without it a missing polygon could not be
    // stored.
    Astream.writeBool(m_polygon != nullptr);
    if (m_polygon)
        TDBOutlines::writeOutlineToStream(*m_polygon, Astream);
}

// Every constructor makes sure that m_outlines is not null, because assign, getString and the
// stream code use it unchecked.
ToglMetadataGeneratedPolygons2d::ToglMetadataGeneratedPolygons2d()
    : m_outlines(std::make_unique<TDBOutlines>(64)) {}

ToglMetadataGeneratedPolygons2d::ToglMetadataGeneratedPolygons2d(const TGUID& Aid)
    : m_id(Aid), m_outlines(std::make_unique<TDBOutlines>(64)) {}

// A null list is replaced by an empty one to keep that rule.
ToglMetadataGeneratedPolygons2d::ToglMetadataGeneratedPolygons2d(std::unique_ptr<TDBOutlines> Aoutlines)
    : m_outlines(Aoutlines ? std::move(Aoutlines) : std::make_unique<TDBOutlines>(64)) {}

ToglMetadataGeneratedPolygons2d::~ToglMetadataGeneratedPolygons2d() = default;

void ToglMetadataGeneratedPolygons2d::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerate::assign(Ametadata);
    // Copies into this record's own list, so later changes to one record don't show in the other.
    if (const auto* other = dynamic_cast<const ToglMetadataGeneratedPolygons2d*>(&Ametadata))
        m_outlines->copyFrom(*other->m_outlines);
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGeneratedPolygons2d::clone() const {
    // The clone gets an id of its own; source and outlines are those of this record.
    auto copy = std::make_unique<ToglMetadataGeneratedPolygons2d>(newGuid());
    copy->assign(*this);
    return copy;
}

std::string ToglMetadataGeneratedPolygons2d::getString() const {
    return m_source + " (outlines, " + std::to_string(m_outlines->maxind()) + ")";
}

void ToglMetadataGeneratedPolygons2d::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    // No flag stands before the list as it does for the single polygon, since a list is there even
    // when it holds nothing.
    m_outlines->loadFromStream(Astream);
}

void ToglMetadataGeneratedPolygons2d::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    m_outlines->writeToStream(Astream);
}

// --- task results -------------------------------------------------------------------------

template <class V>
void ToglMetadataTaskResult::fields(V& Av) {
    // The mesh id is looked up in the held results, so both are listed together, as with shapes
    // and buildings.
    Av(&ToglMetadataTaskResult::m_meshId, &ToglMetadataTaskResult::m_source, MESH_ID_FIELD);
}

ToglMetadataTaskResult::ToglMetadataTaskResult(const TGUID& AmeshId, ToglMetadataSourceTaskResults* Asource)
    : m_meshId(AmeshId) {
    // The results may be null; the record then still keeps its mesh id, but getString can't name
    // it.
    setResultsSource(Asource);
}

ToglMetadataTaskResult::~ToglMetadataTaskResult() = default;

void ToglMetadataTaskResult::setResultsSource(ToglMetadataSourceTaskResults* Asource) {
    m_source = Asource;
}

bool ToglMetadataTaskResult::isPointIn(const TFloat2d& Apoint) const {
    // Passed on to the results with the mesh id; without results the answer is false.
    return m_source && m_source->isPointIn(m_meshId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataTaskResult::getDataSource() const {
    return m_source.get();
}

std::string ToglMetadataTaskResult::getString() const {
    // Three steps: "?" without results, the name of the results if they have one, and the mesh id
    // otherwise. The name belongs to the whole set, so records of several meshes may show the same
    // text.
    if (!m_source)
        return UNKNOWN_TEXT;
    return m_source->name().empty() ? guidToStr(m_meshId) : m_source->name();
}

// The overrides of the kinds that list their fields, made here where the lists are.
template class ToglMetadataFields<ToglMetadataImportShape, ToglMetadataImport>;
// A new kind with a fields() list needs its own line here, because the bodies are visible in this
// file only.
template class ToglMetadataFields<ToglMetadataImportShapeColor, ToglMetadataImportShape>;
template class ToglMetadataFields<ToglMetadataImportShapeTransparency, ToglMetadataImportShape>;
template class ToglMetadataFields<ToglMetadataImportEye, ToglMetadataImport>;
template class ToglMetadataFields<ToglMetadataImportColor, ToglMetadataImport>;
template class ToglMetadataFields<ToglMetadataImportTransparency, ToglMetadataImport>;
template class ToglMetadataFields<ToglMetadataImportBuilding, ToglMetadataImport>;
template class ToglMetadataFields<ToglMetadataGenerateShape, ToglMetadataGenerate>;
template class ToglMetadataFields<ToglMetadataGenerateBuilding, ToglMetadataGenerate>;
template class ToglMetadataFields<ToglMetadataGenerateColor, ToglMetadataGenerateOriginal>;
template class ToglMetadataFields<ToglMetadataGenerateTransparency, ToglMetadataGenerateOriginal>;
template class ToglMetadataFields<ToglMetadataTaskResult, ToglMetadataDataInterface>;
// Instantiating a layer does not instantiate the members of the layer it is built on, so coloured
// and see-through kinds appear in both groups: above for the field code, here for make and
// getString.
template class ToglMetadataColorFields<ToglMetadataImportShapeColor, ToglMetadataImportShape>;
template class ToglMetadataColorFields<ToglMetadataImportColor, ToglMetadataImport>;
template class ToglMetadataColorFields<ToglMetadataGenerateColor, ToglMetadataGenerateOriginal>;
template class ToglMetadataTransparencyFields<ToglMetadataImportShapeTransparency, ToglMetadataImportShape>;
template class ToglMetadataTransparencyFields<ToglMetadataImportTransparency, ToglMetadataImport>;
template class ToglMetadataTransparencyFields<ToglMetadataGenerateTransparency, ToglMetadataGenerateOriginal>;

} // namespace vx
