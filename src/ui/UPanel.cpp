/*
 * Implements the base of the owner-drawn controls and the list of hit regions they record. A
 * repaint enters through paintEvent, which lends out a canvas while the virtual Paint runs; panels
 * then take their background from the current palette or from a stored colour. Mouse handling
 * looks regions up in the order they were added, and the first match wins. A control can hold a
 * copy of a region and refresh it with updateRegion after the list has been rebuilt.
 */
#include "ui/UPanel.h"

#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <QPainter>

#include <cstring>

namespace vx {

VX_REGISTER_CLASS(TPanelRegion, TObject)
VX_REGISTER_CLASS(TPanelRegions, TDBObjectBase)

int32_t getControlTag(const QWidget* Awidget) {
    return Awidget->property("Tag").toInt();
}

void setControlTag(QWidget* Awidget, int32_t Atag) {
    Awidget->setProperty("Tag", Atag);
}

TMouseWheelPanel::TMouseWheelPanel(QWidget* Aowner) : QWidget(Aowner) {
    // Paint covers the whole surface, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMouseWheelPanel::setEnableContent(bool Aenable) {
    setEnabled(Aenable);
    // The search is recursive, so nested widgets are set too. Individual states are not
    // remembered: a child disabled on its own before comes back enabled when Aenable is true.
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(Aenable);
}

void TMouseWheelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(painter);
    canvas.setFont(font());
    // Points to a local object and is therefore cleared again below. Canvas() dereferences it
    // without a check, so it may be called only from within Paint.
    m_canvas = &canvas;
    Paint();
    m_canvas = nullptr;
}

TPanelDark::TPanelDark(QWidget* Aowner) : TMouseWheelPanel(Aowner), m_color(schemeFace) {
    // During construction this reaches only TPanelDark's own version, not a descendant's override.
    Setdark(false);
}

// Needs the canvas of a running paint. The colour is chosen anew on each call, so a changed scheme
// shows at the next repaint.
void TPanelDark::paintBackground(int32_t Akind) {
    if (!m_dark)
        m_color = schemeFace;
    else if (Akind == 2)
        m_color = schemeWindow;
    else if (Akind == 3 || Akind == 4)
        m_color = schemeMenuBack;
    else
        m_color = schemePanel;
    TCanvasHelper::setBrushColor(Canvas(), m_color);
    TCanvasHelper::clear(Canvas(), TRect{0, 0, width(), height()});
}

void TEmptyPanelDoubleBuffered::Paint() {
    // Uses the stored colour and does not look at the palette. It stays the face colour from
    // construction time until something sets m_color.
    TCanvasHelper::clear(Canvas(), TRect{0, 0, width(), height()}, m_color);
}

void TPanelOwn::Paint() {
    paintBackground(0);
    // Follows the background, whose fill would cover the frame. The rectangle names the last
    // pixels themselves: a width of 100 gives a right edge of 99.
    if (Border)
        paintFrame(TRect{0, 0, width() - 1, height() - 1});
}

bool TPanelRegionDataTag::isEqual(const TPanelRegionDataTag& Atag) const {
    if (m_mode != Atag.m_mode)
        return false;
    // Only the value selected by the mode counts, because init and reset leave the other fields as
    // they were. Objects are compared by address, and two tags in mode 0 are equal.
    switch (m_mode) {
    case 1:
        return tag == Atag.tag;
    case 2:
        return tagObject == Atag.tagObject;
    case 3:
        return std::memcmp(&tagId, &Atag.tagId, sizeof(TGUID)) == 0;
    default:
        return true;
    }
}

void TPanelRegion::reset() {
    m_rect = TRect{};
    m_command = 0;
    tag1.m_mode = tag2.m_mode = tag3.m_mode = 0;
}

// An object tag is copied as a bare pointer, so both regions then refer to the same object.
void TPanelRegion::assign(const TPanelRegion& Aregion) {
    m_command = Aregion.m_command;
    m_rect = Aregion.m_rect;
    tag1 = Aregion.tag1;
    tag2 = Aregion.tag2;
    tag3 = Aregion.tag3;
}

bool TPanelRegion::isMouseIn(int32_t Ax, int32_t Ay) const {
    // A region answers for its whole outline, right and bottom edge included, so regions
    // that meet share those pixels and the region list's order decides between them.
    return TRect{m_rect.Left, m_rect.Top, m_rect.Right + 1, m_rect.Bottom + 1}.contains(Ax, Ay);
}

// Leaving out the rectangle lets updateRegion recognise a region that has moved since the last
// paint.
bool TPanelRegion::isEqual(const TPanelRegion& Aregion) const {
    return m_command == Aregion.m_command && tag1.isEqual(Aregion.tag1) && tag2.isEqual(Aregion.tag2) &&
           tag3.isEqual(Aregion.tag3);
}

// The copy belongs to the caller and outlives a clearing of the list.
std::unique_ptr<TPanelRegion> TPanelRegion::clone() const {
    auto copy = std::make_unique<TPanelRegion>();
    copy->assign(*this);
    return copy;
}

TPanelRegion* TPanelRegions::add(const TRect& Arect, int32_t Acommand) {
    auto* region = new TPanelRegion(Arect, Acommand);
    TDBObjectBase::add(region);
    return region;
}

// The longer overloads build on the shorter ones, each setting one more tag on the region already
// in the list; tags not passed stay in mode 0.
TPanelRegion* TPanelRegions::add(const TRect& Arect, int32_t Acommand, const TPanelRegionDataTag& Atag1) {
    TPanelRegion* region = add(Arect, Acommand);
    region->tag1 = Atag1;
    return region;
}

TPanelRegion* TPanelRegions::add(const TRect& Arect, int32_t Acommand, const TPanelRegionDataTag& Atag1,
                                 const TPanelRegionDataTag& Atag2) {
    TPanelRegion* region = add(Arect, Acommand, Atag1);
    region->tag2 = Atag2;
    return region;
}

TPanelRegion* TPanelRegions::add(const TRect& Arect, int32_t Acommand, const TPanelRegionDataTag& Atag1,
                                 const TPanelRegionDataTag& Atag2, const TPanelRegionDataTag& Atag3) {
    TPanelRegion* region = add(Arect, Acommand, Atag1, Atag2);
    region->tag3 = Atag3;
    return region;
}

bool TPanelRegions::search(int32_t Acommand, const TPanelRegionDataTag& Atag, TPanelRegion*& Aregion) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TPanelRegion* region = getRegion(i);
        // Only the first tag is compared, and a tag in mode 0 is no wildcard: it finds only
        // regions whose first tag is in mode 0 too.
        if (region->command() == Acommand && region->tag1.isEqual(Atag)) {
            Aregion = region;
            return true;
        }
    }
    Aregion = nullptr;
    return false;
}

// Where regions overlap, the one added first wins, so a small area on top of a larger one has to
// be added before it.
bool TPanelRegions::getXY(int32_t Ax, int32_t Ay, TPanelRegion*& Aregion) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getRegion(i)->isMouseIn(Ax, Ay)) {
            Aregion = getRegion(i);
            return true;
        }
    Aregion = nullptr;
    return false;
}

void TPanelRegions::updateRegion(TPanelRegion& Aregion) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getRegion(i)->isEqual(Aregion)) {
            // Brings in the new rectangle as well. Aregion should be a copy held outside the list,
            // since clearing the list ends its own regions.
            Aregion.assign(*getRegion(i));
            return;
        }
    Aregion.reset();
}

} // namespace vx
