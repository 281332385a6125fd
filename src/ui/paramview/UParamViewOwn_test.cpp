/*
 * Drives the property grid with synthesized mouse, key, wheel and drag events, then checks what
 * the rows hold, which callbacks ran and which pixels were painted. One fixture puts the grid in a
 * plain window and sends events straight to a widget; the other puts it on an active form, so that
 * keys pass through the form's dispatch and the focus first. Positions are computed from the
 * grid's split and line height, so a test paints after adding rows and before it clicks. The drag
 * state, the decimal separator, the clipboard and the URL handler are shared by the whole process,
 * so tests put them back or set them before relying on them.
 */
#include "ui/paramview/UParamViewOwn.h"

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/bimelements/UParameters.h"
#include "ui/UButtonOwn.h"
#include "ui/UForm.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"
#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/paramview/UDragObject.h"
#include "ui/paramview/UParamViewEntryCommand.h"
#include "ui/paramview/UParamViewTable.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <filesystem>

// Receives the URLs the desktop services would open.
class TUrlReceiver : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can tell one opening from two by the size.
    std::vector<QUrl> urls;
public slots:
    // Qt finds this slot by the name given to setUrlHandler as the string "open", so it must stay
    // a slot taking a QUrl. A rename without changing those strings still compiles and fails at
    // run time. The moc include at the end supplies the meta-object this class needs.
    void open(const QUrl& Aurl) { urls.push_back(Aurl); }
};

namespace vx {
namespace {

using uitest::grabbed;
using uitest::pixel;
using TEntryPtr = std::unique_ptr<TParamViewEntry>;

// Makes a row that belongs to no tree yet; the caller holds it until addChild takes it over. Most
// tests leave the id at 0, so several rows share it and are told apart by pointer or caption.
TEntryPtr row(int32_t Akind, const std::string& Acaption, int32_t Aid = 0) {
    return std::make_unique<TParamViewEntry>(Aid, Akind, Acaption, nullptr);
}

// Sends a press without a release, straight to the given widget and handled before the call
// returns. Focus plays no part, so a test must itself name the open editor as the receiver once
// the grid has opened one.
void sendKey(QWidget* Awidget, int Akey, Qt::KeyboardModifiers Amodifiers = Qt::NoModifier,
             const QString& Atext = {}) {
    QKeyEvent press(QEvent::KeyPress, Akey, Amodifiers, Atext);
    QApplication::sendEvent(Awidget, &press);
}

// Sends one event per character with key code 0 and the character as its text, which is what a
// line edit inserts. Typing "12" therefore changes the text twice, and tests that count change
// events rely on that.
void type(QWidget* Awidget, const std::string& Atext) {
    for (const QChar c : QString::fromStdString(Atext))
        sendKey(Awidget, 0, Qt::NoModifier, QString(c));
}

// A whole click: press and release at the same point with the same modifiers. During the press the
// button counts as held, at the release no button does, as Qt reports it. The release matters
// because a left press alone may be the start of a drag.
void press(QWidget* Awidget, QPoint Aat, Qt::MouseButton Abutton = Qt::LeftButton,
           Qt::KeyboardModifiers Amodifiers = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(Aat), QPointF(Awidget->mapToGlobal(Aat)), Abutton,
                      Abutton, Amodifiers);
    QApplication::sendEvent(Awidget, &event);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(Aat), QPointF(Awidget->mapToGlobal(Aat)), Abutton,
                   Qt::NoButton, Amodifiers);
    QApplication::sendEvent(Awidget, &up);
}

// Counts exact matches, with Right and Bottom excluded, so an empty or inverted area gives 0.
// Blended pixels at the edges of smoothed glyphs do not match, which is why text checks ask for a
// few pixels and not for an exact number.
int count(const QImage& Aimage, const TRect& Aarea, TColor Acolor) {
    int n = 0;
    for (int y = Aarea.Top; y < Aarea.Bottom; ++y)
        for (int x = Aarea.Left; x < Aarea.Right; ++x)
            n += pixel(Aimage, x, y) == Acolor ? 1 : 0;
    return n;
}

// Answers the file, folder and colour requests at once, recording them.
class TScriptedDialogs final : public TCommonDialogServiceInterface {
public:
    std::vector<std::string> files;
    std::string folder;
    TColor color = 0;
    // The answer of all three dialogs. The output parameters are filled even when this is false,
    // so a caller has to look at the result and not at whether a value arrived.
    bool ok = true;
    // One counter for the three kinds of dialog, so a test can require that a single one opened,
    // whichever it was.
    int requests = 0;
    // The filter of the latest file request, to check that the row's own filter reaches the
    // dialog.
    std::string lastFilter;

    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        ++requests;
        lastFilter = Arequest.filter;
        Afiles = files;
        return ok;
    }
    bool folderDialog(QWidget*, const std::string&, std::string& Afolder) override {
        ++requests;
        Afolder = folder;
        return ok;
    }
    bool colorDialog(QWidget*, TColor& Acolor, TCustomColors&) override {
        ++requests;
        Acolor = color;
        return ok;
    }
};

class ParamViewOwnTest : public ::testing::Test {
protected:
    // Parent of the grid and so its owner in Qt's sense: the grid is created with new and goes
    // away with this window, and the tests never delete it.
    QWidget m_window;
    TParamViewOwn* m_grid = nullptr;
    int m_changedData = 0;

    // Colours are set up first because the expected values are read from the scheme variables. The
    // font and the 300 by 200 size are fixed, as row height, caption widths and the number of rows
    // that fit follow from them. The window is shown because a child such as the scroll bar
    // reports itself visible only when its window is.
    void SetUp() override {
        initColors(true);
        TDragObject::reset();
        m_window.resize(340, 240);
        m_grid = new TParamViewOwn(&m_window);
        m_grid->setFont(QFont("DejaVu Sans", 9));
        m_grid->setGeometry(0, 0, 300, 200);
        m_grid->OnChangedData = [this](QObject*) { ++m_changedData; };
        m_window.show();
    }
    // The drag state is static and holds plain pointers to rows. It is cleared here, before the
    // fixture's window destroys the grid and the rows with it, so the next test does not start
    // with pointers to dead rows.
    void TearDown() override { TDragObject::reset(); }

    // Hands the row to its owner, the hidden root when none is given, and returns a plain pointer
    // for the test. That pointer is good only while the row stays in the tree; reset(true) ends
    // it.
    TParamViewEntry* add(TEntryPtr Arow, TParamViewEntry* Aowner = nullptr) {
        return (Aowner ? Aowner : m_grid->root())->addChild(std::move(Arow));
    }
    // Paints until the scroll bar's visibility has settled.
    QImage painted() {
        // The first grab lets the grid measure its rows, processEvents delivers what that queued,
        // and the second grab shows the settled layout. A single grab could still have the width
        // from before the scroll bar appeared or went.
        grabbed(*m_grid);
        QApplication::processEvents();
        return grabbed(*m_grid);
    }
    int lh() const { return m_grid->lineheight(); }
    // The middle of a row's value, 30 pixels right of the split and so clear of a check or colour
    // box. Arow counts shown rows from the top, not children. It holds for an unscrolled grid with
    // rows of one line height: with a height of 18, row 2 gives y = 2 * 18 + 9 = 45.
    QPoint valueAt(int Arow) const { return QPoint(m_grid->split() + 30, Arow * lh() + lh() / 2); }
};

// The context asks its control for the root at the time of the call, so changing m_control changes
// the answer at once, and without a control the root is null.
TEST_F(ParamViewOwnTest, ParameterContextsFindTheGridsRoot) {
    TParameters shown(nullptr, m_grid, nullptr);
    EXPECT_EQ(shown.getRoot(), m_grid->root());
    TParamViewOwn other(&m_window);
    shown.m_control = &other;
    EXPECT_EQ(shown.getRoot(), other.root());
    EXPECT_NE(other.root(), m_grid->root());
    EXPECT_EQ(TParameters(nullptr, nullptr, nullptr).getRoot(), nullptr);
}

// The shown rows are Group, Name, On, Off, Colour and Disabled, numbered 0 to 5. Each factor of h
// in the samples below is such a row number, so a row inserted here shifts the samples of the rows
// after it.
TEST_F(ParamViewOwnTest, PaintsSplitBandsSelectionAndValues) {
    TParamViewEntry* group = add(row(pveGroup, "Group"));
    group->expanded = true;
    TParamViewEntry* name = add(row(pveText, "Name"), group);
    name->setDataText("abc");
    TParamViewEntry* on = add(row(pveBool, "On"), group);
    on->setDataBool(true);
    add(row(pveBool, "Off"), group);
    TParamViewEntry* colour = add(row(pveColor, "Colour"), group);
    colour->setDataColor(rgbColor(255, 0, 0));
    TParamViewEntry* disabled = add(row(pveText, "Disabled caption"), group);
    disabled->enable = false;
    QImage image = painted();
    const int split = m_grid->split(), ident = m_grid->ident(), h = lh();
    ASSERT_GT(h, 8);
    // The group's band and the value rows' bands one level deeper.
    EXPECT_EQ(pixel(image, 1, h / 2), scaleColor(schemeFaceShade, 93));
    // The group's band runs down beside its children, so x = 1 still has the group's shade in row
    // 1. The child's own band starts one indent further right.
    EXPECT_EQ(pixel(image, 1, h + h / 2), scaleColor(schemeFaceShade, 93)) << "level-0 band beside a child";
    EXPECT_EQ(pixel(image, ident + 1, h + 1), scaleColor(schemeFace, 91)) << "the child's own band";
    // Value area right of the split, with lines along the row edges.
    EXPECT_EQ(pixel(image, split + 2, h + h / 2), schemeFaceLight);
    // The last pixel left of the split still belongs to the name column, which pins the border to
    // the pixel.
    EXPECT_EQ(pixel(image, split - 1, h + h / 2), scaleColor(schemeFace, 91));
    EXPECT_EQ(pixel(image, split + 40, h), schemeFaceDark);
    // Check boxes: both outlined, only the true one crossed.
    const TRect onBox{split + 4, 2 * h + 2, split + 4 + h - 4, 3 * h - 2};
    // A box starts 4 pixels right of the split and keeps 2 pixels from the row's top and bottom,
    // which makes it h - 4 on a side. With h = 18 the box of row 3 reaches from y = 56 to 70.
    const TRect offBox{split + 4, 3 * h + 2, split + 4 + h - 4, 4 * h - 2};
    const TColor text = getTextColorFor(schemeFaceLight);
    // Leaving out 3 pixels on each side keeps the outline from being counted, so what remains is
    // the cross. With h = 18 the box of 14 pixels leaves an area of 8 by 8.
    EXPECT_GT(count(image, TRect{onBox.Left + 3, onBox.Top + 3, onBox.Right - 3, onBox.Bottom - 3}, text), 4);
    EXPECT_EQ(count(image, TRect{offBox.Left + 3, offBox.Top + 3, offBox.Right - 3, offBox.Bottom - 3}, text),
              0);
    EXPECT_GT(count(image, offBox, text), 8) << "outline of the unchecked box";
    EXPECT_EQ(pixel(image, split + 4 + (h - 5) / 2, 4 * h + h / 2), rgbColor(255, 0, 0)) << "colour box";
    // The disabled caption is written in the mixed colour.
    const TColor mixed = mixColors(schemeTextDisabled, 50, clBlack, 50);
    // The area is the name column of row 5. A low bound is enough, because only the solid parts of
    // the glyphs have the pure mixed colour.
    EXPECT_GT(count(image, TRect{ident, 5 * h, split, 6 * h}, mixed), 3);
    // The group's expander: black on white.
    const int offset = (h - m_grid->expandHeight()) / 2;
    // The expander is centred in the row's height, and the same offset is its distance from the
    // left edge. With h = 18 and an expander of 10, it starts at 4 in both directions.
    EXPECT_GT(count(image,
                    TRect{offset, offset, offset + m_grid->expandHeight(), offset + m_grid->expandHeight()},
                    clWhite),
              4);

    // Focus and multi-selection.
    m_grid->AllowMultiselect = true;
    // Both clicks land on captions, away from expander and value, so they select and open no
    // editor. The second, with Ctrl, adds to the selection: the focus moves to the row clicked
    // last and the first keeps its selected flag.
    press(m_grid, QPoint(ident + 4, h + h / 2));
    press(m_grid, QPoint(ident + 4, 5 * h + h / 2), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(m_grid->selected(), disabled);
    EXPECT_TRUE(name->selected);
    image = painted();
    // Sampled at the right end of the name column near the row's top, away from the caption's
    // glyphs. The focused row and a row that is merely selected have different colours.
    EXPECT_EQ(pixel(image, split - 2, h + 2), schemeMultiSelectBack);
    EXPECT_EQ(pixel(image, split - 2, 5 * h + 2), schemeSelectBack);
}

TEST_F(ParamViewOwnTest, DropMarkersAndTableRows) {
    TParamViewEntry* a = add(row(pveText, "A"));
    add(row(pveText, "B"));
    auto* table = new TParamViewTable(0);
    table->columns().add_(1, "c", 0, 0);
    table->columns().normalize();
    TObject tag1, tag2;
    table->rows().add(&tag1);
    table->rows().add(&tag2);
    table->cells().setCell(1, 1, "one");
    table->cells().setCell(2, 1, "two");
    table->selectRow(&tag2);
    TParamViewEntry* t = add(row(pveTable, "Table"));
    t->setDataTable(table);
    // No drag is running here. The painting takes the target row and the mode from the shared drag
    // state, so setting them by hand is enough to make the marker appear.
    TDragObject::setDragEntryTo(a, false);
    TDragObject::m_dragMode = dragModeAfter;
    QImage image = painted();
    const int h = lh();
    // The marker is two pixels thick and lies inside the target row: with h = 18, "after" covers y
    // = 16 and 17 of row 0, and "before" covers y = 0 and 1.
    EXPECT_EQ(pixel(image, 50, h - 1), schemeText);
    EXPECT_EQ(pixel(image, 50, h - 2), schemeText);
    TDragObject::m_dragMode = dragModeBefore;
    image = painted();
    EXPECT_EQ(pixel(image, 50, 0), schemeText);
    EXPECT_EQ(pixel(image, 50, 1), schemeText);
    // The old edge has to be free again once the mode has changed, or the user would see two
    // targets.
    EXPECT_NE(pixel(image, 50, h - 1), schemeText);
    // The table row is taller and shows its selected row in the selection colour.
    const TColor selectedRow = mixColors(schemeAccent, 50, clWhite, 50);
    // The table is row 2 and starts at 2 * h, but the count begins at 3 * h. Finding a filled band
    // there also shows that the row is higher than one line, and a bound of 100 is more than stray
    // glyph pixels would reach.
    EXPECT_GT(count(image, TRect{m_grid->ident() + 1, 3 * h, 290, 200}, selectedRow), 100);
}

TEST_F(ParamViewOwnTest, HitRegionsAtBandEdges) {
    TParamViewEntry* group = add(row(pveGroup, "G"));
    group->expanded = true;
    TParamViewEntry* b = add(row(pveBool, "Flag"), group);
    TParamViewEntry* off = add(row(pveBool, "Locked"), group);
    off->enable = false;
    TParamViewEntry* c = add(row(pveColor, "Colour"), group);
    painted();
    const int h = lh(), ident = m_grid->ident(), split = m_grid->split();
    struct Case {
        int x, y, region;
        TParamViewEntry* entry;
    };
    // The values sit on both sides of each border. The expander reaches to x = 1 + ident and the
    // caption starts one pixel later; the caption includes x = split; the check box covers split +
    // 1 to split + h. A disabled check box counts as plain value, 3 and not 4. The space left of a
    // child's indent and the space below the last row belong to no row.
    const Case cases[] = {
        {1, 2, 1, group},
        {1 + ident, 2, 1, group},
        {2 + ident, 2, 2, group},
        {ident + 1, h + 2, 2, b},
        {split, h + 2, 2, b},
        {split + 1, h + 2, 4, b},
        {split + h, h + 2, 4, b},
        {split + h + 1, h + 2, 3, b},
        {split + 1, 2 * h + 2, 3, off},
        {split + 2, 3 * h + 2, 5, c},
        {ident, h + 2, 0, nullptr},
        {150, 5 * h, 0, nullptr},
    };
    for (const Case& k : cases) {
        // Fresh for each point, so that a row found for the previous one cannot pass for this one.
        TParamViewEntry* hit = nullptr;
        int32_t top = 0;
        EXPECT_EQ(m_grid->hitTest(k.x, k.y, hit, top), k.region) << k.x << "," << k.y;
        EXPECT_EQ(hit, k.entry) << k.x << "," << k.y;
    }
}

TEST_F(ParamViewOwnTest, TabAndArrowsSkipRowsThatCannotBeEdited) {
    TParamViewEntry* a = add(row(pveText, "A"));
    TParamViewEntry* g = add(row(pveGroup, "G"));
    g->expanded = true;
    add(row(pveBool, "B"), g);
    add(row(pveColor, "C"), g);
    TParamViewEntry* d = add(row(pveFloat, "D"), g);
    add(row(pveText, "E"))->hide = true;
    add(row(pveTable, "T"));
    TParamViewEntry* collapsed = add(row(pveGroup, "Closed"));
    add(row(pveText, "inside"), collapsed);
    TParamViewEntry* f = add(row(pveInt, "F"));
    painted();
    // From A, Tab passes the group, the check box and the colour row and stops at D. Down from D
    // passes the hidden row, the table and the closed group with its child, and stops at F. The
    // keys must skip the same rows in both directions, so Up from F returns to D.
    m_grid->setSelected(a, false, true);
    sendKey(m_grid, Qt::Key_Tab);
    EXPECT_EQ(m_grid->selected(), d);
    EXPECT_EQ(m_grid->control(), m_grid->edit()) << "the editor opens on the row reached";
    // From here the keys go to the edit box, which has taken over from the grid. The grid must see
    // them there too, otherwise the arrows would end at the editor.
    sendKey(m_grid->edit(), Qt::Key_Down);
    EXPECT_EQ(m_grid->selected(), f);
    sendKey(m_grid->edit(), Qt::Key_Tab);
    EXPECT_EQ(m_grid->selected(), f) << "Tab from the last editable row does nothing";
    sendKey(m_grid->edit(), Qt::Key_Up);
    EXPECT_EQ(m_grid->selected(), d);
}

TEST_F(ParamViewOwnTest, TypedTextCommittedByTabReadsBackAndPaintsLikeTheValue) {
    struct Case {
        const char* name;
        int32_t kind;
        std::string typed;
        std::function<void(TParamViewEntry&)> expected;
    };
    // The typed texts use forms that need parsing. "2*1.5+0.25" is calculated to 3.25, the station
    // "1+234.56" means 1 * 1000 + 234.56, and "1 500,5" has a space between thousands and a comma
    // for the decimals. In "1,5, 2" the comma without a space is a decimal sign and the one
    // followed by a space separates the coordinates, giving 1.5 and 2.
    const Case cases[] = {
        {"text", pveText, "hello", [](auto& e) { e.setDataText("hello"); }},
        {"float", pveFloat, "2*1.5+0.25", [](auto& e) { e.setDataFloat(3.25, 5); }},
        {"station", pveStation, "1+234.56", [](auto& e) { e.setDataStation(1234.56, 2); }},
        {"funds", pveFunds, "1 500,5", [](auto& e) { e.setDataFunds(1500.5, euroSign); }},
        {"date", pveDateTime, "24.12.2020",
         [](auto& e) { e.setDataDateTime(strToDateDMY("24.12.2020"), true); }},
        {"int", pveInt, "-12", [](auto& e) { e.setDataInt(-12); }},
        {"point", pveFloat2d, "1,5, 2",
         [](auto& e) {
             TFloat2d p{};
             p.x = 1.5;
             p.y = 2;
             e.setDataFloat2d(p, 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each kind with an empty tree, so the new row is row 0 again. Row pointers from
        // the previous round are dead from here on.
        m_grid->reset(true);
        TParamViewEntry* edited = add(row(c.kind, "Value"));
        add(row(pveText, "Next"));
        painted();
        press(m_grid, valueAt(0));
        ASSERT_EQ(m_grid->control(), m_grid->edit());
        m_grid->edit()->selectAll();
        type(m_grid->edit(), c.typed);
        // Tab both writes the text and moves on to the "Next" row. Without that second row it
        // would have nowhere to go.
        sendKey(m_grid->edit(), Qt::Key_Tab);
        auto reference = row(c.kind, "Value");
        c.expected(*reference);
        EXPECT_EQ(edited->ValueAsText(), reference->ValueAsText());
        const QImage typed = painted();
        // The same grid showing the value set directly paints the same row.
        m_grid->setSelected(nullptr, false, false);
        // Taken after the selection is cleared, because the row put in below for comparison was
        // never selected and has no editor over it.
        const QImage afterTyping = painted();
        edited->setAsText(reference->ValueAsText());
        TParamViewEntry* value = m_grid->root()->child(0);
        ASSERT_EQ(value, edited);
        // The tree takes the reference row over in place of the edited one. Neither variable may
        // be used afterwards, so their texts are compared above.
        m_grid->root()->setChild(0, std::move(reference));
        const QImage direct = painted();
        // Just the first row is compared, since that is the one that was replaced.
        EXPECT_EQ(afterTyping.copy(0, 0, 300, lh()), direct.copy(0, 0, 300, lh()));
        EXPECT_FALSE(typed.isNull());
    }
}

// A choice that hides the row with the widest caption moves the value column left: the open
// editor, a choice box or a line edit, moves with it instead of covering the value's start.
TEST_F(ParamViewOwnTest, AnOpenEditorFollowsTheValueColumnWhenRowsAreHidden) {
    // The choice is edited in the combo box and the text in the line edit, two different widgets,
    // so each case names the one it expects to move. The row comes from a function because every
    // round needs a new one.
    const struct {
        const char* name;
        std::function<TEntryPtr()> make;
        std::function<QWidget*(const TParamViewOwn&)> editor;
    } cases[] = {
        {"choice", [] { return TParamViewEntry::createchoice(0, "Kind", "a;b", 0, nullptr, true); },
         [](const TParamViewOwn& Agrid) -> QWidget* { return Agrid.combo(); }},
        {"text", [] { return row(pveText, "Kind"); },
         [](const TParamViewOwn& Agrid) -> QWidget* { return Agrid.edit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid->reset(true);
        add(c.make());
        TParamViewEntry* wide = add(row(pveText, "A caption much wider than the others"));
        painted();
        const int32_t before = m_grid->split();
        press(m_grid, valueAt(0));
        ASSERT_EQ(m_grid->control(), c.editor(*m_grid));
        // Setting the field alone starts no repaint, so update() asks for one. The split is then
        // measured again without the wide caption while the editor is still open.
        wide->hide = true;
        m_grid->update();
        painted();
        ASSERT_LT(m_grid->split(), before);
        EXPECT_EQ(m_grid->control()->x(), m_grid->split());
    }
}

TEST_F(ParamViewOwnTest, FullUpdateWritesEveryKeystrokeOrWaitsForTheEditorToClose) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full update" : "on close");
        m_grid->reset(true);
        m_changedData = 0;
        TParamViewEntry* e = add(row(pveInt, "N"));
        e->fullupdate = full;
        painted();
        press(m_grid, valueAt(0));
        m_grid->edit()->selectAll();
        type(m_grid->edit(), "12");
        // The old "0" is selected and typed over. With full update the row becomes 1 and then 12,
        // which makes two change reports. Without it the row stays 0 until the editor closes.
        EXPECT_EQ(e->getDataInt(), full ? 12 : 0);
        EXPECT_EQ(m_changedData, full ? 2 : 0);
        // Closing writes the text only if the keystrokes have not done so already: the count stays
        // 2 with full update and goes from 0 to 1 without it.
        m_grid->hideControl();
        EXPECT_EQ(e->getDataInt(), 12);
        EXPECT_EQ(m_changedData, full ? 2 : 1);
    }
}

TEST_F(ParamViewOwnTest, RefusedChangesStillSelectAndConsumeDelete) {
    TParamViewEntry* g = add(row(pveGroup, "G"));
    TParamViewEntry* flag = add(row(pveBool, "Flag"));
    TParamViewEntry* n = add(row(pveInt, "N"));
    add(row(pveText, "inside"), g);
    n->setDataInt(5);
    // Refuses every row. The three clicks below hit an expander, a check box and a text value, so
    // each way of changing a row by mouse has to ask first while still moving the selection.
    m_grid->OnAllowChangeData = [](QObject*, TParamViewEntry*) { return false; };
    painted();
    press(m_grid, QPoint(3, lh() / 2));
    EXPECT_EQ(m_grid->selected(), g);
    EXPECT_FALSE(g->expanded);
    press(m_grid, QPoint(m_grid->split() + 3, lh() + lh() / 2));
    EXPECT_EQ(m_grid->selected(), flag);
    EXPECT_FALSE(flag->getDataBool());
    press(m_grid, valueAt(2));
    EXPECT_EQ(m_grid->selected(), n);
    EXPECT_EQ(m_grid->control(), nullptr);
    // Built by hand and not with sendKey, because the event's accepted flag is read afterwards.
    // The grid takes the key even when the change is refused, so it does not travel on to a
    // parent.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(m_grid, &del);
    EXPECT_TRUE(del.isAccepted());
    EXPECT_EQ(n->getDataInt(), 5);
    EXPECT_EQ(m_changedData, 0);
}

TEST_F(ParamViewOwnTest, DeleteClearsByKind) {
    TParamViewEntry* date = add(row(pveDateTime, "Date"));
    date->setDataDateTime(45000.5, true);
    TParamViewEntry* choice = add(TParamViewEntry::createchoice(0, "Choice", "b;a;c", 0, nullptr, true));
    choice->setDataChoice(2, true);
    TParamViewEntry* file = add(row(pveFileName, "File"));
    file->setDataFilename("x.txt", "*.txt");
    int deleted = 0;
    // The file row comes last on purpose: it stays selected and is the one the later Delete acts
    // on.
    for (TParamViewEntry* e : {date, choice, file}) {
        m_grid->setSelected(e, false, false);
        sendKey(m_grid, Qt::Key_Delete);
    }
    EXPECT_EQ(date->ValueAsText(), "01.01.2016");
    // The choices are given as "b;a;c", so the first in the given order is b while the first by
    // alphabet would be a. That makes the two orders distinguishable here.
    EXPECT_EQ(choice->getDataChoice(true), 0) << "the first choice in the given order";
    EXPECT_EQ(choice->ValueAsText(), "b");
    EXPECT_EQ(file->getDataFilename(), "");
    EXPECT_EQ(file->getDataFileExtander(), "*.txt");
    EXPECT_EQ(m_changedData, 3);
    // Once this handler is set, Delete is reported through it and no changed-data event follows,
    // so the other counter stays at 3.
    m_grid->OnDeletedData = [&](QObject*) { ++deleted; };
    sendKey(m_grid, Qt::Key_Delete);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(m_changedData, 3);
}

TEST_F(ParamViewOwnTest, ScrollBarShownExactlyWhenContentIsTallerAndWheelStopsAtTheEnd) {
    painted();
    // The grid was painted before this line because the line height comes from there. The division
    // rounds down: with a height of 18, 200 / 18 gives 11 rows or 198 pixels, the most that fit
    // without a scroll bar.
    const int rowsThatFit = 200 / lh();
    for (int i = 0; i < rowsThatFit; ++i)
        add(row(pveInt, "R" + intToStr(i)));
    painted();
    EXPECT_FALSE(m_grid->scrollbar()->isVisible());
    for (int i = 0; i < 20; ++i)
        add(row(pveInt, "More" + intToStr(i)));
    painted();
    ASSERT_TRUE(m_grid->scrollbar()->isVisible());
    // The bar's maximum is the full content height, not reduced by the visible page. With a height
    // of 18 that is 31 * 18 = 558, while the last position reachable is 558 - 200 = 358.
    const int content = (rowsThatFit + 20) * lh();
    EXPECT_DOUBLE_EQ(m_grid->scrollbar()->max(), content);
    EXPECT_EQ(m_grid->paintGetMaxX(), 300 - m_grid->scrollbar()->width());
    // An angle delta of -120 is one wheel notch downwards, and one notch scrolls 40 pixels.
    QWheelEvent notch(QPointF(50, 50), m_grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_grid, &notch);
    EXPECT_DOUBLE_EQ(m_grid->scrollbar()->position(), 40);
    for (int i = 0; i < 100; ++i)
        QApplication::sendEvent(m_grid, &notch);
    EXPECT_DOUBLE_EQ(m_grid->scrollbar()->position(), content - 200) << "no blank page below the last row";
    QImage image = painted();
    EXPECT_NE(pixel(image, m_grid->split() + 5, 198), schemeFace) << "the last row reaches the bottom";
    // Leaves one row, which fits without scrolling, so that the bar has to disappear again.
    while (m_grid->root()->childcount() > 1)
        m_grid->root()->deleteChild(0, true);
    m_grid->scrollbar()->setPosition(0, true);
    painted();
    EXPECT_FALSE(m_grid->scrollbar()->isVisible());
}

TEST_F(ParamViewOwnTest, HintShowsOverTheValueOnly) {
    TParamViewEntry* e = add(row(pveInt, "N"));
    e->hint = "the hint";
    painted();
    // A plain hover, with no button held. The hint's text is available as soon as the move has
    // been handled, and moving on to the caption clears it.
    uitest::mouse(m_grid, QEvent::MouseMove, valueAt(0), Qt::NoButton);
    EXPECT_EQ(THintWindowOwn::shownHint(), "the hint");
    uitest::mouse(m_grid, QEvent::MouseMove, QPoint(5, lh() / 2), Qt::NoButton);
    EXPECT_EQ(THintWindowOwn::shownHint(), "");
}

TEST_F(ParamViewOwnTest, ColourFileAndFolderButtonsAskTheScriptedDialogs) {
    TScriptedDialogs dialogs;
    // Routes the grid's dialogs to the scripted ones for this scope. It is declared after them and
    // so ends first, and no request can reach them once they are gone.
    uitest::TScopedCommonDialogService installed(&dialogs);
    TParamViewEntry* colour = add(row(pveColor, "Colour"));
    TParamViewEntry* file = add(row(pveFileName, "File"));
    file->setDataFilename("", "Texts|*.txt");
    TParamViewEntry* folder = add(row(pveFileFolder, "Folder"));
    painted();
    dialogs.color = rgbColor(1, 2, 3);
    press(m_grid, QPoint(m_grid->split() + 3, lh() / 2));
    EXPECT_EQ(colour->getDataColor(), rgbColor(1, 2, 3));
    EXPECT_EQ(m_changedData, 1);
    // From here the dialog still hands over a colour but answers that it was cancelled.
    dialogs.ok = false;
    press(m_grid, QPoint(m_grid->split() + 3, lh() / 2));
    EXPECT_EQ(colour->getDataColor(), rgbColor(1, 2, 3)) << "a cancelled dialog changes nothing";

    dialogs.ok = true;
    const std::string cwd = getCurrentFolder();
    // A file below the current folder is stored relative to it: the chosen path is the current
    // folder plus "sub/in.txt", and the row keeps "sub/in.txt".
    dialogs.files = {includeBackslash(cwd) + "sub/in.txt"};
    press(m_grid, valueAt(1));
    ASSERT_EQ(m_grid->control(), m_grid->button());
    // Calls the button's action directly. The way from a real click to this action is covered by
    // the tests on the form.
    m_grid->extendedAction();
    EXPECT_EQ(file->getDataFilename(), "sub/in.txt");
    EXPECT_EQ(dialogs.lastFilter, "Texts|*.txt");

    dialogs.folder = includeBackslash(cwd) + "data/";
    press(m_grid, valueAt(2));
    m_grid->extendedAction();
    // rfind with position 0 returns 0 exactly when the text starts with "data", so a trailing
    // slash is accepted as well as none.
    EXPECT_EQ(folder->getDataFilefolder().rfind("data", 0), 0u) << folder->getDataFilefolder();
}

TEST_F(ParamViewOwnTest, DoubleClickOpensAFileByUrlAndTogglesGroups) {
    TUrlReceiver receiver;
    // The handler applies to the whole process. It is removed right after the double click, before
    // the receiver leaves the scope.
    QDesktopServices::setUrlHandler("file", &receiver, "open");
    TParamViewEntry* file = add(row(pveFileName, "File"));
    // A space, a semicolon and a quote would be taken apart or need quoting on a command line.
    // Coming back unchanged shows that the name travels as a file URL.
    const std::string name = "/tmp/a b;touch x\".txt";
    file->setDataFilename(name);
    TParamViewEntry* group = add(row(pveGroup, "Group"));
    add(row(pveText, "inside"), group);
    painted();
    uitest::mouse(m_grid, QEvent::MouseButtonDblClick, valueAt(0), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(receiver.urls.size(), 1u);
    EXPECT_EQ(receiver.urls[0].toLocalFile().toStdString(), name) << "the name is handed over as it is";
    uitest::mouse(m_grid, QEvent::MouseButtonDblClick, QPoint(60, lh() + lh() / 2), Qt::LeftButton);
    EXPECT_TRUE(group->expanded);
    EXPECT_EQ(m_grid->selected(), group);
}

TEST_F(ParamViewOwnTest, CommandButtonsStandRightAlignedAndReportTheirRow) {
    TParamViewEntry* docs = add(row(pveText, "Documents"));
    auto commands = std::make_unique<TParamViewEntryCommands>();
    commands->add(std::make_unique<TParamViewEntryCommand>(1, "Open"));
    commands->add(std::make_unique<TParamViewEntryCommand>(2, "Remove it"));
    commands->add(std::make_unique<TParamViewEntryCommand>(3, "Show all documents"));
    docs->setCommands(std::move(commands));
    painted();
    // Selecting the row and painting once more comes before the buttons are looked up, since their
    // widgets and places are checked for the selected row.
    press(m_grid, valueAt(0));
    painted();
    const QFontMetrics metrics(m_grid->font());
    int right = m_grid->paintGetMaxX();
    // Walks the commands, counted from 1, from the last to the first, as the last one touches the
    // right edge. Each button is as wide as its text plus 8, with a gap of 4. Starting at 300, a
    // button 100 wide covers 200 to 300 and the next one ends at 196.
    for (int32_t i = 3; i >= 1; --i) {
        TButtonOwn* button = docs->commands()->getCommand(i)->control();
        ASSERT_NE(button, nullptr);
        const int width =
            metrics.horizontalAdvance(QString::fromStdString(docs->commands()->getCommand(i)->text())) + 8;
        EXPECT_EQ(button->geometry(), QRect(right - width, 0, width, lh() - 1)) << i;
        right -= width + 4;
    }
    TParamViewEntryCommand* clicked = nullptr;
    TParamViewEntry* clickedRow = nullptr;
    m_grid->OnCommandClick = [&](QObject*, TParamViewEntryCommand* Acommand, TParamViewEntry* Arow) {
        clicked = Acommand;
        clickedRow = Arow;
    };
    // Triggers the button without a mouse. The report must carry both the command and the row it
    // belongs to, because several rows can have commands with the same numbers.
    docs->commands()->getCommand(2)->control()->event();
    EXPECT_EQ(clicked, docs->commands()->getCommand(2));
    EXPECT_EQ(clickedRow, docs);
    auto documents = TParamViewEntryCommands::getDocumentsCommands(false);
    ASSERT_EQ(documents->maxind(), 1);
    EXPECT_EQ(documents->getCommand(1)->command(), 3);
}

TEST_F(ParamViewOwnTest, CopyValueUsesTheAskedDecimalSeparatorOnlyForTheCopy) {
    TParamViewEntry* width = add(row(pveFloat, "Breite"));
    width->setDataFloat(2.5, 5);
    m_grid->setSelected(width, false, false);
    const struct {
        int32_t command;
        const char* text;
    } cases[] = {{pvoCommandCopyValueComma, "2,5"},
                 {pvoCommandCopyValuePoint, "2.5"},
                 {pvoCommandCopyCaption, "Breite"},
                 {pvoCommandCopyGroup, "Breite=2.5"}};
    for (const auto& c : cases) {
        // All four commands work on the selected row. For a row without children the group copy is
        // a single "caption=value" line.
        m_grid->runCommand(c.command);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.text) << c.command;
        // Checked after every command, since a copy that left the comma behind would change how
        // numbers are written everywhere else in the process.
        EXPECT_EQ(getDecimalSeparator(), '.');
    }
}

TEST_F(ParamViewOwnTest, SecretRowsPaintAMaskEditWithoutEchoAndStayOutOfCopies) {
    TParamViewEntry* group = add(row(pveGroup, "Login"));
    group->expanded = true;
    TParamViewEntry* user = add(row(pveText, "User"), group);
    TParamViewEntry* password = add(row(pveText, "Password"), group);
    password->secret = true;
    user->setDataText("anna");

    // Every password paints the same row, while other texts paint differently.
    const auto rowImage = [this](int Arow) { return painted().copy(0, Arow * lh(), m_grid->width(), lh()); };
    // Repaints and cuts out one full-width row. All the images compared are taken before anything
    // is selected, so a difference can come from the value alone.
    password->setDataText("abc");
    const QImage shortPassword = rowImage(2);
    password->setDataText("a much longer password");
    EXPECT_EQ(rowImage(2), shortPassword);
    // The counterpart: a longer user name must change its row, otherwise equal password images
    // would prove nothing.
    const QImage userRow = rowImage(1);
    user->setDataText("a much longer password");
    EXPECT_NE(rowImage(1), userRow);
    password->setDataText("");
    EXPECT_NE(rowImage(2), shortPassword) << "an empty password shows as empty";
    password->setDataText("abc");

    press(m_grid, valueAt(2));
    ASSERT_EQ(m_grid->control(), m_grid->edit());
    EXPECT_EQ(m_grid->edit()->echoMode(), QLineEdit::Password);
    m_grid->edit()->selectAll();
    type(m_grid->edit(), "n3w");
    // Read while the editor is still open, so the keystrokes have already been written into the
    // row.
    EXPECT_EQ(password->getDataText(), "n3w");
    press(m_grid, valueAt(1));
    ASSERT_EQ(m_grid->control(), m_grid->edit());
    // Both rows share the one edit box, so the hidden echo has to be switched off again when it
    // opens on another row.
    EXPECT_EQ(m_grid->edit()->echoMode(), QLineEdit::Normal) << "the next row's editor echoes again";

    m_grid->setSelected(group, false, false);
    m_grid->runCommand(pvoCommandCopyGroup);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "User=a much longer password");
    m_grid->setSelected(password, false, false);
    // A known text in the clipboard shows whether a command wrote anything. For a secret row it
    // must stay as it was, and not even be emptied.
    QApplication::clipboard()->setText("before");
    for (const int32_t command : {pvoCommandCopyValuePoint, pvoCommandCopyValueComma, pvoCommandCopyGroup}) {
        m_grid->runCommand(command);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before") << command;
    }
    EXPECT_EQ(m_grid->search("n3w"), nullptr) << "a search does not find a password by its value";
}

TEST_F(ParamViewOwnTest, GroupCopiedAndPastedIntoAnotherGridGivesEqualValues) {
    // Builds the same rows in both grids, as pasting matches lines to rows by caption. With
    // Avalues false the rows keep their initial values, so equality at the end must come from the
    // paste.
    const auto fill = [](TParamViewEntry& Agroup, bool Avalues) {
        Agroup.expanded = true;
        auto* f = Agroup.addChild(row(pveFloat, "Breite"));
        auto* s = Agroup.addChild(row(pveStation, "Station"));
        auto* d = Agroup.addChild(row(pveDateTime, "Datum"));
        auto* m = Agroup.addChild(row(pveFunds, "Kosten"));
        auto* c = Agroup.addChild(TParamViewEntry::createchoice(0, "Art", "b;a;c", 0, nullptr, true));
        auto* p = Agroup.addChild(row(pveFloat3d, "Punkt"));
        auto* sub = Agroup.addChild(row(pveGroup, "Sub"));
        auto* b = sub->addChild(row(pveBool, "An"));
        if (Avalues) {
            f->setDataFloat(12.75, 5);
            s->setDataStation(1234.5, 2);
            d->setDataDateTime(45123.25, true);
            m->setDataFunds(98765.4, euroSign);
            c->setDataChoice(2, false);
            TFloat3d point{};
            point.x = 1.5;
            point.y = -2;
            point.z = 3.125;
            p->setDataFloat3d(point, 5);
            b->setDataBool(true);
        }
    };
    TParamViewEntry* source = add(row(pveGroup, "Source"));
    fill(*source, true);
    m_grid->setSelected(source, false, false);
    // The copy is made while the comma is the decimal sign and the paste runs with the point, so
    // reading must not depend on the setting at the time of writing. The point is restored before
    // any check can end the test.
    setDecimalSeparator(',');
    m_grid->runCommand(pvoCommandCopyGroup);
    setDecimalSeparator('.');
    const std::string copied = QApplication::clipboard()->text().toStdString();

    TParamViewOwn other(&m_window);
    TParamViewEntry* target = other.root()->addChild(row(pveGroup, "Target"));
    fill(*target, false);
    other.pasteValues(target, copied);
    TParamViewEntryIterator a(source), b(target);
    // Steps through both trees together. The loop runs on while either side has a row and then
    // demands both, so a missing or extra row fails the test and does not just end the comparison
    // early.
    for (bool okA = a.setFirst(), okB = b.setFirst(); okA || okB; okA = a.getNext(), okB = b.getNext()) {
        ASSERT_TRUE(okA && okB);
        // The walk begins with the group itself, whose caption differs between the two grids, so
        // it is left out.
        if (a.current() == source)
            continue;
        EXPECT_EQ(a.current()->ValueAsText(), b.current()->ValueAsText()) << a.current()->text;
    }
}

TEST_F(ParamViewOwnTest, PasteReadsLinesEndedByAnyLineEnd) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        m_grid->reset(true);
        TParamViewEntry* g = add(row(pveGroup, "G"));
        TParamViewEntry* a = add(row(pveInt, "A"), g);
        TParamViewEntry* b = add(row(pveFloat, "Breite"), g);
        a->setDataInt(9);
        b->setDataFloat(1, 5);
        // The spaces around "=" are ignored and "4,5" is read as 4.5. The repeated A=7 comes after
        // an empty line and is not taken, so A stays 3. With "\r\n" the pair must count as one
        // line end, or each line would be followed by an empty one.
        m_grid->pasteValues(g, std::string("A = 3") + eol + "Breite=4,5" + eol + eol + "A=7");
        EXPECT_EQ(a->getDataInt(), 3);
        EXPECT_DOUBLE_EQ(b->getDataFloat(), 4.5);
        EXPECT_EQ(m_grid->selected(), b);
        // Pasting onto the row itself finds it by its own caption. Without a "=" the value is the
        // empty text, which gives 0 for a number.
        m_grid->pasteValues(b, "Breite");
        EXPECT_DOUBLE_EQ(b->getDataFloat(), 0) << "a name alone reads the empty text";
    }
}

TEST_F(ParamViewOwnTest, DragInsideTheGridMovesRows) {
    m_grid->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeEnabled;
    TParamViewEntry* g1 = add(row(pveGroup, "G1"));
    g1->expanded = true;
    TParamViewEntry* a = add(row(pveText, "A"), g1);
    TParamViewEntry* child = add(row(pveText, "child of A"), a);
    a->expanded = true;
    TParamViewEntry* g2 = add(row(pveGroup, "G2"));
    TParamViewEntry* b = add(row(pveText, "B"), g2);
    painted();
    const int h = lh();
    // A onto its own child: refused.
    TDragObject::setDragEntry(a);
    // The rows are G1, A, its child and G2, so y = 2 * h + 2 is over the child. A row must not
    // move below itself, since its whole branch would then hang on a row that is no longer
    // reachable from the root.
    EXPECT_FALSE(m_grid->dragOver(60, 2 * h + 2, m_grid));
    EXPECT_EQ(TDragObject::m_dragMode, dragModeNone);
    // A into the expander area of G2: appended as its last child, by a real mouse drag.
    uitest::mouse(m_grid, QEvent::MouseButtonPress, QPoint(60, h + h / 2), Qt::LeftButton);
    // Built by hand to carry the held left button: Qt reports a move with no button of its own and
    // the held ones in the button set. The point is far from the press, so the move counts as a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3 * h + 2), m_grid->mapToGlobal(QPointF(3, 3 * h + 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid, &move);
    EXPECT_EQ(TDragObject::m_dragMode, dragModeInto);
    uitest::mouse(m_grid, QEvent::MouseButtonRelease, QPoint(3, 3 * h + 2), Qt::NoButton);
    ASSERT_EQ(g2->childcount(), 2);
    // A comes after B, which was there already, and brings its own child along.
    EXPECT_EQ(g2->child(1), a);
    EXPECT_EQ(a->child(0), child);
    EXPECT_EQ(g1->childcount(), 0);
    EXPECT_FALSE(TDragObject::hasDragEntry()) << "the drag state is reset at the end";

    // Only within the same owner: B's row over a row of another group shows no target.
    m_grid->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeEnabledSameOwner;
    g2->expanded = true;
    TParamViewEntry* c = add(row(pveText, "C"));
    painted();
    TDragObject::setDragEntry(c);
    // B belongs to G2 and C to the root, so the owners differ and the drop is refused. G1 has the
    // same owner as C. Tops are asked for by row here because the earlier move has changed the
    // order.
    EXPECT_FALSE(m_grid->dragOver(60, m_grid->getEntryTop(b) + 2, m_grid));
    // Two pixels above the row's lower edge is in its lower half, which means "after".
    EXPECT_TRUE(m_grid->dragOver(60, m_grid->getEntryTop(g1) + h - 2, m_grid));
    EXPECT_EQ(TDragObject::m_dragMode, dragModeAfter);
    m_grid->dragDrop(m_grid);
    EXPECT_EQ(m_grid->root()->child(1), c) << "moved after G1";
    m_grid->endDrag();
}

TEST_F(ParamViewOwnTest, DropFromAnotherViewOnlyReports) {
    // Dragging within the grid stays disabled; this flag alone admits other sources.
    m_grid->DragEnableExtern = true;
    TParamViewEntry* a = add(row(pveText, "A"));
    add(row(pveText, "B"));
    painted();
    QWidget otherView;
    TObject foreign;
    TDragObject::setDragEntry(&foreign);
    std::vector<int32_t> modes;
    // The dragged object is a plain TObject and not a row, so the grid cannot insert it. It passes
    // source, object, target and mode on and leaves the change to this handler.
    m_grid->OnDraged = [&](QObject*, QObject* Asource, TObject* Aentry, TObject* Ato, int32_t Amode) {
        EXPECT_EQ(Asource, &otherView);
        EXPECT_EQ(Aentry, &foreign);
        EXPECT_EQ(Ato, a);
        modes.push_back(Amode);
    };
    // The three positions are the upper edge, the lower edge and the name column, which give
    // before, after and into. The dragged object stays set between the drops, so one setDragEntry
    // serves all three.
    EXPECT_TRUE(m_grid->dragOver(m_grid->split() + 20, 2, &otherView));
    m_grid->dragDrop(&otherView);
    EXPECT_TRUE(m_grid->dragOver(m_grid->split() + 20, lh() - 2, &otherView));
    m_grid->dragDrop(&otherView);
    EXPECT_TRUE(m_grid->dragOver(m_grid->split() - 1, lh() / 2, &otherView)); // the name area
    m_grid->dragDrop(&otherView);
    EXPECT_EQ(modes, (std::vector<int32_t>{dragModeBefore, dragModeAfter, dragModeInto}));
    EXPECT_FALSE(m_grid->dragOver(20, 150, &otherView)) << "no row, no drop";
    // Over no row the mode becomes "empty", unlike the "none" seen when a row refuses the drop.
    EXPECT_EQ(TDragObject::m_dragMode, dragModeEmpty);
    EXPECT_EQ(m_grid->root()->childcount(), 2);
    EXPECT_EQ(m_grid->root()->child(0), a);
}

TEST_F(ParamViewOwnTest, CheckBoxClicksToggleEnabledRowsOnly) {
    TParamViewEntry* on = add(row(pveBool, "On"));
    TParamViewEntry* locked = add(row(pveBool, "Locked"));
    locked->enable = false;
    painted();
    const QPoint box(m_grid->split() + 6, lh() / 2);
    press(m_grid, box);
    EXPECT_TRUE(on->getDataBool());
    EXPECT_EQ(m_changedData, 1);
    QImage image = painted();
    const TColor text = getTextColorFor(schemeFaceLight);
    const int h = lh();
    EXPECT_GT(count(image, TRect{m_grid->split() + 7, 5, m_grid->split() + h - 4, h - 4}, text), 4)
        << "crossed";
    press(m_grid, box);
    EXPECT_FALSE(on->getDataBool());
    // One row further down is the locked box. The click still selects it, and the change count
    // stays at the 2 from switching the first box on and off.
    press(m_grid, box + QPoint(0, h));
    EXPECT_EQ(m_grid->selected(), locked);
    EXPECT_FALSE(locked->getDataBool());
    EXPECT_EQ(m_changedData, 2);
}

TEST_F(ParamViewOwnTest, NarrowGridKeepsEightyPixelsForValues) {
    add(row(pveText, "A caption far too long to leave room for the values in this grid"));
    painted();
    // The caption would need more room, so the split stops at 300 - 80 = 220. With a single row
    // there is no scroll bar to take off the width.
    EXPECT_EQ(m_grid->split(), 300 - 80);
}

// The grid on a form with a default and a cancel button and another edit box, shown active,
// so that keys travel as a user's do: through the form's shortcut dispatch to the focused
// control.
class ParamViewKeysTest : public ::testing::Test {
protected:
    TForm_ m_form{nullptr};
    TParamViewOwn* m_grid = nullptr;
    TButtonOwn* m_ok = nullptr;
    TButtonOwn* m_cancel = nullptr;
    QLineEdit* m_other = nullptr;
    int m_changedData = 0;
    int m_extended = 0;
    // Whether the edit box was still the focused editor after each printable key.
    bool m_keptOpen = true;

    void SetUp() override {
        initColors(true);
        TDragObject::reset();
        m_form.resize(340, 260);
        m_grid = new TParamViewOwn(&m_form);
        m_grid->setFont(QFont("DejaVu Sans", 9));
        m_grid->setGeometry(0, 0, 300, 200);
        m_grid->OnChangedData = [this](QObject*) { ++m_changedData; };
        m_grid->OnExtendedClick = [this](QObject*) { ++m_extended; };
        // The default button answers Enter with 1 and the cancel button Escape with 2. The tests
        // set the form's result to 0 beforehand, so a 0 at the end means that the grid kept both
        // keys to itself.
        m_ok = new TButtonOwn(&m_form);
        m_ok->Default = true;
        m_ok->modalresult = 1;
        m_ok->setGeometry(10, 210, 60, 20);
        m_cancel = new TButtonOwn(&m_form);
        m_cancel->cancel = true;
        m_cancel->modalresult = 2;
        m_cancel->setGeometry(80, 210, 60, 20);
        // Somewhere else for the focus to go, to test leaving the editor without a closing key.
        m_other = new QLineEdit(&m_form);
        m_other->setGeometry(150, 210, 100, 20);
        // Without an active window there is no focus widget and the keys would reach nobody. A
        // failed assertion here keeps the test body from running.
        ASSERT_TRUE(uitest::showActive(m_form));
    }
    void TearDown() override { TDragObject::reset(); }

    TParamViewEntry* add(TEntryPtr Arow) { return m_grid->root()->addChild(std::move(Arow)); }
    int lh() const { return m_grid->lineheight(); }
    QPoint valueAt(int Arow) const { return QPoint(m_grid->split() + 30, Arow * lh() + lh() / 2); }
    QPoint captionAt(int Arow) const { return QPoint(10, Arow * lh() + lh() / 2); }
    void paint() {
        grabbed(*m_grid);
        QApplication::processEvents();
    }
    // Types the script; after every character the edit box must still be the open editor.
    void typeChecked(const std::string& Ascript) {
        // Holds the plain characters up to the next key in braces. In "{Home}{Right}5{enter}" the
        // 5 is typed and checked, while the keys in braces are sent without a check, because
        // Enter, Tab and Escape are meant to close the editor.
        std::string chunk;
        const auto flush = [&] {
            for (const char c : chunk) {
                uitest::typeKeys(std::string(1, c));
                // Once false it stays false, so an editor that closes during typing and opens
                // again is still noticed.
                m_keptOpen = m_keptOpen && m_grid->control() == m_grid->edit() &&
                             QApplication::focusWidget() == m_grid->edit();
            }
            chunk.clear();
        };
        for (size_t i = 0; i < Ascript.size(); ++i) {
            if (Ascript[i] != '{') {
                chunk += Ascript[i];
                continue;
            }
            flush();
            // Every opening brace in a script needs its closing one. Without it find returns npos,
            // and stepping on from there would start the script again.
            const size_t end = Ascript.find('}', i);
            uitest::typeKeys(Ascript.substr(i, end - i + 1));
            i = end;
        }
        flush();
    }
};

// Every row edited in an edit box takes a whole value typed key by key with the usual keys;
// Enter, Tab or moving to another control writes it once, Escape puts the old value back and
// leaves the form open. Rows that write every keystroke and rows that wait for the editor to
// close alike.
TEST_F(ParamViewKeysTest, EditRowsTakeWholeValuesTypedKeyByKey) {
    struct TCase {
        const char* name;
        int32_t kind;
        const char* initial;
        const char* script;
        const char* expected;
    };
    // In "digit inserted" the caret goes to the start and one step right, behind the 1 of 12, so
    // the 5 makes 152. In "text end edited" the c of abc is removed and Z added. "Left for another
    // control" has no closing key, as the focus change below closes the editor.
    const TCase cases[] = {
        {"integer replaced", pveInt, "7", "{Ctrl+A}30{enter}", "30"},
        {"decimal replaced", pveFloat, "0", "{Ctrl+A}598.1{enter}", "598.1"},
        {"negative decimal", pveFloat, "2", "{Ctrl+A}-0.25{Tab}", "-0.25"},
        {"digit inserted", pveInt, "12", "{Home}{Right}5{enter}", "152"},
        {"text end edited", pveText, "abc", "{End}{Backspace}Z{enter}", "abZ"},
        {"text start deleted", pveText, "abc", "{Home}{Del}{Tab}", "bc"},
        {"typed over and cancelled", pveText, "abc", "{Ctrl+A}xyz{Esc}", "abc"},
        {"number cancelled", pveFloat, "25.5", "{Ctrl+A}3{Esc}", "25.5"},
        {"left for another control", pveInt, "7", "{Ctrl+A}30", "30"},
        {"point", pveFloat2d, "1, 2", "{Ctrl+A}3.5, 4{enter}", "3.5, 4"},
    };
    for (const bool full : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", every keystroke" : ", on close"));
            m_grid->reset(true);
            TParamViewEntry* edited = add(row(c.kind, "Value"));
            // The "0" is let through because setAsText may answer false for a value that a new
            // number row already has.
            ASSERT_TRUE(edited->setAsText(c.initial) || std::string(c.initial) == "0");
            edited->fullupdate = full;
            add(row(pveText, "Next"));
            paint();
            // Reset after the initial value is set and painted, so that what is counted comes from
            // the typing.
            m_changedData = 0;
            m_keptOpen = true;
            m_form.setResult(0);
            uitest::click(m_grid, valueAt(0));
            ASSERT_EQ(QApplication::focusWidget(), m_grid->edit());
            typeChecked(c.script);
            if (std::string(c.name) == "left for another control")
                m_other->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            auto reference = row(c.kind, "Value");
            reference->setAsText(c.expected);
            EXPECT_EQ(edited->ValueAsText(), reference->ValueAsText());
            EXPECT_TRUE(m_keptOpen) << "the editor closed while the value was typed";
            // After Enter, Escape or a change of control no editor is left. After Tab one is open
            // on the next row, so the second half of the condition accepts an editor that belongs
            // to another row.
            EXPECT_TRUE(m_grid->control() == nullptr || m_grid->selected() != edited)
                << "the row's editor is closed at the end";
            EXPECT_EQ(m_form.result(), 0) << "no key reached the form's buttons";
            const bool changed = std::string(c.initial) != c.expected;
            if (!full) {
                EXPECT_EQ(m_changedData, changed ? 1 : 0) << "written once when the editor closes";
            } else if (!changed) {
                // A cancelled edit consists of the typed changes and their undoing. For "xyz"
                // three writes and one that puts abc back make four, and for "3" one write and one
                // restore make two. An odd count would mean that a change was not undone or not
                // reported.
                EXPECT_EQ(m_changedData % 2, 0) << "each change typed is taken back";
            }
        }
}

// Every row with a chooser opens it by a click on its button (its colour box), by Enter and
// F4 on the focused row, and by a double click on its value; the form's default button never
// takes that Enter, and what is chosen lands in the row. A double click on a file name opens
// the file instead.
TEST_F(ParamViewKeysTest, RowsWithAChooserOpenItByClickEnterF4AndDoubleClick) {
    TScriptedDialogs dialogs;
    uitest::TScopedCommonDialogService installed(&dialogs);
    TUrlReceiver receiver;
    QDesktopServices::setUrlHandler("file", &receiver, "open");
    const std::string cwd = includeBackslash(getCurrentFolder());
    struct TCase {
        const char* name;
        std::function<TEntryPtr()> make;
        // The value chosen, as the row shows it afterwards.
        std::string chosen;
    };
    // The last text is the beginning of what the row shows afterwards. The paths lie below the
    // current folder and come back shortened. An empty text fits any value; it stands where the
    // chooser's result is checked by colour or where the handler leaves the row alone.
    const TCase cases[] = {
        {"folder", [] { return row(pveFileFolder, "Folder"); }, "data"},
        {"file",
         [] {
             auto e = row(pveFileName, "File");
             e->setDataFilename("old.txt", "Texts|*.txt");
             return e;
         },
         "in.txt"},
        {"sub-dialog", [] { return row(pveExtend, "Table"); }, "chosen"},
        {"colour", [] { return row(pveColor, "Colour"); }, ""},
        {"choice with a button",
         [] {
             auto e = TParamViewEntry::createchoice(0, "Choice", "a;b", 0, nullptr, false);
             e->setChoices("a;b", nullptr, false, true, false, 0, ';');
             return e;
         },
         ""},
    };
    // Plain character pointers, which the loop copies into a std::string. Comparing the pointers
    // with a literal would compare addresses and not text.
    const char* const ways[] = {"click", "Enter", "F4", "double click"};
    for (const TCase& c : cases)
        for (const std::string way : ways) {
            SCOPED_TRACE(std::string(c.name) + " by " + way);
            m_grid->reset(true);
            // Puts the row under test at position 1, so the clicks below aim one line height
            // further down.
            add(row(pveText, "Before"));
            TParamViewEntry* chooser = add(c.make());
            paint();
            dialogs.requests = 0;
            dialogs.folder = cwd + "data/";
            dialogs.files = {cwd + "in.txt"};
            dialogs.color = rgbColor(1, 2, 3);
            m_extended = 0;
            // Plays the part of the program behind the button: a sub-dialog row gets its text
            // here, as the grid has no dialog of its own for it. For other rows the call is just
            // counted.
            m_grid->OnExtendedClick = [&](QObject*) {
                ++m_extended;
                if (m_grid->selected()->typ() == pveExtend)
                    m_grid->selected()->setDataExtendText("chosen");
            };
            receiver.urls.clear();
            m_form.setResult(0);
            const bool colour = chooser->typ() == pveColor;
            // The drop-down list covers a choice's value: a double click there is the list's.
            if (chooser->typ() == pveChoice && way == "double click")
                continue;
            if (way == "click") {
                if (colour) {
                    // A colour row is opened by its box beside the split, so there is no button to
                    // look for.
                    uitest::click(m_grid, QPoint(m_grid->split() + 5, lh() + lh() / 2));
                } else {
                    // The first click selects the row, which brings up the button; the second one
                    // presses it.
                    uitest::click(m_grid, valueAt(1));
                    TButtonOwn* button = m_grid->button();
                    ASSERT_TRUE(button->isVisible());
                    // Through the window, as the X server delivers it, so that the press and the
                    // release reach the widgets the way a user's do.
                    QTest::mouseClick(button, Qt::LeftButton, {},
                                      QPoint(button->width() / 2, button->height() / 2));
                }
            } else if (way == "double click") {
                // A double click reaches a widget as click, double-click event and release. The
                // first click must select without opening anything, or the chooser would come up
                // twice.
                uitest::click(m_grid, valueAt(1));
                uitest::mouse(m_grid, QEvent::MouseButtonDblClick, valueAt(1), Qt::LeftButton);
                uitest::mouse(m_grid, QEvent::MouseButtonRelease, valueAt(1), Qt::NoButton);
            } else {
                // A click on the caption focuses the row and leaves the chooser closed, so what
                // opens afterwards is due to the key.
                uitest::click(m_grid, captionAt(1));
                ASSERT_EQ(m_grid->selected(), chooser);
                uitest::typeKeys(way == "Enter" ? "{enter}" : "{F4}");
            }
            QApplication::processEvents();
            EXPECT_EQ(m_form.result(), 0) << "the default button took the key";
            if (chooser->typ() == pveFileName && way == "double click") {
                EXPECT_EQ(dialogs.requests, 0);
                EXPECT_EQ(receiver.urls.size(), 1u) << "the file is opened";
                continue;
            }
            // A chooser uses either a common dialog or the extended click, so the sum of both
            // counters is 1 when it opened once, whatever the kind of row.
            EXPECT_EQ(dialogs.requests + m_extended, 1) << "the chooser opens once";
            if (colour)
                EXPECT_EQ(chooser->getDataColor(), rgbColor(1, 2, 3));
            else
                EXPECT_EQ(chooser->ValueAsText().rfind(c.chosen, 0), 0u) << chooser->ValueAsText();
        }
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace
} // namespace vx

#include "UParamViewOwn_test.moc"
