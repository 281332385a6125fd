/*
 * Draws a bar of buttons and spaces and turns mouse clicks and shortcuts into command numbers for
 * OnButtonclick. Entries compute their width when they are added; Paint then lays them out from
 * both ends of the bar and records a hit region for each enabled one. The mouse handlers look only
 * at these regions, so what can be highlighted or clicked is what the last Paint recorded. The bar
 * keeps plain pointers to entries in its selection and regions, which is why an entry must be
 * forgotten there before it is deleted. Entry indices run from 1 to maxind().
 */
#include "ui/UButtonBarOwn.h"

#include "ui/UCanvasHelper.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TButtonBarViewEntryInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TButtonBarViewEntrySpace, TButtonBarViewEntryInterface)
VX_REGISTER_ABSTRACT_CLASS(TButtonBarViewEntryButton, TButtonBarViewEntryInterface)
VX_REGISTER_ABSTRACT_CLASS(TButtonBarViewEntries, TDBObjectBase)

TButtonBarViewEntryInterface::TButtonBarViewEntryInterface(int32_t Acommand, std::string Ahint,
                                                           TShortCut Ashortcut, int32_t Aflags)
    : hint(std::move(Ahint)), shortcut(Ashortcut), flags(Aflags), m_command(Acommand) {}

// Places the entry at the right or left end of the free space and paints nothing. In a space from
// 3 to 200, a width of 20 gives 3 to 23 from the left or 180 to 200 from the right. Aspace is left
// as it is; Paint shrinks it afterwards.
void TButtonBarViewEntryInterface::draw(TCanvas&, bool, bool, TRect& Aspace, TRect& Arect) {
    Arect.Top = Aspace.Top;
    Arect.Bottom = Aspace.Bottom;
    if (fromRight()) {
        Arect.Right = Aspace.Right;
        Arect.Left = Aspace.Right - m_width;
    } else {
        Arect.Left = Aspace.Left;
        Arect.Right = Aspace.Left + m_width;
    }
}

void TButtonBarViewEntrySpace::calcWidth() {
    m_width = TForm_::apGetDPIScaled(12);
}

TButtonBarViewEntryButton::TButtonBarViewEntryButton(int32_t Acommand, int32_t Aimageindex, std::string Ahint,
                                                     std::string Acaption, std::string Ainfo,
                                                     TShortCut Ashortcut, int32_t Agroup, int32_t Aflags)
    : TButtonBarViewEntryInterface(Acommand, std::move(Ahint), Ashortcut, Aflags), imageindex(Aimageindex),
      group(Agroup), caption(std::move(Acaption)), info(std::move(Ainfo)),
      m_space(TForm_::apGetDPIScaled(3)) {}

// False before the entry is added, since the image list is reached through the owning bar.
bool TButtonBarViewEntryButton::hasImage() const {
    const TImageList* images = entries() != nullptr ? entries()->component()->Images() : nullptr;
    return images != nullptr && imageindex >= 0 && imageindex < images->getCount();
}

// Pressing a button releases the others of its group; a negative group stands alone. The nested
// calls pass false and return at once, so they go no deeper. Nothing is repainted here; trySetDown
// does that.
void TButtonBarViewEntryButton::Setdown(bool Avalue) {
    m_down = Avalue;
    if (!Avalue || group < 0 || entries() == nullptr)
        return;
    for (int32_t i = 1; i <= entries()->maxind(); ++i) {
        auto* other = dynamic_cast<TButtonBarViewEntryButton*>(entries()->getButtonInd(i));
        if (other != nullptr && other != this && other->group == group)
            other->Setdown(false);
    }
}

// With a space of 3, an image of 16 and a caption 40 wide the result is 16 + 6 + 40 + 3 = 65,
// without the image 3 + 40 + 3 = 46. The width is stored, so a change of caption, style or image
// shows in the layout only after another call.
void TButtonBarViewEntryButton::calcWidth() {
    if (entries() == nullptr)
        return;
    const TButtonBarOwn& bar = *entries()->component();
    m_width = hasImage() ? bar.Images()->getSize() + 2 * m_space : m_space;
    if (!caption.empty()) {
        // Measured in the caption's own style, so that a bold caption is not cut.
        QFont font = bar.font();
        font.setBold((style & fsBold) != 0);
        font.setItalic((style & fsItalic) != 0);
        m_width += QFontMetrics(font).horizontalAdvance(QString::fromStdString(caption)) + m_space;
    }
}

void TButtonBarViewEntryButton::draw(TCanvas& Acanvas, bool Ahot, bool AisSelected, TRect& Aspace,
                                     TRect& Arect) {
    // The rectangle is set even when nothing is painted below, because Paint needs it for the
    // layout and the hit region.
    TButtonBarViewEntryInterface::draw(Acanvas, Ahot, AisSelected, Aspace, Arect);
    if (imageindex < 0 && caption.empty())
        return;
    const TButtonBarOwn& bar = *entries()->component();
    const TColor text = !AisSelected ? schemeText : Ahot ? schemeHotText : schemeSelectText;
    // One background wins: the highlight over the pressed state, and that over the entry's own
    // colour. A negative colour leaves the bar's background.
    if (AisSelected)
        TCanvasHelper::clear(Acanvas, Arect, Ahot ? schemeHotBack : schemeSelectBack);
    else if (m_down)
        TCanvasHelper::clear(Acanvas, Arect, bar.dark() ? schemeMenuDownBack : schemeFaceShade);
    else if (color >= 0)
        TCanvasHelper::clear(Acanvas, Arect, color);
    int32_t x = Arect.Left + m_space;
    if (hasImage()) {
        const QImage& image = bar.Images()->getImage(imageindex);
        const int32_t y = (Arect.Top + Arect.Bottom - image.height()) / 2;
        // A disabled image is drawn grey and one pixel lower, with its top left pixel passed as a
        // colour.
        if (enable)
            Acanvas.painter().drawImage(x, y, image);
        else
            drawBitmapGrey(Acanvas, x, y + 1, image, fromQColor(QColor::fromRgba(image.pixel(0, 0))));
        x += image.width() + m_space;
    }
    if (!caption.empty()) {
        // The style is set before the text height is measured. The height of a fixed letter keeps
        // captions of one style on the same line, whatever letters they contain.
        Acanvas.setFontStyle(style);
        TCanvasHelper::drawText(Acanvas, x, (Arect.Top + Arect.Bottom - Acanvas.textHeight("X")) / 2, caption,
                                text);
    }
    TCanvasHelper::setBrushStyle(Acanvas, TBrushStyle::bsSolid);
}

TButtonBarViewEntries::TButtonBarViewEntries(TButtonBarOwn* Acomponent)
    : TDBObjectBase(32), m_component(Acomponent) {}

// Spaces carry command -1, so shortCutSave, which takes positive commands only, passes them over.
int32_t TButtonBarViewEntries::add() {
    return add(std::make_unique<TButtonBarViewEntrySpace>(-1, "", 0, 0));
}

int32_t TButtonBarViewEntries::addSpaceRight() {
    return add(std::make_unique<TButtonBarViewEntrySpace>(-1, "", 0, 1));
}

// The owner is set first, because a button's calcWidth does nothing without it. The list takes
// over the released pointer.
int32_t TButtonBarViewEntries::add(std::unique_ptr<TButtonBarViewEntryInterface> Abutton) {
    Abutton->m_entries = this;
    Abutton->calcWidth();
    return TDBObjectBase::add(Abutton.release());
}

// Removes the first entry with this command only. The bar drops its pointers to the entry before
// the object goes; the other order would leave them dangling.
bool TButtonBarViewEntries::deleteCommand(int32_t Acommand) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getButtonInd(i)->command() == Acommand) {
            m_component->forgetEntry(getButtonInd(i));
            deleteObject(i, true);
            return true;
        }
    return false;
}

int32_t TButtonBarViewEntries::getButtonWidth(bool AvisibleOnly) const {
    int32_t width = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (!AvisibleOnly || getButtonInd(i)->visible)
            width += getButtonInd(i)->width();
    return width;
}

TButtonBarViewEntryInterface* TButtonBarViewEntries::search(int32_t Acommand) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getButtonInd(i)->command() == Acommand)
            return getButtonInd(i);
    return nullptr;
}

// Releases the whole group, whereas Setdown(true) keeps one button pressed. The caller has to
// repaint.
void TButtonBarViewEntries::releaseGroupDown(int32_t Agroup) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (auto* button = dynamic_cast<TButtonBarViewEntryButton*>(getButtonInd(i));
            button != nullptr && button->group == Agroup)
            button->Setdown(false);
}

// Answers the first enabled entry with this shortcut, or 0 for none. A hidden entry takes part
// only if its flag 2 is set.
int32_t TButtonBarViewEntries::getShortCutCommand(TShortCut Ashortcut) const {
    // Entries without a shortcut must not answer a key that has none.
    if (Ashortcut == 0)
        return 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TButtonBarViewEntryInterface* entry = getButtonInd(i);
        if (entry->shortcut == Ashortcut && entry->enable && (entry->visible || (entry->flags & 2) != 0))
            return entry->command();
    }
    return 0;
}

void TButtonBarViewEntries::shortCutSave(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TButtonBarViewEntryInterface* entry = getButtonInd(i);
        if (entry->command() > 0)
            Amanager.saveShortCut(Axmltag, "button", entry->command(), entry->shortcut, entry->getInfo());
    }
}

void TButtonBarViewEntries::shortCutLoad(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TButtonBarViewEntryInterface* entry = getButtonInd(i);
        // Starts from the current shortcut, which stays in force when the manager reports nothing
        // loaded.
        TShortCut value = entry->shortcut;
        if (Amanager.loadShortCut(Axmltag, "button", entry->command(), value))
            entry->shortcut = value;
    }
}

TButtonBarOwn::TButtonBarOwn(QWidget* Aowner) : TEmptyPanelDoubleBuffered(Aowner), m_buttons(this) {
    // Without tracking, Qt reports moves only while a button is held, and hovering would highlight
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The entries keep a small distance from both ends.
    const int32_t margin = TForm_::apGetDPIScaled(3);
    setContentsMargins(margin, 0, margin, 0);
}

TButtonBarOwn::~TButtonBarOwn() {
    // The callbacks passed to holdHighlight capture this bar, so the timer is reset before the bar
    // is gone.
    THighlightTimerOwn::reset(this);
}

// Keeps the pointer, not a copy, so the list must outlive its use here. Image size is part of a
// button's width, hence the new measurement.
void TButtonBarOwn::SetImages(const TImageList* Aimages) {
    m_images = Aimages;
    for (int32_t i = 1; i <= m_buttons.maxind(); ++i)
        m_buttons.getButtonInd(i)->calcWidth();
    update();
}

void TButtonBarOwn::changeEvent(QEvent* Aevent) {
    TEmptyPanelDoubleBuffered::changeEvent(Aevent);
    // Captions are measured in the bar's font; setting the same images again recomputes every
    // width.
    if (Aevent->type() == QEvent::FontChange)
        SetImages(m_images);
}

// Clears each pointer to Aentry that the bar holds, in the selection and in the hit regions. It
// must run while the entry still exists.
void TButtonBarOwn::forgetEntry(const TButtonBarViewEntryInterface* Aentry) {
    if (m_selected == Aentry)
        clearSelection();
    std::erase_if(m_regions,
                  [&](const TButtonBarViewOwnActionRegion& Aregion) { return Aregion.button == Aentry; });
    update();
}

const TButtonBarViewOwnActionRegion* TButtonBarOwn::hitTest(int32_t Ax, int32_t Ay) const {
    return hitRegion(m_regions, Ax, Ay);
}

// Puts the visible child widgets tagged Atag side by side at the left end of the free space and
// moves that end past them. Two controls of 50 and 30 advance it by 80.
void TButtonBarOwn::placeControls(int32_t Atag, TRect& Aspace) {
    for (QObject* object : children()) {
        auto* control = qobject_cast<QWidget*>(object);
        if (control == nullptr || !control->isVisibleTo(this) || getControlTag(control) != Atag)
            continue;
        control->move(Aspace.Left, control->y());
        auto* edit = qobject_cast<QLineEdit*>(control);
        const QColor system = QApplication::palette().color(QPalette::Base);
        if (edit != nullptr && edit->palette().color(QPalette::Base) == system) {
            // Fitted to the bar once; the changed colour tells that it was done.
            QPalette palette = edit->palette();
            if (m_dark) {
                edit->move(edit->x(), edit->y() + height() - edit->height());
                palette.setColor(QPalette::Base, toQColor(schemeBackAlt));
                palette.setColor(QPalette::Text, toQColor(schemeText));
            } else {
                palette.setColor(QPalette::Base, Qt::white);
            }
            edit->setPalette(palette);
        }
        Aspace.Left += control->width();
    }
}

void TButtonBarOwn::Paint() {
    paintBackground(3);
    // Emptied before the early return, so a bar without images has no regions and ignores the
    // mouse.
    m_regions.clear();
    if (m_images == nullptr)
        return;
    TCanvas& canvas = Canvas();
    const QMargins margins = contentsMargins();
    TRect space{margins.left(), 0, width() - margins.right() - 1, height() - 1};
    for (int32_t i = 1; i <= m_buttons.maxind(); ++i) {
        // Comes before the visibility check, so controls tagged with a hidden entry's index still
        // get their place.
        placeControls(i, space);
        TButtonBarViewEntryInterface* entry = m_buttons.getButtonInd(i);
        if (!entry->visible)
            continue;
        // Set anew for each entry, since a button's draw changes the font style.
        canvas.setFont(font());
        TRect rect;
        entry->draw(canvas, m_hot, entry == m_selected, space, rect);
        // Disabled entries are drawn but get no region, which keeps them from being highlighted or
        // clicked.
        if (entry->enable)
            m_regions.push_back({rect, entry});
        if (entry->fromRight())
            space.Right = rect.Left;
        else
            space.Left = rect.Right;
    }
    if (border)
        TCanvasHelper::drawLineY(canvas, height() - 1, 0, width() - 1, schemeFrame);
    // With a width of 100, a left margin of 3 and entries of 60 and 50, space.Left ends at 113, so
    // the bar is too short.
    m_tooShort = width() < space.Left || space.Right < 0;
}

void TButtonBarOwn::clearSelection() {
    m_selected = nullptr;
    m_hot = false;
    update();
}

// Moves the highlight to the entry under the point. Off all regions it clears highlight and hint;
// on the same entry only the hot state can change, so the hint is not shown again; on a new entry
// it shows the hint and starts the highlight timer.
void TButtonBarOwn::track(QPoint Apoint, bool AleftDown) {
    const TButtonBarViewOwnActionRegion* region = hitTest(Apoint.x(), Apoint.y());
    if (region == nullptr) {
        if (m_selected != nullptr)
            clearSelection();
        THintWindowOwn::deleteHintWindowOwn();
        return;
    }
    if (region->button == m_selected) {
        if (m_hot != AleftDown) {
            m_hot = AleftDown;
            update();
        }
        return;
    }
    m_selected = region->button;
    m_hot = AleftDown;
    m_hintsc = hintWithShortCut(m_selected->hint, m_selected->shortcut);
    THintWindowOwn::showHintBelow(*this, region->rect, m_hintsc);
    THighlightTimerOwn::holdHighlight(
        this, [this](QPoint Aat) { return hitTest(Aat.x(), Aat.y()) != nullptr; },
        [this] { clearSelection(); });
    update();
}

void TButtonBarOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    TEmptyPanelDoubleBuffered::mouseMoveEvent(Aevent);
    track(Aevent->position().toPoint(), (Aevent->buttons() & Qt::LeftButton) != 0);
}

void TButtonBarOwn::mousePressEvent(QMouseEvent* Aevent) {
    TEmptyPanelDoubleBuffered::mousePressEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton)
        return;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // Shows the hot colours at once, without waiting for a move.
    track(Aevent->position().toPoint(), true);
}

// The entry under the pointer at release counts: pressing on one and letting go on another
// triggers the second. The group is toggled first, so the handler sees the new state, and the
// handler runs last, after the highlight is gone.
void TButtonBarOwn::mouseReleaseEvent(QMouseEvent* Aevent) {
    TEmptyPanelDoubleBuffered::mouseReleaseEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton)
        return;
    const QPoint at = Aevent->position().toPoint();
    const TButtonBarViewOwnActionRegion* region = hitTest(at.x(), at.y());
    if (region == nullptr)
        return;
    TButtonBarViewEntryInterface* entry = region->button;
    toggleGroupButton(entry->command());
    THighlightTimerOwn::reset(this);
    clearSelection();
    event(entry);
}

void TButtonBarOwn::leaveEvent(QEvent* Aevent) {
    TEmptyPanelDoubleBuffered::leaveEvent(Aevent);
    if (m_selected != nullptr) {
        THighlightTimerOwn::reset(this);
        clearSelection();
    }
    THintWindowOwn::deleteHintWindowOwn();
}

// Only buttons with a group of 0 or more change by themselves. A second click on a pressed one
// releases it, so a group may have no button down.
void TButtonBarOwn::toggleGroupButton(int32_t Acommand) {
    const auto* button = dynamic_cast<const TButtonBarViewEntryButton*>(m_buttons.search(Acommand));
    if (button != nullptr && button->group >= 0)
        tryToggleDown(Acommand);
}

// An unknown command, or one that belongs to a space, reads as not pressed.
bool TButtonBarOwn::tryIsDown(int32_t Acommand) const {
    const auto* button = dynamic_cast<const TButtonBarViewEntryButton*>(m_buttons.search(Acommand));
    return button != nullptr && button->down();
}

bool TButtonBarOwn::tryIsEnable(int32_t Acommand) const {
    const TButtonBarViewEntryInterface* entry = m_buttons.search(Acommand);
    return entry != nullptr && entry->enable;
}

bool TButtonBarOwn::tryIsVisible(int32_t Acommand) const {
    const TButtonBarViewEntryInterface* entry = m_buttons.search(Acommand);
    return entry != nullptr && entry->visible;
}

// Does nothing when the state already matches, which saves a repaint. Pressing also releases the
// rest of the group through Setdown.
void TButtonBarOwn::trySetDown(int32_t Acommand, bool Adown) {
    auto* button = dynamic_cast<TButtonBarViewEntryButton*>(m_buttons.search(Acommand));
    if (button != nullptr && button->down() != Adown) {
        button->Setdown(Adown);
        update();
    }
}

void TButtonBarOwn::tryToggleDown(int32_t Acommand) {
    trySetDown(Acommand, !tryIsDown(Acommand));
}

void TButtonBarOwn::trySetEnable(int32_t Acommand, bool Aenable) {
    TButtonBarViewEntryInterface* entry = m_buttons.search(Acommand);
    if (entry != nullptr && entry->enable != Aenable) {
        entry->enable = Aenable;
        // The repaint also rebuilds the hit regions, which is how the mouse learns of the change.
        update();
    }
}

void TButtonBarOwn::trySetVisible(int32_t Acommand, bool Avisible) {
    TButtonBarViewEntryInterface* entry = m_buttons.search(Acommand);
    if (entry != nullptr && entry->visible != Avisible) {
        entry->visible = Avisible;
        // Neighbours close up or make room in the next Paint; the stored widths stay valid.
        update();
    }
}

// True means the key was used. A hidden or disabled bar takes none, and command 0 counts as no
// match. Otherwise the steps are those of a click: toggle the group, then report.
bool TButtonBarOwn::isShortCut(uint16_t Ashortcut) {
    if (!isVisibleTo(window()) || !isEnabled())
        return false;
    const int32_t command = m_buttons.getShortCutCommand(Ashortcut);
    if (command == 0)
        return false;
    toggleGroupButton(command);
    event(command);
    return true;
}

// The shortcut path reports no entry, so a handler must accept nullptr as its third argument; a
// click passes the entry itself.
void TButtonBarOwn::event(int32_t Acommand) {
    if (OnButtonclick)
        OnButtonclick(this, Acommand, nullptr);
}

void TButtonBarOwn::event(TButtonBarViewEntryInterface* Aentry) {
    if (OnButtonclick)
        OnButtonclick(this, Aentry->command(), Aentry);
}

} // namespace vx
