/*
 * Tests the parameter sets through their stored XML, the editing of the list and the exports to
 * data view, IFC and BIM objects. Most tests build a small list, often with fillMast, and compare
 * it with what comes back from a file, a query or an export. Seeded random inventories check that
 * questions asked of the stored form agree with the loaded list, and damaged elements must be
 * skipped with one warning each. The reader and the log are program-wide hooks, so two scope types
 * set them and clear them again. The last tests run through the resource manager and the BIM
 * generator with the reader installed.
 */
#include "geometry/UOLibraryObjectParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "ObjectLibraryFilterCases.h"
#include "ObjectLibraryTestSets.h"
#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataViewEntry.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMObjectGenerator.h"
#include "engine/binding/ifc.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

// The program's reader registered for one scope.
struct TReaderScope {
    TReaderScope() { TOLibraryObjectParametersReader::install(); }
    // The hook is program-wide, so leaving it set would let later tests run with a reader they did
    // not ask for.
    ~TReaderScope() { setResourceObjectParameters(nullptr); }
    // A copy would clear the hook in its destructor while the first scope is still in use.
    TReaderScope(const TReaderScope&) = delete;
    TReaderScope& operator=(const TReaderScope&) = delete;
};

// The process log of the parameter sets for one scope.
struct TLogScope {
    test::TRecordingProcessLog log;
    TLogScope() { application().processLog = &log; }
    // The destructor body runs before the member log is destroyed, so the application does not
    // keep a pointer to a dead log.
    ~TLogScope() { application().processLog = nullptr; }
    TLogScope(const TLogScope&) = delete;
    TLogScope& operator=(const TLogScope&) = delete;
};

// "General" with a value of every type, "Geometry" kept out of exports and inactive, and
// a set of the user's own.
void fillMast(TOLibraryObjectParameters& Asets) {
    // The order matters to the tests below, which address General as set 1, Geometry as set 2 and
    // Catenary as set 3.
    TOLibraryObjectParameterSet* general = Asets.getAddParameterSet(PARAMETERSET_GENERAL);
    // Quotes, angle brackets and the ampersand have a meaning of their own in XML, so this text
    // comes back whole only if writing and reading agree on the escaping.
    general->parameters().addSetParameterText("Kind", "Mast <\"steel\"> & more", 0, true, true, 0);
    general->parameters().addSetParameterInt("Count", -3, 0, true, true, 0);
    // This value, like 45123.5 and 12.5 below, is exact in binary, so the tests can compare it for
    // equality after a round trip.
    general->parameters().addSetParameterFloat("Weight", 812.25, 2, 0, true, true, 0);
    general->parameters().addSetParameterStamp("Surveyed", 45123.5, 0, true, true, 0);
    general->parameters().addSetParameterBool("Checked", true, 0, true, true, 0);
    TOLibraryObjectParameterSet* geometry = Asets.getAddParameterSet(PARAMETERSET_GEOMETRY);
    geometry->setSource(PARAMETERSET_SOURCE_NO_EXPORT);
    geometry->setActive(false);
    geometry->parameters().addSetParameterFloat("Height", 12.5, 3, 0, true, true, 0);
    // Made by name and not by a fixed identifier, so this set has a random id that must survive
    // saving and loading.
    Asets.getAddParameterSet("Catenary")->parameters().addSetParameterInt("Wires", 2, 0, true, true, 0);
}

// Asks xmllint, a reader independent of the program, so that a mistake made alike in writing and
// reading does not cancel out.
std::string xpath(const std::string& Afile, const std::string& Aexpression) {
    std::string out =
        test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " + test::shellQuote(Afile));
    // The tool ends its output with a line break, which would spoil the comparison with the
    // expected value.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(OLibraryObjectParameters, EveryTypeWrittenAndReadBack) {
    TOLibraryObjectParameters sets;
    fillMast(sets);
    test::TTempDir dir;
    const std::string file = dir.file("sets.xml");
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("parameters"));
    sets.save(*doc.getRoot());
    ASSERT_EQ(doc.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);

    const std::string general = "/parameters/parameterset[@name='General']";
    const std::string geometry = "/parameters/parameterset[@name='Geometry']";
    // An absent attribute is tested with count, because string gives an empty text for a missing
    // attribute and for an empty one alike. Floats and stamps go through number, which compares
    // the value whatever digits were written.
    const struct {
        std::string expression;
        std::string value;
    } cases[] = {
        {"count(/parameters/parameterset)", "3"},
        {"string(/parameters/parameterset[1]/@name)", "General"},
        {"string(/parameters/parameterset[3]/@name)", "Catenary"},
        {"string(" + general + "/@id)", "{A5736605-2BED-4389-A07B-FC574A1D7A89}"},
        {"string(" + geometry + "/@id)", "{6D58AB35-C579-4CA2-ABAD-81E75FF23A74}"},
        // The stored type is the parameter list's class, not the set's.
        {"string(" + general + "/@type)", "TDBParameters"},
        {"count(/parameters/parameterset[@type='TDBParameters'])", "3"},
        {"count(" + general + "/@source)", "0"},
        {"string(" + geometry + "/@source)", "2"},
        {"count(" + general + "/@active)", "1"},
        {"count(" + geometry + "/@active)", "0"},
        {"string(" + general + "/parameter[@name='Kind'])", "Mast <\"steel\"> & more"},
        {"string(" + general + "/parameter[@name='Count']/@integer)", "-3"},
        {"number(" + general + "/parameter[@name='Weight']/@float)", "812.25"},
        {"number(" + general + "/parameter[@name='Surveyed']/@stamp)", "45123.5"},
        {"count(" + general + "/parameter[@name='Checked']/@bool)", "1"},
        {"number(" + geometry + "/parameter[@name='Height']/@float)", "12.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xpath(file, c.expression), c.value) << c.expression;

    TXMLFile reread;
    // The second half reads the same file with the program's own reader and compares it with the
    // list that was saved.
    ASSERT_EQ(reread.load(file, DECODING_UTF8, ENCODING_WESTERN), true);
    TOLibraryObjectParameters loaded;
    loaded.load(*reread.getRoot());
    // The loop below indexes both lists by the same number, so unequal counts must stop the test
    // here.
    ASSERT_EQ(loaded.maxind(), sets.maxind());
    for (int32_t i = 1; i <= sets.maxind(); ++i) {
        const TOLibraryObjectParameterSet& want = *sets.getParameterSet(i);
        const TOLibraryObjectParameterSet& got = *loaded.getParameterSet(i);
        SCOPED_TRACE(want.name());
        EXPECT_EQ(got.id(), want.id());
        EXPECT_EQ(got.name(), want.name());
        EXPECT_EQ(got.source(), want.source());
        EXPECT_EQ(got.active(), want.active());
        EXPECT_EQ(got.parameters().getInfo(), want.parameters().getInfo());
        // Stops before the inner loop for the same reason: a missing parameter would be read by an
        // index that does not exist.
        ASSERT_EQ(got.parameters().maxind(), want.parameters().maxind());
        for (int32_t p = 1; p <= want.parameters().maxind(); ++p) {
            EXPECT_EQ(got.parameters().getItemData(p)->m_type, want.parameters().getItemData(p)->m_type);
            EXPECT_EQ(got.parameters().getItemData(p)->getString(),
                      want.parameters().getItemData(p)->getString());
        }
    }
}

// Each case builds on a fresh list and answers whether the edge case holds.
TEST(OLibraryObjectParameters, EdgeCases) {
    const struct {
        const char* name;
        std::function<bool(TOLibraryObjectParameters&)> holds;
    } cases[] = {
        {"the Geometry id makes one set of that name and id, found again by a second call",
         [](TOLibraryObjectParameters& Asets) {
             // Both pointers must be the same set, which shows that the second call found the
             // first one by its id and did not append another.
             TOLibraryObjectParameterSet* first = Asets.getAddParameterSet(PARAMETERSET_GEOMETRY);
             TOLibraryObjectParameterSet* second = Asets.getAddParameterSet(PARAMETERSET_GEOMETRY);
             return Asets.maxind() == 1 && first == second && first->name() == "Geometry" &&
                    first->id() == PARAMETERSET_GEOMETRY;
         }},
        {"another id makes an unnamed set",
         [](TOLibraryObjectParameters& Asets) {
             // An id other than the two fixed ones takes the branch that leaves the name empty.
             const TGUID id = strToGuid("{11111111-2222-3333-4444-555555555555}");
             TOLibraryObjectParameterSet* set = Asets.getAddParameterSet(id);
             return set->name().empty() && set->id() == id && Asets.search(id) == set;
         }},
        {"search by name ignores case",
         [](TOLibraryObjectParameters& Asets) {
             TOLibraryObjectParameterSet* general = Asets.getAddParameterSet(PARAMETERSET_GENERAL);
             TOLibraryObjectParameterSet* found = nullptr;
             // The conditions run from left to right, so found is compared after the search has
             // filled it. "Genera" must fail because only whole names match, and the failed search
             // at the end has to set found back to null.
             return Asets.search("general") == general && Asets.search("GENERAL", found) &&
                    found == general && Asets.getAddParameterSet("gEnErAl") == general &&
                    Asets.search("Genera") == nullptr && !Asets.search("Other", found) && found == nullptr;
         }},
        {"a set kept out of exports is neither shown nor written into a BIM object but saved",
         [](TOLibraryObjectParameters& Asets) {
             fillMast(Asets);
             TDataViewEntry root(0, DATAVIEW_HEADING, "", "");
             Asets.generateDataViewEntry(root);
             TXMLTag saved("parameters");
             Asets.save(saved);
             // Finding General in the view shows that Geometry is absent because of its source
             // kind and not because the view is empty.
             return root.search("Geometry", false) == nullptr && root.search("General", false) != nullptr &&
                    saved.getChildName("parameterset", "Geometry", false) != nullptr;
         }},
        {"an inactive set is saved without \"active\" and loads inactive",
         [](TOLibraryObjectParameters& Asets) {
             Asets.getAddParameterSet("Off")->setActive(false);
             Asets.getAddParameterSet("On");
             TXMLTag saved("parameters");
             Asets.save(saved);
             TOLibraryObjectParameters loaded;
             loaded.load(saved);
             // Children keep the order of the list but count from 0, so "Off" is child 0 and "On"
             // is child 1.
             return !saved.getChildAt(0)->hasParam("active") &&
                    saved.getChildAt(1)->getParam("active") == "true" && !loaded.search("Off")->active() &&
                    loaded.search("On")->active();
         }},
        {"assign appends clones under new ids; clone keeps all but the id",
         [](TOLibraryObjectParameters& Asets) {
             fillMast(Asets);
             TOLibraryObjectParameters copy;
             copy.assign(Asets);
             // Set 2 is the telling one: its source kind and its inactive flag both differ from
             // those of a new set, so a copy that forgot either would show.
             const TOLibraryObjectParameterSet& a = *Asets.getParameterSet(2);
             const TOLibraryObjectParameterSet& b = *copy.getParameterSet(2);
             return copy.maxind() == 3 && !(a.id() == b.id()) && a.name() == b.name() &&
                    a.source() == b.source() && a.active() == b.active() &&
                    a.parameters().getInfo() == b.parameters().getInfo();
         }},
    };
    for (const auto& c : cases) {
        // Each case gets an empty list of its own, so that none depends on what another one added.
        TOLibraryObjectParameters sets;
        EXPECT_TRUE(c.holds(sets)) << c.name;
    }
}

// Names of the seeded sets: some differ only in case, so that the first of them answers.
const char* const SET_NAMES[] = {"General", "Geometry", "GENERAL", "Catenary", "Own set"};
// The last name puts a parameter into a folder, so the questions are asked of nested parameters
// too.
const char* const PARAMETER_NAMES[] = {"Kind", "Height", "Count", "Checked", "Surveyed", "Folder\\Width"};

// A "parameters" element of sets with random names, damage and values, written as text and
// read again.
std::unique_ptr<TXMLFile> seededInventory(std::mt19937& Arandom, std::vector<std::string>& Avalues) {
    // Gives 0 to Acount - 1 from the raw generator. The standard fixes the sequence of mt19937 but
    // not the results of its distributions, so a seed gives the same inventory with every library.
    const auto pick = [&](int Acount) { return static_cast<int>(Arandom() % static_cast<unsigned>(Acount)); };
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("parameters"));
    // One to seven sets drawn from five names, so repeated names occur and the rule that the first
    // match answers is put to the test.
    const int count = 1 + pick(7);
    for (int s = 0; s < count; ++s) {
        TOLibraryObjectParameterSet set(SET_NAMES[pick(5)]);
        // Includes the kind kept out of exports, which must make no difference to the questions
        // asked here.
        set.setSource(pick(3));
        for (const char* name : PARAMETER_NAMES) {
            // Seven outcomes for five types: 5 and 6 both fall to the default, so about two names
            // in seven are absent from a set.
            switch (pick(7)) {
            case 0:
                set.parameters().addSetParameterText(name, pick(2) ? "Steel" : "wood", 0, true, true, 0);
                break;
            case 1:
                set.parameters().addSetParameterInt(name, pick(4), 0, true, true, 0);
                break;
            case 2:
                // Quarters from 0 to 9.75, which a double holds exactly, so the values can later
                // be compared for equality.
                set.parameters().addSetParameterFloat(name, pick(40) / 4.0, 2, 0, true, true, 0);
                break;
            case 3:
                set.parameters().addSetParameterBool(name, pick(2) == 1, 0, true, true, 0);
                break;
            case 4:
                set.parameters().addSetParameterStamp(name, 45000 + pick(3), 0, true, true, 0);
                break;
            default:
                break; // absent
            }
            // The text of each value made joins the questions, since fixed guesses alone would
            // seldom be satisfied. An index of 0 means that the parameter was left out.
            if (const int32_t ind = set.parameters().getParameter(name))
                Avalues.push_back(set.parameters().getItemData(ind)->getString());
        }
        TXMLTag* tag = doc.getRoot()->newChild("parameterset");
        set.save(*tag);
        // Every fifth set is damaged; load skips it, and so must the questions asked
        // without loading.
        if (pick(5) == 0)
            tag->setParam(pick(2) ? "id" : "type", "broken");
    }
    // Going through text puts the questions to a document as it would be read from storage, not to
    // the tags just built.
    auto reread = std::make_unique<TXMLFile>();
    EXPECT_TRUE(reread->loadFromString(doc.writeToString()));
    // The file is returned whole because it owns the tags that the caller works on.
    return reread;
}

TEST(OLibraryObjectParameters, StoredFormAnswersAsTheLoadedList) {
    // Collects the warnings about damaged sets, which the last expectation counts.
    TLogScope scope;
    int compared = 0, satisfied = 0, numbers = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        // Asked for every seed and of every parameter whatever its type, so numbers are also held
        // against texts, and the empty text against everything.
        std::vector<std::string> values = {"0", "1", "2.5", "Steel", "true", ""};
        const std::unique_ptr<TXMLFile> doc = seededInventory(random, values);
        TXMLTag& stored = *doc->getRoot();
        TOLibraryObjectParameters loaded;
        loaded.load(stored);
        std::vector<std::string> setNames(std::begin(SET_NAMES), std::end(SET_NAMES));
        // Differs in case from the stored "Geometry", while "Missing" on the next line matches no
        // set at all.
        setNames.emplace_back("geometry");
        setNames.emplace_back("Missing");
        for (const std::string& setName : setNames)
            for (const char* parameterName : PARAMETER_NAMES) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " " + setName + "/" + parameterName);
                for (const std::string& value : values) {
                    const bool answer =
                        TOLibraryObjectParameters::isSatisfy(stored, setName, parameterName, value);
                    EXPECT_EQ(answer, loaded.isSatisfy(setName, parameterName, value)) << value;
                    satisfied += answer ? 1 : 0;
                    ++compared;
                }
                // No seeded float is negative, so a call that reports success without writing the
                // number is noticed.
                double number = -1;
                const bool found =
                    TOLibraryObjectParameters::getValue(stored, setName, parameterName, number);
                const TOLibraryObjectParameterSet* set = loaded.search(setName);
                // An index of 0 stands for a missing set as well as a missing parameter; the
                // stored form must answer false to both.
                const int32_t ind = set ? set->parameters().getParameter(parameterName) : 0;
                const bool isFloat = ind > 0 && set->parameters().getItemData(ind)->m_type == PARAMETER_FLOAT;
                // Only a float parameter has a value here: an integer of the same name must be
                // answered with false, as if it were absent.
                EXPECT_EQ(found, isFloat);
                if (isFloat) {
                    EXPECT_EQ(number, set->parameters().getItemData(ind)->getFloat());
                    ++numbers;
                }
            }
    }
    // The seeds reach both answers and numbers often enough to mean something.
    EXPECT_GT(satisfied, 500);
    // The two forms would also agree if each answer were false, so the counters make sure that
    // both outcomes occurred in number.
    EXPECT_GT(compared - satisfied, 5000);
    EXPECT_GT(numbers, 50);
    EXPECT_GT(scope.log.lines.size(), 10u) << "damaged sets are reported";
}

TEST(OLibraryObjectParameters, DamagedSetsAreSkippedAndLogged) {
    // 10 << 20 is 10485760 bytes, ten times the limit of 1 << 20.
    const std::string huge(10 << 20, 'x');
    // Sixty elements nested in a parameter. The parameter is level 1 below the set and the third
    // of them is level 4, the last one allowed, so the walk gives up there without visiting the
    // rest.
    std::string deep = "<parameter name=\"Deep\">";
    for (int i = 0; i < 60; ++i)
        deep += "<a>";
    for (int i = 0; i < 60; ++i)
        deep += "</a>";
    deep += "</parameter>";
    // A readable id for the cases that are damaged elsewhere; without it they would be refused for
    // the id before reaching the check they are about.
    const std::string id = " id=\"{11111111-2222-3333-4444-555555555555}\"";
    const struct {
        const char* name;
        std::string set;
        int32_t text;
    } cases[] = {
        {"no id", "<parameterset name=\"Bad\"/>", TEXT_PARAMETERSET_NO_ID},
        {"empty id", "<parameterset id=\"\" name=\"Bad\"/>", TEXT_PARAMETERSET_NO_ID},
        {"bad GUID", "<parameterset id=\"{1234-nothing}\" name=\"Bad\"/>", TEXT_PARAMETERSET_NO_ID},
        {"nil GUID", "<parameterset id=\"{00000000-0000-0000-0000-000000000000}\" name=\"Bad\"/>",
         TEXT_PARAMETERSET_NO_ID},
        {"unknown type", "<parameterset" + id + " name=\"Bad\" type=\"TNoSuchList\"/>",
         TEXT_PARAMETERSET_UNKNOWN_TYPE},
        {"type of another class", "<parameterset" + id + " name=\"Bad\" type=\"TDataViewEntry\"/>",
         TEXT_PARAMETERSET_UNKNOWN_TYPE},
        {"10 MB attribute",
         "<parameterset" + id + " name=\"Bad\"><parameter name=\"Kind\" tag=\"" + huge +
             "\"/></parameterset>",
         TEXT_PARAMETERSET_VALUE_TOO_LARGE},
        {"a text over the limit",
         "<parameterset" + id + " name=\"Bad\"><parameter name=\"Kind\">" +
             std::string(PARAMETERSET_MAX_VALUE + 1, 'y') + "</parameter></parameterset>",
         TEXT_PARAMETERSET_VALUE_TOO_LARGE},
        // The parameter list keeps names and texts as C strings: a NUL would cut them.
        {"NUL in a name",
         "<parameterset" + id + " name=\"Bad\"><parameter name=\"K" + std::string(1, '\0') +
             "nd\">Mast</parameter></parameterset>",
         TEXT_PARAMETERSET_VALUE_NOT_TEXT},
        {"deep nesting", "<parameterset" + id + " name=\"Bad\">" + deep + "</parameterset>",
         TEXT_PARAMETERSET_TOO_DEEP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so that the single line expected below belongs to this case
        // alone.
        TLogScope scope;
        TXMLFile doc;
        // The damaged set stands between two sound ones, so a reader that stopped at it, or lost a
        // neighbour, would be caught. The first sound set has no type and the last one names the
        // list class; both forms must load.
        ASSERT_TRUE(doc.loadFromString(
            "<parameters><parameterset id=\"{A5736605-2BED-4389-A07B-FC574A1D7A89}\" name=\"General\">"
            "<parameter name=\"Kind\">Mast</parameter></parameterset>" +
            c.set +
            "<parameterset id=\"{6D58AB35-C579-4CA2-ABAD-81E75FF23A74}\" name=\"Geometry\" "
            "type=\"TDBParameters\">"
            "<parameter name=\"Height\" float=\"12\"/></parameterset></parameters>"));
        TOLibraryObjectParameters sets;
        sets.load(*doc.getRoot());
        // The next two lines read sets 1 and 2 by index, so a wrong count ends the case here.
        ASSERT_EQ(sets.maxind(), 2);
        EXPECT_EQ(sets.getParameterSet(1)->name(), "General");
        EXPECT_EQ(sets.getParameterSet(2)->name(), "Geometry");
        ASSERT_EQ(scope.log.lines.size(), 1u);
        EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
        // Child 1 is the damaged set. Its name and type are shorter than the 80 characters that
        // the log keeps, so the expected text needs no cutting.
        EXPECT_EQ(scope.log.lines[0].second,
                  resourceText(c.text, {"Bad", doc.getRoot()->getChildAt(1)->getParam("type")}));
        // Asked without loading, the damaged set is not there either.
        EXPECT_FALSE(TOLibraryObjectParameters::isSatisfy(*doc.getRoot(), "Bad", "Kind", "Mast"));
        // The sound set still answers true, which shows that the false above comes from the damage
        // and not from a document that cannot be questioned.
        EXPECT_TRUE(TOLibraryObjectParameters::isSatisfy(*doc.getRoot(), "General", "Kind", "Mast"));
    }
}

std::vector<std::string> namesOf(const TOLibraryObjectParameters& Asets) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= Asets.maxind(); ++i)
        names.push_back(Asets.getParameterSet(i)->name());
    return names;
}

TEST(OLibraryObjectParameters, DraggingSetsByMode) {
    using TNames = std::vector<std::string>;
    // Sets A B C D; the dragged set and the one it is dropped on, by index (0: a set not in
    // the list).
    const struct {
        // Each case gives one drag and two results: the order after a move and the order after a
        // copy.
        int from;
        int to;
        int32_t mode;
        TNames moved;
        TNames copied;
    } cases[] = {
        {1, 3, PARAMETERSET_DRAG_BEFORE, {"B", "A", "C", "D"}, {"A", "B", "A", "C", "D"}},
        {1, 3, PARAMETERSET_DRAG_AFTER, {"B", "C", "A", "D"}, {"A", "B", "C", "A", "D"}},
        {4, 1, PARAMETERSET_DRAG_BEFORE, {"D", "A", "B", "C"}, {"D", "A", "B", "C", "D"}},
        {3, 4, PARAMETERSET_DRAG_AFTER, {"A", "B", "D", "C"}, {"A", "B", "C", "D", "C"}},
        {2, 1, PARAMETERSET_DRAG_AFTER, {"A", "B", "C", "D"}, {"A", "B", "B", "C", "D"}},
        {1, 3, 0, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {1, 3, 3, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        // Onto itself: moving changes nothing, copying puts the clone beside it.
        {2, 2, PARAMETERSET_DRAG_BEFORE, {"A", "B", "C", "D"}, {"A", "B", "B", "C", "D"}},
        {2, 2, PARAMETERSET_DRAG_AFTER, {"A", "B", "C", "D"}, {"A", "B", "B", "C", "D"}},
        // Onto a set of another list.
        {2, 0, PARAMETERSET_DRAG_BEFORE, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        // A set of another list dropped here is copied, not moved.
        {0, 2, PARAMETERSET_DRAG_AFTER, {"A", "B", "C", "D"}, {"A", "B", "X", "C", "D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " onto " + std::to_string(c.to) + " mode " +
                     std::to_string(c.mode));
        // Runs each drag twice, on a list built anew, because the first run changes the order that
        // the indices refer to.
        for (const bool copy : {false, true}) {
            TOLibraryObjectParameters sets;
            // The names differ, so each call appends a set and the indices 1 to 4 stand for A to
            // D.
            for (const char* name : {"A", "B", "C", "D"})
                sets.getAddParameterSet(name);
            // This set lives on the stack and must not enter the list, which owns what it holds
            // and would free it. Moving it has to be refused, while copying inserts only a clone.
            TOLibraryObjectParameterSet outside("X");
            TOLibraryObjectParameterSet* from = c.from ? sets.getParameterSet(c.from) : &outside;
            TOLibraryObjectParameterSet* to = c.to ? sets.getParameterSet(c.to) : &outside;
            // Taken before the drag, since the id is what tells the original from a clone of the
            // same name.
            const TGUID fromId = from->id();
            if (copy) {
                sets.copyParameterSet(from, to, c.mode);
                EXPECT_EQ(namesOf(sets), c.copied);
                // The clone has a new id, so searching for the old one must give the original
                // pointer, or null when the original is the set outside the list.
                EXPECT_EQ(sets.search(fromId), c.from ? from : nullptr)
                    << "the original stays, the copy is new";
            } else {
                sets.moveParameterSet(from, to, c.mode);
                EXPECT_EQ(namesOf(sets), c.moved);
                if (c.from) {
                    // The same pointer under the same id shows that the set was taken out and put
                    // back, not replaced by a clone.
                    EXPECT_EQ(sets.search(fromId), from) << "the moved set itself";
                }
            }
        }
    }
}

TEST(OLibraryObjectParameters, MovingAndCopyingParameters) {
    TOLibraryObjectParameters sets;
    TOLibraryObjectParameterSet* a = sets.getAddParameterSet("A");
    TOLibraryObjectParameterSet* b = sets.getAddParameterSet("B");
    a->parameters().addSetParameterFloat("Height", 12.5, 2, 0, true, true, 0);
    a->parameters().addSetParameterText("Kind", "Mast", 0, true, true, 0);
    // Both sets have a "Kind" with different values, so it can be seen whose value survives a
    // move.
    b->parameters().addSetParameterText("Kind", "Portal", 0, true, true, 0);

    // Onto its own set the parameter stays as it is.
    sets.moveParameter(*a->parameters().getItemData(a->parameters().getParameter("Height")), a, a);
    EXPECT_EQ(a->parameters().getParameterFloat("Height"), 12.5);
    // Still both parameters: a move that went ahead would have deleted the only Height.
    EXPECT_EQ(a->parameters().maxind(), 2);

    // Moved by its own entry, which the move frees.
    sets.moveParameter(*a->parameters().getItemData(a->parameters().getParameter("Height")), a, b);
    // The call above passed a reference into A's own list. The copy in B must hold the right value
    // although that entry is gone.
    EXPECT_FALSE(a->parameters().hasParameter("Height"));
    EXPECT_EQ(b->parameters().getParameterFloat("Height"), 12.5);
    // A parameter the target has already keeps the target's value, and still leaves From.
    sets.moveParameter(*a->parameters().getItemData(a->parameters().getParameter("Kind")), a, b);
    // Height and Kind have both left A by now, so nothing remains.
    EXPECT_EQ(a->parameters().maxind(), 0);
    EXPECT_EQ(b->parameters().getParameterText("Kind"), "Portal");

    // A no longer has a Kind of its own, so the copy is taken with B's value, and B keeps its
    // parameter because copying deletes nothing.
    sets.copyParameter(*b->parameters().getItemData(b->parameters().getParameter("Kind")), a);
    EXPECT_EQ(a->parameters().getParameterText("Kind"), "Portal");
    EXPECT_EQ(b->parameters().getParameterText("Kind"), "Portal");
}

TEST(OLibraryObjectParameters, DataViewShowsExportedSetsAsExpandedHeadings) {
    TOLibraryObjectParameters sets;
    fillMast(sets);
    // Adds a parameter inside a folder to Catenary, which is set 3 of the list but the second
    // heading of the view.
    sets.getParameterSet(3)->parameters().addSetParameterText("Folder\\Colour", "red", 0, true, true, 0);
    TDataViewEntry root(0, DATAVIEW_HEADING, "", "");
    sets.generateDataViewEntry(root);
    // Three sets but two headings, because fillMast keeps Geometry out of exports.
    ASSERT_EQ(root.childcount(), 2);
    for (int32_t i = 0; i < root.childcount(); ++i) {
        EXPECT_EQ(root.child(i)->typ(), DATAVIEW_HEADING);
        EXPECT_TRUE(root.child(i)->expanded());
    }
    // The parameters appear sorted by name and not in the order they were added, where Kind came
    // first. The flag, the stamp and the weight are compared with the list's own text for them, so
    // the test fixes order and layout but not how those types are written.
    EXPECT_EQ(root.child(0)->AsText(true),
              "General\r\nChecked=" + sets.getParameterSet(1)->parameters().getParameterString("Checked") +
                  "\r\nCount=-3\r\nKind=Mast <\"steel\"> & more\r\nSurveyed=" +
                  sets.getParameterSet(1)->parameters().getParameterString("Surveyed") +
                  "\r\nWeight=" + sets.getParameterSet(1)->parameters().getParameterString("Weight"));
    // The folder gets a line of its own, followed by the parameter it holds without the folder in
    // its name.
    EXPECT_EQ(root.child(1)->AsText(true), "Catenary\r\nFolder\r\nColour=red\r\nWires=2");
}

TEST(OLibraryObjectParameters, IfcPropertySetsNamedAfterTheSet) {
    TOLibraryObjectParameterSet set("General");
    set.parameters().addSetParameterText("Kind", "Mast", 0, true, true, 0);
    set.parameters().addSetParameterFloat("Pset_MastCommon\\Height", 12.5, 2, 0, true, true, 0);
    // Marked by its own source kind, so a single parameter is kept out while the rest of the set
    // is exported.
    set.parameters().addSetParameterText("Hidden", "no", 0, true, true, PARAMETER_SOURCE_NO_EXPORT);
    std::vector<std::unique_ptr<TIfcPropertySet>> ifc;
    set.generateToIFCPropertySets(ifc);
    // A set without parameters must add no property set, so this call leaves the vector as it was.
    TOLibraryObjectParameterSet("Geometry").generateToIFCPropertySets(ifc);
    std::vector<std::string> names;
    for (const auto& s : ifc)
        names.push_back(s->GetName() + ":" + std::to_string(s->GetNumProperties()));
    // General counts one property and not three: Height went to a property set named after its
    // folder, and Hidden is not exported.
    EXPECT_EQ(names, (std::vector<std::string>{"General:1", "Pset_MastCommon:1"}));
}

TEST(OLibraryObjectParameters, WrittenIntoABimObjectWithoutTheSetsKeptOut) {
    test::TBimTestStorage bim;
    TOLibraryObjectParameters sets;
    fillMast(sets);
    {
        // The inner block ends the object's life before the storage is queried.
        auto object = bim.storage().CreateObject();
        sets.writeToBIMObject(*object);
    }
    // The stamp's record is checked with the parameter lists; here only that it is there.
    EXPECT_EQ(
        bim.query("SELECT a.key, CASE WHEN a.key LIKE '%Surveyed' THEN length(v.data) ELSE quote(v.data) END "
                  "FROM value v JOIN attribute a ON a.id = v.attribute "
                  "WHERE a.key LIKE 'General\\%' OR a.key LIKE 'Geometry\\%' OR a.key LIKE 'Catenary\\%' "
                  "ORDER BY a.key"),
        "Catenary\\Wires|2\nGeneral\\Checked|1\nGeneral\\Count|-3\n"
        "General\\Kind|'Mast <\"steel\"> & more'\nGeneral\\Surveyed|16\nGeneral\\Weight|812.25\n");
}

class OLibraryObjectParametersManager : public ::testing::Test {
protected:
    // Runs after the members are built, so the reader is already registered when the libraries are
    // added.
    void SetUp() override { test::addMastLibraries(manager, dir, test::writeSetParameter); }

    // Members are destroyed in reverse order: the reader is unregistered first, then the manager
    // goes, and the directory with the library files outlives both.
    test::TTempDir dir;
    TResourceManager manager;
    TReaderScope reader;
};

TEST_F(OLibraryObjectParametersManager, ParametersOfOneEntry) {
    // The expectations are shared helpers that know only the manager, so the answers they check
    // come through the installed reader.
    test::expectParametersOfOneEntry(manager);
    const std::unique_ptr<TDBObjectBase> sets = manager.getObjectParameters("S12");
    // The manager returns the base type; the cast shows that the list came from the program's
    // reader and makes the unchecked cast below valid.
    ASSERT_NE(dynamic_cast<TOLibraryObjectParameters*>(sets.get()), nullptr);
    EXPECT_EQ(namesOf(*static_cast<TOLibraryObjectParameters*>(sets.get())),
              (std::vector<std::string>{"General", "Geometry", "Catenary"}));
}

TEST_F(OLibraryObjectParametersManager, FilterKeepsEntriesMeetingEveryCondition) {
    // The conditions are checked on the stored XML of the entries, through the reader's isSatisfy
    // and getValue.
    test::expectFilterKeepsEntriesMeetingEveryCondition(manager);
}

TEST_F(OLibraryObjectParametersManager, BestMatchIsTheNearestValueAndTheFirstOnATie) {
    test::expectBestMatchIsTheNearestValueAndTheFirstOnATie(manager);
}

TEST(OLibraryObjectParameters, ComponentObjectCarriesTheSetsOnce) {
    test::TTempDir dir;
    test::TStartedProgram program(dir);
    TReaderScope reader;
    // The set "Hidden" is kept out of exports.
    const std::string file = test::writeLampLibrary(dir);
    int32_t error = 0;
    // A result above 0 means that the library was added; otherwise the error number is printed
    // with the failure.
    ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
    {
        const std::unique_ptr<TDBObjectBase> sets = getResourceManager()->getObjectParameters("LAMP");
        ASSERT_NE(sets, nullptr);
        // Both sets are loaded, the hidden one included, so its absence from the BIM object below
        // is due to the export rule and not to the reading.
        ASSERT_EQ(sets->maxind(), 2);
    }

    test::TBimTestStorage bim;
    {
        // The component is asked for twice, and both calls must give the object with the same ID.
        auto lamp = TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), "LAMP");
        auto again = TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), "LAMP");
        ASSERT_TRUE(lamp && again);
        EXPECT_EQ(lamp->GetID(), again->GetID());
    }
    // A single row shows that the second call did not store another component object.
    EXPECT_EQ(bim.query("SELECT count(*) FROM object_family o JOIN family f ON f.id = o.family "
                        "WHERE f.key = 'COMPONENT';"),
              "1\n");
    // The query also asks for keys of the Hidden set, so one that slipped through would appear in
    // the result. Each key of General comes once, although the component was requested twice.
    EXPECT_EQ(
        bim.query("SELECT a.key, quote(v.data) FROM value v JOIN attribute a ON a.id = v.attribute "
                  "WHERE a.key = 'COMPONENT_CLASS' OR a.key LIKE 'General\\%' OR a.key LIKE 'Hidden\\%' "
                  "ORDER BY a.key"),
        "COMPONENT_CLASS|'" + TResource::getTagText(5) + "'\nGeneral\\Height|4.5\nGeneral\\Kind|'Lamp'\n");
}

} // namespace
} // namespace vx
