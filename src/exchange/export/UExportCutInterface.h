#pragma once

#include <memory>
#include <string>

#include "formats/UExportInterface.h"

namespace vx {

class TBIMAttributeMappingInterface;
class TDBOutlineAbstract;
class TDBOutlines;

// What every writer of 3-D models shares beyond the point transformation: the output file,
// the outlines its objects are cut along, and which attributes of the objects it writes.
// The cut outlines stay owned by whoever added them; the attribute mapping is owned only
// when the exporter is told so.
class TExportCutInterface : public TExportInterface {
    VX_CLASS(TExportCutInterface)
public:
    explicit TExportCutInterface(const std::string& Afilename);
    ~TExportCutInterface() override;

    const std::string& filename() const { return m_filename; }
    // Null until the first addCut.
    const TDBOutlines* outlines() const { return m_outlines.get(); }
    TBIMAttributeMappingInterface* exportAttributesMap() const { return m_exportAttributesMap; }
    bool ownExportAttributeMapping() const { return m_ownedMapping != nullptr; }
    bool exportAttributesBIM() const { return m_exportAttributesBIM; }
    bool exportAttributesParameter() const { return m_exportAttributesParameter; }
    bool exportAttributesMapping() const { return m_exportAttributesMapping; }

    // Besides the zero points and transformers, an exporter of this kind hands over its cut
    // outlines, its attribute options and its mapping (which stays the other's).
    void setExporter(TExportInterface& Aexporter) override;
    // A mapping owned before is freed, unless it is the one given again.
    void setExportAttribute(bool AexportAttributesBIM, bool AexportAttributesParameter,
                            bool AexportAttributesMapping,
                            TBIMAttributeMappingInterface* AexportAttributeMapping,
                            bool AownExportAttributeMapping);
    void addCut(TDBOutlineAbstract* Acut);
    void addCut(const TDBOutlines& Acut);

protected:
    std::string m_filename;

private:
    std::unique_ptr<TDBOutlines> m_outlines;
    TBIMAttributeMappingInterface* m_exportAttributesMap = nullptr;
    // Set exactly when the mapping is owned.
    std::unique_ptr<TBIMAttributeMappingInterface> m_ownedMapping;
    bool m_exportAttributesBIM = true;
    bool m_exportAttributesParameter = true;
    // Takes effect only with a mapping.
    bool m_exportAttributesMapping = true;
};

} // namespace vx
