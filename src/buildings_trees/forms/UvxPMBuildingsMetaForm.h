#pragma once

// The dialog that asks for what linking buildings to land use needs: the name of the
// land-use environment whose shapes the buildings lie on, whether only the mean point of
// each outline is searched, and whether earlier links are kept. It comes back with the
// choices of its last run.

#include "ui/UFormIni.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TvxPMBuildingInterface;
class TvxPMEnvironmentInterface;

class TvxPMBuildingsMetaForm : public TFormIni {
public:
    explicit TvxPMBuildingsMetaForm(QWidget* Aowner);
    ~TvxPMBuildingsMetaForm() override;

    QLabel* STAreas;
    QLineEdit* SAreas;
    QCheckBox* CBCompPoint;
    QCheckBox* CBAppend;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    std::string getEnvironmentsName() const;
    // The project's environment of that name; null when there is none.
    TvxPMEnvironmentInterface* getEnvironments() const;
    bool isComparePoint() const;
    bool isAppend() const;
    // Links the buildings below Abuildings to the chosen environment's shapes as the check
    // boxes say; false, with the name in the process log, when no environment has the name,
    // and false when a link file could not be written.
    bool generateEnvironmentLink(TvxPMBuildingInterface& Abuildings) const;
};

} // namespace vx
