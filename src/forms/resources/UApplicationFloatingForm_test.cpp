/*
 * Follows a tool window through construction, polishing and destruction and checks when broadcasts
 * reach it, then checks which window may close. The receiver list is shared by the whole program,
 * so the tests compare its count with a value taken beforehand and not with fixed numbers.
 */
#include "forms/resources/UApplicationFloatingForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "UiTestSupport.h"

namespace vx {
namespace {

// A tool window that records the commands it hears.
class TListeningForm : public TApplicationFloatingForm {
public:
    TListeningForm() : TApplicationFloatingForm(nullptr) {}
    int32_t command_s_(int32_t, int32_t Acommand, TObject*) override {
        heard.push_back(Acommand);
        return 0;
    }
    std::vector<int32_t> heard;
};

// A control that runs something when it is destroyed.
class TLastWords : public QWidget {
public:
    TLastWords(QWidget* Aparent, std::function<void()> Awords)
        : QWidget(Aparent), m_words(std::move(Awords)) {}
    ~TLastWords() override { m_words(); }

private:
    std::function<void()> m_words;
};

TEST(ApplicationFloatingForm, ListensFromPolishUntilDestruction) {
    const int32_t before = applicationReceivers().getCount();
    auto form = std::make_unique<TListeningForm>();
    EXPECT_FALSE(form->m_connected) << "not complete before every constructor ran";
    // Polishing is what triggers AfterConstruction here, so the window connects without being
    // shown.
    form->ensurePolished();
    EXPECT_TRUE(form->m_connected);
    EXPECT_EQ(applicationReceivers().getCount(), before + 1);
    EXPECT_EQ(applicationReceivers().findForm(form.get())->m_form, form.get());

    applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_EDITED, nullptr);
    EXPECT_EQ(form->heard, (std::vector<int32_t>{RECEIVER_CMD_CONNECTION_EDITED}));

    // A control that broadcasts while it goes down must no longer reach its own form.
    int32_t leftWhileDestroyed = -1;
    // The form owns this child, and Qt deletes children in QWidget's destructor. By then `heard`
    // is gone and the form has disconnected, so a message still reaching it would touch a
    // destroyed vector.
    new TLastWords(form.get(), [&] {
        leftWhileDestroyed = applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS,
                                                                RECEIVER_CMD_CONNECTION_DELETING, nullptr);
    });
    form.reset();
    EXPECT_EQ(leftWhileDestroyed, before);
    EXPECT_EQ(applicationReceivers().getCount(), before);
}

// Each connect adds an entry, but m_connected is a single flag: the first disconnect removes one
// entry and clears it, and the next one does nothing.
TEST(ApplicationFloatingForm, ConnectTwiceDisconnectOnceAndTheMainWindow) {
    TListeningForm form;
    form.ensurePolished();
    const int32_t count = applicationReceivers().getCount();
    form.connect(); // a second wrapper
    EXPECT_EQ(applicationReceivers().getCount(), count + 1);
    form.disconnect();
    EXPECT_EQ(applicationReceivers().getCount(), count);
    EXPECT_FALSE(form.m_connected);
    form.disconnect(); // not connected: nothing
    EXPECT_EQ(applicationReceivers().getCount(), count);
    // The flag is already false, so the form's destructor will not remove the remaining entry; it
    // has to go before the form does.
    applicationReceivers().removeForm(&form);
    EXPECT_EQ(applicationReceivers().findForm(&form), nullptr);

    TListeningForm main;
    EXPECT_TRUE(main.canClose());
    TApplicationFloatingForm::setMainForm(&main);
    EXPECT_FALSE(main.canClose());
    EXPECT_TRUE(form.canClose());
    // The main window is program-wide state and is cleared so that later tests start without one.
    TApplicationFloatingForm::setMainForm(nullptr);
}

} // namespace
} // namespace vx
