#pragma once

#include "ui/UForm.h"

#include <string>

namespace vx {

class TButtonOwn;
class TEditLabel;
class TLabelOwn;

// Message types.
inline constexpr int32_t mtWarning = 0;
inline constexpr int32_t mtError = 1;
inline constexpr int32_t mtInformation = 2;
inline constexpr int32_t mtConfirmation = 3;
inline constexpr int32_t mtCustom = 4;

// Button set bits.
inline constexpr int32_t mbYes = 1;
inline constexpr int32_t mbNo = 2;
inline constexpr int32_t mbOK = 4;
inline constexpr int32_t mbCancel = 8;

// Modal results of the dialogs.
inline constexpr int32_t mrOk = 1;
inline constexpr int32_t mrCancel = 2;
inline constexpr int32_t mrYes = 6;
inline constexpr int32_t mrNo = 7;

// The base of the program's message and text-request dialogs: a stay-on-top form in the
// dialog colours, sized from its content, with the program's buttons along the bottom.
class TMsgDlgForm : public TOwnForm {
public:
    explicit TMsgDlgForm(QWidget* Aowner);

    int32_t calcedClientHeight() const { return m_calcedClientHeight; }
    TLabelOwn* messagecontrol() const { return m_messagecontrol; }
    // The button with the modal result, null when the dialog has none.
    TButtonOwn* findButton(int32_t Amodalresult) const;
    int32_t clientWidth() const;
    int32_t clientHeight() const;
    // Shows the dialog modally; a dialog closed without one of its buttons answers cancel.
    int32_t showModal();

protected:
    int32_t m_calcedClientHeight = 0;
    TLabelOwn* m_messagecontrol = nullptr;

    // Scales a length given at 96 dots per inch to the screen.
    static int32_t scaled(int32_t Avalue);
    void setClientSize(int32_t Awidth, int32_t Aheight);
    // Places a child by client coordinates, inside the drawn frame.
    void placeChild(QWidget* Achild, int32_t Ax, int32_t Ay, int32_t Awidth, int32_t Aheight);
    // Adds the buttons of the set Abuttons along the bottom, widening the dialog for them.
    void addButtons(int32_t Abuttons);
};

class TMessageDlgForm : public TMsgDlgForm {
public:
    // Aspecial 1 shows the message as an alarm whatever its type.
    TMessageDlgForm(QWidget* Aowner, const std::string& Amessage, int32_t Atype, int32_t Abuttons,
                    int32_t Aspecial);

    // The dialog built and centred on its owner, not shown.
    static std::unique_ptr<TMessageDlgForm> createMessageDialog(QWidget* Aowner, const std::string& Amessage,
                                                                int32_t Atype, int32_t Abuttons,
                                                                int32_t Aspecial);
    static int32_t messageDialog(QWidget* Aowner, const std::string& Amessage, int32_t Atype,
                                 int32_t Abuttons, int32_t Aspecial);
};

class TInputDlgForm : public TMsgDlgForm {
public:
    TInputDlgForm(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                  const std::string& Avalue);

    TEditLabel* edit() const { return m_edit; }
    // The modal result; on OK Avalue becomes the typed text.
    static int32_t inputQueryDialog(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                                    std::string& Avalue);

private:
    TEditLabel* m_edit;
};

// What asking the user goes through. The installed implementation shows the dialogs above;
// console runs and tests install one that answers without a window.
class TDialogServiceInterface {
public:
    virtual ~TDialogServiceInterface() = default;
    virtual int32_t showMessageDialog(QWidget* Aowner, const std::string& Amessage, int32_t Akind,
                                      int32_t Aspecial) = 0;
    virtual bool inputQueryDialog(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                                  std::string& Avalue) = 0;
};

// The installed service; without one, the dialogs are shown.
TDialogServiceInterface& getDialogService();
// Installs Aservice (not owned; null restores the dialogs); returns the previous one.
TDialogServiceInterface* setDialogService(TDialogServiceInterface* Aservice);

// The message dialog of kind Akind: 1 error with Cancel, 2 information with OK, 3 warning
// with OK, 4 warning with OK and Cancel, 5 question with Yes, No and Cancel, 6 question
// with Yes and No. Answers mrYes, mrNo, mrOk or mrCancel.
int32_t showMessageDialog(QWidget* Aowner, const std::string& Amessage, int32_t Akind, int32_t Aspecial = 0);
// Asks for one line of text; true when confirmed, Avalue then holds the text.
bool inputQueryDialog(QWidget* Aowner, const std::string& Acaption, const std::string& Aprompt,
                      std::string& Avalue);
// The type and button set of a kind; false outside 1 to 6.
bool messageDialogKind(int32_t Akind, int32_t& Atype, int32_t& Abuttons);

} // namespace vx
