/*
 * Drives the batch editor through its buttons, list box and commands, then checks the batch, the
 * enabled buttons and the questions asked. The fixture puts scripted objects in place of the
 * message, input and file dialogs, so a test sets its answers first, triggers an action and reads
 * the record afterwards. Steps come from a helper or from a file in the test's directory; their
 * positions count from 1, and 0 stands for no active step. The editor is a single instance behind
 * run() and instance(), so a test that closes or deletes it has to store a new one before using
 * the helpers again.
 */
#include "project/forms/UvxPMBatcherForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>

#include <deque>
#include <filesystem>

#include "DialogTestSupport.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "project/UvxPMBatchCommands.h"
#include "project/forms/UvxPMBatcherCommandsView.h"
#include "project/forms/UvxPMBatcherNewCommandForm.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/paramview/UFileNameControl.h"

using namespace vx;

namespace {

// Answers questions from a queue (cancel when it is empty) and the input dialog with a set
// name; keeps what was asked.
class TScriptedQuestions final : public TDialogServiceInterface {
public:
    // Taken from the front, one per message box. Tests assign the whole queue, which also drops
    // answers left over from earlier.
    std::deque<int32_t> answers;
    // Doubles as the confirmation: an empty name makes the input dialog return false.
    std::string name;
    // Message boxes are kept as kind, colon and text, input dialogs as "input:", prompt, colon and
    // the value offered, so one list holds the order of both.
    std::vector<std::string> asked;
    // The question is recorded before the queue is looked at, so one that a test did not expect
    // still shows up in the list.
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        asked.push_back(std::to_string(Akind) + ":" + Amessage);
        if (answers.empty())
            return mrCancel;
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Avalue is overwritten even when the result is false, so a caller that ignored the result
    // would take over an empty name.
    bool inputQueryDialog(QWidget*, const std::string&, const std::string& Aprompt,
                          std::string& Avalue) override {
        asked.push_back("input:" + Aprompt + ":" + Avalue);
        Avalue = name;
        return !name.empty();
    }
};

// Chooses the set file in every file dialog (cancels without one) and keeps the requests.
class TScriptedFiles final : public TCommonDialogServiceInterface {
public:
    std::string chosen;
    std::vector<TFileDialogRequest> requests;
    // Cancelled requests are recorded too, so an empty list proves that no file dialog was opened.
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        requests.push_back(Arequest);
        if (chosen.empty())
            return false;
        Afiles = {chosen};
        return true;
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// A step that notes whether the editor's closing buttons were enabled while it ran.
class TRecordingStep final : public TvxPMBatchCommandInterface {
public:
    using TvxPMBatchCommandInterface::TvxPMBatchCommandInterface;
    bool succeeds = true;
    // One pair for each execution, BOK first and BClose second, so the length also tells how often
    // the step ran.
    std::vector<std::pair<bool, bool>> seen;
    // Null until the step has run; the address is kept for comparison and is not owned.
    TvxPMProject* ranIn = nullptr;
    std::unique_ptr<TvxPMBatchCommandInterface> clone() const override { return cloneAs<TRecordingStep>(); }
    // Finds the buttons through instance(), so the step can run only while an editor is open.
    bool execute(TvxPMProject& Aproject) override {
        ranIn = &Aproject;
        TvxPMBatcherForm* form = TvxPMBatcherForm::instance();
        seen.emplace_back(form->BOK->isEnabled(), form->BClose->isEnabled());
        return succeeds;
    }
};

// Members are built in the order they are declared: the scripted objects, their registration, then
// the editor, which so opens with the scripted dialogs in place. The destructor's body runs before
// the members go, so the editor is deleted while they still exist.
class BatcherFormTest : public test::TDialogTest {
protected:
    TScriptedQuestions m_questions;
    TScriptedFiles m_files;
    uitest::TScopedDialogService m_scopedQuestions{&m_questions};
    uitest::TScopedCommonDialogService m_scopedFiles{&m_files};
    TvxPMBatcherForm* m_form = TvxPMBatcherForm::run(nullptr, m_project.get());

    // Asks instance() instead of using m_form, which may point to an editor a test has already
    // closed. Deleting null does nothing.
    ~BatcherFormTest() override { delete TvxPMBatcherForm::instance(); }

    // Both accessors go through m_form, so they follow when a test stores a new editor there.
    TvxPMBatchCommands& list() { return m_form->commands(); }
    TvxPMBatcherCommandsView& view() { return m_form->commandsView(); }

    // Appends a step of the kind as the user would get it, and shows it.
    template <class T>
    T* add(const std::string& Avxpm = {}) {
        // The plain pointer is taken before the move, because the list owns the step afterwards.
        auto created = std::make_unique<T>(&list());
        T* step = created.get();
        step->setVxpm(Avxpm);
        {
            // The guard covers the insertion alone and is released before the view and the form
            // are refreshed.
            TWriteGuard guard(list());
            list().addCommand(std::move(created));
        }
        view().update();
        view().setActiveCommand(step);
        m_form->showCommand();
        return step;
    }
    // Three zero steps, unchanged as if just loaded, with the Aactive-th (0 for none) active.
    void threeSteps(int32_t Aactive) {
        for (int32_t i = 0; i < 3; ++i)
            add<TvxPMBatchCommandZero>("/p.vxpm")->setName("step " + std::to_string(i + 1));
        // Adding steps leaves the batch changed. Loading the file just written clears that, and it
        // also gives the view a file name.
        const std::string file = m_dir.file("three.vxbatch");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(list().save(file));
        ASSERT_TRUE(view().load(file));
        view().update();
        view().setActiveCommand(Aactive > 0 ? list().getCommand(Aactive) : nullptr);
        m_form->showCommand();
    }
    // Starts a new batch, dropping the present one.
    void clearBatch() {
        // The yes agrees to discarding changes. An unchanged batch asks nothing and leaves the
        // answer in the queue, where it would answer the next question, so the queue is emptied
        // below.
        m_questions.answers = {mrYes};
        view().command(BATCHER_NEW_BATCH);
        m_questions.answers.clear();
        m_questions.asked.clear();
        m_form->showCommand();
    }
    // One more than the list box's index: step 3 is item 2, and no active step is 0 here and -1
    // there.
    int32_t activeIndex() { return view().active() ? list().getIndex(view().active()) : 0; }
    bool enabled(int32_t Abutton) const { return m_form->buttons->tryIsEnable(Abutton); }
    // The heading as painted.
    QImage heading() {
        // A fixed size keeps the picture independent of the form's layout.
        m_form->Hcommand->resize(240, 24);
        return m_form->Hcommand->grab().toImage();
    }
    // Qt carries out a deferred delete on return to an event loop, and a test body has none
    // running. Sending the pending ones here frees a closed editor before instance() is checked.
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Walking past an end leaves no step active, and one more move in the same direction comes back to
// the same end instead of wrapping round. Previous from step 2 visits 1, none, 1; next visits 3,
// none, 3.
TEST_F(BatcherFormTest, PreviousAndNextWalkOffTheEndsAndBackOn) {
    struct TCase {
        int32_t start;
        int32_t command;
        std::vector<int32_t> visited;
    };
    const TCase cases[] = {
        {2, BATCHER_PREVIOUS, {1, 0, 1}},
        {2, BATCHER_NEXT, {3, 0, 3}},
        {0, BATCHER_NEXT, {3, 0, 3}},
    };
    for (const TCase& c : cases) {
        threeSteps(c.start);
        for (const int32_t expected : c.visited) {
            EXPECT_TRUE(view().command(c.command));
            EXPECT_EQ(activeIndex(), expected) << c.start << " " << c.command;
            // The list box shows the active step.
            EXPECT_EQ(m_form->CBcommands->currentIndex(), expected - 1);
        }
        // threeSteps() appends to the present batch, so without this the next case would start
        // with six steps.
        clearBatch();
    }
}

TEST_F(BatcherFormTest, ChoosingAnEntryShowsItsStep) {
    threeSteps(1);
    // Switched off beforehand, so that the check box has a different state to show when this step
    // is chosen.
    list().getCommand(3)->setActive(false);
    m_form->CBcommands->setCurrentIndex(2);
    // QComboBox sends activated only for a choice made by the user, so it is emitted by hand after
    // the index is set.
    emit m_form->CBcommands->activated(2);
    EXPECT_EQ(activeIndex(), 3);
    EXPECT_FALSE(m_form->CBactive->isChecked());
    EXPECT_FALSE(enabled(BATCHER_BUTTON_NEXT));
    EXPECT_TRUE(enabled(BATCHER_BUTTON_PREVIOUS));
    // Choosing writes nothing into the step it shows.
    EXPECT_FALSE(list().getCommand(3)->getActive());
}

TEST_F(BatcherFormTest, DeletingKeepsAStepActiveWhileThereIsOne) {
    struct TCase {
        int32_t active;
        int32_t answer;
        int32_t count;
        int32_t activeAfter;
    };
    const TCase cases[] = {
        {3, mrYes, 2, 2}, // the last: the new last one
        {2, mrYes, 2, 2}, // the middle: the one that took its place
        {1, mrNo, 3, 1},  // not agreed: untouched
    };
    for (const TCase& c : cases) {
        threeSteps(c.active);
        // Read before the deletion, after which the step can no longer be asked.
        const std::string name = view().active()->getName();
        m_questions.answers = {c.answer};
        m_form->frmButtons(BATCHER_BUTTON_DELETE);
        EXPECT_EQ(m_questions.asked.back(), "5:Delete the step \"" + name + "\"?");
        EXPECT_EQ(list().getCommandsCount(), c.count);
        EXPECT_EQ(activeIndex(), c.activeAfter);
        EXPECT_EQ(m_form->CBcommands->count(), c.count);
        // A deletion is a change that can be saved.
        EXPECT_EQ(enabled(BATCHER_BUTTON_SAVE), c.answer == mrYes);
        clearBatch();
    }
    // The only step.
    add<TvxPMBatchCommandClose>();
    m_questions.answers = {mrYes};
    EXPECT_TRUE(view().command(BATCHER_DELETE));
    EXPECT_EQ(list().getCommandsCount(), 0);
    // With no neighbour left to take over, no step is active.
    EXPECT_FALSE(view().isActive());
}

// Moving up and previous share one column, as both need a step before the active one; moving down
// and next share the other. With no active step all four buttons are off, although the next
// command itself still works then and goes to the last step.
TEST_F(BatcherFormTest, ButtonsFollowTheActiveStepAndTheChanges) {
    struct TCase {
        int32_t active;
        bool del, rename, up, down;
    };
    const TCase cases[] = {
        {0, false, false, false, false},
        {1, true, true, false, true},
        {2, true, true, true, true},
        {3, true, true, true, false},
    };
    for (const TCase& c : cases) {
        threeSteps(c.active);
        EXPECT_EQ(enabled(BATCHER_BUTTON_DELETE), c.del) << c.active;
        EXPECT_EQ(enabled(BATCHER_BUTTON_RENAME), c.rename) << c.active;
        EXPECT_EQ(enabled(BATCHER_BUTTON_MOVE_UP), c.up) << c.active;
        EXPECT_EQ(enabled(BATCHER_BUTTON_PREVIOUS), c.up) << c.active;
        EXPECT_EQ(enabled(BATCHER_BUTTON_MOVE_DOWN), c.down) << c.active;
        EXPECT_EQ(enabled(BATCHER_BUTTON_NEXT), c.down) << c.active;
        // Just loaded: nothing to save, and the command does nothing.
        EXPECT_FALSE(enabled(BATCHER_BUTTON_SAVE));
        // The empty request list below shows that the command gave up before asking for a file
        // name.
        EXPECT_FALSE(view().command(BATCHER_SAVE));
        EXPECT_TRUE(m_files.requests.empty());
        // isHidden() reads the widget's own flag, so it holds even if the window itself is not on
        // the screen.
        EXPECT_EQ(m_form->Hcommand->isHidden(), c.active == 0);
        EXPECT_EQ(m_form->Pzero->isHidden(), c.active == 0);
        // Step 1 has nowhere to go. Step 3 moves to position 2 and step 2 to position 1, each
        // staying the active one.
        if (c.active > 1) {
            // Moving marks the batch changed and keeps the step active.
            TvxPMBatchCommandInterface* moved = view().active();
            m_form->frmButtons(BATCHER_BUTTON_MOVE_UP);
            EXPECT_EQ(view().active(), moved);
            EXPECT_EQ(list().getIndex(moved), c.active - 1);
            EXPECT_TRUE(enabled(BATCHER_BUTTON_SAVE));
        }
        clearBatch();
    }
    // The buttons run their commands.
    threeSteps(1);
    // Next makes step 2 active; moving it down puts it at position 3, the end, where the move down
    // button goes off.
    m_form->frmButtons(BATCHER_BUTTON_NEXT);
    EXPECT_EQ(activeIndex(), 2);
    m_form->frmButtons(BATCHER_BUTTON_MOVE_DOWN);
    EXPECT_EQ(activeIndex(), 3);
    EXPECT_FALSE(enabled(BATCHER_BUTTON_MOVE_DOWN));
    EXPECT_FALSE(view().command(99));
}

// Symbol strips of 18-pixel squares, so that the bar's buttons take their size.
class TSquareSymbols final : public test::TTextTableUiServices {
public:
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        // A search from the end that may only start at position 0 is a test for the prefix.
        if (Aname.rfind("B_BUTTONS18", 0) != 0)
            return false;
        // A strip of 60 squares, 1080 by 18 pixels. Each gets a 14 by 14 block, pixels 2 to 15
        // both ways, with a magenta border, and the hue advances by 37 degrees so that neighbours
        // differ.
        Abitmap = QImage(18 * 60, 18, QImage::Format_RGB32);
        Abitmap.fill(QColor(255, 0, 255));
        for (int i = 0; i < 60; ++i)
            for (int y = 2; y < 16; ++y)
                for (int x = 2; x < 16; ++x)
                    Abitmap.setPixelColor(i * 18 + x, y, QColor::fromHsv(i * 37 % 360, 200, 200));
        return true;
    }
};

// Made as small as it goes, the editor keeps its bar wide enough for every button: those
// from the right end do not lie over those from the left.
TEST_F(BatcherFormTest, AtItsSmallestTheBarShowsEveryButtonApart) {
    // The fixture's editor was made before these symbols were registered, so it is replaced by one
    // created with them. The new one goes into m_form, which the helpers use.
    TSquareSymbols symbols;
    uitest::TScopedUiServices scoped{&symbols};
    delete m_form;
    m_form = TvxPMBatcherForm::run(nullptr, m_project.get());
    // The middle step is active, so moving and walking are possible in both directions.
    threeSteps(2);
    // The layout does not let the window go below its minimum, so this asks for the narrowest
    // editor possible. The events are processed and the bar painted before its regions are read.
    m_form->resize(1, 1);
    QApplication::processEvents();
    m_form->buttons->grab();
    // The buttons' regions, without the gaps.
    std::vector<TButtonBarViewOwnActionRegion> regions;
    for (const TButtonBarViewOwnActionRegion& region : m_form->buttons->regions())
        if (region.button->command() > 0)
            regions.push_back(region);
    ASSERT_EQ(regions.size(), 9u) << "every button but save is enabled";
    // Starting j after i compares each pair once, 36 pairs for nine buttons. Touching edges are
    // allowed: a region that ends at 18 may be followed by one that begins at 18.
    for (size_t i = 0; i < regions.size(); ++i) {
        EXPECT_LT(regions[i].rect.Right, m_form->buttons->width()) << i;
        for (size_t j = i + 1; j < regions.size(); ++j)
            EXPECT_TRUE(regions[i].rect.Right <= regions[j].rect.Left ||
                        regions[j].rect.Right <= regions[i].rect.Left)
                << "buttons " << regions[i].button->command() << " and " << regions[j].button->command()
                << " overlap at a width of " << m_form->width();
    }
}

// A missing project file decides alone: the third step is switched on and still gets the invalid
// colour. A step that is switched off keeps the caption of a ready one and differs by its colour.
TEST_F(BatcherFormTest, TheHeadingShowsWhetherTheStepCanRun) {
    struct TCase {
        std::string vxpm;
        bool runs;
        TColor colour;
        bool white;
    };
    const TCase cases[] = {
        {"/p.vxpm", true, BATCHER_ACTIVE_COLOR, false},
        {"/p.vxpm", false, BATCHER_INACTIVE_COLOR, false},
        {"", true, BATCHER_INVALID_COLOR, true},
    };
    for (const TCase& c : cases) {
        // The cases share one batch; each adds a step that becomes the active one, so the heading
        // is about the newest.
        TvxPMBatchCommandZero* step = add<TvxPMBatchCommandZero>(c.vxpm);
        step->setActive(c.runs);
        // The flag was changed after add() had shown the step, so the heading has to be filled
        // again.
        m_form->showCommand();
        const QImage image = heading();
        // Platform colours have red in the low byte.
        const QColor expected(c.colour & 0xFF, (c.colour >> 8) & 0xFF, (c.colour >> 16) & 0xFF);
        // For a picture of 240 by 24 this is the pixel at 236, 12, near the right edge where
        // background is expected and not text.
        EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() / 2), expected) << c.vxpm;
        // Counting pure white and pure black pixels tells the text's colour without knowing where
        // the text lies. The blended pixels at the edges of letters match neither.
        int32_t white = 0, black = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                white += pixel == QColor(Qt::white);
                black += pixel == QColor(Qt::black);
            }
        EXPECT_EQ(white > 0, c.white) << c.vxpm;
        EXPECT_EQ(black > 0, !c.white) << c.vxpm;
        EXPECT_EQ(m_form->Hcommand->font().bold(), c.white);
        EXPECT_EQ(m_form->Hcommand->Caption,
                  c.white ? "No project file is chosen." : "The step is ready to run.");
    }
}

TEST_F(BatcherFormTest, RenameAndNewStepGoThroughTheirDialogs) {
    // A new step of the kind chosen in the modal dialog, appended and shown.
    uitest::answerModal<TvxPMBatcherNewCommandForm>(
        [](TvxPMBatcherNewCommandForm& Adialog) {
            // Index 2 is the third kind, the zero step that the cast below expects.
            Adialog.CBCommands->setCurrentIndex(2);
            Adialog.BOK->event();
        },
        [&] { m_form->frmButtons(BATCHER_BUTTON_NEW_STEP); });
    ASSERT_EQ(list().getCommandsCount(), 1);
    auto* zero = dynamic_cast<TvxPMBatchCommandZero*>(view().active());
    // An ASSERT, because the pointer is used in the rest of the test.
    ASSERT_NE(zero, nullptr);
    EXPECT_FALSE(m_form->Pzero->isHidden());
    EXPECT_TRUE(m_form->Pgenerate->isHidden());
    EXPECT_TRUE(m_form->Pclose->isHidden());
    EXPECT_TRUE(enabled(BATCHER_BUTTON_SAVE));
    // Cancelled: nothing added.
    uitest::answerModal<TvxPMBatcherNewCommandForm>(
        [](TvxPMBatcherNewCommandForm& Adialog) { Adialog.BCancel->event(); },
        [&] { EXPECT_FALSE(view().command(BATCHER_NEW_STEP)); });
    EXPECT_EQ(list().getCommandsCount(), 1);

    // Quotes, an ampersand, angle brackets and an umlaut would come out altered if the name were
    // taken for markup anywhere on its way to the step and the list.
    m_questions.name = "Nacht \"Süd\" & <Nord>";
    m_form->frmButtons(BATCHER_BUTTON_RENAME);
    // The prompt ends with a colon and the recorder adds another. Nothing follows, because a new
    // step has no name to offer.
    EXPECT_EQ(m_questions.asked.back(), "input:Name of the step::");
    EXPECT_EQ(zero->getName(), m_questions.name);
    EXPECT_EQ(m_form->CBcommands->itemText(0).toStdString(), m_questions.name);
    // A double click on the list renames as well.
    m_questions.name = "twice";
    // sendEvent delivers before it returns, so the event may live on the stack and the name can be
    // checked at once.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form->CBcommands, &click);
    EXPECT_EQ(zero->getName(), "twice");
    // Not confirmed: the name stays.
    m_questions.name.clear();
    // The scripted dialog has emptied the value by now, so the old name survives only because the
    // result is respected.
    EXPECT_FALSE(view().command(BATCHER_RENAME));
    EXPECT_EQ(zero->getName(), "twice");
}

TEST_F(BatcherFormTest, EditsOfEveryControlReachTheStep) {
    TvxPMBatchCommandZero* zero = add<TvxPMBatchCommandZero>("/p.vxpm");
    {
        // As if just saved.
        TXMLTag saved("batch");
        // Writing into a tag in memory is enough to clear the changed flag; no file is involved.
        list().save(saved);
    }
    ASSERT_FALSE(list().getChanged());
    // A zero field alone is taken over, with either decimal separator.
    m_form->SzeroX->setText("12,5");
    // QLineEdit sends textEdited for typing but not for setText, so the signal is emitted by hand.
    emit m_form->SzeroX->textEdited("12,5");
    // Text that is no number must not disturb the edit of x, and z is still 0 below.
    m_form->SzeroZ->setText("x");
    emit m_form->SzeroZ->textEdited("x");
    EXPECT_DOUBLE_EQ(zero->getZero().x, 12.5);
    EXPECT_DOUBLE_EQ(zero->getZero().z, 0);
    EXPECT_TRUE(list().getChanged());
    EXPECT_TRUE(enabled(BATCHER_BUTTON_SAVE));

    TvxPMBatchCommandClose* close = add<TvxPMBatchCommandClose>("/p.vxpm");
    EXPECT_FALSE(m_form->Pclose->isHidden());
    // A check box also reports changes made from code, so no signal has to be emitted here.
    m_form->CBsave->setChecked(true);
    EXPECT_TRUE(close->getFsave());
    m_form->CBactive->setChecked(false);
    EXPECT_FALSE(close->getActive());

    // The content list and the target refresh the step's text; the check box does not.
    TvxPMBatchCommandGenerate* generate = add<TvxPMBatchCommandGenerate>("/p.vxpm");
    m_form->FgenerateTarget->SetFileName("out.res");
    m_form->CBgenerate->setCurrentIndex(1);
    EXPECT_EQ(generate->getContent(), BATCH_CONTENT_BUILDINGS);
    EXPECT_EQ(generate->getTarget(), "out.res");
    // Item 2 is the third step. It has no name, so its entry is put together from its content and
    // target.
    EXPECT_EQ(m_form->CBcommands->itemText(2).toStdString(), "Generate buildings (out.res)");
    // Makes the list's entry out of date on purpose: if the check box refreshed it, the old text
    // would be gone.
    generate->setName("renamed behind the list's back");
    m_form->CBactive->setChecked(false);
    EXPECT_FALSE(generate->getActive());
    EXPECT_EQ(m_form->CBcommands->itemText(2).toStdString(), "Generate buildings (out.res)");
    // The project file is stored with its full path and shown relative to the work folder.
    m_form->Fvxpm->SetFileName("here.vxpm");
    EXPECT_EQ(generate->getVxpm(), getFullFileName("here.vxpm"));
    // Filling the panels writes nothing back.
    zero->setUnchanged();
    view().setActiveCommand(zero);
    m_form->showCommand();
    // Setting the controls from code can send the same signals as an edit. Were they taken for
    // one, merely looking at a step would mark it changed.
    EXPECT_FALSE(zero->getChanged());
    EXPECT_EQ(m_form->SzeroX->text().toStdString(), "12.5");
}

TEST_F(BatcherFormTest, SaveAndOpenGoThroughTheFileDialogs) {
    // The ampersand and the angle brackets must be escaped in XML, so the round trip below also
    // tests that.
    add<TvxPMBatchCommandGenerateDGM>("/a/ä & b.vxpm")->setName("<one>");
    add<TvxPMBatchCommandClose>("/a/ä & b.vxpm");
    const std::string file = m_dir.file("night.vxbatch");
    m_files.chosen = file;
    m_form->frmButtons(BATCHER_BUTTON_SAVE);
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_TRUE(m_files.requests[0].save);
    EXPECT_EQ(m_files.requests[0].filter, "*.vxbatch|*.vxbatch");
    EXPECT_EQ(m_files.requests[0].defaultExt, "vxbatch");
    EXPECT_EQ(view().filename(), file);
    EXPECT_FALSE(view().isNew());
    EXPECT_FALSE(list().getChanged());
    EXPECT_FALSE(enabled(BATCHER_BUTTON_SAVE));
    // Counted in the file itself, independently of the editor's own loading.
    EXPECT_EQ(test::xmlXPath(file, "count(//command)"), "2");

    // A new batch without changes asks nothing; opening brings the steps back.
    EXPECT_TRUE(view().command(BATCHER_NEW_BATCH));
    EXPECT_TRUE(view().filename().empty());
    EXPECT_TRUE(view().isNew());
    EXPECT_EQ(m_form->CBcommands->count(), 0);
    // The scripted dialog still holds the name used for saving, so this opens the file just
    // written.
    m_form->frmButtons(BATCHER_BUTTON_OPEN);
    EXPECT_TRUE(m_questions.asked.empty());
    EXPECT_EQ(view().filename(), file);
    ASSERT_EQ(list().getCommandsCount(), 2);
    EXPECT_EQ(activeIndex(), 1);
    EXPECT_EQ(m_form->CBcommands->itemText(0).toStdString(), "<one>");
    EXPECT_EQ(list().getCommand(1)->getVxpm(), "/a/ä & b.vxpm");

    // With changes, opening asks first; anything but yes keeps the batch.
    add<TvxPMBatchCommandZero>();
    for (const int32_t command : {BATCHER_OPEN, BATCHER_NEW_BATCH})
        for (const int32_t answer : {mrNo, mrCancel}) {
            // A fresh answer for each of the four combinations. Every refusal must leave the two
            // loaded steps and the added one.
            m_questions.answers = {answer};
            EXPECT_FALSE(view().command(command));
            EXPECT_EQ(list().getCommandsCount(), 3);
            EXPECT_EQ(view().filename(), file);
        }
    EXPECT_EQ(m_questions.asked.back(), "5:The batch has changes that are not saved. Discard them?");
}

TEST_F(BatcherFormTest, AFileThatFailsToLoadOrSaveLeavesTheBatchAsItWas) {
    add<TvxPMBatchCommandZero>("/p.vxpm")->setName("kept");
    const std::string good = m_dir.file("good.vxbatch");
    ASSERT_TRUE(list().save(good));
    ASSERT_TRUE(view().load(good));
    const std::string damaged = m_dir.write("damaged.vxbatch", "<batch><command type=");
    // The text ends inside a tag and cannot be parsed, and the present batch, its name and its
    // active step must outlast the attempt.
    EXPECT_FALSE(view().load(damaged));
    EXPECT_EQ(view().filename(), good);
    ASSERT_EQ(list().getCommandsCount(), 1);
    EXPECT_EQ(list().getCommand(1)->getName(), "kept");
    EXPECT_EQ(view().active(), list().getCommand(1));
    // Through the dialog as well.
    m_files.chosen = damaged;
    EXPECT_FALSE(view().command(BATCHER_OPEN));
    EXPECT_EQ(view().filename(), good);

    // A save that fails keeps the name and the changes.
    add<TvxPMBatchCommandClose>("/p.vxpm");
    // The path leads below an ordinary file, which cannot hold a directory entry, so writing fails
    // whatever rights the user has.
    m_files.chosen = m_dir.write("a file", "") + "/below.vxbatch";
    EXPECT_FALSE(view().command(BATCHER_SAVE));
    EXPECT_EQ(view().filename(), good);
    EXPECT_TRUE(list().getChanged());
    EXPECT_TRUE(enabled(BATCHER_BUTTON_SAVE));
}

// Yes means save here, unlike the question before opening or starting a batch, where it means
// discard. In the last case the user agrees to save but cancels the file dialog, so nothing was
// written and the editor must stay.
TEST_F(BatcherFormTest, TheCloseQueryClosesOnlyWhenNothingIsLost) {
    struct TCase {
        bool changed;
        int32_t answer;
        bool saves;
        bool closes;
    };
    const TCase cases[] = {
        {false, mrCancel, false, true}, {true, mrNo, false, true},   {true, mrCancel, false, false},
        {true, mrYes, true, true},      {true, mrYes, false, false},
    };
    for (const TCase& c : cases) {
        clearBatch();
        if (c.changed)
            add<TvxPMBatchCommandZero>("/p.vxpm");
        m_questions.asked.clear();
        m_questions.answers = {c.answer};
        const std::string file = m_dir.file("closed.vxbatch");
        // Removes what an earlier case wrote, so that the check below speaks for this case alone.
        // A file that is not there is no error.
        std::filesystem::remove(file);
        m_files.chosen = c.saves ? file : std::string();
        EXPECT_EQ(m_form->frmCloseQuery(), c.closes) << c.changed << c.answer << c.saves;
        EXPECT_EQ(m_questions.asked.size(), c.changed ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(file), c.saves);
    }
    // A refused close keeps the window; an agreed one frees it.
    add<TvxPMBatchCommandZero>("/p.vxpm");
    m_questions.answers = {mrCancel};
    m_form->close();
    // Run after the refused close as well, so that a deletion scheduled by mistake would show.
    deleteClosed();
    EXPECT_EQ(TvxPMBatcherForm::instance(), m_form);
    m_questions.answers = {mrNo};
    m_form->BClose->event();
    deleteClosed();
    EXPECT_EQ(TvxPMBatcherForm::instance(), nullptr);
    // The next run makes a new one.
    EXPECT_NE(TvxPMBatcherForm::run(nullptr, m_project.get()), nullptr);
    // While an editor is open, another run returns the same one. m_form still points to the freed
    // editor and must not be used from here on.
    EXPECT_EQ(TvxPMBatcherForm::run(nullptr, m_project.get()), TvxPMBatcherForm::instance());
}

TEST_F(BatcherFormTest, TheLastBatchFileIsReopenedWhileItExists) {
    add<TvxPMBatchCommandZero>("/p.vxpm")->setName("remembered");
    const std::string file = m_dir.file("last.vxbatch");
    ASSERT_TRUE(list().save(file));
    ASSERT_TRUE(view().load(file));
    m_form->close();
    deleteClosed();
    // Were the old editor still there, run() would return it and nothing would be reopened.
    ASSERT_EQ(TvxPMBatcherForm::instance(), nullptr);
    // Matches the attribute on whichever element carries it, so the test does not depend on the
    // layout of the state file.
    EXPECT_EQ(test::xmlXPath(m_dir.file("dlgparam.xml"), "string(//*[@filename]/@filename)"), file);

    m_form = TvxPMBatcherForm::run(nullptr, m_project.get());
    EXPECT_EQ(view().filename(), file);
    ASSERT_EQ(list().getCommandsCount(), 1);
    EXPECT_EQ(list().getCommand(1)->getName(), "remembered");
    EXPECT_EQ(activeIndex(), 1);
    EXPECT_FALSE(m_form->Pzero->isHidden());
    // Closed with the file still loaded, so its name is remembered when the file is removed next.
    m_form->close();
    deleteClosed();

    // Gone: an empty editor and no message.
    std::filesystem::remove(file);
    m_form = TvxPMBatcherForm::run(nullptr, m_project.get());
    EXPECT_TRUE(view().filename().empty());
    EXPECT_EQ(list().getCommandsCount(), 0);
    EXPECT_TRUE(m_questions.asked.empty());
}

TEST_F(BatcherFormTest, TheClosingButtonsAreOffWhileTheBatchRuns) {
    for (const bool succeeds : {true, false}) {
        clearBatch();
        TRecordingStep* step = add<TRecordingStep>(getFullFileName(m_project->getFilename()));
        step->succeeds = succeeds;
        m_questions.asked.clear();
        // The single yes agrees to the run. The message after a failure finds the queue empty and
        // is answered with cancel.
        m_questions.answers = {mrYes};
        EXPECT_EQ(m_form->runBatch(), succeeds);
        // Exactly one pair, both false: the step ran once, with both buttons off.
        EXPECT_EQ(step->seen, (std::vector<std::pair<bool, bool>>{{false, false}}));
        EXPECT_TRUE(m_form->BOK->isEnabled());
        EXPECT_TRUE(m_form->BClose->isEnabled());
        // A failure is shown; success is not.
        ASSERT_EQ(m_questions.asked.size(), succeeds ? 1u : 2u);
        EXPECT_EQ(m_questions.asked[0].substr(0, 2), "5:");
        if (!succeeds) {
            EXPECT_EQ(m_questions.asked[1].substr(0, 2), "3:");
        }
    }
    // Not agreed: nothing runs.
    auto* step = dynamic_cast<TRecordingStep*>(view().active());
    // The failing step of the last round is still the active one; its record is emptied so that
    // another run would show.
    step->seen.clear();
    m_questions.answers = {mrNo};
    m_form->BOK->event();
    EXPECT_TRUE(step->seen.empty());
}

// The editor's batches run in the project it was opened for, not in the process's.
TEST_F(BatcherFormTest, TheBatchRunsInTheProjectTheEditorWasOpenedFor) {
    // run() hands back an editor that is already open, so the fixture's must go first or the
    // second project would not be used.
    delete TvxPMBatcherForm::instance();
    TvxPMProject other;
    // Saved first, so that the project has a file name for the step to refer to.
    ASSERT_TRUE(other.save(m_dir.file("other.vxpm")));
    m_form = TvxPMBatcherForm::run(nullptr, &other);
    TRecordingStep* step = add<TRecordingStep>(getFullFileName(other.getFilename()));
    m_questions.answers = {mrYes};
    EXPECT_TRUE(m_form->runBatch());
    // Compares addresses: the step must get this very object, not another project loaded from the
    // same file.
    EXPECT_EQ(step->ranIn, &other);
    // Gone before the project it refers to.
    delete TvxPMBatcherForm::instance();
}

} // namespace
