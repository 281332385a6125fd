// Displays of the engine's own renderer and what draws on them: layer settings, the 3-D and
// 2-D draw contexts with their scenes, and the immediate-primitive handlers. A frame
// collects what its scene defines and is drawn at EndSceneDraw into the display's pixels;
// a window display then hands them to its present target. Every call is kept in the
// display's call record.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <thread>

#include <tbb/parallel_for.h>

#include "morvex/Values.h"
#include "morvex/catalogue/point_clouds_tags.h"
#include "morvex/catalogue/renderer_services.h"
#include "morvex/catalogue/styles_tags.h"
#include "morvex/points/PointClouds.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/renderer/FlatShapes.h"
#include "morvex/renderer/RenderObjects.h"
#include "morvex/renderer/RenderRecord.h"
#include "platform/CodePage.h"
#include "platform/UGlyphOutlines.h"

namespace vx::morvex {

namespace {

// The entries of a display's table of layer ranges, indexed by scene layer 0 to 12. paintFrame
// walks them in this order, so a higher scene layer is painted over a lower one, and
// layerSettingsSetRange ignores an index outside them.
constexpr int32_t kSceneLayers = 13;
// The depth buffer is cleared once when the walk reaches this scene layer, so what layers 0 to 2
// wrote to it no longer hides what is drawn from here on, while layers 3 to 12 share one depth
// buffer.
constexpr int32_t kSceneLayerScene = 3;
// The largest side of a display: larger sizes are refused rather than allocated.
constexpr int32_t kMaxDisplaySide = 1 << 14;
// Lit colours: this much of the colour everywhere, the rest by the sun's angle.
constexpr double kAmbient = 0.35;
// Texts: the cell of one character in text coordinates.
constexpr double kCellWidth = 0.4;
// Cells are laid out in units of the font's em: the 2-D text multiplies them by the font's pixel
// size, the 3-D text leaves the scaling to the caller's matrix. A line of 5 characters is 2.0 wide
// and 1.0 high.
constexpr double kCellHeight = 1.0;

// The values arrive as plain integers from primitiveBeginStart, which accepts 0 to kPoints, so
// kPoints has to stay the last one and the order must not change. The switch in assemble has a
// case for each.
enum TTopology : int32_t { kLines, kLineStrip, kQuads, kQuadStrip, kTriangles, kTriangleFan, kPoints };

// The pixels a display draws into, shared with the buffer objects taken from it.
struct TPixelStore {
    // Width and height are 0 until a size is given; afterwards rgba holds width * height * 4
    // bytes. Code here does not resize a store in place: a new size gets a new store, so whoever
    // still holds the old one keeps a consistent picture.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// A 4 by 4 matrix kept column by column, so the translation sits in m[12] to m[14]; the default is
// the identity.
struct TMatrix4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Widens the caller's 16 elements in the order they have, so the caller's matrix must also be
    // stored by columns. The copy lets the frame outlive the caller's matrix.
    static TMatrix4 of(const MvxMatrix4f& Am) {
        TMatrix4 out;
        std::copy(Am.m, Am.m + 16, out.m);
        return out;
    }
    // Element r of the result takes m[r], m[r + 4], m[r + 8] and m[r + 12]. With the identity and
    // m[12] = 10 the point (1, 2, 3, 1) becomes (11, 2, 3, 1). Ain and Aout must be different
    // arrays, because a row's result is stored before the next row reads the input.
    void apply(const double Ain[4], double Aout[4]) const {
        for (int r = 0; r < 4; ++r)
            Aout[r] = m[r] * Ain[0] + m[r + 4] * Ain[1] + m[r + 8] * Ain[2] + m[r + 12] * Ain[3];
    }
};

// One thing a frame draws: vertices with the primitives they form.
struct TDrawItem {
    // The program's own layer number, which decides the order of painting and which scene layer
    // ranges pick the item up; it is not an index into the 13 scene layers.
    int32_t layer = 0;
    int32_t topology = kTriangles;
    // Vertices and indices are shared with the mesh and constant, so a large mesh is not copied
    // per item and stays alive until the frame is finished even if the mesh's handle has been
    // released before.
    std::shared_ptr<const std::vector<ToglVertexData>> vertices;
    std::shared_ptr<const std::vector<int32_t>> indices;
    // Start and count are read only together with indices. An item without indices uses its
    // vertices in order, however these two are set.
    int32_t start = 0;
    int32_t count = 0;
    TRenderMaterial material;
    // The item is drawn once per matrix, one after the other; the default single identity draws it
    // where its vertices say. An empty list would draw nothing.
    std::vector<TMatrix4> models{TMatrix4{}};
    // Positions already in window pixels (client primitives and the 2-D context).
    bool client = false;
    // Pixels. A value of 0 or less asks addItem to put in the context's width at the time the item
    // is added, so a later change of the context's width does not reach items already in the
    // frame.
    double lineWidth = 1;
    // Square sizes of points in pixels, by vertex; the line width where empty.
    std::vector<double> pointSizes;
};

// Which of the program's layers, min to max with both ends included, one scene layer shows, and
// whether fog applies there. An entry that is not set shows nothing; a set one with min above max
// matches no layer.
struct TLayerRange {
    bool set = false;
    int32_t min = 0;
    int32_t max = 0;
    bool fog = false;
};

// The state and the collected items of one context. Finishing or beginning a frame empties the
// items alone: camera, sun, fog, background, line width and draw mode carry over to the next frame
// until they are set again.
struct TFrame {
    TMatrix4 view;
    TMatrix4 projection;
    double sun[3] = {0, 0, 1};
    bool shadows = false;
    bool fog = false;
    double fogDistance = 0;
    MvxColor4f background{0, 0, 0, 1};
    double lineWidth = 1;
    // 0 draws the edges of triangles, 1 fills them, 2 does both; assemble reads it, and client
    // items ignore it.
    int32_t drawMode = 1;
    std::vector<TDrawItem> items;
};

// Numbers of the record in the shortest form of their single-precision value.
std::string number(double Avalue) {
    // to_chars writes no terminating zero, which is why the string is cut at the returned end. The
    // narrowing to float is what makes the double nearest 0.1 and the float nearest 0.1 both read
    // "0.1" in the record.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(Avalue)).ptr;
    return std::string(text, end);
}

// The object behind a display's handle, for window and offscreen displays alike. Its contexts,
// scenes and handlers hold a shared pointer to it, so it lives on after its own handle is released
// as long as one of them does. The single mutex guards pixels, ranges, both frames and the record;
// it is not recursive, so a function that holds it must push to m_record directly instead of
// calling record.
class TMvxRenderDisplay : public TMvxGenericObject {
public:
    TMvxRenderDisplay(int32_t Atag, uint32_t AsampleCount)
        : TMvxGenericObject(Atag), m_sampleCount(AsampleCount) {}

    void record(const std::string& Aline) {
        std::lock_guard guard(m_lock);
        m_record.push_back(Aline);
    }
    // Hands out a shared pointer taken under the lock, so a caller keeps working on one whole
    // store while ChangeSize puts another in its place.
    std::shared_ptr<TPixelStore> pixels() {
        std::lock_guard guard(m_lock);
        return m_pixels;
    }

    // Held during the whole painting of a frame and the call of the present target, so additions
    // and changes of state from other threads wait until the picture is complete.
    std::mutex m_lock;
    const uint32_t m_sampleCount;
    std::shared_ptr<TPixelStore> m_pixels = std::make_shared<TPixelStore>();
    // Not owned and not copied: the caller of renderDisplayGet has to keep the target alive for as
    // long as frames can be finished on the display. Null for offscreen displays, whose picture is
    // read from the pixels.
    const MvxPresentTarget* m_target = nullptr;
    // The ranges belong to the display and not to a frame. They are read when the 3-D frame is
    // painted, so they can be set before or after the items are added.
    TLayerRange m_ranges[kSceneLayers];
    // The frame of the 3-D context. There is one per display, so two 3-D contexts taken from the
    // same display change the same camera and add to the same items.
    TFrame m_frame;
    TFrame m_flat; // the 2-D context's frame
    std::vector<std::string> m_record;
};

// A layer settings object, context, scene or handler: a view of its display.
class TMvxDisplayPart : public TMvxGenericObject {
public:
    TMvxDisplayPart(int32_t Atag, std::shared_ptr<TMvxRenderDisplay> Adisplay)
        : TMvxGenericObject(Atag), m_display(std::move(Adisplay)) {}
    const std::shared_ptr<TMvxRenderDisplay> m_display;
};

// A handler's primitive under construction.
class TMvxPrimitiveHandler : public TMvxDisplayPart {
public:
    using TMvxDisplayPart::TMvxDisplayPart;
    // Material, layer and line width stay as set from one primitive to the next; topology,
    // vertices and sizes start afresh with each primitiveBeginStart.
    TRenderMaterial m_material;
    int32_t m_layer = 0;
    double m_lineWidth = 0; // 0: the context's
    bool m_started = false;
    int32_t m_topology = 0;
    // Grows in step with m_sizes, one size per vertex, because the finished item looks up a
    // point's size by the vertex's number.
    std::vector<ToglVertexData> m_vertices;
    std::vector<double> m_sizes;
};

class TMvxD2Scene : public TMvxDisplayPart {
public:
    using TMvxDisplayPart::TMvxDisplayPart;
    // Nine elements by columns, from model to world coordinates; it takes part only while the
    // scene's coordinate space is 0 or a conversion crosses from 0 to 1.
    double m_model[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t m_coordinateSpace = 0;
    int32_t m_drawingSpace = 0;
};

class TMvxOffscreenBuffer : public TMvxGenericObject {
public:
    explicit TMvxOffscreenBuffer(std::shared_ptr<TPixelStore> Apixels)
        : TMvxGenericObject(MVX_CLASS_TOffscreenBuffer), m_pixels(std::move(Apixels)) {}
    // The store itself and not a copy: what is later drawn into the same store shows up here.
    // After a ChangeSize the display draws into a new store and this one keeps its last picture.
    const std::shared_ptr<TPixelStore> m_pixels;
};

std::shared_ptr<TMvxRenderDisplay> displayOf(MvxRef Aref) {
    auto object = THandleTable::instance().find(Aref);
    // The class tag has to be checked before the static cast below, since the handle may name an
    // object of another class; the two accepted tags are those that TMvxRenderDisplay objects are
    // made with here.
    if (!object || (object->classTag() != MVX_CLASS_TVRE_Display &&
                    object->classTag() != MVX_CLASS_TVRE_OffscreenDisplay))
        return nullptr;
    return std::static_pointer_cast<TMvxRenderDisplay>(object);
}

template <class T = TMvxDisplayPart>
std::shared_ptr<T> partOf(MvxRef Aref, int32_t Atag) {
    return THandleTable::instance().get<T>(Aref, Atag);
}

template <class T = TMvxDisplayPart>
MvxRef newPart(int32_t Atag, const std::shared_ptr<TMvxRenderDisplay>& Adisplay) {
    // A null display gives the nil handle, so callers can pass on the result of displayOf or
    // displayOfPart without testing it. The new part shares ownership of the display.
    return Adisplay ? THandleTable::instance().add(std::make_shared<T>(Atag, Adisplay)) : 0;
}

bool validSize(int32_t Awidth, int32_t Aheight) {
    // The upper limit also bounds the memory: the largest picture, 16384 by 16384 pixels, takes
    // 2^30 bytes of colour.
    return Awidth > 0 && Aheight > 0 && Awidth <= kMaxDisplaySide && Aheight <= kMaxDisplaySide;
}

std::shared_ptr<TPixelStore> newPixels(int32_t Awidth, int32_t Aheight) {
    auto pixels = std::make_shared<TPixelStore>();
    pixels->width = Awidth;
    pixels->height = Aheight;
    // The size is widened to size_t before the multiplication, so the product is formed in the
    // wider type. All bytes start at 0, which is transparent black, until a frame is painted.
    pixels->rgba.assign(size_t(Awidth) * Aheight * 4, 0);
    return pixels;
}

// Drawing a frame.

class TFramePainter {
public:
    // Starts a picture: depth at 1.0, the far end, and each pixel set to the frame's background.
    // Since every finished frame makes a painter, a 2-D frame finished after a 3-D one on the same
    // display replaces its picture rather than lying over it. The painter keeps references to the
    // frame and to the pixel memory and must not outlive either.
    TFramePainter(TPixelStore& Apixels, const TFrame& Aframe)
        : m_frame(Aframe), m_depth(size_t(Apixels.width) * Apixels.height, 1.0f) {
        // The target keeps raw pointers into the colour and depth vectors, so neither may be
        // resized while the painter lives; clearDepth therefore refills the vector instead of
        // making a new one.
        m_target = {Apixels.width, Apixels.height, Apixels.rgba.data(), m_depth.data(), 0, Apixels.height};
        const MvxColor4f& b = Aframe.background;
        const uint8_t clear[4] = {byteOf(b.r), byteOf(b.g), byteOf(b.b), byteOf(b.a)};
        for (size_t i = 0; i < m_depth.size(); ++i)
            std::copy(clear, clear + 4, Apixels.rgba.begin() + i * 4);
    }
    void clearDepth() { std::fill(m_depth.begin(), m_depth.end(), 1.0f); }
    // Transforms the item's vertices to corners and fills its primitives, once per model matrix.
    // Afog is the choice of the scene layer being painted; fog needs that, the frame's own switch
    // and an item that is not in window pixels.
    void draw(const TDrawItem& Aitem, bool Afog) {
        TRasterState state;
        state.material = &Aitem.material;
        // A client item has no position relative to the eye, so a distance for fog would mean
        // nothing there. The distance left at 0 tells the rasteriser that fog is off.
        if (Afog && m_frame.fog && !Aitem.client)
            state.fogDistance = m_frame.fogDistance;
        // Fog fades into the frame's background, so distant things merge with the cleared pixels
        // around them.
        state.fogColor = m_frame.background;
        // The item's range of indices, or its vertices in order.
        std::vector<int32_t> order;
        // Start and count must lie inside the indices; addRange has checked this before the item
        // came into the frame, and nothing is checked again here.
        if (Aitem.indices)
            order.assign(Aitem.indices->begin() + Aitem.start,
                         Aitem.indices->begin() + Aitem.start + Aitem.count);
        else
            for (int32_t i = 0; i < int32_t(Aitem.vertices->size()); ++i)
                order.push_back(i);
        // The corners by position in the range; a range that names a large part of the
        // vertices has them transformed once each instead.
        const size_t vertexCount = Aitem.vertices->size();
        // With 1000 vertices, a range of 250 or more indices has all 1000 transformed once, while
        // a range of 60 has just its 60 corners computed, repeated vertices included. This keeps a
        // small range of a large mesh from paying for the whole mesh. The same flag goes to
        // assemble, which has to look corners up the same way.
        const bool byVertex = order.size() >= vertexCount / 4;
        std::vector<TRasterVertex> corners(byVertex ? vertexCount : order.size());
        for (const TMatrix4& model : Aitem.models) {
            // The corner list is reused from model to model. An index that names no vertex leaves
            // its entry as it was, which does no harm because assemble tests the index before it
            // reads the corner.
            for (size_t i = 0; i < corners.size(); ++i) {
                const int32_t v = byVertex ? int32_t(i) : order[i];
                if (v >= 0 && size_t(v) < vertexCount)
                    corners[i] = corner(Aitem, model, (*Aitem.vertices)[v]);
            }
            // Bands of rows in parallel: each pixel still meets the fragments in the same
            // order, so the picture does not depend on the number of bands.
            const int32_t bands =
                std::clamp(int32_t(std::thread::hardware_concurrency()), 1, m_target.height);
            // The call returns when all bands are done, so the corners, which the bands only read,
            // can be overwritten for the next model, and a later model is painted over an earlier
            // one.
            tbb::parallel_for(0, bands, [&](int32_t Aband) {
                TRasterTarget band = m_target;
                // The end of a band is computed by the same formula as the beginning of the next,
                // so rows are neither skipped nor drawn twice. With 10 rows in 4 bands they are 0
                // to 1, 2 to 4, 5 to 6 and 7 to 9.
                band.rowBegin = int32_t(int64_t(m_target.height) * Aband / bands);
                band.rowEnd = int32_t(int64_t(m_target.height) * (Aband + 1) / bands);
                assemble(Aitem, state, band, order, corners, byVertex);
            });
        }
    }

private:
    // Clamps first, so a colour component outside 0 to 1 saturates instead of wrapping round in
    // the byte: 1.2 gives 255, and 0.5 gives 127.5, rounded to 128.
    static uint8_t byteOf(double Ac) {
        return static_cast<uint8_t>(std::lround(std::clamp(Ac, 0.0, 1.0) * 255));
    }

    // Turns one vertex into what the rasteriser interpolates. The colour comes from the material,
    // times the light where lighting applies, so light is computed at the corners and blended
    // across the triangle.
    TRasterVertex corner(const TDrawItem& Aitem, const TMatrix4& Amodel, const ToglVertexData& Av) const {
        TRasterVertex out;
        out.u = Av.tx;
        out.v = Av.ty;
        const MvxColor4f& c = Aitem.material.color;
        out.r = c.r;
        out.g = c.g;
        out.b = c.b;
        out.a = c.a;
        // Window pixels go back to clip space with w left at 1, so the rasteriser needs no second
        // path. In a view of 800 by 600 the pixel position (200, 150) becomes (-0.5, 0.5); y is
        // turned over because rows run downwards. Depth stays 0, and neither matrices nor light
        // apply.
        if (Aitem.client) {
            out.x = Av.x / m_target.width * 2 - 1;
            out.y = 1 - Av.y / m_target.height * 2;
            return out;
        }
        // The order is model, view, projection. The position after the view matrix is kept as
        // well, because fog needs the distance from the eye, which the clip position no longer
        // gives.
        const double position[4] = {Av.x, Av.y, Av.z, 1};
        double world[4], eye[4], clip[4];
        Amodel.apply(position, world);
        m_frame.view.apply(world, eye);
        m_frame.projection.apply(eye, clip);
        out.x = clip[0];
        out.y = clip[1];
        out.z = clip[2];
        out.w = clip[3];
        out.ex = eye[0];
        out.ey = eye[1];
        out.ez = eye[2];
        // Either of the two flags switches the light on. The normal is turned by the model's upper
        // 3 by 3 part alone, since a direction must not take up the translation.
        if (Aitem.material.flags & (kFlagLighting | kFlagTwoSided)) {
            const double n[3] = {Amodel.m[0] * Av.nx + Amodel.m[4] * Av.ny + Amodel.m[8] * Av.nz,
                                 Amodel.m[1] * Av.nx + Amodel.m[5] * Av.ny + Amodel.m[9] * Av.nz,
                                 Amodel.m[2] * Av.nx + Amodel.m[6] * Av.ny + Amodel.m[10] * Av.nz};
            // Dividing by the length makes the light independent of a scale in the model matrix.
            // The sun's direction is not divided, so it has to be a unit vector, as d3ContextSun
            // and the default make it. A zero normal skips the division and gets the ambient part.
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            double facing = 0;
            if (length > 0)
                facing = (n[0] * m_frame.sun[0] + n[1] * m_frame.sun[1] + n[2] * m_frame.sun[2]) / length;
            // Two-sided surfaces are lit the same from front and back; otherwise a surface turned
            // away from the sun keeps the ambient 0.35. A surface at 60 degrees to the sun has
            // facing 0.5 and gets 0.35 + 0.65 * 0.5 = 0.675 of its colour.
            facing = (Aitem.material.flags & kFlagTwoSided) ? std::abs(facing) : std::max(facing, 0.0);
            const double light = kAmbient + (1 - kAmbient) * facing;
            out.r *= light;
            out.g *= light;
            out.b *= light;
        }
        return out;
    }

    // Forms the item's primitives from its corners (one per entry of Aorder); an index naming
    // no vertex leaves out the primitive it belongs to.
    void assemble(const TDrawItem& Aitem, const TRasterState& Astate, const TRasterTarget& Atarget,
                  const std::vector<int32_t>& Aorder, const std::vector<TRasterVertex>& Acorners,
                  bool AbyVertex) {
        const size_t vertices = Aitem.vertices->size();
        // Must be asked before at for the same position: when corners are stored by vertex, at
        // uses the index itself as a subscript, and a negative or too large one would read outside
        // the list.
        auto valid = [&](int32_t Ai) { return Aorder[Ai] >= 0 && size_t(Aorder[Ai]) < vertices; };
        auto at = [&](int32_t Ai) -> const TRasterVertex& { return Acorners[AbyVertex ? Aorder[Ai] : Ai]; };
        const double width = Aitem.lineWidth;
        auto triangle = [&](int32_t Aa, int32_t Ab, int32_t Ac) {
            if (!valid(Aa) || !valid(Ab) || !valid(Ac))
                return;
            // Client triangles are filled whatever the draw mode says, so overlays in window
            // pixels stay solid when the scene is shown as wireframe.
            const bool fill = Aitem.client || m_frame.drawMode != 0;
            const bool edges = !Aitem.client && m_frame.drawMode != 1;
            if (fill)
                rasterTriangle(Atarget, Astate, at(Aa), at(Ab), at(Ac));
            if (edges) {
                // The three edges follow the filling, so in mode 2 they are painted over their own
                // triangle. Quads and fans pass through here as triangles, so their inner
                // diagonals are drawn as edges too.
                rasterLine(Atarget, Astate, at(Aa), at(Ab), width);
                rasterLine(Atarget, Astate, at(Ab), at(Ac), width);
                rasterLine(Atarget, Astate, at(Ac), at(Aa), width);
            }
        };
        auto line = [&](int32_t Aa, int32_t Ab) {
            if (valid(Aa) && valid(Ab))
                rasterLine(Atarget, Astate, at(Aa), at(Ab), width);
        };
        // Positions in the range, not vertices, are counted from here on. Each loop stops before
        // an incomplete primitive, so for example 5 positions as kTriangles give one triangle and
        // the last two are left over.
        const int32_t n = static_cast<int32_t>(Aorder.size());
        switch (Aitem.topology) {
        case kLines:
            for (int32_t i = 0; i + 1 < n; i += 2)
                line(i, i + 1);
            break;
        case kLineStrip:
            for (int32_t i = 0; i + 1 < n; ++i)
                line(i, i + 1);
            break;
        case kQuads:
            // A quad is split along the diagonal from its first to its third corner: positions 0,
            // 1, 2, 3 give (0, 1, 2) and (0, 2, 3), both wound like the quad.
            for (int32_t i = 0; i + 3 < n; i += 4) {
                triangle(i, i + 1, i + 2);
                triangle(i, i + 2, i + 3);
            }
            break;
        case kQuadStrip:
            // Each pair of positions forms an edge across the strip, and neighbouring quads share
            // one. Positions 0 to 3 give (0, 1, 3) and (0, 3, 2), which wind the same way, so
            // culling treats both halves alike; 6 positions make 4 triangles.
            for (int32_t i = 0; i + 3 < n; i += 2) {
                triangle(i, i + 1, i + 3);
                triangle(i, i + 3, i + 2);
            }
            break;
        case kTriangles:
            for (int32_t i = 0; i + 2 < n; i += 3)
                triangle(i, i + 1, i + 2);
            break;
        case kTriangleFan:
            // Position 0 is the hub of the fan. If its index names no vertex, the whole fan is
            // left out, whereas another bad index costs just the triangles that touch it.
            for (int32_t i = 1; i + 1 < n; ++i)
                triangle(0, i, i + 1);
            break;
        case kPoints:
            // Sizes are looked up by the vertex's number, not by the position in the range, so a
            // vertex named twice has the same size both times. Past the end of the list the item's
            // line width serves as size.
            for (int32_t i = 0; i < n; ++i)
                if (valid(i))
                    rasterPoint(Atarget, Astate, at(i),
                                size_t(Aorder[i]) < Aitem.pointSizes.size() ? Aitem.pointSizes[Aorder[i]]
                                                                            : width);
            break;
        }
    }

    const TFrame& m_frame;
    std::vector<float> m_depth;
    TRasterTarget m_target;
};

// Draws the frame: scene layers in their order, each with the program's layers of its range
// in ascending order (in the order added within one layer); depth is cleared before the
// scene layer SCENE.
void paintFrame(TMvxRenderDisplay& Adisplay, const TFrame& Aframe, bool Aflat) {
    TPixelStore& pixels = *Adisplay.m_pixels;
    // A display without a size yet has no memory to draw into. The caller must hold the display's
    // lock, since pixels, ranges and frame are read throughout.
    if (pixels.width <= 0)
        return;
    TFramePainter painter(pixels, Aframe);
    // Pointers are sorted instead of the items, so materials and model lists are not moved about;
    // they stay valid because the frame is not changed while it is painted.
    std::vector<const TDrawItem*> items;
    for (const TDrawItem& item : Aframe.items)
        items.push_back(&item);
    // The stable sort keeps items of one layer in the order they were added. Text on a background
    // depends on this, as both parts are in the same layer and the background is added first.
    std::stable_sort(items.begin(), items.end(), [](auto Aa, auto Ab) { return Aa->layer < Ab->layer; });
    // The 2-D frame knows neither scene layers nor fog: its items are painted in ascending order
    // of their own layers.
    if (Aflat) {
        for (const TDrawItem* item : items)
            painter.draw(*item, false);
        return;
    }
    for (int32_t scene = 0; scene < kSceneLayers; ++scene) {
        if (scene == kSceneLayerScene)
            painter.clearDepth();
        const TLayerRange& range = Adisplay.m_ranges[scene];
        if (!range.set)
            continue;
        // An item is drawn for each scene layer whose range contains its layer. With ranges 0 to 5
        // and 5 to 9, layer 5 is drawn twice; a layer in no range is not drawn.
        for (const TDrawItem* item : items)
            if (item->layer >= range.min && item->layer <= range.max)
                painter.draw(*item, range.fog);
    }
}

// Paints the chosen frame into the pixels, empties its items and hands the picture to the present
// target if there is one. The caller must not hold the display's lock, which is taken here for all
// three steps.
void finishFrame(TMvxRenderDisplay& Adisplay, bool Aflat) {
    std::lock_guard guard(Adisplay.m_lock);
    TFrame& frame = Aflat ? Adisplay.m_flat : Adisplay.m_frame;
    paintFrame(Adisplay, frame, Aflat);
    frame.items.clear();
    const TPixelStore& pixels = *Adisplay.m_pixels;
    // The target is called with the lock still held, so its callback must not call back into
    // functions that lock this display, such as renderDisplayWidth. The pixel pointer is sure to
    // be good during the call; afterwards a ChangeSize may free the memory.
    if (Adisplay.m_target && Adisplay.m_target->present && pixels.width > 0)
        Adisplay.m_target->present(Adisplay.m_target->context, pixels.rgba.data(), pixels.width,
                                   pixels.height);
}

// Adds a frame item of the 3-D context.
void addItem(TMvxRenderDisplay& Adisplay, TDrawItem Aitem) {
    std::lock_guard guard(Adisplay.m_lock);
    // The context's width is fixed here, at the moment of adding. An item added with width 0 after
    // SetLineWidth 3 is drawn 3 pixels wide even if the width is set to 1 before the frame ends.
    if (Aitem.lineWidth <= 0)
        Aitem.lineWidth = Adisplay.m_frame.lineWidth;
    Adisplay.m_frame.items.push_back(std::move(Aitem));
}

std::shared_ptr<TMvxRenderDisplay> displayOfPart(MvxRef Aself, int32_t Atag) {
    auto part = partOf(Aself, Atag);
    return part ? part->m_display : nullptr;
}

template <class F>
void withFrame(MvxRef Aself, const std::string& Aline, F Achange) {
    // The shared path of the context's setters: record line and change happen under one lock, so
    // the record has them in the order in which they took effect. Achange runs with the lock held
    // and must not call functions that take it. A handle that is not a 3-D context does nothing
    // and leaves no record.
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext);
    if (!display)
        return;
    std::lock_guard guard(display->m_lock);
    display->m_record.push_back(Aline);
    Achange(display->m_frame);
}

std::string colorText(const MvxColor4f& Ac) {
    return number(Ac.r) + " " + number(Ac.g) + " " + number(Ac.b) + " " + number(Ac.a);
}

// A text laid out in text coordinates: each character in a cell 0.4 wide and 1 high, the
// first line's baseline at y = 0 and the next lines one cell apart downwards; a carriage
// return, a line feed or both together end a line.
struct TTextBlock {
    // The count starts at one even for an empty text, whose block is thus 0 wide and 1 high.
    size_t lines = 0;
    size_t columns = 0; // of the longest line
    // Triangles of the glyphs, three corners each; none when the font cannot be loaded.
    std::vector<MvxPoint2> glyphs;
    double width() const { return columns * kCellWidth; }
    double height() const { return lines * kCellHeight; }
};

// Splits the text into lines, measures the block and places the glyphs' triangles in cells. For
// "AB", a line break and "C" the block has 2 lines and 2 columns, so it is 0.8 wide and 2 high.
// Size and lines are filled in even when the outlines cannot be loaded, so records and backgrounds
// do not depend on the font.
TTextBlock layoutText(MvxRef Atext) {
    const std::string text = text16Utf8(Atext);
    std::vector<std::u32string> lines(1);
    char32_t previous = 0;
    // The position is moved on by decodeUtf8. Remembering the previous character makes a carriage
    // return with a line feed after it end one line: the return starts the new line and the feed
    // is dropped. Two line feeds in a row still give an empty line between them.
    for (const char *pos = text.data(), *end = pos + text.size(); pos < end;) {
        const char32_t code = decodeUtf8(pos, end);
        if (code == U'\r' || (code == U'\n' && previous != U'\r'))
            lines.emplace_back();
        else if (code != U'\n')
            lines.back().push_back(code);
        previous = code;
    }
    TTextBlock block;
    block.lines = lines.size();
    for (const auto& line : lines)
        block.columns = std::max(block.columns, line.size());
    TGlyphOutlines* glyphs = TGlyphOutlines::shared();
    if (!glyphs)
        return block;
    for (size_t row = 0; row < lines.size(); ++row)
        for (size_t column = 0; column < lines[row].size(); ++column) {
            const char32_t code = lines[row][column];
            // Each glyph is squeezed or stretched sideways to the cell: an advance of 0.8 gives a
            // scale of 0.5. Heights are not scaled. A character without advance is passed over,
            // which also avoids the division by zero, but its cell stays empty in the line.
            const double advance = glyphs->glyph(code).advance;
            if (advance <= 0)
                continue;
            const double scale = kCellWidth / advance;
            for (const auto& triangle : glyphs->triangles(code))
                for (const auto& corner : triangle)
                    block.glyphs.push_back(
                        {column * kCellWidth + corner.x * scale, corner.y - double(row) * kCellHeight});
        }
    return block;
}

// The triangles of a text along its matrix; a background fills the cells of the whole block
// first.
void addText(MvxRef Aself, int32_t Alayer, MvxRef Atext, const MvxMatrix4f* Amatrix,
             const MvxColor4f* Aforeground, const MvxColor4f* Abackground, int32_t Aflags) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext);
    if (!display || !Amatrix || !Aforeground)
        return;
    const TTextBlock block = layoutText(Atext);
    // Recorded before the items are added and even if the text yields no triangles, so the line
    // shows the call and not what reached the frame.
    display->record("DrawText " + std::to_string(Alayer) + " " + number(block.width()) + " " +
                    number(block.height()) + " " + std::to_string(Aflags) +
                    (Abackground ? " background" : ""));
    // All text lies in the plane z = 0 of the text's own coordinates with the normal along +z, so
    // the matrix places it and, if the flags ask for light, also turns its normal.
    auto vertex = [](double Ax, double Ay) {
        ToglVertexData v;
        v.x = static_cast<float>(Ax);
        v.y = static_cast<float>(Ay);
        v.nz = 1;
        return v;
    };
    // Background and glyphs differ just in colour and vertices, so layer, flags and matrix come
    // from one place. The alpha blend set here takes effect only when the caller's flags contain
    // kFlagBlend.
    auto item = [&](const MvxColor4f& Acolor) {
        TDrawItem out;
        out.layer = Alayer;
        out.material.color = Acolor;
        out.material.flags = Aflags;
        out.material.blend = 1;
        out.models = {TMatrix4::of(*Amatrix)};
        return out;
    };
    if (Abackground) {
        // The block reaches from the top of the first line's cell down over all lines: one line
        // spans y from 0 to 1, three lines from -2 to 1.
        const double w = block.width(), top = kCellHeight, bottom = top - block.height();
        TDrawItem back = item(*Abackground);
        back.vertices = std::make_shared<const std::vector<ToglVertexData>>(
            std::vector<ToglVertexData>{vertex(0, bottom), vertex(w, bottom), vertex(w, top),
                                        vertex(0, bottom), vertex(w, top), vertex(0, top)});
        addItem(*display, std::move(back));
    }
    if (block.glyphs.empty())
        return;
    std::vector<ToglVertexData> vertices;
    for (const MvxPoint2& p : block.glyphs)
        vertices.push_back(vertex(p.x, p.y));
    TDrawItem glyphItem = item(*Aforeground);
    glyphItem.vertices = std::make_shared<const std::vector<ToglVertexData>>(std::move(vertices));
    addItem(*display, std::move(glyphItem));
}

// The three ways of adding a mesh range to a scene come together here. The range is checked
// against the mesh, the call is recorded with or without "refused", and an item that shares the
// mesh's data and takes the material's state as of now is added.
void addRange(MvxRef Aself, int32_t Alayer, MvxRef Amesh, int32_t AstartIndex, int32_t AnumIndices,
              MvxRef Amaterial, std::vector<TMatrix4> Amodels, const std::string& Anote) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawScene);
    if (!display)
        return;
    auto mesh = THandleTable::instance().get<TMvxRenderMesh>(Amesh, MVX_CLASS_TVRE_Mesh);
    auto material = THandleTable::instance().get<TMvxRenderMaterial>(Amaterial, MVX_CLASS_TVRE_Material);
    const std::string line = "Add " + std::to_string(Alayer) + " " + std::to_string(AstartIndex) + " " +
                             std::to_string(AnumIndices) + Anote;
    // A range outside the mesh is refused whole.
    const int64_t total = mesh ? int64_t(mesh->m_indices->size()) : 0;
    // The sum is formed in 64 bits: a start of 2147483647 with a count of 1 would overflow 32 bits
    // and could slip past the test. The test covers positions in the index list; indices that name
    // no vertex are dealt with when the primitives are formed. A count of 0 is accepted.
    if (!mesh || !material || AstartIndex < 0 || AnumIndices < 0 ||
        int64_t(AstartIndex) + AnumIndices > total) {
        display->record(line + " refused");
        return;
    }
    display->record(line);
    TDrawItem item;
    item.layer = Alayer;
    item.topology = mesh->m_topology;
    item.vertices = mesh->m_vertices;
    item.indices = mesh->m_indices;
    item.start = AstartIndex;
    item.count = AnumIndices;
    item.material = material->state();
    item.models = std::move(Amodels);
    // Asks addItem for the context's line width, used for lines and for the edges of the wireframe
    // mode.
    item.lineWidth = 0;
    // No matrix means no placement, as with a null matrix or an empty or unknown instances object:
    // the call has been recorded, but no item is added.
    if (!item.models.empty())
        addItem(*display, std::move(item));
}

std::shared_ptr<TMvxPrimitiveHandler> handlerOf(MvxRef Aself) {
    auto object = THandleTable::instance().find(Aself);
    if (!object)
        return nullptr;
    // The three handler classes share one C++ type and differ in the tag, which primitiveFinish
    // reads again to tell window pixels from world coordinates.
    const int32_t tag = object->classTag();
    if (tag != MVX_CLASS_TVRE_Primitive2DHandler && tag != MVX_CLASS_TVRE_Primitive2DClientHandler &&
        tag != MVX_CLASS_TVRE_Primitive3DHandler)
        return nullptr;
    return std::static_pointer_cast<TMvxPrimitiveHandler>(object);
}

void addPosition(MvxRef Aself, double Ax, double Ay, double Az, double Au, double Av, double Asize) {
    auto handler = handlerOf(Aself);
    // Positions count only between primitiveBeginStart and primitiveFinish; outside of that they
    // are dropped without a record.
    if (!handler || !handler->m_started)
        return;
    ToglVertexData v;
    v.x = static_cast<float>(Ax);
    v.y = static_cast<float>(Ay);
    v.z = static_cast<float>(Az);
    // The normal points along +z, so a lit material treats these primitives as level ground.
    v.nz = 1;
    v.tx = static_cast<float>(Au);
    v.ty = static_cast<float>(Av);
    handler->m_vertices.push_back(v);
    handler->m_sizes.push_back(Asize);
}

// The 2-D scene's spaces: model coordinates through the model matrix to world coordinates,
// which are the view's (pixels, y upwards from the bottom left); projection space spans the
// display from -1 to 1; screen space is pixels from the top left, rows downwards.
using TMatrix3 = std::array<double, 9>;
TMatrix3 multiply3(const TMatrix3& Aa, const TMatrix3& Ab) {
    // Elements are numbered r + 3 * c, by columns as in TMatrix4. The result applies Ab first and
    // then Aa.
    TMatrix3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                out[r + 3 * c] += Aa[r + 3 * k] * Ab[k + 3 * c];
    return out;
}
// The matrix from space As to space As + 1.
TMatrix3 stepUp(const TMvxD2Scene& Ascene, int32_t As, int32_t Awidth, int32_t Aheight) {
    // Spaces are numbered 0 model, 1 world, 2 view, 3 projection, 4 screen. World and view are the
    // same, so step 1 is the identity of the default case.
    switch (As) {
    case 0: {
        TMatrix3 out;
        std::copy(Ascene.m_model, Ascene.m_model + 9, out.begin());
        return out;
    }
    case 2:
        // Pixels from the bottom left to -1 to 1: in a view 800 wide, x = 200 becomes 200 * 2 /
        // 800 - 1 = -0.5. The division needs a size above 0, which holds because a 2-D context,
        // and so a scene, is made only for a display with pixels.
        return {2.0 / Awidth, 0, 0, 0, 2.0 / Aheight, 0, -1, -1, 1};
    case 3:
        // The negative factor turns y over: in a view of 800 by 600 the projection point (-0.5,
        // -0.5) becomes pixel (200, 450), which is the view position (200, 150) counted from the
        // top.
        return {Awidth / 2.0, 0, 0, 0, -Aheight / 2.0, 0, Awidth / 2.0, Aheight / 2.0, 1};
    default:
        return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
}
bool invert3(const TMatrix3& Am, TMatrix3& Aout) {
    const double det = Am[0] * (Am[4] * Am[8] - Am[7] * Am[5]) - Am[3] * (Am[1] * Am[8] - Am[7] * Am[2]) +
                       Am[6] * (Am[1] * Am[5] - Am[4] * Am[2]);
    // A matrix that flattens the plane, or one with infinite or undefined elements, has no usable
    // inverse. Aout is then left as it was, so callers have to look at the result before using it.
    if (det == 0 || !std::isfinite(det))
        return false;
    // The transposed cofactors over the determinant, written by columns like the input.
    Aout = {(Am[4] * Am[8] - Am[5] * Am[7]) / det, (Am[2] * Am[7] - Am[1] * Am[8]) / det,
            (Am[1] * Am[5] - Am[2] * Am[4]) / det, (Am[5] * Am[6] - Am[3] * Am[8]) / det,
            (Am[0] * Am[8] - Am[2] * Am[6]) / det, (Am[2] * Am[3] - Am[0] * Am[5]) / det,
            (Am[3] * Am[7] - Am[4] * Am[6]) / det, (Am[1] * Am[6] - Am[0] * Am[7]) / det,
            (Am[0] * Am[4] - Am[1] * Am[3]) / det};
    return true;
}
bool spaceToSpace(const TMvxD2Scene& Ascene, int32_t Asource, int32_t Atarget, int32_t Awidth,
                  int32_t Aheight, TMatrix3& Aout) {
    Aout = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The steps are always multiplied upwards from the lower space, each new one to the left so
    // that it applies last; for the way down the product is then inverted. From 2 to 4 in a view
    // of 800 by 600 this gives x = x and y = 600 - y. Equal spaces give the identity.
    for (int32_t s = std::min(Asource, Atarget); s < std::max(Asource, Atarget); ++s)
        Aout = multiply3(stepUp(Ascene, s, Awidth, Aheight), Aout);
    // The inversion works from a copy because its source and its result are the same variable. If
    // it fails, Aout still holds the upward matrix.
    return Asource <= Atarget || invert3(TMatrix3(Aout), Aout);
}

// The pen and font of the engine's flat drawing: the binding makes them with their default
// settings only.
struct TFlatPen {
    double width = 1; // pixels
    MvxColor4f color{0, 0, 0, 1};
};
struct TFlatFont {
    double em = 12; // pixels
    MvxColor4f color{0, 0, 0, 1};
};
constexpr TFlatPen kDefaultPen;
constexpr TFlatFont kDefaultFont;

// A pen or font argument: the default one, or null for nil or an object of another class.
template <class T>
const T* styleOf(MvxRef Aref, int32_t Atag, const T& Adefault) {
    // The object's own contents are not read; it only decides between the default style and none.
    // The pointer is to a constant of this file, so it stays good for as long as the program runs.
    // Null means that part of the drawing is left out.
    return Aref && mvx_ClassOf(Aref) == Atag ? &Adefault : nullptr;
}

// What a flat scene draws into: its display's frame, with the matrix from the scene's
// coordinate space to window pixels. The display's lock is held while it lives.
class TFlatPainter {
public:
    TFlatPainter(TMvxRenderDisplay& Adisplay, int32_t Alayer, const TMatrix3& AtoScreen)
        : m_frame(Adisplay.m_flat), m_layer(Alayer), m_toScreen(AtoScreen) {}

    MvxPoint2 screen(const MvxPoint2& Ap) const {
        const TMatrix3& m = m_toScreen;
        // Elements 6 and 7 are the translation. The last row is not applied: a model matrix is
        // treated as affine, without a division.
        return {m[0] * Ap.x + m[3] * Ap.y + m[6], m[1] * Ap.x + m[4] * Ap.y + m[7]};
    }
    std::vector<MvxPoint2> screen(const std::vector<MvxPoint2>& Apoints) const {
        std::vector<MvxPoint2> out;
        for (const MvxPoint2& p : Apoints)
            out.push_back(screen(p));
        return out;
    }
    // A direction of the coordinate space on screen.
    MvxPoint2 screenDirection(const MvxPoint2& Ad) const {
        const TMatrix3& m = m_toScreen;
        // A direction is turned and scaled but not shifted, hence no elements 6 and 7.
        return {m[0] * Ad.x + m[3] * Ad.y, m[1] * Ad.x + m[4] * Ad.y};
    }
    // How many pixels one unit of the coordinate space spans at most.
    double pixelsPerUnit() const {
        const TMatrix3& m = m_toScreen;
        // The longer of the two axis vectors on screen. For a scene in projection space on a view
        // of 800 by 600 they are 400 and 300 pixels long, so the result is 400.
        return std::max(std::hypot(m[0], m[1]), std::hypot(m[3], m[4]));
    }

    // Adds an item of window positions in the colour, blended by its alpha; an item with a
    // position too large for the renderer's vertices is left out whole.
    void add(int32_t Atopology, const std::vector<MvxPoint2>& Apoints, const MvxColor4f& Acolor,
             double ApointSize = 0) {
        // Builds the item directly in the 2-D frame instead of through addItem, which would add to
        // the 3-D frame and try to take the lock that drawFlat already holds.
        std::vector<ToglVertexData> vertices;
        for (const MvxPoint2& p : Apoints) {
            ToglVertexData v;
            v.x = static_cast<float>(p.x);
            v.y = static_cast<float>(p.y);
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                return;
            vertices.push_back(v);
        }
        if (vertices.empty())
            return;
        TDrawItem item;
        item.layer = m_layer;
        item.client = true;
        item.topology = Atopology;
        item.material.color = Acolor;
        // No depth flags and no lighting: what is added later in the same layer lies on top, and
        // the colour is used as given.
        item.material.flags = kFlagBlend;
        item.material.blend = 1;
        if (Atopology == kPoints)
            item.pointSizes.assign(vertices.size(), ApointSize);
        item.vertices = std::make_shared<const std::vector<ToglVertexData>>(std::move(vertices));
        m_frame.items.push_back(std::move(item));
    }
    void stroke(const std::vector<MvxPoint2>& AscreenPoints, bool AclosedRing, const TFlatPen& Apen) {
        TFlatTriangles triangles;
        // The chain comes in window pixels and is turned into triangles of the pen's width, so an
        // outline keeps its width whatever the scale of the scene's coordinate space.
        strokeChain(AscreenPoints, AclosedRing, Apen.width, triangles);
        add(kTriangles, triangles, Apen.color);
    }
    void fill(const std::vector<std::vector<MvxPoint2>>& AscreenRings, TWindingRule Arule,
              const MvxColor4f& Acolor) {
        TFlatTriangles triangles;
        fillRings(AscreenRings, Arule, triangles);
        add(kTriangles, triangles, Acolor);
    }
    // Rings of the coordinate space filled, then outlined. Where the way to the window
    // mirrors (as from world space, y upwards, to rows downwards) the rings are turned back,
    // so that they wind on screen as they do in their space.
    void shape(const std::vector<std::vector<MvxPoint2>>& Arings, TWindingRule Arule, const TFlatPen* Apen,
               const MvxColor4f* Afill) {
        const TMatrix3& m = m_toScreen;
        // A negative determinant means that the matrix turns left into right. From world space in
        // a view of 800 by 600, m[0] is 1 and m[4] is -1, so the product is -1 and the rings are
        // reversed. The Positive rule depends on the sense of winding and would otherwise judge
        // the rings by the opposite sign.
        const bool mirrors = m[0] * m[4] - m[1] * m[3] < 0;
        std::vector<std::vector<MvxPoint2>> rings;
        for (const auto& ring : Arings) {
            rings.push_back(screen(ring));
            if (mirrors)
                std::reverse(rings.back().begin(), rings.back().end());
        }
        // Filled first and outlined second; within a layer the order of adding is the order of
        // painting, so the outline covers the edge of the filling.
        if (Afill)
            fill(rings, Arule, *Afill);
        if (Apen)
            for (const auto& ring : rings)
                stroke(ring, true, *Apen);
    }

private:
    TFrame& m_frame;
    const int32_t m_layer;
    const TMatrix3 m_toScreen;
};

// Records the call on the scene's display and, when the scene's coordinate space reaches
// the window, lets Adraw paint.
template <class F>
void drawFlat(MvxRef Aself, int32_t Alayer, const std::string& Aline, F Adraw) {
    // The frame of the 2-D drawing calls: it finds the scene, locks its display, records the line
    // and builds the painter. Adraw runs under the lock, so it must paint through the painter and
    // not call functions that lock the display.
    auto scene = partOf<TMvxD2Scene>(Aself, MVX_CLASS_TVRE_D2DrawScene);
    if (!scene)
        return;
    TMvxRenderDisplay& display = *scene->m_display;
    std::lock_guard guard(display.m_lock);
    display.m_record.push_back(Aline);
    TMatrix3 toScreen;
    if (!spaceToSpace(*scene, scene->m_coordinateSpace, 4, display.m_pixels->width, display.m_pixels->height,
                      toScreen))
        return;
    TFlatPainter painter(display, Alayer, toScreen);
    Adraw(painter);
}

// The record line of a shape: its name, layer and the parts drawn.
std::string shapeLine(const char* Aname, int32_t Alayer, const TFlatPen* Apen, const MvxColor4f* Afill) {
    return std::string(Aname) + " " + std::to_string(Alayer) + (Apen ? " outline" : "") +
           (Afill ? " fill" : "");
}

MvxPoint2 point2Of(MvxRef Aref) {
    // Nil or an object of another class counts as the origin, so a shape with a missing corner is
    // still drawn, from or to (0, 0).
    auto point = valueOf<TMvxPoint2>(Aref);
    return point ? point->value : MvxPoint2{0, 0};
}

} // namespace

std::vector<std::string> renderCallRecord(MvxRef Adisplay) {
    auto display = displayOf(Adisplay);
    if (!display)
        return {};
    // The lines are copied under the lock, so the caller gets a snapshot that later calls do not
    // change.
    std::lock_guard guard(display->m_lock);
    return display->m_record;
}

std::shared_ptr<TMvxGenericObject> makeRenderDisplay() {
    return std::make_shared<TMvxRenderDisplay>(MVX_CLASS_TVRE_Display, 1);
}
std::shared_ptr<TMvxGenericObject> makeOffscreenDisplay() {
    return std::make_shared<TMvxRenderDisplay>(MVX_CLASS_TVRE_OffscreenDisplay, 1);
}

// A window display has no pixels until its first ChangeSize.
MvxRef renderDisplayGet(uint32_t AsampleCount, const MvxPresentTarget* Ahwnd) {
    auto display = std::make_shared<TMvxRenderDisplay>(MVX_CLASS_TVRE_Display, AsampleCount);
    // The display has not been put in the handle table yet, so its fields can be set here without
    // the lock.
    display->m_target = Ahwnd;
    display->m_record.push_back("Display " + std::to_string(AsampleCount));
    return THandleTable::instance().add(std::move(display));
}

void renderDisplayChangeSize(MvxRef Aself, int32_t AnewWidth, int32_t AnewHeight) {
    auto display = THandleTable::instance().get<TMvxRenderDisplay>(Aself, MVX_CLASS_TVRE_Display);
    if (!display)
        return;
    {
        // The inner block ends the lock before the event is raised below; a handler of "Changed"
        // can then ask for the new size or take contexts without waiting for a lock held by its
        // own caller.
        std::lock_guard guard(display->m_lock);
        display->m_record.push_back("ChangeSize " + std::to_string(AnewWidth) + " " +
                                    std::to_string(AnewHeight));
        // The refused size has been recorded, but the display keeps its pixels and no event is
        // raised. An accepted size starts with an empty picture, even when it equals the old one.
        if (!validSize(AnewWidth, AnewHeight))
            return;
        display->m_pixels = newPixels(AnewWidth, AnewHeight);
    }
    display->raise("Changed", [] { return int64_t{0}; });
}

MvxRef renderDisplayLayerSettings(MvxRef Aself) {
    return newPart(MVX_CLASS_TVRE_LayerSettings, displayOf(Aself));
}

// No context while the display has no pixels.
MvxRef renderDisplayD3DC(MvxRef Aself) {
    auto display = displayOf(Aself);
    if (!display || display->pixels()->width <= 0)
        return 0;
    return newPart(MVX_CLASS_TVRE_D3DrawContext, display);
}

MvxRef renderDisplayD2DC(MvxRef Aself) {
    auto display = displayOf(Aself);
    if (!display || display->pixels()->width <= 0)
        return 0;
    return newPart(MVX_CLASS_TVRE_D2DrawContext, display);
}

MvxRef offscreenDisplayGet(uint32_t AsampleCount, int32_t Awidth, int32_t Aheight) {
    if (!validSize(Awidth, Aheight))
        return 0;
    auto display = std::make_shared<TMvxRenderDisplay>(MVX_CLASS_TVRE_OffscreenDisplay, AsampleCount);
    display->m_pixels = newPixels(Awidth, Aheight);
    display->m_record.push_back("OffscreenDisplay " + std::to_string(AsampleCount) + " " +
                                std::to_string(Awidth) + " " + std::to_string(Aheight));
    return THandleTable::instance().add(std::move(display));
}

MvxRef offscreenDisplayOnBuffer(uint32_t AsampleCount, MvxRef Abuffer) {
    auto buffer = THandleTable::instance().get<TMvxOffscreenBuffer>(Abuffer, MVX_CLASS_TOffscreenBuffer);
    if (!buffer)
        return 0;
    auto display = std::make_shared<TMvxRenderDisplay>(MVX_CLASS_TVRE_OffscreenDisplay, AsampleCount);
    // Shares the buffer's store, so frames finished on the new display write straight into the
    // buffer, and the size is the buffer's own.
    display->m_pixels = buffer->m_pixels;
    display->m_record.push_back("OffscreenDisplay " + std::to_string(AsampleCount) + " on buffer");
    return THandleTable::instance().add(std::move(display));
}

int32_t renderDisplayWidth(MvxRef Aself) {
    auto display = displayOf(Aself);
    return display ? display->pixels()->width : 0;
}
int32_t renderDisplayHeight(MvxRef Aself) {
    auto display = displayOf(Aself);
    return display ? display->pixels()->height : 0;
}

MvxRef renderDisplayBuffer(MvxRef Aself) {
    auto display = displayOf(Aself);
    auto pixels = display ? display->pixels() : nullptr;
    if (!pixels || pixels->width <= 0)
        return 0;
    // Each call makes a new buffer object, but those taken between two changes of size all look at
    // the same pixels.
    return THandleTable::instance().add(std::make_shared<TMvxOffscreenBuffer>(std::move(pixels)));
}

int32_t offscreenBufferWidth(MvxRef Aself) {
    auto buffer = THandleTable::instance().get<TMvxOffscreenBuffer>(Aself, MVX_CLASS_TOffscreenBuffer);
    return buffer ? buffer->m_pixels->width : 0;
}
int32_t offscreenBufferHeight(MvxRef Aself) {
    auto buffer = THandleTable::instance().get<TMvxOffscreenBuffer>(Aself, MVX_CLASS_TOffscreenBuffer);
    return buffer ? buffer->m_pixels->height : 0;
}
int64_t offscreenBufferData(MvxRef Aself) {
    auto buffer = THandleTable::instance().get<TMvxOffscreenBuffer>(Aself, MVX_CLASS_TOffscreenBuffer);
    // The address of the first byte of 4 bytes per pixel, rows without gaps. It holds as long as a
    // buffer object or display still has the store, so the caller must keep one of them while
    // using it.
    return buffer ? reinterpret_cast<int64_t>(buffer->m_pixels->rgba.data()) : 0;
}

void layerSettingsClear(MvxRef Aself) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_LayerSettings);
    if (!display)
        return;
    std::lock_guard guard(display->m_lock);
    display->m_record.push_back("LayerSettings.Clear");
    // With all entries unset, a 3-D frame shows just its background until ranges are set again.
    std::fill(std::begin(display->m_ranges), std::end(display->m_ranges), TLayerRange{});
}

void layerSettingsSetRange(MvxRef Aself, int32_t AlayerEnum, int32_t AminLayer, int32_t AmaxLayer,
                           int32_t AdrawFog) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_LayerSettings);
    if (!display)
        return;
    std::lock_guard guard(display->m_lock);
    display->m_record.push_back("LayerSettings.SetRange " + std::to_string(AlayerEnum) + " " +
                                std::to_string(AminLayer) + " " + std::to_string(AmaxLayer) + " " +
                                std::to_string(AdrawFog));
    // An index outside the 13 entries is recorded but changes nothing. A second call for the same
    // scene layer replaces its range rather than adding to it.
    if (AlayerEnum >= 0 && AlayerEnum < kSceneLayers)
        display->m_ranges[AlayerEnum] = {true, AminLayer, AmaxLayer, AdrawFog != 0};
}

MvxRef d3ContextPrimitive2D(MvxRef Aself) {
    return newPart<TMvxPrimitiveHandler>(MVX_CLASS_TVRE_Primitive2DHandler,
                                         displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext));
}
MvxRef d3ContextPrimitive2DClient(MvxRef Aself) {
    return newPart<TMvxPrimitiveHandler>(MVX_CLASS_TVRE_Primitive2DClientHandler,
                                         displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext));
}
MvxRef d3ContextPrimitive3D(MvxRef Aself) {
    return newPart<TMvxPrimitiveHandler>(MVX_CLASS_TVRE_Primitive3DHandler,
                                         displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext));
}

void d3ContextDrawText(MvxRef Aself, int32_t Alayer, MvxRef Atext, const MvxMatrix4f* AtextToWorld,
                       const MvxColor4f* AforegroundColor, int32_t AmatFlags) {
    addText(Aself, Alayer, Atext, AtextToWorld, AforegroundColor, nullptr, AmatFlags);
}
void d3ContextDrawTextOnBackground(MvxRef Aself, int32_t Alayer, MvxRef Atext,
                                   const MvxMatrix4f* AtextToWorld, const MvxColor4f* AforegroundColor,
                                   const MvxColor4f* AbackgroundColor, int32_t AmatFlags) {
    addText(Aself, Alayer, Atext, AtextToWorld, AforegroundColor, AbackgroundColor, AmatFlags);
}

void d3ContextViewTForm(MvxRef Aself, const MvxMatrix4f* AworldToView) {
    // A null matrix leaves both the frame and the record untouched. The matrix is copied into the
    // frame, so it need not outlive the call.
    if (AworldToView)
        withFrame(Aself, "SetCameraViewTForm", [&](TFrame& Af) { Af.view = TMatrix4::of(*AworldToView); });
}
void d3ContextPerspective(MvxRef Aself, const MvxMatrix4f* AviewToProjection) {
    if (AviewToProjection)
        withFrame(Aself, "SetCameraProjectionPerspective",
                  [&](TFrame& Af) { Af.projection = TMatrix4::of(*AviewToProjection); });
}
// The rectangle fills the view; depth spans 100 km in front of and behind the eye.
void d3ContextOrtho(MvxRef Aself, MvxRef Amin, MvxRef Amax) {
    // The corners are read before withFrame takes the display's lock.
    const MvxPoint2 lo = point2Of(Amin), hi = point2Of(Amax);
    withFrame(Aself,
              "SetCameraProjectionOrtho " + number(lo.x) + " " + number(lo.y) + " " + number(hi.x) + " " +
                  number(hi.y),
              [&](TFrame& Af) {
                  constexpr double kDepth = 1e5;
                  TMatrix4 m;
                  // A rectangle without width or height would divide by zero; the projection then
                  // becomes the identity instead.
                  if (hi.x != lo.x && hi.y != lo.y) {
                      // Maps the rectangle to -1 to 1 in both directions. From (0, 0) to (200,
                      // 100) the factors are 0.01 and 0.02 and the shifts -1 and -1, so the corner
                      // (200, 100) lands on (1, 1). The view looks along -z: a point 50 km in
                      // front of the eye has z = -50000 and gets depth 0.5.
                      m.m[0] = 2 / (hi.x - lo.x);
                      m.m[5] = 2 / (hi.y - lo.y);
                      m.m[10] = -1 / kDepth;
                      m.m[12] = -(hi.x + lo.x) / (hi.x - lo.x);
                      m.m[13] = -(hi.y + lo.y) / (hi.y - lo.y);
                  }
                  Af.projection = m;
              });
}
// Azimuth clockwise from north (+y), elevation above the horizon; the direction towards the sun.
void d3ContextSun(MvxRef Aself, double AazimuthDegree, double AelevationDegree) {
    withFrame(Aself,
              "SetSunLightDirectionByCompass " + number(AazimuthDegree) + " " + number(AelevationDegree),
              [&](TFrame& Af) {
                  const double az = AazimuthDegree * std::numbers::pi / 180;
                  const double el = AelevationDegree * std::numbers::pi / 180;
                  // Azimuth 90 with elevation 0 gives (1, 0, 0), the sun due east; elevation 90
                  // gives (0, 0, 1) up to rounding, whatever the azimuth. The result has length 1,
                  // on which the light computed in corner relies.
                  Af.sun[0] = std::sin(az) * std::cos(el);
                  Af.sun[1] = std::cos(az) * std::cos(el);
                  Af.sun[2] = std::sin(el);
              });
}
void d3ContextShadows(MvxRef Aself, int32_t Aenabled) {
    withFrame(Aself, "SetShadowsEnabled " + std::to_string(Aenabled),
              [&](TFrame& Af) { Af.shadows = Aenabled; });
}
void d3ContextFogEnabled(MvxRef Aself, int32_t Aenabled) {
    withFrame(Aself, "SetAtmosphericSightEnabled " + std::to_string(Aenabled),
              [&](TFrame& Af) { Af.fog = Aenabled; });
}
void d3ContextFogDistance(MvxRef Aself, double AdistanceInMeters) {
    withFrame(Aself, "SetAtmosphericSightDistance " + number(AdistanceInMeters),
              [&](TFrame& Af) { Af.fogDistance = AdistanceInMeters; });
}
void d3ContextBackground(MvxRef Aself, const MvxColor4f* AbackgroundColor) {
    if (AbackgroundColor)
        withFrame(Aself, "SetBackgroundColor " + colorText(*AbackgroundColor),
                  [&](TFrame& Af) { Af.background = *AbackgroundColor; });
}
void d3ContextLineWidth(MvxRef Aself, double Awidth) {
    withFrame(Aself, "SetLineWidth " + number(Awidth), [&](TFrame& Af) {
        // Widths of 0 or less are recorded but keep the old width, so the width that addItem hands
        // to items stays above 0.
        if (Awidth > 0)
            Af.lineWidth = Awidth;
    });
}
void d3ContextDrawMode(MvxRef Aself, int32_t AdrawMode) {
    withFrame(Aself, "SetDrawMode " + std::to_string(AdrawMode), [&](TFrame& Af) {
        if (AdrawMode >= 0 && AdrawMode <= 2)
            Af.drawMode = AdrawMode;
    });
}
void d3ContextBegin(MvxRef Aself) {
    // Drops items left over from a frame that was begun but not ended; the camera and the other
    // settings stay.
    withFrame(Aself, "BeginSceneDraw", [](TFrame& Af) { Af.items.clear(); });
}
MvxRef d3ContextShadowScene(MvxRef Aself) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext);
    if (!display)
        return 0;
    // The context's own record gets this line alone. The scene made below belongs to a fresh
    // display of its own, so additions go to that display's frame and record, and it disappears
    // with the last part that refers to it.
    display->record("DefineShadowScene");
    // Its additions are recorded like the scene's, but belong to no frame.
    return newPart(MVX_CLASS_TVRE_D3DrawScene,
                   std::make_shared<TMvxRenderDisplay>(MVX_CLASS_TVRE_OffscreenDisplay, 1));
}
MvxRef d3ContextScene(MvxRef Aself) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext);
    if (!display)
        return 0;
    display->record("DefineScene");
    return newPart(MVX_CLASS_TVRE_D3DrawScene, display);
}
void d3ContextEnd(MvxRef Aself) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawContext);
    if (!display)
        return;
    // Recorded first and separately, since record and finishFrame each take the lock themselves.
    display->record("EndSceneDraw");
    finishFrame(*display, false);
}

void d3SceneAdd(MvxRef Aself, int32_t Alayer, MvxRef Amesh, int32_t AstartIndex, int32_t AnumIndices,
                MvxRef Amaterial) {
    addRange(Aself, Alayer, Amesh, AstartIndex, AnumIndices, Amaterial, {TMatrix4{}}, "");
}
void d3SceneAddPlaced(MvxRef Aself, int32_t Alayer, MvxRef Amesh, int32_t AstartIndex, int32_t AnumIndices,
                      MvxRef Amaterial, const MvxMatrix4f* AmodelToWorld) {
    std::vector<TMatrix4> models;
    // A null matrix leaves the list empty, which addRange records without drawing; it is not taken
    // as the identity.
    if (AmodelToWorld)
        models.push_back(TMatrix4::of(*AmodelToWorld));
    addRange(Aself, Alayer, Amesh, AstartIndex, AnumIndices, Amaterial, std::move(models), " placed");
}
void d3SceneAddInstanced(MvxRef Aself, int32_t Alayer, MvxRef Amesh, int32_t AstartIndex, int32_t AnumIndices,
                         MvxRef Amaterial, MvxRef Ainstances) {
    std::vector<TMatrix4> models;
    if (auto instances =
            THandleTable::instance().get<TMvxRenderInstances>(Ainstances, MVX_CLASS_TVRE_Instances)) {
        // The instances are copied under their own lock, which is released before addRange takes
        // the display's, so the two locks are not held together. Later changes to the instances do
        // not reach the item.
        std::lock_guard guard(instances->m_lock);
        for (const MvxMatrix4f& m : instances->m_items)
            models.push_back(TMatrix4::of(m));
    }
    // The list is passed as a copy and not moved, because the same call also reads its size and
    // the order in which arguments are evaluated is not fixed.
    addRange(Aself, Alayer, Amesh, AstartIndex, AnumIndices, Amaterial, models,
             " instances " + std::to_string(models.size()));
}
// The binding makes no renderer point cloud, so nothing reaches here to draw.
void d3SceneAddPointCloud(MvxRef Aself, int32_t Alayer, MvxRef ApointCloud, MvxRef) {
    if (auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawScene))
        display->record("AddPointCloud " + std::to_string(Alayer) + (ApointCloud ? "" : " nil"));
}
// The viewed cloud's points, drawn as points of the line width in white.
void d3SceneAddCloud(MvxRef Aself, int32_t Alayer, MvxRef AcloudAccess) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawScene);
    if (!display)
        return;
    std::vector<MvxPoint3> points;
    if (auto access = genericOf(AcloudAccess); access && access->classTag() == MVX_CLASS_TCloudAccess) {
        // The reference obtained here is the caller's to give back, hence the release after the
        // points have been copied out.
        const int64_t cloud = access->getRef(CLOUD_VIEWED);
        points = cloudPoints(cloud);
        THandleTable::instance().release(cloud);
    }
    display->record("AddCloud " + std::to_string(Alayer) + " " + std::to_string(points.size()));
    if (points.empty())
        return;
    std::vector<ToglVertexData> vertices(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        vertices[i].x = static_cast<float>(points[i].x);
        vertices[i].y = static_cast<float>(points[i].y);
        vertices[i].z = static_cast<float>(points[i].z);
    }
    TDrawItem item;
    item.layer = Alayer;
    item.topology = kPoints;
    item.vertices = std::make_shared<const std::vector<ToglVertexData>>(std::move(vertices));
    // Points hide and are hidden by depth. Colour and texture stay at the material's defaults, and
    // without a lighting flag the vertices need no normals.
    item.material.flags = kFlagDepthTest | kFlagDepthWrite;
    // Takes the context's line width, which also becomes the size of the points because the item
    // has no list of sizes.
    item.lineWidth = 0;
    addItem(*display, std::move(item));
}
void d3ScenePushCullBox(MvxRef Aself, MvxRef) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D3DrawScene);
    if (!display)
        return;
    display->record("PushCullSceneBBox");
}

void primitiveSetMaterial(MvxRef Aself, MvxRef Amaterial) {
    auto handler = handlerOf(Aself);
    auto material = THandleTable::instance().get<TMvxRenderMaterial>(Amaterial, MVX_CLASS_TVRE_Material);
    // The state is taken at this moment, so the material has to be set again for a later change of
    // it to reach the next primitive. An unknown material keeps the former one.
    if (handler && material)
        handler->m_material = material->state();
}
void primitiveSetLayer(MvxRef Aself, int32_t Alayer) {
    if (auto handler = handlerOf(Aself))
        handler->m_layer = Alayer;
}
void primitiveSetLineWidth(MvxRef Aself, double AlineWidth) {
    if (auto handler = handlerOf(Aself))
        handler->m_lineWidth = AlineWidth;
}
// A topology outside the enumeration starts nothing.
void primitiveBeginStart(MvxRef Aself, int32_t Atopology) {
    auto handler = handlerOf(Aself);
    if (!handler)
        return;
    // Starting again without a finish discards the vertices collected so far. An unknown topology
    // clears them as well, and the positions after it are ignored.
    handler->m_display->record("BeginStart " + std::to_string(Atopology));
    handler->m_started = Atopology >= 0 && Atopology <= kPoints;
    handler->m_topology = Atopology;
    handler->m_vertices.clear();
    handler->m_sizes.clear();
}
void primitive2DAddPoint(MvxRef Aself, double Ax, double Ay, double Asize) {
    addPosition(Aself, Ax, Ay, 0, 0, 0, Asize);
}
void primitive2DAddPosition(MvxRef Aself, double Ax, double Ay) {
    addPosition(Aself, Ax, Ay, 0, 0, 0, 0);
}
void primitive2DAddPositionUV(MvxRef Aself, double Ax, double Ay, double Au, double Av) {
    addPosition(Aself, Ax, Ay, 0, Au, Av, 0);
}
void primitive3DAddPosition(MvxRef Aself, double Ax, double Ay, double Az) {
    addPosition(Aself, Ax, Ay, Az, 0, 0, 0);
}
void primitive3DAddPoint(MvxRef Aself, double Ax, double Ay, double Az, double Adiameter) {
    addPosition(Aself, Ax, Ay, Az, 0, 0, Adiameter);
}
// The vertices in index order; indices naming no vertex are left out.
void primitive3DAddPositions(MvxRef Aself, int32_t AnumIndices, const int32_t* Aindices, int32_t AnumVertices,
                             const void* Avertices) {
    auto handler = handlerOf(Aself);
    if (!handler || !handler->m_started || !Aindices || !Avertices || AnumIndices <= 0 || AnumVertices <= 0)
        return;
    const auto* vertices = static_cast<const ToglVertexData*>(Avertices);
    for (int32_t i = 0; i < AnumIndices; ++i)
        if (Aindices[i] >= 0 && Aindices[i] < AnumVertices) {
            // Copies the whole vertex with its normal and texture coordinates, so the finished
            // primitive needs no index list. Leaving out a bad index moves the following vertices
            // up, and the primitives after it are grouped differently. The size 0 keeps the two
            // lists in step.
            handler->m_vertices.push_back(vertices[Aindices[i]]);
            handler->m_sizes.push_back(0);
        }
}
void primitiveFinish(MvxRef Aself) {
    auto handler = handlerOf(Aself);
    if (!handler)
        return;
    // The number of vertices is recorded before the checks, so a finish without a start appears as
    // "Finish 0".
    handler->m_display->record("Finish " + std::to_string(handler->m_vertices.size()));
    if (!handler->m_started || handler->m_vertices.empty())
        return;
    TDrawItem item;
    item.layer = handler->m_layer;
    item.topology = handler->m_topology;
    item.material = handler->m_material;
    // Positions of the client handler are window pixels and pass by the camera; those of the other
    // two are world coordinates, with z = 0 from the 2-D calls.
    item.client = handler->classTag() == MVX_CLASS_TVRE_Primitive2DClientHandler;
    item.lineWidth = handler->m_lineWidth;
    // A point without a size of its own takes the handler's line width, but at least 1 pixel. With
    // sizes 5 and 0 and no width set, the points are 5 and 1 pixels; the context's line width is
    // not used for them.
    for (double size : handler->m_sizes)
        item.pointSizes.push_back(size > 0 ? size : std::max(handler->m_lineWidth, 1.0));
    item.vertices = std::make_shared<const std::vector<ToglVertexData>>(std::move(handler->m_vertices));
    // A moved-from vector has no promised contents, so it is cleared explicitly before the handler
    // is used again. Material, layer and line width stay for the next primitive.
    handler->m_vertices.clear();
    handler->m_sizes.clear();
    handler->m_started = false;
    addItem(*handler->m_display, std::move(item));
}

void d2ContextBackground(MvxRef Aself, const MvxColor4f* AbackgroundColor) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D2DrawContext);
    if (!display || !AbackgroundColor)
        return;
    std::lock_guard guard(display->m_lock);
    display->m_record.push_back("D2.SetBackgroundColor " + colorText(*AbackgroundColor));
    // The 2-D frame has a background of its own, so this does not change what the 3-D context
    // clears to.
    display->m_flat.background = *AbackgroundColor;
}
void d2ContextBegin(MvxRef Aself) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D2DrawContext);
    if (!display)
        return;
    std::lock_guard guard(display->m_lock);
    display->m_record.push_back("D2.BeginSceneDraw");
    display->m_flat.items.clear();
}
MvxRef d2ContextScene(MvxRef Aself) {
    return newPart<TMvxD2Scene>(MVX_CLASS_TVRE_D2DrawScene,
                                displayOfPart(Aself, MVX_CLASS_TVRE_D2DrawContext));
}
void d2ContextEnd(MvxRef Aself) {
    auto display = displayOfPart(Aself, MVX_CLASS_TVRE_D2DrawContext);
    if (!display)
        return;
    display->record("D2.EndSceneDraw");
    finishFrame(*display, true);
}

void d2SceneModelTForm(MvxRef Aself, const MvxMatrix33* Amat) {
    if (auto scene = partOf<TMvxD2Scene>(Aself, MVX_CLASS_TVRE_D2DrawScene); scene && Amat)
        std::copy(Amat->m, Amat->m + 9, scene->m_model);
}
void d2SceneCoordinateSpace(MvxRef Aself, int32_t A_s) {
    if (auto scene = partOf<TMvxD2Scene>(Aself, MVX_CLASS_TVRE_D2DrawScene); scene && A_s >= 0 && A_s <= 4)
        scene->m_coordinateSpace = A_s;
}
void d2SceneDrawingSpace(MvxRef Aself, int32_t A_s) {
    if (auto scene = partOf<TMvxD2Scene>(Aself, MVX_CLASS_TVRE_D2DrawScene); scene && A_s >= 0 && A_s <= 4)
        scene->m_drawingSpace = A_s;
}
// A space outside the enumeration, or a way back through a model matrix that cannot be
// inverted, leaves the record alone.
void d2SceneSpaceToSpace(MvxRef Aself, MvxMatrix33* aim, int32_t Asource, int32_t Atarget) {
    auto scene = partOf<TMvxD2Scene>(Aself, MVX_CLASS_TVRE_D2DrawScene);
    if (!scene || !aim || Asource < 0 || Asource > 4 || Atarget < 0 || Atarget > 4)
        return;
    // One store is held for both sizes, so width and height belong together even if the display is
    // resized meanwhile.
    const auto pixels = scene->m_display->pixels();
    TMatrix3 m;
    if (spaceToSpace(*scene, Asource, Atarget, pixels->width, pixels->height, m))
        std::copy(m.begin(), m.end(), aim->m);
}
void d2SceneDrawImage(MvxRef Aself, int32_t Alayer, MvxRef Aimage, MvxRef, MvxRef, MvxRef) {
    if (auto scene = partOf(Aself, MVX_CLASS_TVRE_D2DrawScene))
        scene->m_display->record("Draw_Image " + std::to_string(Alayer) + (Aimage ? "" : " nil"));
}
namespace {

const TFlatPen* penOf(MvxRef Apen) {
    return styleOf(Apen, MVX_CLASS_TPen, kDefaultPen);
}

void drawRectangle(MvxRef Aself, const char* Aname, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight,
                   double AcornerRadius, const TFlatPen* Apen, const MvxColor4f* Afill) {
    drawFlat(Aself, Alayer, shapeLine(Aname, Alayer, Apen, Afill), [&](TFlatPainter& Apainter) {
        // The rectangle is built in the scene's coordinate space and mapped to the window
        // afterwards, so the corner radius is in units of that space and a turned model matrix
        // turns the whole shape.
        Apainter.shape({roundedRectangle(point2Of(AtopLeft), point2Of(AbottomRight), AcornerRadius,
                                         Apainter.pixelsPerUnit())},
                       TWindingRule::NonZero, Apen, Afill);
    });
}

// A polygon (AisMesh false) fills wherever it winds around a point, a polygon mesh by its own
// rule; nil or another object draws nothing.
void drawRings(MvxRef Aself, int32_t Alayer, MvxRef Ashape, bool AisMesh, const TFlatPen* Apen,
               const MvxColor4f* Afill) {
    // Stays empty when the object is not of the expected kind; the call is then still recorded,
    // but shape finds no ring to fill or outline.
    TRings2 rings;
    if (AisMesh) {
        if (auto mesh = ringSetOf(Ashape))
            rings = mesh->rings();
    } else if (auto polygon = chain2Of(Ashape)) {
        rings = {polygon->points()};
    }
    drawFlat(Aself, Alayer, shapeLine(AisMesh ? "DrawPolyMesh" : "DrawPolygon2D", Alayer, Apen, Afill),
             [&](TFlatPainter& Apainter) {
                 Apainter.shape(rings, AisMesh ? TWindingRule::Positive : TWindingRule::NonZero, Apen, Afill);
             });
}

// The fill as a square of the point's size (the rasteriser's point), the outline around it.
void drawPoint(MvxRef Aself, int32_t Alayer, MvxRef Acenter, double AsizeInScreen, const TFlatPen* Apen,
               const MvxColor4f* Afill) {
    drawFlat(Aself, Alayer, shapeLine("DrawPoint", Alayer, Apen, Afill), [&](TFlatPainter& Apainter) {
        // Written as a negation so that an undefined size is turned away together with zero and
        // negative ones.
        if (!(AsizeInScreen > 0))
            return;
        // Only the centre goes through the scene's matrix; the size is in pixels and the square
        // stays upright. A centre at (100, 50) on screen with size 6 covers x from 97 to 103 and y
        // from 47 to 53.
        const MvxPoint2 c = Apainter.screen(point2Of(Acenter));
        if (Afill)
            Apainter.add(kPoints, {c}, *Afill, AsizeInScreen);
        const double h = AsizeInScreen / 2;
        if (Apen)
            Apainter.stroke({{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}},
                            true, *Apen);
    });
}

// The text's block in the font, laid along the direction on screen from the point; the
// background's corners are rounded by AcornerRadius pixels.
void drawText(MvxRef Aself, int32_t Alayer, MvxRef Atext, MvxRef Apoint, MvxRef Adirection, MvxRef Afont,
              const MvxColor4f* Abackground, double AcornerRadius) {
    const TFlatFont* font = styleOf(Afont, MVX_CLASS_TFont, kDefaultFont);
    // Text coordinates are ems, so the record multiplies by the font's pixel size: "AB" in the
    // default font of 12 pixels is recorded as 9.6 by 12. Without a font nothing is laid out and
    // the line ends in "nil".
    const TTextBlock block = font ? layoutText(Atext) : TTextBlock{};
    const std::string line =
        "DrawText " + std::to_string(Alayer) +
        (font ? " " + number(block.width() * font->em) + " " + number(block.height() * font->em) : " nil") +
        (Abackground ? " background" : "");
    drawFlat(Aself, Alayer, line, [&](TFlatPainter& Apainter) {
        auto direction = valueOf<TMvxVector2>(Adirection);
        if (!font || !direction)
            return;
        // Only the angle of the direction counts. Its length is divided out, so neither a longer
        // vector nor the scale of the coordinate space makes the text larger.
        const MvxPoint2 d = Apainter.screenDirection(direction->value);
        const double length = std::hypot(d.x, d.y);
        if (!(length > 0) || !std::isfinite(length))
            return;
        const MvxPoint2 origin = Apainter.screen(point2Of(Apoint));
        // One em along the baseline and one em up from it; rows run downwards on screen.
        const MvxPoint2 along{d.x / length * font->em, d.y / length * font->em};
        // A quarter turn from the baseline towards the top of the window: for a text running
        // right, along is (12, 0) and up is (0, -12). Since up is derived from along, the letters
        // are not mirrored even when the coordinate space is.
        const MvxPoint2 up{along.y, -along.x};
        auto place = [&](const std::vector<MvxPoint2>& Apoints) {
            std::vector<MvxPoint2> out;
            for (const MvxPoint2& p : Apoints)
                out.push_back({origin.x + along.x * p.x + up.x * p.y, origin.y + along.y * p.x + up.y * p.y});
            return out;
        };
        if (Abackground)
            Apainter.fill(
                {place(roundedRectangle({0, kCellHeight - block.height()}, {block.width(), kCellHeight},
                                        AcornerRadius / font->em, font->em))},
                TWindingRule::NonZero, *Abackground);
        Apainter.add(kTriangles, place(block.glyphs), font->color);
    });
}

} // namespace

void d2SceneDrawText(MvxRef Aself, int32_t Alayer, MvxRef Atext, MvxRef Apoint, MvxRef Adirection,
                     MvxRef Afont) {
    drawText(Aself, Alayer, Atext, Apoint, Adirection, Afont, nullptr, 0);
}
void d2SceneDrawTextOnBackground(MvxRef Aself, int32_t Alayer, MvxRef Atext, MvxRef Apoint, MvxRef Adirection,
                                 MvxRef Afont, const MvxColor4f* Abackground, double AcornerRadius) {
    // Without a background colour nothing is drawn or recorded; plain text has its own call.
    if (Abackground)
        drawText(Aself, Alayer, Atext, Apoint, Adirection, Afont, Abackground, AcornerRadius);
}
void d2SceneRectangle(MvxRef Aself, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight, MvxRef AoutlinePen,
                      const MvxColor4f* AfillColor) {
    drawRectangle(Aself, "DrawRectangle", Alayer, AtopLeft, AbottomRight, 0, penOf(AoutlinePen), AfillColor);
}
void d2SceneOutlineRectangle(MvxRef Aself, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight,
                             MvxRef AoutlinePen) {
    drawRectangle(Aself, "DrawRectangle", Alayer, AtopLeft, AbottomRight, 0, penOf(AoutlinePen), nullptr);
}
void d2SceneFillRectangle(MvxRef Aself, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight,
                          const MvxColor4f* AfillColor) {
    drawRectangle(Aself, "DrawRectangle", Alayer, AtopLeft, AbottomRight, 0, nullptr, AfillColor);
}
void d2SceneRoundedRectangle(MvxRef Aself, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight,
                             double AcornerRadius, MvxRef AoutlinePen, const MvxColor4f* AfillColor) {
    drawRectangle(Aself, "DrawRectangleRounded", Alayer, AtopLeft, AbottomRight, AcornerRadius,
                  penOf(AoutlinePen), AfillColor);
}
void d2SceneOutlineRoundedRectangle(MvxRef Aself, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight,
                                    double AcornerRadius, MvxRef AoutlinePen) {
    drawRectangle(Aself, "DrawRectangleRounded", Alayer, AtopLeft, AbottomRight, AcornerRadius,
                  penOf(AoutlinePen), nullptr);
}
void d2SceneFillRoundedRectangle(MvxRef Aself, int32_t Alayer, MvxRef AtopLeft, MvxRef AbottomRight,
                                 double AcornerRadius, const MvxColor4f* AfillColor) {
    drawRectangle(Aself, "DrawRectangleRounded", Alayer, AtopLeft, AbottomRight, AcornerRadius, nullptr,
                  AfillColor);
}
void d2ScenePolyline(MvxRef Aself, int32_t Alayer, MvxRef Apoly, MvxRef Apen) {
    // The pen and the chain are looked up before drawFlat takes the display's lock. If either is
    // missing, the call is recorded and nothing is drawn.
    const TFlatPen* pen = penOf(Apen);
    auto chain = chain2Of(Apoly);
    drawFlat(Aself, Alayer, shapeLine("DrawPolyline2D", Alayer, pen, nullptr), [&](TFlatPainter& Apainter) {
        if (pen && chain)
            Apainter.stroke(Apainter.screen(chain->points()), false, *pen);
    });
}
void d2ScenePolygon(MvxRef Aself, int32_t Alayer, MvxRef Apoly, MvxRef AoutlinePen,
                    const MvxColor4f* AfillColor) {
    drawRings(Aself, Alayer, Apoly, false, penOf(AoutlinePen), AfillColor);
}
void d2SceneOutlinePolygon(MvxRef Aself, int32_t Alayer, MvxRef Apoly, MvxRef AoutlinePen) {
    drawRings(Aself, Alayer, Apoly, false, penOf(AoutlinePen), nullptr);
}
void d2SceneFillPolygon(MvxRef Aself, int32_t Alayer, MvxRef Apoly, const MvxColor4f* AfillColor) {
    drawRings(Aself, Alayer, Apoly, false, nullptr, AfillColor);
}
void d2ScenePolyMesh(MvxRef Aself, int32_t Alayer, MvxRef Amesh, MvxRef AoutlinePen,
                     const MvxColor4f* AfillColor) {
    drawRings(Aself, Alayer, Amesh, true, penOf(AoutlinePen), AfillColor);
}
void d2SceneOutlinePolyMesh(MvxRef Aself, int32_t Alayer, MvxRef Amesh, MvxRef AoutlinePen) {
    drawRings(Aself, Alayer, Amesh, true, penOf(AoutlinePen), nullptr);
}
void d2SceneFillPolyMesh(MvxRef Aself, int32_t Alayer, MvxRef Amesh, const MvxColor4f* AfillColor) {
    drawRings(Aself, Alayer, Amesh, true, nullptr, AfillColor);
}
void d2ScenePoint(MvxRef Aself, int32_t Alayer, MvxRef Acenter, double AsizeInScreen, MvxRef AoutlinePen,
                  const MvxColor4f* AfillColor) {
    drawPoint(Aself, Alayer, Acenter, AsizeInScreen, penOf(AoutlinePen), AfillColor);
}
void d2SceneOutlinePoint(MvxRef Aself, int32_t Alayer, MvxRef Acenter, double AsizeInScreen,
                         MvxRef AoutlinePen) {
    drawPoint(Aself, Alayer, Acenter, AsizeInScreen, penOf(AoutlinePen), nullptr);
}
void d2SceneFillPoint(MvxRef Aself, int32_t Alayer, MvxRef Acenter, double AsizeInScreen,
                      const MvxColor4f* AfillColor) {
    drawPoint(Aself, Alayer, Acenter, AsizeInScreen, nullptr, AfillColor);
}

} // namespace vx::morvex
