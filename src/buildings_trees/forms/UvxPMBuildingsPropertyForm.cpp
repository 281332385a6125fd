/*
 * Lets the user pick the texture mode of a building list or of a single building. A set method
 * remembers the node and copies the mode of its own material into m_material and the list; the
 * matching make method, or the preview button, writes the choice back through applyParameters().
 * Nothing reaches the node before that. The node pointers are not owned, so the node has to
 * outlive its use by the form.
 */
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"

#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"
#include "core/UTrustee.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>

namespace vx {

TvxPMBuildingsPropertyForm::TvxPMBuildingsPropertyForm(QWidget* Aowner)
    : TFormIni(Aowner), m_material(std::make_unique<TvxPMBuildingsMaterial>()) {
    setObjectName("vxPMBuildingsPropertyForm");
    setWindowTitle("IDS_FVXPMBLDNGPROP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    Gtexturing = new QGroupBox("IDS_FVXPMBLDNGPROP_Gtexturing_C", this);
    Gtexturing->setObjectName("Gtexturing");
    CBtexturing = addList(Gtexturing, "CBtexturing", nullptr);
    BPreview = new TButtonOwn(Gtexturing);
    BPreview->setObjectName("BPreview");
    BPreview->caption = "IDS_FVXPMBLDNGPROP_BPreview_C";
    BPreview->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    auto* group = new QGridLayout(Gtexturing);
    group->addWidget(CBtexturing, 0, 0);
    group->addWidget(BPreview, 0, 1);
    grid->addWidget(Gtexturing, 0, 0);
    // A grown dialog keeps its controls at the top and its buttons at the bottom.
    grid->setRowStretch(grid->rowCount(), 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FVXPMBLDNGPROP_BOK_C", "IDS_FVXPMBLDNGPROP_BCancel_C");
    setTranslation();
    // One entry per line of the resource text. The index of an entry is used directly as the
    // texture mode, so the order of the lines has to follow the mode numbers.
    CBtexturing->addItems(QString::fromStdString(resourceText(TEXT_BUILDINGS_TEXTURE_MODES)).split('\n'));
    CBtexturing->setCurrentIndex(0);
    // The choice takes effect on OK or with the preview, not while it is made.
    BPreview->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    // Only the window position is kept between runs; the mode comes from the node that is being
    // edited.
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMBuildingsPropertyForm::~TvxPMBuildingsPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// An index outside the known modes, such as -1 for no selection, counts as TEXTURE_MODE_NONE.
int32_t TvxPMBuildingsPropertyForm::chosenMode() const {
    const int32_t item = CBtexturing->currentIndex();
    return item >= TEXTURE_MODE_DEFAULT && item <= TEXTURE_MODE_FILE_ROOF_PICTURES ? item : TEXTURE_MODE_NONE;
}

void TvxPMBuildingsPropertyForm::showParameters(TvxPMBuildingInterface& Anode) {
    {
        TReadGuard guard(Anode);
        if (const TvxPMBuildingsMaterial* own = Anode.getOwnMaterial()) {
            TWriteGuard copy(*m_material);
            m_material->setTextureMode(own->getTextureMode());
        }
    }
    const int32_t mode = m_material->getTextureMode();
    // The reverse of chosenMode(): a mode that has no entry in the list, such as
    // TEXTURE_MODE_NONE, shows the first entry.
    CBtexturing->setCurrentIndex(
        mode >= TEXTURE_MODE_DEFAULT && mode <= TEXTURE_MODE_FILE_ROOF_PICTURES ? mode : 0);
}

void TvxPMBuildingsPropertyForm::setBuildingsParameters(TvxPMBuildingInterface& Abuildings) {
    m_buildings = &Abuildings;
    // Cleared because a set m_building is what marks the form as editing a single building.
    m_building = nullptr;
    showParameters(Abuildings);
}

void TvxPMBuildingsPropertyForm::setBuildingParameters(TvxPMBuildingInterface& Abuilding) {
    m_building = &Abuilding;
    // The owner is remembered too, so after this call both make methods can have a node to work
    // on.
    m_buildings = Abuilding.getOwner();
    showParameters(Abuilding);
}

void TvxPMBuildingsPropertyForm::applyParameters(TvxPMBuildingInterface& Anode, bool AcanReload) {
    {
        // The node stays locked for writing through the material change, the new texturing and a
        // possible reload, and is released before the button is touched.
        TWriteGuard guard(Anode);
        {
            TWriteGuard copy(*m_material);
            m_material->setTextureMode(chosenMode());
        }
        // A choice that leaves the material without data removes the node's own material instead
        // of storing an empty one.
        if (m_material->hasData()) {
            // The material is created first because assign() needs an object to copy into.
            if (!Anode.hasMaterial())
                Anode.setMaterial(std::make_unique<TvxPMBuildingsMaterial>());
            Anode.getOwnMaterial()->assign(*m_material);
        } else {
            Anode.setMaterial(nullptr);
        }
        // Set by generateDefaultTexturing() when the new mode needs the file to be read again; it
        // is acted on only for a 3-D import and only if AcanReload permits it.
        bool needReload = false;
        Anode.generateDefaultTexturing(needReload);
        // Reading a list again replaces its buildings, so a single building never asks it.
        if (auto* import = dynamic_cast<TvxPMBuildings3DImport*>(&Anode); needReload && AcanReload && import)
            import->reload();
    }
    // The node has been changed by now and Cancel would not take that back, so it is no longer
    // offered.
    BCancel->setEnabled(false);
}

void TvxPMBuildingsPropertyForm::makeBuildingsParameters() {
    if (m_buildings != nullptr)
        applyParameters(*m_buildings, true);
}

void TvxPMBuildingsPropertyForm::makeBuildingParameters() {
    if (m_building != nullptr)
        applyParameters(*m_building, false);
}

void TvxPMBuildingsPropertyForm::frmAction(QObject* Asender) {
    if (Asender != BPreview)
        return;
    // m_building is asked first, because m_buildings is also filled with the owner when a single
    // building is edited.
    TvxPMBuildingInterface* node = m_building != nullptr ? m_building : m_buildings;
    if (node == nullptr)
        return;
    // Applied before the preview opens so that it shows the mode just chosen. The choice stays in
    // the node even when no preview is registered.
    applyParameters(*node, m_building == nullptr);
    showBuildingsPreview(this, node);
}

} // namespace vx
