/*
 * Drives the new-trees dialog without a user: a test picks a format by its list index, fills the
 * name or the file control, and lets generateNewTrees work on a local group, then checks the
 * controls, the sources in the group or the process log. The fixture supplies m_dir for the files
 * and m_log for the captured log lines. List index and format number differ by one, index 0 being
 * format 1, so the tests that use bare indexes rest on the order that the first test pins down.
 */
#include "buildings_trees/forms/UvxPMTreesNewForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "buildings_trees/trees/UvxPMTreesPolyImport.h"
#include "core/UProcessLogInterface.h"
#include "resources/UFormatRegistry.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <map>

using namespace vx;

namespace {

using TreesNewForm = test::TDialogTest;

TEST_F(TreesNewForm, EachFormatShowsItsControls) {
    // No index is set here, so the two checks that follow cover the state the constructor alone
    // leaves: a chosen format and an enabled OK.
    TvxPMTreesNewForm form(nullptr);
    // Nothing chosen yet: the first format is.
    EXPECT_EQ(form.CBformat->currentIndex(), 0);
    EXPECT_TRUE(form.BOK->isEnabled());
    // One row per format, in list order. The holes column is true for the outline and txtlr
    // formats only: the shape format can be orientated too, but offers its filter and end height
    // instead of the hole sorting.
    const struct {
        int32_t format;
        const char* filter; // null: no file control
        bool orientate;
        bool holes;
        bool shape;
    } cases[] = {
        {TREES_FORMAT_BAA, "*.baa", false, false, false},
        {TREES_FORMAT_XYHT, "*.xyht", false, false, false},
        {TREES_FORMAT_DXF, "*.dxf", false, false, false},
        {TREES_FORMAT_CONSTRUCT, nullptr, false, false, false},
        {TREES_FORMAT_POLY_OUTLINE, "*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg", true, true,
         false},
        {TREES_FORMAT_POLY_TXTLR, "*.txtlr", true, true, false},
        {TREES_FORMAT_POLY_SHAPE, "*.shp", true, false, true},
        {TREES_FORMAT_POLY_CONSTRUCT, nullptr, false, false, false},
    };
    // The loop uses one i for the table, the format list and the combo box, so all three must have
    // eight entries. ASSERT ends the test here instead of letting the loop read past an end.
    ASSERT_EQ(form.formats().size(), std::size(cases));
    ASSERT_EQ(form.CBformat->count(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.format);
        EXPECT_EQ(form.formats()[i].formatid, c.format);
        EXPECT_EQ(form.formats()[i].itemindex, static_cast<int32_t>(i));
        // Setting the index has to refresh the controls by itself. No frmUpdate is called, so the
        // checks below also cover the link from the combo box to the form.
        form.CBformat->setCurrentIndex(static_cast<int>(i));
        const bool load = c.filter != nullptr;
        // The form is never shown in this test, so isVisible would be false for every control.
        // isHidden tells whether the control itself is hidden, whatever its parent's state.
        EXPECT_EQ(!form.Ffile->isHidden(), load);
        if (load)
            EXPECT_EQ(form.Ffile->FileFilterStr(), c.filter);
        EXPECT_EQ(!form.STname->isHidden(), !load);
        EXPECT_EQ(!form.Sname->isHidden(), !load);
        EXPECT_EQ(!form.CBNoOrientate->isHidden(), c.orientate);
        EXPECT_EQ(!form.CBSortHolesUp->isHidden(), c.holes);
        // Labels and fields are checked together, so a caption cannot stay behind without its
        // field. The object name in the message tells which of the four went wrong.
        for (QWidget* control : std::initializer_list<QWidget*>{form.STShapeFilter, form.SShapeFilter,
                                                                form.STShapeEndHeight, form.SShapeEndHeight})
            EXPECT_EQ(!control->isHidden(), c.shape) << control->objectName().toStdString();
        EXPECT_FALSE(form.CBformat->itemText(static_cast<int>(i)).isEmpty());
    }
    // Translated captions, not their keys.
    EXPECT_EQ(form.windowTitle().toStdString(), "New trees");
    EXPECT_EQ(form.CBSortHolesUp->text().toStdString(), "Clearings before the forests");
}

// Grown, the dialog keeps each format's controls together below the format list; the room it
// gains lies above the buttons.
TEST_F(TreesNewForm, AGrownDialogKeepsItsControlsTogether) {
    TvxPMTreesNewForm form(nullptr);
    // Index 6 is the shape format. It hides CBSortHolesUp, which is why the gap below is measured
    // straight from CBNoOrientate to SShapeFilter.
    form.CBformat->setCurrentIndex(form.formats()[6].itemindex);
    form.resize(900, 700);
    form.show();
    // The layout places the controls while the pending events run; positions read before that
    // would not belong to the 900 by 700 size.
    QApplication::processEvents();
    // Free pixels between the lower edge of one control and the top of the next: an upper control
    // at y 40 with height 24 and a lower one at y 70 give 6. Both must have the same parent, as
    // y() is relative to it.
    const auto below = [](const QWidget* Aupper, const QWidget* Alower) {
        return Alower->y() - (Aupper->y() + Aupper->height());
    };
    EXPECT_EQ(form.Ffile->height(), form.Ffile->sizeHint().height());
    EXPECT_LT(below(form.Ffile, form.CBNoOrientate), 20);
    EXPECT_LT(below(form.CBNoOrientate, form.SShapeFilter), 20);
    // With a height of 700, a top edge beyond 600 puts the OK button in the lowest 100 pixels.
    EXPECT_GT(form.BOK->y(), 600) << "the buttons stay at the bottom";
}

TEST_F(TreesNewForm, TheFormStateKeepsFormatAndName) {
    {
        // This form is destroyed at the end of the block, before the next one is built. They share
        // no object, so index and name can only reach the second form through the stored state.
        TvxPMTreesNewForm form(nullptr);
        form.CBformat->setCurrentIndex(7);
        form.Sname->setText("Park");
    }
    TvxPMTreesNewForm form(nullptr);
    EXPECT_EQ(form.CBformat->currentIndex(), 7);
    EXPECT_EQ(form.Sname->text().toStdString(), "Park");
    EXPECT_TRUE(form.Ffile->isHidden());
}

TEST_F(TreesNewForm, DrawnSourcesTakeTheNameOrTheDefault) {
    // Index 3 is drawn single trees, index 7 drawn forest polygons. Each is tried with a typed
    // name and with an empty field, which must give the default name and not a nameless source.
    const struct {
        int index;
        const char* typed;
        const char* name;
        bool poly;
    } cases[] = {
        {3, "Alley", "Alley", false},
        {3, "", "Drawn trees", false},
        {7, "Wood", "Wood", true},
        {7, "", "Drawn forest polygons", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TvxPMTreesGroup group("g");
        TvxPMTreesNewForm form(nullptr);
        form.CBformat->setCurrentIndex(c.index);
        // Set even when the text is empty, because a new form can bring back the name that the
        // form of the previous round stored.
        form.Sname->setText(c.typed);
        // A drawn source holds nothing yet.
        EXPECT_FALSE(form.generateNewTrees(group));
        ASSERT_EQ(group.getTreesCount(), 1);
        // Sources are counted from 1, so the only one is at 1.
        TvxPMTreesAbstract* source = group.getTrees(1);
        EXPECT_EQ(source->getName(), c.name);
        EXPECT_EQ(source->getOwner(), &group);
        // Both casts are checked, so the source must be of the wanted kind and must not be of the
        // other.
        EXPECT_EQ(dynamic_cast<TvxPMTreesPolyConstruct*>(source) != nullptr, c.poly);
        EXPECT_EQ(dynamic_cast<TvxPMTreesConstruct*>(source) != nullptr, !c.poly);
        // The group counts as changed although the answer was false; a caller that looks at the
        // answer alone would miss the added source.
        EXPECT_TRUE(group.getChanged());
    }
}

TEST_F(TreesNewForm, EveryReadableFileBecomesASourceAndEachFailureIsLogged) {
    // Two lines give two trees and the single line of the other file gives one, so the tree counts
    // below also show which file a source came from.
    const std::string first = m_dir.write("first.xyht", "100 200 12 Oak\n101 201 8 Lime\n");
    const std::string third = m_dir.write("third.xyht", "300 400 5 Ash\n");
    TvxPMTreesGroup group("g");
    TvxPMTreesNewForm form(nullptr);
    form.CBformat->setCurrentIndex(1);
    // The missing file stands between the two readable ones, so the test shows that a failure does
    // not stop the files after it.
    form.Ffile->SetFileName("\"" + first + "\";\"" + m_dir.file("missing.xyht") + "\";\"" + third + "\"");
    // The control must split the text into three names and keep the missing one; otherwise the
    // single error checked below would prove nothing.
    ASSERT_EQ(form.Ffile->getFileNamesList().size(), 3u);
    EXPECT_TRUE(form.generateNewTrees(group));
    ASSERT_EQ(group.getTreesCount(), 2);
    const struct {
        const char* file;
        int32_t trees;
    } expected[] = {{"first.xyht", 2}, {"third.xyht", 1}};
    // The sources follow the order of the files and the failed one leaves no gap: third.xyht is
    // the third name but source 2.
    for (int32_t i = 1; i <= 2; ++i) {
        auto* source = dynamic_cast<TvxPMTreesImportXYHT*>(group.getTrees(i));
        ASSERT_NE(source, nullptr);
        EXPECT_NE(source->getSourceFile().find(expected[i - 1].file), std::string::npos);
        EXPECT_EQ(source->getTreeCount(), expected[i - 1].trees);
        EXPECT_EQ(source->getOwner(), &group);
    }
    const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing.xyht"), std::string::npos) << errors[0];
    const std::vector<std::string> messages = m_log.lines(PROCESSLOG_MESSAGE);
    for (const char* name : {"first.xyht", "third.xyht"})
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [name](const std::string& Aline) {
            return Aline.find("Loading") != std::string::npos && Aline.find(name) != std::string::npos;
        })) << name;

    // No readable file: nothing added, false.
    form.Ffile->SetFileName(m_dir.file("missing.xyht"));
    // The group still holds the two sources of the first call, so the count must stay at 2.
    EXPECT_FALSE(form.generateNewTrees(group));
    EXPECT_EQ(group.getTreesCount(), 2);
}

TEST_F(TreesNewForm, ForestPolygonFilesBecomeImportsOfTheirKind) {
    // Two squares with an empty line between them, each closed by repeating its first point. They
    // must become two polygons in one source.
    const std::string outline = m_dir.write("forest.txt", "0 0\n100 0\n100 100\n0 100\n0 0\n\n"
                                                          "200 0\n300 0\n300 100\n200 100\n200 0\n");
    // Two lines of four numbers with CR LF ends; together they must make a single polygon.
    const std::string bands = m_dir.write("bands.txtlr", "1 2 3 -4\r\n5 6 7 -8\r\n");
    TvxPMTreesGroup group("g");
    TvxPMTreesNewForm form(nullptr);
    // Gives the list index of a format number, or -1 when the list lacks it, so this test does not
    // depend on the order of the formats.
    const auto indexOf = [&form](int32_t Aformat) {
        for (const TvxPMTreesNewFormat& format : form.formats())
            if (format.formatid == Aformat)
                return format.itemindex;
        return -1;
    };
    form.CBformat->setCurrentIndex(indexOf(TREES_FORMAT_POLY_OUTLINE));
    form.Ffile->SetFileName(outline);
    ASSERT_TRUE(form.generateNewTrees(group));
    // The same form goes on to a second format, so nothing of the outline choice may stick: the
    // next source must be of the other class.
    form.CBformat->setCurrentIndex(indexOf(TREES_FORMAT_POLY_TXTLR));
    form.Ffile->SetFileName(bands);
    ASSERT_TRUE(form.generateNewTrees(group));
    ASSERT_EQ(group.getTreesCount(), 2);

    auto* forests = dynamic_cast<TvxPMTreesPolyImport*>(group.getTrees(1));
    ASSERT_NE(forests, nullptr);
    EXPECT_EQ(forests->getPolyCount(), 2);
    EXPECT_NE(forests->getSourceFile().find("forest.txt"), std::string::npos);
    auto* band = dynamic_cast<TvxPMTreesPolyImportTXTLR*>(group.getTrees(2));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->getPolyCount(), 1);
    EXPECT_EQ(band->getOwner(), &group);
    EXPECT_TRUE(m_log.lines(PROCESSLOG_ERROR).empty());
}

// Each format that reads files names its import in the format registry, which makes a source
// of the format's class for the group.
TEST_F(TreesNewForm, EveryFileFormatNamesTheImportOfItsKind) {
    // Holds the six file formats only. A format that loads files but is absent here makes at()
    // throw below and so fails the test.
    const std::map<int32_t, std::string> classes = {
        {TREES_FORMAT_BAA, "TvxPMTreesImportBAA"},
        {TREES_FORMAT_XYHT, "TvxPMTreesImportXYHT"},
        {TREES_FORMAT_DXF, "TvxPMTreesImportDXF"},
        {TREES_FORMAT_POLY_OUTLINE, "TvxPMTreesPolyImport"},
        {TREES_FORMAT_POLY_TXTLR, "TvxPMTreesPolyImportTXTLR"},
        {TREES_FORMAT_POLY_SHAPE, "TvxPMTreesPolyImportShape"},
    };
    TvxPMTreesGroup group("g");
    TvxPMTreesNewForm form(nullptr);
    size_t files = 0;
    for (const TvxPMTreesNewFormat& format : form.formats()) {
        SCOPED_TRACE(format.formatid);
        if (!format.load) {
            EXPECT_STREQ(format.importer, "");
            continue;
        }
        const std::optional<TFormatReader> importer =
            TFormatRegistry::instance().named(format.importer, TFormatKind::trees);
        // Stops before the empty optional would be dereferenced in the next statement.
        ASSERT_TRUE(importer) << format.importer;
        // The factory gets the group as owner, but the source is not added to it; the unique_ptr
        // frees it at the end of each round.
        const std::unique_ptr<TvxPMTreesAbstract> source =
            std::get<TTreesImportFactory>(importer->read)(group);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->className(), classes.at(format.formatid));
        EXPECT_EQ(source->getOwner(), &group);
        ++files;
    }
    // Catches the opposite gap: a format of the map that the dialog does not offer leaves the
    // count below six.
    EXPECT_EQ(files, classes.size());
}

} // namespace
