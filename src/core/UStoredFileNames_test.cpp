#include "core/UStoredFileNames.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UStrUtils.h"

namespace vx {
namespace {

// Names kept relative to the current folder (a folder of the test's own) are stored for the
// folder a project is written for, each leading from there to the same file; absolute names
// stay, and a folder holds only while its scope lives.
TEST(StoredFileNames, NamesLeadFromTheFolderTheyAreWrittenFor) {
    test::TTempDir temp;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    const std::string cwd = std::filesystem::current_path().string() + "/";
    const std::string parent = getFullFilePath(cwd.substr(0, cwd.size() - 1));
    const std::string own = cwd.substr(parent.size());
    const struct {
        std::string folder;
        const char* name;
        std::string stored;
    } cases[] = {
        {cwd + "deep/er/", "terrain.xyz", "../../terrain.xyz"},
        {cwd + "deep/", "deep/x y.xyz", "x y.xyz"},
        {parent, "terrain.xyz", own + "terrain.xyz"},
        {parent + "p3/", "../p3/gk points.xyz", "gk points.xyz"},
        {parent + "p3/", "sub/a.shp", "../" + own + "sub/a.shp"},
        {parent + "p3/", "/data/a.xyz", "/data/a.xyz"},
        {parent + "p3/", "C:\\data\\a.xyz", "C:\\data\\a.xyz"},
        {parent + "p3/", "", ""},
        {"", "../p3/a.xyz", "../p3/a.xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.name);
        const TStoredNamesFolder scope(c.folder);
        EXPECT_EQ(storedFileName(c.name), c.stored);
        {
            const TStoredNamesFolder inner("");
            EXPECT_EQ(storedFileName(c.name), c.name);
        }
        EXPECT_EQ(storedFileName(c.name), c.stored) << "the outer folder holds again";
    }
    EXPECT_EQ(storedFileName("terrain.xyz"), "terrain.xyz");
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace vx
