/*
 * Operates the connection dialog with simulated clicks and keys and checks that the global list,
 * the combo box and the grid agree after each step. Further tests drive the grid's parameter
 * object without a dialog, check where the window state is saved, and open the dialog modally. The
 * fixture empties the shared connection list before and after each test and points the settings
 * folder at a temporary one, so neither the user's settings nor another test gets in the way.
 */
#include "forms/resources/UConnectConfigForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QLineEdit>

#include "FakeSecretStore.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "forms/resources/UConnectConfigs.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UscCombobox.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

namespace vx {
namespace {

using uitest::click;
using uitest::grabbed;

void emptyList() {
    // An empty list would ask for the range 1 to 0.
    if (connectConfigs().maxind() > 0)
        connectConfigs().deleteObjects(1, connectConfigs().maxind());
}

void sendKey(QWidget* Awidget, int Akey, const QString& Atext = {}) {
    QKeyEvent press(QEvent::KeyPress, Akey, Qt::NoModifier, Atext);
    // sendEvent delivers the key before it returns, so the result can be checked on the next line.
    // For typed text the character travels in Atext, which is why the key code may be 0.
    QApplication::sendEvent(Awidget, &press);
}

class ConnectConfigFormTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
    test::TFakeSecretStore m_secrets;
    // Read when the fixture is constructed, before SetUp() replaces the folder; TearDown() puts it
    // back.
    std::string m_previousSettings = application().userDataFolder;

    void SetUp() override {
        emptyList();
        // The closing slash is needed because the dialog appends its file name directly to the
        // folder.
        application().userDataFolder = m_dir.path() + "/";
    }
    void TearDown() override {
        emptyList();
        application().userDataFolder = m_previousSettings;
    }

    static void clickButton(TConnectConfigForm& Aform, int32_t Acommand) {
        TButtonBarOwn* bar = Aform.buttonsconfig;
        // Painting the bar into a picture brings its button regions up to date before they are
        // read, without waiting for the event loop.
        bar->grab();
        for (const TButtonBarViewOwnActionRegion& region : bar->regions())
            if (region.button && region.button->command() == Acommand) {
                click(bar, QPoint((region.rect.Left + region.rect.Right) / 2,
                                  (region.rect.Top + region.rect.Bottom) / 2));
                return;
            }
        ADD_FAILURE() << "no button with command " << Acommand;
    }
    // Clicks into the value of the grid row with Aid and types Atext over it.
    static void typeInto(TParamViewOwn& Agrid, int32_t Aid, const std::string& Atext) {
        TParamViewEntry* entry = Agrid.root()->search(Aid, true);
        // A fatal check leaves this helper but not the test that called it, so the checks there
        // still run.
        ASSERT_NE(entry, nullptr);
        Agrid.grab();
        const int32_t top = Agrid.getEntryTop(entry);
        // 20 pixels right of the divider lies in the value column, and half a line height below
        // the row's top is its middle.
        click(&Agrid, QPoint(Agrid.split() + 20, top + Agrid.lineheight() / 2));
        ASSERT_EQ(Agrid.control(), Agrid.edit());
        Agrid.edit()->selectAll();
        // One key event per character and no Enter at the end, so the tests also show that a value
        // reaches the connection while it is being typed.
        for (const QChar c : QString::fromStdString(Atext))
            sendKey(Agrid.edit(), 0, QString(c));
    }
};

TEST_F(ConnectConfigFormTest, ClicksAddSelectEditAndDeleteConnections) {
    TConnectConfigForm form(nullptr);
    form.resize(400, 320);
    form.show();
    QApplication::processEvents();
    TParamViewOwn& grid = *form.PVConfig;
    EXPECT_EQ(form.CBConfigs->currentIndex(), -1);
    EXPECT_EQ(grid.root()->childcount(), 0);
    // Kept to prove at the end that deleting everything brings back exactly this picture.
    const QImage emptyGrid = grabbed(grid);

    clickButton(form, TConnectConfigForm::commandAdd);
    ASSERT_EQ(connectConfigs().maxind(), 1);
    TConnectConfigInterface* first = connectConfigs().getDBConfig(1);
    EXPECT_EQ(first->getName(), resourceText(TEXT_CONNECT_NEW_NAME));
    EXPECT_EQ(form.CBConfigs->currentText().toStdString(), first->getName());
    EXPECT_EQ(form.parameters()->config(), first);
    ASSERT_EQ(grid.root()->childcount(), 5);
    EXPECT_EQ(grid.root()->child(0)->getDataText(), first->getName());
    EXPECT_TRUE(grid.root()->search(CONNECT_ROW_PASSWORD, true)->secret);
    EXPECT_NE(grabbed(grid), emptyGrid);

    clickButton(form, TConnectConfigForm::commandAdd);
    ASSERT_EQ(connectConfigs().maxind(), 2);
    TConnectConfigInterface* second = connectConfigs().getDBConfig(2);
    EXPECT_EQ(form.parameters()->config(), second);
    // The combo box counts from 0 and the list from 1, so item 1 is connection 2.
    EXPECT_EQ(form.CBConfigs->currentIndex(), 1);

    // Edits reach the connection; a new name reaches the combo box without losing the editor.
    typeInto(grid, CONNECT_ROW_NAME, "Nord");
    typeInto(grid, CONNECT_ROW_DATA_URL, "https://nord.example.org/graphql");
    typeInto(grid, CONNECT_ROW_PASSWORD, "pw1");
    EXPECT_EQ(second->getName(), "Nord");
    EXPECT_EQ(second->dataURL(), "https://nord.example.org/graphql");
    EXPECT_EQ(second->password(), "pw1");
    // The grid still edits the password row, typed into last, and its editor must hide the text.
    EXPECT_EQ(grid.edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.CBConfigs->itemText(1).toStdString(), "Nord");
    EXPECT_EQ(form.CBConfigs->currentIndex(), 1);
    // Refilling the combo box after the new name must neither move the selection nor show another
    // connection.
    EXPECT_EQ(form.parameters()->config(), second);

    // Choosing in the combo box shows that connection.
    sendKey(form.CBConfigs, Qt::Key_Up);
    EXPECT_EQ(form.CBConfigs->currentIndex(), 0);
    EXPECT_EQ(form.parameters()->config(), first);
    // The first connection's address is still empty, so the edits above went to the second one
    // alone.
    EXPECT_EQ(grid.root()->search(CONNECT_ROW_DATA_URL, true)->getDataText(), "");

    // Deleting the shown connection shows the next remaining one, and the last leaves nothing.
    clickButton(form, TConnectConfigForm::commandDelete);
    ASSERT_EQ(connectConfigs().maxind(), 1);
    EXPECT_EQ(connectConfigs().getDBConfig(1), second);
    EXPECT_EQ(form.parameters()->config(), second);
    EXPECT_EQ(form.CBConfigs->count(), 1);
    clickButton(form, TConnectConfigForm::commandDelete);
    EXPECT_EQ(connectConfigs().maxind(), 0);
    EXPECT_EQ(form.parameters()->config(), nullptr);
    EXPECT_EQ(form.CBConfigs->currentIndex(), -1);
    EXPECT_EQ(grid.root()->childcount(), 0);
    EXPECT_EQ(grabbed(grid), emptyGrid);
    // With nothing shown the command returns early and sends no message.
    clickButton(form, TConnectConfigForm::commandDelete);
    EXPECT_EQ(connectConfigs().maxind(), 0);
}

TEST_F(ConnectConfigFormTest, TheDeletingMessageClearsTheGridOnlyForTheShownConnection) {
    QWidget window;
    // Declared after its parent, the grid is destroyed first and leaves the window's children, so
    // it is not deleted twice.
    TParamViewOwn grid(&window);
    auto shown = TConnectConfigs::createConnectConfig(1);
    auto other = TConnectConfigs::createConnectConfig(1);
    shown->setUser("anna");
    const int32_t receivers = applicationReceivers().getCount();
    {
        // Lives in a block of its own so that its destructor has run before the receivers are
        // counted again.
        TConnectConfigParameter parameter(&grid);
        EXPECT_EQ(applicationReceivers().getCount(), receivers + 1);
        applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_SELECTED,
                                           shown.get());
        ASSERT_EQ(grid.root()->childcount(), 5);
        EXPECT_EQ(grid.root()->search(CONNECT_ROW_USER, true)->getDataText(), "anna");

        // Deleting a connection that is not shown must leave the rows and the pointer alone.
        applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_DELETING,
                                           other.get());
        EXPECT_EQ(grid.root()->childcount(), 5);
        EXPECT_EQ(parameter.config(), shown.get());
        applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS + 1, RECEIVER_CMD_CONNECTION_DELETING,
                                           shown.get());
        EXPECT_EQ(grid.root()->childcount(), 5) << "another message id";
        applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_DELETING,
                                           shown.get());
        EXPECT_EQ(grid.root()->childcount(), 0);
        EXPECT_EQ(parameter.config(), nullptr);
    }
    EXPECT_EQ(applicationReceivers().getCount(), receivers) << "the parameter object leaves the receivers";
}

TEST_F(ConnectConfigFormTest, TheFormStateGoesToTheSettingsFolderNotTheWorkFolder) {
    test::TTempDir work;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder belongs to the whole process. It changes before the dialog is built, so a
    // state file with a relative path would land in it and be found by the check below.
    std::filesystem::current_path(work.path());
    {
        TConnectConfigForm form(nullptr);
        form.show();
        form.move(40, 30);
        form.resize(420, 330);
        QApplication::processEvents();
    }
    // Restored after the block, because the dialog saves its state in its destructor, and before
    // the temporary folder is removed.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(std::filesystem::exists(work.file("dlgparam.xml")));
    const std::string file = m_dir.file("dlgparam.xml");
    ASSERT_TRUE(std::filesystem::exists(file));
    // Counts the width attributes stored for this form; 1 means that the size was saved exactly
    // once. The test needs the xmllint program.
    EXPECT_EQ(test::runCommand("xmllint --xpath 'count(//form[@name=\"ConnectConfigForm\"]/@width)' " +
                               test::shellQuote(file)),
              "1\n");
}

TEST_F(ConnectConfigFormTest, SetupShowsTheDialogModally) {
    const int32_t receivers = applicationReceivers().getCount();
    // The second function blocks inside the modal dialog, so the clicks have to come from the
    // first, which runs while it is open; done(1) then ends it.
    uitest::answerModal<TConnectConfigForm>(
        [](TConnectConfigForm& Aform) {
            clickButton(Aform, TConnectConfigForm::commandAdd);
            Aform.done(1);
        },
        [] { TConnectConfigs::setup(nullptr); });
    // The new connection belongs to the global list and therefore outlives the dialog that created
    // it.
    EXPECT_EQ(connectConfigs().maxind(), 1);
    EXPECT_EQ(applicationReceivers().getCount(), receivers) << "the released dialog left the receivers";
}

} // namespace
} // namespace vx
