#pragma once

// The object viewer's export: the node the viewer shows into one file, as Wavefront OBJ in
// four variants, DXF with blocks, IFC or the scene stream the viewer reads back.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/UFormIni.h"

class QComboBox;
class QWidget;

namespace vx {

class TButtonOwn;
class TParamViewOwn;
class ToglExportStructure;
class ToglSceneNodeInterface;
struct TGUID;

// The formats by their index in the format list.
inline constexpr int32_t OVEXPORT_OBJ = 0;
inline constexpr int32_t OVEXPORT_OBJ_PLAIN = 1;
inline constexpr int32_t OVEXPORT_OBJ_MATERIALS = 2;
inline constexpr int32_t OVEXPORT_OBJ_MATERIALS_PLAIN = 3;
inline constexpr int32_t OVEXPORT_SCENESTREAM = 4;
inline constexpr int32_t OVEXPORT_DXF = 5;
inline constexpr int32_t OVEXPORT_IFC = 6;

// The grid row of the target file.
inline constexpr int32_t OVEXPORT_ROW_FILE = 1;

// Writes a prepared structure to Afilename in the format Aformat (any but the scene stream)
// under the project id AprojectId; 0 when the file was written, else the writer's error.
// The program's start-up registers the 3-D exporter here; without it those formats are only
// reported to the process log.
using TobjviewerExportHook = std::function<int32_t(
    ToglExportStructure& Astructure, const std::string& Afilename, const TGUID& AprojectId, int32_t Aformat)>;
// Returns the hook it replaces; an empty one unregisters.
TobjviewerExportHook setObjviewerExportHook(TobjviewerExportHook Ahook);

class TobjviewerExportForm : public TFormIni {
public:
    explicit TobjviewerExportForm(QWidget* Aowner);
    ~TobjviewerExportForm() override;

    QComboBox* CBFormat;
    TParamViewOwn* PV;
    QWidget* Pbuttons;
    TButtonOwn* BOK;

    // Writes Ascene to the file of the grid's file row in the chosen format. False when
    // nothing was written: no format chosen, no exporter registered for it, or the file could
    // not be written (the writers and this dialog report that to the process log).
    bool doExport(ToglSceneNodeInterface& Ascene);

    std::string getFilename() const;
    void setFilename(const std::string& Afilename);

protected:
    // The file name row is kept beside the format list's choice.
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;
};

} // namespace vx
