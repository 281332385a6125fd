// The binding generator refuses a catalogue it cannot read instead of writing a binding
// that would not compile or would call the wrong export.

#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"

namespace {

struct TCase {
    const char* catalogue;
    const char* message;
};

TEST(BindingGenerator, RejectsBrokenCatalogues) {
    const TCase cases[] = {
        {"class TA object\n  GetX -> TMissing\n", "unknown type 'TMissing'"},
        {"class TA object\n  facets Nowhere\n", "facet 'Nowhere' names no class"},
        {"class TA object\nclass TA value\n", "listed twice"},
        {"enum TA One\nclass TA object\n", "both as class and enumeration"},
        {"  GetX -> int\n", "outside a class"},
        {"class TA object\n  SetX Avalue\n", "bad parameter 'Avalue'"},
        {"class TA object\n  event Boom\n", "unknown event kind 'Boom'"},
        {"widget TA\n", "expected 'class NAME KIND'"},
        {"class TA object\n  create Ax:int !call=make\n", "only value classes have constructors"},
        {"class TA value\n  create Ax:int\n", "a constructor with parameters needs !call"},
        {"class TA array float\n", "unknown array item 'float'"},
    };
    for (const TCase& c : cases) {
        vx::test::TTempDir dir;
        const std::string path = dir.path() + "/broken.cat";
        std::ofstream(path) << c.catalogue;
        int exitCode = 0;
        const std::string output = vx::test::runCommand(
            "/usr/bin/python3 " + vx::test::shellQuote(VX_SOURCE_DIR "/tools/bindgen.py") + " engine " +
                vx::test::shellQuote(dir.path()) + " " + vx::test::shellQuote(path) + " 2>&1",
            &exitCode);
        EXPECT_EQ(exitCode, 1) << c.catalogue;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

} // namespace
