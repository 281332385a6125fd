// The binding generator refuses a catalogue it cannot read instead of writing a binding
// that would not compile or would call the wrong export.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "TestSupport.h"

namespace {

// Runs the generator in Amode on one catalogue file written into Adir; gives its output.
std::string runGenerator(const vx::test::TTempDir& Adir, const std::string& Amode,
                         const std::string& Acatalogue, int* AexitCode) {
    // The file name matters beyond this function: messages and the generic list begin with
    // "broken.cat:LINE", and the generated files are called broken_tags.h, broken.cpp and so on.
    // Catalogues that are meant to succeed get the same name.
    const std::string path = Adir.write("broken.cat", Acatalogue);
    // The arguments are the mode, the directory for the output and the catalogue. Tests that need
    // a tag table write tags.txt into that same directory first. Error output is merged into the
    // returned text, so the messages can be searched there whichever stream carries them.
    return vx::test::runCommand(
        "/usr/bin/python3 " + vx::test::shellQuote(VX_SOURCE_DIR "/tools/bindgen.py") + " " + Amode + " " +
            vx::test::shellQuote(Adir.path()) + " " + vx::test::shellQuote(path) + " 2>&1",
        AexitCode);
}

// A catalogue and a part of the message it must cause. The message is searched as a substring, so
// a case pins the line number only where its text includes "broken.cat:LINE".
struct TCase {
    const char* catalogue;
    const char* message;
};

TEST(BindingGenerator, RejectsBrokenCatalogues) {
    const TCase cases[] = {
        {"class TA object\n  GetX -> TMissing\n", "unknown type 'TMissing'"},
        {"class TA object\n  facets Nowhere\n", "facet 'Nowhere' names no class"},
        {"class TA object\n  facets Where=TNowhere\n", "facet 'Where' names no class"},
        {"eventkind Boom double\n", "an event argument is a class, a value kind, int or PDouble"},
        {"class TA object\nclass TA value\n", "listed twice"},
        {"class TA object\ntag TA\n", "broken.cat:2: class 'TA' is listed twice"},
        {"tag TA\ntag TA\n", "broken.cat:2: class 'TA' is listed twice"},
        {"enum TA One\nclass TA object\n", "both as class and enumeration"},
        {"  GetX -> int\n", "outside a class"},
        {"class TA object\n  SetX Avalue\n", "bad parameter 'Avalue'"},
        {"class TA object\n  event Boom\n", "unknown event kind 'Boom'"},
        {"widget TA\n", "expected 'class NAME KIND'"},
        {"class TA object\n  create Ax:int !call=make\n", "only value classes have constructors"},
        {"class TA value\n  create Ax:int\n", "a constructor with parameters needs !call"},
        {"class TA array float\n", "unknown array item 'float'"},
        {"class TA object\n  property Size Int12\n", "broken.cat:2: expected 'property NAME KIND'"},
        {"class TA object\n  property Size Int32 tokens=a,b\n", "unknown property option 'tokens=a,b'"},
        {"set S\n  property Name UString\nclass TA object\n  sets S\n  property Name Int32\n",
         "broken.cat:5: 'TA' declares property 'Name' twice"},
    };
    for (const TCase& c : cases) {
        vx::test::TTempDir dir;
        // Starts at the value that would fail the check, so a run that leaves it untouched is not
        // taken for a refusal. Tests that expect success start at -1 for the same reason.
        int exitCode = 0;
        const std::string output = runGenerator(dir, "engine", c.catalogue, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.catalogue;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

// Every method says what answers it in the library; a missing or misfitting answer stops the
// build at the line that lists the method, on both sides of the binding.
TEST(BindingGenerator, RefusesMethodsWithoutAFittingAnswer) {
    const TCase cases[] = {
        {"class TA object\n  GetX -> int !attr\n\n  GetY -> int\n",
         "broken.cat:4: method 'GetY' states no answer"},
        {"class TA object\n  static Make -> TA\n", "broken.cat:2: method 'Make' states no answer"},
        {"class TA value\n  create\n", "broken.cat:2: a constructor needs !call"},
        {"class TA object\n  GetX -> int !attr !generic\n",
         "broken.cat:2: method 'GetX' states more than one answer"},
        {"class TA object\n  Compute Ax:int -> int !attr\n",
         "broken.cat:2: '!attr' does not fit method 'Compute'"},
        {"class TA object\n  GetName -> text !child\n",
         "broken.cat:2: '!child' does not fit method 'GetName'"},
        {"class TA object\n  GetName -> text !id\n", "broken.cat:2: '!id' does not fit method 'GetName'"},
        {"class TA object\n  static GetX -> int !attr\n", "broken.cat:2: '!attr' does not fit method 'GetX'"},
        {"class TA object\n  Get -> TA !make\n", "broken.cat:2: '!make' does not fit method 'Get'"},
        {"class TA object\n  GetX -> int !call\n", "broken.cat:2: !call needs a function name"},
    };
    // Both modes must refuse with the same message, since each writes one side of the binding and
    // a catalogue accepted by just one of them would leave the two sides apart.
    for (const char* mode : {"engine", "morvex"}) {
        for (const TCase& c : cases) {
            vx::test::TTempDir dir;
            int exitCode = 0;
            const std::string output = runGenerator(dir, mode, c.catalogue, &exitCode);
            EXPECT_EQ(exitCode, 1) << mode << ": " << c.catalogue;
            EXPECT_NE(output.find(c.message), std::string::npos) << mode << ": " << output;
            // Both output directories are looked for in either mode. The catalogue must therefore
            // be checked as a whole before the first file is written; a half-written binding could
            // otherwise be picked up by the build.
            EXPECT_FALSE(std::filesystem::exists(dir.file("morvex")))
                << "nothing written for a refused catalogue";
            EXPECT_FALSE(std::filesystem::exists(dir.file("engine")));
        }
    }
}

TEST(BindingGenerator, ListsExactlyTheGenericAnswers) {
    vx::test::TTempDir dir;
    // A run in this mode that is to succeed needs a tag for both classes.
    dir.write("tags.txt", "1000 TA\n1001 TB\n");
    int exitCode = -1;
    runGenerator(dir, "morvex",
                 "class TA object\n"
                 "  GetX -> int !attr\n"
                 "  CanImport -> bool !generic\n"
                 "  Compute Ax:int -> int !call=compute\n"
                 "class TB object\n"
                 "  static Lookup Ax:ord -> int64 !generic   # nothing gives it a meaning\n"
                 "  GetObjectID -> TA !id\n",
                 &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(vx::test::readFile(dir.file("generic-answers.txt")),
              "broken.cat:3 TA.CanImport\nbroken.cat:6 TB.Lookup\n");
}

// Tags come from the checked-in table: a class without one stops the build with the line to
// append, and a number is never given twice, not even one whose class has left.
TEST(BindingGenerator, TagsComeOnlyFromTheTable) {
    // The table to be written as tags.txt, the catalogue to be run against it, and a part of the
    // expected message.
    struct TTagCase {
        const char* tags;
        const char* catalogue;
        const char* message;
    };
    // The number proposed is one above the highest in the table, not the first free one: with 1000
    // and 1005 taken it is 1006, although TGone is no longer in the catalogue and 1001 to 1004 are
    // unused. An empty table starts at 1000. A low number such as 100 for THand does not pull the
    // next one down. Doubled numbers and names are refused even when the catalogue lists just one
    // of the classes, and a comment line still counts towards the line number in tags.txt.
    const TTagCase cases[] = {
        {"1000 TA\n", "class TA object\nclass TB object\n",
         "broken.cat:2: 'TB' has no tag; append the line '1001 TB'"},
        {"", "class TA object\n", "broken.cat:1: 'TA' has no tag; append the line '1000 TA'"},
        {"1000 TA\n1005 TGone\n", "class TA object\nclass TB object\n", "append the line '1006 TB'"},
        {"1000 TA\n1000 TB\n", "class TA object\n", "tag 1000 is given twice"},
        {"1000 TA\n1001 TA\n", "class TA object\n", "'TA' has two tags"},
        {"# comment\n1000\n", "class TA object\n", "tags.txt:2: expected 'NUMBER NAME'"},
        {"1000 TA\n", "class TA object\ntag THand\n",
         "broken.cat:2: 'THand' has no tag; append the line '1001 THand'"},
        {"100 THand\n1000 TA\n", "tag THand\nclass TA object\nclass TB object\n",
         "append the line '1001 TB'"},
    };
    for (const TTagCase& c : cases) {
        vx::test::TTempDir dir;
        // The table has to be in place before the run; the generator reports the line to append
        // and leaves the adding to the maintainer.
        dir.write("tags.txt", c.tags);
        int exitCode = 0;
        const std::string output = runGenerator(dir, "morvex", c.catalogue, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.tags;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

// The tags the generator wrote for the family, by class name.
std::map<std::string, int> writtenTags(const vx::test::TTempDir& Adir) {
    std::map<std::string, int> tags;
    // The text and the pattern are kept in named variables because the regex iterators refer to
    // them for as long as the loop runs; temporaries would be gone by then.
    const std::string header = vx::test::readFile(Adir.file("morvex/catalogue/broken_tags.h"));
    // The first group is the class name without its prefix, the second its number. A line
    // "MVX_CLASS_TA = 1002" gives the entry TA with 1002. If the generator changes how it writes
    // these lines, the map comes out empty and the tests comparing it fail.
    const std::regex tag(R"(MVX_CLASS_(\w+) = (\d+))");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), tag); it != std::sregex_iterator();
         ++it)
        tags[(*it)[1]] = std::stoi((*it)[2]);
    return tags;
}

TEST(BindingGenerator, AddingAClassAtTheTopMovesNoTag) {
    vx::test::TTempDir dir;
    int exitCode = -1;
    dir.write("tags.txt", "1000 TB\n1001 TC\n");
    runGenerator(dir, "morvex", "class TB object\nclass TC value\n", &exitCode);
    ASSERT_EQ(exitCode, 0);
    // Comparing the whole map also catches a tag that was written without being asked for.
    EXPECT_EQ(writtenTags(dir), (std::map<std::string, int>{{"TB", 1000}, {"TC", 1001}}));

    // The new class stands first in the catalogue but last in the table. Tags that followed the
    // catalogue's order would give TA 1000 and move TB and TC, which would break whatever was
    // built with the old numbers.
    dir.write("tags.txt", "1000 TB\n1001 TC\n1002 TA\n");
    runGenerator(dir, "morvex", "class TA object\nclass TB object\nclass TC value\n", &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(writtenTags(dir), (std::map<std::string, int>{{"TA", 1002}, {"TB", 1000}, {"TC", 1001}}));
}

// A class written wholly by hand takes its tag from the table and nothing else: the library
// does not make or name it, and a family that lists only such classes registers nothing.
TEST(BindingGenerator, HandClassesGetOnlyTheirTag) {
    vx::test::TTempDir dir;
    int exitCode = -1;
    dir.write("tags.txt", "100 THand\n1000 TA\n");
    runGenerator(dir, "morvex", "tag THand\nclass TA object\n", &exitCode);
    ASSERT_EQ(exitCode, 0);
    // Both classes are in the header, each with the number from the table, whatever their order in
    // the catalogue.
    EXPECT_EQ(writtenTags(dir), (std::map<std::string, int>{{"TA", 1000}, {"THand", 100}}));
    const std::string dispatch = vx::test::readFile(dir.file("morvex/catalogue/broken.cpp"));
    // The ordinary class has its entry in the dispatch file, while the name of the hand-written
    // one must not occur anywhere in it.
    EXPECT_NE(dispatch.find("{\"TA\", MVX_CLASS_TA,"), std::string::npos) << dispatch;
    EXPECT_EQ(dispatch.find("THand"), std::string::npos) << dispatch;

    // The second run reuses the directory, so it must replace the files of the first. The table
    // still holds TA, yet the header then lists THand alone: what is written follows from the
    // catalogue, and the table just supplies the numbers.
    runGenerator(dir, "morvex", "tag THand\n", &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(writtenTags(dir), (std::map<std::string, int>{{"THand", 100}}));
    EXPECT_EQ(vx::test::readFile(dir.file("morvex/catalogue/broken.cpp")).find("classes[]"),
              std::string::npos);
    // The family takes its name from the catalogue file, hence the suffix "broken". Without a
    // class to register, the common file must not mention the family's registration function.
    EXPECT_EQ(vx::test::readFile(dir.file("morvex/MorvexClasses.cpp")).find("registerFamily_broken"),
              std::string::npos);
}

// A set's operations are stated once and become each naming class's own, where the class
// names the set: its exports, answers and facets, and its lines in the generic answers.
TEST(BindingGenerator, ClassNamingASetGetsItsOperations) {
    vx::test::TTempDir dir;
    dir.write("tags.txt", "1000 TNamed\n1001 TCurrent\n1002 TExtra\n1003 TA\n1004 TB\n");
    // The number behind each line is its line in the catalogue. The expectations below quote 14
    // and 17, the two lines with "sets", so adding or removing a line above them means changing
    // those as well.
    const std::string catalogue = "set Named\n"                                             // 1
                                  "  # The name it was given.\n"                            // 2
                                  "  GetName -> text !attr\n"                               // 3
                                  "  static GetPredefinedDomain Ax:ord -> int64 !generic\n" // 4
                                  "  facets Named\n"                                        // 5
                                  "set Current\n"                                           // 6
                                  "  IsUpToDate -> bool !call=isCurrent\n"                  // 7
                                  "  facets Current\n"                                      // 8
                                  "class TNamed object\n"                                   // 9
                                  "class TCurrent object\n"                                 // 10
                                  "class TExtra object\n"                                   // 11
                                  "class TA object\n"                                       // 12
                                  "  Compute -> int !call=compute\n"                        // 13
                                  "  sets Named Current\n"                                  // 14
                                  "  facets Extra\n"                                        // 15
                                  "class TB object\n"                                       // 16
                                  "  sets Named\n";                                         // 17
    // The modes write into separate subdirectories, morvex and engine, so both results can stand
    // side by side in one directory and be compared below.
    for (const char* mode : {"morvex", "engine"}) {
        int exitCode = -1;
        runGenerator(dir, mode, catalogue, &exitCode);
        ASSERT_EQ(exitCode, 0) << mode;
    }
    EXPECT_EQ(vx::test::readFile(dir.file("generic-answers.txt")),
              "broken.cat:14 TA.GetPredefinedDomain\nbroken.cat:17 TB.GetPredefinedDomain\n");

    const std::string dispatch = vx::test::readFile(dir.file("morvex/catalogue/broken.cpp"));
    for (const char* expected : {
             "// broken.cat:14\nMvxRef mvxg_TA_GetName(MvxRef Aself) {\n"
             "    return static_cast<MvxRef>(getAttrRef(Aself, \"Name\"));",
             "// broken.cat:14\nint32_t mvxg_TA_IsUpToDate(MvxRef Aself) {\n"
             "    return static_cast<int32_t>(isCurrent(Aself));",
             "// broken.cat:17\nMvxRef mvxg_TB_GetName(MvxRef Aself) {",
             "facets1003[] = {MVX_CLASS_TNamed, MVX_CLASS_TCurrent, MVX_CLASS_TExtra, 0};",
             "facets1004[] = {MVX_CLASS_TNamed, 0};",
         })
        EXPECT_NE(dispatch.find(expected), std::string::npos) << expected << "\n" << dispatch;
    // TB names the set Named alone, so nothing of Current may reach it.
    EXPECT_EQ(dispatch.find("mvxg_TB_IsUpToDate"), std::string::npos);
    // The function named by !call is declared in the services header with the object as its
    // argument, although the call is stated in a set and not in a class.
    EXPECT_NE(vx::test::readFile(dir.file("morvex/catalogue/broken_services.h"))
                  .find("int32_t isCurrent(MvxRef Aself);"),
              std::string::npos);

    // The binding keeps the class's order: its own method, then the sets' in the order named,
    // each with the set's comment and the line that names the set.
    const std::string binding = vx::test::readFile(dir.file("engine/binding/broken.h"));
    const size_t compute = binding.find("int32_t Compute();");
    const size_t name =
        binding.find("    // The name it was given.\n    // broken.cat:14\n    std::string GetName() const;");
    const size_t domain = binding.find("static int64_t GetPredefinedDomain(uint32_t Ax);");
    const size_t current = binding.find("bool IsUpToDate() const;");
    const size_t extra = binding.find("bool IsType_Extra()");
    // A text that is not found has the position npos, the largest size_t. Once extra is known to
    // be found, the strictly rising chain below proves that the four before it were found too,
    // since npos could not be less than the position after it.
    ASSERT_NE(extra, std::string::npos) << binding;
    EXPECT_TRUE(compute < name && name < domain && domain < current && current < extra) << binding;
}

TEST(BindingGenerator, RefusesMisusedSets) {
    const TCase cases[] = {
        {"class TA object\n  sets Nowhere\n", "broken.cat:2: unknown set 'Nowhere'"},
        {"set S\n  GetX -> int !attr\nclass TA object\n  sets S\n  sets S\n",
         "broken.cat:5: set 'S' is named twice"},
        {"set S\n  GetX -> int !attr\nset S\n  GetY -> int !attr\n", "broken.cat:3: set 'S' is listed twice"},
        {"set S\n  GetX -> int !attr\nclass TA object\n  sets S\n  GetX -> int !attr\n",
         "broken.cat:5: 'GetX' comes with set 'S' and is listed again"},
        {"set S\n  GetX -> int !attr\nset T\n  GetX -> int !attr\nclass TA object\n  sets S T\n",
         "broken.cat:6: 'GetX' comes with set 'S' and is listed again"},
        {"set S\n  event Changed\n", "broken.cat:2: a set holds methods and facets only"},
        {"set S\n  sets T\n", "broken.cat:2: a set holds methods and facets only"},
        {"set S\n  GetX -> int\nclass TA object\n  sets S\n", "broken.cat:4: method 'GetX' states no answer"},
    };
    for (const TCase& c : cases) {
        vx::test::TTempDir dir;
        int exitCode = 0;
        const std::string output = runGenerator(dir, "morvex", c.catalogue, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.catalogue;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

// The list in the build tree agrees with the catalogue's own "!generic" lines, counted here
// without the generator: a class's own line once, a generic line of a set once for each line
// of a class that names the set.
TEST(BindingGenerator, BuildTreeListMatchesTheCatalogue) {
    std::vector<std::string> expected;
    // Matches an indented line on which !generic stands as a word of its own: white space before
    // it, and white space, a comment sign or the end of the line after it. A longer word such as
    // !generics does not count.
    const std::regex flag(R"(^\s+(.*\s)?!generic(\s|#|$))");
    const std::regex setStart(R"(^set (\w+))");
    const std::regex setUse(R"(^\s+sets\s)");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VX_SOURCE_DIR "/src/engine/catalogue"))
        if (entry.path().extension() == ".cat")
            files.push_back(entry.path());
    // The directory is read in no defined order, while the comparison at the end depends on order.
    std::sort(files.begin(), files.end());
    // The generic lines of each set are counted in a pass of their own before classes are looked
    // at. A single pass would miss the count of a set that is stated further down or in a later
    // file than the class naming it.
    std::map<std::string, int> genericInSet;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string set;
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            // The branches depend on their order. A "set" line is itself unindented, so it has to
            // be recognised before the branch that lets an unindented line end the current set.
            // Blank lines and comments at the margin end nothing.
            if (std::regex_search(line, match, setStart))
                set = match[1];
            else if (!line.empty() && !std::isspace(static_cast<unsigned char>(line[0])) && line[0] != '#')
                set.clear();
            else if (!set.empty() && std::regex_search(line, flag))
                ++genericInSet[set];
        }
    }
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        bool inSet = false;
        for (int number = 1; std::getline(in, line); ++number) {
            // Each unindented line that is not a comment opens a new section and decides whether
            // what follows belongs to a set. Passing 0 to rfind restricts the search to the start
            // of the line, and the space after "set" is part of the match.
            if (!line.empty() && !std::isspace(static_cast<unsigned char>(line[0])) && line[0] != '#')
                inSet = line.rfind("set ", 0) == 0;
            const std::string where = file.filename().string() + ":" + std::to_string(number);
            // Within a set the flag is skipped here, because such a line counts at the classes
            // that name the set and not at its own place.
            if (!inSet && std::regex_search(line, flag))
                expected.push_back(where);
            if (std::regex_search(line, setUse)) {
                std::istringstream names(line);
                std::string name;
                names >> name; // "sets"
                // A line can name several sets, and a comment may follow them. Each set adds the
                // same position as often as it has generic lines: "sets Named Current" with counts
                // 1 and 0 adds one entry. Looking up a set without generic lines yields 0 and so
                // adds nothing.
                while (names >> name && name[0] != '#')
                    expected.insert(expected.end(), genericInSet[name], where);
            }
        }
    }
    const std::string list = vx::test::readFile(VX_GENERATED_DIR "/generic-answers.txt");
    std::vector<std::string> listed;
    std::istringstream lines(list);
    // An entry such as "broken.cat:3 TA.CanImport" is cut at its first space to "broken.cat:3".
    // The method name is dropped because the count above knows positions only.
    for (std::string line; std::getline(lines, line);)
        listed.push_back(line.substr(0, line.find(' ')));
    // Two empty lists would compare equal, so a wrong directory or a pattern that no longer
    // matches would pass unnoticed without this check.
    EXPECT_FALSE(expected.empty());
    // The order is compared as well: files by name, and within a file by line. A position that
    // occurs several times must be listed exactly that often.
    EXPECT_EQ(listed, expected);
}

} // namespace
