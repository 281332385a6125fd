#pragma once

#include "ui/canvas/UCanvas.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

class QLabel;

namespace vx {

// The one hint window of the program, opened by the owner-drawn controls at a point of the
// screen. A shown hint closes by itself after five seconds.
class THintWindowOwn {
public:
    // Opens the hint below a control; Apos is the screen point of its upper-left corner.
    static void showHintWindowOwn(const std::string& Ahint, QPoint Apos);
    // Opens the hint just below the area Aarea of Acontrol (client coordinates), where the
    // kit's controls put their hints. An empty hint hides the one shown, so that no hint
    // stays for an area it does not belong to.
    static void showHintBelow(const QWidget& Acontrol, const TRect& Aarea, const std::string& Ahint);
    // Hides the hint when one is shown.
    static void deleteHintWindowOwn();
    // The text shown, empty while hidden.
    static std::string shownHint();

    static constexpr int32_t hideAfterMs = 5000;
};

// A hover hint followed by the display text of the shortcut in brackets, when there is one.
std::string hintWithShortCut(const std::string& Ahint, uint16_t Ashortcut);

// Asked by the highlight timer whether the control still wants its hover highlight: the
// control sets Asource to itself and, when the mouse is over none of its hit areas, drops
// its highlight, repaints and sets Areset.
using THighlightTimerOnnDeselectFunc = std::function<void(QObject*& Asource, bool& Areset)>;

// Remembers the one control that shows a hover highlight. A control taking the highlight
// makes the previous holder drop it; while a control holds it, the timer asks it every two
// seconds whether the mouse is still over it, so that no highlight outlives the mouse
// leaving without a leave event (a window moved away, a popup opened above it).
//
// Everything runs on the main thread, so no lock is needed.
class THighlightTimerOwn : public QTimer {
public:
    static constexpr int32_t intervalMs = 2000;

    static void setTimerControl(QObject* AtimerControl, THighlightTimerOnnDeselectFunc AdeselectFunc);
    static void reset(QObject* AtimerControl);
    // Acontrol takes the highlight; when the timer finds the cursor over none of its areas
    // (AisOver answers false for the cursor in client coordinates) Adrop clears it.
    static void holdHighlight(QWidget* Acontrol, std::function<bool(QPoint)> AisOver,
                              std::function<void()> Adrop);
    // The control holding the highlight, null when none.
    static QObject* timerControl();
    // The shared timer, null before first use and while the application shuts down.
    static THighlightTimerOwn* instance();

private:
    explicit THighlightTimerOwn(QObject* Aowner);
    void tick();

    QObject* m_timerControl = nullptr;
    THighlightTimerOnnDeselectFunc m_timerDeselect;
};

} // namespace vx
