/*
 * Draws frames with the fixed-function OpenGL pipeline. Per frame, the base class drives initDraw,
 * setCamera, the building of the draw list, beginScene, setupLights and drawScene, and each step
 * relies on the state left by the one before. Meshes then run from the sorted draw list through
 * setMaterial, bindVertices and drawIdent, which skip a material or index buffer that is already
 * set. A clock check after each mesh draw ends a run that is over the render-time limit, except in
 * full renders. Deletion events keep the cached pointers and buffers in step with the scene
 * objects.
 */
#include "render/UoglEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/UStrNumbers.h"
#include "platform/UGlyphOutlines.h"
#include "platform/URegistry.h"
#include "platform/UTickClock.h"
#include "render/UUtilsMatrixGL.h"
#include "render/UoglContext.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UoglProbe.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {

namespace {

constexpr int32_t DEFAULT_MAXRENDERTIME = 2500;
// Shared by all engines of the process; atomic, so one thread can read it while another stores a
// new limit.
std::atomic<int32_t> s_maxRenderTime{DEFAULT_MAXRENDERTIME};

// Material flags.
constexpr uint16_t FLAG_LIGHT = 1;
// Makes a material lit even without FLAG_LIGHT, since setMaterial tests for either bit.
constexpr uint16_t FLAG_LIGHT_TWOSIDED = 2;
constexpr uint16_t FLAG_BLEND = 4;
constexpr uint16_t FLAG_ALPHATEST = 8;
constexpr uint16_t FLAG_MIPMAP = 32;
constexpr uint16_t FLAG_CLAMP = 64;
// The two depth flags are obeyed only while isAllowZManaged() holds; otherwise the caller's depth
// state stays.
constexpr uint16_t FLAG_DEPTHTEST = 128;
constexpr uint16_t FLAG_DEPTHWRITE = 256;
// Obeyed only while isAllowCulling() holds.
constexpr uint16_t FLAG_CULL = 512;
// Matters for lit materials only: their ambient part is then scaled by m_ambientMultiplicator.
constexpr uint16_t FLAG_AMBIENT = 1024;

void enable(GLenum Acap, bool Aon) {
    if (Aon)
        glEnable(Acap);
    else
        glDisable(Acap);
}

// Red, green and blue times Afactor, each at most 1; alpha kept.
std::array<float, 4> scaled(const ToglColor& Acolor, float Afactor) {
    return {std::min(1.0f, Acolor.r * Afactor), std::min(1.0f, Acolor.g * Afactor),
            std::min(1.0f, Acolor.b * Afactor), Acolor.a};
}

} // namespace

// The four checks run in order, so the text is parsed only when the setting was read and is not
// empty. "0" is valid and gives the shortest limit; "-5" or "abc" gives 2500. The result is stored
// for getMaxRenderTime, which testTime asks after each mesh.
int32_t readMaxRenderTime() {
    std::string text;
    int32_t value = 0;
    // A damaged value is no limit the user meant: the default holds.
    const bool valid = accessApplicationRegistry("", "maxrendertime", text, REG_MODE_READ) && !text.empty() &&
                       tryStrToInt(text, value) && value >= 0;
    s_maxRenderTime = valid ? value : DEFAULT_MAXRENDERTIME;
    return s_maxRenderTime;
}

int32_t getMaxRenderTime() {
    return s_maxRenderTime;
}

ToglEngine::ToglEngine(double Atextscale)
    : ToglEngineAbstract(Atextscale), m_vbos(std::make_unique<ToglEngineVBO>()),
      m_ibos(std::make_unique<ToglEngineIBO>()), m_textures(std::make_unique<ToglEngineTextures>()) {
    // The procedure captures this engine, so it must not outlive it.
    m_drawScene3d = [this](bool Aoverlay) { drawScene3dProc(Aoverlay); };
    // A height-plan frame draws no meshes through this procedure; its background is still cleared
    // by beginScene.
    m_drawSceneHP = [](bool) {};
}

ToglEngine::~ToglEngine() = default;

// Must come while the pointer still identifies the list, because the buffer cache is looked up by
// that address.
void ToglEngine::event_deleteVertices(ToglVertices* Avertices) {
    if (m_vbos)
        m_vbos->event_deleteVertices(Avertices);
}

void ToglEngine::event_deleteIndices(ToglObjectIndices* Aindices) {
    if (m_ibos)
        m_ibos->event_deleteIndices(Aindices);
}

void ToglEngine::event_deleteMaterial(ToglMaterial* Amaterial) {
    m_drawlist.event_deleteMaterial(Amaterial);
    // setMaterial compares addresses only. Without this reset, a new material allocated at the
    // same address would be taken for the active one and its state would not be sent.
    if (m_activeMaterial == Amaterial)
        m_activeMaterial = nullptr;
}

void ToglEngine::event_deleteTexture(ToglTexture* Atexture) {
    m_textures->event_deleteTexture(Atexture);
}

std::unique_ptr<ToglContextInterface>
ToglEngine::createVPControlContext(ToglEngineClientInterface* Acontrol) {
    return std::make_unique<ToglVPControlContext>(Acontrol);
}

std::unique_ptr<ToglContextInterface> ToglEngine::createOffscreenContext(int32_t ArenderWidth,
                                                                         int32_t ArenderHeight) {
    return std::make_unique<ToglOffscreenContext>(ArenderWidth, ArenderHeight);
}

// Asks the driver for its limits, so it needs the main context between beginDraw and endDraw. When
// that fails, the defaults hold: anisotropy 1, no clip planes and no font lists.
void ToglEngine::createResources() {
    ToglEngineAbstract::createResources();
    ToglContextInterface* main = getMainContext();
    if (!main || !main->beginDraw())
        return;
    // Preset to 1, so a driver that does not know the query and leaves the value alone ends with
    // no anisotropy. A driver reporting 32 is held to 16.
    GLfloat aniso = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    m_maxAniso = std::clamp(aniso, 1.0f, 16.0f);
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    m_maxClipPlanes = planes;
    m_textures->setup();
    readMaxRenderTime();
    // The lists belong to the main context's share group, so every context of the engine
    // calls them; they stay empty until a text needs them.
    m_fontListbase = glGenLists(LETTERS);
    main->endDraw();
}

// Forgets whatever was tied to the contexts. Both the list base and the built flags must go: with
// flags left set, buildLetters would skip letters whose lists no longer exist.
void ToglEngine::releaseResources() {
    ToglEngineAbstract::releaseResources();
    m_drawlist.reset();
    m_contents.reset();
    m_textures->reset();
    if (m_vbos)
        m_vbos->reset();
    if (m_ibos)
        m_ibos->reset();
    m_activeMaterial = nullptr;
    // The lists go with the main context; the metrics stay valid.
    m_fontListbase = 0;
    m_fontBuilt.reset();
}

// Measures a letter on first use and keeps the result. Achar indexes the arrays unchecked, so it
// must be from 0 to LETTERS - 1.
const ToglEngineLetter& ToglEngine::getLetter(int32_t Achar) {
    if (!m_fontMeasured[Achar]) {
        // Set before the outlines are asked for, so a letter is tried once only; without outlines
        // its metrics stay zero.
        m_fontMeasured[Achar] = true;
        if (TGlyphOutlines* outlines = TGlyphOutlines::shared()) {
            const TGlyphOutline& glyph = outlines->glyph(static_cast<char32_t>(Achar));
            ToglEngineLetter& letter = m_fontI[Achar];
            letter.cellIncX = static_cast<float>(glyph.advance);
            // Starting from infinities lets the first point set all four bounds. Points from x 0.1
            // to 0.6 and y -0.2 to 0.7 give a box of 0.5 by 0.9 with its origin at (0.1, 0.7).
            double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
            for (const TGlyphContour& contour : glyph.contours)
                for (const TGlyphPoint& p : contour) {
                    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                }
            // A glyph without contours, such as a space, would leave the infinities in place; it
            // gets an empty box but keeps its advance.
            if (glyph.contours.empty())
                minX = minY = maxX = maxY = 0;
            // The black box's upper left corner is its origin, as the outline-font call gives it.
            letter.blackBoxX = static_cast<float>(maxX - minX);
            letter.blackBoxY = static_cast<float>(maxY - minY);
            letter.originX = static_cast<float>(minX);
            letter.originY = static_cast<float>(maxY);
        }
    }
    return m_fontI[Achar];
}

// Compiles the display lists of those letters in the text that have none yet. Needs a current
// context of the share group; without a list base or outlines it does nothing.
void ToglEngine::buildLetters(std::u16string_view Atext) {
    TGlyphOutlines* outlines = m_fontListbase != 0 ? TGlyphOutlines::shared() : nullptr;
    if (!outlines)
        return;
    for (char16_t c : Atext) {
        // Characters beyond the table have no list, and a letter that repeats in the text is
        // compiled once.
        if (c >= LETTERS || m_fontBuilt[c])
            continue;
        m_fontBuilt[c] = true;
        // The list number is the base plus the character code, so text can be called by its codes
        // once the list base is set.
        glNewList(m_fontListbase + c, GL_COMPILE);
        glNormal3f(0, 0, 1);
        glBegin(GL_TRIANGLES);
        for (const TGlyphTriangle& triangle : outlines->triangles(c))
            for (const TGlyphPoint& p : triangle)
                glVertex2d(p.x, p.y);
        glEnd();
        // Each letter moves the pen on to the next one.
        glTranslatef(getLetter(c).cellIncX, 0, 0);
        glEndList();
    }
}

void ToglEngine::setCamera(ToglCameraInterface* Acamera) {
    ToglEngineAbstract::setCamera(Acamera);
    // Matrices that scale, such as those of the axes' arrows, would stretch the normals and
    // falsify the lighting; OpenGL brings them back to unit length.
    glEnable(GL_NORMALIZE);
}

void ToglEngine::applyLineWidth(double Awidth) {
    glLineWidth(static_cast<GLfloat>(Awidth * m_lineWidthMultiplyer));
}

// Refills both lists from one culled scene. The draw list gets the frustum, so setCamera must have
// run for this frame first.
void ToglEngine::buildDraw(const ToglEngineCulling& Acullscene) {
    m_drawlist.init(&m_frustum);
    m_drawlist.add(Acullscene);
    m_drawlist.finish();
    m_contents.init();
    m_contents.add(Acullscene);
    m_contents.finish();
}

// Puts OpenGL into a known state, since earlier drawing may have left any of it changed.
void ToglEngine::beginScene() {
    ToglEngineAbstract::beginScene();
    glViewport(0, 0, m_perspective->getWidth(), m_perspective->getHeight());
    // glClear obeys the colour and depth masks. A last material without FLAG_DEPTHWRITE would
    // otherwise keep the old depth values in the new frame.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const ToglColor background = m_setup->getColorbgrnd();
    glClearColor(background.r, background.g, background.b, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrix(m_perspective->getProjection());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrix(m_perspective->getModelView());
    // The calls above changed state behind setMaterial's back; forgetting the material makes the
    // next one send everything.
    m_activeMaterial = nullptr;
}

// Must follow beginScene: OpenGL transforms a light position by the model-view matrix current at
// the call.
void ToglEngine::setupLights() {
    const double s = m_setup->getShininess(), b = m_setup->getBrightness();
    const double alpha = m_camera ? m_camera->getLPAlpha() : 0;
    const TFloat3d sun = m_setup->getSun();
    // Turns the sun about the z axis by minus alpha. With alpha at 90 degrees, a sun at x 1, y 0
    // comes to x 0, y -1. The fourth component 0 makes it a direction, not a place.
    const GLfloat position[4] = {static_cast<GLfloat>(std::cos(alpha) * sun.x + std::sin(alpha) * sun.y),
                                 static_cast<GLfloat>(-std::sin(alpha) * sun.x + std::cos(alpha) * sun.y),
                                 static_cast<GLfloat>(sun.z), 0};
    const auto fb = static_cast<GLfloat>(b), fs = static_cast<GLfloat>(s);
    const GLfloat diffuse[4] = {fb, fb, 0.95f * fb, 1};
    const GLfloat ambient[4] = {0.25f * fb, 0.25f * fb, 0.95f * 0.25f * fb, 1};
    const GLfloat specular[4] = {fs, fs, fs, 1};
    const GLfloat scene[4] = {0.38f * fb, 0.38f * fb, 0.95f * 0.38f * fb, 1};
    // The light's direction is given in the eye coordinates of the frame's model-view.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // Shinier scenes get less ambient light on FLAG_AMBIENT materials: shininess 0 gives 1, 0.5
    // gives 0.65 and 1 gives 0.3.
    m_ambientMultiplicator = static_cast<float>((1 - s) * 0.7 + 0.3);
}

// One unit becomes one pixel with the origin at the lower left. The scene's matrices are replaced,
// so 3D drawing must be finished by then.
void ToglEngine::beginOverlay() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, m_perspective->getWidth(), 0, m_perspective->getHeight(), 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Runs the procedure once, or twice for filled faces with edges. Each case leaves the polygon mode
// at fill, which later drawing expects.
void ToglEngine::drawScene(const ToglEngineDrawSceneProc& Aproc) {
    switch (m_setup->m_drawmode) {
    case ToglSetup::DRAW_LINES:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        Aproc(false);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    case ToglSetup::DRAW_FILLED:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        Aproc(false);
        break;
    case ToglSetup::DRAW_FILLED_EDGES:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        Aproc(false);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glPolygonOffset(1, -1);
        // Shifts only polygons drawn as lines, so the depth values of the filled pass stay as they
        // are and the edges are set apart from their own faces.
        glEnable(GL_POLYGON_OFFSET_LINE);
        // The material is set before changes are switched off; the draw loops then leave it alone,
        // so all edges share it in place of the meshes' own materials.
        setMaterial(getLineOverlayMaterial(), 0, -1);
        setAllowMaterialChange(false);
        Aproc(true);
        setAllowMaterialChange(true);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    default:
        break;
    }
}

// Buffers and textures are given up here rather than in the deletion events, because deleting them
// needs the context that the base call has just made ready.
bool ToglEngine::initDraw(ToglSetup* Asetup, ToglContextInterface* Acontext,
                          ToglPerspectiveProject* Aperspective, int32_t Aglobwidth, int32_t Aglobheight,
                          int32_t Alocwidth, int32_t Alocheight) {
    if (!ToglEngineAbstract::initDraw(Asetup, Acontext, Aperspective, Aglobwidth, Aglobheight, Alocwidth,
                                      Alocheight))
        return false;
    m_textures->newFrame();
    m_textures->deleteMarkedTextures();
    if (m_vbos)
        m_vbos->deleteMarkedVBOs();
    if (m_ibos)
        m_ibos->deleteMarkedIBOs();
    return true;
}

// The base classes call this even after a failed initDraw, hence the test for a context. The
// OpenGL work comes before the base call, which ends the frame.
void ToglEngine::doneDraw() {
    if (hasContext()) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        m_textures->endFrame();
    }
    ToglEngineAbstract::doneDraw();
}

// The plane is taken in the coordinates of the model-view matrix current at this call; later
// matrix changes do not move it. Aind counts from 0 and must be below getMaxClipPlanes().
void ToglEngine::setClipPlane(int32_t Aind, const TglClipPlane& Aplane) {
    glClipPlane(GL_CLIP_PLANE0 + Aind, Aplane.data());
    glEnable(GL_CLIP_PLANE0 + Aind);
}

void ToglEngine::unsetClipPlane(int32_t Aind) {
    glDisable(GL_CLIP_PLANE0 + Aind);
}

// Sends a material's whole state, unless it is already active. Null keeps the current one. The
// comparison is by address, so edits to the active material show only after another has been set
// or beginScene has run.
void ToglEngine::setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) {
    if (Amaterial == m_activeMaterial || !Amaterial)
        return;
    const uint16_t F = Amaterial->flags();
    const bool lit = (F & (FLAG_LIGHT | FLAG_LIGHT_TWOSIDED)) != 0;
    if (lit)
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (F & FLAG_LIGHT_TWOSIDED) ? GL_TRUE : GL_FALSE);
    enable(GL_LIGHTING, lit);
    enable(GL_ALPHA_TEST, (F & FLAG_ALPHATEST) != 0);
    // Keeps only fragments with alpha above 0.5; one of exactly 0.5 is dropped.
    if (F & FLAG_ALPHATEST)
        glAlphaFunc(GL_GREATER, 0.5f);
    enable(GL_BLEND, (F & FLAG_BLEND) != 0);
    if (F & FLAG_BLEND) {
        // Mode 0 adds the colour weighted by 1 - alpha to what is there, so alpha 0 adds it in
        // full. Other modes mix: alpha 0.25 gives a quarter of the new colour and three quarters
        // of the old.
        if (Amaterial->blendmode() == 0)
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (isAllowCulling())
        enable(GL_CULL_FACE, (F & FLAG_CULL) != 0);
    if (isAllowZManaged()) {
        enable(GL_DEPTH_TEST, (F & FLAG_DEPTHTEST) != 0);
        glDepthMask((F & FLAG_DEPTHWRITE) ? GL_TRUE : GL_FALSE);
    }
    const ToglColor& color = Amaterial->color();
    if (lit) {
        const std::array<float, 4> plain{color.r, color.g, color.b, color.a};
        // With shininess 0.5, a red of 0.8 gets an ambient part of 0.8 * 0.65 = 0.52, while the
        // diffuse part stays 0.8.
        if (F & FLAG_AMBIENT) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, scaled(color, m_ambientMultiplicator).data());
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, plain.data());
        } else {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, plain.data());
        }
        // The material only switches the highlight on or off; its strength comes from the light's
        // specular colour in setupLights. 128 is the largest exponent OpenGL takes.
        const bool shiny = m_setup && m_setup->getShininess() > 1e-8;
        const GLfloat specular[4] = {shiny ? 1.0f : 0.0f, shiny ? 1.0f : 0.0f, shiny ? 1.0f : 0.0f, 0};
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT, GL_SHININESS, shiny ? 128.0f : 0.0f);
    } else {
        // Lighting is off here, so the brightness that otherwise comes with the light is put into
        // the colour itself.
        glColor4fv(scaled(color, m_setup ? static_cast<float>(m_setup->getBrightness()) : 1.0f).data());
    }
    // Off by default, so a material whose texture cannot be had is drawn in its plain colour.
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (Amaterial->texture()) {
        const uint32_t name = m_textures->getTexture(Amaterial->texture(), Alevelmin, Alevelmax);
        if (name != 0 && glIsTexture(name)) {
            // Filter and wrap modes belong to the texture object, not to the material. They are
            // set at each use because another material may share the texture with different flags.
            glBindTexture(GL_TEXTURE_2D, name);
            if (F & FLAG_MIPMAP) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, m_maxAniso);
            } else {
                // This filter also reads mip levels, so the texture needs a complete set of them
                // even without FLAG_MIPMAP.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            }
            const GLint wrap = (F & FLAG_CLAMP) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glEnable(GL_TEXTURE_2D);
        }
    }
    if (isAllowLineWidthChange())
        applyLineWidth(Amaterial->linewidth());
    m_activeMaterial = Amaterial;
}

// --- drawing runs --------------------------------------------------------------------------

ToglEngine::ToglEngineDrawState ToglEngine::beginRun() const {
    ToglEngineDrawState state;
    state.full = isFullRender();
    return state;
}

// Ends a run. With a buffer still bound, OpenGL would read later pointers into client memory as
// offsets into that buffer.
void ToglEngine::unbindBuffers(ToglEngineDrawState& Astate) const {
    const ToglEntryPoints& gl = oglEntryPoints();
    Astate.indices = nullptr;
    if (useIBOs())
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Points the vertex arrays at a list and tells whether there is anything to draw. Callers must
// skip their faces on false, as the arrays then still describe the previous list.
bool ToglEngine::bindVertices(ToglVertices* Alist) {
    if (!Alist || !Alist->hasData())
        return false;
    // With a vertex buffer the base stays null and the pointers below are byte offsets into it;
    // without one they are real addresses.
    const auto* base = static_cast<const uint8_t*>(nullptr);
    if (useVBOs())
        oglEntryPoints().glBindBuffer(GL_ARRAY_BUFFER, m_vbos->getVBO(Alist));
    else
        base = static_cast<const uint8_t*>(Alist->getDataPtr());
    constexpr GLsizei stride = sizeof(ToglVertexData);
    // The order in ToglVertexData is the normal at byte 0, the position at 12 and the texture
    // coordinates at 24; a change to that struct must be matched here.
    glNormalPointer(GL_FLOAT, stride, base);
    glVertexPointer(3, GL_FLOAT, stride, base + 12);
    glTexCoordPointer(2, GL_FLOAT, stride, base + 24);
    return true;
}

// Checked after a draw, so even a late run gets its first mesh out. With a limit of 2500, a run
// goes on at 2500 ms and stops at 2501.
void ToglEngine::testTime(ToglEngineDrawState& Astate) const {
    if (!Astate.full && getTickCount() - m_starttime > static_cast<uint32_t>(getMaxRenderTime()))
        Astate.stop = true;
}

// The one place where meshes reach OpenGL. The vertices must be bound already; a missing or empty
// index list is skipped without counting as a draw call.
void ToglEngine::drawIdent(ToglEngineDrawState& Astate, int32_t Aftyp, ToglObjectIndices* Aindices) {
    if (!Aindices || !Aindices->hasData())
        return;
    const void* offset = nullptr;
    // Faces or instances that follow each other with the same indices bind the buffer once.
    if (Astate.indices != Aindices) {
        Astate.indices = Aindices;
        if (useIBOs())
            oglEntryPoints().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibos->getIBO(Aindices));
    }
    if (!useIBOs())
        offset = Aindices->getDataPtr();
    // Type 0 means lines, any other value triangles. A null offset starts at the beginning of the
    // bound index buffer.
    glDrawElements(Aftyp == 0 ? GL_LINES : GL_TRIANGLES, Aindices->maxind(), GL_UNSIGNED_INT, offset);
    ++m_drawCalls;
    testTime(Astate);
}

// The matrix is multiplied onto the frame's model-view and taken off again, so the next mesh
// starts from the same place.
void ToglEngine::drawSingle(ToglEngineDrawState& Astate, const TMatrix& Amatrix, int32_t Aftyp,
                            ToglObjectIndices* Aindices) {
    glPushMatrix();
    glMultMatrix(Amatrix);
    drawIdent(Astate, Aftyp, Aindices);
    glPopMatrix();
}

void ToglEngine::drawMulti(ToglEngineDrawState& Astate, ToglInstanzStatic* Ainstances, int32_t Aftyp,
                           ToglObjectIndices* Aindices) {
    // Instances count from 1. The stop flag is tested before each, so the time limit can cut off a
    // large group halfway.
    for (int32_t i = 1; i <= Ainstances->maxind() && !Astate.stop; ++i)
        if (Ainstances->isVisibleInd(i))
            drawSingle(Astate, Ainstances->getItemData(i)->m_matrix, Aftyp, Aindices);
}

// Draws a mesh at once, outside the draw list; the dObject calls all end here. Null for the matrix
// means no transformation, null for the material means that the items' own are used.
void ToglEngine::drawObject(ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial) {
    if (!Aobject || !hasContext())
        return;
    ToglEngineDrawState state = beginRun();
    // Immediate meshes are drawn whole: the render-time limit is for the draw list.
    state.full = true;
    if (bindVertices(&Aobject->vertices())) {
        // A material given with the mesh is the caller's choice for it (the lit arrow heads
        // of the axes while material change is off); the items' own ones follow that switch.
        if (Amaterial)
            setMaterial(Amaterial, 0, -1);
        for (int32_t i = 1; i <= Aobject->maxind(); ++i) {
            const ToglObjectData& item = *Aobject->getItemData(i);
            if (!Amaterial && isAllowMaterialChange())
                setMaterial(item.material, 0, -1);
            if (Amatrix)
                drawSingle(state, *Amatrix, item.typ, item.indices);
            else
                drawIdent(state, item.typ, item.indices);
        }
    }
    unbindBuffers(state);
}

// The layer is ignored in these four calls: the mesh appears at the moment of the call.
void ToglEngine::dObject(int32_t, ToglObject* Aobject) {
    drawObject(Aobject, nullptr, nullptr);
}

void ToglEngine::dObject(int32_t, ToglObject* Aobject, const TMatrix& Amatrix) {
    drawObject(Aobject, &Amatrix, nullptr);
}

void ToglEngine::dObject(int32_t, ToglObject* Aobject, ToglMaterial* Amaterial) {
    drawObject(Aobject, nullptr, Amaterial);
}

void ToglEngine::dObject(int32_t, ToglObject* Aobject, const TMatrix& Amatrix, ToglMaterial* Amaterial) {
    drawObject(Aobject, &Amatrix, Amaterial);
}

// Draws the meshes of one band of layers, both ends included. The list must be sorted by layer, as
// the loop leaves at the first entry beyond the band.
void ToglEngine::drawDrawlistLayers(int32_t Alayermin, int32_t Alayermax) {
    ToglEngineDrawState state = beginRun();
    ToglVertices* bound = nullptr;
    // hasBound tells "nothing bound yet" from a null vertex list, and bindable keeps the answer
    // for all following faces of the same list.
    bool hasBound = false, bindable = false;
    for (int32_t i = 1; i <= m_drawlist.maxind() && !state.stop; ++i) {
        const ToglEngineDrawlistData& entry = m_drawlist.getItemData(i);
        if (entry.key.layer < Alayermin)
            continue;
        if (entry.key.layer > Alayermax)
            break;
        if (isAllowMaterialChange())
            setMaterial(entry.key.material, 0, -1);
        const ToglEngineDrawlistFaces& faces = *entry.data;
        for (int32_t f = 1; f <= faces.maxind() && !state.stop; ++f) {
            const ToglEngineDrawlistFacesData& face = faces.getItemData(f);
            if (!hasBound || face.vertices != bound) {
                hasBound = true;
                bound = face.vertices;
                bindable = bindVertices(face.vertices);
            }
            if (!bindable)
                continue;
            switch (face.typ) {
            case ToglEngineDrawlistFacesData::TYP_IDENT:
                drawIdent(state, face.ftyp, face.indices);
                break;
            case ToglEngineDrawlistFacesData::TYP_SINGLE:
                drawSingle(state, *face.getMatrix(), face.ftyp, face.indices);
                break;
            default:
                // The remaining type is a face drawn once for each visible instance.
                drawMulti(state, face.getInstances(), face.ftyp, face.indices);
            }
        }
    }
    unbindBuffers(state);
}

// Looks at all entries, so their order need not follow the layers. The render-time limit does not
// apply here.
void ToglEngine::drawContentLayers(int32_t Alayermin, int32_t Alayermax) {
    for (int32_t i = 1; i <= m_contents.maxind(); ++i) {
        const ToglEngineContentsData& entry = m_contents.getItemData(i);
        if (entry.layer >= Alayermin && entry.layer <= Alayermax)
            entry.renderable->render(entry.layer);
    }
}

// Within a band, meshes come before contents, so contents can lie over them.
void ToglEngine::drawLayers(int32_t Alayermin, int32_t Alayermax) {
    drawDrawlistLayers(Alayermin, Alayermax);
    drawContentLayers(Alayermin, Alayermax);
}

void ToglEngine::clearDepth() {
    // Needed because glClear leaves the depth buffer alone while its mask is off, as the last
    // material may have left it.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Draws three bands without gaps: up to -1000, -999 to -1, and 0 upwards. Clearing the depth
// before the last puts layers from 0 on over all lower ones, whatever their distance.
void ToglEngine::drawScene3dProc(bool Aoverlay) {
    if (!Aoverlay)
        drawLayers(-32768, -1000);
    drawLayers(-999, -1);
    // The edge pass must keep the depth of the filled pass, or edges behind faces would show
    // through.
    if (!Aoverlay)
        clearDepth();
    drawLayers(0, 32768);
    dBoundingActiveScene();
    // Only in the first pass, so the client is called once a frame even with edges. Frames for a
    // target have no client.
    if (!Aoverlay && m_client)
        m_client->fireOnDraw();
}

} // namespace vx
