/*
 * Keeps the program's colour scheme in global variables and derives all of it from one light or
 * dark choice, using the small colour functions here. A static initializer sets the light scheme
 * before main; each later initColors call overwrites every scheme colour but repaints nothing
 * itself. The rest serves drawing and layout: grey bitmaps, translucent fills, the system font,
 * screen resolution, work areas and symbol lists. Symbol loading reads schemeDark, so lists loaded
 * before a scheme change keep the old look until they are loaded again.
 */
#include "ui/UPalette.h"

#include "core/UInterfaceBackground.h"
#include "ui/UForm.h"
#include "ui/UUiServices.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

bool schemeDark = false;
TColor schemeFace, schemeFaceLight, schemeFaceShade, schemeHotBack, schemeHotText, schemeAccent,
    schemeMarkBack, schemeSelectBack, schemeSelectText, schemeMultiSelectBack, schemeMultiSelectText,
    schemeAltSelectBack, schemeAltSelectText, schemeAltMultiSelectBack, schemeAltMultiSelectText,
    schemeFrameLight, schemeFaceDark, schemeFaceDeep, schemeScrollFace, schemeHeadBack, schemeButtonBack,
    schemeBackAlt, schemeWindow, schemePanel, schemeText, schemeTextBlue, schemeTextGreen, schemeTextRed,
    schemeTextYellow, schemeTextCyan, schemeTextDisabled, schemeHeadText, schemeMenuDownText,
    schemeMenuDownBack, schemeGridBack, schemeGridLine, schemeMenuBack, schemeMainBack, schemePulldownFrame,
    schemeMenuText, schemeMenuTextDisabled, schemePulldownFrameAlt, schemePulldownText, schemeDialog,
    schemeCaptionBack, schemeFrame, schemeCaptionText, schemeStatusText, schemeStatusBack, schemeScrollBack,
    schemeScrollThumb, schemeSplitter;

namespace {

// Reads the variable at each call, so a view using it picks up a later scheme change.
int32_t mainBackground() {
    return schemeMainBack;
}

// The light scheme is in place before anything reads the palette, and 3-D views without
// a background of their own follow the palette's.
[[maybe_unused]] const bool paletteReady =
    (initColors(true), setInterfaceBackgroundFunction(&mainBackground), true);

// Zero means no override, and the resolution is then asked from the primary screen.
int32_t screenPpiOverride = 0;

// Builds a colour by calling Af with the bit offset of each channel: red in the low byte, green at
// 8, blue at 16. Af must return 0 to 255.
template <class F>
TColor perChannel(F Af) {
    return rgbColor(Af(0), Af(8), Af(16));
}

int32_t channel(TColor Acolor, int Ashift) {
    return (Acolor >> Ashift) & 0xFF;
}

} // namespace

// Needed during static initialization, when no QApplication exists yet and its palette can't be
// asked; a fixed light grey stands in. The system's real face colour enters the scheme only when
// initColors runs again with an application present.
TColor getSystemFaceColor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0xF0F0F0;
    return fromQColor(QApplication::palette().color(QPalette::Active, QPalette::Button));
}

// Works in whole numbers and rounds down: 255 at 80 percent gives 204. Percentages above 100
// brighten, and each channel stops at 255.
TColor scaleColor(TColor Acolor, int32_t Apercent) {
    return perChannel([&](int Ashift) { return std::min(255, channel(Acolor, Ashift) * Apercent / 100); });
}

// The two shares need not add up to 100; the sum is capped at 255. Each part is rounded down on
// its own, so white mixed 50 to 50 with white gives 254 per channel.
TColor mixColors(TColor Aa, int32_t Apa, TColor Ac, int32_t Apc) {
    return perChannel([&](int Ashift) {
        return std::min(255, channel(Aa, Ashift) * Apa / 100 + channel(Ac, Ashift) * Apc / 100);
    });
}

// Moves from Aa at 0 percent to Ab at 100. There is no cap, so Apercent must stay within 0 to 100.
TColor blendColors(TColor Aa, TColor Ab, int32_t Apercent) {
    return perChannel([&](int Ashift) {
        return channel(Aa, Ashift) * (100 - Apercent) / 100 + channel(Ab, Ashift) * Apercent / 100;
    });
}

TColor greyColor(TColor Acolor) {
    const double g = 0.21 * getRValue(Acolor) + 0.72 * getGValue(Acolor) + 0.07 * getBValue(Acolor);
    // Multiplying by 0x010101 copies the grey level into all three channels. Pure red gives 53.55,
    // rounded to 54, thus 0x363636.
    return static_cast<TColor>(std::nearbyint(g)) * 0x010101;
}

TColor pickTextColor(TColor Acolor, TColor AonLight, TColor AonDark) {
    const int32_t r = getRValue(Acolor), g = getGValue(Acolor), b = getBValue(Acolor);
    // Both limits must hold for a colour to count as dark. Pure blue fails the first with a
    // maximum of 255, and a grey of 150 fails the second, so both get AonLight.
    const bool dark = std::max({r, g, b}) <= 192 && std::min({r, g, b}) <= 144;
    return dark ? AonDark : AonLight;
}

TColor getTextColorFor(TColor Acolor) {
    return pickTextColor(Acolor, clBlack, schemeText);
}

void applyInterfaceAppearance(bool AownFrame, bool Alight) {
    ownWindowFrame = AownFrame;
    initColors(Alight);
}

// Recomputes the whole scheme. The order of assignments matters, since many read colours set above
// them: schemeHotBack needs schemeWindow and schemeBackAlt, and schemeScrollThumb needs
// schemeScrollBack. The face colours come from the system palette in both schemes.
void initColors(bool Alight) {
    const TColor face = getSystemFaceColor();
    const TColor base = Alight ? clWhite : 0x231E1E;
    // In the dark scheme the base channels 30, 30 and 35 become 52, 52 and 61 at 175 percent.
    const TColor line = Alight ? scaleColor(clWhite, 80) : scaleColor(base, 175);
    const TColor text = Alight ? clBlack : clWhite;
    schemeDark = !Alight;

    schemeFace = face;
    schemeFaceLight = scaleColor(face, 102);
    schemeFaceShade = scaleColor(face, 90);
    schemeFaceDark = scaleColor(face, 85);
    schemeFaceDeep = scaleColor(face, 15);
    schemeScrollFace = scaleColor(scaleColor(face, 90), 80);

    schemeAccent = 0xCC7A00;
    schemeMarkBack = 0x00CCFF;
    schemeFrameLight = schemeAccent;
    schemeBackAlt = Alight ? scaleColor(clWhite, 90) : scaleColor(base, 150);
    schemeWindow = Alight ? clWhite : scaleColor(base, 70);
    schemePanel = Alight ? scaleColor(clWhite, 93) : scaleColor(base, 20);
    schemeButtonBack = Alight ? 0xE5E5E5 : base;
    schemeHotBack = Alight ? schemeWindow : schemeBackAlt;
    schemeHotText = text;

    schemeSelectBack = Alight ? 0xBB7700 : schemeAccent;
    schemeSelectText = clWhite;
    schemeMultiSelectBack = mixColors(schemeSelectBack, 50, face, 50);
    schemeMultiSelectText = clWhite;
    schemeAltSelectBack = 0x0077BB;
    schemeAltSelectText = clWhite;
    schemeAltMultiSelectBack = mixColors(0x0077BB, 50, face, 50);
    schemeAltMultiSelectText = clWhite;

    schemeText = text;
    // The five coloured texts derive from one value by fixed offsets on the packed colour.
    const TColor c = Alight ? 0x993333 : 0xFF9999;
    schemeTextBlue = c;
    // The subtractions borrow across channels on purpose of the arithmetic, so the offsets suit
    // only these two start values. Light: 0x993333 - 0x659A00 = 0x339933; dark: 0xFF9999 -
    // 0x659A00 = 0x99FF99.
    schemeTextGreen = c - 0x659A00;
    schemeTextRed = c - 0x65FF9A;
    schemeTextYellow = c - 0x65999A;
    schemeTextCyan = c + 0x6600;
    // In the dark scheme 30 percent white over 70 percent base gives 76 + 21 = 97 for red and
    // green and 76 + 24 = 100 for blue.
    schemeTextDisabled = Alight ? 0x808080 : mixColors(clWhite, 30, base, 70);

    schemeHeadBack = schemePanel;
    schemeHeadText = text;
    schemeMenuDownText = clWhite;
    schemeMenuDownBack = schemeBackAlt;
    // The dark grid takes the disabled text colour as its background, so that one must be set
    // first.
    schemeGridBack = Alight ? schemeWindow : schemeTextDisabled;
    schemeGridLine = scaleColor(schemeGridBack, 95);
    schemeMenuBack = schemePanel;
    schemeMainBack = schemePanel;
    schemePulldownFrame = line;
    schemeMenuText = text;
    schemeMenuTextDisabled = schemeTextDisabled;
    schemePulldownFrameAlt = line;
    schemePulldownText = text;
    schemeDialog = schemePanel;
    schemeCaptionBack = schemePanel;
    schemeFrame = line;
    schemeCaptionText = Alight ? schemeAccent : mixColors(clWhite, 60, schemeAccent, 40);
    schemeStatusText = schemeText;
    schemeStatusBack = schemePanel;
    schemeScrollBack = Alight ? scaleColor(schemeBackAlt, 90) : scaleColor(base, 200);
    schemeScrollThumb = Alight ? scaleColor(schemeScrollBack, 75) : schemePanel;
    schemeSplitter = schemePanel;
}

// Draws a grey copy and leaves the source untouched. Pixels are compared with Atransparent in
// their original colour, before greying; all others come out opaque whatever alpha they had.
void drawBitmapGrey(TCanvas& Acanvas, int32_t Ax, int32_t Ay, const QImage& Abitmap, TColor Atransparent) {
    QImage grey(Abitmap.size(), QImage::Format_ARGB32);
    for (int32_t row = 0; row < Abitmap.height(); ++row) {
        const QRgb* in = reinterpret_cast<const QRgb*>(Abitmap.constScanLine(row));
        QRgb* out = reinterpret_cast<QRgb*>(grey.scanLine(row));
        // Only these formats can be read directly as QRgb values with plain colours; the others go
        // through the slower pixel call, which converts.
        const bool rgb32 =
            Abitmap.format() == QImage::Format_RGB32 || Abitmap.format() == QImage::Format_ARGB32;
        for (int32_t column = 0; column < Abitmap.width(); ++column) {
            const QRgb pixel = rgb32 ? in[column] : Abitmap.pixel(column, row);
            const TColor color = rgbColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
            // All three channels of a grey are equal, so reading red is enough.
            const int32_t g = getRValue(greyColor(color));
            out[column] = color == Atransparent ? qRgba(0, 0, 0, 0) : qRgb(g, g, g);
        }
    }
    // Source-over lets the fully transparent pixels keep what is already on the canvas.
    Acanvas.painter().setCompositionMode(QPainter::CompositionMode_SourceOver);
    Acanvas.painter().drawImage(Ax, Ay, grey);
}

void fillRectAlpha(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2, TColor Acolor,
                   uint8_t Aalpha) {
    const TRect clip = Acanvas.clipRect();
    // The corners may come in any order: x values 50 and 10 give the span 10 to 50. The near edges
    // are then held at 0 and the far ones at one less than the clip rectangle's, and an empty
    // result draws nothing.
    const TRect area{std::max(0, std::min(Ax1, Ax2)), std::max(0, std::min(Ay1, Ay2)),
                     std::min(std::max(Ax1, Ax2), clip.Right - 1),
                     std::min(std::max(Ay1, Ay2), clip.Bottom - 1)};
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QColor color = toQColor(Acolor);
    color.setAlpha(Aalpha);
    Acanvas.painter().setCompositionMode(QPainter::CompositionMode_SourceOver);
    Acanvas.painter().fillRect(area.fillArea(), color);
}

void fillRectAlpha(TCanvas& Acanvas, QPoint Apoint1, QPoint Apoint2, TColor Acolor, uint8_t Aalpha) {
    fillRectAlpha(Acanvas, Apoint1.x(), Apoint1.y(), Apoint2.x(), Apoint2.y(), Acolor, Aalpha);
}

void setSystemFont(QFont& Afont) {
    // Qt's font database needs a GUI application; without one the caller's font stays as it was.
    if (QGuiApplication::instance() != nullptr)
        Afont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

// The override goes first, then the primary screen's logical resolution rounded to a whole number,
// and 96 if there is no screen.
int32_t getScreenPixelsPerInch() {
    if (screenPpiOverride > 0)
        return screenPpiOverride;
    const QScreen* screen =
        QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    return screen != nullptr ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInch())) : 96;
}

// Zero or a negative value removes the override.
void setScreenPixelsPerInch(int32_t Appi) {
    screenPpiOverride = Appi;
}

// Finds the screen containing the point, or else the nearest one, and returns its area without
// taskbars and the like. Arect is left unchanged when there is no application or screen, which
// fitRectToWorkArea relies on.
void getWorkArea(QPoint Apoint, TRect& Arect) {
    if (QGuiApplication::instance() == nullptr)
        return;
    const QScreen* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // The distance is 0 between the edges. For a screen from 0 to 1919, -10 gives 10 and 1930
        // gives 11. The 64-bit type keeps the squares below from overflowing.
        const int64_t dx = std::max({g.left() - Apoint.x(), 0, Apoint.x() - g.right()});
        const int64_t dy = std::max({g.top() - Apoint.y(), 0, Apoint.y() - g.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    if (nearest == nullptr)
        return;
    const QRect work = nearest->availableGeometry();
    // QRect's right() is one less than left plus width, so the far edges are built from the size
    // to lie just past the last pixel.
    Arect = TRect{work.left(), work.top(), work.left() + work.width(), work.top() + work.height()};
}

// Takes the screen at or nearest the origin as the primary one.
void getPrimaryWorkArea(TRect& Arect) {
    getWorkArea(QPoint(0, 0), Arect);
}

void fitRectToWorkArea(TRect& Arect) {
    // Presetting the area to the rectangle itself means nothing moves if no work area is found.
    TRect work = Arect;
    getWorkArea(QPoint(Arect.Left, Arect.Top), work);
    // Shift so the leading edge is inside; a rectangle too large keeps its leading edge
    // at the work area's and loses what sticks out at the far side.
    auto shift = [](int32_t Alow, int32_t Ahigh, int32_t AworkLow, int32_t AworkHigh) {
        if (Alow < AworkLow)
            return AworkLow - Alow;
        // With a work area of 0 to 1000, a span of 900 to 1200 shifts by -200 to 700 to 1000. A
        // span of 100 to 1300 would end up at -200, so it shifts by -100 instead and the far end
        // is cut to 1000.
        if (Ahigh > AworkHigh)
            return Alow + (AworkHigh - Ahigh) < AworkLow ? AworkLow - Alow : AworkHigh - Ahigh;
        return 0;
    };
    const int32_t dx = shift(Arect.Left, Arect.Right, work.Left, work.Right);
    const int32_t dy = shift(Arect.Top, Arect.Bottom, work.Top, work.Bottom);
    Arect = TRect{Arect.Left + dx, Arect.Top + dy, std::min(Arect.Right + dx, work.Right),
                  std::min(Arect.Bottom + dy, work.Bottom)};
}

void TImageList::clear(int32_t Asize) {
    m_size = Asize;
    m_images.clear();
}

// Replaces the list with one of the built-in symbol sets, in the variant for the current scheme.
// An unknown set number leaves the list as it was.
void loadSymbols(TImageList& AimageList, int32_t Aset, bool AallowGrow) {
    struct TSymbolSet {
        const char* dark;
        const char* light;
        int32_t size;
    };
    // Aset is the position in this table, so the order must not change. Rows naming one bitmap
    // twice look the same in both schemes.
    static const TSymbolSet sets[] = {{"B_BUTTONS18", "B_BUTTONS18L", 18},
                                      {"B_BUTTONS18L", "B_BUTTONS18L", 18},
                                      {"B_TREE16", "B_TREE16L", 16},
                                      {"B_TREE16L", "B_TREE16L", 16},
                                      {"B_FN16", "B_FN16", 16},
                                      {"B_BUTTONSPM18", "B_BUTTONSPM18", 18},
                                      {"B_LOG16", "B_LOG16L", 16}};
    if (Aset < 0 || Aset >= static_cast<int32_t>(std::size(sets)))
        return;
    const TSymbolSet& set = sets[Aset];
    addSymbol(AimageList, schemeDark ? set.dark : set.light, set.size, AallowGrow);
}

// Cuts a horizontal strip of square symbols into cells and fills the list with them. The old
// images go in any case, so a bitmap that can't be loaded leaves an empty list.
void addSymbol(TImageList& AimageList, const std::string& Aname, int32_t Asize, bool AallowGrow) {
    QImage strip;
    std::vector<QImage> symbols;
    // The size must be positive, or the cutting loop below would never advance.
    if (Asize > 0 && getUiServices().getBmp(Aname, strip) && !strip.isNull()) {
        strip = strip.convertToFormat(QImage::Format_ARGB32);
        // The top left pixel defines the background colour; every pixel equal to it becomes
        // transparent. The conversion above ensures that the rows hold QRgb values with alpha.
        const QRgb mask = strip.pixel(0, 0);
        for (int32_t y = 0; y < strip.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int32_t x = 0; x < strip.width(); ++x)
                if (row[x] == mask)
                    row[x] = qRgba(0, 0, 0, 0);
        }
        // A remainder narrower than a cell is dropped: a strip 100 wide with size 18 gives 5
        // symbols and ignores the last 10 columns.
        for (int32_t x = 0; x + Asize <= strip.width(); x += Asize)
            symbols.push_back(strip.copy(x, 0, Asize, Asize));
    }
    // Growing uses four fifths of the scaled size but never goes below the original. If 18 scales
    // to 36, the cells become 28.
    const int32_t size = AallowGrow ? std::max(Asize, TForm_::apGetDPIScaled(Asize) * 4 / 5) : Asize;
    AimageList.clear(size);
    for (const QImage& symbol : symbols) {
        // Only a difference of at least 2 is worth stretching. At 0 or 1 the symbol is drawn
        // unscaled into a transparent cell, where (size - Asize) / 2 is 0.
        if (size - Asize > 1) {
            AimageList.add(symbol.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            continue;
        }
        QImage cell(size, size, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        painter.drawImage((size - Asize) / 2, (size - Asize) / 2, symbol);
        painter.end();
        AimageList.add(cell);
    }
}

// Values from -6 to -1 are codes for scheme colours, and anything else is a real colour returned
// as it is. Without Adark every code gives black; with it, -1 gives Adefault and the others a
// coloured text from the scheme.
TColor getSchemeTextColor(TColor Acolor, bool Adark, TColor Adefault) {
    if (Acolor < -6 || Acolor > -1)
        return Acolor;
    if (!Adark)
        return clBlack;
    switch (Acolor) {
    case -2:
        return schemeTextRed;
    case -3:
        return schemeTextGreen;
    case -4:
        return schemeTextBlue;
    case -5:
        return schemeTextCyan;
    case -6:
        return schemeTextYellow;
    default:
        return Adefault;
    }
}

} // namespace vx
