/*
 * Runs a scroll bar from mouse state and a repeat timer. Mouse events record the pointer and the
 * left button, and trackRegion turns the pointer into the part under it, which both the colours
 * and the timer tick read. A press moves nothing by itself: it starts the timer, and repeatStep
 * then steps or follows the pointer until the button is up. User input changes the position
 * through setPosition, which repaints and notifies. Painting and hit testing share getThumb and
 * buttonLength, so a change of geometry there reaches both.
 */
#include "ui/paramview/UAdvancedScrollBar.h"

#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Positions closer together than this count as equal, which absorbs rounding in the floating-point
// steps.
constexpr double positionEps = 1e-8;
constexpr int32_t repeatMs = 50;

// Multiply, then divide, rounding half away from zero.
int32_t mulDiv(int32_t Aa, int32_t Ab, int32_t Ac) {
    // The product is formed as a double, so it cannot overflow 32 bits. 10 * 120 / 96 is 12.5 and
    // gives 13. Ac must not be zero; changeScale checks that.
    return static_cast<int32_t>(std::lround(static_cast<double>(Aa) * Ab / Ac));
}

} // namespace

TAdvancedScrollBar::TAdvancedScrollBar(QWidget* AOwner) : TEmptyPanelDoubleBuffered(AOwner) {
    resize(14, 2 * m_controlBorder + m_controlSize);
    // Without tracking, moves arrive only while a button is held and the hover colours would not
    // appear.
    setMouseTracking(true);
}

TAdvancedScrollBar::~TAdvancedScrollBar() = default;

void TAdvancedScrollBar::setMinMax(int32_t Amin, int32_t Amax, bool ApixelScroll) {
    if (m_min == Amin && m_max == Amax && m_pixelScroll == ApixelScroll)
        return;
    m_min = Amin;
    m_max = Amax;
    m_pixelScroll = ApixelScroll;
    // The inner max keeps the bounds of the clamp in order when Amax is below Amin. The limit is
    // the raw maximum, so in pixel-scroll mode the position can still lie beyond getEffectiveMax;
    // getThumb then holds the thumb at the end.
    m_position = std::clamp(m_position, m_min, std::max(m_min, m_max));
    update();
}

// Falls below the minimum when the content is shorter than the bar: 100 pixels of content in a bar
// of 300 give -200. Code that divides by the range must first check that it is positive.
double TAdvancedScrollBar::getEffectiveMax() const {
    // Both orientations take the height off: the bar is made for vertical pixel scrolling.
    return m_pixelScroll ? m_max - height() : m_max;
}

// Does not limit Aposition; the callers in this class clamp it first. An unchanged position
// returns before the repaint and the event.
void TAdvancedScrollBar::setPosition(double Aposition, bool Aevent) {
    if (std::fabs(Aposition - m_position) < positionEps)
        return;
    m_position = Aposition;
    update();
    if (!Aevent)
        return;
    // A handler takes the place of the parent's repaint, so it has to see to repainting the
    // content itself.
    if (onScroll)
        onScroll(this);
    else if (parentWidget())
        parentWidget()->update();
}

int32_t TAdvancedScrollBar::getPosition() const {
    return static_cast<int32_t>(std::lround(m_position));
}

int32_t TAdvancedScrollBar::getSmallChange() const {
    return static_cast<int32_t>(std::lround(m_smallChange));
}

int32_t TAdvancedScrollBar::getLargeChange() const {
    return static_cast<int32_t>(std::lround(m_largeChange));
}

void TAdvancedScrollBar::changeScale(int32_t AM, int32_t AD, bool AisDpiChange) {
    if (!AisDpiChange || AD == 0)
        return;
    m_controlSize = mulDiv(m_controlSize, AM, AD);
    // Made even so that half the size is exact and both arms of the arrow match: 10 scaled from 96
    // to 120 becomes 13, then 12.
    m_controlSize -= m_controlSize % 2;
    m_controlDelta = mulDiv(m_controlDelta, AM, AD);
    m_controlDelta -= m_controlDelta % 2;
    m_controlBorder = mulDiv(m_controlBorder, AM, AD);
}

int32_t TAdvancedScrollBar::getThumbLength() const {
    // The thumb shrinks as the range grows. A bar of 200 with buttons of 15 has a track of 170; a
    // range of 300 gives 28900 / 600 = 48, while a range of 1000 gives 14, raised to 32. The cap
    // at half the bar comes last and wins: a bar of 50 gets 25.
    const double range = getEffectiveMax() - m_min;
    const double track = axisLength() - 2 * buttonLength();
    int32_t length = range > 0 ? static_cast<int32_t>(std::trunc(track * track / (range * 2))) : 0;
    if (length <= 32)
        length = 32;
    if (length >= axisLength() / 2)
        length = axisLength() / 2;
    return length;
}

bool TAdvancedScrollBar::getThumb(int32_t& Astart, int32_t& Aend) const {
    const int32_t len = axisLength();
    const int32_t L = buttonLength();
    const double effMax = getEffectiveMax();
    const double range = effMax - m_min;
    // No thumb when the buttons meet or there is nothing to scroll. This also keeps the division
    // below from a zero range.
    if (L >= len - L || range <= 0)
        return false;
    const int32_t T = getThumbLength();
    // A position outside the range pins the thumb to an end. Otherwise it covers its share of the
    // free travel: with length 200, buttons 15, thumb 48 and range 300 the travel is 122, so
    // position 150 starts it at 15 + 61 = 76 and ends it at 124.
    int32_t start;
    if (m_position < m_min)
        start = L;
    else if (m_position > effMax)
        start = len - L - T;
    else
        start = L + static_cast<int32_t>(std::trunc((len - 2 * m_controlSize - 2 * m_controlDelta - T) *
                                                    (m_position - m_min) / range));
    Astart = std::max(L, start);
    Aend = std::min(start + T, len - L);
    return true;
}

int32_t TAdvancedScrollBar::hitTest(int32_t Ax, int32_t Ay) const {
    const int32_t along = isVertical() ? Ay : Ax;
    const int32_t across = isVertical() ? Ax : Ay;
    const int32_t acrossMax = (isVertical() ? width() : height()) - 1;
    if (across < 0 || across > acrossMax)
        return 0;
    const int32_t len = axisLength();
    const int32_t L = buttonLength();
    // Buttons are tested before the thumb and include their border pixel, so a thumb resting
    // against a button gives up that pixel. In a bar of 200 with buttons of 15 they take 0 to 15
    // and 184 to 199.
    if (along >= 0 && along <= L)
        return 1;
    if (along >= len - L - 1 && along <= len - 1)
        return 2;
    int32_t start = 0, end = 0;
    if (getThumb(start, end) && along >= start && along <= end)
        return 3;
    return 0;
}

void TAdvancedScrollBar::partColors(int32_t Apart, TColor& Afill, TColor& Aglyph) const {
    // Three looks: held with the left button, merely under the pointer, and idle. The idle colours
    // depend on the dark setting.
    if (Apart == m_region && m_hot) {
        Afill = schemeSelectBack;
        Aglyph = schemeSelectText;
    } else if (Apart == m_region) {
        Afill = schemeHotBack;
        Aglyph = schemeHotText;
    } else if (m_dark) {
        Afill = schemeScrollBack;
        Aglyph = schemeScrollThumb;
    } else {
        Afill = schemeFaceShade;
        Aglyph = schemeScrollFace;
    }
}

void TAdvancedScrollBar::paintChevron(int32_t Apart) {
    TColor fill, glyph;
    partColors(Apart, fill, glyph);
    TCanvas& canvas = Canvas();
    const int32_t size = m_controlSize;
    const int32_t half = size / 2;
    const int32_t b = m_controlBorder - 1;
    const bool decrease = Apart == 1;
    // The tip of the first of three lines. With a delta of 5 and a size of 10 the decrease arrow
    // has tips at 4, 3 and 2 and arms ending at 9, 8 and 7; in a bar of 200 the increase arrow has
    // tips at 195, 196 and 197.
    const int32_t c = decrease ? m_controlDelta / 2 + 2 : axisLength() - m_controlDelta / 2 - 3;
    // The tip points away from the track: towards smaller coordinates for the decrease button.
    const int32_t back = decrease ? half : -half;
    const int32_t step = decrease ? -1 : 1;
    TCanvasHelper::setPen(canvas, glyph, 1, TPenStyle::psSolid);
    // Three copies one pixel apart make the stroke thick; the first starts its near arm one pixel
    // further in.
    for (int32_t shift = 0; shift < 3; ++shift) {
        const int32_t inward = shift == 0 ? 1 : 0;
        const int32_t tip = c + shift * step;
        TCanvasPolygon line;
        if (isVertical())
            line = {QPoint(b + inward, tip + back), QPoint(b + half, tip), QPoint(b + size, tip + back)};
        else
            line = {QPoint(tip + back, b + 1 + inward), QPoint(tip, b + 1 + half),
                    QPoint(tip + back, b + 1 + size)};
        TCanvasHelper::drawPolyline(canvas, line);
    }
}

void TAdvancedScrollBar::Paint() {
    // Read again at each paint, so a change of the owner's look is picked up; under another kind
    // of parent the last value stays.
    if (auto* owner = dynamic_cast<TPanelDark*>(parentWidget()))
        m_dark = owner->dark();
    paintBackground(5);
    TCanvas& canvas = Canvas();
    canvas.m_brushStyle = TBrushStyle::bsSolid;
    canvas.m_penStyle = TPenStyle::psSolid;
    const int32_t L = buttonLength();
    const int32_t w = width(), h = height();
    TColor fill, glyph;
    partColors(1, fill, glyph);
    TCanvasHelper::clear(canvas, isVertical() ? TRect{0, 0, w - 1, L} : TRect{0, 0, L, h - 1}, fill);
    paintChevron(1);
    partColors(2, fill, glyph);
    TCanvasHelper::clear(canvas, isVertical() ? TRect{0, h - L, w - 1, h - 1} : TRect{w - L, 0, w - 1, h - 1},
                         fill);
    paintChevron(2);
    int32_t start = 0, end = 0;
    if (getThumb(start, end)) {
        partColors(3, fill, glyph);
        TCanvasHelper::clear(canvas, isVertical() ? TRect{0, start, w, end} : TRect{start, 0, end, h}, fill);
    }
}

void TAdvancedScrollBar::trackRegion(int32_t Ax, int32_t Ay, bool Ahot) {
    const int32_t r = hitTest(Ax, Ay);
    // Off the parts m_hot is cleared whatever Ahot says, so a held button without a part cannot
    // colour anything.
    if (r == 0) {
        if (m_region != 0) {
            m_region = 0;
            m_hot = false;
            update();
        }
    } else if (r != m_region) {
        m_region = r;
        m_hot = Ahot;
        update();
    } else if (m_hot != Ahot) {
        m_hot = Ahot;
        update();
    }
}

bool TAdvancedScrollBar::isTracking() const {
    return m_timer && m_timer->isActive();
}

void TAdvancedScrollBar::stopTracking() {
    // The timer does not exist before the first press, hence the check. The button state is left
    // as it is.
    if (m_timer)
        m_timer->stop();
    if (m_region != 0) {
        m_region = 0;
        m_hot = false;
        update();
    }
}

void TAdvancedScrollBar::repeatStep() {
    // Ends the repeat by itself, for instance after a press of another button, which also starts
    // the timer.
    if (!m_leftDown) {
        stopTracking();
        return;
    }
    const double effMax = getEffectiveMax();
    const double range = effMax - m_min;
    switch (m_region) {
    case 1:
        if (m_position > m_min)
            setPosition(std::max(m_min, m_position - m_smallChange), true);
        break;
    case 2:
        if (m_position < effMax)
            setPosition(std::min(effMax, m_position + m_smallChange), true);
        break;
    case 3: {
        const int32_t track = axisLength() - 2 * buttonLength();
        if (track > 0 && range > 0) {
            const int32_t pointer = isVertical() ? m_pointer.y() : m_pointer.x();
            // Maps the pointer's place on the track to the range, without regard to where the
            // thumb was gripped. With buttons of 15, a track of 170 and a range of 300, pointer
            // 100 gives 85 * 300 / 170 = 150. The clamp is needed because a drag can leave the
            // bar.
            const double target = m_min + std::trunc((pointer - buttonLength()) * range / track);
            setPosition(std::clamp(target, m_min, effMax), true);
        }
        break;
    }
    default:
        break;
    }
}

void TAdvancedScrollBar::mousePressEvent(QMouseEvent* Aevent) {
    m_leftDown = Aevent->buttons() & Qt::LeftButton;
    m_pointer = Aevent->position().toPoint();
    trackRegion(m_pointer.x(), m_pointer.y(), m_leftDown);
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(repeatMs);
        // The lambda uses this object, which owns the timer, so the timer cannot outlive it.
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { repeatStep(); });
    }
    m_timer->start();
}

void TAdvancedScrollBar::mouseMoveEvent(QMouseEvent* Aevent) {
    m_pointer = Aevent->position().toPoint();
    // While the button is held the pressed part stays chosen even if the pointer slides off it;
    // the pointer stored above is what the thumb follows on the next tick.
    if (m_leftDown)
        return;
    stopTracking();
    trackRegion(m_pointer.x(), m_pointer.y(), false);
}

void TAdvancedScrollBar::mouseReleaseEvent(QMouseEvent* Aevent) {
    m_leftDown = Aevent->buttons() & Qt::LeftButton;
    m_pointer = Aevent->position().toPoint();
    // Stops the repeat first, then looks again at what lies under the pointer so that the hover
    // colour returns.
    stopTracking();
    trackRegion(m_pointer.x(), m_pointer.y(), m_leftDown);
}

void TAdvancedScrollBar::leaveEvent(QEvent*) {
    // A held button keeps repeating outside the bar; otherwise leaving just removes the hover
    // colour.
    if (!isTracking())
        stopTracking();
}

void TAdvancedScrollBar::wheelScroll(int32_t AangleDelta) {
    // One notch of 120 moves 40 pixels, and a negative delta moves down: from 100, -120 leads to
    // 140. The lower limit is 0, and the inner max keeps the clamp valid when the content is
    // shorter than the bar.
    setPosition(std::clamp(m_position - AangleDelta / 3.0, 0.0, std::max(0.0, getEffectiveMax())), true);
}

bool TAdvancedScrollBar::fitContent(int32_t Acontent) {
    QWidget* owner = parentWidget();
    if (!owner)
        return false;
    // A scrolled position keeps the bar in place even if the content now fits, so the user can get
    // back to the top.
    const bool needed = m_position > 0 || owner->height() < Acontent;
    if (needed) {
        setMinMax(0, std::max(Acontent, 0), true);
        // Taking the owner's height makes the effective maximum the hidden part of the content:
        // 500 in an owner of 200 leaves 300.
        setGeometry(owner->width() - width(), 0, width(), owner->height());
    }
    // Unequal means the bar is already as wanted. isHidden reports the bar's own state, whereas
    // isVisible would also be false under an owner not yet shown and would signal a change on
    // every call.
    if (needed != isHidden())
        return false;
    setVisible(needed);
    return true;
}

} // namespace vx
