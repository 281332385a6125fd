/*
 * Turns characters of a font into closed polygons and filled triangles, measured in fractions of
 * the em. load() opens the face, glyph() lets FreeType walk the outline through TFlattener and
 * scales the points, and triangles() passes that outline to the GLU tessellator. Both results are
 * kept per character, failures included, so each is worked out once and callers get references to
 * the stored objects. m_lock guards the face and both stores; triangles() calls glyph() before
 * taking it, since glyph() takes it too.
 */
#include "platform/UGlyphOutlines.h"

#include <deque>

#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace vx {

namespace {

// Segments per curve: fixed, so that the same points come out everywhere.
constexpr int kCurveSegments = 8;

// Collects FreeType's outline as polylines in font units.
struct TFlattener {
    std::vector<TGlyphContour> contours;
    // The last point added. FreeType passes only the control points and the end of a curve, so its
    // start must be remembered here.
    TGlyphPoint pen;

    void add(double Ax, double Ay) {
        pen = {Ax, Ay};
        contours.back().push_back(pen);
    }
    static TFlattener& of(void* Auser) { return *static_cast<TFlattener*>(Auser); }
    // Opens a new contour, which add() needs, as it writes to the last one. Like the other
    // callbacks it returns 0, because any other value would stop the decomposition.
    static int moveTo(const FT_Vector* Ato, void* Auser) {
        auto& self = of(Auser);
        self.contours.emplace_back();
        self.add(Ato->x, Ato->y);
        return 0;
    }
    static int lineTo(const FT_Vector* Ato, void* Auser) {
        of(Auser).add(Ato->x, Ato->y);
        return 0;
    }
    static int conicTo(const FT_Vector* Acontrol, const FT_Vector* Ato, void* Auser) {
        auto& self = of(Auser);
        // A copy, because add() moves the pen while the curve still needs its start.
        const TGlyphPoint p0 = self.pen;
        // Begins at 1, as the start point is already in the contour. From (0,0) over control
        // (50,100) to (100,0), step 4 has t = 0.5 and gives (50,50).
        for (int i = 1; i <= kCurveSegments; ++i) {
            const double t = double(i) / kCurveSegments, s = 1 - t;
            self.add(s * s * p0.x + 2 * s * t * Acontrol->x + t * t * Ato->x,
                     s * s * p0.y + 2 * s * t * Acontrol->y + t * t * Ato->y);
        }
        return 0;
    }
    static int cubicTo(const FT_Vector* Ac1, const FT_Vector* Ac2, const FT_Vector* Ato, void* Auser) {
        auto& self = of(Auser);
        const TGlyphPoint p0 = self.pen;
        for (int i = 1; i <= kCurveSegments; ++i) {
            const double t = double(i) / kCurveSegments, s = 1 - t;
            // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125. At
            // the last step s is 0, so the curve ends exactly on Ato and glyph() can compare
            // closing points for equality.
            const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            self.add(a * p0.x + b * Ac1->x + c * Ac2->x + d * Ato->x,
                     a * p0.y + b * Ac1->y + c * Ac2->y + d * Ato->y);
        }
        return 0;
    }
};

// What the GLU tessellator hands back while it works.
struct TTessOutput {
    // A deque, because the tessellator keeps pointers to the points until the polygon ends and
    // push_back() on a deque does not move existing elements. A vector could reallocate when
    // tessCombine() adds a point.
    std::deque<std::array<GLdouble, 3>> points;
    std::vector<TGlyphPoint> corners;
    bool failed = false;
};

void GLAPIENTRY tessVertex(void* Avertex, void* Aout) {
    const auto* p = static_cast<const GLdouble*>(Avertex);
    static_cast<TTessOutput*>(Aout)->corners.push_back({p[0], p[1]});
}
// Called where edges cross or points coincide and a new vertex is needed. The source vertices and
// their weights are ignored, since a point here carries nothing but its position.
void GLAPIENTRY tessCombine(GLdouble Acoords[3], void* [4], GLfloat[4], void** Aresult, void* Aout) {
    auto& out = *static_cast<TTessOutput*>(Aout);
    out.points.push_back({Acoords[0], Acoords[1], Acoords[2]});
    *Aresult = out.points.back().data();
}
// Asking for edge flags makes the tessellator give separate triangles only.
void GLAPIENTRY tessEdgeFlag(GLboolean, void*) {}
// The kind of primitive can be ignored, as only GL_TRIANGLES comes with edge flags asked for.
void GLAPIENTRY tessBegin(GLenum, void*) {}
void GLAPIENTRY tessError(GLenum, void* Aout) {
    static_cast<TTessOutput*>(Aout)->failed = true;
}

} // namespace

struct TGlyphOutlines::TFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~TFace() {
        // The face goes first: closing the library also frees its faces, so the other order would
        // free this one twice. The null tests serve a load() that stopped halfway.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

TGlyphOutlines::TGlyphOutlines(std::unique_ptr<TFace> Aface) : m_face(std::move(Aface)) {}
// Defined here because destroying m_face needs the complete TFace.
TGlyphOutlines::~TGlyphOutlines() = default;

const char* TGlyphOutlines::defaultFontFile() {
    return "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
}

TGlyphOutlines* TGlyphOutlines::shared(std::string* Aerror) {
    // Declared before outlines, whose one-time initialisation writes to it. A failed load is not
    // repeated; later calls report the same text.
    static std::string error;
    static const std::unique_ptr<TGlyphOutlines> outlines = load(defaultFontFile(), error);
    if (!outlines && Aerror)
        *Aerror = error;
    return outlines.get();
}

std::unique_ptr<TGlyphOutlines> TGlyphOutlines::load(const std::string& Afile, std::string& Aerror) {
    auto face = std::make_unique<TFace>();
    if (FT_Init_FreeType(&face->library) != 0) {
        Aerror = "FreeType cannot be started";
        return nullptr;
    }
    if (FT_New_Face(face->library, Afile.c_str(), 0, &face->face) != 0) {
        Aerror = "The font file '" + Afile + "' is missing or no font";
        return nullptr;
    }
    // glyph() divides by units_per_EM, so zero must be kept out here.
    if (!FT_IS_SCALABLE(face->face) || face->face->units_per_EM == 0) {
        Aerror = "The font file '" + Afile + "' has no outlines";
        return nullptr;
    }
    return std::unique_ptr<TGlyphOutlines>(new TGlyphOutlines(std::move(face)));
}

const TGlyphOutline& TGlyphOutlines::glyph(char32_t Acode) {
    std::lock_guard guard(m_lock);
    // An empty slot means "not tried yet". It is filled before loading, so a glyph that fails
    // stays stored as an empty outline.
    auto& slot = m_glyphs[Acode];
    if (slot)
        return *slot;
    slot = std::make_unique<TGlyphOutline>();
    FT_Face face = m_face->face;
    // With 2048 units per em, a coordinate of 1024 becomes 0.5.
    const double scale = 1.0 / face->units_per_EM;
    // A character the font lacks has index 0, which loads the font's missing-glyph shape.
    // FT_LOAD_NO_SCALE keeps the coordinates in font units.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, Acode), FT_LOAD_NO_SCALE) != 0)
        return *slot;
    // Set before the outline is looked at, so a glyph with nothing to draw still has its width.
    slot->advance = face->glyph->metrics.horiAdvance * scale;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return *slot;
    static const FT_Outline_Funcs funcs = {
        &TFlattener::moveTo, &TFlattener::lineTo, &TFlattener::conicTo, &TFlattener::cubicTo, 0, 0};
    TFlattener flattener;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &flattener);
    for (auto& contour : flattener.contours) {
        // The decomposer closes each contour back onto its first point.
        if (contour.size() > 1 && contour.back().x == contour.front().x &&
            contour.back().y == contour.front().y)
            contour.pop_back();
        // Fewer than three points enclose no area.
        if (contour.size() < 3)
            continue;
        for (auto& point : contour)
            point = {point.x * scale, point.y * scale};
        slot->contours.push_back(std::move(contour));
    }
    return *slot;
}

const std::vector<TGlyphTriangle>& TGlyphOutlines::triangles(char32_t Acode) {
    const TGlyphOutline& outline = glyph(Acode);
    std::lock_guard guard(m_lock);
    auto& slot = m_triangles[Acode];
    if (slot)
        return *slot;
    TTessOutput out;
    // The points are laid out in the order in which the loop below walks them, where next runs on
    // across all contours.
    for (const auto& contour : outline.contours)
        for (const auto& point : contour)
            out.points.push_back({point.x, point.y, 0});
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        slot = std::make_unique<const std::vector<TGlyphTriangle>>();
        return *slot;
    }
    // The _DATA forms pass the pointer given to gluTessBeginPolygon() as the last argument, which
    // is how the callbacks reach out.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&tessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&tessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&tessCombine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&tessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&tessError));
    // Overlapping contours of the same direction fill as one shape, while a contour running the
    // opposite way inside another leaves a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The outline is flat in z = 0, so the normal is given rather than worked out from the points.
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, &out);
    size_t next = 0;
    for (const auto& contour : outline.contours) {
        gluTessBeginContour(tess);
        // The first pointer is the position, the second is what tessVertex() gets back.
        for (size_t i = 0; i < contour.size(); ++i, ++next)
            gluTessVertex(tess, out.points[next].data(), out.points[next].data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    std::vector<TGlyphTriangle> triangles;
    // After an error the corners may be incomplete, so the list stays empty.
    for (size_t i = 0; !out.failed && i + 2 < out.corners.size(); i += 3) {
        TGlyphTriangle t = {out.corners[i], out.corners[i + 1], out.corners[i + 2]};
        const double twiceArea =
            (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        // Turns every triangle counterclockwise, with y pointing up. (0,0), (0,1), (1,0) gives -1,
        // and the swap makes it (0,0), (1,0), (0,1).
        if (twiceArea < 0)
            std::swap(t[1], t[2]);
        triangles.push_back(t);
    }
    slot = std::make_unique<const std::vector<TGlyphTriangle>>(std::move(triangles));
    return *slot;
}

} // namespace vx
