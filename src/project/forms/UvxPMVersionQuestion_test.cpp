#include "project/forms/UvxPMVersionQuestion.h"

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/UVersion.h"
#include "project/UvxPMProject.h"
#include "ui/UMsgDlgForm.h"

using namespace vx;

namespace {

// Answers every message dialog at once and keeps what it was asked.
struct TAnsweringDialogs : TDialogServiceInterface {
    int32_t answer = mrNo;
    std::vector<std::pair<std::string, int32_t>> asked;
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        asked.emplace_back(Amessage, Akind);
        return answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string&) override {
        return false;
    }
};

} // namespace

TEST(ProjectVersionQuestion, OnlyYesReadsAFileOfANewerVersion) {
    test::TEngineLogScope log;
    test::TTempDir dir;
    TvxPMProject writer;
    writer.setAlpha(25);
    const std::string file = dir.file("newer.vxpm");
    ASSERT_TRUE(writer.save(file));
    // The same file as a much newer program would have written it.
    std::string text = test::readFile(file);
    const std::string own = "version=\"" + programVersion(false) + "\"";
    const size_t at = text.find(own);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, own.size(), "version=\"999.1.2.3\"");
    dir.write("newer.vxpm", text);

    TAnsweringDialogs dialogs;
    uitest::TScopedDialogService scoped(&dialogs);
    installProjectVersionQuestion(nullptr);
    struct TCase {
        int32_t answer;
        bool loaded;
    } cases[] = {{mrYes, true}, {mrNo, false}, {mrCancel, false}};
    for (const TCase& c : cases) {
        dialogs.answer = c.answer;
        dialogs.asked.clear();
        TvxPMProject project;
        project.reset();
        EXPECT_EQ(project.load(file), c.loaded) << c.answer;
        EXPECT_EQ(project.getAlpha(), c.loaded ? 25 : 0) << c.answer;
        ASSERT_EQ(dialogs.asked.size(), 1u) << c.answer;
        EXPECT_EQ(dialogs.asked[0].second, 5); // a question with Yes, No and Cancel
        EXPECT_NE(dialogs.asked[0].first.find("999.1.2.3"), std::string::npos) << dialogs.asked[0].first;
        EXPECT_NE(dialogs.asked[0].first.find(programVersion(true)), std::string::npos)
            << dialogs.asked[0].first;
        // Only a file read leaves the warning that it came from a newer version.
        EXPECT_EQ(log.lines(PROCESSLOG_WARNING).size(), c.loaded ? 1u : 0u) << c.answer;
        log.log().lines.clear();
    }
    // Without the dialog the file is declined, and nobody is asked.
    removeProjectVersionQuestion();
    dialogs.asked.clear();
    TvxPMProject project;
    project.reset();
    EXPECT_FALSE(project.load(file));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.lines(PROCESSLOG_ERROR).size(), 1u);
}
