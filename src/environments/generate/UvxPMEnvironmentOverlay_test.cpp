// Land use over the sector textures of a generation run: the project's environments drawn
// by the registered overlay into each texture the run draws.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EnvironmentTestSupport.h"
#include "ProjectRunTest.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLFile.h"
#include "engine/binding/dgmtex.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "resources/UResource.h"

namespace vx {
namespace {

// Runs of the process's project, with the texture manager started.
class EnvironmentOverlay : public test::TProjectRunTest {
protected:
    EnvironmentOverlay() { TDGMTexManager::Init(); }
    ~EnvironmentOverlay() override { TDGMTexManager::Done(); }
};

// One sector of 10 m with a texture of 8 x 8 and no picture under it: the default colour,
// and the land use (red, reaching over the sector's north-west quarter) drawn over it where
// it lies. The pixels along the land use's edges are left to the drawing's own rules.
TEST_F(EnvironmentOverlay, TheSectorTextureShowsTheLandUseWhereItLies) {
    TXMLFile parts;
    ASSERT_TRUE(parts.loadFromString("<project><container name=\"pictures\"><d type=\"TvxPMPicture\" "
                                     "name=\"ortho.tif\" active=\"true\"/></container></project>"));
    project().load(*parts.getRoot());
    project().getResman().setRid("M");
    project().setColdef(0x336699); // red 0x99, green 0x66, blue 0x33
    project().setEnvdgm(true);
    {
        TWriteGuard guard(project().getSectors());
        project().getSectors().addSector(
            std::make_unique<TvxPMDBSector>(1, 1, makeFloat2d(0, 0), makeFloat2d(10, 10), 2, 2, 8, 8));
    }
    auto leaf = std::make_unique<test::TTestLeaf>("north-west");
    auto own = std::make_unique<TvxPMEnvironmentProperty>();
    own->setValue(ENVPROP_FILLCOLOR, 0x0000FF); // red in the lowest byte
    own->setValue(ENVPROP_FILLTRANSPARENCY, 0);
    own->setValue(ENVPROP_BORDERSTYLE, 0);
    leaf->setProperties(std::move(own));
    leaf->addRing(0, -5, 5, 5, 15);
    dynamic_cast<TvxPMEnvironments&>(project().getEnvironments()).getRoot().addEnvironment(std::move(leaf));

    {
        TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
        ASSERT_TRUE(generator.generate());
    }
    EXPECT_TRUE(m_log.lines(PROCESSLOG_WARNING).empty());
    TResource out;
    ASSERT_EQ(out.loadResourceFile(m_dir.file("modell.res"), STREAM_MODE_READ), 0);
    const int32_t index = out.searchIndex("TDGM_M00010001");
    TResourceBlock block;
    ASSERT_EQ(out.loadRes(index, block), RES_TYPE_DDS);
    const std::string dds = m_dir.write("sector.dds", std::string(reinterpret_cast<const char*>(block.get()),
                                                                  out.getItemData(index)->sizeUnPack));
    const std::string pixels =
        test::runCommand("/usr/bin/convert " + test::shellQuote("DDS:" + dds + "[0]") + " -depth 8 RGB:-");
    ASSERT_EQ(pixels.size(), 8u * 8 * 3);
    const auto rgb = [&](int32_t Ax, int32_t Ay) {
        const size_t at = (size_t(Ay) * 8 + Ax) * 3;
        return std::to_string(uint8_t(pixels[at]) / 8) + "," + std::to_string(uint8_t(pixels[at + 1]) / 8) +
               "," + std::to_string(uint8_t(pixels[at + 2]) / 8);
    };
    // Compared in steps of 8, which DXT1's rounding of these colours stays within.
    const std::string red = "31,0,0", coldef = "19,12,6";
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            if (x <= 2 && y <= 2) {
                EXPECT_EQ(rgb(x, y), red) << x << "," << y;
            } else if (x >= 5 || y >= 5) {
                EXPECT_EQ(rgb(x, y), coldef) << x << "," << y;
            }
        }
}

} // namespace
} // namespace vx
