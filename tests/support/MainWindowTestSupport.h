#pragma once

// What the main window's tests share: the program's texts and bitmaps, the interface services,
// message, input and file dialogs answered from a script, and a folder of the test's own as
// the working folder. Header only, like the other form fixtures.

#include "ContractTest.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/UApplicationUiServices.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "engine/UStringResourceLoca.h"
#include "project/UvxPMProject.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceManager.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vx::test {

// Answers the message dialogs and text requests from a script and keeps what was asked.
class TScriptedMessages final : public TDialogServiceInterface {
public:
    std::deque<int32_t> answers;
    std::vector<int32_t> kinds;
    std::vector<std::string> messages;
    // Each text request takes the next entry: the text entered, or none for cancel.
    std::deque<std::optional<std::string>> inputs;
    std::vector<std::string> prompts;

    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        kinds.push_back(Akind);
        messages.push_back(Amessage);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << Amessage;
            return mrCancel;
        }
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string& Aprompt,
                          std::string& Avalue) override {
        prompts.push_back(Aprompt);
        if (inputs.empty()) {
            ADD_FAILURE() << "unexpected text request: " << Aprompt;
            return false;
        }
        const std::optional<std::string> input = inputs.front();
        inputs.pop_front();
        if (!input)
            return false;
        Avalue = *input;
        return true;
    }
};

// Every file dialog chooses the files given (or is cancelled), every folder dialog the folder
// given; the requests are kept. Names queued for a command that opens several dialogs are
// taken one per dialog first, none for cancel.
class TScriptedFiles final : public TCommonDialogServiceInterface {
public:
    std::optional<std::vector<std::string>> files;
    std::deque<std::optional<std::string>> queued;
    std::optional<std::string> folder;
    std::vector<TFileDialogRequest> requests;
    int32_t foldersAsked = 0;

    void choose(const std::string& Afile) { files = std::vector<std::string>{Afile}; }
    void cancel() { files.reset(); }

    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        requests.push_back(Arequest);
        if (!queued.empty()) {
            const std::optional<std::string> name = queued.front();
            queued.pop_front();
            if (!name)
                return false;
            Afiles = {*name};
            return true;
        }
        if (!files)
            return false;
        Afiles = *files;
        return true;
    }
    bool folderDialog(QWidget*, const std::string&, std::string& Afolder) override {
        ++foldersAsked;
        if (!folder)
            return false;
        Afolder = *folder;
        return true;
    }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// Every line of the log, one after the other.
inline std::string logText(const TProcessLogStringsDB& Alog) {
    std::string text;
    for (int32_t i = 1; i <= Alog.lines().maxind(); ++i)
        text += std::string(Alog.lines().getItemData(i)->line) + "\n";
    return text;
}

// What `xmllint --xpath` prints for the expression, without the closing line end.
inline std::string xpath(const std::string& Afile, const std::string& Aexpression) {
    std::string out =
        runCommand("xmllint --xpath " + shellQuote(Aexpression) + " " + shellQuote(Afile) + " 2>&1");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

inline void writeText(const std::string& Afile, const std::string& Atext) {
    std::filesystem::create_directories(std::filesystem::path(Afile).parent_path());
    std::ofstream(Afile) << Atext;
}

// The program as the window starts it: texts and bitmaps of its resource file, the interface
// services and scripted dialogs; the project is the window's; the working folder is the
// test's "work".
class MainWindowTest : public ContractSenderTest {
protected:
    MainWindowTest() {
        initColors(true);
        application().stringResource = &m_table;
        getResourceManager()->add(VX_VIREO_RES, 1, true, true, 0, -1);
        std::filesystem::create_directories(m_dir.file("work"));
        std::filesystem::current_path(m_dir.file("work"));
    }
    ~MainWindowTest() override {
        std::filesystem::current_path(m_previous);
        application().stringResource = nullptr;
    }

    static TvxPMProject& project() { return *mapProject(); }
    // A change the project must keep: its default transparency.
    static void change() {
        TWriteGuard guard(project());
        project().setAlpha(project().getAlpha() + 1);
    }
    static std::string caption(const QWidget& Aform) { return Aform.windowTitle().toStdString(); }
    // Closes the window as the user does; whether it closed.
    static bool closeWindow(QWidget& Aform) {
        Aform.show();
        QApplication::processEvents();
        Aform.close();
        return !Aform.isVisible();
    }

    std::filesystem::path m_previous = std::filesystem::current_path();
    TStringResourceLoca m_table;
    TApplicationUiServices m_services;
    uitest::TScopedUiServices m_installed{&m_services};
    TScriptedMessages m_messages;
    uitest::TScopedDialogService m_messagesInstalled{&m_messages};
    TScriptedFiles m_files;
    uitest::TScopedCommonDialogService m_filesInstalled{&m_files};
};

} // namespace vx::test
