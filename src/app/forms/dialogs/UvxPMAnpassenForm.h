#pragma once

// The options dialog: what the program opens when it starts. The start mode is a setting of
// the application, saved with its configuration file, never with the project.

#include "ui/UFormIni.h"

class QLabel;

namespace vx {

class TButtonOwn;
class TParamViewOwn;
class TvxPMProjectInterface;

// Rows of the options grid.
inline constexpr int32_t OPTIONS_ROW_START = 1;
inline constexpr int32_t OPTIONS_ROW_STARTMODE = 11;

class TvxPMAnpassenForm : public TFormIni {
public:
    // Aproject: whose start mode the dialog shows and sets; null shows the default.
    TvxPMAnpassenForm(QWidget* Aowner, TvxPMProjectInterface* Aproject);
    ~TvxPMAnpassenForm() override;

    QLabel* STOptions;
    TParamViewOwn* PV;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // The project's start mode into the grid, and back; the project is not marked changed.
    void setParameter();
    void makeParameter();

private:
    TvxPMProjectInterface* m_project;
};

} // namespace vx
