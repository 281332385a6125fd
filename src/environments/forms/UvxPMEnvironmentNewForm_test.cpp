/*
 * Drives the dialog that adds environments from choosing a format to the environments found in the
 * project afterwards. A scripted file service replaces the system's file dialog, and small shape
 * and ADV files are written for the imports to read. The fixture installs that service and gives
 * the project one rule that accepts every shape. runDialog then plays a whole session, and the
 * tests compare the project tree and the process log with what the chosen format should give.
 */
#include "environments/forms/UvxPMEnvironmentNewForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "ShapeImportTestSupport.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>
#include <regex>
#include <sstream>

using namespace vx;

namespace {

// Answers every file request with the files set here and keeps the filters it was shown.
class TScriptedFiles final : public TCommonDialogServiceInterface {
public:
    // Must be set before the browse button is clicked; left empty, it makes the request answer
    // like a cancelled dialog.
    std::vector<std::string> files;
    std::vector<std::string> filters;
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        filters.push_back(Arequest.filter);
        Afiles = files;
        return !files.empty();
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// A square of side 10 at (x, y) in the project's system as an ADV object of a kind.
std::string advObject(const std::string& Atype, const std::string& Aid, double Ax, double Ay) {
    // The arguments are offsets from a fixed origin: (20, 0) spans x from 500020 to 500030 and y
    // from 5600000 to 5600010. The ring below lists five points, because a closed polygon repeats
    // its first corner.
    const std::string x0 = std::to_string(500000 + Ax), y0 = std::to_string(5600000 + Ay);
    const std::string x1 = std::to_string(500010 + Ax), y1 = std::to_string(5600010 + Ay);
    return "<gml:featureMember><adv:" + Atype + " gml:id=\"" + Aid + "\"><adv:nutzung>" + Atype +
           "</adv:nutzung><adv:position><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>" + x0 + " " +
           y0 + " " + x1 + " " + y0 + " " + x1 + " " + y1 + " " + x0 + " " + y1 + " " + x0 + " " + y0 +
           "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></adv:position></adv:" + Atype +
           "></gml:featureMember>\n";
}

// Declares the adv and gml prefixes that advObject uses; without them its fragments would not be
// well-formed for a namespace-aware reader.
std::string advFile(const std::string& Aobjects) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<adv:Auszug xmlns:adv=\"urn:adv\" "
           "xmlns:gml=\"http://www.opengis.net/gml/3.2\">\n" +
           Aobjects + "</adv:Auszug>\n";
}

// Left open inside the feature list: shapeFile appends the features and closes both brackets.
const char* const FIELDS = R"J({"type": "wkbPolygon", "fields": [["nutzung", "string"]], "features": [)J";

class EnvironmentNewForm : public test::TDialogTest {
protected:
    TScriptedFiles m_files;
    // Declared after m_files, whose address it takes, so it is destroyed before the service it
    // refers to.
    uitest::TScopedCommonDialogService m_installedFiles{&m_files};

    EnvironmentNewForm() {
        test::inProjectSystem(m_project->getSourceDefTransform());
        // Every shape goes to one child, so a readable shape file gives data.
        auto style = std::make_unique<TvxPMEnvironmentPropertyGroup>("Alles");
        // The plain pointer is taken before ownership moves, since the rule below refers to the
        // same group.
        TvxPMEnvironmentPropertyGroup* group = style.get();
        environments().getGroupProperties().addGroup(std::move(style));
        environments().getRules().addRule(test::makeRule("Alles", {}, group));
    }

    TvxPMEnvironments& environments() { return *projectEnvironments(); }
    TvxPMEnvironmentGroup& root() { return environments().getRoot(); }

    // Places the squares in a row with gaps of 10: two of them span x from 0 to 10 and from 20 to
    // 30. Each carries "Wald" in its one field, and the number of squares is the number of
    // polygons an import should find.
    std::string shapeFile(const std::string& Aname, int Asquares) {
        std::string shapes = FIELDS;
        for (int i = 0; i < Asquares; ++i) {
            const std::string x0 = std::to_string(20 * i), x1 = std::to_string(20 * i + 10);
            shapes += std::string(i > 0 ? "," : "") + "[\"POLYGON((" + x0 + " 0," + x1 + " 0," + x1 + " 10," +
                      x0 + " 10," + x0 + " 0))\", \"Wald\"]";
        }
        return test::writeShapeFile(m_dir, Aname, shapes + "]}");
    }

    // Looks the entry up by format number, so the tests do not depend on the list order; -1 would
    // leave the list without a selection.
    int indexOf(int32_t Aformat, const TvxPMEnvironmentNewForm& Aform) {
        for (const TvxPMEnvironmentNewFormat& format : Aform.formats())
            if (format.formatid == Aformat)
                return format.itemindex;
        return -1;
    }

    // Runs the dialog as the main window's command does: the user picks the format, chooses
    // the files through the browse button or types a name, and confirms.
    bool runDialog(int32_t Aformat, const std::vector<std::string>& Afiles, const std::string& Aname,
                   TvxPMEnvironmentInterface* Aowner) {
        m_files.files = Afiles;
        TvxPMEnvironmentNewForm form(nullptr);
        int32_t result = 0;
        // The first function answers the dialog once it is shown, the second starts the modal loop
        // that shows it.
        uitest::answerModal<TvxPMEnvironmentNewForm>(
            [&](TvxPMEnvironmentNewForm& Ashown) {
                // The format comes first, because its change shows the file control and sets the
                // filter the browse button passes on.
                Ashown.CBformat->setCurrentIndex(indexOf(Aformat, Ashown));
                if (!Afiles.empty())
                    Ashown.Ffile->buttonClick(1);
                // Set for every format, though generateNewEnvironment reads it for the user group
                // alone.
                Ashown.Sname->setText(QString::fromStdString(Aname));
                Ashown.BOK->event();
            },
            [&] { result = form.exec(); });
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(form.needreload());
        // Runs after the modal loop has ended, while the form still holds the chosen format, files
        // and name.
        return form.generateNewEnvironment(Aowner);
    }

    std::vector<std::string> lines(int32_t Aflag) { return m_log.lines(Aflag); }

    // A file name as the file control hands it on: relative to the current folder.
    static std::string shown(const std::string& Afile) { return getRelativeFileName(Afile); }
};

TEST_F(EnvironmentNewForm, EachFormatShowsItsControlsAndFilter) {
    TvxPMEnvironmentNewForm form(nullptr);
    EXPECT_EQ(form.windowTitle().toStdString(), "New environment");
    // In list order, since the loop uses the position both as index into formats() and as the
    // entry to select.
    const struct {
        int32_t format;
        const char* caption;
        const char* filter; // null: no file control, but the name field
    } cases[] = {
        {ENV_FORMAT_USER_GROUP, "User group", nullptr},
        {ENV_FORMAT_SHAPE_GROUP, "Shape files, one import group per file", "*.shp"},
        {ENV_FORMAT_SHAPE, "Shape files, one environment per file", "*.shp"},
        {ENV_FORMAT_ADV_GROUP, "ADV files, one import group for all", "*.xml;*.gml"},
        {ENV_FORMAT_ADV_GROUPS, "ADV files, one import group per file", "*.xml;*.gml"},
    };
    ASSERT_EQ(form.formats().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(form.formats()[i].formatid, c.format);
        EXPECT_EQ(form.formats()[i].itemindex, static_cast<int32_t>(i));
        EXPECT_EQ(form.CBformat->itemText(static_cast<int>(i)).toStdString(), c.caption);
        form.CBformat->setCurrentIndex(static_cast<int>(i));
        EXPECT_EQ(form.getFormatId(), c.format);
        const bool load = c.filter != nullptr;
        // The form is never shown in this test, so isVisible would be false for every control;
        // isHidden tells whether the control itself was hidden.
        EXPECT_EQ(!form.Ffile->isHidden(), load);
        if (load) {
            EXPECT_EQ(form.Ffile->FileFilterStr(), c.filter);
        }
        EXPECT_EQ(!form.Sname->isHidden(), !load);
        EXPECT_EQ(!form.STname->isHidden(), !load);
        EXPECT_TRUE(form.BOK->isEnabled());
    }
    // The browse button offers the chosen format's files.
    m_files.files = {m_dir.file("a.gml")};
    // The loop ended on the last entry, an ADV format, so its patterns are the ones expected in
    // the request.
    form.Ffile->buttonClick(1);
    ASSERT_EQ(m_files.filters.size(), 1u);
    EXPECT_NE(m_files.filters[0].find("*.gml"), std::string::npos) << m_files.filters[0];
}

TEST_F(EnvironmentNewForm, NoSelectionDisablesOkAndCreatesNothing) {
    TvxPMEnvironmentNewForm form(nullptr);
    EXPECT_EQ(form.CBformat->currentIndex(), -1);
    EXPECT_EQ(form.getFormatId(), -1);
    EXPECT_FALSE(form.BOK->isEnabled());
    EXPECT_TRUE(form.Ffile->isHidden());
    EXPECT_TRUE(form.Sname->isHidden());
    // With a file name in place, the false result below comes from the missing format and not from
    // an empty file list.
    form.Ffile->SetFileName(shapeFile("unused.shp", 1));
    EXPECT_FALSE(form.generateNewEnvironment(nullptr));
    EXPECT_EQ(root().getEnvironmentCount(), 0);
}

TEST_F(EnvironmentNewForm, TheStoredFormatComesBackAndBeyondTheListSelectsTheLast) {
    {
        // The state is written by the destructor, so this form has to go out of scope before the
        // next one is built.
        TvxPMEnvironmentNewForm form(nullptr);
        form.CBformat->setCurrentIndex(2);
    }
    {
        TvxPMEnvironmentNewForm form(nullptr);
        EXPECT_EQ(form.getFormatId(), ENV_FORMAT_SHAPE);
    }
    // The stored index as an older list with more entries left it.
    const std::string file = application().userDataFolder + "dlgparam.xml";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    const std::string stored = text.str();
    // Entry 2 becomes 7, beyond the five entries with indices 0 to 4, so the dialog is expected to
    // settle on 4.
    const std::string changed = std::regex_replace(stored, std::regex("index=\"2\""), "index=\"7\"");
    // Stops here, showing the file's text, when the index is not stored in the form the pattern
    // expects.
    ASSERT_NE(changed, stored) << stored;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next form reads it.
    std::ofstream(file, std::ios::trunc) << changed;
    TvxPMEnvironmentNewForm form(nullptr);
    EXPECT_EQ(form.CBformat->currentIndex(), 4);
    EXPECT_EQ(form.getFormatId(), ENV_FORMAT_ADV_GROUPS);
    EXPECT_TRUE(form.BOK->isEnabled());
}

// A dialog made larger keeps the format list and the fields it shows at the top and OK and
// Cancel at the bottom, before a format is chosen and with each set of fields.
TEST_F(EnvironmentNewForm, AGrownDialogKeepsItsFieldsAtTheTopAndItsButtonsAtTheBottom) {
    TvxPMEnvironmentNewForm form(nullptr);
    form.resize(900, 700);
    form.show();
    for (const int32_t format : {-1, ENV_FORMAT_USER_GROUP, ENV_FORMAT_SHAPE_GROUP}) {
        SCOPED_TRACE(format);
        form.CBformat->setCurrentIndex(format < 0 ? -1 : indexOf(format, form));
        // Lets Qt handle the pending layout requests, so that the positions read below belong to
        // the fields now shown.
        QApplication::processEvents();
        // The limits below assume this height: with 700, the lower edge of each button must lie
        // below 660.
        ASSERT_EQ(form.height(), 700);
        EXPECT_LT(form.CBformat->geometry().top(), 80);
        const QWidget* field = format == ENV_FORMAT_USER_GROUP ? static_cast<QWidget*>(form.Sname)
                                                               : static_cast<QWidget*>(form.Ffile);
        // Without a format neither field is shown, so there is no position to check.
        if (format > 0) {
            EXPECT_LT(field->geometry().top(), form.CBformat->geometry().bottom() + 40);
        }
        for (const QWidget* button : {static_cast<QWidget*>(form.BOK), static_cast<QWidget*>(form.BCancel)})
            EXPECT_GT(button->geometry().bottom(), form.height() - 40) << button->objectName().toStdString();
    }
}

TEST_F(EnvironmentNewForm, AUserGroupTakesTheNameOrTheDefaultAndItsOwner) {
    EXPECT_TRUE(runDialog(ENV_FORMAT_USER_GROUP, {}, "Gardens", &root()));
    EXPECT_TRUE(runDialog(ENV_FORMAT_USER_GROUP, {}, "", &root()));
    ASSERT_EQ(root().getEnvironmentCount(), 2);
    // Children are counted from 1, so the first group added is number 1 and the one with the
    // default name number 2.
    auto* gardens = dynamic_cast<TvxPMEnvironmentGroup*>(root().getEnvironment(1));
    ASSERT_NE(gardens, nullptr);
    EXPECT_EQ(gardens->getName(), "Gardens");
    EXPECT_EQ(root().getEnvironment(2)->getName(), resourceText(TEXT_ENV_NEW_GROUP_NAME));
    EXPECT_EQ(root().getEnvironment(2)->getName(), "New group");
    // Into the chosen user group.
    EXPECT_TRUE(runDialog(ENV_FORMAT_USER_GROUP, {}, "Inner", gardens));
    ASSERT_EQ(gardens->getEnvironmentCount(), 1);
    EXPECT_EQ(gardens->getEnvironment(1)->getName(), "Inner");
    // The root still has two children, which shows that the third group went into the chosen one
    // and not beside it.
    EXPECT_EQ(root().getEnvironmentCount(), 2);
    EXPECT_TRUE(environments().getChanged());
}

TEST_F(EnvironmentNewForm, ShapeFilesGiveOneImportPerFileAndEveryOutcomeIsLogged) {
    const std::string first = shapeFile("first.shp", 2);
    const std::string second = shapeFile("second.shp", 1);
    const std::string missing = m_dir.file("missing.shp");
    for (const int32_t format : {ENV_FORMAT_SHAPE_GROUP, ENV_FORMAT_SHAPE}) {
        SCOPED_TRACE(format);
        // Emptied for each format, because the checks on warnings and errors below expect exactly
        // the lines of one pass.
        m_log.log().lines.clear();
        const int32_t before = root().getEnvironmentCount();
        EXPECT_TRUE(runDialog(format, {first, missing, second}, "", &root()));
        ASSERT_EQ(root().getEnvironmentCount(), before + 3);
        // In the order the files are passed: two squares, the missing file, one square. The
        // missing file still gets its place in the tree, hence three new children.
        const int32_t polygons[] = {2, 0, 1};
        for (int32_t i = 0; i < 3; ++i) {
            // The second pass starts behind the first: with 0 children before, the new ones are 1
            // to 3, then with 3 before they are 4 to 6.
            TvxPMEnvironmentInterface* made = root().getEnvironment(before + 1 + i);
            if (format == ENV_FORMAT_SHAPE) {
                auto* leaf = dynamic_cast<TvxPMEnvironmentImportShape*>(made);
                ASSERT_NE(leaf, nullptr);
                EXPECT_EQ(leaf->getSource().polygons().maxind(), polygons[i]);
            } else {
                auto* group = dynamic_cast<TvxPMEnvironmentGroupImportShape*>(made);
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->hasData(), polygons[i] > 0);
            }
        }
        // One message per file with data, the warning for the empty one, and its reason.
        const std::vector<std::string> messages = lines(PROCESSLOG_MESSAGE);
        for (const std::string& file : {first, second})
            EXPECT_NE(
                std::find(messages.begin(), messages.end(), resourceText(TEXT_INPUT_LOADING, {shown(file)})),
                messages.end())
                << file;
        EXPECT_EQ(lines(PROCESSLOG_WARNING),
                  std::vector<std::string>{resourceText(TEXT_ENVIRONMENT_EMPTY, {shown(missing)})});
        const std::vector<std::string> errors = lines(PROCESSLOG_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        // Searching backwards from position 0 can match at the very start alone, so this tests a
        // prefix. The reason is left empty in the expected text, as its wording is not fixed here.
        EXPECT_EQ(errors[0].rfind(resourceText(TEXT_ENVIRONMENT_UNREADABLE, {shown(missing), ""}), 0), 0u)
            << errors[0];
    }
}

TEST_F(EnvironmentNewForm, ThreeADVFilesGiveOneGroupOrThree) {
    // The four squares start at x offsets 0, 20, 40 and 60 and therefore never overlap.
    const std::vector<std::string> files = {
        m_dir.write("wald.gml",
                    advFile(advObject("AX_Wald", "W1", 0, 0) + advObject("AX_Wald", "W2", 20, 0))),
        m_dir.write("see.gml", advFile(advObject("AX_See", "S1", 40, 0))),
        m_dir.write("heide.gml", advFile(advObject("AX_Heide", "H1", 60, 0)))};
    const std::string joined = shown(files[0]) + ";" + shown(files[1]) + ";" + shown(files[2]);

    EXPECT_TRUE(runDialog(ENV_FORMAT_ADV_GROUP, files, "", &root()));
    ASSERT_EQ(root().getEnvironmentCount(), 1);
    auto* all = dynamic_cast<TvxPMEnvironmentGroupImportADV*>(root().getEnvironment(1));
    ASSERT_NE(all, nullptr);
    // One group keeps all names in the order chosen, joined in the same way as the text it is
    // logged with.
    EXPECT_EQ(all->getFilenames(), joined);
    EXPECT_TRUE(all->hasData());
    EXPECT_EQ(lines(PROCESSLOG_MESSAGE).back(), resourceText(TEXT_INPUT_LOADING, {joined}));

    EXPECT_TRUE(runDialog(ENV_FORMAT_ADV_GROUPS, files, "", &root()));
    ASSERT_EQ(root().getEnvironmentCount(), 4);
    for (int32_t i = 0; i < 3; ++i) {
        // Number 1 is the joint group from the first run, so the three single groups follow as 2,
        // 3 and 4.
        auto* one = dynamic_cast<TvxPMEnvironmentGroupImportADV*>(root().getEnvironment(2 + i));
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->getFilenames(), shown(files[i]));
        EXPECT_TRUE(one->hasData());
    }
    // The log is not emptied between the two runs, so this covers both of them.
    EXPECT_TRUE(lines(PROCESSLOG_WARNING).empty());
    EXPECT_TRUE(lines(PROCESSLOG_ERROR).empty());
}

TEST_F(EnvironmentNewForm, AnUnreadableADVFileIsStillAddedAfterTheWarning) {
    // The first 120 characters end as the first object opens, so the root element is never closed
    // and no polygon is left to read.
    const std::string cut = m_dir.write("cut.gml", advFile(advObject("AX_Wald", "W1", 0, 0)).substr(0, 120));
    EXPECT_TRUE(runDialog(ENV_FORMAT_ADV_GROUPS, {cut}, "", &root()));
    ASSERT_EQ(root().getEnvironmentCount(), 1);
    EXPECT_FALSE(root().getEnvironment(1)->hasData());
    EXPECT_EQ(lines(PROCESSLOG_WARNING),
              std::vector<std::string>{resourceText(TEXT_ENVIRONMENT_EMPTY, {shown(cut)})});
    // The failed read adds one error with the reason, apart from the warning that the environment
    // is empty.
    ASSERT_EQ(lines(PROCESSLOG_ERROR).size(), 1u);
    EXPECT_EQ(
        lines(PROCESSLOG_ERROR)[0].rfind(resourceText(TEXT_ENVIRONMENT_UNREADABLE, {shown(cut), ""}), 0), 0u)
        << lines(PROCESSLOG_ERROR)[0];
}

} // namespace
