#include "project/UvxPMBatchCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ProjectRunTest.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "project/UvxPMApplicationBatch.h"
#include "project/UvxPMProject.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

using namespace vx;

namespace {

// The engine's texts with a recording log, and a private folder for the batch files.
class BatchFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& Aname) const { return m_dir.file(Aname); }
    std::string xpath(const std::string& Afile, const std::string& Aexpr) const {
        return test::xmlXPath(Afile, Aexpr);
    }
    // Expected failures are counted in this list exactly, so a test that provokes several in turn
    // clears the log between them.
    std::vector<std::string> errors() const { return m_log.lines(PROCESSLOG_ERROR); }

    test::TEngineLogScope m_log;
    test::TTempDir m_dir;
};

// Appends a step of kind T and returns it for further setup. The list owns the step, so the
// pointer holds only until the step is deleted or the list is reset.
template <class T>
T* addStep(TvxPMBatchCommands& Alist, const std::string& Aname, const std::string& Avxpm) {
    auto step = std::make_unique<T>(&Alist, Aname);
    step->setVxpm(Avxpm);
    // The plain pointer is taken before the move, because the unique pointer is empty afterwards.
    T* added = step.get();
    Alist.addCommand(std::move(step));
    return added;
}

// Everything a step holds, as one text, to compare steps read back with those written.
std::string describe(const TvxPMBatchCommandInterface& Astep) {
    // The id is part of the text, so two lists compare equal only if the file carried the ids too.
    // A plain terrain step ends after the project file, as in
    // "TvxPMBatchCommandGenerateDGM|{id}|on||x.vxpm"; the other kinds append their own values.
    std::string text = std::string(Astep.className()) + "|" + guidToStr(Astep.getId()) + "|" +
                       (Astep.getActive() ? "on" : "off") + "|" + Astep.getName() + "|" + Astep.getVxpm();
    if (const auto* generate = dynamic_cast<const TvxPMBatchCommandGenerate*>(&Astep))
        text += "|" + std::to_string(generate->getContent()) + "|" + generate->getTarget();
    // std::to_string writes six decimals, so 1 appears as "1.000000" and differences below that
    // precision do not show up in a comparison.
    if (const auto* zero = dynamic_cast<const TvxPMBatchCommandZero*>(&Astep))
        text += "|" + std::to_string(zero->getZero().x) + ";" + std::to_string(zero->getZero().y) + ";" +
                std::to_string(zero->getZero().z);
    if (const auto* close = dynamic_cast<const TvxPMBatchCommandClose*>(&Astep))
        text += std::string("|") + (close->getFsave() ? "save" : "nosave");
    return text;
}

// The list counts from 1, so the loop includes the count itself; the resulting vector counts from
// 0.
std::vector<std::string> describe(const TvxPMBatchCommands& Alist) {
    std::vector<std::string> steps;
    for (int32_t i = 1; i <= Alist.getCommandsCount(); ++i)
        steps.push_back(describe(*Alist.getCommand(i)));
    return steps;
}

// A list of every kind of step and value the file has to carry.
void fillEveryKind(TvxPMBatchCommands& Alist) {
    // Quotes of both sorts, an ampersand, angle brackets and an umlaut: each would break or change
    // an XML attribute if it were not escaped and encoded properly.
    const std::string odd = "/data/Üb\"er & <Gel>ände/'p'.vxpm";
    addStep<TvxPMBatchCommandGenerateDGM>(Alist, "", "/data/a.vxpm");
    addStep<TvxPMBatchCommandGenerateDGM>(Alist, "Gelände \"Süd\" & <Nord>", odd)->setActive(false);
    // These become steps 3 to 7 of the list. 0 is the default content, and 7 matches none of the
    // content constants yet must survive the round trip as a number.
    for (const int32_t content : {0, 1, 2, 3, 7}) {
        auto* step = addStep<TvxPMBatchCommandGenerate>(Alist, "", "/data/a.vxpm");
        step->setContent(content);
        step->setTarget(content == 2 ? "/out/Häuser & \"<alt>\".res"
                                     : "/out/" + std::to_string(content) + ".res");
    }
    // Step 8 has neither project file nor target. It cannot run, but an unfinished step must still
    // be stored.
    addStep<TvxPMBatchCommandGenerate>(Alist, "kein Ziel", "");
    addStep<TvxPMBatchCommandZero>(Alist, "", "/data/a.vxpm");
    // Step 10 uses large coordinates with three decimals and a negative height, which a writer
    // with too few digits would round.
    addStep<TvxPMBatchCommandZero>(Alist, "weit", odd)
        ->setZero(makeFloat3d(32500123.456, 5800456.789, -12.5));
    addStep<TvxPMBatchCommandClose>(Alist, "", "/data/a.vxpm");
    addStep<TvxPMBatchCommandClose>(Alist, "", "/data/a.vxpm")->setFsave(true);
}

// Compares the list with its file three times over: through XPath, through the list's own reader,
// and through a second save of what was read. A mistake that writer and reader share would pass
// the second check but not the first.
TEST_F(BatchFileTest, EveryKindOfStepIsWrittenAndReadBackEqual) {
    TvxPMBatchCommands list;
    fillEveryKind(list);
    // Taken before the save, so that it can show both that saving alters no step and that reading
    // restores them.
    const std::vector<std::string> written = describe(list);
    ASSERT_TRUE(list.getChanged());
    ASSERT_TRUE(list.save(path("job.vxbatch")));
    EXPECT_FALSE(list.getChanged());
    EXPECT_EQ(describe(list), written); // saving leaves the list as it was

    // What another reader sees.
    const std::string file = path("job.vxbatch");
    EXPECT_EQ(xpath(file, "count(/*/batch[@name='VireoModel'])"), "1");
    EXPECT_EQ(xpath(file, "count(/*/batch/command)"), "12");
    struct TAttribute {
        int index;
        const char* function; // "string" or "count"
        const char* attribute;
        std::string value;
    };
    // The index is the step's place in fillEveryKind, counted from 1 as in XPath. A "count" of 0
    // states that an attribute is left out when it holds the default: step 1 is active and
    // unnamed, so it has neither "active" nor "name", while the inactive step 2 has
    // active="false".
    const TAttribute attributes[] = {
        {1, "string", "type", "TvxPMBatchCommandGenerateDGM"},
        {1, "count", "active", "0"},
        {1, "count", "name", "0"},
        {2, "string", "active", "false"},
        {2, "string", "name", "Gelände \"Süd\" & <Nord>"},
        {2, "string", "vxpm", "/data/Üb\"er & <Gel>ände/'p'.vxpm"},
        {3, "string", "type", "TvxPMBatchCommandGenerate"},
        {3, "count", "content", "0"},
        {4, "string", "content", "1"},
        {5, "string", "target", "/out/Häuser & \"<alt>\".res"},
        {7, "string", "content", "7"},
        {8, "count", "vxpm", "0"},
        {8, "count", "target", "0"},
        {9, "string", "type", "TvxPMBatchCommandZero"},
        {9, "count", "zero", "0"},
        {10, "string", "zero", "32500123.456; 5800456.789; -12.5"},
        {11, "count", "save", "0"},
        {12, "string", "save", "true"},
    };
    for (const TAttribute& attribute : attributes)
        EXPECT_EQ(xpath(file, std::string(attribute.function) + "(/*/batch/command[" +
                                  std::to_string(attribute.index) + "]/@" + attribute.attribute + ")"),
                  attribute.value)
            << attribute.index << " " << attribute.attribute;
    // Ids are made when the steps are created and differ from run to run, so this one is compared
    // with the list instead of standing in the table.
    EXPECT_EQ(xpath(file, "string(/*/batch/command[2]/@id)"), guidToStr(list.getCommand(2)->getId()));

    TvxPMBatchCommands again;
    ASSERT_TRUE(again.load(file));
    EXPECT_EQ(describe(again), written);
    EXPECT_FALSE(again.getChanged());
    // Steps read from a file belong to the list that read them, not to the one that wrote them.
    EXPECT_EQ(again.getCommand(5)->getOwner(), &again);
    EXPECT_TRUE(errors().empty());

    // A second save: the same bytes but the day in the header.
    ASSERT_TRUE(again.save(path("again.vxbatch")));
    // The date is cut from both texts, so the comparison also holds when midnight falls between
    // the two saves.
    const std::regex date("date=\"[^\"]*\"");
    EXPECT_EQ(std::regex_replace(test::readFile(path("again.vxbatch")), date, ""),
              std::regex_replace(test::readFile(file), date, ""));
}

// Each case gives the bytes of a file together with the result of load, the number of steps read
// and the exact number of error lines. A file that fails as a whole appends nothing, while a bad
// step inside a sound file costs only that step.
TEST_F(BatchFileTest, DamagedFilesGiveTheirDocumentedOutcome) {
    TvxPMBatchCommands good;
    // This file with two steps supplies the truncated case and is read again at the end to show
    // that load appends.
    addStep<TvxPMBatchCommandZero>(good, "first", "/p/a.vxpm")->setZero(makeFloat3d(1, 2, 3));
    addStep<TvxPMBatchCommandClose>(good, "second", "/p/a.vxpm")->setFsave(true);
    ASSERT_TRUE(good.save(path("good.vxbatch")));
    const std::string whole = test::readFile(path("good.vxbatch"));
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data>";
    const std::string id = "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}";
    auto batch = [&](const std::string& Acommands) {
        return head + "<batch name=\"VireoModel\">" + Acommands + "</batch></data>";
    };
    struct TCase {
        const char* what;
        std::string bytes;
        bool loaded;
        int32_t steps;
        // "only unknown types" expects 4: one line for each of its three commands and one for the
        // file, which had steps but gave none. "unknown type skipped" expects 1, because a usable
        // step remains and the load succeeds.
        int32_t errors;
        std::string first; // the first step read, as describe gives it
    };
    // Unreadable values fall back without an error line: content "x" becomes 0, and zero "1;2"
    // leaves the third coordinate at 0. Elements other than "command" are passed over silently,
    // but a command whose type is a class of the program and not a kind of step counts as unknown.
    const TCase cases[] = {
        {"empty", "", false, 0, 1, ""},
        {"truncated", whole.substr(0, whole.size() * 3 / 4), false, 0, 1, ""},
        {"not XML", "this is no batch \x01\x02", false, 0, 1, ""},
        {"no batch", head + "</data>", false, 0, 1, ""},
        {"another batch",
         head + "<batch name=\"Other\"><command type=\"TvxPMBatchCommandClose\"/></batch></data>", false, 0,
         1, ""},
        {"no steps", batch(""), true, 0, 0, ""},
        {"unknown type skipped",
         batch("<command type=\"TvxPMProject\" id=\"" + id +
               "\"/><command type=\"TvxPMBatchCommandClose\" id=\"" + id +
               "\" save=\"true\" vxpm=\"/p/a.vxpm\"/>"),
         true, 1, 1, "TvxPMBatchCommandClose|" + id + "|on||/p/a.vxpm|save"},
        {"only unknown types",
         batch("<command type=\"TvxPMBatchCommandInterface\"/><command/><command "
               "type=\"TvxPMBatchCommands\"/>"),
         false, 0, 4, ""},
        {"other tags skipped",
         batch("<step type=\"TvxPMBatchCommandClose\"/><!-- note --><command "
               "type=\"TvxPMBatchCommandGenerateDGM\" "
               "id=\"" +
               id + "\" vxpm=\"x.vxpm\"/>"),
         true, 1, 0, "TvxPMBatchCommandGenerateDGM|" + id + "|on||x.vxpm"},
        {"content x",
         batch("<command type=\"TvxPMBatchCommandGenerate\" id=\"" + id +
               "\" content=\"x\" target=\"t.res\"/>"),
         true, 1, 0, "TvxPMBatchCommandGenerate|" + id + "|on|||0|t.res"},
        {"zero 1;2", batch("<command type=\"TvxPMBatchCommandZero\" id=\"" + id + "\" zero=\"1;2\"/>"), true,
         1, 0, "TvxPMBatchCommandZero|" + id + "|on|||1.000000;2.000000;0.000000"},
        {"old blank key",
         batch("<command type=\"TvxPMBatchCommandZero\" id=\"" + id + "\" active =\"false\"/>"), true, 1, 0,
         "TvxPMBatchCommandZero|" + id + "|off|||0.000000;0.000000;0.000000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log collects over the whole test, so without this the error count would include the
        // cases before.
        m_log.log().clear();
        const std::string file = m_dir.write("case.vxbatch", c.bytes);
        TvxPMBatchCommands list;
        EXPECT_EQ(list.load(file), c.loaded);
        EXPECT_EQ(list.getCommandsCount(), c.steps);
        EXPECT_FALSE(list.getChanged());
        // An assertion and not an expectation, because the check below takes the last line, which
        // an empty log does not have.
        ASSERT_EQ(int32_t(errors().size()), c.errors);
        // The line about the file comes last, after those about single steps, and has to name the
        // file.
        if (!c.loaded)
            EXPECT_NE(errors().back().find(file), std::string::npos) << errors().back();
        // An empty list returns null for index 1, so the first step is described only where the
        // case expects one.
        if (c.steps > 0)
            EXPECT_EQ(describe(*list.getCommand(1)), c.first);
    }
    // The unknown type is named in its line.
    m_log.log().clear();
    TvxPMBatchCommands list;
    EXPECT_TRUE(list.load(m_dir.write("case.vxbatch", batch("<command type=\"Nonsense\"/><command "
                                                            "type=\"TvxPMBatchCommandZero\"/>"))));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], resourceText(TEXT_BATCH_UNKNOWN_TYPE, {"Nonsense"}));

    // A missing id, or one that is no GUID, gives each step an id of its own.
    list.reset();
    // The first id cannot be read and the second is absent. Both steps load without failing the
    // file, and their new ids must differ, since search finds a step by its id.
    ASSERT_TRUE(
        list.load(m_dir.write("case.vxbatch", batch("<command type=\"TvxPMBatchCommandZero\" id=\"bad\"/>"
                                                    "<command type=\"TvxPMBatchCommandZero\"/>"))));
    ASSERT_EQ(list.getCommandsCount(), 2);
    EXPECT_NE(list.getCommand(1)->getId(), GUID_NULL);
    EXPECT_NE(list.getCommand(1)->getId(), list.getCommand(2)->getId());
    // Reading appends; a missing file appends nothing.
    EXPECT_TRUE(list.load(path("good.vxbatch")));
    // The two steps already in the list plus the two of the good file.
    EXPECT_EQ(list.getCommandsCount(), 4);
    EXPECT_FALSE(list.load(path("missing.vxbatch")));
    EXPECT_EQ(list.getCommandsCount(), 4);
}

// The steps of the save a crash test stops at.
const test::TStep* g_saveStep = nullptr;

// Breaks off or refuses the save in several ways and checks both sides each time: the file on disk
// stays whole, and the list goes on reporting its unsaved changes.
TEST_F(BatchFileTest, AFailedSaveKeepsTheOldFileAndTheChanges) {
    TvxPMBatchCommands old;
    addStep<TvxPMBatchCommandGenerateDGM>(old, "old", "/p/a.vxpm");
    const std::string file = path("job.vxbatch");
    ASSERT_TRUE(old.save(file));
    const std::string before = test::readFile(file);

    TvxPMBatchCommands list;
    // The list starts as the file's single step, then gets a second step and a new name for the
    // first. That way both the list's own flag and a step's flag are set before the save.
    ASSERT_TRUE(list.load(file));
    addStep<TvxPMBatchCommandClose>(list, "new", "/p/a.vxpm");
    list.getCommand(1)->setName("renamed");
    // A refused write is not waited for as if another program held the file.
    const TFileRetryPause pause = setFileRetryPause([](int) {});
    // Three digits: save succeeded, list changed, first step changed. "011" is a failed save that
    // kept both flags, "100" a successful one that cleared them.
    auto save = [&] {
        const bool saved = list.save(file);
        return std::to_string(saved) + std::to_string(list.getChanged()) +
               std::to_string(list.getCommand(1)->getChanged());
    };

    // Killed at every step of the save: the file is the old one or the new one, whole.
    for (int kill = FILE_SAVE_TEMPORARY_OPEN; kill <= FILE_SAVE_DONE; ++kill) {
        // The save runs in a child process that is killed at the given step, so the list in this
        // process keeps its changes for the next round.
        const test::TChildResult child = test::runKilledAtStep(kill, [&](const test::TStep& Astep) {
            g_saveStep = &Astep;
            // The plus turns the lambda into a plain function pointer. Such a lambda can capture
            // nothing, which is why the step reaches it through the global g_saveStep.
            setFileSaveHook(+[](int) { (*g_saveStep)(); });
            return save();
        });
        EXPECT_EQ(child.signal, SIGKILL) << kill;
        TvxPMBatchCommands read;
        // The file must load after a kill at any step; a half-written one would fail here.
        ASSERT_TRUE(read.load(file)) << kill;
        // The rename is the turning point. Before it the file has its old bytes, and from it on it
        // holds the new list of two steps.
        if (kill < FILE_SAVE_RENAMED)
            EXPECT_EQ(test::readFile(file), before) << kill;
        else
            EXPECT_EQ(read.getCommandsCount(), 2) << kill;
        // Kills at or after the rename leave the new file behind, so the old one is put back for
        // the next round.
        m_dir.write("job.vxbatch", before);
    }

    // A full disk, and a folder the user may not write in: the save says so, the file stays
    // and the list still holds its unsaved changes.
    const test::TChildResult full = test::runWithFileSizeLimit(64, save);
    EXPECT_EQ(full.output, "011");
    EXPECT_EQ(test::readFile(file), before);
    const test::TChildResult nobody = test::runAsNobody(save);
    if (nobody.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "cannot switch to the unprivileged user";
    EXPECT_EQ(nobody.output, "011");
    EXPECT_EQ(test::readFile(file), before);

    // In this process the save works and clears every flag.
    EXPECT_EQ(save(), "100");
    setFileRetryPause(pause);
}

// Covers the texts a list shows for a step and the reasons it gives for a step that cannot run,
// with the expected texts taken from the resources.
TEST_F(BatchFileTest, StepsDescribeAndValidateThemselves) {
    TvxPMBatchCommands list;
    const std::string noProject = resourceText(TEXT_BATCH_NO_PROJECT_FILE);
    const std::string noContent = resourceText(TEXT_BATCH_NO_CONTENT);
    const std::string noTarget = resourceText(TEXT_BATCH_NO_TARGET);
    struct TCase {
        int32_t content;
        std::string target;
        std::string vxpm;
        bool valid;
        std::string info;
        std::string message;
    };
    // Missing parts are reported in a fixed order, project file, content, target, joined by a
    // blank. Only content 0 counts as missing: 7 is valid here although no constant stands for it,
    // and it shows the general content text. "(?)" takes the place of an empty target.
    const TCase cases[] = {
        {0, "", "a.vxpm", false, resourceText(TEXT_BATCH_INFO_CONTENT) + " (?)", noContent + " " + noTarget},
        {0, "t.res", "a.vxpm", false, resourceText(TEXT_BATCH_INFO_CONTENT) + " (t.res)", noContent},
        {1, "t.xml", "a.vxpm", true, resourceText(TEXT_BATCH_INFO_TREES) + " (t.xml)", ""},
        {2, "", "a.vxpm", false, resourceText(TEXT_BATCH_INFO_BUILDINGS) + " (?)", noTarget},
        {3, "e.res", "", false, resourceText(TEXT_BATCH_INFO_ENVIRONMENTS) + " (e.res)", noProject},
        {7, "x.res", "a.vxpm", true, resourceText(TEXT_BATCH_INFO_CONTENT) + " (x.res)", ""},
        {0, "", "", false, resourceText(TEXT_BATCH_INFO_CONTENT) + " (?)",
         noProject + " " + noContent + " " + noTarget},
    };
    for (const TCase& c : cases) {
        TvxPMBatchCommandGenerate step(&list);
        step.setContent(c.content);
        step.setTarget(c.target);
        step.setVxpm(c.vxpm);
        EXPECT_EQ(step.isValid(), c.valid) << c.content;
        EXPECT_EQ(step.getInfo(), c.info);
        EXPECT_EQ(step.getValidateMessage(), c.message);
        // A name replaces the generated text completely, target included.
        step.setName("mine");
        EXPECT_EQ(step.getInfo(), "mine");
    }
    TvxPMBatchCommandGenerateDGM dgm(&list);
    TvxPMBatchCommandZero zero(&list);
    TvxPMBatchCommandClose close(&list);
    EXPECT_EQ(dgm.getInfo(), resourceText(TEXT_BATCH_INFO_DGM));
    EXPECT_EQ(zero.getInfo(), resourceText(TEXT_BATCH_INFO_ZERO));
    EXPECT_EQ(close.getInfo(), resourceText(TEXT_BATCH_INFO_CLOSE));
    close.setFsave(true);
    EXPECT_EQ(close.getInfo(), resourceText(TEXT_BATCH_INFO_SAVE_CLOSE));
    // This kind has no values of its own, so the project file alone decides whether it is valid.
    EXPECT_FALSE(dgm.isValid());
    EXPECT_EQ(dgm.getValidateMessage(), noProject);
    dgm.setVxpm("a.vxpm");
    EXPECT_TRUE(dgm.isValid());
    EXPECT_EQ(dgm.getValidateMessage(), "");
}

// A clone is built without a name and then takes over the source's values through assign, so this
// covers both clone and assign.
TEST_F(BatchFileTest, ClonesAndSettersKeepTheirValuesAndMarkChanges) {
    TvxPMBatchCommands list;
    TvxPMBatchCommandGenerate generate(&list, "g");
    // A name handed to the constructor does not count as a change; only the setters mark the step.
    EXPECT_FALSE(generate.getChanged());
    EXPECT_TRUE(generate.getActive());
    generate.setContent(0); // the same value counts as a change too
    EXPECT_TRUE(generate.getChanged());
    generate.setContent(2);
    generate.setTarget("t.res");
    generate.setVxpm("a.vxpm");
    generate.setActive(false);
    TvxPMBatchCommandZero zero(&list, "z");
    zero.setZero(makeFloat3d(1, 2, 3));
    TvxPMBatchCommandClose close(&list, "c");
    close.setFsave(true);
    // The list type is spelled out because the three addresses have different types, from which no
    // common one would be deduced.
    for (const TvxPMBatchCommandInterface* source :
         std::initializer_list<const TvxPMBatchCommandInterface*>{&generate, &zero, &close}) {
        const std::unique_ptr<TvxPMBatchCommandInterface> copy = source->clone();
        // The sources are seen through the base class here, so this shows that clone keeps the
        // real kind.
        EXPECT_EQ(copy->classType(), source->classType());
        EXPECT_EQ(copy->getOwner(), &list);
        // A copy may join the same list as its source, where a shared id would make search
        // ambiguous.
        EXPECT_NE(copy->getId(), source->getId());
        EXPECT_TRUE(copy->getChanged());
        // Apart from the id, the copy holds what the source holds.
        const std::string ownId = guidToStr(source->getId()), copyId = guidToStr(copy->getId());
        std::string expected = describe(*source);
        // The source's id is swapped for the copy's in the expected text, so all the remaining
        // parts, the name among them, must match exactly.
        expected.replace(expected.find(ownId), ownId.size(), copyId);
        EXPECT_EQ(describe(*copy), expected);
    }
    // Between kinds only the common values pass.
    TvxPMBatchCommandZero other(&list);
    // The source is a generate step, whose content and target have no place in a zero step. The
    // project file and the inactive flag pass, and the zero point stays at its default.
    other.assign(generate);
    EXPECT_EQ(other.getVxpm(), "a.vxpm");
    EXPECT_FALSE(other.getActive());
    EXPECT_EQ(other.getZero().x, 0.0);
}

// Follows one list through adding, moving, renaming, deleting and emptying, and then checks which
// class names createCommand accepts.
TEST_F(BatchFileTest, TheListTracksItsStepsAndChanges) {
    TvxPMBatchCommands list;
    EXPECT_FALSE(list.getChanged());
    auto* a = addStep<TvxPMBatchCommandGenerateDGM>(list, "a", "a.vxpm");
    auto* b = addStep<TvxPMBatchCommandZero>(list, "b", "a.vxpm");
    auto* c = addStep<TvxPMBatchCommandClose>(list, "c", "a.vxpm");
    EXPECT_TRUE(list.getChanged());
    EXPECT_EQ(list.getIndex(c), 3);
    // 0 means not in the list, which is free for that use because indexes begin at 1. For the same
    // reason getCommand returns null for 0 and for one past the end.
    EXPECT_EQ(list.getIndex(nullptr), 0);
    EXPECT_EQ(list.search(b->getId()), b);
    EXPECT_EQ(list.search(newGuid()), nullptr);
    EXPECT_EQ(list.getCommand(0), nullptr);
    EXPECT_EQ(list.getCommand(4), nullptr);
    // Clears the flags set by adding the steps, so that the first edit below starts from an
    // unchanged list.
    ASSERT_TRUE(list.save(path("list.vxbatch")));

    // Moving and deleting are edits the batch file has to take in.
    struct TEdit {
        const char* what;
        std::function<void()> edit;
        std::vector<TvxPMBatchCommandInterface*> order;
        bool changed;
    };
    // The rows build on each other and must stay in this order: from a, b, c, moving b up gives b,
    // a, c, and moving a down gives b, c, a. Moves past either end change nothing and leave the
    // flag off. The delete row comes last because it frees c, which earlier rows use.
    const TEdit edits[] = {
        {"first up", [&] { list.moveUp(a); }, {a, b, c}, false},
        {"last down", [&] { list.moveDown(c); }, {a, b, c}, false},
        {"second up", [&] { list.moveUp(b); }, {b, a, c}, true},
        {"second down", [&] { list.moveDown(a); }, {b, c, a}, true},
        {"one changed step", [&] { c->setName("c2"); }, {b, c, a}, true},
        {"delete", [&] { list.deleteCommand(c); }, {b, a}, true},
    };
    for (const TEdit& e : edits) {
        SCOPED_TRACE(e.what);
        e.edit();
        std::vector<TvxPMBatchCommandInterface*> order;
        for (int32_t i = 1; i <= list.getCommandsCount(); ++i)
            order.push_back(list.getCommand(i));
        EXPECT_EQ(order, e.order);
        EXPECT_EQ(list.getChanged(), e.changed);
        // Saving after each edit clears the list's flag and the steps' flags, so the next row's
        // result reflects that row alone.
        ASSERT_TRUE(list.save(path("list.vxbatch")));
    }
    // Frees a and b as well, so neither pointer may be used from here on.
    list.reset();
    EXPECT_EQ(list.getCommandsCount(), 0);
    EXPECT_FALSE(list.getChanged());

    // Only kinds of step are made by name.
    for (const char* name : {"TvxPMBatchCommandGenerateDGM", "TvxPMBatchCommandGenerate",
                             "TvxPMBatchCommandZero", "TvxPMBatchCommandClose"}) {
        const std::unique_ptr<TvxPMBatchCommandInterface> step = list.createCommand(name);
        ASSERT_NE(step, nullptr) << name;
        EXPECT_STREQ(step->className(), name);
        EXPECT_EQ(step->getOwner(), &list);
    }
    // The name must belong to a concrete kind of step. The common base class, the list and other
    // classes of the program are refused just like an empty name.
    for (const char* name :
         {"", "TvxPMBatchCommandInterface", "TvxPMBatchCommands", "TvxPMProject", "TXMLTag"})
        EXPECT_EQ(list.createCommand(name), nullptr) << name;
}

} // namespace

// --- runs over project files --------------------------------------------------------------

namespace {

// What the recording members were asked to do, in order.
std::vector<std::string> g_events;

// A member that writes a marker file instead of its content and tells what it found: the
// work folder, and whether its project's terrain from an earlier run can be read.
class TRecordingMember : public TvxPMProjectMember {
public:
    TRecordingMember(std::string Akind, TvxPMProjectInterface& Aproject)
        : m_kind(std::move(Akind)), m_project(Aproject) {}
    bool hasData() const override { return false; }
    void load(const TXMLTag&) override {}
    void save(TXMLTag&) override {}
    void setTransform(TvxPMTransform&) override {}
    void updateTransform() override {}
    bool getExtent(TFloat2d&, TFloat2d&) const override { return false; }
    bool checkSector(const TFloat2d&, const TFloat2d&) const override { return false; }
    // Puts its finding into one line, such as "buildingsgroups buildings.res in a on terrain".
    // Only the file name and the last part of the work folder are used, because the temporary
    // folder above them changes from run to run.
    bool generate(const std::string& Afilename, const TCancelThread*) override {
        const bool terrain = m_project.getResman().getGrid() != nullptr;
        g_events.push_back(m_kind + " " + getFileName(Afilename) + " in " +
                           std::filesystem::current_path().filename().string() +
                           (terrain ? " on terrain" : ""));
        // The kind itself becomes the file's content, so a test can tell which member wrote a
        // file.
        std::ofstream(Afilename) << m_kind;
        return true;
    }

private:
    std::string m_kind;
    // Held by reference, so the project must outlive the member.
    TvxPMProjectInterface& m_project;
};

// Buildings and land use are recorded; trees are not part of this program.
struct TRecordingMembers {
    // Leaves trees unregistered on purpose: a tree step then has no generator, which gives the
    // tests a step that fails in a predictable way.
    TRecordingMembers() {
        g_events.clear();
        // The kind is captured by value, a pointer to a string literal, so the registered function
        // stays usable after the loop has ended.
        for (const char* kind : {"buildingsgroups", "environments"})
            registerProjectMember(kind, [kind](TvxPMProjectInterface& Aproject) {
                return std::make_unique<TRecordingMember>(kind, Aproject);
            });
    }
    // The registration outlives a single test, so the empty function takes the recording members
    // out again.
    ~TRecordingMembers() {
        for (const char* kind : {"buildingsgroups", "environments"})
            registerProjectMember(kind, nullptr);
    }
};

// The recording members are the first base because bases are constructed in order and destroyed in
// reverse. The members are thus registered before the project fixture is set up and are withdrawn
// only after it has been torn down.
class BatchRunTest : private TRecordingMembers, public test::TProjectRunTest {
protected:
    // A project of seeded height points, Aname.vxpm in the folder Aname; its full path.
    std::string makeProject(const std::string& Aname) {
        // The folder paths are quoted for the shell, but the name is passed as it is, so Aname
        // must be a plain word without blanks or special characters.
        test::runCommand("/usr/bin/python3 " +
                         test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/make_project.py") + " " +
                         test::shellQuote(m_dir.file(Aname)) + " --name " + Aname +
                         " --points 300 --width 200 --height 200 --sector 100");
        return m_dir.file(Aname + "/" + Aname + ".vxpm");
    }
    template <class T>
    T* step(const std::string& Avxpm) {
        // The steps have no name, so getInfo gives the text of their kind, and that is what the
        // expected log lines contain.
        return addStep<T>(m_list, "", Avxpm);
    }
    // Derives y from x, so one number marks a step: zero(a, 10) is later found in the file as "10;
    // 11; 0".
    TvxPMBatchCommandZero* zero(const std::string& Avxpm, double Ax) {
        auto* added = step<TvxPMBatchCommandZero>(Avxpm);
        added->setZero(makeFloat3d(Ax, Ax + 1, 0));
        return added;
    }
    TvxPMBatchCommandClose* close(const std::string& Avxpm, bool Asave) {
        auto* added = step<TvxPMBatchCommandClose>(Avxpm);
        added->setFsave(Asave);
        return added;
    }
    TvxPMBatchCommandGenerate* generate(const std::string& Avxpm, int32_t Acontent,
                                        const std::string& Atarget) {
        auto* added = step<TvxPMBatchCommandGenerate>(Avxpm);
        added->setContent(Acontent);
        added->setTarget(Atarget);
        return added;
    }
    // run expects its caller to hold the list's read lock; this helper takes it for the whole run.
    bool run(TvxPMProject& Aproject) {
        TReadGuard guard(m_list);
        return m_list.run(Aproject);
    }
    bool run() { return run(project()); }
    // Reads the attribute straight from the file, so the result shows what was saved and not what
    // is in memory.
    std::string savedZero(const std::string& Afile) const {
        return test::xmlXPath(Afile, "string(//project/zero/@modelzero)");
    }
    std::vector<std::string> errors() const { return m_log.lines(PROCESSLOG_ERROR); }
    // The default file name alone would not do, since a project under that name could still hold
    // data.
    bool projectIsEmpty() {
        return project().getFilename() == PROJECT_DEFAULT_FILENAME && !project().hasData();
    }

    test::TGeoCatalogueScope m_catalogue;
    TvxPMBatchCommands m_list;
};

// No step here loads a file explicitly; naming another project file is enough. The close between
// the two projects is what lets b be loaded, as a's new zero point would otherwise be unsaved.
TEST_F(BatchRunTest, StepsLoadTheirProjectsInTurnAndLeaveAnEmptyProject) {
    const std::string a = makeProject("a"), b = makeProject("b");
    zero(a, 10);
    close(a, true);
    zero(b, 20);
    zero(a, 99)->setActive(false); // inactive and invalid steps are passed over
    zero("", 98);
    close(b, true);
    // Steps that are passed over do not count as failures, so the run still succeeds.
    EXPECT_TRUE(run());
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(savedZero(a), "10; 11; 0");
    EXPECT_EQ(savedZero(b), "20; 21; 0");
    EXPECT_TRUE(projectIsEmpty());
    // The last project's folder is the work folder.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(m_dir.file("b")));
}

// A run works in the project it is handed; the process's project keeps what it holds.
TEST_F(BatchRunTest, StepsRunInTheProjectTheRunIsGiven) {
    const std::string a = makeProject("a"), b = makeProject("b");
    std::filesystem::current_path(m_dir.file("b"));
    ASSERT_TRUE(project().load(b));
    TvxPMProject::waitLazy();
    zero(a, 10);
    close(a, true);
    // A second project beside the process's own, emptied under its write lock before the run uses
    // it.
    TvxPMProject second;
    {
        TWriteGuard guard(second);
        second.reset();
    }
    EXPECT_TRUE(run(second));
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(savedZero(a), "10; 11; 0");
    EXPECT_EQ(second.getFilename(), PROJECT_DEFAULT_FILENAME);
    EXPECT_EQ(getFullFileName(project().getFilename()), b);
    // The open project b has to be unmarked as well: the zero point and the save both went to the
    // other project.
    EXPECT_FALSE(project().getChanged());
}

// No close step follows the change to a, so loading b would discard that change. The run stops
// there with a single error, and the close step for b is not reached either.
TEST_F(BatchRunTest, UnsavedChangesStopTheRunBeforeAnotherProject) {
    const std::string a = makeProject("a"), b = makeProject("b");
    const std::string before = test::readFile(b);
    zero(a, 10);
    zero(b, 20);
    close(b, true);
    EXPECT_FALSE(run());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], resourceText(TEXT_BATCH_PROJECT_CHANGED));
    EXPECT_EQ(test::readFile(b), before);
    // The run loaded a itself, so a is emptied at the end although its new zero point was not
    // saved.
    EXPECT_TRUE(projectIsEmpty());
}

TEST_F(BatchRunTest, TheOpenProjectIsUsedAsItIsEvenWithUnsavedChanges) {
    const std::string a = makeProject("a");
    ASSERT_TRUE(project().load(a));
    TvxPMProject::waitLazy();
    {
        TWriteGuard guard(project().getSectors());
        // Gives the open project a change the file does not have. A reload by the step would lose
        // it, and a check against unsaved changes would refuse the run.
        project().getSectors().setZero(makeFloat3d(5, 5, 5));
    }
    ASSERT_TRUE(project().getChanged());
    zero(a, 30);
    EXPECT_TRUE(run());
    // Not loaded again, and so not emptied at the end either.
    EXPECT_EQ(project().getFilename(), a);
    // 30 in place of 5 shows that the step worked on the open project. With no close step the
    // change stays unsaved.
    EXPECT_EQ(project().getSectors().getZero().x, 30.0);
    EXPECT_TRUE(project().getChanged());
}

// Two steps with unusable project files come before two good ones. The run reports failure, yet
// the good steps still do their work.
TEST_F(BatchRunTest, AStepWhoseProjectCannotBeLoadedIsNotRun) {
    const std::string a = makeProject("a");
    std::filesystem::create_directories(m_dir.file("c"));
    const std::string damaged = m_dir.write("c/c.vxpm", "<?xml version=\"1.0\"?><data><project>");
    const std::string missing = m_dir.file("c/missing.vxpm");
    // A close step that saves is the dangerous one here: run without its project, it would write
    // an empty project over the damaged file.
    close(damaged, true);
    generate(missing, BATCH_CONTENT_BUILDINGS, m_dir.file("c/b.res"));
    zero(a, 40);
    close(a, true);
    EXPECT_FALSE(run());
    // The damaged file is not overwritten by an empty project, nothing is written for the
    // missing one, and the steps after them still run.
    EXPECT_EQ(test::readFile(damaged), "<?xml version=\"1.0\"?><data><project>");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("c/b.res")));
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(savedZero(a), "40; 41; 0");
    const std::vector<std::string> lines = errors();
    for (const std::string& file : {damaged, missing}) {
        // The expected line names the file and the step together. It is searched for in the whole
        // log, because loading may add lines of its own about the same file.
        const std::string step =
            file == damaged ? m_list.getCommand(1)->getInfo() : m_list.getCommand(2)->getInfo();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), resourceText("IDS_batch_project_not_loaded", {file, step})),
            lines.end())
            << file;
    }
    EXPECT_TRUE(projectIsEmpty());
}

// A close step whose save fails on a full disk keeps the project with the batch's change
// instead of emptying it, and says so; the step for another project then stops the run, and
// the end of the run keeps the project too. With room again, the same batch saves.
TEST_F(BatchRunTest, AFailedSaveKeepsTheBatchsChanges) {
    const std::string a = makeProject("a"), b = makeProject("b");
    // Their point caches are written now, so that the limit meets the project file only.
    for (const std::string& file : {a, b}) {
        ASSERT_TRUE(project().load(file));
        TvxPMProject::waitLazy();
        TWriteGuard guard(project());
        project().reset();
    }
    const std::string before = test::readFile(a), beforeB = test::readFile(b);
    zero(a, 10);
    TvxPMBatchCommandClose* closing = close(a, true);
    zero(b, 20);
    // Half the size of the old project file is too little for the new one, so the save breaks off.
    // The run takes place in a child process, so its findings come back as one text.
    const test::TChildResult full = test::runWithFileSizeLimit(static_cast<int64_t>(before.size() / 2), [&] {
        const bool succeeded = run();
        const std::vector<std::string> said = errors();
        // The chain of consequences: the project file could not be written, so the close step
        // failed, so the step for b met a project with unsaved changes.
        const std::vector<std::string> wanted{
            resourceText(TEXT_PROJECT_SAVE_FAILED, {project().getFilename()}),
            resourceText("IDS_batch_step_failed", {closing->getInfo(), a}),
            resourceText(TEXT_BATCH_PROJECT_CHANGED)};
        // The wanted lines in their order; the engine may add its own account of the failure.
        size_t found = 0;
        // One pass finds the wanted lines in order with others allowed between them. The counter
        // moves on only at the next line wanted, so reaching 3 means that all were there in the
        // right sequence.
        for (const std::string& line : said)
            if (found < wanted.size() && line == wanted[found])
                ++found;
        // Stays empty on success, so that the result can be compared exactly; otherwise it carries
        // the whole log into the failure message.
        std::string lines;
        if (found < wanted.size())
            for (const std::string& line : said)
                lines += "\n" + line;
        return std::to_string(succeeded) + "|" + getFullFileName(project().getFilename()) + "|" +
               std::to_string(project().getChanged()) + "|" +
               floatToStr(project().getSectors().getZero().x, 1) + "|" +
               std::to_string(found == wanted.size()) + lines;
    });
    // Run failed, a still open, changed, zero point x still 10, all wanted lines found.
    EXPECT_EQ(full.output, "0|" + a + "|1|10|1");
    EXPECT_EQ(test::readFile(a), before);
    EXPECT_EQ(test::readFile(b), beforeB);

    // This process's project was not touched by the child, so the same list starts afresh, now
    // without the limit.
    EXPECT_TRUE(run());
    EXPECT_EQ(savedZero(a), "10; 11; 0");
    EXPECT_TRUE(projectIsEmpty());
}

// Mixes steps that work with one that cannot, over two projects. Only a gets a terrain step, so
// the event for b lacks "on terrain".
TEST_F(BatchRunTest, ContentStepsGenerateOverTheTerrainAndReportFailures) {
    const std::string a = makeProject("a"), b = makeProject("b");
    step<TvxPMBatchCommandGenerateDGM>(a);
    generate(a, BATCH_CONTENT_BUILDINGS, m_dir.file("a/buildings.res"));
    generate(a, BATCH_CONTENT_ENVIRONMENTS, m_dir.file("a/areas.res"));
    auto* trees = generate(a, BATCH_CONTENT_TREES, m_dir.file("a/trees.xml"));
    // No close step is needed before b, because terrain and content steps leave the project
    // without unsaved changes.
    generate(b, BATCH_CONTENT_ENVIRONMENTS, m_dir.file("b/areas.res"));
    EXPECT_FALSE(run()); // the trees cannot be made here
    EXPECT_EQ(g_events, (std::vector<std::string>{"buildingsgroups buildings.res in a on terrain",
                                                  "environments areas.res in a on terrain",
                                                  "environments areas.res in b"}));
    EXPECT_EQ(test::readFile(m_dir.file("a/buildings.res")), "buildingsgroups");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("a/trees.xml")));
    // A failed step gives two lines, the reason and then the step with its project file. There
    // being no third line shows that the other steps passed and that b was loaded without
    // complaint.
    EXPECT_EQ(errors(),
              (std::vector<std::string>{resourceText("IDS_batch_no_generator", {trees->getInfo()}),
                                        resourceText("IDS_batch_step_failed", {trees->getInfo(), a})}));
    EXPECT_TRUE(projectIsEmpty());

    // After a content step the terrain is let go: neither registered nor kept open.
    std::filesystem::current_path(m_dir.file("a"));
    ASSERT_TRUE(project().load(a));
    TvxPMProject::waitLazy();
    ASSERT_EQ(project().getResman().getGrid(), nullptr); // not before the step either
    g_events.clear();
    // Executed directly and not through the list, so the test has to load the project and set the
    // work folder itself, which a run would do.
    TvxPMBatchCommandGenerate buildings(&m_list);
    buildings.setContent(BATCH_CONTENT_BUILDINGS);
    buildings.setTarget(m_dir.file("a/again.res"));
    // The event shows the terrain in place while the member generates; the check after it shows
    // that it is gone once the step returns.
    EXPECT_TRUE(buildings.execute(project()));
    EXPECT_EQ(g_events, std::vector<std::string>{"buildingsgroups again.res in a on terrain"});
    EXPECT_EQ(project().getResman().getGrid(), nullptr);
}

// The tile entries of a resource file, by id.
std::map<std::string, std::string> tilesOf(const std::string& Afile) {
    std::map<std::string, std::string> tiles;
    TResource resource;
    // 0 is the success code here.
    EXPECT_EQ(resource.loadResourceFile(Afile, STREAM_MODE_READ), 0) << Afile;
    for (int32_t i = 1; i <= resource.getCount(); ++i) {
        // rfind with position 0 tests for a prefix, so entries that are not tiles of these two
        // sorts are left out of the comparison.
        const std::string id(resource.getItemData(i)->id());
        if (id.rfind("SDGMGRID_", 0) != 0 && id.rfind("SNDGMGRID_", 0) != 0)
            continue;
        TResourceBlock data;
        resource.loadRes(i, data);
        // The length is given explicitly because tile data may contain zero bytes, and it is the
        // unpacked size, so the map holds the unpacked content.
        tiles[id] =
            std::string(reinterpret_cast<const char*>(data.get()), resource.getItemData(i)->sizeUnPack);
    }
    return tiles;
}

// The same project goes through a batch step and through the console's export, and the tiles must
// match byte for byte.
TEST_F(BatchRunTest, ATerrainStepWritesTheTilesTheConsoleExportWrites) {
    const std::string a = makeProject("a");
    std::filesystem::create_directories(m_dir.file("export"));
    // The export gets its own copy of the project and its points, so that the two ways write
    // separate resource files.
    for (const char* name : {"a.vxpm", "a.xyz"})
        std::filesystem::copy_file(m_dir.file(std::string("a/") + name),
                                   m_dir.file(std::string("export/") + name));
    step<TvxPMBatchCommandGenerateDGM>(a);
    ASSERT_TRUE(run());
    TvxPMApplicationBatch console(project(), {"CONSOLE", "EXPORT", m_dir.file("export/a.vxpm"), "DGM"});
    ASSERT_TRUE(console.doAction());
    ASSERT_EQ(console.getExitCode(), BATCH_EXIT_DONE);
    const std::map<std::string, std::string> tiles = tilesOf(m_dir.file("a/modell.res"));
    // Guards the comparison after it, which two empty maps would pass as well.
    EXPECT_GT(tiles.size(), 4u);
    EXPECT_EQ(tiles, tilesOf(m_dir.file("export/modell.res")));
    EXPECT_TRUE(errors().empty());
}

// The console's export loads its file into the project it is handed and runs every step
// there: the terrain, and the content steps on that terrain. The process's project keeps
// what it holds.
TEST_F(BatchRunTest, TheConsoleExportRunsInTheProjectItIsGiven) {
    const std::string a = makeProject("a"), b = makeProject("b");
    std::filesystem::create_directories(m_dir.file("export"));
    for (const char* name : {"a.vxpm", "a.xyz"})
        std::filesystem::copy_file(m_dir.file(std::string("a/") + name),
                                   m_dir.file(std::string("export/") + name));
    // Project b is opened in its own folder first, so that anything the export did to the wrong
    // project or in the wrong folder would show there.
    std::filesystem::current_path(m_dir.file("b"));
    ASSERT_TRUE(project().load(b));
    TvxPMProject::waitLazy();
    TvxPMProject exported;
    {
        TWriteGuard guard(exported);
        exported.reset();
    }
    TvxPMApplicationBatch console(exported,
                                  {"CONSOLE", "EXPORT", m_dir.file("export/a.vxpm"), "DGM", "BUILDINGS"});
    ASSERT_TRUE(console.doAction());
    EXPECT_EQ(console.getExitCode(), BATCH_EXIT_DONE);
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(getFullFileName(exported.getFilename()), m_dir.file("export/a.vxpm"));
    EXPECT_GT(tilesOf(m_dir.file("export/modell.res")).size(), 4u);
    // No target is named in the arguments; the console chooses buildings.res in the exported
    // project's folder, and the step finds the terrain the DGM argument asked for.
    EXPECT_EQ(g_events, std::vector<std::string>{"buildingsgroups buildings.res in export on terrain"});
    EXPECT_EQ(getFullFileName(project().getFilename()), b);
    EXPECT_FALSE(project().getChanged());
    // A terrain export that had used the process's project or its folder would have left its
    // resource file here.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("b/modell.res")));
}

} // namespace
