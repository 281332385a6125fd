// The program's text list (resources/UTextNumbers.h) against the text table built from
// data/texts/engine_texts.txt and against the sources: every text number is declared once,
// only in the list, and every number and "IDS_" key the code names has a text. The texts are
// asked through the program's table, the way the program asks them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/UStringResourceLoca.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_DIR = VX_SOURCE_DIR;
const fs::path LIST_FILE = SOURCE_DIR / "src/resources/UTextNumbers.h";

std::string readFile(const fs::path& Apath) {
    std::ifstream file(Apath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The production sources (tests excluded), relative to the source folder.
std::vector<fs::path> productionSources() {
    std::vector<fs::path> result;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE_DIR / "src")) {
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
            name.find("_test.") != std::string::npos || name.find("_bench.") != std::string::npos)
            continue;
        result.push_back(path);
    }
    return result;
}

struct TDeclared {
    std::string name;
    int64_t number;
};

std::vector<TDeclared> declaredInList() {
    static const std::regex declaration(R"(constexpr\s+int32_t\s+(TEXT_\w+)\s*=\s*(-?\d+)\s*;)");
    const std::string text = readFile(LIST_FILE);
    std::vector<TDeclared> result;
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
        result.push_back({(*it)[1].str(), std::stoll((*it)[2].str())});
    return result;
}

// Names of the entries of the text-table file (the part before "=" of each entry line).
std::set<std::string> namesInData() {
    static const std::regex entry(R"(^[ \t]*([^#=\s][^=]*?)[ \t]*=)");
    std::set<std::string> result;
    std::istringstream lines(readFile(SOURCE_DIR / "data/texts/engine_texts.txt"));
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, entry))
            result.insert(m[1].str());
    return result;
}

TEST(TextList, NamesEachNumberOnceAndEveryNumberHasItsText) {
    const std::vector<TDeclared> list = declaredInList();
    ASSERT_GT(list.size(), 100u) << "the list could not be read from " << LIST_FILE;
    std::map<int64_t, std::string> byNumber;
    std::set<std::string> names;
    TStringResourceLoca table;
    for (const TDeclared& d : list) {
        EXPECT_TRUE(names.insert(d.name).second) << d.name << " is declared twice";
        const auto [at, fresh] = byNumber.emplace(d.number, d.name);
        EXPECT_TRUE(fresh) << d.number << " is declared as " << at->second << " and as " << d.name;
        const int32_t number = static_cast<int32_t>(d.number);
        EXPECT_NE(table.getString(number), "[text " + std::to_string(number) + "]")
            << d.name << " = " << d.number << " has no text in data/texts/engine_texts.txt";
    }
}

bool isWordChar(char Ac) {
    return std::isalnum(static_cast<unsigned char>(Ac)) || Ac == '_';
}

// The first nine-digit number of the ranges text numbers take ("19" or "20" and seven more
// digits) in Atext, empty when there is none.
std::string firstTextNumber(const std::string& Atext) {
    for (size_t i = 0; i < Atext.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(Atext[i])) || (i > 0 && isWordChar(Atext[i - 1])))
            continue;
        size_t end = i;
        while (end < Atext.size() && isWordChar(Atext[end]))
            ++end;
        const std::string word = Atext.substr(i, end - i);
        if (word.size() == 9 && std::all_of(word.begin(), word.end(), ::isdigit) &&
            (word.starts_with("19") || word.starts_with("20")))
            return word;
        i = end;
    }
    return {};
}

struct TKeyUse {
    std::string key;
    // The start of keys built at run time: a "+" follows (such as "IDS_err_" and a code), or it
    // ends in "_", as the key prefix a form hands to the code that adds its control names.
    bool prefix;
};

// The keys written out in Atext as string literals.
std::vector<TKeyUse> keysIn(const std::string& Atext) {
    std::vector<TKeyUse> result;
    for (size_t at = Atext.find("\"IDS_"); at != std::string::npos; at = Atext.find("\"IDS_", at + 1)) {
        size_t end = at + 1;
        while (end < Atext.size() && (isWordChar(Atext[end]) || Atext[end] == '.' || Atext[end] == '-'))
            ++end;
        if (at + 5 >= Atext.size() || !isWordChar(Atext[at + 5]) || end == Atext.size() || Atext[end] != '"')
            continue;
        size_t next = end + 1;
        while (next < Atext.size() && std::isspace(static_cast<unsigned char>(Atext[next])))
            ++next;
        const std::string key = Atext.substr(at + 1, end - at - 1);
        result.push_back({key, (next < Atext.size() && Atext[next] == '+') || key.ends_with('_')});
    }
    return result;
}

TEST(TextList, NoSourceSpellsATextNumberOutsideTheList) {
    int32_t files = 0;
    for (const fs::path& path : productionSources()) {
        if (path == LIST_FILE)
            continue;
        ++files;
        const std::string number = firstTextNumber(readFile(path));
        EXPECT_EQ(number, "") << path << " spells the text number " << number << " instead of its name";
    }
    EXPECT_GT(files, 500);
}

TEST(TextList, EveryKeyTheCodeNamesHasItsText) {
    const std::set<std::string> data = namesInData();
    TStringResourceLoca table;
    std::set<std::string> checked;
    for (const fs::path& path : productionSources()) {
        for (const TKeyUse& use : keysIn(readFile(path))) {
            if (!checked.insert(use.key).second)
                continue;
            if (use.prefix) {
                const auto next = data.lower_bound(use.key);
                EXPECT_TRUE(next != data.end() && next->starts_with(use.key))
                    << path << ": no key of the table starts with " << use.key;
            } else {
                EXPECT_NE(table.getString(std::string_view(use.key)), "[" + use.key + "]")
                    << path << ": the key " << use.key << " has no text in data/texts/engine_texts.txt";
            }
        }
    }
    EXPECT_GT(checked.size(), 100u);
}

// The geodetic catalogue names its entries' display texts by key (the attribute
// "translation"); the dialogs, the log and the BIM storage show them.
TEST(TextList, EveryKeyOfTheGeodeticCatalogueHasItsText) {
    TStringResourceLoca table;
    const std::string catalogue = readFile(SOURCE_DIR / "data/geokoords.xml");
    const std::regex translation(R"re(translation="([^"]*)")re");
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(catalogue.begin(), catalogue.end(), translation);
         it != std::sregex_iterator(); ++it)
        keys.insert((*it)[1].str());
    EXPECT_EQ(keys.size(), 39u);
    for (const std::string& key : keys)
        EXPECT_NE(table.getString(std::string_view(key)), "[" + key + "]")
            << "the catalogue key " << key << " has no text in data/texts/engine_texts.txt";
}

} // namespace
} // namespace vx
