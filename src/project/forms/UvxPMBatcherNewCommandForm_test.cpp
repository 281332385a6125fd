/*
 * Checks the dialog for new steps on its own, with a plain form standing in for the editor. One
 * test goes through the choices and compares the class, owner and name of each step made; the
 * other runs the dialog modally and checks its result and the remembered choice.
 */
#include "project/forms/UvxPMBatcherNewCommandForm.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "DialogTestSupport.h"
#include "project/UvxPMBatchCommands.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"

using namespace vx;

namespace {

class BatcherNewCommandFormTest : public test::TDialogTest {
protected:
    // The editor the dialog belongs to, whose form-state file it shares.
    TFormIni m_editor{nullptr};
    TvxPMBatchCommands m_list;

    // Set before a dialog is made, because the dialog copies the file name in its constructor.
    BatcherNewCommandFormTest() { m_editor.m_inifile = m_dir.file("batcher.xml"); }
};

TEST_F(BatcherNewCommandFormTest, EachChoiceMakesItsKindOfStep) {
    TvxPMBatcherNewCommandForm form(&m_editor);
    EXPECT_EQ(form.windowTitle().toStdString(), "New step"); // translated
    ASSERT_EQ(form.CBCommands->count(), 4);
    EXPECT_EQ(form.CBCommands->currentIndex(), 0); // the first kind is chosen at the start
    const char* kinds[] = {"TvxPMBatchCommandGenerateDGM", "TvxPMBatchCommandGenerate",
                           "TvxPMBatchCommandZero", "TvxPMBatchCommandClose"};
    for (int32_t index = 0; index < 4; ++index) {
        form.CBCommands->setCurrentIndex(index);
        EXPECT_TRUE(form.BOK->isEnabled()) << index;
        // Owned by the test: the step refers to the list but is freed at the end of each round.
        const std::unique_ptr<TvxPMBatchCommandInterface> step = form.getNewCommand(m_list);
        ASSERT_NE(step, nullptr) << index;
        EXPECT_STREQ(step->className(), kinds[index]);
        EXPECT_EQ(step->getOwner(), &m_list);
        EXPECT_EQ(step->getName(), "");
    }
    EXPECT_EQ(m_list.getCommandsCount(), 0); // the caller adds the step
    // Nothing chosen: no OK and no step.
    form.CBCommands->setCurrentIndex(-1);
    // Clearing the index sends the list's change signal, which updates OK without further help.
    EXPECT_FALSE(form.BOK->isEnabled());
    EXPECT_EQ(form.getNewCommand(m_list), nullptr);
}

TEST_F(BatcherNewCommandFormTest, TheRunEndsWithItsButtonAndTheChoiceIsRemembered) {
    struct TCase {
        bool ok;
        int32_t result;
    };
    for (const TCase c : {TCase{true, DIALOG_OK}, TCase{false, DIALOG_CANCEL}}) {
        // Destroyed at the end of each round, which writes its state for the next dialog to load.
        TvxPMBatcherNewCommandForm form(&m_editor);
        int32_t result = 0;
        uitest::answerModal<TvxPMBatcherNewCommandForm>(
            [&](TvxPMBatcherNewCommandForm& Ashown) {
                Ashown.CBCommands->setCurrentIndex(2);
                (c.ok ? Ashown.BOK : Ashown.BCancel)->event();
            },
            [&] { result = form.exec(); });
        EXPECT_EQ(result, c.result);
    }
    // The next dialog of the same editor starts with the last choice.
    TvxPMBatcherNewCommandForm again(&m_editor);
    // The last round was cancelled, so this also shows that the choice is kept without OK.
    EXPECT_EQ(again.CBCommands->currentIndex(), 2);
    EXPECT_STREQ(again.getNewCommand(m_list)->className(), "TvxPMBatchCommandZero");
}

} // namespace
