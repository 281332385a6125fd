/*
 * Collects the outlines of a cut and the attribute settings for exporters that output cuts, and
 * can take both over from another exporter of this kind. Outlines are held by pointer, and the
 * attribute mapping is either owned or borrowed.
 */
#include "exchange/export/UExportCutInterface.h"

#include "exchange/export/UBIMAttributeMapping.h"
#include "geometry/UDBOutlines.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TExportCutInterface, TExportInterface)

namespace {

constexpr int32_t CUT_AUTOINC = 64;

} // namespace

TExportCutInterface::TExportCutInterface(const std::string& Afilename) : m_filename(Afilename) {}

TExportCutInterface::~TExportCutInterface() = default;

void TExportCutInterface::setExporter(TExportInterface& Aexporter) {
    TExportInterface::setExporter(Aexporter);
    auto* other = dynamic_cast<TExportCutInterface*>(&Aexporter);
    // Taking over from itself would double the outlines and release an owned mapping without a new
    // owner.
    if (!other || other == this)
        return;
    if (other->m_outlines)
        addCut(*other->m_outlines);
    // The mapping is only borrowed, so if the other exporter owns it, that exporter must outlive
    // its use here.
    setExportAttribute(other->m_exportAttributesBIM, other->m_exportAttributesParameter,
                       other->m_exportAttributesMapping, other->m_exportAttributesMap, false);
}

void TExportCutInterface::setExportAttribute(bool AexportAttributesBIM, bool AexportAttributesParameter,
                                             bool AexportAttributesMapping,
                                             TBIMAttributeMappingInterface* AexportAttributeMapping,
                                             bool AownExportAttributeMapping) {
    m_exportAttributesBIM = AexportAttributesBIM;
    m_exportAttributesParameter = AexportAttributesParameter;
    m_exportAttributesMapping = AexportAttributesMapping;
    // Resetting to the pointer already held would delete the mapping and keep a dangling pointer.
    // With the flag false, ownership passes back to the caller.
    if (m_ownedMapping.get() == AexportAttributeMapping)
        (void)m_ownedMapping.release(); // handed in again: only the ownership is decided anew
    m_ownedMapping.reset(AownExportAttributeMapping ? AexportAttributeMapping : nullptr);
    m_exportAttributesMap = AexportAttributeMapping;
}

void TExportCutInterface::addCut(TDBOutlineAbstract* Acut) {
    if (!m_outlines) {
        m_outlines = std::make_unique<TDBOutlines>(CUT_AUTOINC);
        // After setExporter the same outline can be in two exporters' lists, so this list must not
        // free it.
        m_outlines->setFree(false);
    }
    m_outlines->add(Acut);
}

void TExportCutInterface::addCut(const TDBOutlines& Acut) {
    // The count first: a list handed its own outlines must not grow while it is read.
    const int32_t count = Acut.maxind();
    for (int32_t i = 1; i <= count; ++i)
        addCut(Acut.getOutline(i));
}

} // namespace vx
