#pragma once

#include "ui/UPanel.h"

#include <functional>
#include <memory>

class QTimer;

namespace vx {

// The owner-drawn scroll bar of the kit's lists and trees: two arrow buttons and a thumb
// over a floating-point range. Holding a button or the thumb repeats steps on a 50 ms
// timer. In pixel-scroll mode the range is the owner's content height and the last
// reachable position leaves one bar height of content in view.
class TAdvancedScrollBar : public TEmptyPanelDoubleBuffered {
public:
    explicit TAdvancedScrollBar(QWidget* AOwner);
    ~TAdvancedScrollBar() override;

    // The bar stands at its owner's right edge (vertical).
    bool alignRight = false;
    // Vertical although not at the right edge.
    void setY(bool Ay) { m_y = Ay; }
    bool isVertical() const { return alignRight || m_y; }

    double min() const { return m_min; }
    double max() const { return m_max; }
    // Range and pixel-scroll mode; the position is clamped to [Amin, Amax]. No event.
    void setMinMax(int32_t Amin, int32_t Amax, bool ApixelScroll);
    // The highest position: max, less the bar's height in pixel-scroll mode.
    double getEffectiveMax() const;

    double position() const { return m_position; }
    void setPosition(double Aposition, bool Aevent);
    int32_t getPosition() const;
    double smallChange() const { return m_smallChange; }
    void setSmallChange(double Avalue) { m_smallChange = Avalue; }
    double largeChange() const { return m_largeChange; }
    void setLargeChange(double Avalue) { m_largeChange = Avalue; }
    int32_t getSmallChange() const;
    int32_t getLargeChange() const;

    std::function<void(QObject* Asender)> onScroll;

    // Steps of rows Alineheight pixels high: one row, ten rows for a page.
    void setRowSteps(int32_t Alineheight) {
        m_smallChange = Alineheight;
        m_largeChange = 10.0 * Alineheight;
    }
    // A wheel turn of AangleDelta eighths of a degree over the owner: a third of it in
    // pixels, never beyond the last position the bar reaches (no page of empty rows).
    void wheelScroll(int32_t AangleDelta);
    // After the owner painted Acontent pixels of rows: the bar's range and place at the
    // owner's right edge, shown while the content does not fit or is scrolled. True when
    // it was shown or hidden, so the owner paints again.
    bool fitContent(int32_t Acontent);

    // Scales the glyph and button sizes on a change of resolution from AD to AM pixels
    // per inch.
    void changeScale(int32_t AM, int32_t AD, bool AisDpiChange);

    // 0 none, 1 decrease button, 2 increase button, 3 thumb (client coordinates).
    int32_t hitTest(int32_t Ax, int32_t Ay) const;
    int32_t region() const { return m_region; }
    bool hot() const { return m_hot; }
    // The thumb's first and last pixel along the axis; false when there is none.
    bool getThumb(int32_t& Astart, int32_t& Aend) const;
    int32_t getThumbLength() const;
    int32_t buttonLength() const { return m_controlSize + m_controlDelta; }
    int32_t controlSize() const { return m_controlSize; }
    int32_t controlDelta() const { return m_controlDelta; }
    int32_t controlBorder() const { return m_controlBorder; }

    // One tick of the repeat timer: a step of the held button or the thumb following the
    // pointer. Public so that the tick can be driven without waiting for the timer.
    void repeatStep();
    bool isTracking() const;

protected:
    void Paint() override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;

private:
    bool m_y = false;
    int32_t m_controlSize = 10;
    int32_t m_controlBorder = 2;
    int32_t m_controlDelta = 5;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_position = 0.0;
    double m_smallChange = 1.0;
    double m_largeChange = 16.0;
    int32_t m_region = 0;
    bool m_hot = false;
    bool m_pixelScroll = false;
    std::unique_ptr<QTimer> m_timer;
    // The button state and pointer as the bar last saw them: mouse events reach the bar
    // that was pressed until the button is released, so this is the state the timer needs.
    bool m_leftDown = false;
    QPoint m_pointer;

    int32_t axisLength() const { return isVertical() ? height() : width(); }
    void trackRegion(int32_t Ax, int32_t Ay, bool Ahot);
    void stopTracking();
    void partColors(int32_t Apart, TColor& Afill, TColor& Aglyph) const;
    void paintChevron(int32_t Apart);
};

} // namespace vx
