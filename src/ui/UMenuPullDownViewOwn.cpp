/*
 * Runs context menus: TPopup builds a tree of entries, opens a pulldown for the root and spins a
 * nested event loop until its handler is marked finished. Each pulldown widget is measured by
 * init, then records hit regions while painting; mouse events look up those regions and pass the
 * chosen entry to the handler. The handler either asks the popup for a further pulldown or stores
 * the entry and finishes. An application-wide event filter finishes the same handler on Escape or
 * an outside click. Pulldowns only point into the entry tree, so they drop those pointers before
 * the tree goes away.
 */
#include "ui/UMenuPullDownViewOwn.h"

#include "ui/UCanvasHelper.h"
#include "ui/UForm.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace vx {

int32_t pulldownLineGap = 2;
int32_t pulldownMargin = 4;
int32_t pulldownImageIndent = 4;
int32_t pulldownTextIndent = 8;
int32_t pulldownGap = 8;

VX_REGISTER_ABSTRACT_CLASS(TMenuHandlerPopup, TMenuHandlerInterface)
VX_REGISTER_ABSTRACT_CLASS(TPopup, TObject)

namespace {

// The metrics are globals overwritten in place, so the static flag must stop a second pass. At a
// scale of 1.5, a gap of 8 becomes 12; scaling again would make it 18.
void scalePulldownMetrics() {
    static bool scaled = false;
    if (scaled)
        return;
    for (int32_t* metric :
         {&pulldownLineGap, &pulldownMargin, &pulldownImageIndent, &pulldownTextIndent, &pulldownGap})
        *metric = TForm_::apGetDPIScaled(*metric);
    scaled = true;
}

std::string shortCutText(TShortCut Ashortcut) {
    return getUiServices().shortCutToText(Ashortcut);
}

} // namespace

TMenuPullDownViewOwn::TMenuPullDownViewOwn(QWidget* Aowner, TMenuHandlerInterface* Ahandler, bool Apopup)
    : TEmptyPanelDoubleBuffered(Aowner), m_handler(Ahandler), m_popup(Apopup) {
    scalePulldownMetrics();
    // Without tracking, Qt sends move events only while a button is held, and the highlight would
    // not follow a hovering pointer.
    setMouseTracking(true);
}

// The selection and the regions hold pointers into the previous menu, so they are dropped together
// with it. A new menu needs init afterwards to get its size and line height.
void TMenuPullDownViewOwn::Setmenu(TMenuBarViewEntry* Avalue) {
    m_offset = 0;
    m_select = nullptr;
    m_hot = false;
    m_regions.clear();
    m_menu = Avalue;
}

// Uses the font, images and menu already set, so these must be in place before the call. With
// unscaled metrics, 16 pixel images, a widest row of 100 and two visible items 16 high, the width
// is 100 + 8 + 4 + 8 + 16 = 136 and the height 2 + 2 * 18 + 4 = 42.
void TMenuPullDownViewOwn::init(int32_t Ax, int32_t Ay, int32_t AtopperWidth) {
    const int32_t imageW = images != nullptr ? images->getSize() : 0;
    const int32_t imageH = imageW;
    // Text can be measured only through a canvas, and no paint is running yet, so a one-pixel
    // image serves as the target.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TCanvas canvas(painter);
    canvas.setFont(font());
    m_lineheight = std::max(TCanvasHelper::getTextHeight(canvas), imageH);
    int32_t maxW = 0, h = pulldownLineGap;
    // The selected row is painted bold, so widths are taken in bold; otherwise a caption could
    // outgrow the pulldown once highlighted.
    canvas.setFontStyle(fsBold);
    for (int32_t i = 0; m_menu != nullptr && i < m_menu->childcount(); ++i) {
        const TMenuBarViewEntry* child = m_menu->getChild(i);
        if (!child->visible)
            continue;
        int32_t w = TCanvasHelper::getTextWidth(canvas, child->text);
        if (child->shortcut != 0)
            w += pulldownGap + TCanvasHelper::getTextWidth(canvas, shortCutText(child->shortcut));
        if (child->hasChilds())
            w += 2 * pulldownGap;
        maxW = std::max(maxW, w);
        h += m_lineheight + pulldownLineGap + (child->spaceafter ? pulldownGap : 0);
    }
    int32_t w = maxW + 2 * pulldownMargin + pulldownImageIndent + pulldownTextIndent + imageW;
    h += 2 * pulldownLineGap;
    const QWidget* owner = parentWidget();
    const int32_t ownerW = owner != nullptr ? owner->width() : w,
                  ownerH = owner != nullptr ? owner->height() : h;
    // The outer max wins when the pulldown is larger than its parent: it then starts at 0 and
    // setGeometry cuts it. For a width of 136 in a parent of 800, a wish for x = 700 becomes 664.
    const int32_t x = std::max(0, std::min(Ax, ownerW - w));
    const int32_t y = std::max(0, std::min(Ay, ownerH - h));
    // The topper width is kept only if the pulldown stayed at the requested x; a shifted one gets
    // 0.
    m_topperWidth = x == Ax ? AtopperWidth : 0;
    setGeometry(x, y, std::min(w, ownerW - x), std::min(h, ownerH - y));
}

const TMenuPullDownViewOwnActionRegion* TMenuPullDownViewOwn::hitTest(int32_t Ax, int32_t Ay) const {
    return hitRegion(m_regions, Ax, Ay);
}

void TMenuPullDownViewOwn::Paint() {
    TCanvas& canvas = Canvas();
    const int32_t w = width(), h = height();
    TCanvasHelper::clear(canvas, TRect{0, 0, w, h}, backcolor == -1 ? schemeMenuBack : backcolor);
    TCanvasHelper::drawRectangle(canvas, TRect{0, 0, w - 1, h - 1},
                                 m_popup ? schemePulldownFrameAlt : schemePulldownFrame);
    // Regions are rebuilt on each paint so that they match the current scroll offset. Hit testing
    // therefore answers from the last painted state.
    m_regions.clear();
    if (m_menu == nullptr)
        return;
    const int32_t imageH = images != nullptr ? images->getSize() : 0;
    const int32_t left = pulldownMargin, right = w - pulldownMargin;
    int32_t y = 2 * pulldownLineGap - m_offset;
    const int32_t textDY = (m_lineheight - TCanvasHelper::getTextHeight(canvas)) / 2;
    const int32_t imageDY = (m_lineheight - imageH) / 2;
    for (int32_t i = 0; i < m_menu->childcount(); ++i) {
        TMenuBarViewEntry* child = m_menu->getChild(i);
        if (child->visible) {
            paintItem(*child, TRect{left, y, right, y + m_lineheight}, textDY, imageDY);
            y += m_lineheight + pulldownLineGap + (child->spaceafter ? pulldownGap : 0);
        }
        // Here y is the top of the next row. The extra line gap that init adds keeps a list that
        // fits from getting the bottom band: with a height of 42, two rows end at y = 40, which is
        // not above 42 - 2. In a pulldown cut shorter, the band marks hidden rows and the loop
        // stops.
        if (y > h - pulldownLineGap) {
            for (int32_t line = h - 1; line >= h - 4; --line)
                TCanvasHelper::drawLineY(canvas, line, 0, w - 1, schemeHotBack);
            break;
        }
    }
    // The matching band at the top shows that rows are scrolled out above; it is drawn last so
    // that it covers the rows.
    if (m_offset > 0)
        for (int32_t line = 1; line <= 4; ++line)
            TCanvasHelper::drawLineY(canvas, line, 0, w - 1, schemeHotBack);
}

void TMenuPullDownViewOwn::paintItem(TMenuBarViewEntry& Aentry, const TRect& Arect, int32_t AtextDY,
                                     int32_t AimageDY) {
    TCanvas& canvas = Canvas();
    TColor text;
    if (&Aentry == m_select) {
        canvas.setFontStyle(fsBold);
        text = m_hot ? schemeSelectText : schemeHotText;
        TCanvasHelper::clear(canvas, Arect, m_hot ? schemeSelectBack : schemeHotBack);
    } else {
        canvas.setFontStyle(0);
        TCanvasHelper::clear(canvas, Arect, Aentry.getBackColor());
        // Disabled wins over the popup colour, which wins over the entry's own font colour.
        text = !Aentry.enable ? schemeMenuTextDisabled : m_popup ? schemePulldownText : Aentry.getFontColor();
    }
    const int32_t imageW = images != nullptr ? images->getSize() : 0;
    // An index of -1 or one past the list draws no image, yet the caption below still leaves room
    // for one, so captions line up in a column.
    if (images != nullptr && Aentry.imageindex >= 0 && Aentry.imageindex < images->getCount()) {
        const QImage& image = images->getImage(Aentry.imageindex);
        const int32_t ix = Arect.Left + pulldownImageIndent, iy = Arect.Top + AimageDY;
        if (!Aentry.enable) {
            drawBitmapGrey(canvas, ix, iy, image, fromQColor(QColor::fromRgba(image.pixel(0, 0))));
        } else {
            // The marked background lies behind the image only, one pixel beyond it above and
            // below. It is left out on the selected row, where it would cover the highlight.
            if (Aentry.down && &Aentry != m_select)
                TCanvasHelper::clear(canvas,
                                     TRect{Arect.Left, iy - 1, Arect.Left + 2 * pulldownImageIndent + imageW,
                                           iy + images->getSize() + 1},
                                     schemeMenuDownBack);
            canvas.painter().drawImage(ix, iy, image);
        }
    }
    TCanvasHelper::drawText(canvas, Arect, Arect.Left + pulldownImageIndent + pulldownTextIndent + imageW,
                            Arect.Top + AtextDY, Aentry.text, text);
    // Shortcut text and arrow share the right edge, so an entry with a shortcut shows no arrow
    // even if it has children.
    if (Aentry.shortcut == 0) {
        if (Aentry.hasChilds()) {
            const int32_t mid = (Arect.Top + Arect.Bottom) / 2, tip = Arect.Right - pulldownMargin;
            canvas.m_penColor = canvas.m_brushColor = text;
            canvas.m_brushStyle = TBrushStyle::bsSolid;
            canvas.polygon({{tip, mid}, {tip - 4, mid + 4}, {tip - 4, mid - 4}});
        }
    } else {
        canvas.setFontStyle(0);
        TCanvasHelper::drawTextRight(canvas, Arect, Arect.Right - pulldownMargin, Arect.Top + AtextDY,
                                     shortCutText(Aentry.shortcut), text);
    }
    // A disabled entry gets no region, which is what keeps it from being highlighted or chosen.
    if (Aentry.enable)
        m_regions.push_back({Arect, &Aentry, Aentry.hasEnableChildren() ? 2 : 3});
}

// Brings selection and pressed state in line with the pointer and repaints only when one of them
// changes. m_hot means that the left button is down over the selected entry.
void TMenuPullDownViewOwn::track(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    const TMenuPullDownViewOwnActionRegion* region = hitTest(at.x(), at.y());
    const bool pressed = (Aevent->buttons() & Qt::LeftButton) != 0;
    if (region == nullptr) {
        if (m_select != nullptr) {
            m_select = nullptr;
            m_hot = false;
            update();
        }
    } else if (region->entry != m_select) {
        m_select = region->entry;
        m_hot = pressed;
        update();
    } else if (m_hot != pressed) {
        m_hot = pressed;
        update();
    }
}

void TMenuPullDownViewOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    track(Aevent);
    TEmptyPanelDoubleBuffered::mouseMoveEvent(Aevent);
}

void TMenuPullDownViewOwn::mousePressEvent(QMouseEvent* Aevent) {
    if (Aevent->button() == Qt::LeftButton)
        track(Aevent);
    TEmptyPanelDoubleBuffered::mousePressEvent(Aevent);
}

void TMenuPullDownViewOwn::mouseReleaseEvent(QMouseEvent* Aevent) {
    TEmptyPanelDoubleBuffered::mouseReleaseEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton || m_handler == nullptr)
        return;
    const QPoint at = Aevent->position().toPoint();
    if (const TMenuPullDownViewOwnActionRegion* region = hitTest(at.x(), at.y())) {
        // The found region lives in m_regions, which a repaint or Setmenu clears. The copy stays
        // valid whatever the handler sets off.
        const TMenuPullDownViewOwnActionRegion chosen = *region;
        // The origin lies two gaps inside the row's right edge, so a sub-menu overlaps its parent
        // a little. It is passed in global coordinates, which the popup handler maps back to its
        // owner window.
        m_handler->event(mapToGlobal(QPoint(chosen.rect.Right - 2 * pulldownGap, chosen.rect.Top)),
                         chosen.entry);
    }
}

void TMenuPullDownViewOwn::leaveEvent(QEvent* Aevent) {
    if (m_select != nullptr) {
        m_select = nullptr;
        m_hot = false;
        update();
    }
    TEmptyPanelDoubleBuffered::leaveEvent(Aevent);
}

void TMenuPullDownViewOwn::wheelEvent(QWheelEvent* Aevent) {
    if (m_menu == nullptr) {
        Aevent->ignore();
        return;
    }
    int32_t visibleCount = 0, gaps = 0;
    for (int32_t i = 0; i < m_menu->childcount(); ++i)
        if (m_menu->getChild(i)->visible) {
            ++visibleCount;
            gaps += m_menu->getChild(i)->spaceafter ? 1 : 0;
        }
    // The content height minus the widget height, thus the furthest useful scroll. Zero or less
    // means that everything fits and the wheel does nothing.
    const int32_t overflow =
        visibleCount * (m_lineheight + pulldownLineGap) + 2 * pulldownLineGap + pulldownGap * gaps - height();
    if (overflow > 0) {
        // A usual wheel notch is 120 units, so it moves the list 40 pixels. From offset 0 with an
        // overflow of 25, one notch down gives 40, clamped to 25.
        m_offset = std::max(0, std::min(m_offset - Aevent->angleDelta().y() / 3, overflow));
        update();
    }
    Aevent->accept();
}

// Deletion is deferred because a click handler of a pulldown can lead here while still running.
// Until then the widget must not reach entries that may be freed first, hence the null menu.
void TMenuPullDowns::close(TMenuPullDownViewOwn* Apulldown) {
    Apulldown->hide();
    Apulldown->Setmenu(nullptr);
    Apulldown->deleteLater();
}

// An entry that is null or has no owner closes nothing.
void TMenuPullDowns::tryClose(const TMenuBarViewEntry* Aentry) {
    const TMenuBarViewEntry* parent = Aentry != nullptr ? Aentry->owner() : nullptr;
    if (parent == nullptr)
        return;
    // Going backwards keeps the remaining indices valid after an erase; i is 1-based, the vector
    // position is i - 1.
    for (int32_t i = getCount(); i >= 1; --i) {
        TMenuPullDownViewOwn* pulldown = get(i);
        if (parent->contains(pulldown->menu(), true)) {
            close(pulldown);
            m_pulldowns.erase(m_pulldowns.begin() + (i - 1));
        }
    }
}

void TMenuPullDowns::closeAll() {
    for (TMenuPullDownViewOwn* pulldown : m_pulldowns)
        close(pulldown);
    m_pulldowns.clear();
}

// Widgets nested inside a pulldown count as part of it.
bool TMenuPullDowns::contains(const QWidget* Awidget) const {
    for (const TMenuPullDownViewOwn* pulldown : m_pulldowns)
        if (Awidget == pulldown || pulldown->isAncestorOf(Awidget))
            return true;
    return false;
}

// An entry with children opens its pulldown and leaves the popup running. Any other entry is
// recorded before finishing; a popup finished by other means keeps a null entry, which popup
// answers as 0.
void TMenuHandlerPopup::event(const QPoint& Aorigin, const TMenuBarViewEntry* Aentry) {
    auto* entry = const_cast<TMenuBarViewEntry*>(Aentry);
    if (entry->hasChilds()) {
        const QPoint at = m_popup->owner()->mapFromGlobal(Aorigin);
        m_popup->createPulldown(at.x(), at.y(), 0, entry);
        return;
    }
    m_entry = entry;
    finish();
}

// Ends the popup at a mouse button pressed or released outside its pulldowns, and at Escape;
// the click still reaches its target. The release of a button held while the popup opened
// ends the click that opened it (a right click opens its menu on the press), not the popup.
class TPopup::TClickFilter final : public QObject {
public:
    explicit TClickFilter(TPopup& Apopup) : m_popup(Apopup) {}
    // The buttons held now are released without ending the popup.
    void holdButtons() { m_held = QGuiApplication::mouseButtons(); }
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override {
        const QEvent::Type type = Aevent->type();
        // Escape is swallowed, so it does not also act on the form behind. With no popup open it
        // passes through.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(Aevent)->key() == Qt::Key_Escape &&
            isPopupOpen()) {
            m_popup.m_menuhandler->finish();
            return true;
        }
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        const auto button = static_cast<QMouseEvent*>(Aevent)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
            return false;
        // The release passes every parent of its widget; only a new press ends the hold.
        if (type == QEvent::MouseButtonRelease && (m_held & button) != 0)
            return false;
        // A new press clears its button's hold, so the release that follows counts again. After a
        // right click opened the menu, that click's own release is ignored, but the next right
        // press and release are both checked.
        m_held &= ~button;
        // An application-wide filter also sees events sent to objects that are not widgets, such
        // as the native window; these say nothing about which widget was hit and are passed over.
        const auto* widget = qobject_cast<QWidget*>(Awatched);
        if (widget != nullptr && !m_popup.m_pulldownmenus.contains(widget))
            m_popup.m_menuhandler->finish();
        return false;
    }

private:
    TPopup& m_popup;
    Qt::MouseButtons m_held;
};

TPopup::TPopup(QWidget* Aowner)
    : m_owner(Aowner->window()), m_menu(std::make_unique<TMenuBarViewEntry>(0, -1, "", "", 0, 0, false)),
      m_menuhandler(std::make_unique<TMenuHandlerPopup>(this)),
      m_filter(std::make_unique<TClickFilter>(*this)) {
    qApp->installEventFilter(m_filter.get());
}

// The pulldowns are closed while the entry tree still exists, since members are destroyed only
// after this body.
TPopup::~TPopup() {
    qApp->removeEventFilter(m_filter.get());
    m_pulldownmenus.closeAll();
}

// The parent takes ownership of the new entry; the returned pointer can serve as Aowner for a
// sub-menu and lives as long as the tree.
TMenuBarViewEntry* TPopup::addCommand(const std::string& Atext, int32_t Acommand, int32_t Aimageindex,
                                      TShortCut Ashortcut, bool Aenable, TMenuBarViewEntry* Aowner) {
    auto entry = std::make_unique<TMenuBarViewEntry>(Acommand, Aimageindex, Atext, "", Ashortcut, 0, false);
    entry->enable = Aenable;
    return (Aowner != nullptr ? Aowner : m_menu.get())->addChild(std::move(entry));
}

TMenuBarViewEntry* TPopup::addMultiCommand(const std::string& Atext, int32_t Acommand, int32_t Aimageindex,
                                           TShortCut Ashortcut, bool Aenable, TMenuBarViewEntry* Aowner) {
    TMenuBarViewEntry* entry = addCommand(Atext, Acommand, Aimageindex, Ashortcut, Aenable, Aowner);
    entry->multicommand = true;
    return entry;
}

void TPopup::addSpace() {
    addSpace(m_menu.get());
}

// A gap is a flag on the last child, not an entry of its own: on an empty menu the call does
// nothing, and repeating it adds no second gap.
void TPopup::addSpace(TMenuBarViewEntry* Amenu) {
    if (Amenu->hasChilds())
        Amenu->getLastChild()->spaceafter = true;
}

// Images, font and menu are set before init, which measures with them, and the widget is shown
// only once it has its final place. An owner window that is not a TForm_ leaves the images null.
TMenuPullDownViewOwn* TPopup::createPulldown(int32_t Ax, int32_t Ay, int32_t AtopperWidth,
                                             TMenuBarViewEntry* Aentry) {
    m_pulldownmenus.tryClose(Aentry);
    auto* pulldown = new TMenuPullDownViewOwn(m_owner, m_menuhandler.get(), false);
    if (const auto* form = dynamic_cast<const TForm_*>(m_owner))
        pulldown->images = form->popupImages;
    pulldown->setFont(m_owner->font());
    pulldown->backcolor = Aentry->getBackColor();
    pulldown->Setmenu(Aentry);
    pulldown->init(Ax, Ay, AtopperWidth);
    pulldown->raise();
    pulldown->show();
    m_pulldownmenus.add(pulldown);
    return pulldown;
}

void TPopup::deletePullDown() {
    m_pulldownmenus.closeAll();
}

int32_t TPopup::popup(const QPoint& Apoint, TMenuBarViewEntry*& Aselected) {
    if (isPopup())
        return 0;
    setPopupOpen(true);
    // Taken before the pulldown opens, so that the button that called up the menu is known as held
    // when its release arrives.
    m_filter->holdButtons();
    // Shifting by 4 pixels puts the pointer just inside the pulldown's corner: a click at (100,
    // 50) in the window opens it at (96, 46).
    const QPoint at = m_owner->mapFromGlobal(Apoint) - QPoint(4, 4);
    createPulldown(at.x(), at.y(), 0, m_menu.get());
    while (!m_menuhandler->isFinished()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // During shutdown no choice may come any more, so the loop is ended here rather than
        // waiting for one.
        if (QCoreApplication::closingDown())
            m_menuhandler->finish();
    }
    // The entry belongs to the popup's tree, not to a pulldown, so it outlasts deletePullDown and
    // stays usable until the TPopup is destroyed.
    Aselected = m_menuhandler->entry();
    const int32_t result = Aselected != nullptr ? Aselected->command() : 0;
    deletePullDown();
    setPopupOpen(false);
    return result;
}

int32_t TPopup::popup(const QPoint& Apoint) {
    TMenuBarViewEntry* selected = nullptr;
    return popup(Apoint, selected);
}

} // namespace vx
