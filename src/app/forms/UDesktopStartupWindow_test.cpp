// The desktop program's window start on an X server (run under xvfb-run with Mesa's
// llvmpipe). The application object and the OpenGL contexts made here, as the window mode
// makes them, serve every window test of this program.

#include "app/forms/UDesktopStartup.h"

#include <cstdlib>
#include <memory>

#include "render/UoglContextProvider.h"
#include "render/UoglProbe.h"
#include "render/forms/UoglContextProviderQt.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace vx {
namespace {

class TXcbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "vx_app_forms_window_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        m_contexts = std::make_unique<TDesktopContextProvider>();
    }
    void TearDown() override {
        m_contexts.reset();
        m_application.reset();
    }

private:
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<TDesktopContextProvider> m_contexts;
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new TXcbEnvironment);

// Without Qt's provider no OpenGL context could be made on the display and every 3-D window
// would fall back to the engine library's renderer.
TEST(DesktopStartup, InstallsQtsContextsAndGivesThePreviousOnesBack) {
    ASSERT_NE(QApplication::primaryScreen(), nullptr) << "no X server: run under xvfb-run";
    ToglContextProvider* installed = getContextProvider();
    EXPECT_NE(dynamic_cast<ToglContextProviderQt*>(installed), nullptr);
    EXPECT_TRUE(isEngineUsable("ogl")) << "OpenGL through Qt's contexts on this display";
    {
        TDesktopContextProvider nested;
        EXPECT_NE(getContextProvider(), installed);
        EXPECT_NE(dynamic_cast<ToglContextProviderQt*>(getContextProvider()), nullptr);
    }
    EXPECT_EQ(getContextProvider(), installed);
    EXPECT_TRUE(isEngineUsable("ogl")) << "probed again after the change";
}

} // namespace
} // namespace vx
