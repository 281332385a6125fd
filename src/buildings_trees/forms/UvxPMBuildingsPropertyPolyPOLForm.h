#pragma once

// The dialog of a POL building import's settings: the heights points without one take, and
// whether line codes tell ground, eaves and ridge lines apart. A field that does not read as
// a number is marked and keeps OK disabled, so that a typing slip never turns into 0.

#include "ui/UFormIni.h"

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TvxPMBuildingsPolyImportPOL;

// Flags of m_changed.
inline constexpr uint32_t POL_FORM_EDITED = 1;
inline constexpr uint32_t POL_FORM_TEXTURING_APPLIED = 2;

class TvxPMBuildingsPropertyPolyPOLForm : public TFormIni {
public:
    explicit TvxPMBuildingsPropertyPolyPOLForm(QWidget* Aowner);
    ~TvxPMBuildingsPropertyPolyPOLForm() override;

    QGroupBox* Phgt;
    QCheckBox* CBhgtrel;
    QCheckBox* CBhgtowTL;
    QCheckBox* CBhgtowFL;
    QLineEdit* ShgtTL;
    QLineEdit* ShgtFL;
    QCheckBox* CBcodegen;
    QGroupBox* Pcodegen;
    QLabel* STcodeGL;
    QLineEdit* ScodeGLA;
    QLineEdit* ScodeGLB;
    QLabel* STcodeTL;
    QLineEdit* ScodeTL;
    QLabel* STcodeFL;
    QLineEdit* ScodeFL;
    TButtonOwn* Bproperty;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    uint32_t changed() const { return m_changed; }

    void setParameters(TvxPMBuildingsPolyImportPOL& Abuildings);
    // A field that does not read leaves the import's value as it was.
    void makeParameters(TvxPMBuildingsPolyImportPOL& Abuildings);
    void frmUpdate();
    void frmChanged();
    void frmAction(QObject* Asender);

private:
    int32_t m_inhibitupdate = 0;
    uint32_t m_changed = 0;
    TvxPMBuildingsPolyImportPOL* m_buildings = nullptr; // not owned

    // Whether the text of Aedit reads as the number it stands for; an empty field reads as 0.
    bool fieldValid(const QLineEdit* Aedit) const;
};

} // namespace vx
