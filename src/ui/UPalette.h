#pragma once

#include "ui/canvas/UCanvas.h"

#include <QImage>

#include <string>
#include <vector>

class QFont;

namespace vx {

// The interface palette, filled by initColors for the light or the dark scheme and read
// by every control when it paints. Entry numbers in the comments are how other code and
// stored settings refer to them.
extern bool schemeDark;
extern TColor schemeFace;               // 1
extern TColor schemeFaceLight;          // 2
extern TColor schemeFaceShade;          // 4
extern TColor schemeHotBack;            // 5
extern TColor schemeHotText;            // 6
extern TColor schemeAccent;             // 7
extern TColor schemeMarkBack;           // 8
extern TColor schemeSelectBack;         // 9
extern TColor schemeSelectText;         // 10
extern TColor schemeMultiSelectBack;    // 11
extern TColor schemeMultiSelectText;    // 12
extern TColor schemeAltSelectBack;      // 13
extern TColor schemeAltSelectText;      // 14
extern TColor schemeAltMultiSelectBack; // 15
extern TColor schemeAltMultiSelectText; // 16
extern TColor schemeFrameLight;         // 19
extern TColor schemeFaceDark;           // 20
extern TColor schemeFaceDeep;           // 21
extern TColor schemeScrollFace;         // 22
extern TColor schemeHeadBack;           // 23
extern TColor schemeButtonBack;         // 24
extern TColor schemeBackAlt;            // 25
extern TColor schemeWindow;             // 26
extern TColor schemePanel;              // 27
extern TColor schemeText;               // 33
extern TColor schemeTextBlue;           // 34
extern TColor schemeTextGreen;          // 35
extern TColor schemeTextRed;            // 36
extern TColor schemeTextYellow;         // 37
extern TColor schemeTextCyan;           // 38
extern TColor schemeTextDisabled;       // 39
extern TColor schemeHeadText;           // 40
extern TColor schemeMenuDownText;       // 41
extern TColor schemeMenuDownBack;       // 42
extern TColor schemeGridBack;           // 43
extern TColor schemeGridLine;           // 44
extern TColor schemeMenuBack;           // 45
extern TColor schemeMainBack;           // 46
extern TColor schemePulldownFrame;      // 49
extern TColor schemeMenuText;           // 50
extern TColor schemeMenuTextDisabled;   // 51
extern TColor schemePulldownFrameAlt;   // 53
extern TColor schemePulldownText;       // 54
extern TColor schemeDialog;             // 55
extern TColor schemeCaptionBack;        // 56
extern TColor schemeFrame;              // 57
extern TColor schemeCaptionText;        // 58
extern TColor schemeStatusText;         // 59
extern TColor schemeStatusBack;         // 60
extern TColor schemeScrollBack;         // 61
extern TColor schemeScrollThumb;        // 62
extern TColor schemeSplitter;           // 63

// The system's button-face colour: the application palette's button colour, or $F0F0F0
// before an application object exists.
TColor getSystemFaceColor();
// Fills the palette for the light (true) or dark (false) scheme. The light scheme is in
// place from the start.
void initColors(bool Alight);
// The appearance the user keeps in the settings, applied at the program's start: whether
// forms draw their own frames, and the light or the dark palette.
void applyInterfaceAppearance(bool AownFrame, bool Alight);

// Colour arithmetic per channel, integer division, clamped at 255.
TColor scaleColor(TColor Acolor, int32_t Apercent);
TColor mixColors(TColor Aa, int32_t Apa, TColor Ac, int32_t Apc);
TColor blendColors(TColor Aa, TColor Ab, int32_t Apercent);
// The colour's luminance in all three channels.
TColor greyColor(TColor Acolor);
// AonDark for dark colours (no channel above 192 and one at most 144), else AonLight.
TColor pickTextColor(TColor Acolor, TColor AonLight, TColor AonDark);
// The text colour to write on the background Acolor.
TColor getTextColorFor(TColor Acolor);
// A row's own text colour: -2 to -6 are the palette's red, green, blue, cyan and yellow
// texts and -1 is Adefault in the dark scheme; in the light one all of them are black.
// Any other value is the colour itself.
TColor getSchemeTextColor(TColor Acolor, bool Adark, TColor Adefault);

// Draws Abitmap in grey at (Ax, Ay), leaving the canvas unchanged where the bitmap has
// the colour Atransparent. For small symbols.
void drawBitmapGrey(TCanvas& Acanvas, int32_t Ax, int32_t Ay, const QImage& Abitmap, TColor Atransparent);
// Blends Acolor with the constant opacity Aalpha (0 to 255) over the rectangle spanned by
// the two corners, limited to the canvas's clip area (right and bottom edge left out).
void fillRectAlpha(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2, TColor Acolor,
                   uint8_t Aalpha);
void fillRectAlpha(TCanvas& Acanvas, QPoint Apoint1, QPoint Apoint2, TColor Acolor, uint8_t Aalpha);

// The user interface font of the desktop.
void setSystemFont(QFont& Afont);
// The screen's pixels per inch; 96 without a screen. A value set with
// setScreenPixelsPerInch (0 to follow the screen again) takes the screen's place, so that
// scaling can be shown at any resolution.
int32_t getScreenPixelsPerInch();
void setScreenPixelsPerInch(int32_t Appi);

// The work area (screen without panels) of the monitor nearest Apoint; Arect unchanged
// when there is no monitor.
void getWorkArea(QPoint Apoint, TRect& Arect);
void getPrimaryWorkArea(TRect& Arect);
// Moves a rectangle into the work area of the monitor nearest its top-left corner and
// clips what is still too large.
void fitRectToWorkArea(TRect& Arect);

// Square images of one size, transparent where the strip they came from had its mask
// colour. Indexed from 0, as image indexes of menus and buttons are.
class TImageList {
public:
    int32_t getSize() const { return m_size; }
    int32_t getCount() const { return static_cast<int32_t>(m_images.size()); }
    const QImage& getImage(int32_t Aindex) const { return m_images.at(static_cast<size_t>(Aindex)); }
    void clear(int32_t Asize);
    void add(QImage Aimage) { m_images.push_back(std::move(Aimage)); }

private:
    int32_t m_size = 16;
    std::vector<QImage> m_images;
};

// Fills AimageList with the symbol set Aset (0 to 6) of the current scheme; any other set
// leaves it unchanged.
void loadSymbols(TImageList& AimageList, int32_t Aset, bool AallowGrow);
// Replaces the images of AimageList by those of the bitmap strip Aname of squares of Asize
// pixels; with AallowGrow they grow with the screen resolution (four fifths of the scaled
// size, never below Asize).
void addSymbol(TImageList& AimageList, const std::string& Aname, int32_t Asize, bool AallowGrow);

} // namespace vx
