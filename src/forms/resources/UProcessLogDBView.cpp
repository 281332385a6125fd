/*
 * Shows a process log as a scrolling list, one row per line that passes the class filter, and
 * handles its mouse, popup menu and saving. updateview() may be called from another thread and
 * just requests a repaint; Paint() then measures the row height, sets up the scroll bar and draws,
 * all under the log's read guard. Painting and mouse tracking both go through walkRows(), so they
 * agree on which line sits where. The active line is a 1-based index into the log, not a row
 * number, and 0 means none. The filter is kept in the registry between runs.
 */
#include "forms/resources/UProcessLogDBView.h"

#include "core/UStrNumbers.h"
#include "platform/URegistry.h"
#include "resources/UApplication.h"
#include "ui/UCanvasHelper.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UAdvancedScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr const char* flagsValueName = "progresslogflags";

// The symbol of a line class in the log symbol set; -1 for plain lines and unknown classes.
int32_t symbolOf(int32_t Aflag) {
    // Classes are single bits and the symbol is the bit's position: 8 is 1 << 3 and gives 3. A
    // combination such as 3 has no symbol.
    switch (Aflag) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    default:
        return -1;
    }
}

int32_t storedFlags() {
    std::string value;
    if (!accessApplicationRegistry("", flagsValueName, value, REG_MODE_READ))
        return PROCESSLOG_ALL_CLASSES;
    return strToInt(value);
}

// The values 1 to 5 are taken by the filter entries, which showPopup() numbers itself.
enum TLogCommand : int32_t {
    cmdNone = 0,
    cmdClear = 6,
    cmdSave = 7,
};

} // namespace

TProcessLogDBView::TProcessLogDBView(QWidget* Aowner)
    : TEmptyPanelDoubleBuffered(Aowner), m_flags(storedFlags()), m_scrollbarv(new TAdvancedScrollBar(this)) {
    m_scrollbarv->alignRight = true;
    m_scrollbarv->hide();
    m_scrollbarv->onScroll = [this](QObject*) { update(); };
    m_scrollbarv->installEventFilter(this);
    loadSymbols(m_images, 6, true);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt reports moves only while a button is held, and the active line could
    // not follow the pointer.
    setMouseTracking(true);
    Setdark(true);
}

TProcessLogDBView::~TProcessLogDBView() = default;

// Alog may be null; Paint() then draws the bare background. The old active index means nothing in
// another log, so it is reset, without calling OnChangeActiveLine.
void TProcessLogDBView::setLog(TProcessLogStringsDB* Alog) {
    m_log = Alog;
    m_activeline = 0;
    m_followNewest = true;
    update();
}

void TProcessLogDBView::setFilter(int32_t Aflags) {
    m_flags = Aflags;
    std::string value = std::to_string(Aflags);
    accessApplicationRegistry("", flagsValueName, value, REG_MODE_WRITE);
    // The old position counted rows under the previous filter. The active line needs no change, as
    // its index does not depend on the filter.
    m_scrollbarv->setPosition(0, false);
    update();
}

void TProcessLogDBView::setActiveline(int32_t Avalue) {
    // Mouse moves within one row end here, so they cause neither a callback nor a repaint.
    if (Avalue == m_activeline)
        return;
    m_activeline = Avalue;
    if (OnChangeActiveLine)
        OnChangeActiveLine(this);
    update();
}

void TProcessLogDBView::setInhibitUpdate(bool Ainhibitupdate) {
    m_inhibitupdate.state(Ainhibitupdate);
    updateview();
}

void TProcessLogDBView::updateview() {
    if (QThread::currentThread() != thread()) {
        // A widget may only be touched by its own thread. One pending call is enough: it
        // shows every line that arrived until it runs.
        if (!m_updateQueued.exchange(true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the update runs, so a line that arrives from now on can queue
                    // a new call instead of being missed.
                    m_updateQueued = false;
                    updateview();
                },
                Qt::QueuedConnection);
        return;
    }
    // Nothing is marked while updates are held back; setInhibitUpdate() calls this method again on
    // release to catch up.
    if (!m_inhibitupdate.isZero())
        return;
    // The scroll position is worked out when the panel paints next, once for any number
    // of lines added meanwhile.
    if (!hasFocus() && m_log)
        m_followNewest = true;
    // With focus the view stays where the user is reading; without it the next paint jumps to the
    // newest line.
    update();
}

int32_t TProcessLogDBView::getViewWidth() const {
    const int32_t w = width() - contentsMargins().right();
    // isHidden() reports the bar's own state even while the whole window is not shown, which
    // isVisible() would not.
    return m_scrollbarv->isHidden() ? w : w - m_scrollbarv->width();
}

void TProcessLogDBView::changeScale(int32_t AM, int32_t AD, bool AisDpiChange) {
    m_scrollbarv->changeScale(AM, AD, AisDpiChange);
    // For example, a gap of 4 going from 96 to 144 becomes 4 * 144 / 96 = 6. Other scale changes
    // leave the gap alone.
    if (AisDpiChange && AD != 0)
        m_space = static_cast<int32_t>(std::lround(static_cast<double>(m_space) * AM / AD));
}

// --- rows ---------------------------------------------------------------------------------

int32_t TProcessLogDBView::countShown() const {
    // Needs a log and its read guard held by the caller, so that the count matches the rows drawn
    // afterwards.
    const TDBProcessLogStrings& lines = m_log->lines();
    const int32_t count = lines.maxind();
    int32_t shown = 0;
    for (int32_t i = 1; i <= count; ++i)
        shown += isShown(lines.getFlag(i)) ? 1 : 0;
    return shown;
}

// Calls Avisit with the line index and the top of each row in view, until it returns false. The
// caller holds the read guard and has checked m_log. Before a row height is known there is nothing
// to visit.
void TProcessLogDBView::walkRows(const std::function<bool(int32_t, int32_t)>& Avisit) const {
    if (m_lineheight <= 0)
        return;
    const TDBProcessLogStrings& lines = m_log->lines();
    const int32_t count = lines.maxind();
    const int32_t position = m_scrollbarv->getPosition();
    // With rows of 20 and position 50, two rows are skipped and y starts at 40 - 50 = -10, so the
    // first row is partly cut off at the top. Lines hidden by the filter do not use up the skip
    // count.
    int32_t skip = position / m_lineheight;
    int32_t y = skip * m_lineheight - position;
    for (int32_t i = 1; i <= count && y < height(); ++i) {
        if (!isShown(lines.getFlag(i)))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (!Avisit(i, y))
            return;
        y += m_lineheight;
    }
}

// --- painting -----------------------------------------------------------------------------

void TProcessLogDBView::Paint() {
    paintBackground(0);
    TCanvas& canvas = Canvas();
    canvas.setFont(font());
    // Measured on each paint so that a font change takes effect; mouse tracking uses the height of
    // the last paint.
    m_lineheight = canvas.textHeight("X") + 4;
    m_scrollbarv->setSmallChange(m_lineheight);
    m_scrollbarv->setLargeChange(10.0 * m_lineheight);
    if (!m_log) {
        m_scrollbarv->hide();
        return;
    }
    // Held to the end of the method, because paintRow() reads the line text in place and the row
    // count must stay true while drawing.
    TReadGuard guard(*m_log);
    const int32_t range = countShown() * m_lineheight;
    m_scrollbarv->setGeometry(width() - m_scrollbarv->width(), 0, m_scrollbarv->width(), height());
    m_scrollbarv->setMinMax(0, range, true);
    m_scrollbarv->setVisible(range > height());
    // Never further than the last page, whatever moved the position: fewer lines after a
    // clear, a taller panel, the newest line to be shown.
    const double last = std::max(0.0, m_scrollbarv->getEffectiveMax());
    const double position = m_followNewest ? last : std::min(m_scrollbarv->position(), last);
    // Used up by one paint, so the user can scroll away afterwards.
    m_followNewest = false;
    m_scrollbarv->setPosition(position, false);

    // Read only after setVisible(), since the width depends on whether the bar is hidden.
    const int32_t W = getViewWidth();
    const TDBProcessLogStrings& lines = m_log->lines();
    walkRows([&](int32_t Aind, int32_t Ay) {
        const TDBProcessLogStringsData* item = lines.getItemData(Aind);
        paintRow(item->flag, item->line, Aind == m_activeline, Ay, W);
        return true;
    });
}

void TProcessLogDBView::paintRow(int32_t Aflag, std::string_view Aline, bool Aactive, int32_t Ay,
                                 int32_t Awidth) {
    TCanvas& canvas = Canvas();
    TCanvasHelper::clear(canvas, TRect{0, Ay, Awidth, Ay + m_lineheight},
                         Aactive ? schemeSelectBack : m_color);
    // Class 1 is italic and greyed, class 16 bold. The active row is bold in any class but keeps
    // the italics.
    TFontStyles style = Aflag == 1 ? fsItalic : Aflag == 16 ? fsBold : 0;
    TColor color = Aflag == 1 ? schemeTextDisabled : schemeText;
    if (Aactive) {
        style = (style & fsItalic) | fsBold;
        color = schemeSelectText;
    }
    canvas.setFontStyle(style);
    canvas.m_fontColor = color;

    const int32_t left = contentsMargins().left();
    int32_t x = left + m_images.getSize() + 3 * m_space;
    // Only the text up to the first line break fits a row; with no break, npos takes the whole
    // line.
    std::string_view text = Aline.substr(0, Aline.find('\n'));
    // Cells at tabs; a cell that starts with "{n}" begins n pixels right of the one before.
    while (true) {
        const size_t tab = text.find('\t');
        canvas.textRect(TRect{x, Ay, Awidth, Ay + m_lineheight}, x, Ay + 1, std::string(text.substr(0, tab)));
        if (tab == std::string_view::npos)
            break;
        text.remove_prefix(tab + 1);
        if (text.starts_with('{')) {
            const size_t close = text.find('}');
            if (close != std::string_view::npos) {
                // In "a\t{120}b" the brace closes at 4, so substr(1, 3) gives 120 and "b" starts
                // 120 right of "a". A cell without a number starts at the same x as the one
                // before, and one with no closing brace is drawn as it stands.
                x += strToInt(text.substr(1, close - 1));
                text.remove_prefix(close + 1);
            }
        }
    }

    const int32_t symbol = symbolOf(Aflag);
    if (symbol >= 0 && symbol < m_images.getCount())
        canvas.painter().drawImage(left + m_space, Ay + (m_lineheight - m_images.getSize()) / 2,
                                   m_images.getImage(symbol));
}

// --- mouse --------------------------------------------------------------------------------

void TProcessLogDBView::trackMouse(QPoint Apoint) {
    // Points at or beyond the view width lie over the scroll bar. A point below the last row finds
    // nothing and leaves the active line as it was.
    if (!hasFocus() || !m_log || Apoint.x() < 0 || Apoint.x() >= getViewWidth())
        return;
    int32_t found = 0;
    {
        // The guard ends with this block, so the OnChangeActiveLine callback does not run while
        // the log is locked.
        TReadGuard guard(*m_log);
        walkRows([&](int32_t Aind, int32_t Ay) {
            if (Apoint.y() < Ay || Apoint.y() >= Ay + m_lineheight)
                return true;
            found = Aind;
            return false;
        });
    }
    if (found > 0)
        setActiveline(found);
}

void TProcessLogDBView::mouseMoveEvent(QMouseEvent* Aevent) {
    trackMouse(Aevent->position().toPoint());
}

void TProcessLogDBView::mousePressEvent(QMouseEvent* Aevent) {
    // Focus comes first because trackMouse() ignores a panel without it; this way the same click
    // also picks the line.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (Aevent->button() != Qt::RightButton) {
        trackMouse(Aevent->position().toPoint());
        return;
    }
    if (m_log)
        showPopup(Aevent->globalPosition().toPoint());
}

void TProcessLogDBView::showPopup(QPoint Aglobal) {
    static const char* const filterKeys[] = {"IDS_app_popup_log_infos", "IDS_app_popup_log_messages",
                                             "IDS_app_popup_log_hints", "IDS_app_popup_log_warnings",
                                             "IDS_app_popup_log_errors"};
    TUiServicesInterface& services = getUiServices();
    TPopup popup(this);
    for (int32_t i = 0; i < 5; ++i)
        popup.addCommand(services.getString(filterKeys[i]), i + 1, -1, 0, true)->down =
            (m_flags & (1 << i)) != 0;
    popup.addSpace();
    popup.addCommand(services.getString("IDS_app_popup_log_clear"), cmdClear, -1, 0, true);
    popup.addCommand(services.getString("IDS_app_popup_log_save"), cmdSave, 4, 0, true);
    popup.addSpace();
    popup.addCommand(services.getString("IDS_app_popup_cancel"), cmdNone, 40, 0, true);

    const int32_t command = popup.popup(Aglobal);
    // Command n toggles bit n - 1: command 4 flips 8, turning flags 31 into 23 and back.
    if (command >= 1 && command <= 5) {
        setFilter(m_flags ^ (1 << (command - 1)));
    } else if (command == cmdClear) {
        m_log->clear();
        // The index would otherwise point at a line that is gone.
        m_activeline = 0;
        update();
    } else if (command == cmdSave) {
        saveLog();
    }
}

void TProcessLogDBView::saveLog() {
    std::string filename;
    if (!saveFileDialog(this, "log.txt", "*.txt", "txt", filename, false) ||
        !confirmOverwrite(this, filename))
        return;
    // The user must not believe a log is kept that never reached the disk.
    if (!m_log->trySave(filename))
        showMessageDialog(window(), getErrorText(12), 1);
}

void TProcessLogDBView::mouseDoubleClickEvent(QMouseEvent*) {
    if (m_activeline <= 0 || !m_log)
        return;
    std::string text;
    {
        // The text is copied under the guard and shown after it is released, so an open dialog
        // does not hold up writers. The index is checked again because the log may have been
        // cleared since the line became active.
        TReadGuard guard(*m_log);
        if (m_log->lines().checkIndex(m_activeline))
            text = m_log->lines().getLine(m_activeline);
    }
    if (!text.empty())
        showMessageDialog(window(), text, 2);
}

void TProcessLogDBView::leaveEvent(QEvent*) {
    if (m_activeline > 0) {
        m_activeline = 0;
        update();
    }
}

void TProcessLogDBView::wheelEvent(QWheelEvent* Aevent) {
    // Down to the last page only: below it there are no more lines to see.
    const double target = m_scrollbarv->position() - Aevent->angleDelta().y() / 3.0;
    m_scrollbarv->setPosition(std::clamp(target, 0.0, std::max(0.0, m_scrollbarv->getEffectiveMax())), true);
    Aevent->accept();
}

void TProcessLogDBView::resizeEvent(QResizeEvent* Aevent) {
    TEmptyPanelDoubleBuffered::resizeEvent(Aevent);
    // The repaint also places the scroll bar anew and limits the position to the new height.
    update();
}

bool TProcessLogDBView::eventFilter(QObject* Awatched, QEvent* Aevent) {
    // Sends the wheel over the bar through the same steps and bounds as over the rows; returning
    // true keeps the bar from handling it a second time.
    if (Awatched == m_scrollbarv && Aevent->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(Aevent));
        return true;
    }
    return TEmptyPanelDoubleBuffered::eventFilter(Awatched, Aevent);
}

} // namespace vx
