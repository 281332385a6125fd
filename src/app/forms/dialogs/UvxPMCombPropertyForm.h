#pragma once

// The dialog that edits under which constraints neighbouring sectors of an area are combined
// into larger ones, and what becomes of the geometry and the texture of combined sectors.
// Filled by setParameters, read back by makeParameters after OK; it changes nothing itself.

#include "project/UvxPMSectorProperties.h"
#include "ui/UFormIni.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace vx {

class TButtonOwn;

class TvxPMCombPropertyForm : public TFormIni {
public:
    explicit TvxPMCombPropertyForm(QWidget* Aowner);
    ~TvxPMCombPropertyForm() override;

    QGroupBox* Pconstraints;
    QCheckBox* CBCnstrntCnt;
    QComboBox* CBCnstrntCntX;
    QComboBox* CBCnstrntCntY;
    QCheckBox* CBCnstrntSize;
    QComboBox* CBCnstrntSizeX;
    QComboBox* CBCnstrntSizeY;
    QCheckBox* CBCnstrntTex;
    QComboBox* CBCnstrntTexX;
    QComboBox* CBCnstrntTexY;
    QCheckBox* CBCnstrntSameCells;
    QCheckBox* CBCnstrntSameTex;
    QGroupBox* Paction;
    QLabel* STCombGeo;
    QComboBox* CBCombGeo;
    QLabel* STCombTex;
    QComboBox* CBCombTex;
    QGroupBox* HCombTex;
    QCheckBox* CBCombTexMaxChk;
    QComboBox* CBCombTex2n;
    QComboBox* CBCombTexMax;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // Counts, sizes and texture sizes of 0 (sizes up to 1e-8) leave their box's text.
    void setParameters(const TvxPMCombProperty& Acombine);
    // The values of every box, enabled or not; unreadable texts give 0.
    TvxPMCombProperty makeParameters() const;
    void frmActions();
};

} // namespace vx
