/*
 * Implements the basic records that tell where an object came from: built by the program, derived
 * from another object, or loaded from a source. Copying goes through assign, which takes what both
 * records have in common and ignores a record of an unrelated kind; clone and make start from a
 * fresh record and call it. Streams hold the fields in a fixed order without names, so each reader
 * mirrors its writer, while XML finds them by name and may leave out a default. The derived kind
 * also holds a counted use of its base object.
 */
#include "scene/graph/UoglMetadata.h"

#include <filesystem>

#include "core/UCRC.h"
#include "core/UDataStream.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglMetadataDataInterface, ToglMetadataInterface)
VX_REGISTER_CLASS(ToglMetadataGenerate, ToglMetadataDataInterface)
VX_REGISTER_CLASS(ToglMetadataGenerateOriginal, ToglMetadataGenerate)
VX_REGISTER_CLASS(ToglMetadataImport, ToglMetadataDataInterface)

// --- generated objects -------------------------------------------------------------------

ToglMetadataGenerate::ToglMetadataGenerate(const std::string& Asource) {
    setSource(Asource);
}

void ToglMetadataGenerate::setSource(const std::string& Asource) {
    // A record read from a stream or XML without a source passes through here too and so gets a
    // GUID of its own.
    m_source = Asource.empty() ? guidToStr(newGuid()) : Asource;
}

void ToglMetadataGenerate::assign(const ToglMetadataInterface& Ametadata) {
    if (const auto* other = dynamic_cast<const ToglMetadataGenerate*>(&Ametadata))
        m_source = other->m_source;
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataGenerate::clone() const {
    // The new record first gets a GUID as its source, which assign then replaces with this
    // record's text.
    auto copy = std::make_unique<ToglMetadataGenerate>();
    copy->assign(*this);
    return copy;
}

void ToglMetadataGenerate::loadFromStream(TDataStreamInterface& Astream) {
    std::string source;
    Astream.readWideStr(source);
    setSource(source);
}

void ToglMetadataGenerate::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_source);
}

void ToglMetadataGenerate::loadFromXML(const TXMLTag& Axmltag) {
    setSource(Axmltag.getParam("source", std::string()));
}

void ToglMetadataGenerate::writeToXML(TXMLTag& Axmltag) const {
    Axmltag.setParam("source", m_source);
}

ToglMetadataGenerateOriginal::~ToglMetadataGenerateOriginal() {
    // Gives back the held use; without it the base's count would never fall to 0.
    setOriginal(nullptr);
}

void ToglMetadataGenerateOriginal::setOriginal(ToglObject* Aoriginal) {
    // The new use first, so that setting the same base again never lets it reach 0.
    if (Aoriginal)
        Aoriginal->use();
    if (m_original)
        m_original->unuse();
    m_original = Aoriginal;
}

void ToglMetadataGenerateOriginal::assign(const ToglMetadataInterface& Ametadata) {
    ToglMetadataGenerate::assign(Ametadata);
    // The copy takes a use of its own, so each record can be destroyed without regard to the
    // other.
    if (const auto* other = dynamic_cast<const ToglMetadataGenerateOriginal*>(&Ametadata))
        setOriginal(other->m_original);
}

// --- imported objects --------------------------------------------------------------------

std::unique_ptr<ToglMetadataImport> ToglMetadataImport::make(const ToglMetadataImport& Asource) {
    // Given a derived record, this keeps only the source kind and source and drops the rest.
    auto metadata = std::make_unique<ToglMetadataImport>();
    metadata->assign(Asource);
    return metadata;
}

void ToglMetadataImport::setSource(int32_t AsourceType, const std::string& Asource) {
    m_sourcetype = AsourceType;
    m_source = Asource;
}

std::string ToglMetadataImport::getResId() const {
    return m_sourcetype == OGL_SOURCE_RESOURCE ? m_source.substr(0, OGL_MAX_RESID) : std::string();
}

void ToglMetadataImport::assign(const ToglMetadataInterface& Ametadata) {
    if (const auto* other = dynamic_cast<const ToglMetadataImport*>(&Ametadata))
        setSource(other->m_sourcetype, other->m_source);
}

std::unique_ptr<ToglMetadataInterface> ToglMetadataImport::clone() const {
    return make(*this);
}

bool ToglMetadataImport::isEqual(const ToglMetadataInterface& Ametadata) const {
    // Has to come first: the cast below is unchecked and relies on the other record being of this
    // kind.
    if (!ToglMetadataDataInterface::isEqual(Ametadata))
        return false;
    const auto& other = static_cast<const ToglMetadataImport&>(Ametadata);
    return other.m_sourcetype == m_sourcetype && other.m_source == m_source;
}

void ToglMetadataImport::addHash(TCRC& Acrc) const {
    // The same two fields that isEqual compares, so that equal records get equal hashes.
    Acrc.add(m_sourcetype);
    Acrc.add(std::string_view(m_source));
}

std::string ToglMetadataImport::getInfo(int32_t Alevel) const {
    if (m_sourcetype == OGL_SOURCE_RESOURCE) {
        TResourceManager* manager = getResourceManager();
        return manager ? manager->getDescription(getResId(), Alevel) : getResId();
    }
    std::error_code error;
    // A relative path is completed from the current directory and tidied as text only: "a/../b"
    // loses its "a/..". If the directory can't be found out, the stored text is shown as it is.
    const std::filesystem::path full = std::filesystem::absolute(m_source, error);
    return error ? m_source : full.lexically_normal().string();
}

void ToglMetadataImport::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readInt(m_sourcetype);
    Astream.readWideStr(m_source);
}

void ToglMetadataImport::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeInt(m_sourcetype);
    Astream.writeWideStr(m_source);
}

void ToglMetadataImport::loadFromXML(const TXMLTag& Axmltag) {
    // The default has to stay the kind that writeToXML leaves out, or resource records would come
    // back as another kind.
    setSource(Axmltag.getParamInt("sourcetype", OGL_SOURCE_RESOURCE),
              Axmltag.getParam("source", std::string()));
}

void ToglMetadataImport::writeToXML(TXMLTag& Axmltag) const {
    if (m_sourcetype != OGL_SOURCE_RESOURCE)
        Axmltag.setParamInt("sourcetype", m_sourcetype);
    Axmltag.setParam("source", m_source);
}

} // namespace vx
