#include "scene/graph/UoglMetadataKinds.h"

#include <cmath>
#include <optional>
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

namespace vx {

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

// Moves one held use of a data set from Aheld to Anew. The old set may be freed by giving
// its use back, so the new one is taken first.
template <class T>
void moveSourceUse(T*& Aheld, T* Anew) {
    if (Aheld == Anew)
        return;
    if (Anew)
        Anew->use();
    if (T* old = std::exchange(Aheld, Anew))
        old->unuse();
}

// Data-set items go through the program's source manager, which shares sets between the
// records that name the same one. Without a manager (a tool that never started the
// program) a passing one stands in: items are still read, so that the fields after them
// are read in step, but no set is kept.
template <class Use>
void withManager(const Use& Ause) {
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
        if (!Akept)
            source = nullptr;
    });
    return dynamic_cast<T*>(source);
}

void writeSource(const ToglMetadataSourceInterface* Asource, TDataStreamInterface& Astream) {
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
        if (!Amanager.writeItemToXML(Asource, *child))
            Axmltag.deleteChild(child);
    });
}

template <class T>
T* readSourceXML(const TXMLTag& Axmltag) {
    const TXMLTag* child = Axmltag.findChild(DATASOURCE_TAG);
    ToglMetadataSourceManager* manager = metadataSourceManager();
    if (!child || !manager)
        return nullptr;
    ToglMetadataSourceInterface* source = nullptr;
    manager->loadItemFromXML(source, *child);
    return dynamic_cast<T*>(source);
}

// --- values several kinds share ------------------------------------------------------------

ToglColor defaultColor() {
    ToglColor color;
    color.white(0);
    return color;
}

bool sameColor(const ToglColor& Aa, bool AuseTextureA, const ToglColor& Ab, bool AuseTextureB) {
    return Aa.isColorRGBA(Ab, COLOR_TOLERANCE) && AuseTextureA == AuseTextureB;
}

void hashColor(TCRC& Acrc, const ToglColor& Acolor, bool AuseTexture) {
    Acrc.add(Acolor.r);
    Acrc.add(Acolor.g);
    Acrc.add(Acolor.b);
    Acrc.add(Acolor.a);
    Acrc.add(AuseTexture);
}

std::string colorText(const ToglColor& Acolor) {
    return " colored " + Acolor.getDefinition();
}

void writeColor(TDataStreamInterface& Astream, const ToglColor& Acolor, bool AuseTexture) {
    Acolor.writeToStream(Astream);
    Astream.writeBool(AuseTexture);
}

void readColor(TDataStreamInterface& Astream, ToglColor& color, bool& useTexture) {
    color.loadFromStream(Astream);
    Astream.readBool(useTexture);
}

void writeColorXML(TXMLTag& Axmltag, const ToglColor& Acolor, bool AuseTexture) {
    Acolor.save(Axmltag, 0);
    if (AuseTexture)
        Axmltag.setParamBool("usetexture", true);
}

void readColorXML(const TXMLTag& Axmltag, ToglColor& color, bool& useTexture) {
    color.load(Axmltag, 0.0f);
    useTexture = Axmltag.getParamBool("usetexture", false);
}

bool sameValue(double Aa, double Ab) {
    return std::fabs(Aa - Ab) < VALUE_TOLERANCE;
}

std::string alphaText(double Aalpha) {
    return " transparent " + floatToStrFixed(Aalpha, 8);
}

void readAlpha(TDataStreamInterface& Astream, double& alpha) {
    Astream.readFloat(alpha);
}

void writeAlphaXML(TXMLTag& Axmltag, double Aalpha) {
    Axmltag.setParamFloat("transparency", Aalpha);
}

double readAlphaXML(const TXMLTag& Axmltag) {
    return Axmltag.getParamFloat("transparency", 0);
}

// The colour or alpha that a variant of another record carries, when it carries one.
const ToglColor* colorOf(const ToglMetadataInterface& Ametadata, bool& useTexture) {
    if (const auto* c = dynamic_cast<const ToglMetadataImportColor*>(&Ametadata)) {
        useTexture = c->useTexture();
        return &c->color();
    }
    if (const auto* c = dynamic_cast<const ToglMetadataGenerateColor*>(&Ametadata)) {
        useTexture = c->useTexture();
        return &c->color();
    }
    return nullptr;
}

std::optional<double> alphaOf(const ToglMetadataInterface& Ametadata) {
    if (const auto* t = dynamic_cast<const ToglMetadataImportTransparency*>(&Ametadata))
        return t->alpha();
    if (const auto* t = dynamic_cast<const ToglMetadataGenerateTransparency*>(&Ametadata))
        return t->alpha();
    return std::nullopt;
}

std::string eyeText(const TFloat3d& Aeye) {
    return floatToStrFixed(Aeye.x, 8) + ", " + floatToStrFixed(Aeye.y, 8) + ", " + floatToStrFixed(Aeye.z, 8);
}

// The caption of a shape in its data set's attribute table; empty when it has none.
std::string shapeCaption(const ToglMetadataSourceShapes* Asource, int32_t AshapeId) {
    return Asource ? Asource->source().fields().tryGetCaption(AshapeId + 1) : std::string();
}

// Text of a shape's data set and id, behind a text that names where the mesh came from.
std::string shapeInfo(std::string Atext, const ToglMetadataSourceShapes* Asource, int32_t AshapeId) {
    if (!Asource)
        return Atext;
    if (const std::string& info = Asource->source().info(); !info.empty())
        Atext += ", " + info;
    return Atext + ", shapeId " + std::to_string(AshapeId);
}

std::string buildingText(const std::string& Asource, const TGUID& AbuildingId) {
    return (Asource.empty() ? std::string() : Asource + ", ") + "buildingId " + guidToStr(AbuildingId);
}

std::string buildingInfo(std::string Atext, const ToglMetadataSourceBuildings* Asource) {
    const std::string info = Asource && Asource->source() ? Asource->source()->info() : std::string();
    if (info.empty())
        return Atext;
    return Atext.empty() ? info : Atext + ", " + info;
}

} // namespace

// --- shapes of imported shape files ------------------------------------------------------

ToglMetadataImportShape::ToglMetadataImportShape(int32_t AsourceType, const std::string& Asource,
                                                 int32_t AshapeId, ToglMetadataSourceShapes* AshapeSource)
    : ToglMetadataImport(AsourceType, Asource), m_shapeId(AshapeId) {
    setShapeSource(AshapeSource);
}

ToglMetadataImportShape::~ToglMetadataImportShape() {
    setShapeSource(nullptr);
}

std::unique_ptr<ToglMetadataImportShape> ToglMetadataImportShape::make(const ToglMetadataInterface& Asource) {
    auto metadata = std::make_unique<ToglMetadataImportShape>();
    metadata->assign(Asource);
    return metadata;
}

void ToglMetadataImportShape::setShapeSource(ToglMetadataSourceShapes* AshapeSource) {
    moveSourceUse(m_shapeSource, AshapeSource);
}

TGUID ToglMetadataImportShape::getGlobalId() const {
    if (!m_shapeSource)
        return TGUID{};
    const PDBShapeMapData entry = m_shapeSource->source().map().getItemDataId(m_shapeId);
    return entry ? entry->globalId : TGUID{};
}

bool ToglMetadataImportShape::isPointIn(const TFloat2d& Apoint) const {
    return m_shapeSource && m_shapeSource->isPointIn(m_shapeId, Apoint);
}

std::unique_ptr<TClipperMesh> ToglMetadataImportShape::getClipperMesh() const {
    if (!m_shapeSource)
        return nullptr;
    std::unique_ptr<TClipperMesh> mesh = m_shapeSource->getClipperMesh(m_shapeId);
    if (mesh)
        mesh->SetID(getGlobalId());
    return mesh;
}

std::unique_ptr<TMICMesh> ToglMetadataImportShape::getMICMesh() const {
    const std::unique_ptr<TClipperMesh> clipper = getClipperMesh();
    return clipper ? TMICMesh::Factory::Get(clipper.get()) : nullptr;
}

bool ToglMetadataImportShape::addToOutlines(TDBOutlines& outlines) const {
    return m_shapeSource && m_shapeSource->addToOutlines(m_shapeId, outlines);
}

ToglMetadataSourceInterface* ToglMetadataImportShape::getDataSource() const {
    return m_shapeSource;
}

void ToglMetadataImportShape::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImport::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportShape*>(&Ametadata)) {
        m_shapeId = other->m_shapeId;
        setShapeSource(other->m_shapeSource);
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportShape::clone() const {
    return make(*this);
}

bool ToglMetadataImportShape::isEqual(const ToglMetadataInterface& Ametadata) const {
    if (!ToglMetadataImport::isEqual(Ametadata))
        return false;
    const auto& other = static_cast<const ToglMetadataImportShape&>(Ametadata);
    return other.m_shapeSource == m_shapeSource && other.m_shapeId == m_shapeId;
}

void ToglMetadataImportShape::addHash(TCRC& Acrc) const {
    ToglMetadataImport::addHash(Acrc);
    Acrc.add(static_cast<const TObject*>(m_shapeSource));
    Acrc.add(m_shapeId);
}

std::string ToglMetadataImportShape::getString() const {
    return m_source + ", shapeId " + std::to_string(m_shapeId);
}

std::string ToglMetadataImportShape::getInfo(int32_t Alevel) const {
    if (std::string caption = shapeCaption(m_shapeSource, m_shapeId); !caption.empty())
        return caption;
    return shapeInfo(ToglMetadataImport::getInfo(Alevel), m_shapeSource, m_shapeId);
}

void ToglMetadataImportShape::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImport::loadFromStream(Astream);
    Astream.readInt(m_shapeId);
    setShapeSource(readSource<ToglMetadataSourceShapes>(Astream));
}

void ToglMetadataImportShape::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImport::writeToStream(Astream);
    Astream.writeInt(m_shapeId);
    writeSource(m_shapeSource, Astream);
}

void ToglMetadataImportShape::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImport::loadFromXML(Axmltag);
    m_shapeId = Axmltag.getParamInt("shapeId", 0);
    setShapeSource(readSourceXML<ToglMetadataSourceShapes>(Axmltag));
}

void ToglMetadataImportShape::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImport::writeToXML(Axmltag);
    Axmltag.setParamInt("shapeId", m_shapeId);
    writeSourceXML(m_shapeSource, Axmltag);
}

// --- coloured shapes ----------------------------------------------------------------------

ToglMetadataImportShapeColor::ToglMetadataImportShapeColor() : m_color(defaultColor()) {}

ToglMetadataImportShapeColor::ToglMetadataImportShapeColor(int32_t AsourceType, const std::string& Asource,
                                                           bool AuseTexture)
    : ToglMetadataImportShape(AsourceType, Asource, 0, nullptr), m_color(defaultColor()),
      m_useTexture(AuseTexture) {}

std::unique_ptr<ToglMetadataImportShapeColor>
ToglMetadataImportShapeColor::make(const ToglMetadataInterface& Asource, const ToglColor& Acolor,
                                   bool AuseTexture) {
    auto metadata = std::make_unique<ToglMetadataImportShapeColor>();
    metadata->assign(Asource);
    metadata->m_color = Acolor;
    metadata->m_useTexture = AuseTexture;
    return metadata;
}

void ToglMetadataImportShapeColor::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImportShape::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportShapeColor*>(&Ametadata)) {
        m_color = other->m_color;
        m_useTexture = other->m_useTexture;
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportShapeColor::clone() const {
    auto copy = std::make_unique<ToglMetadataImportShapeColor>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataImportShapeColor::isEqual(const ToglMetadataInterface& Ametadata) const {
    if (!ToglMetadataImportShape::isEqual(Ametadata))
        return false;
    const auto& other = static_cast<const ToglMetadataImportShapeColor&>(Ametadata);
    return sameColor(m_color, m_useTexture, other.m_color, other.m_useTexture);
}

void ToglMetadataImportShapeColor::addHash(TCRC& Acrc) const {
    ToglMetadataImportShape::addHash(Acrc);
    hashColor(Acrc, m_color, m_useTexture);
}

std::string ToglMetadataImportShapeColor::getString() const {
    return ToglMetadataImportShape::getString() + colorText(m_color);
}

void ToglMetadataImportShapeColor::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImportShape::loadFromStream(Astream);
    readColor(Astream, m_color, m_useTexture);
}

void ToglMetadataImportShapeColor::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImportShape::writeToStream(Astream);
    writeColor(Astream, m_color, m_useTexture);
}

void ToglMetadataImportShapeColor::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImportShape::loadFromXML(Axmltag);
    readColorXML(Axmltag, m_color, m_useTexture);
}

void ToglMetadataImportShapeColor::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImportShape::writeToXML(Axmltag);
    writeColorXML(Axmltag, m_color, m_useTexture);
}

// --- see-through shapes -------------------------------------------------------------------

std::unique_ptr<ToglMetadataImportShapeTransparency>
ToglMetadataImportShapeTransparency::make(const ToglMetadataInterface& Asource, double Aalpha) {
    auto metadata = std::make_unique<ToglMetadataImportShapeTransparency>();
    metadata->assign(Asource);
    metadata->m_alpha = Aalpha;
    return metadata;
}

void ToglMetadataImportShapeTransparency::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImportShape::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportShapeTransparency*>(&Ametadata))
        m_alpha = other->m_alpha;
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportShapeTransparency::clone() const {
    auto copy = std::make_unique<ToglMetadataImportShapeTransparency>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataImportShapeTransparency::isEqual(const ToglMetadataInterface& Ametadata) const {
    return ToglMetadataImportShape::isEqual(Ametadata) &&
           sameValue(m_alpha, static_cast<const ToglMetadataImportShapeTransparency&>(Ametadata).m_alpha);
}

void ToglMetadataImportShapeTransparency::addHash(TCRC& Acrc) const {
    ToglMetadataImportShape::addHash(Acrc);
    Acrc.add(m_alpha);
}

std::string ToglMetadataImportShapeTransparency::getString() const {
    return ToglMetadataImportShape::getString() + alphaText(m_alpha);
}

void ToglMetadataImportShapeTransparency::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImportShape::loadFromStream(Astream);
    readAlpha(Astream, m_alpha);
}

void ToglMetadataImportShapeTransparency::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImportShape::writeToStream(Astream);
    Astream.writeFloat(m_alpha);
}

void ToglMetadataImportShapeTransparency::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImportShape::loadFromXML(Axmltag);
    m_alpha = readAlphaXML(Axmltag);
}

void ToglMetadataImportShapeTransparency::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImportShape::writeToXML(Axmltag);
    writeAlphaXML(Axmltag, m_alpha);
}

// --- light points -------------------------------------------------------------------------

void ToglMetadataImportEye::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImport::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportEye*>(&Ametadata))
        m_eye = other->m_eye;
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportEye::clone() const {
    auto copy = std::make_unique<ToglMetadataImportEye>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataImportEye::isEqual(const ToglMetadataInterface& Ametadata) const {
    if (!ToglMetadataImport::isEqual(Ametadata))
        return false;
    const TFloat3d& other = static_cast<const ToglMetadataImportEye&>(Ametadata).m_eye;
    return sameValue(m_eye.x, other.x) && sameValue(m_eye.y, other.y) && sameValue(m_eye.z, other.z);
}

void ToglMetadataImportEye::addHash(TCRC& Acrc) const {
    ToglMetadataImport::addHash(Acrc);
    Acrc.add(m_eye);
}

std::string ToglMetadataImportEye::getString() const {
    return m_source + "; " + eyeText(m_eye);
}

std::string ToglMetadataImportEye::getInfo(int32_t Alevel) const {
    return ToglMetadataImport::getInfo(Alevel) + "; Lichtpunkt: " + eyeText(m_eye);
}

void ToglMetadataImportEye::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImport::loadFromStream(Astream);
    Astream.readFloat(m_eye);
}

void ToglMetadataImportEye::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImport::writeToStream(Astream);
    Astream.writeFloat(m_eye);
}

void ToglMetadataImportEye::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImport::loadFromXML(Axmltag);
    m_eye = Axmltag.getParamFloat3d("eye", TFloat3d{});
}

void ToglMetadataImportEye::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImport::writeToXML(Axmltag);
    if (std::sqrt(m_eye.x * m_eye.x + m_eye.y * m_eye.y + m_eye.z * m_eye.z) > VALUE_TOLERANCE)
        Axmltag.setParamFloat3d("eye", m_eye);
}

// --- coloured imports ---------------------------------------------------------------------

ToglMetadataImportColor::ToglMetadataImportColor() : m_color(defaultColor()) {}

ToglMetadataImportColor::ToglMetadataImportColor(int32_t AsourceType, const std::string& Asource,
                                                 bool AuseTexture)
    : ToglMetadataImport(AsourceType, Asource), m_color(defaultColor()), m_useTexture(AuseTexture) {}

std::unique_ptr<ToglMetadataImportColor> ToglMetadataImportColor::make(const ToglMetadataInterface& Asource,
                                                                       const ToglColor& Acolor,
                                                                       bool AuseTexture) {
    auto metadata = std::make_unique<ToglMetadataImportColor>();
    metadata->assign(Asource);
    metadata->m_color = Acolor;
    metadata->m_useTexture = AuseTexture;
    return metadata;
}

void ToglMetadataImportColor::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImport::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportColor*>(&Ametadata)) {
        m_color = other->m_color;
        m_useTexture = other->m_useTexture;
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportColor::clone() const {
    auto copy = std::make_unique<ToglMetadataImportColor>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataImportColor::isEqual(const ToglMetadataInterface& Ametadata) const {
    if (!ToglMetadataImport::isEqual(Ametadata))
        return false;
    const auto& other = static_cast<const ToglMetadataImportColor&>(Ametadata);
    return sameColor(m_color, m_useTexture, other.m_color, other.m_useTexture);
}

void ToglMetadataImportColor::addHash(TCRC& Acrc) const {
    ToglMetadataImport::addHash(Acrc);
    hashColor(Acrc, m_color, m_useTexture);
}

std::string ToglMetadataImportColor::getString() const {
    return m_source + colorText(m_color);
}

void ToglMetadataImportColor::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImport::loadFromStream(Astream);
    readColor(Astream, m_color, m_useTexture);
}

void ToglMetadataImportColor::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImport::writeToStream(Astream);
    writeColor(Astream, m_color, m_useTexture);
}

void ToglMetadataImportColor::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImport::loadFromXML(Axmltag);
    readColorXML(Axmltag, m_color, m_useTexture);
}

void ToglMetadataImportColor::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImport::writeToXML(Axmltag);
    writeColorXML(Axmltag, m_color, m_useTexture);
}

// --- see-through imports ------------------------------------------------------------------

std::unique_ptr<ToglMetadataImportTransparency>
ToglMetadataImportTransparency::make(const ToglMetadataInterface& Asource, double Aalpha) {
    auto metadata = std::make_unique<ToglMetadataImportTransparency>();
    metadata->assign(Asource);
    metadata->m_alpha = Aalpha;
    return metadata;
}

void ToglMetadataImportTransparency::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImport::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportTransparency*>(&Ametadata))
        m_alpha = other->m_alpha;
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportTransparency::clone() const {
    auto copy = std::make_unique<ToglMetadataImportTransparency>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataImportTransparency::isEqual(const ToglMetadataInterface& Ametadata) const {
    return ToglMetadataImport::isEqual(Ametadata) &&
           sameValue(m_alpha, static_cast<const ToglMetadataImportTransparency&>(Ametadata).m_alpha);
}

void ToglMetadataImportTransparency::addHash(TCRC& Acrc) const {
    ToglMetadataImport::addHash(Acrc);
    Acrc.add(m_alpha);
}

std::string ToglMetadataImportTransparency::getString() const {
    return m_source + alphaText(m_alpha);
}

void ToglMetadataImportTransparency::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImport::loadFromStream(Astream);
    readAlpha(Astream, m_alpha);
}

void ToglMetadataImportTransparency::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImport::writeToStream(Astream);
    Astream.writeFloat(m_alpha);
}

void ToglMetadataImportTransparency::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImport::loadFromXML(Axmltag);
    m_alpha = readAlphaXML(Axmltag);
}

void ToglMetadataImportTransparency::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImport::writeToXML(Axmltag);
    writeAlphaXML(Axmltag, m_alpha);
}

// --- buildings of building tables ---------------------------------------------------------

ToglMetadataImportBuilding::ToglMetadataImportBuilding(int32_t AsourceType, const std::string& Asource,
                                                       const TGUID& AbuildingId,
                                                       ToglMetadataSourceBuildings* AbuildingSource)
    : ToglMetadataImport(AsourceType, Asource), m_buildingId(AbuildingId) {
    setBuildingSource(AbuildingSource);
}

ToglMetadataImportBuilding::~ToglMetadataImportBuilding() {
    setBuildingSource(nullptr);
}

void ToglMetadataImportBuilding::setBuildingSource(ToglMetadataSourceBuildings* AbuildingSource) {
    moveSourceUse(m_buildingSource, AbuildingSource);
}

bool ToglMetadataImportBuilding::isPointIn(const TFloat2d& Apoint) const {
    return m_buildingSource && m_buildingSource->isPointIn(m_buildingId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataImportBuilding::getDataSource() const {
    return m_buildingSource;
}

void ToglMetadataImportBuilding::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataImport::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataImportBuilding*>(&Ametadata)) {
        m_buildingId = other->m_buildingId;
        setBuildingSource(other->m_buildingSource);
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImportBuilding::clone() const {
    auto copy = std::make_unique<ToglMetadataImportBuilding>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataImportBuilding::isEqual(const ToglMetadataInterface& Ametadata) const {
    if (!ToglMetadataImport::isEqual(Ametadata))
        return false;
    const auto& other = static_cast<const ToglMetadataImportBuilding&>(Ametadata);
    return other.m_buildingSource == m_buildingSource && other.m_buildingId == m_buildingId;
}

void ToglMetadataImportBuilding::addHash(TCRC& Acrc) const {
    ToglMetadataImport::addHash(Acrc);
    Acrc.add(static_cast<const TObject*>(m_buildingSource));
    Acrc.add(m_buildingId);
}

std::string ToglMetadataImportBuilding::getString() const {
    return buildingText(m_source, m_buildingId);
}

std::string ToglMetadataImportBuilding::getInfo(int32_t Alevel) const {
    return buildingInfo(ToglMetadataImport::getInfo(Alevel), m_buildingSource);
}

void ToglMetadataImportBuilding::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataImport::loadFromStream(Astream);
    Astream.readGuid(m_buildingId);
    setBuildingSource(readSource<ToglMetadataSourceBuildings>(Astream));
}

void ToglMetadataImportBuilding::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataImport::writeToStream(Astream);
    Astream.writeGuid(m_buildingId);
    writeSource(m_buildingSource, Astream);
}

void ToglMetadataImportBuilding::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataImport::loadFromXML(Axmltag);
    m_buildingId = Axmltag.getParamGuid("buildingId");
    setBuildingSource(readSourceXML<ToglMetadataSourceBuildings>(Axmltag));
}

void ToglMetadataImportBuilding::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataImport::writeToXML(Axmltag);
    Axmltag.setParamGuid("buildingId", m_buildingId);
    writeSourceXML(m_buildingSource, Axmltag);
}

// --- generated shape meshes ---------------------------------------------------------------

ToglMetadataGenerateShape::ToglMetadataGenerateShape(const std::string& Asource, int32_t AshapeId,
                                                     ToglMetadataSourceShapes* AshapeSource)
    : ToglMetadataGenerate(Asource), m_shapeId(AshapeId) {
    setShapeSource(AshapeSource);
}

ToglMetadataGenerateShape::~ToglMetadataGenerateShape() {
    setShapeSource(nullptr);
}

void ToglMetadataGenerateShape::setShapeSource(ToglMetadataSourceShapes* AshapeSource) {
    moveSourceUse(m_shapeSource, AshapeSource);
}

bool ToglMetadataGenerateShape::isPointIn(const TFloat2d& Apoint) const {
    return m_shapeSource && m_shapeSource->isPointIn(m_shapeId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataGenerateShape::getDataSource() const {
    return m_shapeSource;
}

void ToglMetadataGenerateShape::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerate::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataGenerateShape*>(&Ametadata)) {
        m_shapeId = other->m_shapeId;
        setShapeSource(other->m_shapeSource);
    } else if (const auto* shape = dynamic_cast<const ToglMetadataImportShape*>(&Ametadata)) {
        m_shapeId = shape->shapeId();
        setShapeSource(shape->getShapeSource());
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerateShape::clone() const {
    auto copy = std::make_unique<ToglMetadataGenerateShape>();
    copy->assign(*this);
    return copy;
}

void ToglMetadataGenerateShape::addHash(TCRC& Acrc) const {
    Acrc.add(static_cast<const TObject*>(m_shapeSource));
    Acrc.add(m_shapeId);
}

std::string ToglMetadataGenerateShape::getString() const {
    return m_source + ", shapeId " + std::to_string(m_shapeId);
}

std::string ToglMetadataGenerateShape::getInfo(int32_t) const {
    // As for imported shapes: the caption, else where the mesh came from with the data
    // set's text and the shape id once.
    if (std::string caption = shapeCaption(m_shapeSource, m_shapeId); !caption.empty())
        return caption;
    if (!m_shapeSource)
        return getString();
    return shapeInfo(m_source, m_shapeSource, m_shapeId);
}

void ToglMetadataGenerateShape::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    Astream.readInt(m_shapeId);
    setShapeSource(readSource<ToglMetadataSourceShapes>(Astream));
}

void ToglMetadataGenerateShape::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    Astream.writeInt(m_shapeId);
    writeSource(m_shapeSource, Astream);
}

void ToglMetadataGenerateShape::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataGenerate::loadFromXML(Axmltag);
    m_shapeId = Axmltag.getParamInt("shapeId", 0);
    setShapeSource(readSourceXML<ToglMetadataSourceShapes>(Axmltag));
}

void ToglMetadataGenerateShape::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataGenerate::writeToXML(Axmltag);
    Axmltag.setParamInt("shapeId", m_shapeId);
    writeSourceXML(m_shapeSource, Axmltag);
}

// --- merged meshes with BIM ids -----------------------------------------------------------

ToglMetadataGenerateBIMIds::ToglMetadataGenerateBIMIds() = default;

ToglMetadataGenerateBIMIds::ToglMetadataGenerateBIMIds(std::unique_ptr<TDBSortGuid> AbimIds)
    : m_bimIds(std::move(AbimIds)) {}

ToglMetadataGenerateBIMIds::~ToglMetadataGenerateBIMIds() = default;

void ToglMetadataGenerateBIMIds::SetbimIds(std::unique_ptr<TDBSortGuid> AbimIds) {
    m_bimIds = std::move(AbimIds);
}

bool ToglMetadataGenerateBIMIds::hasData() const {
    return m_bimIds && m_bimIds->maxind() > 0;
}

void ToglMetadataGenerateBIMIds::assign(const ToglMetadataInterface& Ametadata) {
    // The ids only: the source stays this record's own.
    const auto* other = dynamic_cast<const ToglMetadataGenerateBIMIds*>(&Ametadata);
    if (!other)
        return;
    std::unique_ptr<TDBSortGuid> ids;
    if (other->m_bimIds) {
        ids = std::make_unique<TDBSortGuid>();
        ids->assign(*other->m_bimIds);
    }
    SetbimIds(std::move(ids));
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerateBIMIds::clone() const {
    auto copy = std::make_unique<ToglMetadataGenerateBIMIds>();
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
    if (present && Astream.error() == 0) {
        ids = std::make_unique<TDBSortGuid>();
        ids->loadFromStream(Astream);
    }
    SetbimIds(std::move(ids));
}

void ToglMetadataGenerateBIMIds::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    Astream.writeBool(m_bimIds != nullptr);
    if (m_bimIds)
        m_bimIds->writeToStream(Astream);
}

// --- generated building meshes ------------------------------------------------------------

ToglMetadataGenerateBuilding::ToglMetadataGenerateBuilding(const std::string& Asource,
                                                           const TGUID& AbuildingId,
                                                           ToglMetadataSourceBuildings* AbuildingSource)
    : ToglMetadataGenerate(Asource), m_buildingId(AbuildingId) {
    setBuildingSource(AbuildingSource);
}

ToglMetadataGenerateBuilding::~ToglMetadataGenerateBuilding() {
    setBuildingSource(nullptr);
}

void ToglMetadataGenerateBuilding::setBuildingSource(ToglMetadataSourceBuildings* AbuildingSource) {
    moveSourceUse(m_buildingSource, AbuildingSource);
}

bool ToglMetadataGenerateBuilding::isPointIn(const TFloat2d& Apoint) const {
    return m_buildingSource && m_buildingSource->isPointIn(m_buildingId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataGenerateBuilding::getDataSource() const {
    return m_buildingSource;
}

void ToglMetadataGenerateBuilding::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerate::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataGenerateBuilding*>(&Ametadata)) {
        m_buildingId = other->m_buildingId;
        setBuildingSource(other->m_buildingSource);
    } else if (const auto* building = dynamic_cast<const ToglMetadataImportBuilding*>(&Ametadata)) {
        m_buildingId = building->buildingId();
        setBuildingSource(building->getBuildingSource());
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerateBuilding::clone() const {
    auto copy = std::make_unique<ToglMetadataGenerateBuilding>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataGenerateBuilding::isEqual(const ToglMetadataInterface& Ametadata) const {
    const auto* other = dynamic_cast<const ToglMetadataGenerateBuilding*>(&Ametadata);
    return other && other->m_buildingSource == m_buildingSource && other->m_buildingId == m_buildingId;
}

void ToglMetadataGenerateBuilding::addHash(TCRC& Acrc) const {
    Acrc.add(static_cast<const TObject*>(m_buildingSource));
    Acrc.add(m_buildingId);
}

std::string ToglMetadataGenerateBuilding::getString() const {
    return buildingText(m_source, m_buildingId);
}

std::string ToglMetadataGenerateBuilding::getInfo(int32_t) const {
    return buildingInfo(getString(), m_buildingSource);
}

void ToglMetadataGenerateBuilding::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    Astream.readGuid(m_buildingId);
    setBuildingSource(readSource<ToglMetadataSourceBuildings>(Astream));
}

void ToglMetadataGenerateBuilding::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    Astream.writeGuid(m_buildingId);
    writeSource(m_buildingSource, Astream);
}

void ToglMetadataGenerateBuilding::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataGenerate::loadFromXML(Axmltag);
    m_buildingId = Axmltag.getParamGuid("buildingId");
    setBuildingSource(readSourceXML<ToglMetadataSourceBuildings>(Axmltag));
}

void ToglMetadataGenerateBuilding::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataGenerate::writeToXML(Axmltag);
    Axmltag.setParamGuid("buildingId", m_buildingId);
    writeSourceXML(m_buildingSource, Axmltag);
}

// --- coloured copies ----------------------------------------------------------------------

ToglMetadataGenerateColor::ToglMetadataGenerateColor() : m_color(defaultColor()) {}

ToglMetadataGenerateColor::ToglMetadataGenerateColor(const std::string& Asource, bool AuseTexture)
    : ToglMetadataGenerateOriginal(Asource), m_color(defaultColor()), m_useTexture(AuseTexture) {}

std::unique_ptr<ToglMetadataGenerateColor>
ToglMetadataGenerateColor::make(const ToglMetadataInterface& Asource, const ToglColor& Acolor,
                                bool AuseTexture) {
    auto metadata = std::make_unique<ToglMetadataGenerateColor>();
    metadata->assign(Asource);
    metadata->m_color = Acolor;
    metadata->m_useTexture = AuseTexture;
    return metadata;
}

void ToglMetadataGenerateColor::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerateOriginal::assign(Ametadata);
    bool useTexture = false;
    if (const ToglColor* color = colorOf(Ametadata, useTexture)) {
        m_color = *color;
        m_useTexture = useTexture;
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerateColor::clone() const {
    auto copy = std::make_unique<ToglMetadataGenerateColor>();
    copy->assign(*this);
    return copy;
}

void ToglMetadataGenerateColor::addHash(TCRC& Acrc) const {
    hashColor(Acrc, m_color, m_useTexture);
}

std::string ToglMetadataGenerateColor::getString() const {
    return m_source + colorText(m_color);
}

void ToglMetadataGenerateColor::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerateOriginal::loadFromStream(Astream);
    readColor(Astream, m_color, m_useTexture);
}

void ToglMetadataGenerateColor::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerateOriginal::writeToStream(Astream);
    writeColor(Astream, m_color, m_useTexture);
}

void ToglMetadataGenerateColor::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataGenerateOriginal::loadFromXML(Axmltag);
    readColorXML(Axmltag, m_color, m_useTexture);
}

void ToglMetadataGenerateColor::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataGenerateOriginal::writeToXML(Axmltag);
    writeColorXML(Axmltag, m_color, m_useTexture);
}

// --- see-through copies -------------------------------------------------------------------

std::unique_ptr<ToglMetadataGenerateTransparency>
ToglMetadataGenerateTransparency::make(const ToglMetadataInterface& Asource, double Aalpha) {
    auto metadata = std::make_unique<ToglMetadataGenerateTransparency>();
    metadata->assign(Asource);
    metadata->m_alpha = Aalpha;
    return metadata;
}

void ToglMetadataGenerateTransparency::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerateOriginal::assign(Ametadata);
    if (const std::optional<double> alpha = alphaOf(Ametadata))
        m_alpha = *alpha;
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerateTransparency::clone() const {
    auto copy = std::make_unique<ToglMetadataGenerateTransparency>();
    copy->assign(*this);
    return copy;
}

void ToglMetadataGenerateTransparency::addHash(TCRC& Acrc) const {
    Acrc.add(m_alpha);
}

std::string ToglMetadataGenerateTransparency::getString() const {
    return m_source + alphaText(m_alpha);
}

void ToglMetadataGenerateTransparency::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerateOriginal::loadFromStream(Astream);
    readAlpha(Astream, m_alpha);
}

void ToglMetadataGenerateTransparency::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerateOriginal::writeToStream(Astream);
    Astream.writeFloat(m_alpha);
}

void ToglMetadataGenerateTransparency::loadFromXML(const TXMLTag& Axmltag) {
    ToglMetadataGenerateOriginal::loadFromXML(Axmltag);
    m_alpha = readAlphaXML(Axmltag);
}

void ToglMetadataGenerateTransparency::writeToXML(TXMLTag& Axmltag) const {
    ToglMetadataGenerateOriginal::writeToXML(Axmltag);
    writeAlphaXML(Axmltag, m_alpha);
}

// --- generated 2-D polygons ---------------------------------------------------------------

ToglMetadataGeneratedPolygon2d::ToglMetadataGeneratedPolygon2d() = default;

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
    if (!other)
        return;
    std::unique_ptr<TDBOutlineAbstract> copy;
    if (other->m_polygon) {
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
    return m_source + " (polygon, " + std::to_string(m_polygon->count()) + " points)";
}

void ToglMetadataGeneratedPolygon2d::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    bool present = false;
    Astream.readBool(present);
    std::unique_ptr<TDBOutlineAbstract> polygon;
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
    Astream.writeBool(m_polygon != nullptr);
    if (m_polygon)
        TDBOutlines::writeOutlineToStream(*m_polygon, Astream);
}

ToglMetadataGeneratedPolygons2d::ToglMetadataGeneratedPolygons2d()
    : m_outlines(std::make_unique<TDBOutlines>(64)) {}

ToglMetadataGeneratedPolygons2d::ToglMetadataGeneratedPolygons2d(const TGUID& Aid)
    : m_id(Aid), m_outlines(std::make_unique<TDBOutlines>(64)) {}

ToglMetadataGeneratedPolygons2d::ToglMetadataGeneratedPolygons2d(std::unique_ptr<TDBOutlines> Aoutlines)
    : m_outlines(Aoutlines ? std::move(Aoutlines) : std::make_unique<TDBOutlines>(64)) {}

ToglMetadataGeneratedPolygons2d::~ToglMetadataGeneratedPolygons2d() = default;

void ToglMetadataGeneratedPolygons2d::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerate::assign(Ametadata);
    if (const auto* other = dynamic_cast<const ToglMetadataGeneratedPolygons2d*>(&Ametadata))
        m_outlines->copyFrom(*other->m_outlines);
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGeneratedPolygons2d::clone() const {
    auto copy = std::make_unique<ToglMetadataGeneratedPolygons2d>(newGuid());
    copy->assign(*this);
    return copy;
}

std::string ToglMetadataGeneratedPolygons2d::getString() const {
    return m_source + " (outlines, " + std::to_string(m_outlines->maxind()) + ")";
}

void ToglMetadataGeneratedPolygons2d::loadFromStream(TDataStreamInterface& Astream) {
    ToglMetadataGenerate::loadFromStream(Astream);
    m_outlines->loadFromStream(Astream);
}

void ToglMetadataGeneratedPolygons2d::writeToStream(TDataStreamInterface& Astream) const {
    ToglMetadataGenerate::writeToStream(Astream);
    m_outlines->writeToStream(Astream);
}

// --- task results -------------------------------------------------------------------------

ToglMetadataTaskResult::ToglMetadataTaskResult(const TGUID& AmeshId, ToglMetadataSourceTaskResults* Asource)
    : m_meshId(AmeshId) {
    setResultsSource(Asource);
}

ToglMetadataTaskResult::~ToglMetadataTaskResult() {
    setResultsSource(nullptr);
}

void ToglMetadataTaskResult::setResultsSource(ToglMetadataSourceTaskResults* Asource) {
    moveSourceUse(m_source, Asource);
}

bool ToglMetadataTaskResult::isPointIn(const TFloat2d& Apoint) const {
    return m_source && m_source->isPointIn(m_meshId, Apoint);
}

ToglMetadataSourceInterface* ToglMetadataTaskResult::getDataSource() const {
    return m_source;
}

void ToglMetadataTaskResult::assign(const ToglMetadataInterface& Ametadata) {
    if (const auto* other = dynamic_cast<const ToglMetadataTaskResult*>(&Ametadata)) {
        m_meshId = other->m_meshId;
        setResultsSource(other->m_source);
    }
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataTaskResult::clone() const {
    auto copy = std::make_unique<ToglMetadataTaskResult>();
    copy->assign(*this);
    return copy;
}

bool ToglMetadataTaskResult::isEqual(const ToglMetadataInterface& Ametadata) const {
    const auto* other = dynamic_cast<const ToglMetadataTaskResult*>(&Ametadata);
    return other && other->m_source == m_source && other->m_meshId == m_meshId;
}

void ToglMetadataTaskResult::addHash(TCRC& Acrc) const {
    Acrc.add(static_cast<const TObject*>(m_source));
    Acrc.add(m_meshId);
}

std::string ToglMetadataTaskResult::getString() const {
    if (!m_source)
        return UNKNOWN_TEXT;
    return m_source->name().empty() ? guidToStr(m_meshId) : m_source->name();
}

void ToglMetadataTaskResult::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readGuid(m_meshId);
    setResultsSource(readSource<ToglMetadataSourceTaskResults>(Astream));
}

void ToglMetadataTaskResult::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeGuid(m_meshId);
    writeSource(m_source, Astream);
}

void ToglMetadataTaskResult::loadFromXML(const TXMLTag& Axmltag) {
    m_meshId = Axmltag.getParamGuid("meshId");
    setResultsSource(readSourceXML<ToglMetadataSourceTaskResults>(Axmltag));
}

void ToglMetadataTaskResult::writeToXML(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("meshId", m_meshId);
    writeSourceXML(m_source, Axmltag);
}

} // namespace vx
