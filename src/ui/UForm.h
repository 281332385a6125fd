#pragma once

#include "platform/UInputTypes.h"
#include "ui/canvas/UCanvas.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QEventLoop;
class QKeyEvent;

namespace vx {
class TImageList;
}

namespace vx {

// Controls of the kit that answer keyboard shortcuts (button bars, menu bars, buttons,
// shortcut combo boxes) implement this: true when Ashortcut is one of theirs and was
// carried out.
class TShortCutOwnerInterface {
public:
    virtual ~TShortCutOwnerInterface() = default;
    virtual bool isShortCut(uint16_t Ashortcut) = 0;
};

// Controls of the kit whose texts are text keys (heads, groups, buttons, file-name
// controls, edit labels) implement this to replace caption and hint by their translation.
class TTranslatableInterface {
public:
    virtual ~TTranslatableInterface() = default;
    virtual void translateTexts() = 0;
};

// Heads that mark the control they label while it has the focus implement this.
class THeadFocusInterface {
public:
    virtual ~THeadFocusInterface() = default;
    virtual QWidget* getFocusControl() const = 0;
    virtual void setHeadFocused(bool Afocused) = 0;
};

// A menu bar placed directly below the caption of a form with its own frame; the frame
// beside it takes the menu colour.
class TFrameMenuBarInterface {
public:
    virtual ~TFrameMenuBarInterface() = default;
};

// True while a popup menu is shown anywhere in the program; no form closes meanwhile.
// Each popup calls setPopupOpen(true) when it starts and setPopupOpen(false) when it ends.
bool isPopupOpen();
void setPopupOpen(bool Aopen);

// The keyboard shortcut of a key event: the Windows virtual-key code + $2000 with Shift,
// + $4000 with Ctrl, + $8000 with Alt; 0 for a key without a virtual-key code.
uint16_t shortCutOfKeyEvent(const QKeyEvent& Aevent);
// The Windows virtual-key code of a Qt key; 0 for a key without one.
int32_t virtualKeyOf(int Akey);
// The English name of a virtual-key code that shortcuts use; empty for any other.
std::string virtualKeyName(int32_t AvirtualKey);

// Whether forms draw their own frame (caption bar, border, glyphs). The application
// switches it off when the user prefers the desktop's frames.
extern bool ownWindowFrame;
// Metrics of the own frame in pixels, scaled once to the screen's resolution by the first
// form with an own frame.
extern int32_t captionHeight;
extern int32_t captionButtonWidth;
extern int32_t frameBorder;
extern int32_t captionTextIndent;
extern int32_t captionButtonMargin;
extern int32_t frameWidth;
extern int32_t resizeGrip;
extern int32_t glyphInset;
extern bool metricsScaled;

// The base of every window: desktop font, centring on its owner, resolution scaling,
// translation of its texts, dark or light colours, shortcut dispatch to the kit's own
// controls and wheel forwarding to the panel under the mouse.
//
// A form is a plain window of its own whose owner is the Qt parent. It is modal only while
// exec runs it: then it blocks the other windows, keeps the result code it ends with, and
// Escape cancels it. Shown otherwise, keys it does not take do nothing to it.
class TForm_ : public QWidget {
public:
    explicit TForm_(QWidget* Aowner);
    ~TForm_() override;

    bool dark() const { return m_dark; }
    TColor Color() const { return m_color; }
    // The images that popup menus on this form show; none when null.
    const TImageList* popupImages = nullptr;

    // Runs once, before the form is first shown or polished, after every constructor:
    // takes the desktop font and installs the application-wide key and wheel handling.
    virtual void AfterConstruction();

    void getMD(int32_t& AM, int32_t& AD) const { apGetDPIMD(AM, AD); }
    // M is the screen's pixels per inch, D is 96.
    static void apGetDPIMD(int32_t& AM, int32_t& AD);
    // Avalue × M / D, rounded.
    static int32_t apGetDPIScaled(int32_t Avalue);
    static double apGetDPIScaledFactor();

    void setOwnerCenter();
    // Moves Arect into its monitor's work area, shrunk to it where it is larger, and makes
    // it the form's bounds.
    void setBoundsInWorkArea(TRect& Arect);
    // What every showing of the form does once its size is known: the first one centres a
    // form that was never moved on its owner; any other place, stored or set, is moved (and
    // if need be shrunk) into its monitor's work area.
    void placeOnScreen();
    // Enables or disables the direct child widgets except splitters; the cursor shows
    // the wait while they are disabled.
    void setControlsEnabled(bool Aenabled);
    void setDark();
    void setLight();
    // Replaces the text keys of the form and everything it owns by their translations.
    // Forms call it once while they are built.
    void setTranslation();
    // Whether a key the focused control did not take is a shortcut of the form's own
    // controls; carries it out when it is.
    virtual bool IsShortCut(const QKeyEvent& Aevent);
    // Updates the focus marks of the form's heads.
    void updateHeadFocus();
    static TShiftState getShiftState();

    // Shows the form modally and waits until done ends the run, Escape or closing cancels
    // it (result 0); gives the result.
    int32_t exec();
    // Ends a modal run with Aresult; on a form not run modally it only hides it.
    void done(int32_t Aresult);
    // The result of the last modal run, or the one set since.
    int32_t result() const { return m_result; }
    void setResult(int32_t Aresult) { m_result = Aresult; }
    // True while exec runs the form.
    bool runsModally() const { return m_modalRun != nullptr; }

protected:
    bool event(QEvent* Aevent) override;
    void closeEvent(QCloseEvent* Aevent) override;
    void keyPressEvent(QKeyEvent* Aevent) override;
    void paintEvent(QPaintEvent* Aevent) override;

    bool m_dark = false;
    TColor m_color;

private:
    bool m_constructed = false;
    bool m_placed = false;
    int32_t m_result = 0;
    QEventLoop* m_modalRun = nullptr;
};

// Caption glyphs a form shows.
using TBorderIcons = uint32_t;
inline constexpr TBorderIcons biSystemMenu = 1;
inline constexpr TBorderIcons biMinimize = 2;
inline constexpr TBorderIcons biMaximize = 4;
inline constexpr TBorderIcons biHelp = 8;

// Hit codes of the frame.
inline constexpr int32_t HTCLIENT = 1;
inline constexpr int32_t HTCAPTION = 2;
inline constexpr int32_t HTMINBUTTON = 8;
inline constexpr int32_t HTMAXBUTTON = 9;
inline constexpr int32_t HTLEFT = 10;
inline constexpr int32_t HTRIGHT = 11;
inline constexpr int32_t HTTOP = 12;
inline constexpr int32_t HTTOPLEFT = 13;
inline constexpr int32_t HTTOPRIGHT = 14;
inline constexpr int32_t HTBOTTOM = 15;
inline constexpr int32_t HTBOTTOMLEFT = 16;
inline constexpr int32_t HTBOTTOMRIGHT = 17;
inline constexpr int32_t HTCLOSE = 20;
inline constexpr int32_t HTHELP = 21;

// A form that draws its own frame: caption bar with the title and the close, maximise
// and minimise glyphs, a border and resize zones. Without the own frame it keeps the
// desktop's frame and this class adds nothing.
//
// The frame occupies the form's margins; the window manager moves and resizes the window
// when the caption or a resize zone is dragged.
class TOwnForm : public TForm_ {
public:
    explicit TOwnForm(QWidget* Aowner);

    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    int32_t hotButton() const { return m_hotbutton; }
    // The frame part at (Ax, Ay) in window coordinates.
    int32_t hitTest(int32_t Ax, int32_t Ay) const;
    void restore();

protected:
    void paintEvent(QPaintEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseDoubleClickEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void changeEvent(QEvent* Aevent) override;

private:
    int32_t m_hotbutton = 0;
    bool m_ownFrame;

    void setHotButton(int32_t Acode);
    void paintFrame(TCanvas& Acanvas);
    void toggleMaximized();
};

} // namespace vx
