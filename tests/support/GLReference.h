#pragma once

#include <algorithm>
#include <cmath>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/UUtilsMatrix.h"

namespace vx::test {

// Single precision: compare relative to the size of the values.
inline void expectNearMatrix(const TMatrix& Aactual, const TMatrix& Aexpected, const char* Awhat) {
    for (int i = 0; i < 16; ++i) {
        const double tol = 2e-6 * std::max(1.0, std::fabs(double(Aexpected[i])));
        EXPECT_NEAR(Aactual[i], Aexpected[i], tol) << Awhat << ", element " << i;
    }
}

// A surfaceless OpenGL compatibility context on Mesa, so that the fixed-function matrix
// stack and GLU can build reference matrices. No window or display is needed.
class GLReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return;
        s_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (s_display == EGL_NO_DISPLAY || !eglInitialize(s_display, nullptr, nullptr))
            return;
        if (!eglBindAPI(EGL_OPENGL_API))
            return;
        s_context = eglCreateContext(s_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        if (s_context == EGL_NO_CONTEXT)
            return;
        s_ready = eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, s_context);
    }
    static void TearDownTestSuite() {
        if (s_display != EGL_NO_DISPLAY) {
            eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (s_context != EGL_NO_CONTEXT)
                eglDestroyContext(s_display, s_context);
            eglTerminate(s_display);
        }
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "no surfaceless OpenGL context (Mesa EGL) available"; }

    // Runs Abuild on an identity matrix of the stack Amode (GL_MODELVIEW or GL_PROJECTION)
    // and reads the result back.
    template <class F>
    static TMatrix reference(GLenum Amode, F Abuild) {
        glMatrixMode(Amode);
        glLoadIdentity();
        Abuild();
        TMatrix m;
        glGetFloatv(Amode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return m;
    }

    static inline EGLDisplay s_display = EGL_NO_DISPLAY;
    static inline EGLContext s_context = EGL_NO_CONTEXT;
    static inline bool s_ready = false;
};

} // namespace vx::test
