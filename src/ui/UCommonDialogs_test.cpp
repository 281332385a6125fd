/*
 * Checks the file, folder, colour and version requests along two paths. Most tests let a scripted
 * service answer at once and compare the request it received with what the caller got back; the Qt
 * tests either build a dialog without showing it or remove the service and answer the modal dialog
 * from a callback. The requests read and change process-wide state (the application values, the
 * settings store and the current folder), so the fixture replaces it before each test and restores
 * it afterwards. A test must therefore set its folders, stored colours and scripted answers before
 * it makes the request.
 */
#include "ui/UCommonDialogs.h"

#include "platform/URegistry.h"
#include "platform/USettingsStore.h"
#include "resources/UApplication.h"
#include "resources/UStringResource.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UUiServices.h"

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <set>

namespace vx {
namespace {

namespace fs = std::filesystem;

// Answers every text request with the number or key and the parameters, so that tests see
// which text was asked for and what was filled in.
class TEchoTexts final : public TStringResourceInterface {
public:
    using S = const std::string&;
    // Appends each parameter in brackets in call order: "IDS_app_USchreiben" with one file name
    // gives "IDS_app_USchreiben[name]". An expected text thus checks the order of the parameters
    // as well as their values.
    static std::string echo(const std::string& Aid, std::initializer_list<std::string> Aparameters) {
        std::string text = Aid;
        for (const std::string& parameter : Aparameters)
            text += "[" + parameter + "]";
        return text;
    }
    std::string getString(int32_t Aid) override { return echo(std::to_string(Aid), {}); }
    std::string getStringParameter(int32_t Aid, S A1) override { return echo(std::to_string(Aid), {A1}); }
    std::string getStringParameter(int32_t Aid, S A1, S A2) override {
        return echo(std::to_string(Aid), {A1, A2});
    }
    // From three parameters on, the values are dropped and just the number comes back. A test that
    // has to see them needs this overload changed to echo them first.
    std::string getStringParameter(int32_t Aid, S, S, S) override { return std::to_string(Aid); }
    std::string getStringParameter(int32_t Aid, S, S, S, S) override { return std::to_string(Aid); }
    std::string getStringParameter(int32_t Aid, S, S, S, S, S) override { return std::to_string(Aid); }
    std::string getStringParameter(int32_t Aid, const std::vector<std::string>&) override {
        return std::to_string(Aid);
    }
    std::string getString(std::string_view Aid) override { return std::string(Aid); }
    // The overwrite question arrives here, with the file name as its parameter. The keyed
    // overloads with more parameters return the bare key.
    std::string getStringParameter(std::string_view Aid, S A1) override {
        return echo(std::string(Aid), {A1});
    }
    std::string getStringParameter(std::string_view Aid, S, S) override { return std::string(Aid); }
    std::string getStringParameter(std::string_view Aid, S, S, S) override { return std::string(Aid); }
    std::string getStringParameter(std::string_view Aid, S, S, S, S) override { return std::string(Aid); }
    std::string getStringParameter(std::string_view Aid, S, S, S, S, S) override { return std::string(Aid); }
    std::string concatenateStringParameter(S A, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S, S, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S, S, S, S) override { return A; }
};

// Records every request and answers with what the test set up.
class TScriptedCommonDialogs final : public TCommonDialogServiceInterface {
public:
    // Requests are appended as copies, so back() is the latest and a test can still read the
    // earlier ones.
    std::vector<TFileDialogRequest> m_fileRequests;
    std::vector<std::string> m_folderRequests; // caption and start folder
    // Copied before m_editCustomColors runs, so it holds what the caller passed in and not what
    // the scripted user changed.
    TCustomColors m_customColorsShown;
    // Decides just the return value. The file list, folder and colours are overwritten either way,
    // so a caller that uses them after a cancel is caught.
    bool m_ok = true;
    std::vector<std::string> m_files;
    std::string m_folder;
    TColor m_color = 0;
    // Plays the user editing the custom colours; while it is empty they go back as they came.
    std::function<void(TCustomColors&)> m_editCustomColors;

    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        m_fileRequests.push_back(Arequest);
        Afiles = m_files; // a dialog may change its list even when cancelled
        return m_ok;
    }
    bool folderDialog(QWidget*, const std::string& Acaption, std::string& Afolder) override {
        m_folderRequests.push_back(Acaption + "|" + Afolder);
        // Written even when the answer is a cancel, as with the file list.
        Afolder = m_folder;
        return m_ok;
    }
    bool colorDialog(QWidget*, TColor& Acolor, TCustomColors& AcustomColors) override {
        m_customColorsShown = AcustomColors;
        if (m_editCustomColors)
            m_editCustomColors(AcustomColors);
        // Also set on a cancel, so a test that expects black afterwards proves that the caller
        // replaced this value.
        Acolor = m_color;
        return m_ok;
    }
};

// Answers each message with m_answer and notes it as "kind:text", so a test can check both that a
// question was asked and how. A request for text input fails the test.
class TScriptedMessages final : public TDialogServiceInterface {
public:
    std::vector<std::string> m_asked;
    int32_t m_answer = mrYes;
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        m_asked.push_back(std::to_string(Akind) + ":" + Amessage);
        return m_answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string&) override {
        ADD_FAILURE() << "no text request expected";
        return false;
    }
};

// Marks its texts as "<key>", while TEchoTexts returns the key without angle brackets. An expected
// caption such as "<IDS_app_FOeffnen>" therefore also shows which of the two text sources was
// used.
class TLogServices final : public TUiServicesInterface {
public:
    test::TRecordingProcessLog m_log;
    std::string getString(const std::string& Akey) override { return "<" + Akey + ">"; }
    TProcessLogInterface* getProcessLog() override { return &m_log; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    std::string shortCutToText(uint16_t) override { return ""; }
    void openHelp() override {}
};

// Each test gets its own settings file, application folders, current folder, text table and
// scripted dialogs; everything is put back afterwards.
class CommonDialogsTest : public ::testing::Test {
protected:
    // Declaration order matters from here on: m_root is built from m_dir and m_store from m_root,
    // and the scoped installers come after the objects they point to. Destruction runs in reverse,
    // so the installers go before their targets.
    test::TTempDir m_dir;
    // canonical resolves symbolic links, as the current folder may be reported with them resolved;
    // otherwise the same folder could be spelled in two ways and the comparisons would fail. The
    // trailing "/" lets names be appended directly.
    std::string m_root = fs::canonical(m_dir.path()).string() + "/";
    TSettingsStore m_store{m_root + "config"};
    TEchoTexts m_texts;
    TScriptedCommonDialogs m_dialogs;
    TScriptedMessages m_messages;
    TLogServices m_services;
    uitest::TScopedCommonDialogService m_installedDialogs{&m_dialogs};
    uitest::TScopedDialogService m_installedMessages{&m_messages};
    uitest::TScopedUiServices m_installedServices{&m_services};

    void SetUp() override {
        m_previousStore = setSettingsStore(&m_store);
        // The copy has to be taken before the next line resets the values.
        m_savedApplication = application();
        // Starts with the default values, so no last-used or work folder from an earlier test
        // decides where a dialog opens.
        application() = TApplicationValues{};
        application().registrySubKey = "Vireo47\\";
        application().stringResource = &m_texts;
        fs::create_directories(m_root + "work");
        fs::create_directories(m_root + "last");
        // The folder must already exist, since current_path throws otherwise. Relative results are
        // measured from here, which is why a file in a sibling folder comes back as
        // "../terrain/dgm.reb".
        fs::current_path(m_root + "work");
    }
    void TearDown() override {
        // Leaves the temporary folder before m_dir is destroyed, so the process does not stay in a
        // folder of a finished test.
        fs::current_path(m_savedCurrent);
        application() = m_savedApplication;
        // Runs while m_store still exists; the members are destroyed after TearDown, so the global
        // pointer does not outlive its target.
        setSettingsStore(m_previousStore);
    }

    // Creates the missing parent folders first, so a test can name a nested file at once. The
    // tests use the returned text as the full path of the file.
    std::string makeFile(const std::string& Aname) {
        fs::create_directories(fs::path(m_root + Aname).parent_path());
        return m_dir.write(Aname, "x");
    }

private:
    TSettingsStore* m_previousStore = nullptr;
    TApplicationValues m_savedApplication;
    // Initialised when the fixture is constructed, which is before SetUp changes the current
    // folder.
    fs::path m_savedCurrent = fs::current_path();
};

TEST_F(CommonDialogsTest, StartFolderAndNameFollowTheDefaultName) {
    struct Case {
        std::string defaultName, lastUsed, work, folder, fileName;
    };
    // SetUp made this the current folder, so relative default names are expected below it. The
    // case with "axis/.." creates neither "axis" nor "terrain": the path has to be folded without
    // those folders existing.
    const std::string cwd = m_root + "work/";
    const std::vector<Case> cases{
        // A bare name starts in the last-used folder, else in the work folder.
        {"survey.crd", "/last/", "/work/", "/last/", "survey.crd"},
        {"survey.crd", "", "/work/", "/work/", "survey.crd"},
        {"", "/last/", "/work/", "/last/", ""},
        // A folder part wins over both, expanded from the current folder when relative.
        {"/data/axis/survey.crd", "/last/", "/work/", "/data/axis/", "survey.crd"},
        {"axis/../terrain/dgm.reb", "/last/", "/work/", cwd + "terrain/", "dgm.reb"},
        {"./plan.dxf", "", "", cwd, "plan.dxf"},
    };
    for (const Case& c : cases) {
        application().lastDialogFolder = c.lastUsed;
        application().workFolder = c.work;
        // Both start with a wrong text, so an output that is left untouched fails, even in the
        // case that expects an empty file name.
        std::string folder = "stale", fileName = "stale";
        getDialogStart(c.defaultName, folder, fileName);
        EXPECT_EQ(folder, c.folder) << c.defaultName << " / " << c.lastUsed;
        EXPECT_EQ(fileName, c.fileName) << c.defaultName << " / " << c.lastUsed;
    }
}

TEST_F(CommonDialogsTest, FilterTexts) {
    // What counts is the "|", not the ";": "*.txt;*.csv" has no "|" and is doubled into
    // description and patterns, while a text with one passes through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "*.*|*.*"},
        {"*.res", "*.res|*.res"},
        {"*.txt;*.csv", "*.txt;*.csv|*.txt;*.csv"},
        {"*.vxbatch|*.vxbatch", "*.vxbatch|*.vxbatch"},
        {"Texts|*.txt;*.csv|All files|*.*", "Texts|*.txt;*.csv|All files|*.*"},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(getDialogFilter(filter), expected) << filter;
}

TEST_F(CommonDialogsTest, ScriptKindPatternLists) {
    // The lists are compared as whole texts, so the order of the patterns and the repeated "*.xml"
    // count too.
    const std::string kind1 = "*.040;*.s40;*.d40;*.w40;*.tra;*.xml;*.landxml;*.xml";
    const std::string kind2 = "GRA*.crd;*.grd;*.021;*.s21;*.d20;*.d21;*.w21;*.gra;*.grdx;*.landxml;*.xml";
    const std::string kind8 = "*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg;" + kind1;
    const std::string kind17 =
        "*.obj;*.ifc;*.dxf;*.reb;*.gel;*.d45;*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml";
    const std::string kind18 =
        "*.zip;*.laz;*.las;*.e57;*.ras;*.txt;*.xyz;*.1m;*.5m;*.10m;*.asc;*.pol;*.reb;*.gel;"
        "*.d45;*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml";
    // The last five rows ask for numbers without a list of their own, below, between and above the
    // known kinds, and expect the fallback.
    const std::vector<std::pair<int32_t, std::string>> cases{
        {1, kind1},
        {2, kind2},
        {3, "*.pro;*.d66;*.QPEX"},
        {4, "BRT*.crd;*.040;*.d40;*.s40;*.w40;*.ahh;*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg"},
        {5, "*.crd;*.txt;" + kind2},
        {6, "UEB*.crd"},
        {7, "QUE*.crd"},
        {8, kind8},
        {13, "STA*.crd"},
        {14, "*.csv"},
        {15, "*.landxml;*.xml"},
        {17, kind17},
        {18, kind18},
        {19, kind17 + ";" + kind18},
        {20, "*.xml;" + kind8},
        {24, "*.csv"},
        {25, kind17},
        {0, "*.*"},
        {9, "*.*"},
        {16, "*.*"},
        {26, "*.*"},
        {-1, "*.*"},
    };
    for (const auto& [kind, patterns] : cases)
        EXPECT_EQ(TScriptEditor::getExtanders(kind), patterns) << "kind " << kind;

    // Kind 5 puts two patterns in front of the list of kind 2, so it must end as that list does.
    EXPECT_TRUE(TScriptEditor::getExtanders(5).ends_with(";*.landxml;*.xml"));
    const std::string both = TScriptEditor::getExtanders(19);
    // Looks at the seam of a joined list: kind 17 ends with "*.cpixml", kind 18 begins with
    // "*.zip", and a single ";" has to stand between them.
    EXPECT_NE(both.find("*.cpixml;*.zip;"), std::string::npos);
    // Different first and last positions mean the pattern occurs twice, so joining does not remove
    // duplicates.
    EXPECT_NE(both.find("*.cpixml"), both.rfind("*.cpixml"));
}

// Converts to standard strings so that the lists can be compared with plain literals and are
// readable in a failure message.
std::vector<std::string> strings(const QStringList& Alist) {
    std::vector<std::string> out;
    for (const QString& text : Alist)
        out.push_back(text.toStdString());
    return out;
}

// The files (not folders) the dialog lists in its start folder once it has read it.
std::set<std::string> listedFiles(QFileDialog& Adialog, const std::string& Afolder) {
    // Qt's own dialog keeps its file list in a model that is a child of the dialog. This works
    // because createFileDialog does not use the native dialog of the platform.
    auto* model = Adialog.findChild<QFileSystemModel*>();
    if (model == nullptr) {
        ADD_FAILURE() << "the dialog has no file model";
        return {};
    }
    const QString folder = QString::fromStdString(Afolder);
    QEventLoop loop;
    // The model reads folders in the background and reports through the event loop, so the rows
    // can be read only after this signal. It is compared with the folder as given: pass Afolder
    // without a trailing "/", or the wait lasts until the guard timer ends it.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& Apath) {
        if (Apath == folder)
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a guard only: loading takes milliseconds
    loop.exec();
    std::set<std::string> files;
    const QModelIndex root = model->index(folder);
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        // Folders stay listed whatever the name patterns say, so they are left out here.
        if (!model->isDir(index))
            files.insert(model->fileName(index).toStdString());
    }
    return files;
}

TEST_F(CommonDialogsTest, QtFileDialogListsWhatTheScriptKindsPatternsMatch) {
    // The two spellings of "plan" need a file system that distinguishes case; elsewhere they would
    // be one file and the expected sets would not be met.
    const std::vector<std::string> all{"GRA0001.crd", "UEB0001.CRD", "plan.QPEX", "plan.qpex",
                                       "axis.040",    "notes.txt",   "model.ifc"};
    for (const std::string& name : all)
        makeFile("kinds/" + name);
    // A folder whose name matches "*.crd" must not turn up among the files of kinds 2 and 5.
    fs::create_directories(m_root + "kinds/sub.crd");
    // Patterns match without regard to case: survey files often come from Windows.
    const std::vector<std::pair<int32_t, std::set<std::string>>> cases{
        {2, {"GRA0001.crd"}},
        {6, {"UEB0001.CRD"}},
        {3, {"plan.QPEX", "plan.qpex"}},
        {5, {"GRA0001.crd", "UEB0001.CRD", "notes.txt"}},
        {1, {"axis.040"}},
        {19, {"model.ifc", "notes.txt"}},
        {0, std::set<std::string>(all.begin(), all.end())},
    };
    // Each kind takes the full route from pattern list to dialog filter to listed files. Kind 19
    // shows the joined list at work: "*.ifc" comes from its first half and "*.txt" from its
    // second.
    for (const auto& [kind, expected] : cases) {
        TFileDialogRequest request;
        request.folder = m_root + "kinds/";
        request.filter = getDialogFilter(TScriptEditor::getExtanders(kind));
        const auto dialog = createFileDialog(nullptr, request);
        // The pattern list is its own description, which is all the dialog shows of it.
        EXPECT_EQ(dialog->selectedNameFilter().toStdString(), TScriptEditor::getExtanders(kind));
        EXPECT_EQ(listedFiles(*dialog, m_root + "kinds"), expected) << "kind " << kind;
    }
}

TEST_F(CommonDialogsTest, QtFileDialogIsBuiltFromTheRequest) {
    const std::string grids = m_root + "grids";
    fs::create_directories(grids);
    // One request serves several dialogs below; fields set for one stay set for the next.
    TFileDialogRequest request;
    request.caption = "Open";
    request.folder = grids + "/";
    request.fileName = "GRA0001.crd";
    request.filter = "Coordinates|GRA*.crd;*.grd|All files|*.*";
    const auto open = createFileDialog(nullptr, request);
    // Qt reports the folder without a trailing "/", so it is compared with the name before the
    // slash was added.
    EXPECT_EQ(open->directory().absolutePath().toStdString(), grids);
    EXPECT_EQ(strings(open->nameFilters()),
              (std::vector<std::string>{"Coordinates (GRA*.crd *.grd)", "All files (*.*)"}));
    // With the filter details hidden, Qt gives back the description alone, although nameFilters
    // still holds the patterns.
    EXPECT_EQ(open->selectedNameFilter().toStdString(), "Coordinates");
    EXPECT_EQ(open->windowTitle().toStdString(), "Open");
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(open->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(open->testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_TRUE(open->isSizeGripEnabled());

    request.multiple = true;
    EXPECT_EQ(createFileDialog(nullptr, request)->fileMode(), QFileDialog::ExistingFiles);

    // multiple is still true from the step above, so AnyFile below also shows that save takes
    // precedence over it.
    request.save = true;
    request.defaultExt = "vxbatch";
    const auto save = createFileDialog(nullptr, request);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(save->defaultSuffix(), "vxbatch");
    // Qt must not ask about an existing file itself, because callers do that with confirmOverwrite
    // and the user would be asked twice.
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));

    const auto folder = createFolderDialog(nullptr, "Folder", grids);
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(folder->directory().absolutePath().toStdString(), grids);
}

using uitest::answerModal;

TEST_F(CommonDialogsTest, QtOpenDialogRunsModallyAndIsAnsweredByATimer) {
    // Takes out the scripted service the fixture installed, so the requests below open real Qt
    // dialogs.
    setCommonDialogService(nullptr);
    const std::string chosen = makeFile("survey/axis/GRA0001.crd");
    application().lastDialogFolder = m_root + "survey/axis/";
    std::string result;
    // The second callback opens the dialog and blocks in its modal loop; the first is called with
    // that dialog meanwhile and has to close it, or the request would not return.
    answerModal<QFileDialog>(
        [&](QFileDialog& Adialog) {
            EXPECT_EQ(Adialog.directory().absolutePath().toStdString(), m_root + "survey/axis");
            EXPECT_EQ(Adialog.windowTitle().toStdString(), "<IDS_app_FOeffnen>");
            // The bare "*.crd" became "*.crd|*.crd", which Qt shows as description and pattern.
            EXPECT_EQ(strings(Adialog.nameFilters()), std::vector<std::string>{"*.crd (*.crd)"});
            Adialog.selectFile(QString::fromStdString(chosen));
            static_cast<QDialog&>(Adialog).accept(); // public there, protected in the dialog
        },
        [&] { EXPECT_TRUE(openFileDialog(nullptr, "GRA0001.crd", "*.crd", result, true)); });
    // The current folder is "work" below the root, so the way leads up one level and down into
    // "survey".
    EXPECT_EQ(result, "../survey/axis/GRA0001.crd");

    answerModal<QFileDialog>(
        [](QFileDialog& Adialog) { Adialog.reject(); },
        [&] { EXPECT_FALSE(openFileDialog(nullptr, "GRA0002.crd", "*.crd", result, true)); });
    // The cancelled request replaced the earlier result with its own default name.
    EXPECT_EQ(result, "GRA0002.crd");
}

TEST_F(CommonDialogsTest, QtFolderDialogAcceptedAtOnceGivesItsStartFolder) {
    setCommonDialogService(nullptr);
    fs::create_directories(m_root + "survey/axis");
    std::string folder = m_root + "survey/axis/";
    answerModal<QFileDialog>(
        [&](QFileDialog& Adialog) {
            EXPECT_EQ(Adialog.fileMode(), QFileDialog::Directory);
            EXPECT_EQ(Adialog.directory().absolutePath().toStdString(), m_root + "survey/axis");
            // Nothing was selected, so accepting hands back the folder the dialog started in.
            static_cast<QDialog&>(Adialog).accept();
        },
        [&] { EXPECT_TRUE(chooseFolderDialog(nullptr, folder, true)); });
    // Qt works without the trailing "/", so it has to be added again, and just once.
    EXPECT_EQ(folder, m_root + "survey/axis/");
    EXPECT_EQ(application().lastDialogFolder, m_root + "survey/axis/");
}

TEST_F(CommonDialogsTest, OpenGivesARelativeNameAndRemembersItsFolder) {
    const std::string chosen = makeFile("terrain/dgm.reb");
    m_dialogs.m_files = {chosen};
    application().lastDialogFolder = m_root + "last/";
    std::string result;

    // The chosen file lies in "terrain", but without AremFolder the last-used folder must stay
    // "last".
    EXPECT_TRUE(openFileDialog(nullptr, "dgm.reb", "", result, false));
    EXPECT_EQ(result, "../terrain/dgm.reb");
    EXPECT_EQ(application().lastDialogFolder, m_root + "last/");
    ASSERT_EQ(m_dialogs.m_fileRequests.size(), 1u);
    const TFileDialogRequest& request = m_dialogs.m_fileRequests.front();
    EXPECT_EQ(request.caption, "<IDS_app_FOeffnen>");
    EXPECT_EQ(request.folder, m_root + "last/");
    EXPECT_EQ(request.fileName, "dgm.reb");
    EXPECT_EQ(request.filter, "*.*|*.*");
    EXPECT_FALSE(request.save);
    EXPECT_FALSE(request.multiple);

    EXPECT_TRUE(openFileDialog(nullptr, "dgm.reb", "*.reb", result, true));
    EXPECT_EQ(application().lastDialogFolder, m_root + "terrain/");

    m_dialogs.m_ok = false;
    // Emptied so that the expected default cannot be left over from the calls before.
    result.clear();
    // The scripted service still fills in a file on this cancel. The result must nevertheless be
    // the default name exactly as given, not made relative like a chosen file.
    EXPECT_FALSE(openFileDialog(nullptr, "/data/dgm.reb", "*.reb", result, true));
    EXPECT_EQ(result, "/data/dgm.reb");
    EXPECT_EQ(application().lastDialogFolder, m_root + "terrain/");
}

TEST_F(CommonDialogsTest, OpenManyKeepsFullPathsAndTheListOnCancel) {
    const std::string first = makeFile("a/one.shp");
    const std::string second = makeFile("b/two.shp");
    m_dialogs.m_files = {first, second};
    // Holds an old entry to show that a confirmed choice replaces the list and does not add to it.
    std::vector<std::string> list{"old.shp"};

    EXPECT_TRUE(openFilesDialog(nullptr, "", "*.shp", list, true));
    EXPECT_EQ(list, (std::vector<std::string>{first, second}));
    // The two files lie in different folders; the folder of the first one counts.
    EXPECT_EQ(application().lastDialogFolder, m_root + "a/");
    EXPECT_TRUE(m_dialogs.m_fileRequests.back().multiple);

    m_dialogs.m_ok = false;
    // The cancelled dialog offers a different list, so the unchanged result below proves that it
    // was not taken over.
    m_dialogs.m_files = {second};
    EXPECT_FALSE(openFilesDialog(nullptr, "", "*.shp", list, true));
    EXPECT_EQ(list, (std::vector<std::string>{first, second}));
    EXPECT_EQ(application().lastDialogFolder, m_root + "a/");
}

TEST_F(CommonDialogsTest, SaveGivesTheFullNameAndTheDefaultOnCancel) {
    // Neither this file nor its folder exists, as a save request may name a new file.
    m_dialogs.m_files = {m_root + "out/run.vxbatch"};
    std::string result;
    // The extension is given with a leading "." and must reach the dialog without it, as the
    // request requires.
    EXPECT_TRUE(saveFileDialog(nullptr, "run.vxbatch", "*.vxbatch|*.vxbatch", ".vxbatch", result, true));
    EXPECT_EQ(result, m_root + "out/run.vxbatch");
    EXPECT_EQ(application().lastDialogFolder, m_root + "out/");
    const TFileDialogRequest& request = m_dialogs.m_fileRequests.back();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.caption, "<IDS_app_FSpeichern>");
    EXPECT_EQ(request.defaultExt, "vxbatch");
    EXPECT_EQ(request.filter, "*.vxbatch|*.vxbatch");

    m_dialogs.m_ok = false;
    EXPECT_FALSE(saveFileDialog(nullptr, "run.vxbatch", "*.vxbatch", "", result, true));
    EXPECT_EQ(result, "run.vxbatch");
    EXPECT_EQ(m_dialogs.m_fileRequests.back().defaultExt, "");
}

TEST_F(CommonDialogsTest, OverwriteIsAskedOnlyForAnExistingFile) {
    const std::string existing = makeFile("out/run.vxbatch");
    struct Case {
        std::string name;
        int32_t answer;
        bool allowed;
        bool asked;
    };
    // Blanks around a name are cut before the file is looked up, and the question shows the
    // shortened name. A folder or an empty name is not an existing file, so nothing is asked, and
    // any answer other than Yes forbids writing. The rows without a question script a No, which
    // would make the result false if one were asked after all.
    const std::vector<Case> cases{
        {existing, mrYes, true, true},
        {existing, mrNo, false, true},
        {existing, mrCancel, false, true},
        {"  " + existing + " ", mrYes, true, true},
        {m_root + "out/new.vxbatch", mrNo, true, false},
        {m_root + "out", mrNo, true, false},
        {"", mrNo, true, false},
    };
    for (const Case& c : cases) {
        // The recorder is shared by the rows, so the question of the previous one has to go first.
        m_messages.m_asked.clear();
        m_messages.m_answer = c.answer;
        EXPECT_EQ(confirmOverwrite(nullptr, c.name), c.allowed) << c.name << " " << c.answer;
        if (c.asked)
            EXPECT_EQ(m_messages.m_asked, std::vector<std::string>{"5:IDS_app_USchreiben[" + existing + "]"});
        else
            EXPECT_TRUE(m_messages.m_asked.empty()) << c.name;
    }
}

TEST_F(CommonDialogsTest, FolderChoiceStartsAtTheLastUsedFolderAndEndsWithASlash) {
    // Given without a trailing "/", so the expected result shows that the function adds it.
    m_dialogs.m_folder = m_root + "work";
    struct Case {
        std::string lastUsed, work, given, shown;
    };
    // A given folder wins over the last-used one, and that over the work folder. "/w/" and
    // "/given/" reach the dialog just as they are.
    const std::vector<Case> cases{
        {m_root + "last/", "/w/", "", m_root + "last/"},
        {"", "/w/", "", "/w/"},
        {m_root + "last/", "/w/", "/given/", "/given/"},
    };
    for (const Case& c : cases) {
        application().lastDialogFolder = c.lastUsed;
        application().workFolder = c.work;
        std::string folder = c.given;
        EXPECT_TRUE(chooseFolderDialog(nullptr, folder, false));
        EXPECT_EQ(m_dialogs.m_folderRequests.back(), "<IDS_app_VerzWahl>|" + c.shown);
        EXPECT_EQ(folder, m_root + "work/");
        EXPECT_EQ(application().lastDialogFolder, c.lastUsed);
    }

    std::string folder;
    EXPECT_TRUE(chooseFolderDialog(nullptr, folder, true));
    EXPECT_EQ(application().lastDialogFolder, m_root + "work/");

    m_dialogs.m_ok = false;
    // Set to a folder other than the scripted choice, otherwise a change made on cancel would go
    // unnoticed.
    application().lastDialogFolder = m_root + "last/";
    folder.clear();
    EXPECT_FALSE(chooseFolderDialog(nullptr, folder, true));
    EXPECT_EQ(application().lastDialogFolder, m_root + "last/");
}

TEST_F(CommonDialogsTest, FolderSettingMakesTheChoiceTheStoredWorkFolder) {
    // Has to exist, because the chosen work folder also becomes the current folder of the process.
    fs::create_directories(m_root + "project");
    m_dialogs.m_folder = m_root + "project";
    EXPECT_TRUE(chooseFolderSetting(nullptr, "workdir", false));
    // The fixture leaves the work folder and the last-used folder empty, so the start shown here
    // comes from the current folder.
    EXPECT_EQ(m_dialogs.m_folderRequests.back(), "<IDS_app_VerzWahl>|" + m_root + "work/");
    EXPECT_EQ(application().workFolder, m_root + "project/");
    EXPECT_EQ(fs::current_path().string(), m_root + "project");
    std::string stored;
    EXPECT_TRUE(readApplicationValue("Vireo47\\", "workdir", stored));
    EXPECT_EQ(stored, m_root + "project/");

    m_dialogs.m_ok = false;
    // The cancelled dialog still hands back this folder; the work folder must not follow it.
    m_dialogs.m_folder = m_root + "work";
    EXPECT_FALSE(chooseFolderSetting(nullptr, "workdir", false));
    EXPECT_EQ(application().workFolder, m_root + "project/");
}

std::string storedColor(char Aletter) {
    std::string value;
    // "-" stands for a value that was never stored; it cannot be mistaken for a colour, which is
    // stored as a decimal number.
    return accessApplicationRegistry("", std::string("color") + Aletter, value, REG_MODE_READ) ? value : "-";
}

void storeColor(char Aletter, std::string Avalue) {
    // A failed assertion ends just this helper, not the test that called it. Avalue is taken by
    // value because the registry call needs a string variable to work on.
    ASSERT_TRUE(accessApplicationRegistry("", std::string("color") + Aletter, Avalue, REG_MODE_WRITE));
}

TEST_F(CommonDialogsTest, CustomColorsComeFromTheSettingsAndGoBackOnlyOnOk) {
    // The letters map to the slots in order: A is slot 0, C is slot 2 and P is slot 15. 16711680
    // is 0xFF0000.
    storeColor('A', "255");
    storeColor('C', "blue");
    storeColor('P', "16711680");
    m_dialogs.m_color = 0x336699;
    m_dialogs.m_editCustomColors = [](TCustomColors& Acolors) {
        Acolors[1] = 0x123456;
        Acolors[2] = 0x00FF00;
    };

    m_dialogs.m_ok = false;
    TColor color = 0xABCDEF;
    EXPECT_FALSE(chooseColorDialog(nullptr, color));
    // Neither the old colour nor the one the service wrote survives a cancel.
    EXPECT_EQ(color, clBlack);
    EXPECT_EQ(storedColor('B'), "-");
    // The unreadable text is still there: a cancel writes nothing back, not even the black it was
    // shown as.
    EXPECT_EQ(storedColor('C'), "blue");

    m_dialogs.m_ok = true;
    color = 0xABCDEF;
    EXPECT_TRUE(chooseColorDialog(nullptr, color));
    EXPECT_EQ(color, 0x336699);
    TCustomColors shown;
    shown[0] = 255;
    shown[2] = 0; // an unreadable number shows as black
    shown[15] = 0xFF0000;
    EXPECT_EQ(m_dialogs.m_customColorsShown, shown);
    EXPECT_EQ(storedColor('A'), "255");
    // Slot 1 was edited to 0x123456, which is 1193046 in decimal; slot 2 became 0x00FF00, which is
    // 65280.
    EXPECT_EQ(storedColor('B'), "1193046");
    EXPECT_EQ(storedColor('C'), "65280");
    // A slot that is still empty after OK is not written.
    EXPECT_EQ(storedColor('D'), "-");
    EXPECT_EQ(storedColor('P'), "16711680");
    // Below the application key itself, not the version's sub key.
    std::string value;
    EXPECT_TRUE(m_store.readString("Software\\Q+T", "colorB", value));

    // The next dialog starts with what the last confirmed one left.
    m_dialogs.m_editCustomColors = nullptr;
    EXPECT_TRUE(chooseColorDialog(nullptr, color));
    shown[1] = 0x123456;
    shown[2] = 0x00FF00;
    EXPECT_EQ(m_dialogs.m_customColorsShown, shown);
}

TEST_F(CommonDialogsTest, QtColorDialogHandsBackColourAndCustomColours) {
    setCommonDialogService(nullptr);
    storeColor('A', "255");
    TColor color = 0x0000FF;
    answerModal<QColorDialog>(
        [](QColorDialog& Adialog) {
            // A TColor keeps red in its lowest byte, so 0x0000FF is red, and so is the stored 255
            // in slot 0.
            EXPECT_EQ(fromQColor(Adialog.currentColor()), 0x0000FF);
            EXPECT_EQ(fromQColor(QColorDialog::customColor(0)), 255);
            // Qt has no empty custom colour, so a slot that was never stored appears as white.
            EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::white));
            QColorDialog::setCustomColor(3, QColor(0x12, 0x34, 0x56));
            Adialog.setCurrentColor(QColor(0x10, 0x20, 0x30));
            static_cast<QDialog&>(Adialog).accept(); // public there, protected in the dialog
        },
        [&] { EXPECT_TRUE(chooseColorDialog(nullptr, color)); });
    // Red 0x10, green 0x20 and blue 0x30 give 0x302010, since blue is the highest byte.
    EXPECT_EQ(color, 0x302010);
    EXPECT_EQ(storedColor('A'), "255");
    // Slot 1 had no stored value but was shown as white, and OK stores what the dialog held. With
    // the scripted service such a slot can stay empty.
    EXPECT_EQ(storedColor('B'), std::to_string(clWhite));
    EXPECT_EQ(storedColor('D'), std::to_string(0x563412));

    storeColor('A', "0");
    answerModal<QColorDialog>(
        [](QColorDialog& Adialog) {
            // Qt keeps the custom colours for the whole process, so this change outlives the
            // rejected dialog there; the settings must still hold "0".
            QColorDialog::setCustomColor(0, QColor(Qt::red));
            Adialog.reject();
        },
        [&] { EXPECT_FALSE(chooseColorDialog(nullptr, color)); });
    EXPECT_EQ(color, clBlack);
    EXPECT_EQ(storedColor('A'), "0");
}

TEST_F(CommonDialogsTest, NewerVersionQuestionAndWarning) {
    // Asked for at run time, so the expected texts stay right when the program version changes.
    const std::string version = getProgramVersion(true);
    for (const auto& [answer, expected] : {std::pair{mrYes, true}, std::pair{mrNo, false}}) {
        m_messages.m_asked.clear();
        m_messages.m_answer = answer;
        EXPECT_EQ(askNewerVersion("999.2.0"), expected);
        // The version of the file comes first and that of the running program second; the number
        // before the colon is the message kind the service received.
        EXPECT_EQ(m_messages.m_asked, std::vector<std::string>{"6:197591077[999.2.0][" + version + "]"});
    }
    logNewerVersionWarning("999.2.0");
    // Stops the test here when nothing was logged, because front() on an empty list is undefined.
    ASSERT_EQ(m_services.m_log.lines.size(), 1u);
    EXPECT_EQ(m_services.m_log.lines.front(),
              std::pair(PROCESSLOG_WARNING, "197591078[999.2.0][" + version + "]"));
    // The list was last cleared in the second round of the loop, so the one entry is the question
    // from that round.
    EXPECT_EQ(m_messages.m_asked.size(), 1u); // the warning asks nothing
}

} // namespace
} // namespace vx
