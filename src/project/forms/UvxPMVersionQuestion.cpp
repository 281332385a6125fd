/*
 * Ties project loading to the message dialog: the installed callback turns the user's answer into
 * the true or false it returns.
 */
#include "project/forms/UvxPMVersionQuestion.h"

#include "project/UvxPMProjectInterface.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UMsgDlgForm.h"

namespace vx {

namespace {
// Question with Yes, No and Cancel; only Yes reads the file.
constexpr int32_t DIALOG_QUESTION = 5;
} // namespace

void installProjectVersionQuestion(QWidget* Aowner) {
    // The callback keeps the bare Aowner pointer, so the widget has to live until
    // removeProjectVersionQuestion is called.
    setVersionQuestion(
        [Aowner](const std::string&, const std::string& AfileVersion, const std::string& AprogramVersion) {
            return showMessageDialog(Aowner,
                                     resourceText(TEXT_FILE_NEWER_VERSION, {AfileVersion, AprogramVersion}),
                                     DIALOG_QUESTION) == mrYes;
        });
}

void removeProjectVersionQuestion() {
    setVersionQuestion(nullptr);
}

} // namespace vx
