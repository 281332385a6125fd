#include "ui/UForm.h"

#include "platform/UKeyState.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"
#include "ui/UUiServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vx {

bool ownWindowFrame = true;
int32_t captionHeight = 32;
int32_t captionButtonWidth = 32;
int32_t frameBorder = 1;
int32_t captionTextIndent = 0;
int32_t captionButtonMargin = 4;
int32_t frameWidth = 7;
int32_t resizeGrip = 7;
int32_t glyphInset = 11;
bool metricsScaled = false;

namespace {

// Popups being shown; a popup runs its own event loop, so forms may be asked to close
// meanwhile.
std::atomic<int> popupsShown{0};

std::string translated(const QString& Akey) {
    return getUiServices().getString(Akey.toStdString());
}

QString translatedText(const QString& Akey) {
    return Akey.isEmpty() ? Akey : QString::fromStdString(translated(Akey));
}

// A designer list holds one text key in its first entry; its translation may give several
// lines, which become the list.
QStringList translatedLines(const QStringList& Alist) {
    if (Alist.isEmpty())
        return Alist;
    return QString::fromStdString(translated(Alist.first())).split('\n');
}

void translateObject(QObject* Aobject) {
    if (auto* own = dynamic_cast<TTranslatableInterface*>(Aobject)) {
        own->translateTexts();
    } else if (auto* group = qobject_cast<QGroupBox*>(Aobject)) {
        group->setTitle(translatedText(group->title()));
        group->setToolTip(translatedText(group->toolTip()));
    } else if (auto* label = qobject_cast<QLabel*>(Aobject)) {
        label->setText(translatedText(label->text()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(Aobject)) {
        edit->setToolTip(translatedText(edit->toolTip()));
    } else if (auto* check = qobject_cast<QCheckBox*>(Aobject)) {
        check->setText(translatedText(check->text()));
        check->setToolTip(translatedText(check->toolTip()));
    } else if (auto* radio = qobject_cast<QRadioButton*>(Aobject)) {
        radio->setText(translatedText(radio->text()));
    } else if (auto* combo = qobject_cast<QComboBox*>(Aobject)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        if (!items.isEmpty()) {
            combo->clear();
            combo->addItems(translatedLines(items));
        }
        if (combo->currentIndex() < 0 && combo->count() > 0)
            combo->setCurrentIndex(0);
    } else if (auto* slider = qobject_cast<QSlider*>(Aobject)) {
        slider->setToolTip(translatedText(slider->toolTip()));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(Aobject)) {
        const QStringList lines = memo->toPlainText().split('\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            memo->setPlainText(translatedLines(lines).join('\n'));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(Aobject)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, translatedText(tabs->tabText(i)));
    } else if (auto* action = qobject_cast<QAction*>(Aobject)) {
        action->setText(translatedText(action->text()));
    } else if (auto* widget = qobject_cast<QWidget*>(Aobject); widget != nullptr && widget->isWindow()) {
        widget->setWindowTitle(translatedText(widget->windowTitle()));
    }
}

void translateTree(QObject* Aobject) {
    translateObject(Aobject);
    for (QObject* child : Aobject->children())
        translateTree(child);
}

// The first control below Aobject, in creation order, that carries out Ashortcut.
bool dispatchShortCut(QObject* Aobject, uint16_t Ashortcut) {
    for (QObject* child : Aobject->children()) {
        if (auto* owner = dynamic_cast<TShortCutOwnerInterface*>(child)) {
            if (owner->isShortCut(Ashortcut))
                return true;
        } else if (dispatchShortCut(child, Ashortcut)) {
            return true;
        }
    }
    return false;
}

// The key state background threads read (the cancel threads of long runs): Escape held
// and a program window active, kept up to date by the form hooks below. It lives as long as
// the process, so a thread never reads it after it went.
TKeyStateFlags& programKeyState() {
    static TKeyStateFlags keyState;
    return keyState;
}

// Escape down or up, whichever receiver the event reaches first (the flag only follows).
void followEscape(const QEvent* Aevent) {
    const auto* key = static_cast<const QKeyEvent*>(Aevent);
    if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
        programKeyState().setEscapeDown(Aevent->type() == QEvent::KeyPress);
}

// Whether one of the program's windows is active; a key released while none is cannot
// reach the program, so Escape counts as up from then on.
void followApplicationState(Qt::ApplicationState Astate) {
    const bool active = Astate == Qt::ApplicationActive;
    programKeyState().setProgramWindowActive(active);
    if (!active)
        programKeyState().setEscapeDown(false);
}

// The key and wheel handling every form shares, installed once on the application.
class TFormHooks final : public QObject {
public:
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override {
        if (Aevent->type() == QEvent::KeyPress || Aevent->type() == QEvent::KeyRelease)
            followEscape(Aevent);
        if (Aevent->type() == QEvent::ApplicationStateChange)
            followApplicationState(static_cast<QApplicationStateChangeEvent*>(Aevent)->applicationState());
        if (Aevent->type() == QEvent::KeyPress)
            return keyPress(Awatched, static_cast<QKeyEvent*>(Aevent));
        if (Aevent->type() == QEvent::Wheel)
            return wheel(Awatched, static_cast<QWheelEvent*>(Aevent));
        return false;
    }

private:
    static bool keyPress(QObject* Awatched, QKeyEvent* Aevent) {
        auto* widget = qobject_cast<QWidget*>(Awatched);
        // A key event travels up the parents; only its first receiver decides.
        if (widget == nullptr ||
            widget != (QApplication::focusWidget() ? QApplication::focusWidget() : widget->window()))
            return false;
        auto* form = dynamic_cast<TForm_*>(widget->window());
        if (form == nullptr)
            return false;
        if (Aevent->key() == Qt::Key_F1 && Aevent->modifiers() == Qt::NoModifier) {
            getUiServices().openHelp();
            return true;
        }
        return form->IsShortCut(*Aevent);
    }

    static bool wheel(QObject* Awatched, QWheelEvent* Aevent) {
        if ((Aevent->modifiers() & Qt::ControlModifier) != 0)
            return false;
        const QPoint global = Aevent->globalPosition().toPoint();
        QWidget* under = QApplication::widgetAt(global);
        while (under != nullptr && dynamic_cast<TMouseWheelPanel*>(under) == nullptr && !under->isWindow())
            under = under->parentWidget();
        auto* panel = dynamic_cast<TMouseWheelPanel*>(under);
        if (panel == nullptr || panel == Awatched)
            return false;
        QWheelEvent forwarded(panel->mapFromGlobal(global).toPointF(), Aevent->globalPosition(),
                              Aevent->pixelDelta(), Aevent->angleDelta(), Aevent->buttons(),
                              Aevent->modifiers(), Aevent->phase(), Aevent->inverted(), Aevent->source());
        QApplication::sendEvent(panel, &forwarded);
        return true;
    }
};

void installFormHooks() {
    // Guarded, so that a new application object gets the handling again.
    static QPointer<TFormHooks> hooks;
    if (!hooks.isNull() || qApp == nullptr)
        return;
    hooks = new TFormHooks;
    hooks->setParent(qApp);
    qApp->installEventFilter(hooks);
    QObject::connect(qApp, &QApplication::focusChanged, hooks, [](QWidget*, QWidget* Anow) {
        if (auto* form = Anow != nullptr ? dynamic_cast<TForm_*>(Anow->window()) : nullptr)
            form->updateHeadFocus();
    });
    followApplicationState(QGuiApplication::applicationState());
    setKeyState(&programKeyState());
}

// The named keys shortcuts use, with their Windows virtual-key codes.
struct TNamedKey {
    int qtKey;
    int32_t virtualKey;
    const char* name;
};
constexpr TNamedKey namedKeys[] = {
    {Qt::Key_Backspace, 0x08, "Backspace"},
    {Qt::Key_Tab, 0x09, "Tab"},
    {Qt::Key_Return, 0x0D, "Enter"},
    {Qt::Key_Enter, 0x0D, "Enter"},
    {Qt::Key_Escape, 0x1B, "Esc"},
    {Qt::Key_Space, 0x20, "Space"},
    {Qt::Key_PageUp, 0x21, "PgUp"},
    {Qt::Key_PageDown, 0x22, "PgDn"},
    {Qt::Key_End, 0x23, "End"},
    {Qt::Key_Home, 0x24, "Home"},
    {Qt::Key_Left, 0x25, "Left"},
    {Qt::Key_Up, 0x26, "Up"},
    {Qt::Key_Right, 0x27, "Right"},
    {Qt::Key_Down, 0x28, "Down"},
    {Qt::Key_Insert, 0x2D, "Ins"},
    {Qt::Key_Delete, 0x2E, "Del"},
    {Qt::Key_Plus, 0xBB, "+"},
    {Qt::Key_Comma, 0xBC, ","},
    {Qt::Key_Minus, 0xBD, "-"},
    {Qt::Key_Period, 0xBE, "."},
};

} // namespace

int32_t virtualKeyOf(int Akey) {
    if ((Akey >= Qt::Key_A && Akey <= Qt::Key_Z) || (Akey >= Qt::Key_0 && Akey <= Qt::Key_9))
        return Akey;
    if (Akey >= Qt::Key_F1 && Akey <= Qt::Key_F24)
        return 0x70 + (Akey - Qt::Key_F1);
    for (const TNamedKey& key : namedKeys)
        if (key.qtKey == Akey)
            return key.virtualKey;
    return 0;
}

bool isPopupOpen() {
    return popupsShown.load() > 0;
}

void setPopupOpen(bool Aopen) {
    popupsShown += Aopen ? 1 : -1;
}

std::string virtualKeyName(int32_t AvirtualKey) {
    if ((AvirtualKey >= 'A' && AvirtualKey <= 'Z') || (AvirtualKey >= '0' && AvirtualKey <= '9'))
        return std::string(1, static_cast<char>(AvirtualKey));
    if (AvirtualKey >= 0x70 && AvirtualKey < 0x70 + 24)
        return "F" + std::to_string(AvirtualKey - 0x70 + 1);
    for (const TNamedKey& key : namedKeys)
        if (key.virtualKey == AvirtualKey)
            return key.name;
    return "";
}

uint16_t shortCutOfKeyEvent(const QKeyEvent& Aevent) {
    const int32_t key = virtualKeyOf(Aevent.key());
    if (key == 0)
        return 0;
    const Qt::KeyboardModifiers modifiers = Aevent.modifiers();
    return static_cast<uint16_t>(key + ((modifiers & Qt::ShiftModifier) ? 0x2000 : 0) +
                                 ((modifiers & Qt::ControlModifier) ? 0x4000 : 0) +
                                 ((modifiers & Qt::AltModifier) ? 0x8000 : 0));
}

TForm_::TForm_(QWidget* Aowner) : QWidget(Aowner, Qt::Window), m_color(schemeFace) {}

TForm_::~TForm_() {
    if (m_modalRun != nullptr)
        m_modalRun->exit();
}

bool TForm_::event(QEvent* Aevent) {
    if (Aevent->type() == QEvent::Polish && !m_constructed) {
        m_constructed = true;
        AfterConstruction();
    }
    // Sent by show() after the layout has given the window its size and before the window is
    // mapped, so the form opens where it is going to stay.
    if (Aevent->type() == QEvent::Show && !Aevent->spontaneous())
        placeOnScreen();
    return QWidget::event(Aevent);
}

void TForm_::AfterConstruction() {
    m_constructed = true;
    QFont systemFont = font();
    setSystemFont(systemFont);
    setFont(systemFont);
    installFormHooks();
}

void TForm_::apGetDPIMD(int32_t& AM, int32_t& AD) {
    AM = getScreenPixelsPerInch();
    AD = 96;
}

int32_t TForm_::apGetDPIScaled(int32_t Avalue) {
    int32_t m, d;
    apGetDPIMD(m, d);
    return static_cast<int32_t>(std::lround(static_cast<double>(Avalue) * m / d));
}

double TForm_::apGetDPIScaledFactor() {
    int32_t m, d;
    apGetDPIMD(m, d);
    return static_cast<double>(m) / d;
}

void TForm_::setOwnerCenter() {
    // A window's layout raises it to the size its controls need only once it runs; centred
    // before that, a dialog would be centred by a size it never shows and hang off the screen
    // below and right of its owner's centre.
    if (QLayout* own = layout())
        own->activate();
    int32_t left, top;
    if (QWidget* owner = parentWidget()) {
        const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
        left = (owner->width() - width()) / 2 + origin.x();
        top = (owner->height() - height()) / 2 + origin.y();
    } else {
        TRect work{0, 0, width(), height()};
        getPrimaryWorkArea(work);
        left = work.Left + (work.width() - width()) / 2;
        top = work.Top + (work.height() - height()) / 2;
    }
    TRect bounds{left, top, left + width(), top + height()};
    setBoundsInWorkArea(bounds);
}

void TForm_::placeOnScreen() {
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    // Only the first opening of a form nobody placed centres it; a place set or stored, the
    // screen's corner included, is kept as far as the screen allows.
    const bool first = !m_placed;
    m_placed = true;
    if (first && !testAttribute(Qt::WA_Moved)) {
        setOwnerCenter();
        return;
    }
    // The layout grows the form to its minimum only once it is shown: fit the size it will have,
    // not a smaller stored one, or the grown form would stick out past the screen's edge.
    const QSize size = this->size().expandedTo(minimumSizeHint());
    TRect bounds{x(), y(), x() + size.width(), y() + size.height()};
    setBoundsInWorkArea(bounds);
}

void TForm_::setBoundsInWorkArea(TRect& Arect) {
    fitRectToWorkArea(Arect);
    // A layout's minimum larger than the screen would grow the form past it again; the form
    // gives way rather than its controls lying out of reach.
    if (Arect.width() < minimumWidth() || Arect.height() < minimumHeight())
        setMinimumSize(std::min(minimumWidth(), Arect.width()), std::min(minimumHeight(), Arect.height()));
    move(Arect.Left, Arect.Top);
    resize(Arect.width(), Arect.height());
}

void TForm_::setControlsEnabled(bool Aenabled) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QSplitter*>(child) == nullptr)
            child->setEnabled(Aenabled);
    if (Aenabled) {
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor() == nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TForm_::setDark() {
    m_color = schemePanel;
    m_dark = true;
    update();
}

void TForm_::setLight() {
    m_color = schemeFace;
    m_dark = false;
    update();
}

void TForm_::setTranslation() {
    translateTree(this);
}

bool TForm_::IsShortCut(const QKeyEvent& Aevent) {
    if (!isActiveWindow() || qobject_cast<QLineEdit*>(focusWidget()) != nullptr)
        return false;
    // A control that needs the key itself (a grid's Enter on a row with a chooser, say)
    // claims it the way Qt's shortcuts ask: by accepting the override event.
    if (QWidget* focus = focusWidget()) {
        QKeyEvent probe(QEvent::ShortcutOverride, Aevent.key(), Aevent.modifiers(), Aevent.text());
        probe.ignore();
        QApplication::sendEvent(focus, &probe);
        if (probe.isAccepted())
            return false;
    }
    const uint16_t shortcut = shortCutOfKeyEvent(Aevent);
    return shortcut != 0 && dispatchShortCut(this, shortcut);
}

void TForm_::updateHeadFocus() {
    QWidget* active = focusWidget();
    for (QObject* object : findChildren<QObject*>()) {
        auto* head = dynamic_cast<THeadFocusInterface*>(object);
        if (head == nullptr || head->getFocusControl() == nullptr)
            continue;
        QWidget* target = head->getFocusControl();
        head->setHeadFocused(active != nullptr && (active == target || target->isAncestorOf(active)));
    }
}

TShiftState TForm_::getShiftState() {
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    return ((modifiers & Qt::ShiftModifier) ? ssShift : 0) | ((modifiers & Qt::AltModifier) ? ssAlt : 0) |
           ((modifiers & Qt::ControlModifier) ? ssCtrl : 0);
}

void TForm_::closeEvent(QCloseEvent* Aevent) {
    if (isPopupOpen()) {
        Aevent->ignore();
        return;
    }
    // Closing a form that runs modally cancels the run.
    if (runsModally())
        done(0);
    QWidget::closeEvent(Aevent);
}

void TForm_::keyPressEvent(QKeyEvent* Aevent) {
    // Escape reaches the form when no cancel button took it (the focus may be in an edit); it
    // cancels a modal run, while a form shown beside others stays open.
    if (runsModally() && Aevent->key() == Qt::Key_Escape && Aevent->modifiers() == Qt::NoModifier) {
        done(0);
        return;
    }
    // Enter that an edit left to its form presses the default button, as it does from any
    // other control.
    if (shortCutOfKeyEvent(*Aevent) == 0x0D && dispatchShortCut(this, 0x0D))
        return;
    QWidget::keyPressEvent(Aevent);
}

int32_t TForm_::exec() {
    if (runsModally())
        return 0;
    setResult(0);
    const Qt::WindowModality previous = windowModality();
    // The modality only takes effect when set while the window is hidden.
    hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop run;
    m_modalRun = &run;
    const QPointer<TForm_> alive(this);
    run.exec(QEventLoop::DialogExec);
    if (alive.isNull())
        return 0;
    m_modalRun = nullptr;
    hide();
    setWindowModality(previous);
    // The window it was opened from takes the keys again: without a window manager nobody
    // else hands them back, and the user would have to click it before a key did anything.
    if (QWidget* owner = parentWidget(); owner && owner->window()->isVisible())
        owner->window()->activateWindow();
    return m_result;
}

void TForm_::done(int32_t Aresult) {
    setResult(Aresult);
    hide();
    if (m_modalRun != nullptr)
        m_modalRun->exit();
}

void TForm_::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_color));
}

TOwnForm::TOwnForm(QWidget* Aowner) : TForm_(Aowner), m_ownFrame(ownWindowFrame) {
    if (!m_ownFrame)
        return;
    if (!metricsScaled) {
        for (int32_t* metric : {&captionHeight, &captionButtonWidth, &captionTextIndent, &captionButtonMargin,
                                &frameWidth, &resizeGrip, &glyphInset})
            *metric = apGetDPIScaled(*metric);
        metricsScaled = true;
    }
    setWindowFlag(Qt::FramelessWindowHint);
    setContentsMargins(frameWidth, captionHeight, frameWidth, frameWidth);
    setMouseTracking(true);
}

int32_t TOwnForm::hitTest(int32_t Ax, int32_t Ay) const {
    const int32_t w = width(), h = height(), g = resizeGrip;
    if (!isMaximized() && !isMinimized()) {
        const bool left = Ax >= 0 && Ax <= g, right = Ax >= w - g && Ax <= w;
        const bool top = Ay >= 0 && Ay <= g, bottom = Ay >= h - g && Ay <= h;
        if (left && top)
            return HTTOPLEFT;
        if (right && top)
            return HTTOPRIGHT;
        if (right && bottom)
            return HTBOTTOMRIGHT;
        if (left && bottom)
            return HTBOTTOMLEFT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    if (Ay < 0 || Ay >= captionHeight)
        return HTCLIENT;
    const int32_t x = Ax + captionButtonMargin, bw = captionButtonWidth;
    if ((BorderIcons & biSystemMenu) && x >= w - bw && x < w)
        return HTCLOSE;
    if ((BorderIcons & biMaximize) && x >= w - 2 * bw && x < w - bw)
        return HTMAXBUTTON;
    if ((BorderIcons & biMinimize) && x >= w - 3 * bw && x < w - 2 * bw)
        return HTMINBUTTON;
    return HTCAPTION;
}

void TOwnForm::restore() {
    showNormal();
}

void TOwnForm::setHotButton(int32_t Acode) {
    if (m_hotbutton == Acode)
        return;
    m_hotbutton = Acode;
    update();
}

void TOwnForm::toggleMaximized() {
    if (isMaximized())
        restore();
    else
        showMaximized();
}

void TOwnForm::paintEvent(QPaintEvent* Aevent) {
    TForm_::paintEvent(Aevent);
    if (!m_ownFrame)
        return;
    QPainter painter(this);
    TCanvas canvas(painter);
    canvas.setFont(font());
    paintFrame(canvas);
}

void TOwnForm::paintFrame(TCanvas& Acanvas) {
    const int32_t w = width(), h = height();
    const bool mainForm = parentWidget() == nullptr;
    const TColor text = m_dark ? schemeCaptionText : schemeAccent;
    const TColor back = m_dark && mainForm ? schemeCaptionBack : m_color;
    const TColor border = m_dark ? schemeFrame : schemeFrameLight;
    const TColor fill = m_dark && m_color == schemePanel ? schemeDialog : m_color;
    const TColor hot = m_dark ? schemeText : clWhite;

    int32_t frameTop = captionHeight;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (dynamic_cast<TFrameMenuBarInterface*>(child) == nullptr || !child->isVisible())
            continue;
        const int32_t menuBottom = captionHeight + child->height();
        TCanvasHelper::clear(Acanvas, TRect{frameBorder, captionHeight, frameWidth, menuBottom},
                             schemeMenuBack);
        TCanvasHelper::clear(Acanvas, TRect{w - frameWidth, captionHeight, w - frameBorder, menuBottom},
                             schemeMenuBack);
        frameTop = menuBottom;
        break;
    }

    TCanvasHelper::clear(Acanvas, TRect{frameBorder, frameBorder, w - frameBorder, captionHeight}, back);
    const TFontStyles style = Acanvas.getFontStyle();
    Acanvas.setFontStyle(style | fsBold);
    const int32_t textTop = frameBorder + (captionHeight - TCanvasHelper::getTextHeight(Acanvas)) / 2;
    TCanvasHelper::drawText(Acanvas, TRect{frameBorder, frameBorder, w - frameBorder, captionHeight},
                            frameWidth + frameBorder + captionTextIndent, textTop,
                            windowTitle().toStdString(), text);
    Acanvas.setFontStyle(style);

    TCanvasHelper::setPen(Acanvas, border, 1, TPenStyle::psSolid);
    for (int32_t i = 0; i < frameBorder; ++i)
        TCanvasHelper::drawRectangle(Acanvas, i, i, w - i - 1, h - i - 1);
    Acanvas.m_penColor = fill;
    for (int32_t i = frameBorder; i < frameWidth; ++i) {
        Acanvas.moveTo(w - i - 1, frameTop);
        Acanvas.lineTo(w - i - 1, h - i - 1);
        Acanvas.lineTo(i, h - i - 1);
        Acanvas.lineTo(i, frameTop);
    }

    auto glyph = [&](int32_t An) {
        return TRect{w + 2 * glyphInset - frameWidth - captionButtonMargin - An * captionButtonWidth,
                     glyphInset, w - frameWidth - captionButtonMargin - (An - 1) * captionButtonWidth,
                     captionHeight - glyphInset};
    };
    auto colorOf = [&](int32_t Acode) { return m_hotbutton == Acode ? hot : text; };
    if (BorderIcons & biSystemMenu) {
        const TRect r = glyph(1);
        Acanvas.m_penColor = colorOf(HTCLOSE);
        for (int32_t i = 0; i < 2; ++i) {
            TCanvasHelper::drawLine(Acanvas, r.Left + i, r.Top, r.Right + i, r.Bottom);
            TCanvasHelper::drawLine(Acanvas, r.Left + i, r.Bottom, r.Right + i, r.Top);
        }
    }
    if (BorderIcons & biMaximize)
        TCanvasHelper::drawRectangle(Acanvas, glyph(2), colorOf(HTMAXBUTTON));
    if (BorderIcons & biMinimize) {
        const TRect r = glyph(3);
        TCanvasHelper::drawLineY(Acanvas, r.Bottom, r.Left, r.Right, colorOf(HTMINBUTTON));
    }
}

void TOwnForm::mouseMoveEvent(QMouseEvent* Aevent) {
    if (m_ownFrame) {
        const int32_t code = hitTest(Aevent->position().toPoint().x(), Aevent->position().toPoint().y());
        const bool glyph = code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP;
        setHotButton(glyph ? code : 0);
    }
    TForm_::mouseMoveEvent(Aevent);
}

void TOwnForm::leaveEvent(QEvent* Aevent) {
    setHotButton(0);
    TForm_::leaveEvent(Aevent);
}

void TOwnForm::mousePressEvent(QMouseEvent* Aevent) {
    if (!m_ownFrame || Aevent->button() != Qt::LeftButton) {
        TForm_::mousePressEvent(Aevent);
        return;
    }
    const QPoint at = Aevent->position().toPoint();
    const int32_t code = hitTest(at.x(), at.y());
    setHotButton(0);
    QWindow* window = windowHandle();
    static const std::pair<int32_t, Qt::Edges> edges[] = {{HTLEFT, Qt::LeftEdge},
                                                          {HTRIGHT, Qt::RightEdge},
                                                          {HTTOP, Qt::TopEdge},
                                                          {HTBOTTOM, Qt::BottomEdge},
                                                          {HTTOPLEFT, Qt::TopEdge | Qt::LeftEdge},
                                                          {HTTOPRIGHT, Qt::TopEdge | Qt::RightEdge},
                                                          {HTBOTTOMLEFT, Qt::BottomEdge | Qt::LeftEdge},
                                                          {HTBOTTOMRIGHT, Qt::BottomEdge | Qt::RightEdge}};
    switch (code) {
    case HTCLOSE:
        close();
        return;
    case HTMAXBUTTON:
        if (BorderIcons & biMaximize)
            toggleMaximized();
        return;
    case HTMINBUTTON:
        if (BorderIcons & biMinimize) {
            if (isMinimized())
                restore();
            else
                showMinimized();
        }
        return;
    case HTCAPTION:
        if (window != nullptr)
            window->startSystemMove();
        return;
    default:
        for (const auto& [hit, edge] : edges)
            if (hit == code) {
                if (window != nullptr)
                    window->startSystemResize(edge);
                return;
            }
    }
    TForm_::mousePressEvent(Aevent);
}

void TOwnForm::mouseDoubleClickEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    if (m_ownFrame && hitTest(at.x(), at.y()) == HTCAPTION) {
        toggleMaximized();
        return;
    }
    TForm_::mouseDoubleClickEvent(Aevent);
}

void TOwnForm::changeEvent(QEvent* Aevent) {
    if (Aevent->type() == QEvent::WindowTitleChange || Aevent->type() == QEvent::WindowStateChange)
        update();
    TForm_::changeEvent(Aevent);
}

} // namespace vx
