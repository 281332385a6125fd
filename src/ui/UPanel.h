#pragma once

#include "core/UDBObject.h"
#include "platform/Guid.h"
#include "ui/canvas/UCanvas.h"

#include <QWidget>

#include <vector>

namespace vx {

// The Tag of a control, the number bars use to place other controls between their
// entries: the widget's dynamic property "Tag", 0 when it has none.
int32_t getControlTag(const QWidget* Awidget);
void setControlTag(QWidget* Awidget, int32_t Atag);

// The first of a control's hit areas (records with a rect) that holds the point by the
// kit's hit test (TRect::contains). Null when none.
template <class R>
const R* hitRegion(const std::vector<R>& Aregions, int32_t Ax, int32_t Ay) {
    for (const R& region : Aregions)
        if (region.rect.contains(Ax, Ay))
            return &region;
    return nullptr;
}

// The base of every owner-drawn control: a widget that paints its whole surface itself in
// Paint, through the canvas that is valid only while Paint runs. Nothing is erased
// before painting.
class TMouseWheelPanel : public QWidget {
public:
    explicit TMouseWheelPanel(QWidget* Aowner);

    // Enables or disables the panel and every widget below it.
    void setEnableContent(bool Aenable);

protected:
    virtual void Paint() {}
    // The canvas of the paint in progress.
    TCanvas& Canvas() { return *m_canvas; }
    void paintEvent(QPaintEvent* Aevent) override;

private:
    TCanvas* m_canvas = nullptr;
};

// A panel that, when dark is set, paints with the application palette instead of the
// system face colour. Dark does not mean a dark look: in the light scheme such a panel is
// light grey.
class TPanelDark : public TMouseWheelPanel {
public:
    explicit TPanelDark(QWidget* Aowner);

    bool dark() const { return m_dark; }
    // Only stores the switch; descendants that show it differently override it.
    virtual void Setdark(bool Avalue) { m_dark = Avalue; }
    // The colour the panel was last filled with.
    TColor Color() const { return m_color; }

    // Fills the panel with the colour its kind of control takes from the palette: the
    // window colour for kind 2, the menu colour for the bars (3 and 4), the panel colour
    // for everything else; a panel that is not dark always takes the system face.
    void paintBackground(int32_t Akind);

protected:
    // A border around the panel's edge; none is drawn.
    virtual void paintFrame(const TRect&) {}

    bool m_dark = false;
    TColor m_color;
};

// A panel that paints nothing of its own.
class TEmptyPanel : public TPanelDark {
public:
    using TPanelDark::TPanelDark;

protected:
    void Paint() override {}
};

// A panel that fills itself with its colour; descendants replace the painting. Widgets
// are painted into a back buffer anyway, so nothing flickers.
class TEmptyPanelDoubleBuffered : public TPanelDark {
public:
    using TPanelDark::TPanelDark;

protected:
    void Paint() override;
};

// A plain panel with the palette background and an optional border.
class TPanelOwn : public TEmptyPanel {
public:
    using TEmptyPanel::TEmptyPanel;
    bool Border = false;

protected:
    void Paint() override;
};

// The value a hit region carries beside its command: nothing (mode 0), an integer
// (mode 1), an object (mode 2, not owned) or a GUID (mode 3).
struct TPanelRegionDataTag {
    int32_t m_mode = 0;
    int32_t tag = 0;
    const void* tagObject = nullptr;
    TGUID tagId{};

    void init() { m_mode = 0; }
    void init(int32_t Atag) { m_mode = 1, tag = Atag; }
    void init(const void* AtagObject) { m_mode = 2, tagObject = AtagObject; }
    void init(const TGUID& AtagId) { m_mode = 3, tagId = AtagId; }
    bool isEqual(const TPanelRegionDataTag& Atag) const;
};

// One hit area a control recorded while painting: a rectangle in its client coordinates,
// a command (0: no region) and three tags.
class TPanelRegion : public TObject {
    VX_CLASS(TPanelRegion)
public:
    TPanelRegion() = default;
    TPanelRegion(const TRect& Arect, int32_t Acommand) : m_rect(Arect), m_command(Acommand) {}

    int32_t command() const { return m_command; }
    const TRect& rect() const { return m_rect; }
    TPanelRegionDataTag tag1, tag2, tag3;

    // Empty rectangle, command 0, tags in mode 0 (their values stay).
    void reset();
    void assign(const TPanelRegion& Aregion);
    bool isRegion() const { return m_command != 0; }
    // All four edges count as inside.
    bool isMouseIn(int32_t Ax, int32_t Ay) const;
    // Same command and tags; the rectangles are not compared.
    bool isEqual(const TPanelRegion& Aregion) const;
    std::unique_ptr<TPanelRegion> clone() const;

private:
    TRect m_rect;
    int32_t m_command = 0;
};

// The hit regions of a control, 1-based in the order they were added. The control clears
// the list before it paints and refills it while painting; regions handed out stay owned
// by the list.
class TPanelRegions : public TDBObjectBase {
    VX_CLASS(TPanelRegions)
public:
    TPanelRegion* add(const TRect& Arect, int32_t Acommand);
    TPanelRegion* add(const TRect& Arect, int32_t Acommand, const TPanelRegionDataTag& Atag1);
    TPanelRegion* add(const TRect& Arect, int32_t Acommand, const TPanelRegionDataTag& Atag1,
                      const TPanelRegionDataTag& Atag2);
    TPanelRegion* add(const TRect& Arect, int32_t Acommand, const TPanelRegionDataTag& Atag1,
                      const TPanelRegionDataTag& Atag2, const TPanelRegionDataTag& Atag3);
    TPanelRegion* getRegion(int32_t Aind) const { return static_cast<TPanelRegion*>(getObject(Aind)); }
    // The first region with the command whose first tag equals Atag.
    bool search(int32_t Acommand, const TPanelRegionDataTag& Atag, TPanelRegion*& Aregion) const;
    // The first region containing the point.
    bool getXY(int32_t Ax, int32_t Ay, TPanelRegion*& Aregion) const;
    // Copies the values of the first region equal to Aregion into it, or resets it when
    // there is none: the region under the mouse survives a rebuild of the list.
    void updateRegion(TPanelRegion& Aregion) const;

private:
    // Regions go in only through the typed overloads above.
    using TDBObjectBase::add;
};

} // namespace vx
