/*
 * Writes an export structure as CPIXML, LandXML, IFC, DXF or OBJ. The constructor prepares the
 * caller's structure once; each write method then makes a short-lived writer and hands it to
 * runWriter, which keeps the common order of settings, writing, clean-up and closing. One exporter
 * can therefore write several formats in turn from the same structure. The two static overloads
 * take another path: they need no structure and let the format registry choose the writer from the
 * file name.
 */
#include "exchange/export/UoglExporter.h"

#include "core/UEncodingEncoder.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "exchange/export/UoglExportCPIXMLWriter.h"
#include "exchange/export/UoglExportDXFWriter.h"
#include "exchange/export/UoglExportIFCWriter.h"
#include "exchange/export/UoglExportLandXMLWriter.h"
#include "exchange/export/UoglExportWavefrontWriter.h"
#include "resources/UFormatRegistry.h"
#include "scene/graph/UoglExportStructure.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExporter, TExportCutInterface)

namespace {

// Runs one writer the same way for every format: it takes over the front's settings, writes
// the structure, and finishes its file. Writers only learn at the end whether their bytes
// arrived, so a write that went well still answers with what the finish found. The
// prototypes a writer makes are its own: the structure is left without them, so that the
// next writer of it neither places references to objects it never writes nor loses BIM ids.
template <class TWriter, class TWrite>
int32_t runWriter(ToglExporter& Afront, ToglExportStructure& Astructure, TWriter& Awriter, TWrite Awrite) {
    // Comes before the write, because the zero points, transformers and options taken over here
    // shape what is written.
    Awriter.setExporter(Afront);
    const int32_t result = Awrite(Awriter);
    // Runs whatever the write returned, so that a failed format also leaves the structure ready
    // for the next one.
    Astructure.clearPrototypes();
    // The file is closed even after a failed write, whose error then takes precedence: 3 and 5
    // give 3, while 0 and 5 give 5.
    const int32_t closed = Awriter.close();
    return result != 0 ? result : closed;
}

} // namespace

ToglExporter::ToglExporter(ToglExportStructure& Astructure, const std::string& Afilename,
                           const TGUID& AprojectId, bool AmergeInstances, bool Acombine)
    : TExportCutInterface(Afilename), m_projectId(AprojectId), m_structure(&Astructure) {
    if (AmergeInstances)
        m_structure->mergeInstances();
    if (Acombine)
        m_structure->checkCombines();
    // Runs last and without a condition, so it judges the folders as merging and combining have
    // left them.
    m_structure->deleteEmptyFolders();
}

ToglExporter::~ToglExporter() = default;

int32_t ToglExporter::writeCPIXML(bool Aextended, bool AinhibitRootObjects, bool Aplain, bool Ageoreference) {
    // The one flag Aextended fills two of the writer's parameters, which therefore cannot be set
    // apart from here.
    ToglExportCPIXMLWriter writer(m_filename, m_projectId, Aextended, Aextended, Ageoreference);
    return runWriter(*this, *m_structure, writer, [&](ToglExportCPIXMLWriter& Aw) {
        return Aw.write(*m_structure, AinhibitRootObjects, Aplain);
    });
}

int32_t ToglExporter::writeLandXML(bool Axy) {
    ToglExportLandXMLWriter writer(m_filename, Axy);
    return runWriter(*this, *m_structure, writer,
                     [&](ToglExportLandXMLWriter& Aw) { return Aw.write(*m_structure); });
}

int32_t ToglExporter::writeIFC(int32_t Amode, bool AinhibitRootObjects, bool Aplain, bool Ageoreference,
                               TIfcVersion Aversion, int32_t AresolvedReferenceLevels) {
    ToglExportIFCWriter writer(m_filename, m_projectId, Aversion, AresolvedReferenceLevels);
    return runWriter(*this, *m_structure, writer, [&](ToglExportIFCWriter& Aw) {
        return Aw.write(*m_structure, Amode, AinhibitRootObjects, Aplain, Ageoreference);
    });
}

int32_t ToglExporter::writeDXF(bool Ablocks) {
    ToglExportDXFWriter writer(m_filename);
    return runWriter(*this, *m_structure, writer,
                     [&](ToglExportDXFWriter& Aw) { return Aw.write(*m_structure, Ablocks); });
}

int32_t ToglExporter::writeWavefront(int32_t Amode, bool Aplain) {
    ToglExportWavefrontWriter writer(m_filename, Amode);
    return runWriter(*this, *m_structure, writer,
                     [&](ToglExportWavefrontWriter& Aw) { return Aw.write(*m_structure, Aplain); });
}

int32_t ToglExporter::writeWavefrontByMaterials(int32_t Amode, bool Aplain) {
    // Uses the same file name as writeWavefront, so of two calls on one exporter the later one
    // replaces the model of the earlier.
    ToglExportWavefrontWriter writer(m_filename, Amode);
    return runWriter(*this, *m_structure, writer, [&](ToglExportWavefrontWriter& Aw) {
        return Aw.writeByMaterials(*m_structure, Aplain);
    });
}

bool ToglExporter::writeZeroInfofile() {
    // The extension is replaced, not added to: model.obj gives model.zero.txt. The target zero is
    // read at this moment and so has to be set before the call.
    TTextOutputFile file(changeFileExt(m_filename, ".zero.txt"), DECODING_CODEPAGE, false, false);
    file.write("Nullpunkt: X=" + floatToStr(m_targetZero.x) + ", Y=" + floatToStr(m_targetZero.y) +
               ", Z=" + floatToStr(m_targetZero.z));
    return file.close();
}

int32_t ToglExporter::write(const std::string& Afilename, const TGUID& AprojectId,
                            const std::string& Aobjectname, ToglContentInterface& Acontent,
                            const TOLibraryObjectParameters* /*Aparameter*/) {
    // The kind asked for here and the type named in std::get below belong together: an entry of
    // this kind has to hold a TContentFileWriter, and std::get throws if it holds something else.
    const std::optional<TFormatReader> writer =
        TFormatRegistry::instance().find(Afilename, TFormatKind::contentFile);
    return writer ? std::get<TContentFileWriter>(writer->read)(Afilename, AprojectId, Aobjectname, Acontent)
                  : RESULT_UNSUPPORTED;
}

int32_t ToglExporter::write(const std::string& Afilename, const TGUID& AprojectId,
                            const std::string& Aobjectname, ToglSceneNodeInterface& Ascene) {
    // The same lookup with the scene kind, so a format registered only for single contents is not
    // found and gives RESULT_UNSUPPORTED.
    const std::optional<TFormatReader> writer =
        TFormatRegistry::instance().find(Afilename, TFormatKind::sceneFile);
    return writer ? std::get<TSceneFileWriter>(writer->read)(Afilename, AprojectId, Aobjectname, Ascene)
                  : RESULT_UNSUPPORTED;
}

} // namespace vx
