#pragma once

// The About window: program name with the full version, the identifier of the sources it was
// built from, the logo of the current colour scheme and the texts about the program, its
// components and its copyright.

#include "ui/UFormIni.h"

class QLabel;
class QPlainTextEdit;

namespace vx {

class TPanelOwn;

// The logo of each colour scheme.
inline constexpr const char* ABOUT_LOGO_DARK = "B_Q+T";
inline constexpr const char* ABOUT_LOGO_LIGHT = "B_Q+TL";

class TAboutForm : public TFormIni {
public:
    explicit TAboutForm(QWidget* Aowner);
    ~TAboutForm() override;

    // Shows the window modally over Aowner and frees it.
    static void about(QWidget* Aowner);

    QPlainTextEdit* MBuild;
    TPanelOwn* PLogo;
    QLabel* ILogo;
    QPlainTextEdit* MAbout;
    QPlainTextEdit* MComponents;
    QPlainTextEdit* MCopyright;
};

} // namespace vx
