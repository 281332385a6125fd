// The roof texture generator with the program's own import and export registered: the
// "_new.obj" model and its material library as assimp reads them, its texture images as
// ImageMagick reads them, its texture coordinates against the plan positions; and a model
// that cannot be imported writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "AssimpInfo.h"
#include "OglRegistriesTest.h"
#include "TestSupport.h"
#include "app/UStartup.h"
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"
#include "engine/binding/dgmtex.h"

namespace vx {
namespace {

// Two boxes in the program's own dialect ("v x z y"): 10 × 6 and 3 × 3 in plan.
constexpr const char* HOUSES = R"(d XZY D-
o house
v 0 0 0
v 10 0 0
v 10 0 6
v 0 0 6
v 0 4 0
v 10 4 0
v 10 4 6
v 0 4 6
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 2 3 7
f 2 7 6
o shed
v 20 0 20
v 23 0 20
v 23 0 23
v 20 2 20
v 23 2 20
v 23 2 23
f 12 13 14
f 9 10 13
f 9 13 12
)";

// Checks every face corner's texture coordinates against its object's plan rectangle (u from
// west to east, v from north to south); prints the corners checked and the worst deviation.
constexpr const char* PYTHON_UV = R"(
import sys
v, vt, objects = [], [], []
for line in open(sys.argv[1]):
    p = line.split()
    if not p:
        continue
    if p[0] == "o":
        objects.append([])
    elif p[0] == "v":
        v.append((float(p[1]), float(p[3])))
    elif p[0] == "vt":
        vt.append((float(p[1]), float(p[2])))
    elif p[0] == "f":
        objects[-1].extend(tuple(int(i) for i in c.split("/")[:2]) for c in p[1:])
count, worst = 0, 0.0
for corners in filter(None, objects):
    xs = [v[a - 1][0] for a, _ in corners]
    ys = [v[a - 1][1] for a, _ in corners]
    for a, t in corners:
        x, y = v[a - 1]
        u = (x - min(xs)) / (max(xs) - min(xs))
        w = 1 - (y - min(ys)) / (max(ys) - min(ys))
        worst = max(worst, abs(vt[t - 1][0] - u), abs(vt[t - 1][1] - w))
        count += 1
print(count, worst)
)";

class StartupRoofTextures : public test::OglRegistriesImageTest {
protected:
    void SetUp() override {
        OglRegistriesImageTest::SetUp();
        registerRoofTextureWriter();
        TDGMTexManager::Init();
    }
    void TearDown() override {
        setRoofTextureObjWriter({});
        TDGMTexManager::Done();
        OglRegistriesImageTest::TearDown();
    }
};

TEST_F(StartupRoofTextures, AssimpReadsTheNewModelWithATexturePerObject) {
    const std::string in = dir.write("houses.obj", HOUSES);
    const std::string out = TvxPMRoofTexturureGenerator::outputFilename(in);
    ASSERT_EQ(out, dir.file("houses_new.obj"));
    ASSERT_TRUE(TvxPMRoofTexturureGenerator::generate(in, out));

    const std::string info = test::runCommand("assimp info " + test::shellQuote(out) + " 2>/dev/null");
    EXPECT_EQ(test::assimpCount(info, "Meshes"), 2) << info;
    EXPECT_EQ(test::assimpCount(info, "Faces"), 9) << info;
    // Each object's texture, named in the material library and found beside the model.
    const std::vector<std::string> textures = test::assimpTextureRefs(info);
    ASSERT_EQ(textures.size(), 2u) << info;
    EXPECT_NE(textures[0], textures[1]);
    std::vector<std::string> sizes;
    for (const std::string& texture : textures) {
        EXPECT_NE(texture.find("roof."), std::string::npos) << texture;
        sizes.push_back(test::runCommand("identify -format %wx%h " + test::shellQuote(dir.file(texture)) +
                                         " 2>/dev/null"));
    }
    std::sort(sizes.begin(), sizes.end());
    // 10 × 6 gives 64 × 32, 3 × 3 gives 16 × 16.
    EXPECT_EQ(sizes, (std::vector<std::string>{"16x16", "64x32"}));

    std::istringstream uv(test::runPython(PYTHON_UV, {out}));
    int corners = 0;
    double worst = 1;
    uv >> corners >> worst;
    EXPECT_EQ(corners, 27);
    EXPECT_LT(worst, 1e-4);
}

TEST_F(StartupRoofTextures, AModelThatCannotBeImportedWritesNothing) {
    for (const std::string& in : {dir.write("broken.obj", "f 1 2 3\nthis is no model\n"),
                                  dir.file("none.obj"), dir.write("plan.txt", "not a model kind")}) {
        EXPECT_FALSE(
            TvxPMRoofTexturureGenerator::generate(in, TvxPMRoofTexturureGenerator::outputFilename(in)))
            << in;
    }
    for (const std::string& name : test::fileNamesIn(dir.path()))
        EXPECT_EQ(name.find("_new"), std::string::npos) << name;
}

} // namespace
} // namespace vx
