/*
 * Paints the top level of a menu tree as a bar and turns mouse input and shortcuts into pulldowns
 * or onMenuclick calls. Paint rebuilds m_regions, and the mouse handlers find entries through
 * these areas alone, so a bar that has not been painted yet reacts to no entry. track keeps the
 * entry under the mouse in m_select and the pressed state in m_hot; a press opens or closes
 * pulldowns, a release carries out entries without enabled sub-entries. Choices made in a pulldown
 * come back through TMenuHandlerMenuBar. Pulldowns belong to the form but point into m_menu, so
 * they must close before the menu goes.
 */
#include "ui/UMenuBarViewOwn.h"

#include "ui/UCanvasHelper.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TMenuHandlerMenuBar, TMenuHandlerInterface)

namespace {

// Rounds halves to the even neighbour, as the widths of a shrunk bar are rounded.
int32_t roundEven(double Avalue) {
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(Avalue));
}

} // namespace

void TMenuHandlerMenuBar::event(const QPoint& Aorigin, const TMenuBarViewEntry* Aentry) {
    auto* entry = const_cast<TMenuBarViewEntry*>(Aentry);
    if (entry->hasChilds()) {
        // Pulldowns are children of the window, so the global point is converted to window
        // coordinates. The width 0 says that there is no bar entry above the sub-menu.
        const QPoint at = m_menubar->window()->mapFromGlobal(Aorigin);
        m_menubar->createPulldown(at.x(), at.y(), 0, entry);
        return;
    }
    // The pulldowns close before the click is raised, so the callback runs with no menu open. The
    // entry outlives them, as it belongs to the bar's menu.
    m_menubar->deletePullDown();
    m_menubar->event(entry);
}

TMenuBarViewOwn::TMenuBarViewOwn(QWidget* Aowner)
    : TMouseWheelPanel(Aowner), m_menu(std::make_unique<TMenuBarViewEntry>(0, -1, "Menu", "", 0, 0, false)),
      m_menuhandler(std::make_unique<TMenuHandlerMenuBar>(this)), m_space(TForm_::apGetDPIScaled(3)) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // select nothing.
    setMouseTracking(true);
    // The bar needs the focus after a click, because losing it is what closes the pulldowns in
    // focusOutEvent.
    setFocusPolicy(Qt::ClickFocus);
    // The entries keep a small distance from both ends.
    const int32_t margin = TForm_::apGetDPIScaled(3);
    setContentsMargins(margin, 0, margin, 0);
}

TMenuBarViewOwn::~TMenuBarViewOwn() {
    // The timer may hold callbacks from track that capture this, so it must let go of the bar
    // first.
    THighlightTimerOwn::reset(this);
    // Open pulldowns live on the form and point into this menu.
    m_pulldownmenus.closeAll();
}

bool TMenuBarViewOwn::isOpen(const TMenuBarViewEntry* Aentry) const {
    // The list of pulldowns counts from 1. Entries are compared by address, since a command can
    // occur more than once.
    for (int32_t i = 1; i <= m_pulldownmenus.getCount(); ++i)
        if (m_pulldownmenus.get(i)->menu() == Aentry)
            return true;
    return false;
}

bool TMenuBarViewOwn::hasImage(const TMenuBarViewEntry& Aentry) const {
    // An index outside the list counts as no image, which keeps getImage within its range.
    return images != nullptr && Aentry.imageindex >= 0 && Aentry.imageindex < images->getCount();
}

TFontStyles TMenuBarViewOwn::itemStyle(const TMenuBarViewEntry& Aentry) const {
    // Measuring and painting both take the style from here, so the width fits the caption as
    // drawn. Bold replaces the entry's own style, so an italic entry loses its italics while it is
    // marked.
    return &Aentry == m_select || isOpen(&Aentry) || Aentry.down ? fsBold : Aentry.style;
}

int32_t TMenuBarViewOwn::itemWidth(const TMenuBarViewEntry& Aentry, double Ascale,
                                   int32_t& AtextOffset) const {
    QFont font = this->font();
    const TFontStyles style = itemStyle(Aentry);
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    const int32_t captionWidth = QFontMetrics(font).horizontalAdvance(QString::fromStdString(Aentry.text));
    int32_t width;
    // With m_space 3, a 16 pixel image and a caption of 30: both together give offset 22 and width
    // 55, the image alone 22, the caption alone offset 6 and width 42.
    if (hasImage(Aentry) && !Aentry.text.empty()) {
        AtextOffset = images->getSize() + 2 * m_space;
        width = captionWidth + AtextOffset + m_space;
    } else if (hasImage(Aentry)) {
        AtextOffset = 0;
        width = images->getSize() + 2 * m_space;
    } else {
        AtextOffset = 2 * m_space;
        width = captionWidth + 4 * m_space;
    }
    // The scale applies to the width but not to AtextOffset: 55 at scale 0.5 is 27.5 and becomes
    // 28.
    return roundEven(width * Ascale);
}

void TMenuBarViewOwn::Paint() {
    TCanvas& canvas = Canvas();
    TCanvasHelper::clear(canvas, TRect{0, 0, width(), height()}, schemeMenuBack);
    // Cleared before the return below, so that a bar whose images were taken away keeps no old hit
    // areas.
    m_regions.clear();
    if (images == nullptr)
        return;
    const QMargins margins = contentsMargins();
    // The left margin equals m_space, so the first entry starts at 0 and its inner spacing serves
    // as the distance from the edge.
    int32_t left = margins.left() - m_space;
    int32_t right = width() - margins.right() - 1;
    const int32_t textY = (height() - canvas.textHeight("X")) / 2;
    const int32_t imageY = (height() - images->getSize()) / 2 + 1;

    std::vector<QWidget*> controls;
    // isVisibleTo asks whether the control would show together with the bar, so the layout also
    // holds while the form is not shown.
    for (QObject* object : children())
        if (auto* control = qobject_cast<QWidget*>(object); control != nullptr && control->isVisibleTo(this))
            controls.push_back(control);
    auto controlGap = [](const QWidget* Acontrol) { return getControlTag(Acontrol) == 1 ? 2 : 1; };
    int32_t controlsWidth = 0, needed = 0;
    for (const QWidget* control : controls)
        controlsWidth += controlGap(control) + control->width();
    int32_t textOffset = 0;
    for (int32_t i = 0; i < m_menu->childcount(); ++i) {
        const TMenuBarViewEntry& entry = *m_menu->getChild(i);
        if (entry.visible)
            needed += itemWidth(entry, 1.0, textOffset) + (entry.spacebefore ? m_space : 0) +
                      (entry.spaceafter ? m_space : 0);
    }
    // Only the entries shrink, so they share what the controls leave free.
    const int32_t available = right - left - controlsWidth;
    // With 150 pixels free and 300 needed the scale is 0.5. Controls wider than the bar make
    // available negative, and max turns that into 0. Entries and gaps are rounded one by one, so
    // their sum can differ slightly from the free room.
    const double scale = available < needed ? std::max(0.0, static_cast<double>(available) / needed) : 1.0;

    for (int32_t i = 0; i < m_menu->childcount(); ++i) {
        // This runs before the check for visible, so a control keeps its place even when the entry
        // of its tag is hidden.
        for (QWidget* control : controls)
            if (getControlTag(control) == i) {
                left += controlGap(control);
                control->move(left, control->y());
                left += control->width();
            }
        TMenuBarViewEntry& entry = *m_menu->getChild(i);
        if (!entry.visible)
            continue;
        // Bit 1 sends an entry to the right end. The first such entry lies outermost, later ones
        // line up to its left, and its gap before then lies on its right side.
        const bool fromRight = (entry.flags & 1) != 0;
        auto advance = [&](int32_t Adistance) {
            (fromRight ? right : left) += fromRight ? -Adistance : Adistance;
        };
        advance(entry.spacebefore ? roundEven(m_space * scale) : 0);
        const int32_t w = itemWidth(entry, scale, textOffset);
        const TRect rect =
            fromRight ? TRect{right - w, 0, right, height()} : TRect{left, 0, left + w, height()};
        paintItem(entry, rect, textOffset, textY, imageY);
        advance(w);
        advance(entry.spaceafter ? roundEven(m_space * scale) : 0);
    }
}

void TMenuBarViewOwn::paintItem(TMenuBarViewEntry& Aentry, const TRect& Arect, int32_t AtextOffset,
                                int32_t AtextY, int32_t AimageY) {
    TCanvas& canvas = Canvas();
    TColor text, fill;
    // The first state that applies wins: under the mouse, menu open, down, normal. Being disabled
    // changes the caption colour but not the fill.
    if (&Aentry == m_select) {
        text = m_hot ? schemeSelectText : schemeHotText;
        fill = m_hot ? schemeSelectBack : schemeHotBack;
    } else if (isOpen(&Aentry)) {
        text = schemeSelectText;
        fill = schemeSelectBack;
    } else if (Aentry.down) {
        text = Aentry.getFontColorDown();
        fill = Aentry.getBackColorDown();
    } else {
        text = Aentry.enable ? Aentry.getFontColor() : schemeMenuTextDisabled;
        fill = Aentry.getBackColor();
    }
    canvas.setFontStyle(itemStyle(Aentry));
    TCanvasHelper::clear(canvas, Arect, fill);
    if (hasImage(Aentry)) {
        const QImage& image = images->getImage(Aentry.imageindex);
        const int32_t x = Arect.Left + m_space;
        if (Aentry.enable)
            canvas.painter().drawImage(x, AimageY, image);
        else
            drawBitmapGrey(canvas, x, AimageY, image, fromQColor(QColor::fromRgba(image.pixel(0, 0))));
    }
    if (!Aentry.text.empty())
        TCanvasHelper::drawText(canvas, Arect, Arect.Left + AtextOffset, AtextY, Aentry.text, text);
    // Disabled entries get no area and are thus out of reach of the mouse. An entry whose
    // sub-entries are all disabled gets action 3 and is carried out itself.
    if (Aentry.enable)
        m_regions.push_back({Arect, &Aentry, Aentry.hasEnableChildren() ? 2 : 3});
}

// Answers from the last Paint. The result points into m_regions and is void after the next one, so
// callers copy the region before they open or close menus.
const TMenuBarViewOwnActionRegion* TMenuBarViewOwn::hitTest(int32_t Ax, int32_t Ay) const {
    return hitRegion(m_regions, Ax, Ay);
}

void TMenuBarViewOwn::clearSelection() {
    m_select = nullptr;
    m_hot = false;
    update();
}

void TMenuBarViewOwn::track(QPoint Apoint, bool AleftDown) {
    const TMenuBarViewOwnActionRegion* region = hitTest(Apoint.x(), Apoint.y());
    if (region == nullptr) {
        if (m_select != nullptr)
            clearSelection();
        THintWindowOwn::deleteHintWindowOwn();
        return;
    }
    // Still on the same entry: just the pressed look can change, while hint and pulldowns stay as
    // they are.
    if (region->entry == m_select) {
        if (m_hot != AleftDown) {
            m_hot = AleftDown;
            update();
        }
        return;
    }
    m_select = region->entry;
    m_hot = AleftDown;
    const TMenuBarViewOwnActionRegion chosen = *region;
    // With a menu open, moving along the bar switches to the menu under the mouse.
    if (m_pulldownmenus.getCount() > 0) {
        if (chosen.action == 2)
            createPulldown(chosen);
        else
            deletePullDown();
    }
    // An empty hint is passed on as well, so the hint of the entry before does not stay up.
    m_hintsc = chosen.entry->info.empty() ? std::string()
                                          : hintWithShortCut(chosen.entry->info, chosen.entry->shortcut);
    THintWindowOwn::showHintBelow(*this, chosen.rect, m_hintsc);
    THighlightTimerOwn::holdHighlight(
        this, [this](QPoint Aat) { return hitTest(Aat.x(), Aat.y()) != nullptr; },
        [this] { clearSelection(); });
    update();
}

void TMenuBarViewOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    track(Aevent->position().toPoint(), (Aevent->buttons() & Qt::LeftButton) != 0);
    TMouseWheelPanel::mouseMoveEvent(Aevent);
}

void TMenuBarViewOwn::mousePressEvent(QMouseEvent* Aevent) {
    TMouseWheelPanel::mousePressEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton)
        return;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint at = Aevent->position().toPoint();
    // track may already switch pulldowns here, so the area is looked up afresh afterwards.
    track(at, true);
    if (const TMenuBarViewOwnActionRegion* region = hitTest(at.x(), at.y())) {
        const TMenuBarViewOwnActionRegion chosen = *region;
        if (chosen.action != 2)
            deletePullDown();
        else if (!isOpen(chosen.entry))
            createPulldown(chosen);
        else if (m_up)
            deletePullDown(); // a second click on the open entry closes its menu
    }
    // The first press opens the menu and leaves m_up false, the release sets it, and the second
    // press then finds the entry open with m_up true and closes it.
    m_up = false;
}

void TMenuBarViewOwn::mouseReleaseEvent(QMouseEvent* Aevent) {
    TMouseWheelPanel::mouseReleaseEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton)
        return;
    m_up = true;
    const QPoint at = Aevent->position().toPoint();
    const TMenuBarViewOwnActionRegion* region = hitTest(at.x(), at.y());
    // Entries with action 2 were dealt with on the press. What counts is the entry under the mouse
    // at the release, even if the press hit another one.
    if (region == nullptr || region->action != 3)
        return;
    // Taken out of the region first, as the calls below can lead to a repaint that rebuilds
    // m_regions. The callback comes last, when the bar is back at rest.
    TMenuBarViewEntry* entry = region->entry;
    deletePullDown();
    THighlightTimerOwn::reset(this);
    clearSelection();
    event(entry);
}

void TMenuBarViewOwn::leaveEvent(QEvent* Aevent) {
    TMouseWheelPanel::leaveEvent(Aevent);
    // Open pulldowns stay when the mouse leaves, as it has to cross over to them.
    if (m_select != nullptr) {
        THighlightTimerOwn::reset(this);
        clearSelection();
    }
    THintWindowOwn::deleteHintWindowOwn();
}

void TMenuBarViewOwn::focusOutEvent(QFocusEvent* Aevent) {
    deletePullDown();
    TMouseWheelPanel::focusOutEvent(Aevent);
}

void TMenuBarViewOwn::createPulldown(const TMenuBarViewOwnActionRegion& Aregion) {
    // A bar at (10, 5) with height 24 and an entry at its left end gives the window point (10,
    // 29).
    const QPoint at = mapTo(window(), QPoint(Aregion.rect.Left, Aregion.rect.Bottom));
    createPulldown(at.x(), at.y(), Aregion.rect.width(), Aregion.entry);
}

void TMenuBarViewOwn::createPulldown(int32_t Ax, int32_t Ay, int32_t AtopperWidth,
                                     TMenuBarViewEntry* Aentry) {
    // Makes room on this level but keeps the pulldown that Aentry itself sits in, so a sub-menu
    // opens as the second one.
    tryClose(Aentry);
    auto* pulldown = new TMenuPullDownViewOwn(window(), m_menuhandler.get(), false);
    pulldown->images = images;
    pulldown->setFont(font());
    pulldown->backcolor = Aentry->getBackColor();
    pulldown->Setmenu(Aentry);
    pulldown->init(Ax, Ay, AtopperWidth);
    pulldown->raise();
    pulldown->show();
    // Once in the list the pulldown is found by isOpen and closed by closeAll and tryClose.
    m_pulldownmenus.add(pulldown);
    update();
}

void TMenuBarViewOwn::deletePullDown() {
    // The repaint takes the mark off the entry whose menu was open.
    m_pulldownmenus.closeAll();
    update();
}

void TMenuBarViewOwn::tryClose(const TMenuBarViewEntry* Aentry) {
    m_pulldownmenus.tryClose(Aentry);
    update();
}

bool TMenuBarViewOwn::tryIsEnable(int32_t Acommand) const {
    // hasCommand comes first, so an unknown command gives false whatever isEnable would answer.
    return m_menu->hasCommand(Acommand) && m_menu->isEnable(Acommand);
}

bool TMenuBarViewOwn::tryIsVisible(int32_t Acommand) const {
    return m_menu->hasCommand(Acommand) && m_menu->isVisible(Acommand);
}

bool TMenuBarViewOwn::tryIsDown(int32_t Acommand) const {
    return m_menu->hasCommand(Acommand) && m_menu->isDown(Acommand);
}

void TMenuBarViewOwn::changed(bool Achanged) {
    if (!Achanged)
        return;
    update();
    // Open pulldowns show the flags too.
    for (int32_t i = 1; i <= m_pulldownmenus.getCount(); ++i)
        m_pulldownmenus.get(i)->update();
}

void TMenuBarViewOwn::trySetEnable(int32_t Acommand, bool Aonoff, bool Arecursive) {
    // Set by the menu when a flag takes a new value. An unknown command or an unchanged flag
    // leaves it false, and nothing is repainted.
    bool flagChanged = false;
    m_menu->setEnable(Acommand, Aonoff, Arecursive, flagChanged);
    changed(flagChanged);
}

void TMenuBarViewOwn::trySetVisible(int32_t Acommand, bool Aonoff, bool Arecursive) {
    bool flagChanged = false;
    m_menu->setVisible(Acommand, Aonoff, Arecursive, flagChanged);
    changed(flagChanged);
}

void TMenuBarViewOwn::trySetDown(int32_t Acommand, bool Aonoff, bool Arecursive) {
    bool flagChanged = false;
    m_menu->setDown(Acommand, Aonoff, Arecursive, flagChanged);
    changed(flagChanged);
}

bool TMenuBarViewOwn::isShortCut(uint16_t Ashortcut) {
    // Asks whether the bar is hidden within its window, not whether the window is shown.
    if (!isVisibleTo(window()) || !isEnabled())
        return false;
    const int32_t command = m_menu->getShortCutCommand(Ashortcut);
    // 0 means that no entry answers, and false then tells the caller that the key was not used.
    if (command <= 0)
        return false;
    event(command);
    return true;
}

void TMenuBarViewOwn::event(TMenuBarViewEntry* Aentry) {
    if (onMenuclick)
        onMenuclick(Aentry, Aentry->command(), Aentry);
}

void TMenuBarViewOwn::event(int32_t Acommand) {
    // A shortcut yields just a command, which several entries may share, so no entry is passed on.
    if (onMenuclick)
        onMenuclick(this, Acommand, nullptr);
}

} // namespace vx
