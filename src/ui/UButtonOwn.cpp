/*
 * Paints and drives the flat push button, the title strips that show which area has the focus, and
 * a captioned panel. A button's mouse handlers feed mouseMoved, which keeps two flags: m_selected
 * while the pointer is over the button, and m_hot while the left button is held there too. The
 * colour methods turn these flags into the colours that paintEvent uses, so a changed flag needs
 * an update(). A highlighted button is registered with the shared THighlightTimerOwn, which can
 * clear the flags when no leave event arrives. Mouse clicks and accepted shortcuts both end in
 * event().
 */
#include "ui/UButtonOwn.h"

#include "ui/UCanvasHelper.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

namespace {

// An empty text skips the lookup and stays empty, so controls without a caption or hint need no
// key.
std::string translated(const std::string& Akey) {
    return Akey.empty() ? Akey : getUiServices().getString(Akey);
}

TColor windowTextColor() {
    return fromQColor(QApplication::palette().color(QPalette::WindowText));
}

} // namespace

THead::THead(QWidget* Aowner) : TPanelOwn(Aowner) {}

void THead::Setheadfocused(bool Avalue) {
    // Setting the same value again ends here, so OnFocused reports changes only and the strip is
    // not repainted for nothing.
    if (Avalue == m_headfocused)
        return;
    m_headfocused = Avalue;
    update();
    if (OnFocused)
        OnFocused(this);
}

QWidget* THead::getFocusControl() const {
    return m_mainControl ? m_mainControl.data() : m_focusControl.data();
}

// The key is overwritten by its translation. A second call would look up the translated text as if
// it were a key.
void THead::translateTexts() {
    Caption = translated(Caption);
}

void THead::headClick() {
    if (QWidget* target = getFocusControl())
        target->setFocus(Qt::MouseFocusReason);
    else
        setFocus(Qt::MouseFocusReason);
}

void THead::mouseReleaseEvent(QMouseEvent* Aevent) {
    TPanelOwn::mouseReleaseEvent(Aevent);
    // A press that is dragged off the strip before the release moves no focus.
    if (Aevent->button() == Qt::LeftButton && rect().contains(Aevent->position().toPoint()))
        headClick();
}

void THead::paintHead(TColor Afill, TColor Aframe, TColor Atext) {
    TCanvas& canvas = Canvas();
    paintBackground(0);
    // The rectangle ends one pixel short of the strip. With a width of 120 the fill covers columns
    // 0 to 118 and the frame's right side is drawn on column 119; without Border that column keeps
    // the panel background.
    const TRect area{0, 0, width() - 1, height() - 1};
    TCanvasHelper::clear(canvas, area, Afill);
    if (Border)
        TCanvasHelper::drawRectangle(canvas, area, Aframe);
    TCanvasHelper::setTextColor(canvas, Atext);
    // The height is measured on a fixed letter, so the baseline does not depend on what the
    // caption contains.
    canvas.textOut(8, (height() - canvas.textHeight("X")) / 2, Caption);
}

void THead::Paint() {
    Canvas().setFont(font());
    TCanvasHelper::setFontStyle(Canvas(), m_headfocused ? fsBold : 0);
    if (m_dark)
        paintHead(schemeHeadBack, schemeHeadBack, schemeHeadText);
    else
        paintHead(schemeFace, schemeFaceDark, schemeFaceDeep);
}

void THeadC::Paint() {
    // The own colour applies only without the focus; a focused head takes the scheme colours and
    // the bold font from the base class.
    if (headfocused()) {
        THead::Paint();
        return;
    }
    Canvas().setFont(font());
    const TColor fill = backgroundColor & 0xFFFFFF;
    // The frame is the fill at half brightness: a fill of 200, 100, 40 gets a frame of 100, 50,
    // 20.
    paintHead(fill, scaleColor(fill, 50), fromQColor(palette().color(QPalette::WindowText)));
}

void TGroup::translateTexts() {
    caption = translated(caption);
}

void TGroup::Paint() {
    // The panel is painted first, since it would otherwise cover the caption.
    TPanelOwn::Paint();
    Canvas().setFont(font());
    TCanvasHelper::setTextColor(Canvas(), schemeAccent);
    Canvas().textOut(0, y, caption);
}

TButtonOwn::TButtonOwn(QWidget* Aowner) : QWidget(Aowner) {
    // Qt no longer erases the background with this attribute, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a mouse button is held, and hovering would not
    // highlight.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TButtonOwn::sizeHint() const {
    const int32_t margin = TForm_::apGetDPIScaled(8);
    QSize content;
    if (hasImage())
        content = images->getImage(imageidx).size();
    else
        content =
            QSize(fontMetrics().horizontalAdvance(QString::fromStdString(caption)), fontMetrics().height());
    // The last column and row stay in the face colour (see paintEvent).
    return content + QSize(2 * margin + 1, margin + 1);
}

QSize TButtonOwn::minimumSizeHint() const {
    return sizeHint();
}

TButtonOwn::~TButtonOwn() {
    // The callbacks given to the timer capture this button, so its hold has to end before the
    // button does.
    THighlightTimerOwn::reset(this);
}

bool TButtonOwn::isDark() const {
    // The form is looked up on each call, so a button follows its window; in a window that is not
    // a TOwnForm it counts as light.
    const auto* form = dynamic_cast<const TOwnForm*>(window());
    return form != nullptr && form->dark();
}

bool TButtonOwn::hasImage() const {
    // A button may carry an index without a list, or one past its end. The caption is then painted
    // instead.
    return images != nullptr && imageidx >= 0 && imageidx < images->getCount();
}

TColor TButtonOwn::backgroundColor() const {
    const bool dark = isDark();
    // The order sets the priority: pressed beats down, down beats hovered, and hovered beats idle.
    // textColor tests in the same order, so that text and background belong to the same state.
    if (m_hot)
        return schemeSelectBack;
    if (down)
        return dark ? schemePanel : schemeFaceDark;
    if (m_selected)
        return dark ? schemeHotBack : scaleColor(schemeFaceShade, 85);
    return dark ? schemeButtonBack : schemeFaceShade;
}

TColor TButtonOwn::textColor() const {
    const bool dark = isDark();
    if (m_hot)
        return schemeSelectText;
    if (down)
        return dark ? schemeText : clWhite;
    if (m_selected)
        return dark ? schemeHotText : windowTextColor();
    if (!dark)
        return isEnabled() ? windowTextColor() : rgbColor(128, 128, 128);
    return isEnabled() ? schemeText : schemeTextDisabled;
}

void TButtonOwn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(painter);
    // The state colour leaves the last column and row in the face colour, a one-pixel gap
    // between neighbouring buttons.
    TCanvasHelper::clear(canvas, TRect{0, 0, width(), height()}, getSystemFaceColor());
    TCanvasHelper::clear(canvas, TRect{0, 0, width() - 1, height() - 1}, backgroundColor());
    if (hasImage()) {
        const QImage& image = images->getImage(imageidx);
        const int32_t x = (width() - image.width()) / 2;
        const int32_t y = (height() - image.height()) / 2;
        // A disabled image is drawn grey, with the colour of its top-left pixel treated as
        // transparent.
        if (isEnabled())
            painter.drawImage(x, y, image);
        else
            drawBitmapGrey(canvas, x, y, image, fromQColor(image.pixelColor(0, 0)));
        return;
    }
    if (caption.empty())
        return;
    canvas.setFont(font());
    TCanvasHelper::setTextColor(canvas, textColor());
    // Centred in the coloured part, which is one pixel smaller than the widget: at width 80, text
    // 20 wide starts at (79 - 20) / 2 = 29.
    canvas.textOut((width() - 1 - canvas.textWidth(caption)) / 2, (height() - 1 - canvas.textHeight("X")) / 2,
                   caption);
}

bool TButtonOwn::hoverTest(QPoint Apoint) const {
    return isEnabled() && Apoint.x() >= 0 && Apoint.y() >= 0 && Apoint.x() <= width() &&
           Apoint.y() <= height();
}

void TButtonOwn::clearSelection() {
    m_selected = false;
    m_hot = false;
    update();
}

// Shared by moves and presses. It enters, updates or leaves the highlight, depending on the point
// and on m_selected.
void TButtonOwn::mouseMoved(QPoint Apoint, bool AleftDown) {
    if (!hoverTest(Apoint)) {
        if (m_selected)
            clearSelection();
        THintWindowOwn::deleteHintWindowOwn();
        return;
    }
    if (m_selected) {
        // Already highlighted: only pressing or letting go changes the colour, so plain moves
        // cause no repaint and do not show the hint again.
        if (m_hot != AleftDown) {
            m_hot = AleftDown;
            update();
        }
        return;
    }
    m_selected = true;
    m_hot = AleftDown;
    // A shortcut alone is enough for a hint, even when Hint is empty.
    if (showhint && (shortcut != 0 || !Hint.empty()))
        THintWindowOwn::showHintBelow(*this, TRect{0, 0, width(), height()},
                                      hintWithShortCut(Hint, shortcut));
    // Registers the button as holder of the highlight. The first callback tells whether a point is
    // still on the button, the second removes the highlight.
    THighlightTimerOwn::holdHighlight(
        this, [this](QPoint Aat) { return hoverTest(Aat); }, [this] { clearSelection(); });
    update();
}

void TButtonOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    QWidget::mouseMoveEvent(Aevent);
    mouseMoved(Aevent->position().toPoint(), (Aevent->buttons() & Qt::LeftButton) != 0);
}

void TButtonOwn::mousePressEvent(QMouseEvent* Aevent) {
    QWidget::mousePressEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton)
        return;
    // The press is the button's own: passed on, it would act on the parent as well, and a grid
    // would close the editor this button belongs to before the release could click it.
    Aevent->accept();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A press can arrive without a move before it, so it goes through the same path to set both
    // flags.
    mouseMoved(Aevent->position().toPoint(), true);
}

void TButtonOwn::mouseReleaseEvent(QMouseEvent* Aevent) {
    QWidget::mouseReleaseEvent(Aevent);
    if (Aevent->button() != Qt::LeftButton)
        return;
    Aevent->accept();
    // Letting go outside the button cancels the click.
    if (!hoverTest(Aevent->position().toPoint()))
        return;
    // Flipped before event(), so OnClick already sees the new value of down.
    if (option)
        down = !down;
    // The highlight is given up before event(), which may end the form's modal run or execute a
    // handler.
    THighlightTimerOwn::reset(this);
    clearSelection();
    event();
}

void TButtonOwn::leaveEvent(QEvent* Aevent) {
    QWidget::leaveEvent(Aevent);
    if (m_selected) {
        THighlightTimerOwn::reset(this);
        clearSelection();
    }
    THintWindowOwn::deleteHintWindowOwn();
}

void TButtonOwn::changeEvent(QEvent* Aevent) {
    QWidget::changeEvent(Aevent);
    if (Aevent->type() != QEvent::EnabledChange)
        return;
    // A disabled button fails hoverTest, so its flags are dropped here instead of waiting for the
    // next mouse event.
    if (!isEnabled()) {
        m_selected = false;
        m_hot = false;
    }
    update();
}

// Overloads QWidget::event(QEvent*), which the class keeps visible through a using declaration.
// The form gets its result first, so OnClick can already read it there.
void TButtonOwn::event() {
    if (modalresult > 0) {
        if (auto* form = dynamic_cast<TForm_*>(window())) {
            // A form shown modally ends its run with the result; any other only keeps it.
            if (form->runsModally())
                form->done(modalresult);
            else
                form->setResult(modalresult);
        }
    }
    if (OnClick)
        OnClick(this);
}

bool TButtonOwn::isShortCut(uint16_t Ashortcut) {
    if (!isEnabled())
        return false;
    // Codes 13 and 27 count only with the matching role and also work on a hidden button; the own
    // shortcut needs a visible one. A shortcut of 0 means none and matches nothing.
    const bool dialogKey = (Ashortcut == 13 && Default) || (Ashortcut == 27 && cancel);
    if (!dialogKey && (shortcut == 0 || Ashortcut != shortcut || !isVisible()))
        return false;
    event();
    return true;
}

void TButtonOwn::translateTexts() {
    caption = translated(caption);
    Hint = translated(Hint);
    // sizeHint depends on the caption, so the layout has to ask for it again.
    updateGeometry();
}

// The object name is the key under which shortCutLoad finds the entry again, so it has to be set
// and stay the same between the two calls.
void TButtonOwn::shortCutSave(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) const {
    Amanager.saveShortCut(Axmltag, "button", objectName().toStdString(), shortcut, info);
}

void TButtonOwn::shortCutLoad(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) {
    Amanager.loadShortCut(Axmltag, "button", objectName().toStdString(), shortcut);
}

} // namespace vx
