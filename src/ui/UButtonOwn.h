#pragma once

#include "ui/UForm.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UPanel.h"

#include <QPointer>

#include <functional>
#include <string>

namespace vx {

class TImageList;
class TXMLTag;

using TNotifyEvent = std::function<void(QObject* Asender)>;

// A title strip above a group of controls. It turns bold while the area it heads has the
// focus and hands the focus to that area when clicked.
class THead : public TPanelOwn, public THeadFocusInterface, public TTranslatableInterface {
public:
    explicit THead(QWidget* Aowner);

    std::string Caption;
    TNotifyEvent OnFocused;

    bool headfocused() const { return m_headfocused; }
    void Setheadfocused(bool Avalue);
    // Both references clear themselves when their control is destroyed.
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* Avalue) { m_focusControl = Avalue; }
    QWidget* MainControl() const { return m_mainControl; }
    void SetMainControl(QWidget* Avalue) { m_mainControl = Avalue; }

    // The area the head labels: the main control, else the focus control.
    QWidget* getFocusControl() const override;
    void setHeadFocused(bool Afocused) override { Setheadfocused(Afocused); }
    void translateTexts() override;

protected:
    void Paint() override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    // Draws the strip in the three colours.
    void paintHead(TColor Afill, TColor Aframe, TColor Atext);

private:
    bool m_headfocused = false;
    QPointer<QWidget> m_focusControl;
    QPointer<QWidget> m_mainControl;

    void headClick();
};

// A head in a colour of its own while it is not focused.
class THeadC : public THead {
public:
    using THead::THead;
    TColor backgroundColor = clWhite;

protected:
    void Paint() override;
};

// A panel framing a group of controls, with its caption in the accent colour at height y.
class TGroup : public TPanelOwn, public TTranslatableInterface {
public:
    using TPanelOwn::TPanelOwn;
    std::string caption;
    int32_t y = 0;
    void translateTexts() override;

protected:
    void Paint() override;
};

// The program's flat push button, painted with the palette: caption or image, optional
// toggle behaviour, a shortcut, the default (Enter) and cancel (Escape) roles, and a
// result handed to its form.
class TButtonOwn : public QWidget, public TShortCutOwnerInterface, public TTranslatableInterface {
public:
    explicit TButtonOwn(QWidget* Aowner);
    ~TButtonOwn() override;

    std::string caption;
    std::string Hint;
    bool showhint = false;
    TShortCut shortcut = 0;
    // Description stored beside the shortcut.
    std::string info;
    // A toggle button: every click flips down.
    bool option = false;
    const TImageList* images = nullptr;
    // The image shown instead of the caption; out of range means none.
    int32_t imageidx = -1;
    bool down = false;
    bool Default = false;
    bool cancel = false;
    // Given to the form on a click when above 0.
    int32_t modalresult = 0;
    TNotifyEvent OnClick;

    bool selected() const { return m_selected; }
    bool hot() const { return m_hot; }
    // The dark colours apply on a dark form with its own frame.
    bool isDark() const;

    // The click: hands the result to the form (ending its modal run), then OnClick.
    void event();
    // Own shortcut, or Enter and Escape for the default and cancel roles.
    bool isShortCut(uint16_t Ashortcut) override;
    void translateTexts() override;
    void shortCutSave(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) const;
    void shortCutLoad(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager);

    TColor backgroundColor() const;
    TColor textColor() const;

    // The caption or image with a margin around it: a button in a layout keeps this height
    // however much room its form gives it, and is never narrower than its caption.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void changeEvent(QEvent* Aevent) override;
    using QWidget::event;

private:
    bool m_selected = false;
    bool m_hot = false;

    bool hasImage() const;
    // Enabled, and the point on the button with all edges counted.
    bool hoverTest(QPoint Apoint) const;
    void mouseMoved(QPoint Apoint, bool AleftDown);
    void clearSelection();
};

} // namespace vx
