#pragma once

// Window tests on an X server (run under xvfb-run): the test program's one application object
// on Qt's X11 platform, made before the first test together with a TContexts, which puts the
// OpenGL contexts in place while it lives. Header only, for the window test programs.

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vx::test {

template <class TContexts>
class TXcbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "vx_window_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        m_contexts = std::make_unique<TContexts>();
    }
    void TearDown() override {
        m_contexts.reset();
        m_application.reset();
    }

private:
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<TContexts> m_contexts;
};

} // namespace vx::test
