#pragma once

// The dialog that names a building group, a building list or a single building and opens
// the texturing dialog of what it names. Lists read from a file are named by their file, so
// their name is shown but cannot be changed.

#include "ui/UFormIni.h"

class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TvxPMBuildingInterface;
class TvxPMBuildingsGroup;

class TvxPMBuildingsGrpPropertyForm : public TFormIni {
public:
    explicit TvxPMBuildingsGrpPropertyForm(QWidget* Aowner);
    ~TvxPMBuildingsGrpPropertyForm() override;

    QLabel* STname;
    QLineEdit* Sname;
    TButtonOwn* BProperty;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    bool canChangeName() const { return m_canChangeName; }

    // A list's name, editable only for a drawn list.
    void setBuildingsParameter(TvxPMBuildingInterface& Abuildings);
    void makeBuildingsParameter();
    void setBuildingParameter(TvxPMBuildingInterface& Abuilding);
    void makeBuildingParameter();
    void setBuildingsGroupParameter(TvxPMBuildingsGroup& Abuildingsgroup);
    void makeBuildingsGroupParameter();
    void frmAction(QObject* Asender);

private:
    TvxPMBuildingInterface* m_buildings = nullptr; // not owned
    TvxPMBuildingInterface* m_building = nullptr;  // not owned
    bool m_canChangeName = false;

    void showName(TvxPMBuildingInterface& Anode, bool AcanChangeName);
    void writeName(TvxPMBuildingInterface* Anode);
};

} // namespace vx
