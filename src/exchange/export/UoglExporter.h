#pragma once

#include <cstdint>
#include <string>

#include "engine/binding/ifc.h"
#include "exchange/export/UExportCutInterface.h"
#include "platform/Guid.h"

namespace vx {

class TOLibraryObjectParameters;
class ToglContentInterface;
class ToglExportStructure;
class ToglSceneNodeInterface;

// What callers use to write a 3-D export: prepares the export structure once, then makes
// one writer per requested format, hands it this exporter's zero points, transformers, cut
// outlines and attribute options, and lets it write the prepared structure. The structure
// stays the caller's and must outlive the exporter.
class ToglExporter : public TExportCutInterface {
    VX_CLASS(ToglExporter)
public:
    // Merges the instances of each content into one object (AmergeInstances), joins the
    // contents of structures marked for combining (Acombine), and always drops folders with
    // nothing below them. The structure is changed in place.
    ToglExporter(ToglExportStructure& Astructure, const std::string& Afilename, const TGUID& AprojectId,
                 bool AmergeInstances, bool Acombine);
    ~ToglExporter() override;

    // Each write makes its writer, writes, and finishes the file: 0 when the file was written
    // whole, otherwise the writer's error (a failed file write is reported, never 0).
    int32_t writeCPIXML(bool Aextended, bool AinhibitRootObjects, bool Aplain, bool Ageoreference);
    int32_t writeLandXML(bool Axy);
    int32_t writeIFC(int32_t Amode, bool AinhibitRootObjects, bool Aplain, bool Ageoreference,
                     TIfcVersion Aversion, int32_t AresolvedReferenceLevels);
    int32_t writeDXF(bool Ablocks);
    int32_t writeWavefront(int32_t Amode, bool Aplain);
    int32_t writeWavefrontByMaterials(int32_t Amode, bool Aplain);
    // "<file>.zero.txt" beside the export: the target zero in one line; false when the file
    // could not be written whole.
    bool writeZeroInfofile();

    // One content, or one scene, into a file of its own, the format chosen by the file's
    // extension in any letter case (".ifc", ".obj", ".cpixml" for a content; ".obj" for a
    // scene); RESULT_UNSUPPORTED for any other, with nothing written.
    static int32_t write(const std::string& Afilename, const TGUID& AprojectId,
                         const std::string& Aobjectname, ToglContentInterface& Acontent,
                         const TOLibraryObjectParameters* Aparameter);
    static int32_t write(const std::string& Afilename, const TGUID& AprojectId,
                         const std::string& Aobjectname, ToglSceneNodeInterface& Ascene);

private:
    TGUID m_projectId;
    ToglExportStructure* m_structure;
};

} // namespace vx
