/*
 * Shows the name of one node of the buildings tree, writes an edited name back and opens the
 * texturing dialog for the same node. A caller first calls one of the set methods, which remembers
 * the node and decides whether its name may change, then runs the dialog, and then calls the
 * matching make method. Each set method fills one of the two node pointers and clears the other,
 * and the button relies on that to choose what it edits. The nodes are not owned, so they must
 * outlive the dialog's use of them.
 */
#include "buildings_trees/forms/UvxPMBuildingsGrpPropertyForm.h"

#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"
#include "core/UTrustee.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vx {

TvxPMBuildingsGrpPropertyForm::TvxPMBuildingsGrpPropertyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMBuildingsGrpPropertyForm");
    setWindowTitle("IDS_FvxPMBGP_C");
    // Must be set before the position is loaded at the end of the constructor.
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STname = addLabel(this, "STname", "IDS_FvxPMBGP_STname_C");
    Sname = addEdit(this, "Sname");
    BProperty = new TButtonOwn(this);
    BProperty->setObjectName("BProperty");
    BProperty->caption = "IDS_FvxPMBGP_BProperty_C";
    BProperty->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    grid->addWidget(STname, 0, 0);
    grid->addWidget(Sname, 0, 1);
    grid->addWidget(BProperty, 0, 2);
    // A grown dialog keeps its controls at the top and its buttons at the bottom.
    grid->setRowStretch(grid->rowCount(), 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMBGP_BOK_C", "IDS_FvxPMBGP_BCancel_C");
    // Runs after all controls exist, because it replaces the resource names given as captions with
    // their texts.
    setTranslation();
    BProperty->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    iniFormAction(INI_LOAD, INI_POSITION);
}

// The position is saved however the dialog was closed.
TvxPMBuildingsGrpPropertyForm::~TvxPMBuildingsGrpPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

void TvxPMBuildingsGrpPropertyForm::showName(TvxPMBuildingInterface& Anode, bool AcanChangeName) {
    {
        // The lock covers just the reading of the name and is released before the rest of the
        // dialog is updated.
        TReadGuard guard(Anode);
        Sname->setText(QString::fromStdString(Anode.getName()));
    }
    m_canChangeName = AcanChangeName;
    Sname->setEnabled(AcanChangeName);
}

void TvxPMBuildingsGrpPropertyForm::writeName(TvxPMBuildingInterface* Anode) {
    // Without a node, or with a name that may not change, nothing is written, so callers can call
    // the make methods without checking first.
    if (Anode == nullptr || !m_canChangeName)
        return;
    // The text is fetched before the write lock is taken, which keeps the lock short.
    const std::string name = Sname->text().toStdString();
    TWriteGuard guard(*Anode);
    Anode->setName(name);
}

void TvxPMBuildingsGrpPropertyForm::setBuildingsParameter(TvxPMBuildingInterface& Abuildings) {
    m_buildings = &Abuildings;
    m_building = nullptr;
    // The cast lets drawn lists be renamed; any other node passed here, even a group, has its name
    // shown but locked.
    showName(Abuildings, dynamic_cast<TvxPMBuildingsPolyConstruct*>(&Abuildings) != nullptr);
}

void TvxPMBuildingsGrpPropertyForm::makeBuildingsParameter() {
    writeName(m_buildings);
}

void TvxPMBuildingsGrpPropertyForm::setBuildingParameter(TvxPMBuildingInterface& Abuilding) {
    m_building = &Abuilding;
    m_buildings = nullptr;
    showName(Abuilding, true);
}

void TvxPMBuildingsGrpPropertyForm::makeBuildingParameter() {
    writeName(m_building);
}

void TvxPMBuildingsGrpPropertyForm::setBuildingsGroupParameter(TvxPMBuildingsGroup& Abuildingsgroup) {
    // A group is kept in the same pointer as a list, so the texturing button treats both alike.
    m_buildings = &Abuildingsgroup;
    m_building = nullptr;
    showName(Abuildingsgroup, true);
}

void TvxPMBuildingsGrpPropertyForm::makeBuildingsGroupParameter() {
    writeName(m_buildings);
}

void TvxPMBuildingsGrpPropertyForm::frmAction(QObject* Asender) {
    if (Asender != BProperty || (m_building == nullptr && m_buildings == nullptr))
        return;
    TvxPMBuildingsPropertyForm texturing(this);
    if (m_building != nullptr)
        texturing.setBuildingParameters(*m_building);
    else
        texturing.setBuildingsParameters(*m_buildings);
    // The choice is applied as soon as the inner dialog is confirmed; cancelling this dialog
    // afterwards does not take it back.
    if (texturing.exec() != DIALOG_OK)
        return;
    if (m_building != nullptr)
        texturing.makeBuildingParameters();
    else
        texturing.makeBuildingsParameters();
}

} // namespace vx
