#pragma once

// The dialog that chooses how the buildings below a node are textured: a mode of their own
// for a building, a list or a group, or none, so that the node follows its owner. OK and the
// preview apply the choice at once, after which Cancel cannot undo it.

#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>

class QComboBox;
class QGroupBox;

namespace vx {

class TButtonOwn;
class TvxPMBuildingInterface;
class TvxPMBuildingsMaterial;

class TvxPMBuildingsPropertyForm : public TFormIni {
public:
    explicit TvxPMBuildingsPropertyForm(QWidget* Aowner);
    ~TvxPMBuildingsPropertyForm() override;

    QGroupBox* Gtexturing;
    QComboBox* CBtexturing;
    TButtonOwn* BPreview;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // For a list or a group.
    void setBuildingsParameters(TvxPMBuildingInterface& Abuildings);
    // For a single building; its list becomes the node of the list operations.
    void setBuildingParameters(TvxPMBuildingInterface& Abuilding);
    void makeBuildingsParameters();
    void makeBuildingParameters();
    // The mode shown; the working copy holds it once applied.
    int32_t chosenMode() const;
    void frmAction(QObject* Asender);

private:
    TvxPMBuildingInterface* m_buildings = nullptr; // not owned
    TvxPMBuildingInterface* m_building = nullptr;  // not owned
    std::unique_ptr<TvxPMBuildingsMaterial> m_material;

    void showParameters(TvxPMBuildingInterface& Anode);
    // Gives Anode the chosen mode as its own setting, or none for mode 0, and has it texture
    // its buildings; a list or group read from a 3-D file is read again when that asks for it.
    void applyParameters(TvxPMBuildingInterface& Anode, bool AcanReload);
};

} // namespace vx
