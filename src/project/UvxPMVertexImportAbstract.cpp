/*
 * Ties a source file's name to the transformation its points pass through, and runs the reads of
 * that file. Both load paths go through the virtual reload() to readVertices(), whose result stays
 * available from getReadCode(). The transformation must be set before a read, because
 * TvxPMVertexImport applies it while it fills its point list.
 */
#include "project/UvxPMVertexImportAbstract.h"

#include "core/UProcessLogInterface.h"
#include "core/UStoredFileNames.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "project/UDBFilesStamp.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMVertexImportAbstract, TvxPMVertexAbstract)

TvxPMVertexImportAbstract::TvxPMVertexImportAbstract(bool Acartesian)
    : m_transform(std::make_unique<TvxPMTransform>()), m_cartesian(Acartesian) {}

// Defined here because unique_ptr needs the complete TvxPMTransform to delete it, and the header
// only declares that class.
TvxPMVertexImportAbstract::~TvxPMVertexImportAbstract() = default;

bool TvxPMVertexImportAbstract::getChanged() const {
    return TvxPMVertexAbstract::getChanged() || m_transform->getChanged();
}

std::unique_ptr<TDBFilesStamp> TvxPMVertexImportAbstract::getFilesStamp() const {
    auto stamp = std::make_unique<TDBFilesStamp>(64);
    stamp->addWithoutCRC(m_filename);
    return stamp;
}

int32_t TvxPMVertexImportAbstract::load(const std::string& Afilename) {
    m_filename = Afilename;
    const int32_t code = reload();
    // A failed read still keeps the new file name and marks the source changed; a negative code is
    // returned without a log line.
    if (code > 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(code)}));
    setChanged();
    return code;
}

int32_t TvxPMVertexImportAbstract::reload() {
    m_readCode = readVertices();
    return m_readCode;
}

void TvxPMVertexImportAbstract::setProject(TvxPMProjectInterface& Aproject) {
    // This destroys the former transformation, so references taken earlier from getTransform()
    // become invalid.
    m_transform = newSourceTransform(&Aproject);
}

void TvxPMVertexImportAbstract::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_transform);
    m_transform->assign(Atransform);
}

void TvxPMVertexImportAbstract::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMVertexAbstract::writeBIMObject(AbimObject);
    bimAddSourceFamily(AbimObject);
    bimSetSourceAttributes(AbimObject, m_filename);
    m_transform->writeToBIM(AbimObject);
    AbimObject.AddFamily(TBIM_FAMILY_VERTEX);
}

void TvxPMVertexImportAbstract::save(TXMLTag& Axmltag) {
    TvxPMVertexAbstract::save(Axmltag);
    Axmltag.setParam("name", storedFileName(m_filename));
    saveTransformChild(Axmltag, *m_transform);
}

void TvxPMVertexImportAbstract::load(const TXMLTag& Axmltag) {
    TvxPMVertexAbstract::load(Axmltag);
    // Comes before the file is read, so that the points are transformed with the stored settings.
    loadTransformChild(Axmltag, *m_transform);
    load(Axmltag.getParam("name"));
    // Undoes the setChanged() of the load by name above.
    setUnChanged();
}

} // namespace vx
