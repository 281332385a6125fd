/*
 * Exercises saving and restoring with a small dialog that loads in its constructor and saves in
 * its destructor, so a block around a form stands for one run of it. The fixture gives each test
 * its own folder and a log that collects messages. Results are checked on a second form, or in the
 * file itself through xmllint, so that a mistake shared by reading and writing cannot hide. Tests
 * that must not save at the end clear m_inifile first.
 */
#include "ui/UFormIni.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include "FaultInjection.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vx {
namespace {

// A dialog with one control of every kept kind, one nested in a group box and one
// without a name. It loads when made and saves when destroyed, as the program's forms do.
class TSetupForm : public TFormIni {
public:
    // The load comes last because it needs the object name, the file name, the slider's range and
    // the list entries. The size of 260 by 180 is what a form keeps when no size is stored, and
    // several tests compare with it.
    TSetupForm(const std::string& Afile, const char* Aname,
               int32_t Aflags = INI_POSITION | INI_SIZE | INI_CONTROLS)
        : TFormIni(nullptr), m_flags(Aflags) {
        setObjectName(Aname);
        m_inifile = Afile;
        resize(260, 180);
        edName = named<QLineEdit>(this, "edName");
        tbLevel = named<QSlider>(this, "tbLevel");
        tbLevel->setRange(0, 100);
        cbShow = named<QCheckBox>(this, "cbShow");
        coKind = named<QComboBox>(this, "coKind");
        coKind->addItems({"a", "b", "c"});
        coFree = named<QComboBox>(this, "coFree");
        coFree->setEditable(true);
        coEmpty = named<QComboBox>(this, "coEmpty");
        rbA = named<QRadioButton>(this, "rbA");
        rbA->setAutoExclusive(false);
        auto* box = named<QGroupBox>(this, "gbBox");
        // A child of the group box rather than of the form, so it is reached only if the walk
        // descends into containers.
        edInner = named<QLineEdit>(box, "edInner");
        edAnonymous = new QLineEdit(this);
        m_loaded = iniFormAction(INI_LOAD, m_flags);
    }
    // Saving has to happen in this destructor: the child widgets still exist here and are deleted
    // later, by the QWidget base.
    ~TSetupForm() override { iniFormAction(INI_SAVE, m_flags); }

    // The parent owns the new widget. The object name matters because it is the key under which
    // the value is stored.
    template <class T>
    static T* named(QWidget* Aparent, const char* Aname) {
        auto* widget = new T(Aparent);
        widget->setObjectName(Aname);
        return widget;
    }

    QLineEdit *edName, *edInner, *edAnonymous;
    QSlider* tbLevel;
    QCheckBox* cbShow;
    QComboBox *coKind, *coFree, *coEmpty;
    QRadioButton* rbA;
    bool m_loaded = false;

private:
    int32_t m_flags;
};

// Keeps the lines so that tests can count them and look into them. The addError here hides the
// text overload within this class, but logError calls through the interface pointer and still
// finds it.
class TLinesLog final : public TProcessLogInterface {
public:
    std::vector<std::string> m_lines;
    void addLine(int32_t, const std::string& Aline) override { m_lines.push_back(Aline); }
    void newLog() override {}
    void clear() override { m_lines.clear(); }
    void done() override {}
    void addError(int32_t) override {}
    void add(TProcessLogInterface&) override {}
    int32_t getCount(int32_t) override { return static_cast<int32_t>(m_lines.size()); }
    void save(const std::string&) override {}
    void setInhibitUpdate(bool) override {}
};

class TLogServices final : public TUiServicesInterface {
public:
    TLinesLog m_log;
    std::string getString(const std::string& Akey) override { return Akey; }
    TProcessLogInterface* getProcessLog() override { return &m_log; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    std::string shortCutToText(uint16_t) override { return ""; }
    void openHelp() override {}
};

// The order of the members matters: m_file is built from m_dir, and m_installed holds a pointer to
// m_services, so it must be made after it and destroyed before it.
class FormIniTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
    std::string m_file = m_dir.file("dlgparam.xml");
    TLogServices m_services;
    uitest::TScopedUiServices m_installed{&m_services};
    // The decimal separator is a setting of the whole process; resetting it lets the next test
    // start with ".".
    void TearDown() override { setDecimalSeparator('.'); }

    // The expression holds quotes and brackets and is therefore quoted for the shell. One line end
    // is cut from the output so that results compare exactly.
    std::string xpath(const std::string& Aexpression) {
        std::string out = test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                           test::shellQuote(m_file));
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
};

TEST_F(FormIniTest, StateSurvivesCloseAndNewCreationAndSharesOneElementPerForm) {
    TRect work;
    getPrimaryWorkArea(work);
    {
        TSetupForm form(m_file, "SetupForm");
        EXPECT_FALSE(form.m_loaded);
        form.move(work.Left + 40, work.Top + 30);
        form.resize(300, 200);
        // Angle brackets, the ampersand, quotes and a letter outside ASCII show that escaping and
        // encoding survive the round trip.
        form.edName->setText("Trasse <Nord> & \"Süd\"");
        form.tbLevel->setValue(42);
        form.cbShow->setChecked(true);
        form.coKind->setCurrentIndex(2);
        // No entry is chosen, so the typed text can come back only through the "text" attribute
        // beside index -1.
        form.coFree->setCurrentIndex(-1);
        form.coFree->setEditText("free text");
        form.rbA->setChecked(true);
        form.edInner->setText("inner");
        form.edAnonymous->setText("never kept");
    }
    // An independent reader sees one element holding every value.
    EXPECT_EQ(xpath("count(//form)"), "1");
    EXPECT_EQ(xpath("string(//form[@name='SetupForm']/@width)"), "300");
    EXPECT_EQ(xpath("string(//form/control[@name='edName']/@text)"), "Trasse <Nord> & \"Süd\"");
    EXPECT_EQ(xpath("string(//form/control[@name='coFree']/@index)"), "-1");
    EXPECT_EQ(xpath("string(//form/control[@name='cbShow']/@check)"), "true");
    EXPECT_EQ(xpath("string(//form/@decsep)"), ".");

    // The name is cut at the first "_", so "SetupForm_1" reads the element that "SetupForm" wrote.
    TSetupForm again(m_file, "SetupForm_1");
    EXPECT_TRUE(again.m_loaded);
    EXPECT_EQ(again.geometry(), QRect(work.Left + 40, work.Top + 30, 300, 200));
    EXPECT_EQ(again.edName->text().toStdString(), "Trasse <Nord> & \"Süd\"");
    EXPECT_EQ(again.tbLevel->value(), 42);
    EXPECT_TRUE(again.cbShow->isChecked());
    EXPECT_EQ(again.coKind->currentIndex(), 2);
    EXPECT_EQ(again.coFree->currentText(), "free text");
    EXPECT_TRUE(again.rbA->isChecked());
    EXPECT_EQ(again.edInner->text(), "inner");
    EXPECT_EQ(again.edAnonymous->text(), "");
    EXPECT_EQ(again.coEmpty->currentIndex(), -1);
    // The first form found no file at all; that is the normal first run and must not be logged as
    // an error.
    EXPECT_TRUE(m_services.m_log.m_lines.empty());
}

// Typing into an editable list leaves its entry chosen; the typed text is what comes back.
TEST_F(FormIniTest, ATextTypedOverAnEntryOfAnEditableListIsKept) {
    // "typed 5" differs from the chosen entry and is stored as text. "b" is the entry's own text,
    // so the second round must also remove the "typed 5" that the first round left in the file.
    for (const char* typed : {"typed 5", "b"}) {
        {
            TSetupForm form(m_file, "SetupForm");
            form.coFree->addItems({"a", "b"});
            form.coFree->setCurrentIndex(1);
            form.coFree->setEditText(typed);
        }
        TSetupForm again(m_file, "SetupForm");
        again.coFree->addItems({"a", "b"});
        // The load in the constructor ran while the list was empty and could choose nothing, so
        // the values are loaded again now that the entries exist.
        again.iniFormAction(INI_LOAD, INI_CONTROLS);
        EXPECT_EQ(again.coFree->currentIndex(), 1) << typed;
        EXPECT_EQ(again.coFree->currentText().toStdString(), typed);
    }
}

TEST_F(FormIniTest, TextsTypedWithAnotherDecimalSeparatorAreConverted) {
    struct Case {
        const char* stored;
        const char* decsep;
        const char* restored;
    };
    // Today's separator is "." throughout. "3,5" saved with "," is converted, and so is "-1,5E3",
    // as signs and exponents belong to numbers. "3,5 m" is no number and stays. Saved with "." or
    // with no separator noted, "3,5" stays too, because the two separators then agree.
    const Case cases[] = {
        {"3,5", ",", "3.5"},       {"3,5 m", ",", "3,5 m"}, {"", ",", ""},
        {"-1,5E3", ",", "-1.5E3"}, {"3,5", ".", "3,5"},     {"3,5", "", "3,5"},
    };
    for (const Case& c : cases) {
        const std::string decsep = *c.decsep ? std::string(" decsep=\"") + c.decsep + "\"" : "";
        // Each case has a folder of its own, since the form of the case before rewrites its file
        // when it is destroyed. The folder is declared before the form and so outlives that last
        // save.
        test::TTempDir dir;
        const std::string file =
            dir.write("dlgparam.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>"
                                                  "<form name=\"SetupForm\"") +
                                          decsep + "><control name=\"edName\" text=\"" + c.stored +
                                          "\"/></form></zvdatafile>\n");
        TSetupForm form(file, "SetupForm", INI_CONTROLS);
        EXPECT_TRUE(form.m_loaded);
        EXPECT_EQ(form.edName->text().toStdString(), c.restored) << c.stored << " saved with " << c.decsep;
    }
}

TEST_F(FormIniTest, StoredIndexesAreClampedAndMissingControlsAreReset) {
    // Index 7 in a list of three is cut to 2, and index 3 in an empty list to -1. The position
    // "abc" reads as 0, and "JA" counts as checked. edName and coFree have no element and must end
    // up empty.
    m_dir.write("dlgparam.xml", "<zvdatafile><form name=\"SetupForm\">"
                                "<control name=\"coKind\" index=\"7\"/>"
                                "<control name=\"coEmpty\" index=\"3\"/>"
                                "<control name=\"tbLevel\" pos=\"abc\"/>"
                                "<control name=\"cbShow\" check=\"JA\"/>"
                                "</form></zvdatafile>");
    TSetupForm form(m_file, "SetupForm", INI_CONTROLS);
    EXPECT_EQ(form.coKind->currentIndex(), 2);
    EXPECT_EQ(form.coEmpty->currentIndex(), -1);
    EXPECT_EQ(form.tbLevel->value(), 0);
    EXPECT_TRUE(form.cbShow->isChecked());
    EXPECT_EQ(form.edName->text(), "");
    EXPECT_EQ(form.coFree->currentIndex(), -1);
}

TEST_F(FormIniTest, FlagsChooseWhatIsKeptAndPositionsComeBackOnScreen) {
    TRect work;
    getPrimaryWorkArea(work);
    {
        TSetupForm form(m_file, "SetupForm", INI_POSITION);
        form.setGeometry(work.Left + 10, work.Top + 20, 321, 123);
        form.edName->setText("not kept");
    }
    EXPECT_EQ(xpath("count(//form/@width)"), "0");
    EXPECT_EQ(xpath("count(//form/control)"), "0");
    EXPECT_EQ(xpath("string(//form/@left)"), std::to_string(work.Left + 10));
    {
        TSetupForm form(m_file, "SetupForm", INI_POSITION);
        EXPECT_EQ(form.pos(), QPoint(work.Left + 10, work.Top + 20));
        // The first form was 321 by 123 but saved just its position, so the size here is the one
        // the constructor set.
        EXPECT_EQ(form.size(), QSize(260, 180));
        form.move(work.Right + 5000, work.Bottom + 5000);
    }
    TSetupForm offScreen(m_file, "SetupForm", INI_POSITION | INI_SIZE);
    // No size is stored, so the form keeps 260 by 180 and is pushed back until it touches the
    // lower right corner. In a work area from 0, 0 to 1920, 1080 that puts it at 1660, 900.
    EXPECT_EQ(offScreen.geometry(), QRect(work.Right - 260, work.Bottom - 180, 260, 180));
}

TEST_F(FormIniTest, DamagedFileIsLoggedLeftAloneOnLoadAndKeptAsideOnSave) {
    // The text breaks off inside a tag, so no part of it may be used, not even the "left" that is
    // still readable.
    const std::string damaged = "<zvdatafile><form name=\"SetupForm\" left=\"1\"><control name=";
    m_dir.write("dlgparam.xml", damaged);
    {
        TSetupForm form(m_file, "SetupForm");
        EXPECT_FALSE(form.m_loaded);
        EXPECT_EQ(form.edName->text(), "");
        // Counted before the form is destroyed, because the save reads the file again and logs it
        // once more. ASSERT is used since the next line needs the first entry.
        ASSERT_EQ(m_services.m_log.m_lines.size(), 1u);
        EXPECT_NE(m_services.m_log.m_lines[0].find(m_file), std::string::npos);
        EXPECT_EQ(test::readFile(m_file), damaged);
        form.edName->setText("after");
    }
    EXPECT_EQ(test::readFile(m_file + ".damaged"), damaged);
    EXPECT_EQ(xpath("string(//form[@name='SetupForm']/control[@name='edName']/@text)"), "after");
    EXPECT_FALSE(std::filesystem::exists(m_file + ".tmp"));
}

TEST_F(FormIniTest, SavingKeepsTheElementsOfOtherForms) {
    // The foreign element has an attribute and a control that this form knows nothing of, and the
    // form's own element has an extra attribute. A save that built the document anew instead of
    // changing the one it read would lose them.
    m_dir.write("dlgparam.xml", "<zvdatafile><form name=\"OtherForm\" left=\"5\" mine=\"x\">"
                                "<control name=\"e\" text=\"t\"/></form>"
                                "<form name=\"SetupForm\" extra=\"kept\"/></zvdatafile>");
    { TSetupForm form(m_file, "SetupForm"); }
    EXPECT_EQ(xpath("string(//form[@name='OtherForm']/@mine)"), "x");
    EXPECT_EQ(xpath("string(//form[@name='OtherForm']/control/@text)"), "t");
    EXPECT_EQ(xpath("string(//form[@name='SetupForm']/@extra)"), "kept");
    EXPECT_EQ(xpath("count(//form)"), "2");
}

// Eight programs saving their forms into one file at the same moment, each several times:
// every form keeps its last state and no temporary file is left behind.
TEST_F(FormIniTest, SavesOfSeveralProcessesAtOnceKeepEveryForm) {
    constexpr int kWriters = 8;
    constexpr int kRounds = 10;
    std::vector<std::unique_ptr<TSetupForm>> forms;
    // With flags 0 the forms neither load nor store values by themselves; the writers below pass
    // INI_CONTROLS explicitly.
    for (int i = 1; i <= kWriters; ++i)
        forms.push_back(std::make_unique<TSetupForm>(m_file, ("Form" + std::to_string(i)).c_str(), 0));
    const std::string go = m_dir.file("go");
    std::vector<std::unique_ptr<test::TSecondProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        TSetupForm* form = forms[static_cast<size_t>(i)].get();
        writers.push_back(std::make_unique<test::TSecondProcess>([form, go, i] {
            // The writers wait for the file "go", so that they start together and really compete
            // for the lock.
            while (!std::filesystem::exists(go))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::string saved;
            for (int k = 0; k < kRounds; ++k) {
                form->edName->setText(
                    QString::fromStdString("w" + std::to_string(i) + "-" + std::to_string(k)));
                // One sign for each round: a save that was refused or failed shows up as "-" at
                // its place.
                saved += form->iniFormAction(INI_SAVE, INI_CONTROLS) ? "+" : "-";
            }
            return saved;
        }));
    }
    m_dir.write("go", "");
    for (auto& writer : writers)
        EXPECT_EQ(writer->ready(), std::string(kRounds, '+'));
    // Released in the order they were made: no writer may keep an older one waiting.
    for (auto& writer : writers)
        writer->release();
    EXPECT_EQ(xpath("count(//form)"), std::to_string(kWriters));
    // Writer 0 ends with "w0-9" in Form1. An older text would mean that another writer had put
    // back a document it had read earlier.
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(
            xpath("string(//form[@name='Form" + std::to_string(i + 1) + "']/control[@name='edName']/@text)"),
            "w" + std::to_string(i) + "-" + std::to_string(kRounds - 1));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The lock file stays between saves. Anything else in the folder would be a temporary file or
    // a ".damaged" copy, which would mean that a writer had met a half-written document.
    EXPECT_EQ(left, (std::vector<std::string>{"dlgparam.xml", "dlgparam.xml.lock", "go"}));
    // With an empty name iniBegin returns at once, so destroying the forms does not write the file
    // again.
    for (auto& form : forms)
        form->m_inifile.clear();
}

// A form-state file that this user may not read is another's: saving must not replace it,
// nor may a save go ahead without the lock.
TEST_F(FormIniTest, SaveRefusesAFileItCannotReadOrLock) {
    // Anyone may create files in the folder, so a refusal can come only from the modes of the file
    // and its lock.
    test::setMode(m_dir.path(), 0777);
    m_dir.write("dlgparam.xml", "<zvdatafile><form name=\"OtherForm\" left=\"5\"/></zvdatafile>");
    const std::string before = test::readFile(m_file);
    // Made without a file name, the form loads nothing; the name is set afterwards for the saves
    // in the child process.
    TSetupForm form("", "SetupForm", INI_POSITION);
    form.m_inifile = m_file;
    struct TCase {
        const char* name;
        unsigned fileMode, lockMode; // lock mode 0: no lock file
        bool saved;
    };
    // In the first case the lock is gained, but the file cannot be opened for reading. In the
    // second the lock file itself is closed to the user, so the save ends before it looks at the
    // file. The third shows that the same save works once both are open.
    const TCase cases[] = {{"file unreadable", 0600, 0, false},
                           {"lock file of another owner", 0666, 0600, false},
                           {"both open", 0666, 0666, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Contents, mode and lock file are set up again for each case, so no case depends on the
        // one before.
        m_dir.write("dlgparam.xml", before);
        test::setMode(m_file, c.fileMode);
        std::filesystem::remove(m_file + ".lock");
        if (c.lockMode != 0) {
            m_dir.write("dlgparam.xml.lock", "");
            test::setMode(m_file + ".lock", c.lockMode);
        }
        const test::TChildResult child = test::runAsNobody(
            [&] { return form.iniFormAction(INI_SAVE, INI_POSITION) ? "saved" : "refused"; });
        EXPECT_EQ(child.output, c.saved ? "saved" : "refused");
        if (c.saved) {
            // Two elements: OtherForm was kept and SetupForm was added beside it.
            EXPECT_EQ(xpath("count(//form)"), "2");
        } else {
            EXPECT_EQ(test::readFile(m_file), before);
            // An unreadable file is not a damaged one and must not be moved aside either.
            EXPECT_FALSE(std::filesystem::exists(m_file + ".damaged"));
        }
    }
    form.m_inifile.clear();
}

TEST_F(FormIniTest, ComponentValuesLiveInTheirOwnElement) {
    TSetupForm form(m_file, "SetupForm", 0);
    auto* panel = new QWidget(&form);
    auto* edit = TSetupForm::named<QLineEdit>(panel, "edPart");
    edit->setText("part");
    // Nothing is stored yet, and a load must not create the element; the save after it creates
    // both the form's element and "extras".
    EXPECT_FALSE(form.iniComponentAction(INI_LOAD, "extras", panel));
    EXPECT_TRUE(form.iniComponentAction(INI_SAVE, "extras", panel));
    EXPECT_EQ(xpath("string(//form[@name='SetupForm']/extras/control[@name='edPart']/@text)"), "part");
    // Clearing the edit proves that the text checked below comes from the file.
    edit->clear();
    EXPECT_TRUE(form.iniComponentAction(INI_LOAD, "extras", panel));
    EXPECT_EQ(edit->text(), "part");
}

TEST_F(FormIniTest, NoFileNameOrUnknownModeKeepsNothing) {
    TSetupForm form("", "SetupForm");
    EXPECT_FALSE(form.iniFormAction(INI_SAVE, INI_POSITION));
    form.m_inifile = m_file;
    // Mode 3 is neither load nor save and is turned away before the file or its lock is touched.
    EXPECT_FALSE(form.iniFormAction(3, INI_POSITION));
    EXPECT_FALSE(std::filesystem::exists(m_file));
    form.m_inifile.clear();
}

TEST_F(FormIniTest, UnwritableFileIsReportedNotClaimedSaved) {
    std::filesystem::create_directory(m_dir.file("blocked"));
    // The folder "missing" does not exist. The load in the constructor sees simply no file and
    // stays silent, so the one line counted below comes from the save.
    TSetupForm form(m_dir.file("blocked") + "/missing/dlgparam.xml", "SetupForm", INI_POSITION);
    EXPECT_FALSE(form.iniFormAction(INI_SAVE, INI_POSITION));
    EXPECT_EQ(m_services.m_log.m_lines.size(), 1u);
    form.m_inifile.clear();
}

} // namespace
} // namespace vx
