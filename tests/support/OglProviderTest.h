#pragma once

#include <memory>
#include <utility>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "render/UoglContextProvider.h"
#include "render/UoglContextProviderEGL.h"

namespace vx::test {

// Tests of the OpenGL engine on the surfaceless EGL provider (Mesa's llvmpipe). Without
// Mesa every test fails: a missing provider is a broken machine, not a reason to skip.
class OglProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!getContextProvider())
            setContextProvider(ToglContextProviderEGL::create());
    }
    void SetUp() override {
        ASSERT_NE(getContextProvider(), nullptr) << "no surfaceless OpenGL (Mesa EGL) available";
    }
};

// Drawing in window pixels of a frame buffer Awidth × Aheight, cleared to Aclear.
inline void beginPixelFrame(int Awidth, int Aheight, const GLfloat (&Aclear)[4]) {
    glViewport(0, 0, Awidth, Aheight);
    glClearColor(Aclear[0], Aclear[1], Aclear[2], Aclear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, Awidth, 0, Aheight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A provider that passes everything to the process's provider and lets a test change
// single answers. While it is installed it owns the real provider; it hands it back when
// it goes.
class WrappedProvider : public ToglContextProvider {
public:
    explicit WrappedProvider(std::unique_ptr<ToglContextProvider> Ainner) : m_inner(std::move(Ainner)) {}
    std::unique_ptr<ToglContextProvider> takeInner() { return std::move(m_inner); }

    void* getProcAddress(const char* Aname) override { return m_inner->getProcAddress(Aname); }
    bool hasWindowExtension(const std::string& Aname) override { return m_inner->hasWindowExtension(Aname); }
    int32_t choosePlainFormat() override { return m_inner->choosePlainFormat(); }
    int32_t chooseMultisampleFormat(int32_t Asamples) override {
        return m_inner->chooseMultisampleFormat(Asamples);
    }
    ToglNativeSurface createSurface(void* Awindow) override { return m_inner->createSurface(Awindow); }
    void destroySurface(ToglNativeSurface Asurface) override { m_inner->destroySurface(Asurface); }
    ToglNativeContext createContext(ToglNativeSurface Asurface, int32_t Aformat,
                                    ToglNativeContext Ashare) override {
        return m_inner->createContext(Asurface, Aformat, Ashare);
    }
    void destroyContext(ToglNativeContext Acontext) override { m_inner->destroyContext(Acontext); }
    bool makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) override {
        return m_inner->makeCurrent(Asurface, Acontext);
    }
    void swapBuffers(ToglNativeSurface Asurface) override { m_inner->swapBuffers(Asurface); }

private:
    std::unique_ptr<ToglContextProvider> m_inner;
};

// Installs a wrapper of type T around the process's provider for the scope and puts the
// real one back afterwards.
template <class T>
class ScopedProvider {
public:
    ScopedProvider() {
        auto wrapper = std::make_unique<T>(setContextProvider(nullptr));
        m_wrapper = wrapper.get();
        setContextProvider(std::move(wrapper));
    }
    ~ScopedProvider() {
        std::unique_ptr<ToglContextProvider> wrapper = setContextProvider(nullptr);
        setContextProvider(static_cast<T*>(wrapper.get())->takeInner());
    }
    ScopedProvider(const ScopedProvider&) = delete;
    ScopedProvider& operator=(const ScopedProvider&) = delete;
    T* operator->() const { return m_wrapper; }

private:
    T* m_wrapper;
};

} // namespace vx::test
