/*
 * Checks that repeated starts and stops have no further effect and that a stopped library can
 * start again, with a null product name too.
 */
#include <gtest/gtest.h>

#include "morvex/morvex.h"

TEST(Runtime, StartsOnceAndStopsOnce) {
    mvx_Shutdown();
    EXPECT_EQ(mvx_IsStarted(), 0);
    EXPECT_EQ(mvx_Startup(2000, u"VireoModel"), 1);
    EXPECT_EQ(mvx_IsStarted(), 1);
    EXPECT_EQ(mvx_Startup(2000, u"VireoModel"), 0) << "a second start changes nothing";
    mvx_Shutdown();
    EXPECT_EQ(mvx_IsStarted(), 0);
    mvx_Shutdown();
    EXPECT_EQ(mvx_Startup(2000, nullptr), 1) << "the library can be started again";
    mvx_Shutdown();
}
