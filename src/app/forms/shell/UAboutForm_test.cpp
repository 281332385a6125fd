/*
 * Tests the About window against the resource texts, the version functions, the git repository and
 * the stored form state. The fixture answers logo requests with plain coloured pictures, so the
 * logo in use can be told from a single pixel of the painted band. Each test builds its own form,
 * and the constructor and destructor do the loading and saving under test.
 */
#include "app/forms/shell/UAboutForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "core/UVersion.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <regex>

using namespace vx;

namespace {

// Gives every logo asked for as a picture of its own colour and records the names.
class TLogoServices final : public test::TTextTableUiServices {
public:
    std::vector<std::string> asked;
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        asked.push_back(Aname);
        Abitmap = QImage(60, 20, QImage::Format_RGB32);
        // Two clearly different colours, so that a pixel shows which of the two names was asked
        // for.
        Abitmap.fill(Aname == ABOUT_LOGO_DARK ? QColor(200, 30, 40) : QColor(20, 160, 60));
        return true;
    }
};

class AboutFormTest : public test::TDialogTest {
protected:
    TLogoServices m_logos;
    // Declared after m_logos and therefore destroyed before it, so it never holds a pointer to
    // services that are gone.
    uitest::TScopedUiServices m_scopedLogos{&m_logos};
    // schemeDark is shared by the whole process; the destructor puts it back so that a test which
    // switches it does not affect the next one.
    bool m_previousScheme = schemeDark;
    ~AboutFormTest() override { schemeDark = m_previousScheme; }

    static QStringList lines(const QPlainTextEdit& Amemo) { return Amemo.toPlainText().split('\n'); }

    // Reads one attribute of the About form's entry by XPath. An attribute that does not exist
    // gives an empty string rather than an error.
    std::string stateOf(const char* Aattribute) {
        std::string value = test::runCommand(
            "xmllint --xpath " +
            test::shellQuote(std::string("string(//form[@name='About']/@") + Aattribute + ")") + " " +
            test::shellQuote(m_dir.file("dlgparam.xml")));
        // Drops the line end xmllint prints. If the output is nothing but line ends,
        // find_last_not_of() gives npos, npos + 1 wraps to 0 and the value becomes empty.
        value.erase(value.find_last_not_of('\n') + 1);
        return value;
    }
};

TEST_F(AboutFormTest, ShowsTheFullVersionAndTheRevisionItWasBuiltFrom) {
    TAboutForm form(nullptr);
    const QStringList build = lines(*form.MBuild);
    ASSERT_EQ(build.size(), 2);
    EXPECT_EQ(build[0].toStdString(), "VireoModel " + programVersion(false));
    // Four parts where the window captions show three.
    const std::string full = programVersion(false);
    EXPECT_TRUE(std::regex_match(full, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << full;
    // rfind() with position 0 is a starts-with test. The added dot keeps a short version 1.2.3
    // from matching a full 1.2.30.4.
    EXPECT_EQ(full.rfind(programVersion(true) + ".", 0), 0u) << full;
    // The whole hash of the commit the program was built from: git names that commit by it.
    const std::string id = build[1].toStdString();
    EXPECT_EQ(id, programBuildId());
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{40}"))) << id;
    EXPECT_EQ(
        test::runCommand("git -C " + test::shellQuote(VX_SOURCE_DIR) + " rev-parse " + id + "^{commit}"),
        id + "\n");
}

TEST_F(AboutFormTest, ShowsTheProgramTextsOnTheFormsColour) {
    TAboutForm form(nullptr);
    EXPECT_EQ(form.windowTitle().toStdString(), resourceText("IDS_FAbout_C"));
    EXPECT_EQ(form.MAbout->toPlainText().toStdString(), resourceText(TEXT_ABOUT));
    EXPECT_EQ(form.MComponents->toPlainText().toStdString(), resourceText(TEXT_ABOUT_COMPONENTS));
    EXPECT_EQ(form.MCopyright->toPlainText().toStdString(), resourceText(TEXT_ABOUT_COPYRIGHT));
    EXPECT_NE(resourceText(TEXT_ABOUT_COMPONENTS).find('\n'), std::string::npos);
    for (QPlainTextEdit* memo : {form.MBuild, form.MAbout, form.MComponents, form.MCopyright}) {
        EXPECT_TRUE(memo->isReadOnly()) << memo->objectName().toStdString();
        EXPECT_EQ(fromQColor(memo->palette().color(QPalette::Base)), form.Color());
        EXPECT_EQ(fromQColor(memo->palette().color(QPalette::Text)), schemeText);
    }
}

TEST_F(AboutFormTest, TheLogoFollowsTheColourSchemeAndIsPaintedInTheMiddleOfItsBand) {
    for (const bool dark : {true, false}) {
        // Set before the form is built, because the constructor chooses the logo.
        schemeDark = dark;
        m_logos.asked.clear();
        TAboutForm form(nullptr);
        // Replaces whatever size the constructor loaded, so both rounds measure the same window.
        form.resize(541, 488);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(m_logos.asked, std::vector<std::string>{dark ? ABOUT_LOGO_DARK : ABOUT_LOGO_LIGHT});
        const QImage band = uitest::grabbed(*form.PLogo);
        const QColor logo = dark ? QColor(200, 30, 40) : QColor(20, 160, 60);
        EXPECT_EQ(band.pixelColor(band.width() / 2, band.height() / 2), logo) << dark;
        // 60 pixels wide, centred: the band's colour shows beside it.
        EXPECT_EQ(band.pixelColor(band.width() / 2 + 29, band.height() / 2), logo) << dark;
        // The logo reaches 30 pixels to each side of the middle, so 40 is 10 pixels past its edge.
        EXPECT_NE(band.pixelColor(band.width() / 2 + 40, band.height() / 2), logo) << dark;
    }
}

TEST_F(AboutFormTest, KeepsItsPlaceAndSizeInTheFormStateFile) {
    {
        // The inner block ends the form's life, and its destructor writes the state that the lines
        // below read.
        TAboutForm form(nullptr);
        form.setGeometry(120, 90, 600, 500);
    }
    EXPECT_EQ(stateOf("width"), "600");
    EXPECT_EQ(stateOf("height"), "500");
    TAboutForm again(nullptr);
    EXPECT_EQ(again.size(), QSize(600, 500));
}

} // namespace
