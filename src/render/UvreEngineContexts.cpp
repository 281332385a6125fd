/*
 * Carries the program's drawing over to the engine library along two routes. For immediate
 * drawing, a context takes a draw context from its display at the start of a frame, opens and
 * closes the library's scene on it, and lends out builders that forward to its handlers until the
 * frame ends. For meshes, the draw-scene procedures turn culled entries or single objects into
 * index ranges of cached library meshes. Both routes find their translated materials and meshes
 * through the engine of the process, and get null when that engine is of another kind.
 */
#include "render/UvreEngineContexts.h"

#include <algorithm>
#include <cstring>

#include "core/UBitmapMemory.h"
#include "platform/CodePage.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UoglEngineCulling.h"
#include "render/UvreEngine.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvreContextAbstract, ToglContextInterface)
VX_REGISTER_ABSTRACT_CLASS(TvreContext, TvreContextAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvreVPControlContext, TvreContext)
VX_REGISTER_ABSTRACT_CLASS(TvreOffscreenContext, TvreContextAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvreEnginePrimitive2D, ToglEnginePrimitiveInterface2D)
VX_REGISTER_ABSTRACT_CLASS(TvreEnginePrimitiveClient, ToglEnginePrimitiveInterface2D)
VX_REGISTER_ABSTRACT_CLASS(TvreEnginePrimitive3D, ToglEnginePrimitiveInterface3D)
VX_REGISTER_ABSTRACT_CLASS(TvreEnginePrimitiveText3D, ToglEnginePrimitiveTextInterface3D)

namespace {

// Where a window display without a window hands its frames: nowhere.
const MvxPresentTarget NO_PRESENT_TARGET{};

// Material flag bits the library reads for texts.
constexpr int32_t TEXT_BLENDED = 4;

// The process may run the OpenGL engine or none at all; the dynamic cast gives null in both cases,
// so callers test the result before they touch a cache.
TvreEngine* vreEngine() {
    return dynamic_cast<TvreEngine*>(getOglEngine());
}

// The elements are copied byte for byte, neither transposed nor converted. Both matrix types must
// therefore keep the same element type and order, and the source must supply at least sizeof
// matrix.m bytes.
MvxMatrix4f libraryMatrix(const TMatrix& Amatrix) {
    MvxMatrix4f matrix;
    std::memcpy(matrix.m, Amatrix.data(), sizeof matrix.m);
    return matrix;
}

// Calls Aproc(start, count, item material) for each triangle item with entries, the
// ranges following one another as the cache's mesh holds them.
template <class Proc>
void forEachRange(const ToglObject& Aobject, Proc Aproc) {
    // Items count from 1, index entries from 0. Skipped items do not move start: items with 6, no
    // and 3 entries give the ranges (0, 6) and (6, 3). The skipping must match the way the cache
    // builds the mesh, or every later range would draw the wrong triangles.
    int32_t start = 0;
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const ToglObjectData* item = Aobject.getItemData(i);
        if (!item->isVREMesh())
            continue;
        const int32_t count = item->indices->maxind();
        Aproc(start, count, item->material);
        start += count;
    }
}

// The lookup may build or rebuild the mesh, so it comes before the ranges are walked. The cache
// keeps ownership of the result.
const TVRE_Mesh* libraryMesh(ToglObject* Aobject) {
    TvreEngine* engine = vreEngine();
    return engine && Aobject ? engine->meshs()->getMesh(Aobject) : nullptr;
}

} // namespace

const TVRE_Material* getLibraryMaterial(ToglMaterial* Amaterial) {
    TvreEngine* engine = vreEngine();
    return engine && Amaterial ? engine->materials()->getMaterial(Amaterial) : nullptr;
}

// --- contexts -------------------------------------------------------------------------------

void TvreContextAbstract::endDraw() {
    // The builders go before the draw context, because they work on handlers taken from it and the
    // text builder holds a plain pointer to it. Clearing them also makes the next frame create new
    // ones, as the getters create only when empty.
    m_primitive2D.reset();
    m_primitive3D.reset();
    m_primitiveClient.reset();
    m_primitiveText.reset();
    m_frame.reset();
}

// A frame whose display gave no draw context draws nothing.
void TvreContextAbstract::setTarget() {
    if (m_frame)
        m_frame->BeginSceneDraw();
}

void TvreContextAbstract::unsetTarget() {
    if (m_frame)
        m_frame->EndSceneDraw();
}

ToglEnginePrimitiveInterface2D* TvreContextAbstract::getPrimitive2D() {
    // One builder serves all requests of a frame. The caller gets a borrowed pointer that ends
    // with endDraw.
    if (!m_primitive2D && m_frame)
        m_primitive2D = std::make_unique<TvreEnginePrimitive2D>(m_frame->GetPrimitive2DHandler());
    return m_primitive2D.get();
}

ToglEnginePrimitiveInterface3D* TvreContextAbstract::getPrimitive3D() {
    if (!m_primitive3D && m_frame)
        m_primitive3D = std::make_unique<TvreEnginePrimitive3D>(m_frame->GetPrimitive3DHandler());
    return m_primitive3D.get();
}

ToglEnginePrimitiveInterface2D* TvreContextAbstract::getPrimitiveClient() {
    if (!m_primitiveClient && m_frame)
        m_primitiveClient =
            std::make_unique<TvreEnginePrimitiveClient>(m_frame->GetPrimitive2DClientHandler());
    return m_primitiveClient.get();
}

ToglEnginePrimitiveTextInterface3D* TvreContextAbstract::getPrimitiveText() {
    // This builder takes the draw context itself instead of a handler, since texts are drawn by
    // direct calls on it.
    if (!m_primitiveText && m_frame)
        m_primitiveText = std::make_unique<TvreEnginePrimitiveText3D>(m_frame.get());
    return m_primitiveText.get();
}

TvreContext::TvreContext(const MvxPresentTarget* Ahandle) {
    m_display = TVRE_Display::Factory::Get(sampleCount(), Ahandle ? *Ahandle : NO_PRESENT_TARGET);
}

void TvreContext::setSize(int32_t Awidth, int32_t Aheight) {
    // The remembered size starts at 0 by 0, so a first call with that size changes nothing.
    // Without a display no size is remembered.
    if (!m_display || (Awidth == m_width && Aheight == m_height))
        return;
    m_width = Awidth;
    m_height = Aheight;
    m_display->ChangeSize(Awidth, Aheight);
}

// Acontrol is used at once and kept as a plain pointer, so it must not be null and must outlive
// the context. The static cast checks nothing at run time: the window handle must really point to
// a present target.
TvreVPControlContext::TvreVPControlContext(ToglEngineClientInterface* Acontrol)
    : TvreContext(static_cast<const MvxPresentTarget*>(Acontrol->getWindowHandle())), m_control(Acontrol) {
    if (m_display)
        m_display->OnChanged_AddHandler(methodOf<&TvreVPControlContext::onChanged>(this));
}

TvreVPControlContext::~TvreVPControlContext() {
    // The display belongs to the base class and still exists while this body runs. Removing the
    // handler here keeps the display from calling into an object that is already partly destroyed.
    if (m_display)
        m_display->OnChanged_RemHandler(methodOf<&TvreVPControlContext::onChanged>(this));
}

void TvreVPControlContext::onChanged() {
    m_control->fireOnNeedRedraw();
}

TvreOffscreenContext::TvreOffscreenContext(int32_t Awidth, int32_t Aheight) {
    m_display = TVRE_OffscreenDisplay::Factory::Get(sampleCount(), Awidth, Aheight);
}

void TvreOffscreenContext::setSize(int32_t Awidth, int32_t Aheight) {
    if (m_display && m_display->GetFramebufferWidth() == Awidth &&
        m_display->GetFramebufferHeight() == Aheight)
        return;
    // The old display is freed before the new one is made, so the two do not exist side by side,
    // and the old picture is gone. If no new display comes, beginDraw answers false and the next
    // setSize tries again.
    m_display.reset();
    m_display = TVRE_OffscreenDisplay::Factory::Get(sampleCount(), Awidth, Aheight);
}

bool TvreOffscreenContext::getBitmap(TBitmapMemory& Abitmap) {
    const auto buffer = m_display ? m_display->GetBuffer() : nullptr;
    const auto* data = buffer ? reinterpret_cast<const uint8_t*>(buffer->GetData()) : nullptr;
    if (!data)
        return false;
    // The pixel size is set first, because the copy below is told only the width and height.
    Abitmap.setBpp(4);
    Abitmap.setDataCopy(data, buffer->GetWidth(), buffer->GetHeight(), 0, false);
    return true;
}

// --- builders -------------------------------------------------------------------------------

void TvreEnginePrimitive3D::setMaterial(ToglMaterial* Amaterial) {
    m_primitive->SetMaterial(getLibraryMaterial(Amaterial));
}

void TvreEnginePrimitive3D::start(int32_t Aprimitive) {
    // The range is tested before the cast, which would otherwise pass any number on as a topology.
    if (Aprimitive >= PRIMITIVE_LINES && Aprimitive <= PRIMITIVE_POINTS)
        m_primitive->BeginStart(static_cast<TVRE_Topology>(Aprimitive));
}

void TvreEnginePrimitive3D::add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) {
    m_primitive->AddPosition(Aax, Aay, Aaz);
    m_primitive->AddPosition(Abx, Aby, Abz);
}

double TvreEnginePrimitiveText3D::getTextWidth(const std::string& Astr) {
    // Counts UTF-16 units, not bytes: a three-letter word with one two-byte letter has 4 bytes but
    // is 1.2 wide. A character that needs a surrogate pair counts twice, 0.8.
    return 0.4 * static_cast<double>(utf8ToUtf16(Astr).size());
}

void TvreEnginePrimitiveText3D::setText(const std::string& Atext) {
    ToglEnginePrimitiveTextInterface3D::setText(Atext);
    // Replacing single bytes cannot damage UTF-8 text, since "#" never occurs inside a multi-byte
    // character.
    std::replace(m_text.begin(), m_text.end(), '#', '\r');
}

void TvreEnginePrimitiveText3D::dText(int32_t Alayer, bool AdrawBackground, bool) {
    // Without a material there is no colour to draw in.
    if (!m_material)
        return;
    const ToglColor& c = m_material->color();
    // The material's own alpha is left out here, whereas the background below keeps its alpha.
    const MvxColor4f foreground{c.r, c.g, c.b, 1.0f};
    // The blend bit is added to the material's other flags: 384 becomes 388, and flags that
    // already hold the bit stay as they are.
    const int32_t flags = m_material->flags() | TEXT_BLENDED;
    const MvxMatrix4f matrix = libraryMatrix(m_matrix);
    if (AdrawBackground) {
        const ToglColor& b = m_backgroundColor;
        m_frame->DrawText(Alayer, m_text, matrix, foreground, MvxColor4f{b.r, b.g, b.b, b.a}, flags);
    } else {
        m_frame->DrawText(Alayer, m_text, matrix, foreground, flags);
    }
}

// --- draw-scene procedures ------------------------------------------------------------------

void fillDrawScene(TVRE_D3DrawScene& Ascene, const ToglEngineCulling& Aculling) {
    TvreEngine* engine = vreEngine();
    if (!engine)
        return;
    for (int32_t i = 1; i <= Aculling.maxind(); ++i) {
        const ToglEngineCullingData& entry = Aculling.getItemData(i);
        // A content entry draws itself on its layer and has to be handled before the mesh lookup,
        // which is meant for entries with an object.
        if (entry.m_typ == ToglEngineCullingData::TYP_CONTENT) {
            entry.getContent()->render(entry.m_layer);
            continue;
        }
        const TVRE_Mesh* mesh = libraryMesh(entry.getRefObj());
        if (!mesh)
            continue;
        // The instance set is looked up once per entry, as all ranges of the mesh share it.
        const TVRE_Instances* instances = entry.m_typ == ToglEngineCullingData::TYP_INSTANCES
                                              ? engine->instances()->getInstance(entry.getInstances())
                                              : nullptr;
        forEachRange(*entry.getRefObj(), [&](int32_t Astart, int32_t Acount, ToglMaterial* Amaterial) {
            const TVRE_Material* material = getLibraryMaterial(Amaterial);
            // The entry's type decides the placement, the same for each of its ranges. A placed
            // entry with items of 36 and 12 entries adds (0, 36) and (36, 12), both with its
            // matrix, which must not be null. The default case passes no placement at all.
            switch (entry.m_typ) {
            case ToglEngineCullingData::TYP_PLACED:
                Ascene.Add(entry.m_layer, mesh, Astart, Acount, material, libraryMatrix(*entry.getMatrix()));
                break;
            case ToglEngineCullingData::TYP_INSTANCES:
                Ascene.Add(entry.m_layer, mesh, Astart, Acount, material, instances);
                break;
            default:
                Ascene.Add(entry.m_layer, mesh, Astart, Acount, material);
                break;
            }
        });
    }
}

void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject) {
    if (const TVRE_Mesh* mesh = libraryMesh(Aobject))
        forEachRange(*Aobject, [&](int32_t Astart, int32_t Acount, ToglMaterial* Amaterial) {
            Ascene.Add(Alayer, mesh, Astart, Acount, getLibraryMaterial(Amaterial));
        });
}

void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject,
                          const TMatrix& AmodelToWorld) {
    // Converted once, outside the loop, and shared by all ranges.
    const MvxMatrix4f matrix = libraryMatrix(AmodelToWorld);
    if (const TVRE_Mesh* mesh = libraryMesh(Aobject))
        forEachRange(*Aobject, [&](int32_t Astart, int32_t Acount, ToglMaterial* Amaterial) {
            Ascene.Add(Alayer, mesh, Astart, Acount, getLibraryMaterial(Amaterial), matrix);
        });
}

void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject,
                          const TVRE_Material* Amaterial) {
    // The count sums the same items that the range walk visits, so items of 6 and 3 entries become
    // the single range (0, 9). Amaterial is already a library material and is passed on as it is,
    // without a cache lookup.
    if (const TVRE_Mesh* mesh = libraryMesh(Aobject))
        Ascene.Add(Alayer, mesh, 0, getTriangleIndexCount(*Aobject), Amaterial);
}

void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject,
                          const TMatrix& AmodelToWorld, const TVRE_Material* Amaterial) {
    if (const TVRE_Mesh* mesh = libraryMesh(Aobject))
        Ascene.Add(Alayer, mesh, 0, getTriangleIndexCount(*Aobject), Amaterial, libraryMatrix(AmodelToWorld));
}

} // namespace vx
