/*
 * Drives the style form from both sides: what is entered in the rows must reach the style being
 * edited, and what a style holds must show in the rows. The fixture puts one group among the
 * environments; a test hands it to the form with setEnvironment, works the rows through the tick
 * and enter helpers and reads the working property or the rows back. Other tests cover texts and
 * choice lists, percent rounding, the range rows with a replaced file dialog, and the painted
 * check boxes.
 */
#include "environments/forms/UvxPMEnvironmentPropertyParams.h"

#include <gtest/gtest.h>

#include "EnvironmentFormTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "environments/forms/UvxPMEnvironmentParams.h"
#include "environments/forms/UvxPMEnvironmentPropertyForm.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UResourceHooks.h"
#include "ui/UButtonOwn.h"
#include "ui/UPalette.h"

#include <QLabel>

#include <functional>

using namespace vx;

namespace {

class StyleGrid : public test::TEnvironmentFormTest {
protected:
    TvxPMEnvironmentPropertyForm m_form{nullptr};
    TvxPMEnvironmentGroup* m_node = nullptr;

    StyleGrid() {
        auto node = std::make_unique<TvxPMEnvironmentGroup>(nullptr, "Fields");
        m_node = node.get();
        environments().addEnvironment(std::move(node));
    }
    TParamViewEntry* row(int32_t Aid) { return m_form.params().row(Aid); }
    TvxPMEnvironmentProperty& working() { return *m_form.workingProperty(); }
};

// All sixteen cases run on the same form, so their values pile up in one style and can be looked
// up together at the end. In each case the value row is hidden until its box is ticked, ticking
// alone already sets the definition bit, and entering a value stores it.
TEST_F(StyleGrid, TickingShowsTheValueAndAWrittenValueReadsBackThroughTheLookup) {
    const struct {
        int32_t check, value, bit;
        std::function<void(TParamViewEntry*)> set;
        // The stored number can differ from the one entered: 50 percent of 255 is 127.5 and is
        // kept as 128, 33 percent is 84.15 and becomes 84, and fill distances count from 1, so
        // choice 2 is stored as 3.
        int32_t stored;
    } cases[] = {
        {1, 11, ENVPROP_TAG, [](TParamViewEntry* r) { r->setDataInt(42); }, 42},
        {311, 312, ENVPROP_BORDERSTYLE, [](TParamViewEntry* r) { r->setDataChoice(3, true); }, 3},
        {313, 314, ENVPROP_BORDERCOLOR, [](TParamViewEntry* r) { r->setDataColor(0x102030); }, 0x102030},
        {315, 316, ENVPROP_BORDERBACKCOLOR, [](TParamViewEntry* r) { r->setDataColor(0x405060); }, 0x405060},
        {317, 318, ENVPROP_BORDERWIDTH, [](TParamViewEntry* r) { r->setDataChoice(4, true); }, 4},
        {319, 320, ENVPROP_BORDERTRANSPARENCY, [](TParamViewEntry* r) { r->setDataInt(50); }, 128},
        {321, 322, ENVPROP_FILLSTYLE, [](TParamViewEntry* r) { r->setDataChoice(9, true); }, 9},
        {323, 324, ENVPROP_FILLCOLOR, [](TParamViewEntry* r) { r->setDataColor(0x00FF00); }, 0x00FF00},
        {325, 326, ENVPROP_FILLWIDTH, [](TParamViewEntry* r) { r->setDataChoice(2, true); }, 2},
        {327, 328, ENVPROP_FILLDISTANCE, [](TParamViewEntry* r) { r->setDataChoice(2, true); }, 3},
        {329, 3210, ENVPROP_FILLTRANSPARENCY, [](TParamViewEntry* r) { r->setDataInt(33); }, 84},
        {331, 332, ENVPROP_LINESTYLE, [](TParamViewEntry* r) { r->setDataChoice(7, true); }, 7},
        {333, 334, ENVPROP_LINECOLOR, [](TParamViewEntry* r) { r->setDataColor(0x0000FF); }, 0x0000FF},
        {335, 336, ENVPROP_LINEBACKCOLOR, [](TParamViewEntry* r) { r->setDataColor(0x777777); }, 0x777777},
        {337, 338, ENVPROP_LINEWIDTH, [](TParamViewEntry* r) { r->setDataChoice(1, true); }, 1},
        {339, 3310, ENVPROP_LINETRANSPARENCY, [](TParamViewEntry* r) { r->setDataInt(100); }, 255},
    };
    m_form.setEnvironment(m_node, true);
    test::showGrid(m_form, *m_form.pv);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        EXPECT_TRUE(row(c.value)->hide);
        test::tick(*m_form.pv, row(c.check));
        EXPECT_TRUE(row(c.check)->getDataBool());
        EXPECT_FALSE(row(c.value)->hide);
        EXPECT_TRUE(working().hasDefinition(c.bit));
        c.set(row(c.value));
        test::enter(*m_form.pv, row(c.value));
        EXPECT_EQ(working().getValue(c.bit), c.stored);
    }
    // Remembered before makeEnvironment because the check is about identity: the group must end up
    // with the very object that was edited, not with an equal copy.
    TvxPMEnvironmentProperty* edited = m_form.workingProperty();
    m_form.makeEnvironment();
    EXPECT_EQ(m_node->getProperties(), edited);
    // A child without values of its own finds them at its owner.
    auto child = std::make_unique<test::TTestLeaf>("Meadow");
    const test::TTestLeaf* leaf = child.get();
    m_node->addEnvironment(std::move(child));
    for (const auto& c : cases) {
        int32_t found = -1;
        // The leaf sets none of these bits itself, so a true result means the lookup climbed to
        // the group. No case stores -1, so a value left unset would show.
        EXPECT_TRUE(leaf->getProperty(c.bit, found)) << c.check;
        EXPECT_EQ(found, c.stored) << c.check;
    }
    // Unticking hides the value again and leaves the style without it.
    test::tick(*m_form.pv, row(321));
    // Row 321 was ticked in the loop, so this second tick clears it. The change shows in edited
    // even after makeEnvironment: the form goes on working on the object the group now holds.
    EXPECT_TRUE(row(322)->hide);
    EXPECT_FALSE(edited->hasDefinition(ENVPROP_FILLSTYLE));
}

// The reverse of the test above: each case gives the group a fresh style with a single value and
// shows it. A style number past the end of its list falls back to item 0: the border list has nine
// items, 0 to 8, so 8 shows as itself and 9 as 0.
TEST_F(StyleGrid, StoredValuesShowAsTheRowsSay) {
    const struct {
        const char* what;
        int32_t bit, stored, check, value;
        int32_t shown; // choice index, percent or colour
    } cases[] = {
        {"transparency 128 is 50 percent", ENVPROP_BORDERTRANSPARENCY, 128, 319, 320, 50},
        {"transparency 84 is 33 percent", ENVPROP_FILLTRANSPARENCY, 84, 329, 3210, 33},
        {"border style 9 lies beyond the list", ENVPROP_BORDERSTYLE, 9, 311, 312, 0},
        {"border style 8", ENVPROP_BORDERSTYLE, 8, 311, 312, 8},
        {"fill style 10 lies beyond the list", ENVPROP_FILLSTYLE, 10, 321, 322, 0},
        {"line style 5", ENVPROP_LINESTYLE, 5, 331, 332, 5},
        {"fill distance 1 is the first item", ENVPROP_FILLDISTANCE, 1, 327, 328, 0},
        {"fill distance 3 is the third item", ENVPROP_FILLDISTANCE, 3, 327, 328, 2},
        {"line width", ENVPROP_LINEWIDTH, 6, 337, 338, 6},
        {"fill colour", ENVPROP_FILLCOLOR, 0x123456, 323, 324, 0x123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto own = std::make_unique<TvxPMEnvironmentProperty>();
        own->setValue(c.bit, c.stored);
        m_node->setProperties(std::move(own));
        m_form.setEnvironment(m_node, true);
        EXPECT_TRUE(row(c.check)->getDataBool());
        EXPECT_FALSE(row(c.value)->hide);
        const TParamViewEntry* shown = row(c.value);
        const int32_t value = shown->typ() == pveColor ? shown->getDataColor()
                              : shown->typ() == pveInt ? shown->getDataInt()
                                                       : shown->getDataChoice(true);
        EXPECT_EQ(value, c.shown);
    }
    // Values a style leaves open show white, item 0 and 0 percent, their rows hidden.
    m_node->setProperties(nullptr);
    // The same form has just shown other styles, among them a fill distance at item 2, so this
    // also checks that the rows return to their defaults.
    m_form.setEnvironment(m_node, true);
    EXPECT_EQ(row(314)->getDataColor(), 0xFFFFFF);
    EXPECT_EQ(row(328)->getDataChoice(true), 0);
    EXPECT_EQ(row(3310)->getDataInt(), 0);
    EXPECT_TRUE(row(314)->hide);
    EXPECT_FALSE(row(313)->getDataBool());
}

// Every row below Aentry, depth first.
void collectRows(TParamViewEntry* Aentry, std::vector<TParamViewEntry*>& Arows) {
    // Children follow directly behind their parent. Aentry itself is not added, so the count in
    // the next test leaves out the root.
    for (int32_t i = 0; i < Aentry->childcount(); ++i) {
        Arows.push_back(Aentry->child(i));
        collectRows(Aentry->child(i), Arows);
    }
}

TEST_F(StyleGrid, EveryRowAndButtonHasItsTextAndEveryChoiceItsItems) {
    std::vector<TParamViewEntry*> rows;
    collectRows(m_form.pv->root(), rows);
    // The page's four, general three, range eight, the drawing folders four and thirty values.
    EXPECT_EQ(rows.size(), 49u);
    for (const TParamViewEntry* entry : rows) {
        EXPECT_FALSE(entry->text.empty()) << entry->id;
        // The first character must not be a digit: a text of digits only gives npos and one like
        // 3D gives 1, and both fail. A bare number in place of a caption is caught this way.
        EXPECT_EQ(entry->text.find_first_not_of("0123456789"), 0u) << entry->id << " has no text";
    }
    const struct {
        int32_t id;
        size_t items;
    } choices[] = {{RANGE_ROW_KIND, 3}, {312, 9},  {318, 11}, {322, 10},
                   {326, 11},           {328, 20}, {332, 8},  {338, 11}};
    for (const auto& c : choices)
        EXPECT_EQ(row(c.id)->getChoiceList().size(), c.items) << c.id;
    EXPECT_EQ(m_form.windowTitle().toStdString(), resourceText("IDS_FVXPMENVPRP_C"));
    // The check above would also pass if the lookup merely handed back its key, so the title must
    // differ from the key too.
    EXPECT_NE(m_form.windowTitle().toStdString(), "IDS_FVXPMENVPRP_C");
    for (const QWidget* control : std::initializer_list<const QWidget*>{m_form.STname, m_form.STrule})
        EXPECT_FALSE(static_cast<const QLabel*>(control)->text().startsWith("IDS_"));
    for (const TButtonOwn* button : {m_form.BGroups, m_form.BRules, m_form.BOK, m_form.BCancel})
        EXPECT_FALSE(button->caption.starts_with("IDS_")) << button->caption;
}

// With 255 as 100 percent, 10 percent is 25.5, halfway between 25 and 26, and goes to the even 26.
TEST_F(StyleGrid, TransparencyPercentsRoundHalfToEven) {
    const struct { int32_t percent, stored; } cases[] = {{0, 0}, {33, 84}, {50, 128}, {100, 255}, {10, 26}};
    for (const auto& c : cases) {
        EXPECT_EQ(transparencyValue(c.percent), c.stored) << c.percent;
        EXPECT_EQ(transparencyPercent(c.stored), c.percent) << c.stored;
    }
    // Two stored values can share a percent: 128 is about 50.2 and 127 about 49.8, so both show
    // 50, while entering 50 gives 128.
    EXPECT_EQ(transparencyPercent(128), 50);
    EXPECT_EQ(transparencyPercent(127), 50);
}

// Which range rows are shown.
std::vector<int32_t> shownRangeRows(const TvxPMEnvironmentParams& Aparams) {
    // Relies on consecutive ids from the first corner to the whole-only box; the result is in
    // ascending order, so tests can compare it with a plain list.
    std::vector<int32_t> shown;
    for (int32_t id = RANGE_ROW_MINX; id <= RANGE_ROW_ONLYWHOLE; ++id)
        if (!Aparams.row(id)->hide)
            shown.push_back(id);
    return shown;
}

// Takes the place of the system dialogs: the test sets file to what the user would pick, and
// request and asked tell afterwards what was wanted and how often. An empty file plays the
// cancelled dialog: the call returns false although Afiles then holds one empty entry.
class TPickOutline final : public TCommonDialogServiceInterface {
public:
    std::string file;
    TFileDialogRequest request;
    int asked = 0;
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        ++asked;
        request = Arequest;
        Afiles = {file};
        return !file.empty();
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

TEST_F(StyleGrid, RangeKindsCoordinatesAndTheOutlineButton) {
    TPickOutline picker;
    uitest::TScopedCommonDialogService scoped(&picker);
    m_form.setEnvironment(m_node, true);
    TvxPMEnvironmentParams& params = m_form.params();
    EXPECT_EQ(shownRangeRows(params), std::vector<int32_t>{});

    row(RANGE_ROW_KIND)->setDataChoice(RANGE_RECTANGLE, true);
    test::enter(*m_form.pv, row(RANGE_ROW_KIND));
    // Rows 21 to 24 are the corners and 26 the whole-only box; 25, the outline file, stays hidden
    // for a rectangle.
    EXPECT_EQ(shownRangeRows(params), (std::vector<int32_t>{21, 22, 23, 24, 26}));
    EXPECT_TRUE(params.needreload());
    const double corners[] = {100.5, 200.25, 300, 400};
    for (int32_t id = RANGE_ROW_MINX; id <= RANGE_ROW_MAXY; ++id) {
        row(id)->setDataFloat(corners[id - RANGE_ROW_MINX], 5);
        test::enter(*m_form.pv, row(id));
    }
    row(RANGE_ROW_ONLYWHOLE)->setDataBool(true);
    test::enter(*m_form.pv, row(RANGE_ROW_ONLYWHOLE));
    ASSERT_TRUE(working().hasDefinition(ENVPROP_RANGE));
    EXPECT_EQ(working().getRange().m_defined, RANGE_RECTANGLE);
    EXPECT_DOUBLE_EQ(working().getRange().m_rectangle.min.x, 100.5);
    EXPECT_DOUBLE_EQ(working().getRange().m_rectangle.min.y, 200.25);
    EXPECT_DOUBLE_EQ(working().getRange().m_rectangle.max.x, 300);
    EXPECT_DOUBLE_EQ(working().getRange().m_rectangle.max.y, 400);
    EXPECT_TRUE(working().getRange().m_onlyWhole);

    // No range, then the rectangle again: its corners are still there.
    for (const int32_t kind : {RANGE_UNDEFINED, RANGE_RECTANGLE}) {
        row(RANGE_ROW_KIND)->setDataChoice(kind, true);
        test::enter(*m_form.pv, row(RANGE_ROW_KIND));
        EXPECT_EQ(working().hasDefinition(ENVPROP_RANGE), kind == RANGE_RECTANGLE);
    }
    EXPECT_DOUBLE_EQ(row(RANGE_ROW_MAXY)->getDataFloat(), 400);
    EXPECT_EQ(working().getRange().m_defined, RANGE_RECTANGLE);

    // An outline range that never had a file keeps an empty name until one is picked.
    row(RANGE_ROW_KIND)->setDataChoice(RANGE_OUTLINE, true);
    test::enter(*m_form.pv, row(RANGE_ROW_KIND));
    EXPECT_EQ(shownRangeRows(params), (std::vector<int32_t>{25, 26}));
    EXPECT_EQ(working().getRange().m_defined, RANGE_OUTLINE);
    EXPECT_EQ(working().getRange().m_filename, "");
    EXPECT_EQ(row(RANGE_ROW_OUTLINE)->getDataExtendText(), "");

    // The button asks for an outline file; a cancelled dialog changes nothing.
    m_form.pv->setSelected(row(RANGE_ROW_OUTLINE), false, false);
    m_form.pv->OnExtendedClick(m_form.pv);
    EXPECT_EQ(picker.asked, 1);
    EXPECT_EQ(working().getRange().m_filename, "");
    picker.file = m_dir.path() + "/area.dxf";
    m_form.pv->OnExtendedClick(m_form.pv);
    EXPECT_FALSE(picker.request.save);
    EXPECT_NE(picker.request.filter.find("*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg"),
              std::string::npos);
    const std::string chosen = row(RANGE_ROW_OUTLINE)->getDataExtendText();
    EXPECT_TRUE(chosen.ends_with("area.dxf")) << chosen;
    EXPECT_EQ(working().getRange().m_filename, chosen);
    EXPECT_EQ(working().getRange().m_defined, RANGE_OUTLINE);

    row(RANGE_ROW_KIND)->setDataChoice(RANGE_UNDEFINED, true);
    test::enter(*m_form.pv, row(RANGE_ROW_KIND));
    EXPECT_FALSE(working().hasDefinition(ENVPROP_RANGE));
    EXPECT_EQ(shownRangeRows(params), std::vector<int32_t>{});
}

TEST_F(StyleGrid, TheCutButtonTakesTheSectorsBox) {
    test::addTwoSectors(m_project->getSectors());
    m_form.setEnvironment(m_node, true);
    EXPECT_FALSE(m_form.params().needreload());
    m_form.BCut->event();
    EXPECT_TRUE(m_form.params().needreload());
    const TvxPMRange& range = working().getRange();
    EXPECT_EQ(range.m_defined, RANGE_RECTANGLE);
    // The box around both sectors is 20 wide and 7 high. The grid rows are checked as well as the
    // style, since the button changes the range without anything being typed into them.
    EXPECT_DOUBLE_EQ(range.m_rectangle.min.x, 4499990);
    EXPECT_DOUBLE_EQ(range.m_rectangle.min.y, 5800000);
    EXPECT_DOUBLE_EQ(range.m_rectangle.max.x, 4500010);
    EXPECT_DOUBLE_EQ(range.m_rectangle.max.y, 5800007);
    EXPECT_EQ(row(RANGE_ROW_KIND)->getDataChoice(true), RANGE_RECTANGLE);
    EXPECT_DOUBLE_EQ(row(RANGE_ROW_MAXX)->getDataFloat(), 4500010);
}

// Pixels of the text colour inside a row's check box.
int crossPixels(const QImage& Aimage, const TParamViewOwn& Apv, int32_t Atop) {
    // The searched area is a square of the line height less 10 pixels each way, 10 by 10 for a
    // height of 20, starting 7 right of the split and 5 below the top. The inset keeps the frame
    // out, so an empty box counts 0.
    const int h = Apv.lineheight();
    const TColor text = getTextColorFor(schemeFaceLight);
    int n = 0;
    for (int y = Atop + 5; y < Atop + h - 5; ++y)
        for (int x = Apv.split() + 7; x < Apv.split() + h - 3; ++x)
            n += uitest::pixel(Aimage, x, y) == text ? 1 : 0;
    return n;
}

TEST_F(StyleGrid, TickedBoxesArePaintedCrossedInBothSchemes) {
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        initColors(light);
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(m_node, true);
        test::showGrid(form, *form.pv);
        TParamViewEntry* on = form.params().row(323);
        TParamViewEntry* off = form.params().row(333);
        test::tick(*form.pv, on);
        const QImage image = uitest::grabbed(*form.pv);
        // A lower bound is enough for the ticked box, as the count depends on the line height. The
        // unticked one must have no such pixel at all, which ties the pixels to the cross.
        EXPECT_GT(crossPixels(image, *form.pv, form.pv->getEntryTop(on)), 4);
        EXPECT_EQ(crossPixels(image, *form.pv, form.pv->getEntryTop(off)), 0);
    }
    // Leaves the light scheme for the tests that follow. It is reached even after a failed check,
    // since EXPECT does not leave the test.
    initColors(true);
}

} // namespace
