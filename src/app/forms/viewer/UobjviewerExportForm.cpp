/*
 * Shows the export dialog and writes a scene node to the chosen file. The format list's index is
 * itself the format number: the scene stream is written directly, while the other formats go
 * through a hook shared by the whole process. The constructor restores the last format and file
 * name from the dialog state file and the destructor saves them, both by way of iniTags(). OK only
 * closes the dialog; the export is a separate call of doExport(), which reads the controls at that
 * moment.
 */
#include "app/forms/viewer/UobjviewerExportForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include <utility>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

namespace vx {

namespace {

TobjviewerExportHook& exportHook() {
    // Being local to the function, the hook is built on first use, so it can be registered at any
    // point of start-up.
    static TobjviewerExportHook hook;
    return hook;
}

void logError(const std::string& Aline) {
    if (application().processLog != nullptr)
        application().processLog->addError(Aline);
}

} // namespace

TobjviewerExportHook setObjviewerExportHook(TobjviewerExportHook Ahook) {
    return std::exchange(exportHook(), std::move(Ahook));
}

TobjviewerExportForm::TobjviewerExportForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("objviewerExportForm");
    setWindowTitle("IDS_FOVExport_C");
    auto* grid = new QGridLayout(this);
    CBFormat = addList(this, "CBFormat", "IDS_FOVExport_CBFormat_S");
    PV = new TParamViewOwn(this);
    PV->setObjectName("PV");
    PV->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled;
    PV->setMinimumSize(TForm_::apGetDPIScaled(360), TForm_::apGetDPIScaled(60));
    Pbuttons = new QWidget(this);
    Pbuttons->setObjectName("Pbuttons");
    auto* row = new QHBoxLayout(Pbuttons);
    row->addStretch(1);
    BOK = new TButtonOwn(Pbuttons);
    BOK->setObjectName("BOK");
    BOK->caption = "IDS_FOVExport_OK_C";
    BOK->Default = true;
    BOK->modalresult = DIALOG_OK;
    BOK->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    row->addWidget(BOK);
    grid->addWidget(CBFormat, 0, 0);
    grid->addWidget(PV, 1, 0);
    grid->addWidget(Pbuttons, 2, 0);
    setTranslation();
    // The file is written, so its chooser asks for a new name.
    addTypedRow(PV->root(), OVEXPORT_ROW_FILE, pveFileName, TEXT_OVEXPORT_FILE)->savesFile = true;
    PV->update();
    setDark();
    m_inifile = dialogStateFile();
    // Loading comes last because iniTags() puts the stored name into the file row, which must
    // exist by then.
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
}

TobjviewerExportForm::~TobjviewerExportForm() {
    // Saving has to happen in this destructor: in a base class's destructor the call would no
    // longer reach this class's iniTags(), and the file name would be lost.
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

std::string TobjviewerExportForm::getFilename() const {
    const TParamViewEntry* row = PV->root()->searchIdTag(OVEXPORT_ROW_FILE, 0, true);
    return row != nullptr ? row->getDataFilename() : std::string();
}

void TobjviewerExportForm::setFilename(const std::string& Afilename) {
    if (TParamViewEntry* row = PV->root()->searchIdTag(OVEXPORT_ROW_FILE, 0, true))
        row->setDataFilename(Afilename);
    PV->update();
}

void TobjviewerExportForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    if ((Aflags & INI_CONTROLS) == 0)
        return;
    if (Amode == INI_SAVE)
        Axmltag.setParam("filename", getFilename());
    else if (Axmltag.hasParam("filename"))
        setFilename(Axmltag.getParam("filename"));
}

bool TobjviewerExportForm::doExport(ToglSceneNodeInterface& Ascene) {
    const std::string filename = getFilename();
    const int32_t format = CBFormat->currentIndex();
    if (format == OVEXPORT_SCENESTREAM) {
        TDataStreamFile stream(filename, 2, 1);
        Ascene.writeToStream(stream, nullptr);
        // The result of close() decides whether the export succeeded, so a stream that could not
        // be written is logged and reported as false here.
        if (stream.close())
            return true;
        logError(resourceText(TEXT_OVEXPORT_NOT_WRITTEN, {filename}));
        return false;
    }
    // A list without a choice has index -1 and ends here without a log line. Index 4 was handled
    // above, so 0 to 3, 5 and 6 go on.
    if (format < OVEXPORT_OBJ || format > OVEXPORT_IFC)
        return false;
    const TobjviewerExportHook& hook = exportHook();
    // Tested before the structure is built, so that a missing exporter costs no pass over the
    // scene.
    if (!hook) {
        logError(resourceText(TEXT_OVEXPORT_UNAVAILABLE, {CBFormat->currentText().toStdString()}));
        return false;
    }
    ToglExportStructure structure(false, 64);
    // The scene first fills the structure in memory; the file itself is left to the hook, whose
    // result 0 means success.
    Ascene.writeToFile(structure, 0, true, nullptr, false);
    // Each export is a project of its own.
    return hook(structure, filename, newGuid(), format) == 0;
}

} // namespace vx
