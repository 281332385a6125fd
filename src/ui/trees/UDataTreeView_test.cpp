/*
 * Checks the data tree by painting it into images and reading single pixels, by sending it mouse
 * presses, and by running its copy and save commands. A fixture supplies a fresh 300 by 200 panel,
 * and the tests fill its root with entries. Grabbing an image runs the paint code, which sets row
 * height, indent and split, so a grab comes before those values are used. Saving goes through a
 * replaced file dialog, and the result is read back with Python's csv module. A last test saves
 * entries without a panel.
 */
#include "ui/trees/UDataTreeView.h"

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QClipboard>

namespace vx {
namespace {

using uitest::grabbed;
using uitest::pixel;

// Stands in for the file dialog: it keeps the request for later checks and answers with the preset
// name. An empty name acts as a cancelled dialog.
class TSaveDialog final : public TCommonDialogServiceInterface {
public:
    std::string file;
    TFileDialogRequest request;
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        request = Arequest;
        Afiles = {file};
        return !file.empty();
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// The owner takes the new entry; the returned pointer stays usable as long as the owner keeps that
// child.
TDataViewEntry* add(TDataViewEntry* Aowner, int32_t Atyp, const std::string& Atext,
                    const std::string& Adata = "") {
    return Aowner->addChild(std::make_unique<TDataViewEntry>(0, Atyp, Atext, Adata));
}

class DataTreeViewTest : public ::testing::Test {
protected:
    std::unique_ptr<TDataTreeView> m_dv;
    void SetUp() override {
        initColors(true);
        m_dv = std::make_unique<TDataTreeView>(nullptr);
        m_dv->resize(300, 200);
    }
    void TearDown() override { initColors(true); }
    // Zero until the panel has been painted or has received a left press, since both refresh the
    // metrics.
    int32_t lh() const { return m_dv->lineheight(); }
};

TEST_F(DataTreeViewTest, BandsDarkenPerLevelAndValueCellsFollowTheSplit) {
    TDataViewEntry* heading = add(m_dv->root(), DATAVIEW_HEADING, "Heading");
    heading->setExpanded(true);
    TDataViewEntry* sub = add(heading, DATAVIEW_HEADING, "Sub");
    sub->setExpanded(true);
    TDataViewEntry* value = add(sub, DATAVIEW_VALUE, "Name", "Value");
    value->setBackColor(rgbColor(200, 100, 50));
    // Both headings are expanded, so the rows are Heading at 0, Sub at 1 and the value at 2.
    QImage image = grabbed(*m_dv);
    const int32_t ident = m_dv->ident();
    const TColor headingBack = schemeFaceShade;
    // Row 2 (the value): band 0 from the heading, band 1 from the sub heading, band 2 its own.
    const int32_t y = 2 * lh() + lh() / 2;
    // The samples lie one pixel inside their band, left of the text, which starts 4 pixels in.
    EXPECT_EQ(pixel(image, 1, y), scaleColor(headingBack, 95));
    EXPECT_EQ(pixel(image, ident + 1, y), scaleColor(headingBack, 93));
    EXPECT_EQ(pixel(image, 2 * ident + 1, y), scaleColor(rgbColor(200, 100, 50), 91));
    // The value cell in the grid colour, with its grid line at the bottom.
    EXPECT_EQ(pixel(image, m_dv->split() + 1, y), schemeGridBack);
    // Row 2 covers 2 * lh() up to 3 * lh() - 1, and the grid line is its last pixel row.
    EXPECT_EQ(pixel(image, m_dv->split() + 1, 3 * lh() - 1), schemeFaceDark);
    // A value at level 2 adds three indents to its text width.
    EXPECT_GE(m_dv->split(), 3 * ident);

    // A name too long for the control stops the value column 80 pixels from the right.
    value->setText(std::string(200, 'W'));
    // The split changes only during a paint, so the new text needs another grab. The cap is 300 -
    // 80 = 220.
    grabbed(*m_dv);
    EXPECT_EQ(m_dv->split(), m_dv->width() - 80);

    // The selected row in the selection colour.
    m_dv->setSelected(sub);
    image = grabbed(*m_dv);
    // Sampled near the right edge, well clear of the short text.
    EXPECT_EQ(pixel(image, m_dv->width() - 3, lh() + lh() / 2), schemeSelectBack);
}

TEST_F(DataTreeViewTest, UnderlineRuleHiddenHeadingsAndExpanders) {
    TDataViewEntry* heading = add(m_dv->root(), DATAVIEW_HEADING, "Heading");
    TDataViewEntry* inner = add(heading, DATAVIEW_TEXT, "inner");
    EXPECT_EQ(fontstyles(*heading), fsUnderline) << "collapsed with children";
    heading->setExpanded(true);
    EXPECT_EQ(fontstyles(*heading), 0u);
    heading->setExpanded(false);
    EXPECT_EQ(fontstyles(*inner), 0u) << "not a heading";
    EXPECT_EQ(fontstyles(*add(m_dv->root(), DATAVIEW_HEADING, "empty")), 0u) << "no children";

    // Colours of the palette: coloured texts only in the dark scheme.
    inner->setTextColor(-2);
    // The scheme is passed as an argument, so both cases can be tested without switching the
    // palette. -2 selects a scheme colour, -1 the caller's default, and 456 is taken as it is.
    EXPECT_EQ(getTextColor(*inner, true), schemeTextRed);
    EXPECT_EQ(getTextColor(*inner, false), clBlack);
    inner->setTextColor(-1);
    EXPECT_EQ(getTextColor(*inner, true, 123), 123);
    inner->setTextColor(456);
    EXPECT_EQ(getTextColor(*inner, false), 456);
    EXPECT_EQ(getBackColor(*inner, true), schemeWindow);
    EXPECT_EQ(getBackColor(*heading, true), schemeBackAlt);

    // A hidden heading that is expanded still shows its children; collapsed it hides them.
    heading->setHide(true, 2, false, -1);
    heading->setExpanded(true);
    grabbed(*m_dv);
    // Aims at the middle of the first row. While the hidden heading is expanded that row is
    // "inner"; once it is collapsed, "empty" moves up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, lh() / 2), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dv.get(), &press);
    EXPECT_EQ(m_dv->selected(), inner);
    heading->setExpanded(false);
    // Needs no new grab, because a press walks the entries as they are at that moment.
    QApplication::sendEvent(m_dv.get(), &press);
    EXPECT_EQ(m_dv->selected()->text(), "empty");

    // Clicking the expander toggles and reports it.
    heading->setHide(false, 2, false, -1);
    std::vector<TDataViewEntry*> collapsed;
    m_dv->OnCollaped = [&](QObject*, TDataViewEntry* Ae) { collapsed.push_back(Ae); };
    grabbed(*m_dv);
    // The hit range starts at (lh() - expandHeight()) / 2 + 1, so this is its second pixel.
    const int32_t ex = (lh() - m_dv->expandHeight()) / 2 + 2;
    QMouseEvent onExpander(QEvent::MouseButtonPress, QPointF(ex, lh() / 2), QPointF(), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dv.get(), &onExpander);
    EXPECT_TRUE(heading->expanded());
    EXPECT_EQ(collapsed, std::vector<TDataViewEntry*>{heading});
    const QImage image = grabbed(*m_dv);
    // The point lies two pixels right of and one below the box's top left corner. The click has
    // also selected the row, so the white comes from the box and not from an unselected
    // background.
    EXPECT_EQ(pixel(image, ex, (lh() - m_dv->expandHeight()) / 2 + 1), clWhite) << "expander box";
}

TEST_F(DataTreeViewTest, CopiesTheSelectedEntryAndSavesCsvThatPythonReadsBack) {
    TDataViewEntry* heading = add(m_dv->root(), DATAVIEW_HEADING, "Maße \"außen\"");
    add(heading, DATAVIEW_VALUE, "Breite; cm", "12,5");
    TDataViewEntry* deeper = add(heading, DATAVIEW_HEADING, "Deeper");
    add(deeper, DATAVIEW_TEXT, "say \"hi\"");
    TDataViewEntry* hidden = add(deeper, DATAVIEW_VALUE, "hidden", "x");
    // Hiding keeps the row out of the CSV but not out of the copied text, as the two expectations
    // below show.
    hidden->setHide(true, 2, false, -1);
    add(m_dv->root(), DATAVIEW_HEADING, "Second");

    m_dv->setSelected(heading);
    m_dv->commandPopup(dtvCommandCopy);
    // None of the entries is expanded, yet the children are copied too: the text does not depend
    // on what is unfolded. Values appear as name=data.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Maße \"außen\"\r\nBreite; cm=12,5\r\nDeeper\r\nsay \"hi\"\r\nhidden=x");

    test::TTempDir dir;
    TSaveDialog dialog;
    dialog.file = dir.file("table.csv");
    uitest::TScopedCommonDialogService installed(&dialog);
    m_dv->commandPopup(dtvCommandCsv);
    EXPECT_TRUE(dialog.request.save);
    EXPECT_EQ(dialog.request.fileName, "tabelle.csv");
    // The output file is local to the command's branch, so it is closed before this read.
    const std::string bytes = test::readFile(dialog.file);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // utf-8-sig strips the byte order mark, and newline='' hands the line endings to the csv
    // reader untouched.
    const std::string rows = test::runPython(R"(
import csv, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    for row in csv.reader(f, delimiter=';'):
        print(repr(row))
)",
                                             {dialog.file});
    // Quotes and the separator inside a cell survive the round trip. An empty row follows each
    // top-level heading with its children, but not the nested "Deeper".
    EXPECT_EQ(rows, "['Maße \"außen\"']\n"
                    "['Breite; cm', '12,5']\n"
                    "['Deeper']\n"
                    "['  say \"hi\"']\n"
                    "[]\n"
                    "['Second']\n"
                    "[]\n");

    // A cancelled dialog writes nothing; the context menu offers copying only with a
    // selection.
    dialog.file.clear();
    m_dv->commandPopup(dtvCommandCsv);
    TPopup withSelection(m_dv.get());
    m_dv->appendPopup(withSelection);
    m_dv->reset();
    EXPECT_EQ(m_dv->selected(), nullptr);
    TPopup without(m_dv.get());
    m_dv->appendPopup(without);
    // With a selection a command and a space are added, yet the difference is 1, so the space does
    // not count as a child.
    EXPECT_EQ(withSelection.menu()->childcount() - without.menu()->childcount(), 1) << "the copy command";
}

TEST(TDataViewEntry, SavesAHeadingWithAValueRowAndAnEmptyLine) {
    TDataViewEntry root(0, DATAVIEW_HEADING, "", "");
    TDataViewEntry* heading = add(&root, DATAVIEW_HEADING, "H");
    add(heading, DATAVIEW_VALUE, "n", "v");
    TDataStreamHeap stream;
    {
        TTextOutput out(&stream, DECODING_UTF8, false);
        out.setLineEnding(LINEENDING_LF);
        root.save(out, ';', 0);
    }
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(stream.stream()), static_cast<size_t>(stream.getSize())),
        "\"H\"\n\"n\";\"v\"\n\n");
    // Mode 1 gives way as soon as a text is set, while mode 2 stays hidden.
    heading->setHide(true, 1, false, -1);
    heading->setText("H2");
    EXPECT_TRUE(heading->isVisible()) << "a text makes a row hidden for want of one visible";
    heading->setHide(true, 2, false, -1);
    heading->setText("H3");
    EXPECT_FALSE(heading->isVisible());
}

} // namespace
} // namespace vx
