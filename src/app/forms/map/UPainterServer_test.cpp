/*
 * Runs real print jobs into a PDF file and reads the result back with command-line tools, checking
 * text placement, page breaks, footers, failed starts and the printed map. The fixture puts a fake
 * printer dialog in place of the real one, so init() receives a PDF device without user input.
 * Each test that inspects the output closes its job first, through done() or the map's own
 * Print(), because the file is complete only then. pdftotext, pdfinfo, pdftoppm and Python with
 * numpy must be installed.
 */
#include "app/forms/map/UPainterServer.h"

#include "app/forms/map/UPainterControl.h"

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ui/UCanvasHelper.h"
#include "ui/UUiServices.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace vx {
namespace {

// A printer dialog that hands out a PDF file of A4 pages at 72 dots an inch, so that device
// pixels are the points pdftotext reports; or one the user cancels.
class TPdfPrinterDialog final : public TCommonDialogServiceInterface {
public:
    // Must be set before init(), which has the writer made for this path.
    std::string file;
    bool cancel = false;
    int32_t shown = 0;
    std::string title;

    bool fileDialog(QWidget*, const TFileDialogRequest&, std::vector<std::string>&) override { return false; }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
    bool printerDialog(QWidget*, const std::string& Atitle,
                       std::unique_ptr<QPagedPaintDevice>& Adevice) override {
        ++shown;
        title = Atitle;
        if (cancel)
            return false;
        // A cancelled dialog returns before this point, so Adevice stays null and no writer
        // exists.
        auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(file));
        // A4 is 210 x 297 mm, at 72 dots an inch 595.3 x 841.9, which the tests see as 595 x 842
        // pixels.
        writer->setResolution(72);
        writer->setPageSize(QPageSize(QPageSize::A4));
        // Without margins the device size is the full page, so layout coordinates need no offset
        // to match those read from the PDF.
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer->setTitle(QString::fromStdString(Atitle));
        Adevice = std::move(writer);
        return true;
    }
};

// One word of pdftotext's bounding boxes, in points from the page's top-left corner.
struct TWord {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// Page tags and words are matched by one pattern in document order, so a running counter tells the
// page of each word, starting at 1.
std::vector<TWord> wordsOf(const std::string& Apdf) {
    const std::string html = test::runCommand("pdftotext -bbox '" + Apdf + "' -");
    std::vector<TWord> words;
    int page = 0;
    const std::regex pattern(std::string("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" ") +
                             "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        // A page tag leaves the number groups empty, and std::stod would throw on them, hence the
        // early continue.
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)),
                         std::stod(m.str(4)), m.str(5)});
    }
    return words;
}

// The words of Apage whose top lies within the band [Atop, Abottom), left to right, by rows.
std::map<int, std::vector<TWord>> rowsOf(const std::vector<TWord>& Awords, int Apage, double Atop,
                                         double Abottom) {
    // Tops are rounded to whole points to gather the words of a row, and the ordered map puts the
    // highest row first. The half-open band lets neighbouring bands share a border without
    // counting a row twice.
    std::map<int, std::vector<TWord>> rows;
    for (const TWord& word : Awords)
        if (word.page == Apage && word.yMin >= Atop && word.yMin < Abottom)
            rows[static_cast<int>(std::lround(word.yMin))].push_back(word);
    return rows;
}

class PainterServer : public ::testing::Test {
protected:
    // The dialog and the services are declared before the scoped objects that take their
    // addresses, so they outlive them on destruction.
    test::TTempDir m_dir;
    TPdfPrinterDialog m_dialog;
    uitest::TScopedCommonDialogService m_scoped{&m_dialog};
    uitest::TLoggingUiServices m_services;
    uitest::TScopedUiServices m_scopedServices{&m_services};

    PainterServer() { m_dialog.file = m_dir.file("print.pdf"); }
};

TEST_F(PainterServer, LaysOutWrappedCentredAndRightTextAndBreaksPagesWithNumberedFooters) {
    const std::string original = std::filesystem::current_path().string();
    // Held by pointer so that the server can be destroyed halfway and its effect on the current
    // folder checked.
    auto server = std::make_unique<TPainterPrinterServer>("Footline", "page");
    ASSERT_TRUE(server->init(nullptr, "Map print"));
    EXPECT_EQ(m_dialog.title, "Map print");
    ASSERT_TRUE(server->valid());
    EXPECT_EQ(server->pagenumber(), 1);
    // A4 at 72 dots an inch: 25 mm left, 20 mm right and top, 20 mm and the 10 mm footer below.
    EXPECT_EQ(server->width(), 595);
    EXPECT_EQ(server->height(), 842);
    // With 595 / 210 pixels a millimetre across, 25 mm is 70.8 and 20 mm is 56.7, rounded to 71
    // and 57; the 10 mm footer is 28.
    EXPECT_EQ(server->paintrect(), (TRect{71, 57, 595 - 57, 842 - 57 - 28}));
    EXPECT_EQ(server->fontheightPx, 14 + 3);
    const TRect rect = server->paintrect();
    const int32_t w = rect.width();

    server->wordwarp = true;
    std::string prose;
    for (int i = 0; i < 12; ++i)
        prose += "The corridor runs along the valley floor ";
    // Measured with the same width and font as the drawing that follows, so the position must
    // advance by exactly this many rows of 17 pixels.
    const int32_t proseLines = server->measureLinesPx(w, prose);
    EXPECT_GT(proseLines, 3);
    server->textPx(prose, 0, true);
    EXPECT_EQ(server->position, rect.Top + proseLines * 17);
    const int32_t longTop = server->position;
    // No blank to wrap at, which forces the break between characters.
    const std::string unbroken(150, 'x');
    const int32_t longLines = server->measureLinesPx(w, unbroken);
    EXPECT_GT(longLines, 1);
    server->textPx(unbroken, 0, true);
    const int32_t centredTop = server->position;
    server->textPx("centred words", 1, true);
    const int32_t rightTop = server->position;
    server->textPx("right end", 2, true);
    // Too wide for its row, a centred text loses its last character (even length), then
    // its first.
    server->wordwarp = false;
    const int32_t shortTop = server->position;
    // Exactly the width of the expected remainder: shortening stops as soon as the text is no
    // wider than its row.
    const int32_t narrow = server->canvas()->textWidth("bcde");
    server->textPx(rect.Left, rect.Left + narrow, "abcdef", 1, true);
    const int32_t fontRow = server->position;
    // Number 4 lies just past the last font and must leave Arial in place, while 3 is the last
    // valid one.
    server->setFont(4);
    EXPECT_EQ(server->canvas()->getFont().family(), QString("Arial"));
    server->setFont(3);
    EXPECT_EQ(server->canvas()->getFont().family(), QString("Courier new"));

    // A break exactly at the bottom is not taken, one pixel more is.
    server->position = rect.Bottom - 20;
    // From 20 pixels above the bottom, 20 more end on the edge and 21 cross it.
    server->checkSpacePx(20);
    EXPECT_EQ(server->pagenumber(), 1);
    server->checkSpacePx(21);
    EXPECT_EQ(server->pagenumber(), 2);
    EXPECT_EQ(server->position, rect.Top);
    // Page 1 got its footer from the break above; page 2 gets its own here.
    server->done();
    EXPECT_FALSE(server->valid());
    server.reset();
    EXPECT_EQ(std::filesystem::current_path().string(), original);

    const std::string info = test::runCommand("pdfinfo '" + m_dialog.file + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Map print"), std::string::npos) << info;

    const std::vector<TWord> words = wordsOf(m_dialog.file);
    const auto prosed = rowsOf(words, 1, rect.Top, longTop);
    EXPECT_EQ(static_cast<int32_t>(prosed.size()), proseLines);
    const auto broken = rowsOf(words, 1, longTop, centredTop);
    EXPECT_EQ(static_cast<int32_t>(broken.size()), longLines);
    for (const auto* rows : {&prosed, &broken})
        for (const auto& [top, row] : *rows) {
            EXPECT_NEAR(row.front().xMin, rect.Left, 1.5) << top;
            // Holds for both kinds of row: the prose rows were measured with their ending blank,
            // which is no part of a word's box, and broken rows are strictly narrower by rule.
            EXPECT_LT(row.back().xMax - row.front().xMin, w) << top;
        }
    const auto centred = rowsOf(words, 1, centredTop, rightTop);
    ASSERT_EQ(centred.size(), 1u);
    const auto& centredRow = centred.begin()->second;
    EXPECT_NEAR((centredRow.front().xMin + centredRow.back().xMax) / 2, (rect.Left + rect.Right) / 2.0, 1.5);
    const auto right = rowsOf(words, 1, rightTop, shortTop);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_NEAR(right.begin()->second.back().xMax, rect.Right, 1.5);
    const auto shortened = rowsOf(words, 1, shortTop, fontRow);
    ASSERT_EQ(shortened.size(), 1u);
    // Left after "f" and then "a" were dropped from "abcdef".
    EXPECT_EQ(shortened.begin()->second.front().text, "bcde");

    // "page N" and the footline centred below the paint rectangle of every page.
    for (int page : {1, 2}) {
        // Starts one point early to tolerate rounding and reaches to the page's end, so exactly
        // two rows also proves that no body text ran into the footer.
        const auto footer = rowsOf(words, page, rect.Bottom - 1, 842);
        ASSERT_EQ(footer.size(), 2u) << page;
        const auto& number = footer.begin()->second;
        ASSERT_EQ(number.size(), 2u);
        EXPECT_EQ(number[0].text, "page");
        EXPECT_EQ(number[1].text, std::to_string(page));
        EXPECT_NEAR((number[0].xMin + number[1].xMax) / 2, (rect.Left + rect.Right) / 2.0, 1.5) << page;
        EXPECT_EQ(std::next(footer.begin())->second.front().text, "Footline");
        EXPECT_NEAR(footer.begin()->first, rect.Bottom, 4.0);
    }
}

TEST_F(PainterServer, ACancelledDialogLeavesTheServerInvalid) {
    m_dialog.cancel = true;
    TPainterPrinterServer server("", "page");
    EXPECT_FALSE(server.init(nullptr, "Map print"));
    EXPECT_EQ(m_dialog.shown, 1);
    EXPECT_FALSE(server.valid());
    EXPECT_EQ(server.canvas(), nullptr);
    // With no canvas and no open job these calls must do nothing; even a huge space request may
    // not start a page, so the page number stays 0.
    server.textPx("nothing", 0, true);
    server.checkSpacePx(100000);
    server.done();
    EXPECT_EQ(server.pagenumber(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dialog.file));
}

TEST_F(PainterServer, ADeviceThatCannotBeginIsNoOpenJob) {
    // The folder does not exist, so the dialog succeeds but the painter cannot begin. Unlike a
    // cancelled dialog, this must be reported, as one error in the log.
    m_dialog.file = m_dir.file("missing/folder/print.pdf");
    TPainterPrinterServer server("", "page");
    EXPECT_FALSE(server.init(nullptr, "Map print"));
    EXPECT_FALSE(server.valid());
    EXPECT_EQ(server.canvas(), nullptr);
    EXPECT_EQ(m_services.log.getCount(PROCESSLOG_ERROR), 1);
    server.done();
}

// A layer that fills the local rectangle (10, 10)-(30, 30) red.
class TRedSquare : public TPainterInterface {
public:
    void paintBuffer(TCanvas& Acanvas) override {
        // TColor keeps red in its lowest byte, so this is the 0xFF0000 expected of the rendered
        // page below.
        TCanvasHelper::setBrush(Acanvas, 0x0000FF, TBrushStyle::bsSolid);
        // Local y grows upwards and pixel y downwards, so the local corner (10, 30) is the top
        // left of the pixel rectangle.
        const QPoint a = m_map->getPixelLocal(10, 30), b = m_map->getPixelLocal(30, 10);
        Acanvas.fillRect(TRect{a.x(), a.y(), b.x(), b.y()});
    }
};

TEST_F(PainterServer, TheMapPrintsItsLayersFittedToThePage) {
    TPainterControl control(nullptr);
    control.resize(200, 100);
    control.addPainter(std::make_unique<TRedSquare>());
    // One local unit per control pixel, which keeps the expected scale easy to derive.
    control.setRect(makeFloat2d(0, 0), makeFloat2d(200, 100));
    TPainterPrinterServer server("", "page");
    ASSERT_TRUE(server.init(nullptr, "Map"));
    control.Print(server);
    EXPECT_FALSE(server.valid()) << "printing closes the job";
    EXPECT_EQ(control.map().getWidthWithoutMargins(), 200) << "the map is the control's again";

    // Where the square lands on the 595 x 842 page, the whole request shown and centred.
    const std::string expected = test::runPython(R"(
import numpy as np
W, H, lx, ly = 595.0, 842.0, 200.0, 100.0
a = max(lx / W, ly / H)
zx, zy = -(a * W - lx) / 2, -(a * H - ly) / 2
px = lambda x: int(np.rint((x - zx) / (a * W) * W))
py = lambda y: int(H - np.rint((y - zy) / (a * H) * H))
print(px(10), py(30), px(30), py(10))
)");
    int left = 0, top = 0, right = 0, bottom = 0;
    std::istringstream(expected) >> left >> top >> right >> bottom;
    // At 72 dots an inch one image pixel is one PDF point. The -singlefile option keeps a page
    // number out of the file name, so the result is page.png.
    test::runCommand("pdftoppm -r 72 -png -singlefile '" + m_dialog.file + "' '" + m_dir.file("page") + "'");
    const QImage page(QString::fromStdString(m_dir.file("page.png")));
    ASSERT_FALSE(page.isNull());
    // The mask drops the alpha byte, so colours compare as plain RGB.
    const auto color = [&](int Ax, int Ay) { return page.pixelColor(Ax, Ay).rgb() & 0xFFFFFF; };
    // Right and bottom are exclusive: two opposite corner pixels inside must be red, and the pixel
    // just beyond each of the four edges must be white, which catches a shift of a single pixel.
    EXPECT_EQ(color(left, top), 0xFF0000u);
    EXPECT_EQ(color(right - 1, bottom - 1), 0xFF0000u);
    EXPECT_EQ(color(left - 1, top), 0xFFFFFFu);
    EXPECT_EQ(color(right, bottom - 1), 0xFFFFFFu);
    EXPECT_EQ(color(left, top - 1), 0xFFFFFFu);
    EXPECT_EQ(color(left, bottom), 0xFFFFFFu);
}

} // namespace
} // namespace vx
