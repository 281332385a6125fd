/*
 * Builds and runs the modal message and text-request dialogs and chooses who answers a question.
 * The free functions at the end pass a request to the installed service or, without one, to
 * shownDialogs, which opens a real form. A message kind is first turned into a type, which picks
 * caption, colour and bell, and a button set, which picks the buttons. Each form's constructor
 * measures its content, sets the client size and then calls addButtons, which needs that size to
 * place the buttons. The modal result travels back through showModal.
 */
#include "ui/UMsgDlgForm.h"

#include "ui/UButtonOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"
#include "ui/UscCombobox.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>

#include <bit>

namespace vx {

namespace {

// What a message type adds to the dialog. caption is a key for text(), not the text shown.
struct TTypeLook {
    const char* caption;
    TColor color; // -1: the dark dialog colour stays
    bool beep;
};

// Indexed by the message type, so the order must follow mtWarning = 0 up to mtCustom = 4; mtError
// = 1, for example, takes the second entry.
constexpr TTypeLook typeLooks[] = {
    {"IDS_FMsgDlg_C0", 0x55AAFF, true}, {"IDS_FMsgDlg_C1", 0x5555CC, true},
    {"IDS_FMsgDlg_C2", 0xFFAA55, true}, {"IDS_FMsgDlg_C3", -1, true},
    {"IDS_FMsgDlg_C4", -1, false},
};

// One button of the set. caption is a key for text(); shortcut is 0x8000 plus a letter for Alt
// with that letter, or 0 for a button without one.
struct TButtonKind {
    const char* caption;
    int32_t result;
    TShortCut shortcut;
};

// In bit order of the button set.
constexpr TButtonKind buttonKinds[] = {
    {"IDS_FMsgDlg_B0", mrYes, 0x8000 + 'J'},
    {"IDS_FMsgDlg_B1", mrNo, 0x8000 + 'N'},
    {"IDS_FMsgDlg_B2", mrOk, 0},
    {"IDS_FMsgDlg_B3", mrCancel, 0},
};

// The caption of a Cancel button that is a message's only button.
constexpr const char* CLOSE_CAPTION = "IDS_FMsgDlg_B3_close";

// Lengths at 96 dots per inch; they go through scaled() before use. The pitch of 98 is the button
// width of 90 plus a gap of 8.
constexpr int32_t margin96 = 8;
constexpr int32_t buttonHeight96 = 25;
constexpr int32_t buttonWidth96 = 90;
constexpr int32_t buttonPitch96 = 98;

std::string text(const char* Akey) {
    return getUiServices().getString(Akey);
}

void setTextColour(QWidget* Awidget, TColor Acolor) {
    QPalette palette = Awidget->palette();
    palette.setColor(QPalette::WindowText, toQColor(Acolor));
    Awidget->setPalette(palette);
}

// The service that opens windows. A kind outside the table opens none and answers mrCancel, so a
// caller treats it like a refused question.
class TShownDialogs final : public TDialogServiceInterface {
public:
    int32_t showMessageDialog(QWidget* Aowner, const std::string& Amessage, int32_t Akind,
                              int32_t Aspecial) override {
        int32_t type = 0, buttons = 0;
        if (!messageDialogKind(Akind, type, buttons))
            return mrCancel;
        return TMessageDlgForm::messageDialog(Aowner, Amessage, type, buttons, Aspecial);
    }
    bool inputQueryDialog(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                          std::string& Avalue) override {
        return TInputDlgForm::inputQueryDialog(Aowner, Acaption, Aprompt, Avalue) == mrOk;
    }
};

TShownDialogs shownDialogs;
// Null means that shownDialogs answers. The pointer is not owned, so an installed service must
// stay alive until it is replaced.
TDialogServiceInterface* installedService = nullptr;

} // namespace

TMsgDlgForm::TMsgDlgForm(QWidget* Aowner) : TOwnForm(Aowner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    BorderIcons = 0;
    setTranslation();
    setDark();
}

int32_t TMsgDlgForm::scaled(int32_t Avalue) {
    return apGetDPIScaled(Avalue);
}

int32_t TMsgDlgForm::clientWidth() const {
    return contentsRect().width();
}

int32_t TMsgDlgForm::clientHeight() const {
    return contentsRect().height();
}

// Adds the frame's margins back on, so that clientWidth() and clientHeight(), which leave the
// frame out, then give the requested size.
void TMsgDlgForm::setClientSize(int32_t Awidth, int32_t Aheight) {
    const QMargins frame = contentsMargins();
    resize(Awidth + frame.left() + frame.right(), Aheight + frame.top() + frame.bottom());
}

void TMsgDlgForm::placeChild(QWidget* Achild, int32_t Ax, int32_t Ay, int32_t Awidth, int32_t Aheight) {
    const QMargins frame = contentsMargins();
    Achild->setGeometry(frame.left() + Ax, frame.top() + Ay, Awidth, Aheight);
}

// Searches nested children too and returns the first match; within one button set the modal
// results differ, so the match is unique.
TButtonOwn* TMsgDlgForm::findButton(int32_t Amodalresult) const {
    // The kit's controls carry no meta-object of their own, so findChildren cannot tell them.
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* button = dynamic_cast<TButtonOwn*>(child);
        if (button != nullptr && button->modalresult == Amodalresult)
            return button;
    }
    return nullptr;
}

// Call this once the content has set the client size: the positions are worked out from the
// current width and height and are not updated by a later resize.
void TMsgDlgForm::addButtons(int32_t Abuttons) {
    const int32_t margin = scaled(margin96);
    const int32_t height = scaled(buttonHeight96);
    const int32_t width = scaled(buttonWidth96);
    const int32_t pitch = scaled(buttonPitch96);
    // The mask keeps the four known bits, so that unknown ones neither count here nor widen the
    // dialog.
    const int32_t count = std::popcount(static_cast<uint32_t>(Abuttons & 15));
    // The last button needs no gap after it, hence the -8. Three buttons at 96 dots per inch need
    // 3 * 98 - 8 + 2 * 8 = 302.
    const int32_t needed = scaled(count * buttonPitch96 - 8) + 2 * margin;
    // Only widens: a dialog already wide enough for its content keeps its width.
    if (clientWidth() < needed)
        setClientSize(needed, clientHeight());
    const int32_t top = clientHeight() - height - margin;
    // Two positions run towards each other. With Yes, No and Cancel, Yes goes to 8 and No to 106
    // from the left, while Cancel ends at the right margin.
    int32_t left = margin;
    int32_t right = clientWidth() - margin;
    for (int32_t bit = 0; bit < 4; ++bit) {
        if ((Abuttons & (1 << bit)) == 0)
            continue;
        const TButtonKind& kind = buttonKinds[bit];
        // A message whose one button is Cancel (an error) asks nothing that could be
        // cancelled: the button says that it closes the message, and Enter closes it too.
        const bool closes = kind.result == mrCancel && count == 1;
        auto* button = new TButtonOwn(this);
        button->caption = text(closes ? CLOSE_CAPTION : kind.caption);
        button->modalresult = kind.result;
        button->shortcut = kind.shortcut;
        // Enter answers OK, or Yes in a question without OK, so that a question has its default.
        button->Default = kind.result == mrOk || (kind.result == mrYes && (Abuttons & mbOK) == 0) || closes;
        button->cancel = kind.result == mrCancel;
        // Yes always and OK with company go left; Cancel always and No beside Yes alone go right.
        const bool onLeft = kind.result == mrYes || (kind.result == mrNo && count != 2) ||
                            (kind.result == mrOk && count != 1);
        if (onLeft) {
            placeChild(button, left, top, width, height);
            left += pitch;
        } else {
            placeChild(button, right - width, top, width, height);
            right -= pitch;
        }
    }
}

// A result of 0 or less comes from none of the buttons and becomes mrCancel, so callers get one of
// the mr values.
int32_t TMsgDlgForm::showModal() {
    const int32_t result = exec();
    return result > 0 ? result : mrCancel;
}

TMessageDlgForm::TMessageDlgForm(QWidget* Aowner, const std::string& Amessage, int32_t Atype,
                                 int32_t Abuttons, int32_t Aspecial)
    : TMsgDlgForm(Aowner) {
    const int32_t margin = scaled(margin96);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A long message wraps at half the screen's width; 640 serves when there is no screen.
    const int32_t wrapWidth = screen != nullptr ? screen->geometry().width() / 2 : 640;
    const QString message = QString::fromStdString(Amessage);
    const QRect measured =
        QFontMetrics(font()).boundingRect(QRect(0, 0, wrapWidth, 1 << 20), Qt::TextWordWrap, message);
    const int32_t tw = measured.width();
    const int32_t th = measured.height();
    // Of the five margins two lie above the text, two between text and buttons and one below the
    // buttons. At 96 dots per inch the height is that of the text plus 65.
    setClientSize(tw + 2 * margin, th + 5 * margin + scaled(buttonHeight96));

    TColor textColor = schemeText;
    // A type outside 0 to 4 has no look: the title and colours stay as they were and no bell
    // sounds.
    const TTypeLook* look = Atype >= 0 && Atype < 5 ? &typeLooks[Atype] : nullptr;
    // The alarm look replaces caption and colour of the type and keeps the dark form. The buttons
    // and the bell still follow Abuttons and Atype.
    if (Aspecial == 1) {
        setWindowTitle(QString::fromStdString(text("IDS_FMsgDlg_C3")));
        m_color = 0x5555CC;
        textColor = clWhite;
    } else if (look != nullptr) {
        setWindowTitle(QString::fromStdString(text(look->caption)));
        if (look->color >= 0) {
            // The type's colour is set after the switch to light, so it is the one that remains;
            // the text colour is chosen to suit it.
            setLight();
            m_color = look->color;
            textColor = getTextColorFor(look->color);
        }
    }

    m_messagecontrol = new TLabelOwn(message, this);
    m_messagecontrol->setWordWrap(true);
    // The text was measured with the form's font, so the label must use the same one to fit into
    // tw by th.
    m_messagecontrol->setFont(font());
    setTextColour(m_messagecontrol, textColor);
    placeChild(m_messagecontrol, margin, 2 * margin, tw, th);

    addButtons(Abuttons);
    // Linux has no sounds by event name; the desktop's bell stands for them.
    if (look != nullptr && look->beep)
        QApplication::beep();
    // Taken after addButtons, which may change the width but keeps the height.
    m_calcedClientHeight = clientHeight();
}

std::unique_ptr<TMessageDlgForm> TMessageDlgForm::createMessageDialog(QWidget* Aowner,
                                                                      const std::string& Amessage,
                                                                      int32_t Atype, int32_t Abuttons,
                                                                      int32_t Aspecial) {
    // The caller owns the form even when Aowner is its parent. Centring comes last because it
    // depends on the final size.
    auto form = std::make_unique<TMessageDlgForm>(Aowner, Amessage, Atype, Abuttons, Aspecial);
    form->setClientSize(form->clientWidth(), form->m_calcedClientHeight);
    form->setOwnerCenter();
    return form;
}

int32_t TMessageDlgForm::messageDialog(QWidget* Aowner, const std::string& Amessage, int32_t Atype,
                                       int32_t Abuttons, int32_t Aspecial) {
    // The temporary unique_ptr lives until the whole expression is done, so the form exists during
    // showModal and is destroyed before the result is returned.
    return createMessageDialog(Aowner, Amessage, Atype, Abuttons, Aspecial)->showModal();
}

TInputDlgForm::TInputDlgForm(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                             const std::string& Avalue)
    : TMsgDlgForm(Aowner), m_edit(new TEditLabel(this)) {
    const int32_t margin = scaled(margin96);
    setWindowTitle(QString::fromStdString(Acaption));
    m_edit->setFont(font());
    m_edit->Caption = Aprompt;
    m_edit->setText(Avalue);
    // Read after font, caption and text are set, since a long prompt makes the control wider; 250
    // is the least width.
    const int32_t width = std::max(m_edit->getWidth(), 250);
    const int32_t height = m_edit->getHeight();
    placeChild(m_edit, margin, 2 * margin, width, height);
    m_edit->setEditWidth(width);
    // Must come before addButtons, which reads the client height. At the least width and 96 dots
    // per inch the client is 266 wide, more than the 204 that two buttons need.
    setClientSize(2 * margin + width, 5 * margin + height + scaled(buttonHeight96));
    addButtons(mbOK | mbCancel);
    m_calcedClientHeight = clientHeight();
}

int32_t TInputDlgForm::inputQueryDialog(QWidget* Aowner, const std::string& Acaption,
                                        const std::string& Aprompt, std::string& Avalue) {
    TInputDlgForm form(Aowner, Acaption, Aprompt, Avalue);
    form.setClientSize(form.clientWidth(), form.m_calcedClientHeight);
    form.setOwnerCenter();
    const int32_t result = form.showModal();
    // With another result Avalue keeps what the caller passed in.
    if (result == mrOk)
        Avalue = form.m_edit->Text();
    return result;
}

TDialogServiceInterface& getDialogService() {
    return installedService != nullptr ? *installedService : shownDialogs;
}

// The previous pointer is returned so that a caller can put it back afterwards; it is null when
// none was installed.
TDialogServiceInterface* setDialogService(TDialogServiceInterface* Aservice) {
    return std::exchange(installedService, Aservice);
}

bool messageDialogKind(int32_t Akind, int32_t& Atype, int32_t& Abuttons) {
    static constexpr int32_t kinds[6][2] = {{mtError, mbCancel},
                                            {mtInformation, mbOK},
                                            {mtWarning, mbOK},
                                            {mtWarning, mbOK | mbCancel},
                                            {mtConfirmation, mbYes | mbNo | mbCancel},
                                            {mtConfirmation, mbYes | mbNo}};
    // Checked before the table is read, as Akind - 1 is the row. On false both outputs stay
    // untouched. Kind 5 reads row 4: mtConfirmation with 1 | 2 | 8 = 11.
    if (Akind < 1 || Akind > 6)
        return false;
    Atype = kinds[Akind - 1][0];
    Abuttons = kinds[Akind - 1][1];
    return true;
}

int32_t showMessageDialog(QWidget* Aowner, const std::string& Amessage, int32_t Akind, int32_t Aspecial) {
    return getDialogService().showMessageDialog(Aowner, Amessage, Akind, Aspecial);
}

bool inputQueryDialog(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                      std::string& Avalue) {
    return getDialogService().inputQueryDialog(Aowner, Acaption, Aprompt, Avalue);
}

} // namespace vx
