/*
 * Checks the process log through its public calls: line composition, recovery of the added text,
 * run markers, saving, and adding from several threads. Most tests put in a fixed clock or switch
 * the stamp off, so that whole lines can be compared literally. linesOf flattens a log into
 * "flag|text" strings, which checks class, text and order in one comparison. One test replaces the
 * application's global text source for a moment and must put it back.
 */
#include "resources/UProcessLog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "RecordingTexts.h"
#include "TestSupport.h"
#include "core/UStrNumbers.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// Gives 14:07:09 and 45 milliseconds, which the stamp shows as "14:07.09,45"; the milliseconds are
// not padded with zeros.
double fixedTime() {
    double date = 0;
    double time = 0;
    tryEncodeDate(2024, 3, 5, date);
    tryEncodeTime(14, 7, 9, 45, time);
    return combineDateTime(date, time);
}

// Item indices run from 1 to maxind() inclusive, so an empty log gives an empty vector.
std::vector<std::string> linesOf(const TProcessLogStringsDB& Alog) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= Alog.lines().maxind(); ++i)
        out.push_back(std::to_string(Alog.lines().getFlag(i)) + "|" + Alog.lines().getLine(i));
    return out;
}

class TCountingView : public TProcessLogViewInterface {
public:
    void updateview() override { ++m_updates; }
    // Keeps the net depth: two calls with true give 2, and each false takes one back.
    void setInhibitUpdate(bool Ainhibitupdate) override { m_inhibit += Ainhibitupdate ? 1 : -1; }
    int m_updates = 0;
    int m_inhibit = 0;
};

TEST(ProcessLog, ComposesLinesByClass) {
    TProcessLogStringsDB log;
    log.setClock(fixedTime);
    // With class words on, 32 has no word and the line is dropped, which is why the expected list
    // starts with "0|plain".
    log.addLine(32, "unknown class");
    log.addLine(0, "plain");
    log.addWarning("careful");
    log.addError("broken");
    log.addDump("dump");
    // The settings apply to lines added from here on; lines already stored keep their stamps.
    log.setTimestr(false);
    log.addHint("hint");
    log.setFlagstr(false);
    // The same flag as in the first call is now stored, since no class word is needed.
    log.addLine(32, "any class");
    log.addLine(-1, "negative");
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{
                                "0|plain",
                                "8|14:07.09,45: Warning: careful",
                                "16|14:07.09,45: Error: broken",
                                "1|14:07.09,45: Dump: dump",
                                "4|Hint: hint",
                                "32|any class",
                                "-1|negative",
                            }));
    // Counting goes by shared bits: the line stored with -1 counts in every class.
    EXPECT_EQ(log.getCount(PROCESSLOG_ERROR), 2);
    // 31 is 1+2+4+8+16, all five classes: the lines with 8, 16, 1 and 4 match, and so does -1,
    // which makes five.
    EXPECT_EQ(log.getCount(31), 5);
    // Matches the line stored with 32 and the one with -1.
    EXPECT_EQ(log.getCount(32), 2);
    EXPECT_EQ(log.getCount(64), 1);

    // The panel's log has no class words.
    TCountingView view;
    // The log keeps a bare pointer to view, so view is declared first and is destroyed after the
    // log.
    TProcessLogStringsDBView shown(&view);
    shown.setClock(fixedTime);
    shown.addWarning("careful");
    shown.addLine(32, "any");
    shown.addLine("plain");
    EXPECT_EQ(linesOf(shown),
              (std::vector<std::string>{"8|14:07.09,45: careful", "32|14:07.09,45: any", "0|plain"}));
    EXPECT_EQ(view.m_updates, 3);
    shown.setInhibitUpdate(true);
    shown.setInhibitUpdate(true);
    EXPECT_EQ(view.m_inhibit, 2);
    // Clearing counts as one more change, hence four updates after the three lines.
    shown.clear();
    EXPECT_EQ(view.m_updates, 4);
    EXPECT_EQ(shown.getCount(31), 0);
}

// The text a line was added with comes back from its stored form, whatever stands in front
// of it and whatever ": " the text holds itself.
TEST(ProcessLog, TheTextOfAStoredLineIsWhatWasAdded) {
    // Holds ": " twice itself, so cutting one part too many or searching from the end would show
    // up as a shortened text.
    const std::string text = "\"a: b.xyz\" cannot be read: the file ends too early";
    for (const bool stamped : {true, false})
        for (const bool classed : {true, false}) {
            // Names the failing combination: "10" means stamped without a class word.
            SCOPED_TRACE(std::to_string(stamped) + std::to_string(classed));
            TProcessLogStringsDB log;
            log.setClock(fixedTime);
            log.setTimestr(stamped);
            log.setFlagstr(classed);
            log.addError(text);
            log.addLine(0, text);
            // Stops here if a line is missing, because the checks below read items 1 and 2.
            ASSERT_EQ(log.lines().maxind(), 2);
            EXPECT_EQ(log.lineText(PROCESSLOG_ERROR, log.lines().getLine(1)), text) << log.lines().getLine(1);
            EXPECT_EQ(log.lineText(PROCESSLOG_PLAIN, log.lines().getLine(2)), text);
        }
}

TEST(ProcessLog, ErrorCodesAndRuns) {
    TProcessLogStringsDB log;
    log.setClock(fixedTime);
    log.setTimestr(false);
    log.addError(21);
    // For 99 the error text is "Error: 99"; with the class word in front and the code behind, the
    // line reads "Error: Error: 99 (99)".
    log.addError(99);
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{"16|Error: " + resourceText("IDS_err_21") + " (21)",
                                                      "16|Error: Error: 99 (99)"}));
    // Drops the two error lines, so the next comparison sees just the start and end markers.
    log.newLog();
    log.done();
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{"1|Dump: " + resourceText("IDS_log_new") + "2024.03.05 14:07",
                                        "1|Dump: " + resourceText("IDS_log_done") + "2024.03.05 14:07"}));

    // The published text table's texts replace the built-in ones.
    struct TGermanTexts : test::TRecordingTexts {
        // Replaces just the warning's word and answers other ids with key(Aid).
        std::string getString(std::string_view Aid) override {
            return Aid == "IDS_log_cls8" ? std::string("Warnung") : key(Aid);
        }
    } texts;
    // The application holds a pointer to a local object, so it is set back to null before texts
    // goes out of scope and before another test runs.
    application().stringResource = &texts;
    log.addWarning("x");
    application().stringResource = nullptr;
    EXPECT_EQ(log.lines().getLine(3), "Warnung: x");
}

TEST(ProcessLog, SavesUtf8WithByteOrderMarkAndCrLf) {
    test::TTempDir dir;
    TProcessLogStringsDB log;
    // An empty log still writes a file, holding the byte-order mark alone.
    log.save(dir.file("empty.txt"));
    EXPECT_EQ(test::hex(test::readFile(dir.file("empty.txt"))), "efbbbf");

    log.setClock(fixedTime);
    log.addLine("Grüße");
    log.addError("zwei");
    log.save(dir.file("log.txt"));
    EXPECT_EQ(test::readFile(dir.file("log.txt")), "\xEF\xBB\xBFGrüße\r\n14:07.09,45: Error: zwei\r\n");
    // Reads the file back with an independent decoder; the empty last piece of the split shows
    // that the final line is ended by CR LF too.
    EXPECT_EQ(test::runPython("import sys\n"
                              "t=open(sys.argv[1],encoding='utf-8-sig',newline='').read()\n"
                              "print(repr(t.split('\\r\\n')))",
                              {dir.file("log.txt")}),
              "['Grüße', '14:07.09,45: Error: zwei', '']\n");
}

TEST(ProcessLog, FileNamesThatAreNoUtf8ShowTheirOddBytes) {
    // A Latin-1 folder of an old share in a plain line and in an error, and a name whose
    // UTF-8 is cut off: every line stays UTF-8 and still tells the bytes apart.
    test::TTempDir dir;
    TProcessLogStringsDB log;
    log.setClock(fixedTime);
    // The literal is split after \xDF because the "e" that follows is a hex digit and would be
    // taken into the escape.
    log.addLine("Loading /srv/Stra\xDF"
                "e/h\xF6hen.xyz");
    // E2 82 are the first two bytes of a three-byte sequence; without the third, each is shown as
    // its own escape.
    log.addError("\"/srv/cut\xE2\x82\" cannot be opened");
    // C3 9F is a complete UTF-8 character and must pass unchanged.
    log.addLine("Stra\xC3\x9F"
                "e stays");
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{"0|Loading /srv/Stra\\xDFe/h\\xF6hen.xyz",
                                        "16|14:07.09,45: Error: \"/srv/cut\\xE2\\x82\" cannot be opened",
                                        "0|Stra\xC3\x9F"
                                        "e stays"}));
    log.save(dir.file("log.txt"));
    EXPECT_EQ(test::runPython("import sys\n"
                              "t=open(sys.argv[1],encoding='utf-8-sig',newline='').read()\n"
                              "print(t.split('\\r\\n')[0])",
                              {dir.file("log.txt")}),
              "Loading /srv/Stra\\xDFe/h\\xF6hen.xyz\n");
}

TEST(ProcessLog, SaveTellsWhetherTheWholeLogArrived) {
    test::TTempDir dir;
    TProcessLogStringsDB log;
    log.setTimestr(false);
    // Makes more than 4000 bytes, far above the limit of 100 set below, so that save cannot
    // complete.
    for (int i = 0; i < 100; ++i)
        log.addLine(2, "line " + std::to_string(i) + " with some text to fill the file");
    const std::string kept = dir.write("kept.txt", "old\r\n");
    {
        // The limit lives in its own block so that it is gone when the last save has to succeed.
        test::TFileSizeLimit limit(100);
        EXPECT_FALSE(log.trySave(kept));
    }
    EXPECT_EQ(test::readFile(kept), "old\r\n") << "a failed save leaves the old file";
    // The folder "missing" was not created, so the file cannot be opened there.
    EXPECT_FALSE(log.trySave(dir.file("missing/log.txt")));
    ASSERT_TRUE(log.trySave(kept));
    std::string expected = "\xEF\xBB\xBF";
    for (int32_t i = 1; i <= log.lines().maxind(); ++i)
        expected += log.lines().getLine(i) + "\r\n";
    EXPECT_EQ(test::readFile(kept), expected);
}

TEST(ProcessLog, AddsOtherLogsAndTakesLinesFromThreads) {
    TProcessLogStringsDB log;
    log.setTimestr(false);
    std::vector<std::thread> workers;
    // Workers 1 and 3 add errors and workers 0 and 2 add hints, 500 lines each, which gives 1000
    // of either class. t is captured by value because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < 500; ++i)
                log.addLine(t % 2 ? PROCESSLOG_ERROR : PROCESSLOG_HINT, std::to_string(i));
        });
    // Joining comes before the counts, so that they see all lines; destroying a thread that is
    // still joinable would also end the program.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(log.getCount(PROCESSLOG_ERROR), 1000);
    EXPECT_EQ(log.getCount(PROCESSLOG_HINT), 1000);

    TProcessLogStringsDB other;
    other.add(log);
    other.add(other); // ignored: it would wait for its own lock
    // Still 2000 after the second add, so adding the log to itself has changed nothing.
    EXPECT_EQ(other.getCount(31), 2000);
    EXPECT_EQ(linesOf(other), linesOf(log));
}

} // namespace
} // namespace vx
