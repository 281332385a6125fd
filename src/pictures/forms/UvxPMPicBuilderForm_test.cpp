/*
 * Drives the picture builder dialog through its controls and checks what it enables, what it
 * accepts and what it asks of the builder. Two tests only set inputs and look at the OK button.
 * The third swaps in a recording generator, which holds the worker thread until a timer on the
 * main thread has seen the progress bar at 50, so it also proves that the event loop stays live
 * during a run. The last uses the project's own builder with an output folder that does not exist.
 * They share fill, which puts valid values into the form as a starting point.
 */
#include "pictures/forms/UvxPMPicBuilderForm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "DialogTestSupport.h"
#include "core/UBitmapMemory.h"
#include "core/UStrNumbers.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"
#include "ui/UJob.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace vx;

namespace {

// What the dialog asked of the builder.
struct TRecorded {
    // File name, format and geo format separated by blanks, as in "/tmp/tiles/out 2 0".
    std::string output;
    // Starts with "pixels" or "resolution", which tells which of the two setters the dialog
    // called.
    std::string resolution;
    // The operation's name followed by its arguments.
    std::string operation;
};

// Records every call as text; the operations report progress 50 and wait until the dialog's
// bar shows it.
class TRecordingGenerator : public TvxPMPicBuilderGenerator {
public:
    // The base is initialised first and gets a copy of Aprogress; only then is the parameter moved
    // into m_progress. Arecorded and Ashown are kept as references and have to outlive the
    // generator.
    TRecordingGenerator(TvxPMProject& Aproject, TProgress Aprogress, TRecorded& Arecorded,
                        const std::atomic<bool>& Ashown)
        : TvxPMPicBuilderGenerator(Aproject, Aprogress), m_progress(std::move(Aprogress)),
          m_recorded(Arecorded), m_shown(Ashown) {}

    void setOutput(const std::string& Afilename, int32_t Aformat, int32_t Ageoformat) override {
        m_recorded.output = Afilename + " " + std::to_string(Aformat) + " " + std::to_string(Ageoformat);
    }
    void setPixels(int32_t ApixelsX, int32_t ApixelsY) override {
        m_recorded.resolution = "pixels " + std::to_string(ApixelsX) + " " + std::to_string(ApixelsY);
    }
    void setResolution(double Aresolution) override {
        m_recorded.resolution = "resolution " + floatToStr(Aresolution);
    }
    bool generatePicturesSecs() override { return record("sectors"); }
    bool generatePicturesAnz(int32_t AcntX, int32_t AcntY) override {
        return record("counts " + std::to_string(AcntX) + " " + std::to_string(AcntY));
    }
    bool generatePicturesSize(double AsizeX, double AsizeY) override {
        return record("sizes " + floatToStr(AsizeX) + " " + floatToStr(AsizeY));
    }
    bool generatePicturesAreaGlobalAnz(const TFloat2d& Amin, const TFloat2d& Amax, int32_t AcntX,
                                       int32_t AcntY) override {
        return record("area counts " + float2dToStr(Amin) + " " + float2dToStr(Amax) + " " +
                      std::to_string(AcntX) + " " + std::to_string(AcntY));
    }
    bool generatePicturesAreaGlobalSize(const TFloat2d& Amin, const TFloat2d& Amax, double AsizeX,
                                        double AsizeY) override {
        return record("area sizes " + float2dToStr(Amin) + " " + float2dToStr(Amax) + " " +
                      floatToStr(AsizeX) + " " + floatToStr(AsizeY));
    }

private:
    TProgress m_progress;
    TRecorded& m_recorded;
    const std::atomic<bool>& m_shown;

    // Runs on the job's thread. The wait ends after five seconds even if the bar never shows 50,
    // so a broken display fails the test's check of the flag instead of hanging it. Returning true
    // makes the dialog close with OK.
    bool record(const std::string& Aoperation) {
        m_recorded.operation = Aoperation;
        m_progress(50);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_shown && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
};

// Draws a line into every tile, so that tiles without pictures are written.
class TLineOverlay : public TvxPMTextureOverlay {
public:
    bool render(const TFloat2d&, const TFloat2d&, TBitmapMemory& Atexture) override {
        // Clears the first line only, at four bytes a pixel.
        std::memset(Atexture.getDataLine(0), 0, size_t(Atexture.getWidth()) * 4);
        return true;
    }
    void setTransAllowed(bool) override {}
};

class PicBuilderForm : public test::TDialogTest {
protected:
    // Valid values in every input; mode 0.
    static void fill(TvxPMPicBuilderForm& Aform) {
        Aform.CBParts->setCurrentIndex(PICBUILDER_MODE_SECTORS);
        Aform.SPartsNX->setText("2");
        Aform.SPartsNY->setText("3");
        Aform.SPartsBX->setText("100");
        // The comma is deliberate: fill mixes "50,5" with "2100.5" so that both decimal signs are
        // covered, and the recorded size has to read 50.5.
        Aform.SPartsBY->setText("50,5");
        Aform.SAreaMinX->setText("1000");
        Aform.SAreaMinY->setText("2000");
        Aform.SAreaMaxX->setText("1100");
        Aform.SAreaMaxY->setText("2100.5");
        // A pixel length, so the count boxes play no part until a test picks the list's first
        // entry.
        Aform.CBAuflRes->setEditText("0.5");
        Aform.Sfilename->setText("/tmp/tiles/out");
        // Index 2 is TIF and, below, index 1 is the TFW file; the recorder shows them as "2 0",
        // the values of the constants and not the list positions.
        Aform.CBFormat->setCurrentIndex(2);
        Aform.CBtfw->setCurrentIndex(1);
    }
};

TEST_F(PicBuilderForm, EachModeEnablesItsInputsAndChecksThem) {
    TvxPMPicBuilderForm form(nullptr, *m_project);
    // One entry for each division mode, in the order of the PICBUILDER_MODE constants.
    ASSERT_EQ(form.CBParts->count(), 5);
    EXPECT_EQ(form.CBAuflRes->currentText(), "0.2");
    EXPECT_EQ(form.CBAuflX->currentText(), "256");
    EXPECT_TRUE(form.BOK->isEnabled()) << "one tile per sector at 0.2 needs nothing typed";
    fill(form);
    // Each case spoils one input. Where the mode does not use that input OK stays enabled, as with
    // "0" for a count in mode 0 or "abc" in mode 2. The area cases hit both sides of the rule: a
    // maximum of 1000 equals the minimum and gives no width, 1999 lies below the minimum of 2000.
    struct TCase {
        int32_t mode;
        bool counts, sizes, area;
        QLineEdit* TvxPMPicBuilderForm::*edit; // an input made invalid
        const char* text;
        bool valid; // with it
    } cases[] = {
        {0, false, false, false, &TvxPMPicBuilderForm::SPartsNX, "0", true},
        {1, true, false, false, &TvxPMPicBuilderForm::SPartsNX, "0", false},
        {1, true, false, false, &TvxPMPicBuilderForm::SPartsNY, "1.5", false},
        {2, false, true, false, &TvxPMPicBuilderForm::SPartsBX, "0,5", false},
        {2, false, true, false, &TvxPMPicBuilderForm::SPartsNX, "abc", true},
        {3, true, false, true, &TvxPMPicBuilderForm::SAreaMaxX, "1000", false},
        {3, true, false, true, &TvxPMPicBuilderForm::SPartsNY, "", false},
        {4, false, true, true, &TvxPMPicBuilderForm::SAreaMaxY, "1999", false},
        {4, false, true, true, &TvxPMPicBuilderForm::SPartsBY, "abc", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // One form serves all cases, so this also repairs the input the previous case spoiled.
        fill(form);
        form.CBParts->setCurrentIndex(c.mode);
        EXPECT_EQ(form.SPartsNX->isEnabled(), c.counts);
        EXPECT_EQ(form.STPartsN->isEnabled(), c.counts);
        EXPECT_EQ(form.SPartsBY->isEnabled(), c.sizes);
        EXPECT_EQ(form.STPartsB->isEnabled(), c.sizes);
        EXPECT_EQ(form.SAreaMaxY->isEnabled(), c.area);
        EXPECT_EQ(form.STAreaMin->isEnabled(), c.area);
        EXPECT_TRUE(form.BOK->isEnabled()) << "valid input";
        (form.*c.edit)->setText(c.text);
        // setText emits textChanged, whose handler runs at once, so OK is already up to date here.
        EXPECT_EQ(form.BOK->isEnabled(), c.valid) << c.text;
    }
    fill(form);
    // Clears the selection, which the file format list cannot reach by typing.
    form.CBFormat->setCurrentIndex(-1);
    EXPECT_FALSE(form.BOK->isEnabled()) << "no file format";
}

TEST_F(PicBuilderForm, TheResolutionIsAPixelLengthOrPixelCounts) {
    TvxPMPicBuilderForm form(nullptr, *m_project);
    fill(form);
    // The first entries have a special meaning, and their wording comes from the resources, so it
    // is read from the form rather than written out.
    const QString counts = form.CBAuflRes->itemText(0);
    const QString notGiven = form.CBAuflX->itemText(0);
    // With a pixel length the counts are ignored, even "abc". With the first entry one count may
    // be left out, but not both. The length "0.001" is invalid because the limit must be exceeded.
    struct TCase {
        QString res, x, y;
        bool countsEnabled, valid;
    } cases[] = {
        {"0,5", "256", "256", false, true},     {"0.5", "abc", "abc", false, true},
        {"0.0005", "256", "256", false, false}, {"0.001", "256", "256", false, false},
        {"abc", "256", "256", false, false},    {counts, "256", notGiven, true, true},
        {counts, notGiven, "100", true, true},  {counts, notGiven, notGiven, true, false},
        {counts, "abc", "256", true, false},    {counts, "-5", "256", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.res.toStdString() + " " + c.x.toStdString() + " " + c.y.toStdString());
        form.CBAuflX->setEditText(c.x);
        form.CBAuflY->setEditText(c.y);
        form.CBAuflRes->setEditText(c.res);
        EXPECT_EQ(form.CBAuflX->isEnabled(), c.countsEnabled);
        EXPECT_EQ(form.CBAuflY->isEnabled(), c.countsEnabled);
        // The button shows what the change handlers left behind, while isValid works the answer
        // out afresh; the two have to agree.
        EXPECT_EQ(form.BOK->isEnabled(), c.valid);
        EXPECT_EQ(form.isValid(), c.valid);
    }
}

// OK hands the typed values to the builder's operation of the chosen mode on the job's
// thread, shows the progress meanwhile and closes the dialog with OK.
TEST_F(PicBuilderForm, OkRunsTheChosenOperationWithTheTypedValues) {
    struct TCase {
        int32_t mode;
        const char* res; // the pixel length typed, or null for pixel counts
        // Null picks the list's first entry, which reaches the builder as 0 pixels. No case sets
        // the y box, so the expected y count is its default of 256.
        const char* x;
        const char* output;
        // The builder gets the inverse of the typed length: "0,25" becomes 4 and "2" becomes 0.5.
        const char* resolution;
        const char* operation;
    } cases[] = {
        {0, "0.5", "256", "/tmp/tiles/out 2 0", "resolution 2", "sectors"},
        {1, "0,25", "256", "/tmp/tiles/out 2 0", "resolution 4", "counts 2 3"},
        {2, nullptr, "512", "/tmp/tiles/out 2 0", "pixels 512 256", "sizes 100 50.5"},
        {3, nullptr, nullptr, "/tmp/tiles/out 2 0", "pixels 0 256",
         "area counts 1000, 2000 1100, 2100.5 2 3"},
        {4, "2", "256", "/tmp/tiles/out 2 0", "resolution 0.5",
         "area sizes 1000, 2000 1100, 2100.5 100 50.5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        TRecorded recorded;
        // Set by the timer on the main thread and read by the generator on the job's thread, hence
        // atomic. Like recorded, it is declared before the form and so outlives it.
        std::atomic<bool> shown{false};
        TvxPMPicBuilderForm form(nullptr, *m_project);
        // Has to be replaced before OK is pressed, since run calls the maker from within its job.
        form.setGeneratorMaker([&](TvxPMPicBuilderGenerator::TProgress Aprogress) {
            return std::make_unique<TRecordingGenerator>(*m_project, std::move(Aprogress), recorded, shown);
        });
        fill(form);
        form.CBParts->setCurrentIndex(c.mode);
        form.CBAuflRes->setEditText(c.res ? QString(c.res) : form.CBAuflRes->itemText(0));
        form.CBAuflX->setEditText(c.x ? QString(c.x) : form.CBAuflX->itemText(0));
        QTimer watch;
        // Fires inside the dialog's event loops, including the one in run. If run blocked the main
        // thread, the flag would never be set and the generator would wait out its five seconds.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (form.Progress->isVisible() && form.Progress->progress() == 50)
                shown = true;
        });
        watch.start(2);
        // The first function presses OK in the open dialog; exec in the second returns once the
        // run has succeeded and closed it.
        uitest::answerModal<TvxPMPicBuilderForm>(
            [](TvxPMPicBuilderForm& Aform) {
                ASSERT_TRUE(Aform.BOK->isEnabled());
                Aform.BOK->event();
            },
            [&] { EXPECT_EQ(form.exec(), DIALOG_OK); });
        EXPECT_TRUE(shown) << "the bar showed the builder's progress";
        EXPECT_EQ(recorded.output, c.output);
        EXPECT_EQ(recorded.resolution, c.resolution);
        EXPECT_EQ(recorded.operation, c.operation);
    }
}

// Tiles that cannot be written keep the dialog open, saying how many failed.
TEST_F(PicBuilderForm, FailedTilesAreCountedAndTheDialogStays) {
    // The area holds no pictures, so without an overlay there would be no tile to write and none
    // to fail.
    registerTextureOverlay([](TvxPMProject&) { return std::make_unique<TLineOverlay>(); });
    TvxPMPicBuilderForm form(nullptr, *m_project);
    fill(form);
    form.CBParts->setCurrentIndex(PICBUILDER_MODE_AREA_COUNTS);
    // With the 2 that fill typed for x this makes 2 by 1 tiles, hence the two failures expected
    // below.
    form.SPartsNY->setText("1");
    // The test does not create this folder, so writing each tile fails.
    form.Sfilename->setText(QString::fromStdString(m_dir.file("missing/out")));
    form.show();
    // A known start value, so that the check below would notice the dialog being closed with OK.
    form.setResult(0);
    // Returns only after the run has ended, because run waits in its own event loop; the results
    // can be checked straight away.
    form.BOK->event();
    // The registration is global. It is undone before the checks, as a failing ASSERT would leave
    // the test early and pass the overlay on to later tests.
    registerTextureOverlay(nullptr);
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(form.STResult->isVisible());
    EXPECT_EQ(form.STResult->text().toStdString(), resourceText("IDS_FvxPMPB_Failed", {"2"}));
    // The run has given the controls back and the unchanged input is still valid, so OK can be
    // pressed again.
    EXPECT_TRUE(form.BOK->isEnabled());
    EXPECT_FALSE(form.Progress->isVisible());
    // One error line for each failed tile.
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR).size(), 2u);
}

} // namespace
