/*
 * Checks the one-time OpenGL probe and the contexts that draw with it, by comparing probe states,
 * formats, GL state and pixels with fixed expectations. Failures are staged by wrapping the
 * working provider and spoiling a single answer: a hidden entry point, a refused sample count or a
 * refused make-current call. A ScopedProvider puts such a wrapper in place for its scope, so the
 * settings on it must be made before the call under test. The probe's state reads -1 before it has
 * run, 0 after a failure and 1 after success.
 */
#include <cstring>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "OglProviderTest.h"
#include "core/UBitmapMemory.h"
#include "render/UoglContext.h"
#include "render/UoglProbe.h"

namespace vx {
namespace {

using test::OglProviderTest;
using test::ScopedProvider;
using test::WrappedProvider;

class HidingProvider : public WrappedProvider {
public:
    using WrappedProvider::WrappedProvider;
    void* getProcAddress(const char* Aname) override {
        return m_hidden == Aname ? nullptr : WrappedProvider::getProcAddress(Aname);
    }
    std::string m_hidden;
};

// Offers multisampling and records the sample counts asked for; grants only m_grant.
class SamplingProvider : public WrappedProvider {
public:
    using WrappedProvider::WrappedProvider;
    bool hasWindowExtension(const std::string& Aname) override { return Aname == "WGL_ARB_multisample"; }
    // 77 is a made-up format number that the tests can recognise later, and 0 means refused. With
    // m_grant left at 0 every count in the cases is refused, since none of them asks for 0
    // samples.
    int32_t chooseMultisampleFormat(int32_t Asamples) override {
        m_tried.push_back(Asamples);
        return Asamples == m_grant ? 77 : 0;
    }
    std::vector<int32_t> m_tried;
    int32_t m_grant = 0;
};

class FailingCurrentProvider : public WrappedProvider {
public:
    using WrappedProvider::WrappedProvider;
    bool makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) override {
        // Calls with a null context still pass through, so a context can be let go while m_fail is
        // set.
        if (m_fail && Acontext)
            return false;
        return WrappedProvider::makeCurrent(Asurface, Acontext);
    }
    bool m_fail = false;
};

class OglProbe : public OglProviderTest {};

TEST_F(OglProbe, RunsLazilyAndLoadsEveryEntryPoint) {
    // Another test in the same process may already have run the probe, so the state is put back to
    // -1 before laziness can be observed.
    resetGLProbe();
    EXPECT_EQ(getGLProbeState(), -1);
    EXPECT_FALSE(isEngineUsable("vre"));
    EXPECT_EQ(getGLProbeState(), -1) << "the other engine's choice needs no probe";
    EXPECT_TRUE(isEngineUsable("ogl"));
    EXPECT_EQ(getGLProbeState(), 1);
    EXPECT_NE(getGLPixelFormat(), 0);
    EXPECT_TRUE(isEngineUsable("anything"));
    EXPECT_FALSE(isEngineUsable("vre")) << "even when OpenGL works";
    const ToglEntryPoints& gl = oglEntryPoints();
// Expands once per entry of the list, so an entry point added there is checked here without
// touching the test.
#define VX_EXPECT_LOADED(Type, Name) EXPECT_NE(reinterpret_cast<const void*>(gl.Name), nullptr) << #Name;
    VX_OGL_ENTRY_POINTS(VX_EXPECT_LOADED)
#undef VX_EXPECT_LOADED
}

TEST_F(OglProbe, OneMissingEntryPointFailsTheProbe) {
    // One name each from the buffer, frame buffer and context creation calls. The wrapper is made
    // anew in each round, so a failure cannot carry over from the name before.
    for (const char* name : {"glMapBuffer", "glGenFramebuffersEXT", "wglCreateContextAttribsARB"}) {
        ScopedProvider<HidingProvider> provider;
        provider->m_hidden = name;
        EXPECT_FALSE(isEngineUsable("ogl")) << name;
        EXPECT_EQ(getGLProbeState(), 0) << name;
    }
    // The real provider back: the probe runs again and passes.
    EXPECT_TRUE(isEngineUsable("ogl"));
}

TEST_F(OglProbe, MultisampleSearchHalvesDownToTwo) {
    struct Case {
        int32_t samples;
        int32_t grant;
        std::vector<int32_t> tried;
        bool found;
    };
    // The first count is tried as given, with 0 standing for 16; it is then halved in whole
    // numbers while at least 2 remain. So 6 tries 6 and 3 and stops because 3 / 2 is 1, while a
    // start of 1 is still tried once. With 4 granted, the search from 0 ends at 4 and leaves out
    // 2.
    const Case cases[] = {
        {6, 0, {6, 3}, false},    {0, 0, {16, 8, 4, 2}, false}, {8, 0, {8, 4, 2}, false},
        {0, 4, {16, 8, 4}, true}, {1, 0, {1}, false},           {3, 0, {3}, false},
    };
    for (const Case& c : cases) {
        ScopedProvider<SamplingProvider> provider;
        provider->m_grant = c.grant;
        probeOpenGL(c.samples);
        EXPECT_EQ(provider->m_tried, c.tried) << "starting at " << c.samples;
        // A search that finds nothing does not fail the probe; multisampling is an extra on top of
        // the plain format.
        EXPECT_EQ(getGLProbeState(), 1);
        if (c.found)
            EXPECT_EQ(getGLPixelFormat(), 77);
        else
            EXPECT_NE(getGLPixelFormat(), 77);
        EXPECT_NE(getGLPixelFormat(), 0) << "the plain format stays";
    }
}

TEST_F(OglProbe, NoMultisampleSearchWithoutTheExtension) {
    // The surfaceless provider may or may not offer multisampled configs; either way the
    // probe passes and keeps a format.
    probeOpenGL(0);
    EXPECT_EQ(getGLProbeState(), 1);
    EXPECT_NE(getGLPixelFormat(), 0);
}

class OglContexts : public OglProviderTest {};

TEST_F(OglContexts, InitSetsTheInitialStateAndShares) {
    ToglOffscreenContext main(16, 16);
    ASSERT_TRUE(main.init(nullptr));
    // The glGet and glIsEnabled calls below answer for the current context, so they have to stand
    // between beginDraw and endDraw.
    ASSERT_TRUE(main.beginDraw());
    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures merely reserves a name; glIsTexture accepts it once it has been bound, hence
    // the bind and unbind before the second context looks.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    main.endDraw();

    ToglOffscreenContext second(16, 16);
    ASSERT_TRUE(second.init(&main));
    ASSERT_TRUE(second.beginDraw());
    EXPECT_TRUE(glIsTexture(texture)) << "textures are shared with the main context";
    second.endDraw();
    // Released by hand while the object still lives, to show that a released context reports
    // itself invalid and refuses to draw.
    second.release();
    EXPECT_FALSE(second.isValid());
    EXPECT_FALSE(second.beginDraw());
}

TEST_F(OglContexts, OffscreenPictureComesBackBottomRowFirst) {
    ToglOffscreenContext context(640, 480);
    ASSERT_TRUE(context.init(nullptr));
    ASSERT_TRUE(context.beginDraw());
    context.setTarget();
    test::beginPixelFrame(640, 480, {0, 0, 1, 1});
    // The bottom image row red, the left column of the rest green.
    glColor4f(1, 0, 0, 1);
    // Covers y from 0 to 1, which is the single bottom row in a frame one unit per pixel. The
    // green strip starts at y = 1 and so leaves the red corner alone.
    glRectf(0, 0, 640, 1);
    glColor4f(0, 1, 0, 1);
    glRectf(0, 1, 1, 480);
    context.unsetTarget();
    context.endDraw();

    TBitmapMemory bitmap;
    ASSERT_TRUE(context.getBitmap(bitmap));
    EXPECT_EQ(bitmap.getWidth(), 640);
    EXPECT_EQ(bitmap.getHeight(), 480);
    EXPECT_EQ(bitmap.getBpp(), 4);
    EXPECT_TRUE(bitmap.getFlip());
    EXPECT_EQ(bitmap.getByteOrder(), 1);
    const uint8_t* bottom = bitmap.getDataLine(0);
    // The bytes run blue, green, red, alpha, so opaque red is 0, 0, 255, 255.
    const uint8_t red[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(bottom, red, 4), 0);
    // Pixel 639 is the last of the row, at byte 2556; red there shows that the full width was
    // read.
    EXPECT_EQ(std::memcmp(bottom + 639 * 4, red, 4), 0);
    const uint8_t* top = bitmap.getDataLine(479);
    const uint8_t green[4] = {0, 255, 0, 255}, blue[4] = {255, 0, 0, 255};
    EXPECT_EQ(std::memcmp(top, green, 4), 0);
    // The second pixel of the top row lies outside both rectangles and keeps the blue background.
    EXPECT_EQ(std::memcmp(top + 4, blue, 4), 0);
}

TEST_F(OglContexts, WindowContextCannotBeReadBack) {
    ToglContext context(nullptr);
    ASSERT_TRUE(context.init(nullptr));
    TBitmapMemory bitmap;
    EXPECT_FALSE(context.getBitmap(bitmap));
    EXPECT_NE(context.getPrimitive2D(), nullptr);
    EXPECT_EQ(context.getPrimitiveClient(), context.getPrimitive2D());
    EXPECT_NE(context.getPrimitive3D(), nullptr);
    EXPECT_NE(context.getPrimitiveText(), nullptr);
}

TEST_F(OglContexts, RefusedFrameBufferFailsInit) {
    // The limit belongs to the driver and can be asked for only with a current context, so a small
    // one is made first and freed at the end of the block.
    GLint maxSize = 0;
    {
        ToglOffscreenContext probe(4, 4);
        ASSERT_TRUE(probe.init(nullptr));
        ASSERT_TRUE(probe.beginDraw());
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &maxSize);
        probe.endDraw();
    }
    // One pixel beyond the limit, then an empty and a negative size.
    for (const auto& [width, height] : {std::pair{maxSize + 1, 8}, std::pair{0, 8}, std::pair{8, -1}}) {
        ToglOffscreenContext context(width, height);
        EXPECT_FALSE(context.init(nullptr)) << width << " x " << height;
        EXPECT_FALSE(context.isValid());
        TBitmapMemory bitmap;
        EXPECT_FALSE(context.getBitmap(bitmap)) << "nothing was drawn";
        EXPECT_FALSE(bitmap.hasData());
    }
}

TEST_F(OglContexts, FailedInitMakesNoFrameBuffer) {
    ScopedProvider<HidingProvider> provider;
    provider->m_hidden = "glBindFramebufferEXT";
    ToglOffscreenContext context(32, 32);
    EXPECT_FALSE(context.init(nullptr)) << "the frame buffer calls are missing";
    TBitmapMemory bitmap;
    EXPECT_FALSE(context.getBitmap(bitmap));
}

TEST_F(OglContexts, BitmapFailsWhenTheContextCannotBeMadeCurrent) {
    ScopedProvider<FailingCurrentProvider> provider;
    ToglOffscreenContext context(32, 32);
    ASSERT_TRUE(context.init(nullptr));
    // Switched on after init, which itself needs the context to become current.
    provider->m_fail = true;
    TBitmapMemory bitmap;
    EXPECT_FALSE(context.getBitmap(bitmap));
    EXPECT_FALSE(context.beginDraw());
    // The same context works again afterwards, so the refused calls must not have damaged it.
    provider->m_fail = false;
    EXPECT_TRUE(context.getBitmap(bitmap));
}

} // namespace
} // namespace vx
