// Every test of the UI kit runs headless: the offscreen platform is chosen before the one
// application object of the test program is made, with a fixed system face colour.
#include "ui/UPalette.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class TUiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "vx_ui_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        // The system face pinned to the grey the palette's reference values assume.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, QColor(240, 240, 240));
        QApplication::setPalette(palette);
        vx::initColors(true);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new TUiTestEnvironment);

} // namespace
