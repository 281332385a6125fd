/*
 * Runs the new-buildings dialog against files written to the test directory and checks what
 * arrives in a building group, in the form-state file and in the process log. Small helpers build
 * square buildings as POL cards, quote file lists for the file control and count loading messages.
 * Settings dialogs that open during a run are answered by functions handed to the modal helpers,
 * in the order in which the files are read. The last two tests reach further: one asks the format
 * registry for the imports that the dialog names, the other compares the layout of five building
 * dialogs.
 */
#include "buildings_trees/forms/UvxPMBuildingsNewForm.h"

#include <gtest/gtest.h>

#include "BuildingsTestSupport.h"
#include "DialogTestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/forms/UvxPMBuildingsGrpPropertyForm.h"
#include "buildings_trees/forms/UvxPMBuildingsMetaForm.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyPolyPOLForm.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "resources/UFormatRegistry.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace vx;

namespace {

using BuildingsNewForm = test::TDialogTest;

// A closed square of side 10 at (Ax, Ay).
test::TCard square(int32_t Acode, double Ax, double Ay) {
    // The first point is repeated at the end to close the ring: square(2, 20, 0) runs through
    // (20,0), (30,0), (30,10), (20,10) and back to (20,0).
    return {Acode, {{Ax, Ay, 0}, {Ax + 10, Ay, 0}, {Ax + 10, Ay + 10, 0}, {Ax, Ay + 10, 0}, {Ax, Ay, 0}}};
}

// The files of Afiles as the file control takes several.
std::string fileList(const std::vector<std::string>& Afiles) {
    // Every name is quoted and a semicolon stands between names, so a.pol and b.pol become
    // "a.pol";"b.pol". An empty vector gives an empty text.
    std::string list;
    for (const std::string& file : Afiles)
        list += (list.empty() ? "\"" : ";\"") + file + "\"";
    return list;
}

// The "Loading" messages of the process log that name Afile.
size_t loadMessages(test::TEngineLogScope& Alog, const std::string& Afile) {
    // Both texts only have to occur somewhere in the line, so a bare file name also finds a
    // message that carries a path. Names counted in one test must therefore not be contained in
    // each other.
    const std::vector<std::string> messages = Alog.lines(PROCESSLOG_MESSAGE);
    return static_cast<size_t>(
        std::count_if(messages.begin(), messages.end(), [&Afile](const std::string& Aline) {
            return Aline.find("Loading") != std::string::npos && Aline.find(Afile) != std::string::npos;
        }));
}

TEST_F(BuildingsNewForm, EachFormatShowsItsControls) {
    TvxPMBuildingsNewForm form(nullptr);
    // The rows stand in the order of the dialog's list, since the loop below uses the row number
    // as the list index.
    const struct {
        int32_t format;
        const char* caption;
        const char* filter; // null: no file control
    } cases[] = {
        {BUILDINGS_FORMAT_GROUP, "Building group", nullptr},
        {BUILDINGS_FORMAT_POL, "Buildings, POL polygon file", "*.pol"},
        {BUILDINGS_FORMAT_CONSTRUCT, "Buildings, drawn", nullptr},
        {BUILDINGS_FORMAT_CITYGML, "3-D buildings, CityGML file", "*.gml;*.xml"},
        {BUILDINGS_FORMAT_BFX, "3-D buildings, BFX file", "*.bfx"},
    };
    // These two stop the test on a wrong size, because the loop indexes the formats and the list
    // by row.
    ASSERT_EQ(form.formats().size(), std::size(cases));
    ASSERT_EQ(form.CBformat->count(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(form.CBformat->currentIndex(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(form.formats()[i].formatid, c.format);
        EXPECT_EQ(form.formats()[i].itemindex, static_cast<int32_t>(i));
        EXPECT_EQ(form.CBformat->itemText(static_cast<int>(i)).toStdString(), c.caption);
        form.CBformat->setCurrentIndex(static_cast<int>(i));
        const bool load = c.filter != nullptr;
        EXPECT_EQ(form.formats()[i].load, load);
        // isHidden() is asked instead of isVisible() because the form is never shown: children of
        // an unshown window are not visible, whatever was set on them.
        EXPECT_EQ(!form.Ffile->isHidden(), load);
        if (load) {
            EXPECT_EQ(form.Ffile->FileFilterStr(), c.filter);
        }
        EXPECT_EQ(!form.STname->isHidden(), !load);
        EXPECT_EQ(!form.Sname->isHidden(), !load);
        EXPECT_TRUE(form.BOK->isEnabled());
    }
    // Index -1 clears the selection, so no format is chosen and OK has to go grey.
    form.CBformat->setCurrentIndex(-1);
    EXPECT_FALSE(form.BOK->isEnabled());
    EXPECT_EQ(form.windowTitle().toStdString(), "New buildings");
}

// Format, name and files come back from the form-state file, which xmllint reads.
TEST_F(BuildingsNewForm, TheFormStateKeepsFormatNameAndFiles) {
    const std::string file = m_dir.file("dlgparam.xml");
    {
        // Three forms follow one another on the same state file. Each one writes it when it is
        // destroyed, so each must be gone before the file is read or changed.
        TvxPMBuildingsNewForm form(nullptr);
        form.CBformat->setCurrentIndex(2);
        form.Sname->setText("Old town");
        // The drawn list chosen above hides the file control, yet its file name must be stored
        // too.
        form.Ffile->SetFileName(m_dir.file("a.pol"));
    }
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string element = "//form[@name='vxPMBuildingsNewForm']";
    EXPECT_EQ(test::xmlXPath(file, "string(" + element + "/control[@name='CBformat']/@index)"), "2");
    EXPECT_EQ(test::xmlXPath(file, "string(" + element + "/control[@name='Sname']/@text)"), "Old town");
    // Any value will do here; it only shows that the window position was written along with the
    // controls.
    EXPECT_NE(test::xmlXPath(file, "string(" + element + "/@left)"), "");
    {
        TvxPMBuildingsNewForm form(nullptr);
        EXPECT_EQ(form.CBformat->currentIndex(), 2);
        EXPECT_EQ(form.Sname->text().toStdString(), "Old town");
        // The absolute path that was set comes back in its relative form.
        EXPECT_EQ(form.Ffile->FileName(), getRelativeFileName(m_dir.file("a.pol")));
        EXPECT_TRUE(form.Ffile->isHidden());
        // Leaves index 4, the last entry, in the file when this form closes, as the text to be
        // replaced below.
        form.CBformat->setCurrentIndex(4);
    }
    // An index beyond the list is held to its last entry.
    std::string stored = test::readFile(file);
    // The nine characters are the whole attribute index="4". If the text were missing, find()
    // would give npos and replace() would throw, so the test cannot pass on an unchanged file.
    stored.replace(stored.find("index=\"4\""), 9, "index=\"9\"");
    m_dir.write("dlgparam.xml", stored);
    TvxPMBuildingsNewForm form(nullptr);
    EXPECT_EQ(form.CBformat->currentIndex(), 4);
}

TEST_F(BuildingsNewForm, AGroupOrDrawnListTakesTheNameOrTheDefault) {
    // Index 0 is the building group and index 2 the drawn list; each is tried with a typed name
    // and with an empty field, which must give the default name.
    const struct {
        int index;
        const char* typed;
        const char* name;
        bool group;
    } cases[] = {
        {0, "East", "East", true},
        {0, "", "Buildings", true},
        {2, "Street", "Street", false},
        {2, "", "Drawn buildings", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TvxPMBuildingsGroup group(nullptr, "Root");
        // A new form restores what the previous case stored, so index and name are both set again.
        // Without the empty setText() the second case would still hold "East".
        TvxPMBuildingsNewForm form(nullptr);
        form.CBformat->setCurrentIndex(c.index);
        form.Sname->setText(c.typed);
        EXPECT_FALSE(form.generateNewBuildings(group)); // nothing in it yet
        ASSERT_EQ(group.getBuildingsCount(), 1);
        // Children of a group are counted from 1.
        TvxPMBuildingInterface* created = group.getBuildings(1);
        EXPECT_EQ(created->getName(), c.name);
        EXPECT_EQ(created->getOwner(), &group);
        EXPECT_EQ(dynamic_cast<TvxPMBuildingsGroup*>(created) != nullptr, c.group);
        EXPECT_EQ(dynamic_cast<TvxPMBuildingsPolyConstruct*>(created) != nullptr, !c.group);
        EXPECT_TRUE(group.getChanged());
    }
    // Nothing was read from a file, so no case may leave a loading message.
    EXPECT_TRUE(m_log.lines(PROCESSLOG_MESSAGE).empty());
}

// Each POL file is read with the settings its dialog gave; a cancelled dialog skips its file.
TEST_F(BuildingsNewForm, ThreePOLFilesWithTheSecondCancelledGiveTwoImports) {
    // The files hold two, one and one buildings, so the counts also tell which of the files was
    // taken.
    const std::vector<std::string> files = {
        m_dir.write("first.pol", test::cardText({square(1, 0, 0), square(2, 20, 0)})),
        m_dir.write("second.pol", test::cardText({square(3, 0, 40)})),
        m_dir.write("third.pol", test::cardText({square(4, 0, 80)})),
    };
    TvxPMBuildingsGroup group(nullptr, "Root");
    TvxPMBuildingsNewForm form(nullptr);
    form.CBformat->setCurrentIndex(1);
    form.Ffile->SetFileName(fileList(files));
    ASSERT_EQ(form.Ffile->getFileNamesList().size(), 3u);
    // Makes the answer to one settings dialog: it switches the eaves height on, types the value
    // and presses OK or Cancel.
    const auto answer = [](const char* AeavesHeight, bool Aok) {
        return [AeavesHeight, Aok](TvxPMBuildingsPropertyPolyPOLForm& Asettings) {
            Asettings.CBhgtowTL->setChecked(true);
            Asettings.ShgtTL->setText(AeavesHeight);
            (Aok ? Asettings.BOK : Asettings.BCancel)->event();
        };
    };
    bool added = false;
    // Answers are used in file order, so the cancelled one meets second.pol. Its 9 must not turn
    // up in any import.
    uitest::answerModals<TvxPMBuildingsPropertyPolyPOLForm>(
        {answer("4.5", true), answer("9", false), answer("7,25", true)},
        [&] { added = form.generateNewBuildings(group); });
    EXPECT_TRUE(added);
    ASSERT_EQ(group.getBuildingsCount(), 2);
    // The third file was answered with a decimal comma, and "7,25" has to be read as 7.25.
    const struct {
        const char* file;
        int32_t buildings;
        double eaves;
    } expected[] = {{"first.pol", 2, 4.5}, {"third.pol", 1, 7.25}};
    for (int32_t i = 1; i <= 2; ++i) {
        // The group counts from 1 and the array from 0.
        const auto& e = expected[i - 1];
        SCOPED_TRACE(e.file);
        auto* import = dynamic_cast<TvxPMBuildingsPolyImportPOL*>(group.getBuildings(i));
        ASSERT_NE(import, nullptr);
        EXPECT_NE(import->getFilename().find(e.file), std::string::npos);
        EXPECT_EQ(import->getBuildingCount(), e.buildings);
        EXPECT_DOUBLE_EQ(import->getHgtTL(), e.eaves);
        EXPECT_EQ(import->getOwner(), &group);
        EXPECT_EQ(loadMessages(m_log, e.file), 1u);
    }
    // The message is written only after an import is found to hold data, so a cancelled file
    // leaves none.
    EXPECT_EQ(loadMessages(m_log, "second.pol"), 0u);
}

// A file that yields no buildings adds nothing and leaves no message; the 3-D formats read
// their files without asking.
TEST_F(BuildingsNewForm, OnlyFilesWithBuildingsBecomeImports) {
    // The script gets the test directory as its argument; the CityGML case below reads city.gml
    // from there and expects five buildings.
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/buildings/make_citygml.py") + " " +
                     m_dir.path());
    // A single building whose ground is a square of side 10, given by four corners without
    // repeating the first.
    const std::string bfx = m_dir.write(
        "city.bfx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bfx version=\"1\" epsg=\"25832\">"
                    "<building uniqueId=\"{6F1C0000-0000-0000-0000-000000000001}\"><ground><outer>"
                    "500010 5700010 0 500020 5700010 0 500020 5700020 0 500010 5700020 0"
                    "</outer></ground></building></bfx>\n");
    // The CityGML case has its useless file last and the BFX case has it first, so a failure is
    // seen neither to remove an import already added nor to stop the files after it.
    const struct {
        int index;
        std::vector<std::string> files;
        std::vector<int32_t> buildings; // per import added
    } cases[] = {
        {1, {m_dir.write("empty.pol", "")}, {}},
        {3, {m_dir.file("city.gml"), m_dir.write("plain.gml", "<?xml version=\"1.0\"?><a/>")}, {5}},
        {4, {m_dir.file("missing.bfx"), bfx}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.front());
        TvxPMBuildingsGroup group(nullptr, "Root");
        TvxPMBuildingsNewForm form(nullptr);
        form.CBformat->setCurrentIndex(c.index);
        form.Ffile->SetFileName(fileList(c.files));
        bool added = false;
        // Only the POL format opens a settings dialog. It is accepted here, so it is the empty
        // file and not a cancel that leaves the group without an import.
        if (c.index == 1)
            uitest::answerModal<TvxPMBuildingsPropertyPolyPOLForm>(
                [](TvxPMBuildingsPropertyPolyPOLForm& Asettings) { Asettings.BOK->event(); },
                [&] { added = form.generateNewBuildings(group); });
        else
            added = form.generateNewBuildings(group);
        EXPECT_EQ(added, !c.buildings.empty());
        ASSERT_EQ(group.getBuildingsCount(), static_cast<int32_t>(c.buildings.size()));
        for (size_t i = 0; i < c.buildings.size(); ++i) {
            // The POL case expects no imports and never enters this loop, so the cast to the 3-D
            // import class fits whatever is checked here.
            auto* import =
                dynamic_cast<TvxPMBuildings3DImport*>(group.getBuildings(static_cast<int32_t>(i + 1)));
            ASSERT_NE(import, nullptr);
            EXPECT_EQ(import->getBuildingCount(), c.buildings[i]);
            // Both 3-D formats share the base class checked above; this tells them apart.
            EXPECT_EQ(dynamic_cast<TvxPMBuildingsBFX*>(import) != nullptr, c.index == 4);
        }
        for (const std::string& file : c.files) {
            // No case adds more than one import, so comparing with the first child is enough to
            // know whether this file was kept.
            const bool kept = group.getBuildingsCount() > 0 &&
                              dynamic_cast<TvxPMBuildings3DImport*>(group.getBuildings(1))->getFilename() ==
                                  getRelativeFileName(file);
            // The log covers all three cases, which is why the bare file names differ from case to
            // case.
            EXPECT_EQ(loadMessages(m_log, file.substr(file.rfind('/') + 1)), kept ? 1u : 0u) << file;
        }
    }
}

// Each format that reads files names its import in the format registry, which makes an
// import of the format's class and asks for its settings before it reads; a refusal leaves none.
TEST_F(BuildingsNewForm, EveryFileFormatNamesTheImportOfItsKind) {
    // One entry per format that reads files. A further such format without an entry here makes
    // at() throw, so the table has to grow with the dialog's list.
    const std::map<int32_t, std::string> classes = {{BUILDINGS_FORMAT_POL, "TvxPMBuildingsPolyImportPOL"},
                                                    {BUILDINGS_FORMAT_CITYGML, "TvxPMBuildingsCityGML"},
                                                    {BUILDINGS_FORMAT_BFX, "TvxPMBuildingsBFX"}};
    TvxPMBuildingsNewForm form(nullptr);
    size_t files = 0;
    for (const TvxPMBuildingsNewFormat& format : form.formats()) {
        SCOPED_TRACE(format.formatid);
        if (!format.load) {
            EXPECT_STREQ(format.importer, "");
            continue;
        }
        const std::optional<TFormatReader> importer =
            TFormatRegistry::instance().named(format.importer, TFormatKind::buildings);
        ASSERT_TRUE(importer) << format.importer;
        std::string asked;
        // The file need not exist: the callback refuses before anything is read, and it notes the
        // class of the import it was offered. If it were never called, asked would stay empty and
        // the comparison below would fail.
        EXPECT_EQ(std::get<TBuildingsImportFactory>(importer->read)("missing.file", nullptr,
                                                                    [&](TvxPMBuildingInterface& Aimport) {
                                                                        asked = Aimport.className();
                                                                        return false;
                                                                    }),
                  nullptr);
        EXPECT_EQ(asked, classes.at(format.formatid));
        ++files;
    }
    // Shows that every class in the table was reached, not just that the formats found were right.
    EXPECT_EQ(files, classes.size());
}

// Each building dialog enlarged well beyond its natural size paints its controls where they
// were, at the top, and its buttons as far from the bottom as before: the room it gained
// stays empty between them instead of spreading the rows apart.
TEST_F(BuildingsNewForm, EveryBuildingDialogGrownKeepsControlsAtTheTopAndButtonsAtTheBottom) {
    // The table holds functions instead of forms, so each dialog is created inside the loop and
    // destroyed before the next one.
    const std::pair<const char*, std::function<std::unique_ptr<TFormIni>()>> dialogs[] = {
        {"new buildings", [] { return std::make_unique<TvxPMBuildingsNewForm>(nullptr); }},
        {"name", [] { return std::make_unique<TvxPMBuildingsGrpPropertyForm>(nullptr); }},
        {"texturing", [] { return std::make_unique<TvxPMBuildingsPropertyForm>(nullptr); }},
        {"POL import", [] { return std::make_unique<TvxPMBuildingsPropertyPolyPOLForm>(nullptr); }},
        {"link", [] { return std::make_unique<TvxPMBuildingsMetaForm>(nullptr); }},
    };
    // Has to exceed the natural height of every dialog listed, or the range of rows scanned below
    // would be empty.
    constexpr int GROWN = 700;
    for (const auto& [what, create] : dialogs) {
        SCOPED_TRACE(what);
        const std::unique_ptr<TFormIni> form = create();
        const QWidget* ok = form->findChild<TButtonOwn*>("BOK");
        ASSERT_NE(ok, nullptr);
        form->resize(form->sizeHint());
        // The window is shown and its events are handled so that the layout has placed the
        // controls before they are measured.
        form->show();
        QCoreApplication::processEvents();
        // Say a dialog is 200 high with OK at 160: the band is 40, so at a height of 700 OK
        // belongs at 660 and rows 160 to 659 must be empty.
        const int natural = form->height();
        // The band at the bottom that holds the buttons.
        const int band = natural - ok->geometry().top();
        form->resize(900, GROWN);
        QCoreApplication::processEvents();
        EXPECT_EQ(GROWN - ok->geometry().top(), band);
        const QImage image = form->grab().toImage();
        // Ensures one image row per widget row; on a scaled screen the coordinates used below
        // would not fit the image.
        ASSERT_EQ(image.height(), GROWN);
        // The dialog's background, as its left margin shows it.
        const QRgb back = image.pixel(4, GROWN / 2);
        // Rows between the controls' natural place and the buttons' band show only the
        // dialog's background (a frame's two pixels at either side left out).
        int painted = 0;
        // The scan starts where the button band began at natural size. Rows that had spread apart
        // or buttons left behind would paint into this range.
        for (int y = natural - band; y < GROWN - band; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                painted += image.pixel(x, y) != back ? 1 : 0;
        EXPECT_EQ(painted, 0);
        form->hide();
    }
}

} // namespace
