#pragma once

#include <cstdint>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

namespace vx {

// The entry points beyond OpenGL 1.1 that the OpenGL engine uses, in the order the probe
// loads them. The context creation call is the provider's own (see ToglContextProvider).
#define VX_OGL_ENTRY_POINTS(X)                                                                               \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(void*, wglCreateContextAttribsARB)                                                                     \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                             \
    X(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB)                                           \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                                                     \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                                                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)                                           \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT)                                                   \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT)                                                   \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT)                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT)                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)                                       \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT)                                             \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)                                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLISBUFFERPROC, glIsBuffer)                                                                         \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData)                                                         \
    X(PFNGLMAPBUFFERPROC, glMapBuffer)                                                                       \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                   \
    X(PFNGLGETBUFFERPARAMETERIVPROC, glGetBufferParameteriv)                                                 \
    X(PFNGLGETBUFFERPOINTERVPROC, glGetBufferPointerv)

struct ToglEntryPoints {
#define VX_OGL_ENTRY_FIELD(Type, Name) Type Name = nullptr;
    VX_OGL_ENTRY_POINTS(VX_OGL_ENTRY_FIELD)
#undef VX_OGL_ENTRY_FIELD
};

// The entry points loaded so far (null where missing or not yet probed).
const ToglEntryPoints& oglEntryPoints();

// -1 not yet probed, 1 every entry point was found, 0 at least one is missing.
int32_t getGLProbeState();
// The pixel format contexts ask for; 0 until the probe found one.
int32_t getGLPixelFormat();
// Forgets the probe's outcome and the entry points (a new provider came).
void resetGLProbe();

// Whether the current context's extension string contains Aname.
bool hasGLExtension(const std::string& Aname);
// Whether the provider offers the window-system extension of that Windows name.
bool hasWGLExtension(const std::string& Aname);
// Loads every missing entry point through the provider, with a context current; the state
// becomes 0 when one stays missing, else 1.
void loadGLExtensions();
// Probes a throw-away context of the provider: entry points, then a multisampled format
// starting at Asamples samples (16 for 0), halving down to 2.
void probeOpenGL(int32_t Asamples);
// False for "vre"; otherwise probes once if not yet done and answers whether it passed.
bool isEngineUsable(const std::string& Aengine);

} // namespace vx
