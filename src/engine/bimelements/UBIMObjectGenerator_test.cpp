/*
 * Checks that a storage gets one component per resource id, using a small resource file written on
 * the spot and loaded into the started program's resource manager.
 */
#include "engine/bimelements/UBIMObjectGenerator.h"

#include <gtest/gtest.h>

#include "BimTestStorage.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

TEST(TBIMObjectGenerator, MakesOneComponentPerResourceIdWithItsTag) {
    test::TTempDir dir;
    test::TStartedProgram program(dir);
    const std::string file = dir.file("library.res");
    TResourceWrite writer;
    writer.newFile(file, 0, 0);
    // The 4 is the length of the data and the 3 is the tag that reappears as the component class
    // below. POST gets tag 0 and so must end up without a class.
    ASSERT_EQ(writer.write("LAMP", "lamp", 4, RES_TYPE_OBJECT, 3, false), 0);
    ASSERT_EQ(writer.write("POST", "post", 4, RES_TYPE_OBJECT, 0, false), 0);
    ASSERT_EQ(writer.close(), 0);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;

    test::TBimTestStorage bim;
    {
        EXPECT_EQ(TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), ""), nullptr);
        auto lamp = TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), "LAMP");
        auto again = TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), "LAMP");
        auto post = TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), "POST");
        // An id that no resource file knows still gets a component, named after the id.
        auto unknown = TBIMObjectGenerator::getBIMObjectComponentOwn(bim.storage(), "NOWHERE");
        ASSERT_TRUE(lamp && again && post && unknown);
        EXPECT_EQ(lamp->GetID(), again->GetID());
        EXPECT_NE(lamp->GetID(), post->GetID());
        EXPECT_EQ(lamp->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "LAMP");
        // Without an inventory the description would be the id itself: none is written.
        EXPECT_EQ(lamp->GetUString(TBIM_ATTRIBUTE_BASE_INFO), "");
        EXPECT_EQ(lamp->GetUString(TBIM_ATTRIBUTE_COMPONENT_CLASS), TResource::getTagText(3));
        EXPECT_FALSE(post->HasValue(TBIM_ATTRIBUTE_COMPONENT_CLASS));
    }
    // The block above has released its wrappers by now. Three components remain, for LAMP, POST
    // and NOWHERE: the second LAMP call reused the first object and the empty id made none.
    EXPECT_EQ(bim.query("SELECT count(*) FROM object_family o JOIN family f ON f.id = o.family "
                        "WHERE f.key = 'COMPONENT';"),
              "3\n");
}

} // namespace
} // namespace vx
