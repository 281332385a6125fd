/*
 * Exercises the table by filling small instances in code and checking the computed values, the
 * written CSV or the rendered picture. Tests that look at a picture go through one helper, which
 * paints into an off-screen image under the table's read lock. Where the place of a row matters,
 * they read it from the regions the draw collected, in row order, instead of assuming a row
 * height. Most tables live on the stack and leave the use count alone; the last two tests put
 * theirs on the heap and let the final release free them.
 */
#include "ui/paramview/UParamViewTable.h"

#include "core/UStrNumbers.h"
#include "resources/UApplication.h"
#include "ui/UPalette.h"

#include "TestSupport.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <thread>

namespace vx {
namespace {

TColor pixelAt(const QImage& Aimage, int Ax, int Ay) {
    return fromQColor(Aimage.pixelColor(Ax, Ay));
}

// Draws Atable into a white image of the given size with the default font.
QImage drawn(TParamViewTable& Atable, int Aw, int Ah, TPanelRegions* Aregions = nullptr) {
    QImage image(Aw, Ah, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TCanvas canvas(painter);
    canvas.setFont(QFont("DejaVu Sans", 10));
    // Held for the whole draw, so a thread filling the table under its write guard cannot change
    // cells halfway through.
    TReadGuard guard(Atable);
    Atable.draw(canvas, TRect{0, 0, Aw, Ah}, clWhite, -1, clBlack, Aregions);
    return image;
}

TEST(ParamViewTable, NormalizeGivesPercentagesAndRightEdges) {
    TParamViewTable table(0);
    table.columns().add_(1, "a", 0, 0);
    table.columns().add_(1, "b", 0, 0);
    table.columns().add_(2, "c", 0, 0);
    table.columns().normalize();
    // The sizes 1, 1 and 2 add up to 4, so they become 25, 25 and 50 percent; each right edge is
    // the running sum.
    const int32_t sizes[] = {25, 25, 50}, edges[] = {25, 50, 100};
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(table.columns().getItemData(i).m_size, sizes[i - 1]);
        EXPECT_EQ(table.columns().getItemData(i).m_sumsize, edges[i - 1]);
    }
    TParamViewTable zero(0);
    zero.columns().add_(0, "a", 0, 0);
    // A new column already has the edge 0, so the preset 7 is what shows that normalize left it
    // untouched when the sizes sum to 0.
    zero.columns().getItemData(1).m_sumsize = 7;
    zero.columns().normalize();
    EXPECT_EQ(zero.columns().getItemData(1).m_sumsize, 7) << "all sizes 0 keeps the values";
    EXPECT_EQ(table.columns().search("b"), 2);
    EXPECT_EQ(table.columns().search("B"), 0);
}

TEST(ParamViewTable, CellCountsGrowAndOptimizeRenumbers) {
    TParamViewTable table(0);
    // One cell is enough to give 2 rows and 3 columns, because the counts are the highest
    // positions used, not numbers of cells.
    table.cells().setCell(2, 3, int64_t{7});
    EXPECT_EQ(table.cells().rows(), 2);
    EXPECT_EQ(table.cells().cols(), 3);
    // Deleting the only cell does not shrink the counts; they fall back only with optimize.
    table.cells().deleteRow(2);
    EXPECT_EQ(table.cells().rows(), 2);
    EXPECT_EQ(table.cells().cols(), 3);
    table.optimize();
    EXPECT_EQ(table.cells().rows(), 0);

    // The literal picks the const char* overload. Without that overload it would convert to bool,
    // which C++ prefers over building a std::string.
    table.cells().setCell(3, 1, "x");
    table.cells().setCell(7, 1, "y");
    // The gaps close in order: row 3 becomes 1 and row 7 becomes 2.
    table.cells().optimize();
    ASSERT_EQ(table.cells().rows(), 2);
    EXPECT_EQ(table.cells().find(1, 1)->m_value.getText(), "x");
    EXPECT_EQ(table.cells().find(2, 1)->m_value.getText(), "y");
    // A new value replaces the old one of another type.
    table.cells().setCell(2, 1, 2.5, 1, 0);
    EXPECT_EQ(table.cells().find(2, 1)->m_value.getType(), cellNumber);
    // The old text "y" must be gone too, not just hidden behind the new type.
    EXPECT_EQ(table.cells().find(2, 1)->m_value.getText(), "");
}

TEST(ParamViewTable, NumberFormatsWithUnits) {
    // The unit text is looked up and may be empty; the blank before it is then expected to be
    // missing as well.
    const std::string percent = getUnitText(unitPercent);
    struct Case {
        double value;
        int32_t format, unit;
        std::string shown, exported;
    };
    // The percent factor applies to both forms, so 0.25 gives 25 even in the export, which drops
    // only the unit. The format limits only the shown text: 1234.5678 with format 1 shows as 1
    // 234.57 but exports all four decimals.
    const Case cases[] = {
        {0.25, 1, unitPercent, percent.empty() ? "25" : "25 " + percent, "25"},
        {1234567.5, 1, 0, "1 234 567.5", "1234567.5"},
        {-1234567.125, 2, 0, "-1 234 567.125", "-1234567.125"},
        {1234.5678, 1, 0, "1 234.57", "1234.5678"},
        {1234.56, 3, 0, stationToStr(1234.56, false, 2), "1234.56"},
        {1234.5678, 4, 0, "1+234.568", "1234.5678"},
        {0.123456789, 0, 0, "0.12345679", "0.12345679"},
        {12.0, 2, 0, "12", "12"},
    };
    for (const Case& c : cases) {
        TParamViewTableCellsDataValue value;
        value.setFloat(c.value, c.format, c.unit);
        EXPECT_EQ(value.getTextText(false), c.shown) << c.value << " format " << c.format;
        EXPECT_EQ(value.getTextText(true), c.exported) << c.value << " format " << c.format;
    }
    // Pins the station form to a literal, since the format 3 case above takes its expectation from
    // stationToStr. The thousands go before the plus: 1234.56 is 1 and 234.56.
    EXPECT_EQ(formatTableNumber(1234.56, 3), "1+234.56");
}

TEST(ParamViewTable, TextFormsOfOtherTypes) {
    TParamViewTableCellsDataValue value;
    EXPECT_EQ(value.getTextText(false), "");
    value.setInteger(-42);
    EXPECT_EQ(value.getTextText(false), "-42");
    value.setBool(true);
    EXPECT_EQ(value.getTextText(false), "true");
    double date = 0;
    ASSERT_TRUE(tryEncodeDate(2024, 2, 29, date));
    value.setDatetime(date);
    EXPECT_EQ(value.getTextText(false), "29.02.2024");
    EXPECT_EQ(value.getTextDBExport(true), "2024-02-29");
    TGUID id{};
    // D1 leads the text form, so its first hex digit is the first character once the brace is left
    // out.
    id.D1 = 0x12345678;
    value.setGuid(id);
    EXPECT_EQ(value.getTextText(false).front(), '{');
    EXPECT_EQ(value.getTextDBExport(true).front(), '1');
    // The comma counts as a decimal separator when text is read as a number.
    value.setText("3,5");
    EXPECT_DOUBLE_EQ(value.getGenericFloat(), 3.5);
    TParamViewTableCellsDataValue other;
    other.setText("3,5");
    EXPECT_TRUE(value.isEqual(other));
    other.setFloat(3.5, 0, 0);
    EXPECT_FALSE(value.isEqual(other)) << "different types never match";
    // Added text is joined with a comma and a blank.
    value.incText("x");
    EXPECT_EQ(value.getText(), "3,5, x");
}

TEST(ParamViewTable, CsvReadsBackCellByCellInPython) {
    TParamViewTable table(0);
    table.columns().add_(1, "Name \"quoted\"", 0, 0);
    table.columns().add_(1, "Hidden", 0, 0);
    table.columns().add_(1, "Width", 0, 0);
    table.columns().add_(1, "Ok", 0, 0);
    // A hidden column loses its caption and its values, so each line read back has three fields
    // instead of four.
    table.columns().setHide(2, true);
    // A # in the text is written as a line break and comes back as CR LF inside one quoted field.
    table.cells().setCell(1, 1, "a#b");
    table.cells().setCell(1, 2, "not written");
    table.cells().setCell(1, 3, 1234567.5, 1, 0);
    table.cells().setCell(1, 4, true);
    table.cells().setCell(2, 1, "say \"hi\"; ok");
    table.cells().setCell(2, 4, false);
    // Row 3 has a value in one column only; its other shown columns must still produce empty
    // fields. No row attributes are added here, so the lines come from the cells alone.
    table.cells().setCell(3, 3, 0.5, 1, unitPercent);
    test::TTempDir dir;
    const std::string file = dir.file("table.csv");
    ASSERT_TRUE(table.writeCSV(file));
    const std::string bytes = test::readFile(file);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // The utf-8-sig codec strips the byte-order mark, which would otherwise stick to the first
    // caption, and newline='' keeps the line break inside the field unchanged.
    const std::string out = test::runPython("import csv, json, sys\n"
                                            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                            "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                                            {file});
    const std::string expected = R"([["Name \"quoted\"", "Width", "Ok"], ["a\r\nb", "1234567.5", "true"], )"
                                 R"(["say \"hi\"; ok", "", "false"], ["", "50", ""]])";
    // Cuts the newline that print adds. With empty output npos + 1 wraps to 0, so the comparison
    // fails normally instead of throwing.
    EXPECT_EQ(out.substr(0, out.find_last_not_of('\n') + 1), expected);
}

TEST(ParamViewTable, CollapsedTableDrawsOnlyTheLastRows) {
    TParamViewTable table(0);
    table.columns().add_(1, "a", 0, 0);
    table.columns().normalize();
    std::vector<std::unique_ptr<TObject>> tags;
    for (int32_t row = 1; row <= 5; ++row) {
        // Each tag is its own heap object, so the raw pointers handed to the table stay valid when
        // the vector grows.
        tags.push_back(std::make_unique<TObject>());
        table.rows().add(tags.back().get());
        table.cells().setCell(row, 1, intToStr(row));
    }
    table.expanded = false;
    table.collapsedlines = 2;
    TPanelRegions regions;
    drawn(table, 200, 200, &regions);
    ASSERT_EQ(regions.maxind(), 2);
    // Of five rows the last two remain, rows 4 and 5, whose tags sit at the 0-based positions 3
    // and 4.
    EXPECT_EQ(regions.getRegion(1)->tag1.tagObject, tags[3].get());
    EXPECT_EQ(regions.getRegion(2)->tag1.tagObject, tags[4].get());
    EXPECT_EQ(regions.getRegion(1)->command(), -2);

    table.expanded = true;
    TPanelRegions all;
    drawn(table, 200, 400, &all);
    EXPECT_EQ(all.maxind(), 5);
}

TEST(ParamViewTable, RowColoursAndPercentBars) {
    initColors(true);
    TParamViewTable table(0);
    table.columns().add_(1, "Share", 0, 0);
    table.columns().add_(1, "x", 0, 0);
    table.columns().normalize();
    TObject a, b, c, d;
    for (TObject* tag : {&a, &b, &c, &d})
        table.rows().add(tag);
    // The three shares cover a half bar, no bar at zero, and a value above 100 percent.
    table.cells().setCell(1, 1, 0.5, 1, unitPercent);
    table.cells().setCell(2, 1, 0.0, 1, unitPercent);
    table.cells().setCell(3, 1, 1.5, 1, unitPercent);
    table.cells().setCell(4, 2, "m");
    table.selectRow(&b);
    table.markRow(&c, true);
    TPanelRegions regions;
    const QImage image = drawn(table, 200, 300, &regions);
    ASSERT_EQ(regions.maxind(), 4);
    const TRect r1 = regions.getRegion(1)->rect(), r2 = regions.getRegion(2)->rect(),
                r3 = regions.getRegion(3)->rect(), r4 = regions.getRegion(4)->rect();
    // Half a bar in the colour halfway from red to green.
    const TColor bar = blendColors(0x5555FF, 0x55FF55, 50);
    // The cell spans 0 to 100, so the bar runs from 2 to 50, the text over its start.
    auto barPixelsInColumn = [&](int Ax) {
        // Counts exact matches over the row's height, so text painted over part of the bar does no
        // harm while one bar pixel remains.
        int count = 0;
        for (int y = r1.Top; y < r1.Bottom; ++y)
            count += pixelAt(image, Ax, y) == bar ? 1 : 0;
        return count;
    };
    EXPECT_GT(barPixelsInColumn(2), 0);
    EXPECT_GT(barPixelsInColumn(49), 0);
    EXPECT_EQ(barPixelsInColumn(1), 0);
    EXPECT_EQ(barPixelsInColumn(50), 0) << "the bar ends at half the cell";
    // The bar keeps a margin above and below, so the background shows near both row edges.
    EXPECT_EQ(pixelAt(image, 49, r1.Top + 3), clWhite);
    EXPECT_EQ(pixelAt(image, 49, r1.Bottom - 4), clWhite);
    // The selected row (a zero percent: no bar, no text) is all selection colour.
    const TColor selected = mixColors(schemeAccent, 50, clWhite, 50);
    for (int x = 0; x < 200; x += 7)
        EXPECT_EQ(pixelAt(image, x, r2.Top + 3), selected) << x;
    // The marked row with 150 percent shows only the mark colour.
    const TColor marked = mixColors(schemeAccent, 20, clWhite, 80);
    for (int x = 0; x < 200; x += 7)
        for (int y = r3.Top; y < r3.Bottom; ++y)
            ASSERT_EQ(pixelAt(image, x, y), marked) << x << "," << y;
    EXPECT_EQ(pixelAt(image, 3, r4.Top + 2), clWhite) << "plain rows keep the background";
}

TEST(ParamViewTable, ValidateAndDeleteReferenceDropRows) {
    // Stand-alone extension cell whose validity and referenced object are chosen by the test; the
    // reference is not owned.
    struct TExt : TParamViewTableCellDataInterface {
        bool valid;
        const TObject* holds;
        TExt(bool Avalid, const TObject* Aholds) : valid(Avalid), holds(Aholds) {}
        int32_t getLines() override { return 2; }
        std::string getText() override { return "ext"; }
        bool contains(const TObject* Aobject) override { return Aobject == holds; }
        bool isValid() override { return valid; }
        void draw(TCanvas&, int32_t, const TRect&, TColor, TColor, TPanelRegions*) override {}
    };
    TObject target;
    TParamViewTable table(0);
    table.columns().add_(1, "a", 0, 0);
    table.columns().add_(1, "b", 0, 0);
    table.cells().setCell(1, 1, "keep");
    table.cells().setCell(2, 1, "bad");
    table.cells().setCell(2, 2, std::make_unique<TExt>(false, nullptr));
    table.cells().setCell(3, 1, "last");
    // One invalid cell drops its whole row, including the plain text beside it, and the rows below
    // move up: "last" goes from row 3 to row 2.
    table.validate();
    EXPECT_EQ(table.cells().rows(), 2);
    EXPECT_EQ(table.cells().find(2, 1)->m_value.getText(), "last");

    // This extension is valid, so row 2 goes only because the cell refers to the target.
    table.cells().setCell(2, 2, std::make_unique<TExt>(true, &target));
    table.deleteReference(&target);
    EXPECT_FALSE(table.cells().hasCell(2, 1));
    EXPECT_TRUE(table.cells().hasCell(1, 1));
}

TEST(ParamViewTable, LastUnuseFreesTheTable) {
    struct TWatched : TParamViewTable {
        // The flag lives outside the table, so it can still be read after the table is gone.
        bool* freed;
        explicit TWatched(bool* Afreed) : TParamViewTable(0), freed(Afreed) {}
        ~TWatched() override { *freed = true; }
    };
    bool freed = false;
    // Must be a plain heap object without another owner, because the last unuse deletes it.
    auto* table = new TWatched(&freed);
    table->use();
    table->use();
    table->unuse();
    EXPECT_FALSE(freed);
    table->unuse();
    EXPECT_TRUE(freed);
}

TEST(ParamViewTable, ProducerFillsUnderWriteLockWhileDrawn) {
    auto* table = new TParamViewTable(0);
    table->use();
    table->columns().add_(1, "n", 0, 0);
    table->columns().normalize();
    std::atomic<bool> done{false};
    // Taken before the thread starts, so the table cannot be freed before the producer gets to
    // run.
    table->use(); // the producer's own use
    std::thread producer([table, &done] {
        for (int32_t row = 1; row <= 400; ++row) {
            // Locked anew for each row, so draws can get in between, while a cell and its row
            // entry appear together. The guard must also end before unuse, which may free the
            // table and its lock.
            TWriteGuard guard(*table);
            table->cells().setCell(row, 1, row * 1.5, 1, 0);
            table->rows().add(nullptr);
        }
        done = true;
        table->unuse();
    });
    int draws = 0;
    // Draws at least three times even when the producer finishes first.
    while (!done || draws < 3) {
        drawn(*table, 120, 200);
        ++draws;
    }
    // The producer sets done before it releases its use, so the count is certain to be 1 only
    // after the join.
    producer.join();
    EXPECT_EQ(table->cells().rows(), 400);
    EXPECT_EQ(table->useCount(), 1);
    table->unuse();
}

} // namespace
} // namespace vx
