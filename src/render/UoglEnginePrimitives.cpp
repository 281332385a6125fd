/*
 * Turns points, lines, polygons and outline texts into immediate-mode OpenGL calls. The 2D and 3D
 * builders convert their arguments to ToglBatchVertex and hand them to their own
 * ToglPrimitiveBatch, which emits each at once and splits long runs into several glBegin/glEnd
 * pairs. Vertices belong between start and finish, and the caller picks a kind that suits them:
 * addPoint sends four corners meant as a quad. Texts call the engine font's display lists instead
 * and use the engine's 3D builder only for background and frame.
 */
#include "render/UoglEnginePrimitives.h"

#include <algorithm>
#include <vector>

#include <GL/gl.h>

#include "platform/CodePage.h"
#include "render/UUtilsMatrixGL.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/types/UoglPerspective.h"

namespace vx {

VX_REGISTER_CLASS(ToglEnginePrimitive2D, ToglEnginePrimitiveInterface2D)
VX_REGISTER_CLASS(ToglEnginePrimitive3D, ToglEnginePrimitiveInterface3D)
VX_REGISTER_CLASS(ToglEnginePrimitiveText3D, ToglEnginePrimitiveTextInterface3D)

uint32_t ToglPrimitiveBatch::deviceMode(int32_t Aprimitive) {
    switch (Aprimitive) {
    case 0:
        return GL_LINES;
    case 1:
        return GL_LINE_STRIP;
    case 2:
    case 6:
        return GL_QUADS;
    case 3:
        return GL_QUAD_STRIP;
    case 4:
        return GL_TRIANGLES;
    case 5:
        return GL_TRIANGLE_FAN;
    default:
        return GL_POINTS;
    }
}

void ToglPrimitiveBatch::start(int32_t Aprimitive) {
    // Closes a batch left open, since glBegin inside another glBegin/glEnd pair is an error.
    finish();
    m_primitive = deviceMode(Aprimitive);
    m_count = 0;
    glBegin(m_primitive);
    m_in = true;
}

void ToglPrimitiveBatch::finish() {
    if (!m_in)
        return;
    glEnd();
    m_in = false;
}

void ToglPrimitiveBatch::emit(const ToglBatchVertex& Avertex) {
    if (Avertex.uv)
        glTexCoord2f(Avertex.u, Avertex.v);
    if (Avertex.is3d)
        glVertex3f(Avertex.x, Avertex.y, Avertex.z);
    else
        glVertex2f(Avertex.x, Avertex.y);
}

void ToglPrimitiveBatch::send(const ToglBatchVertex& Avertex, bool Acount) {
    emit(Avertex);
    if (!Acount)
        return;
    // Holds after a restart too: a fan resends its centre first, with the count at 0, so m_first
    // stays the centre.
    if (m_count == 0)
        m_first = Avertex;
    m_last[0] = m_last[1];
    m_last[1] = Avertex;
    ++m_count;
    restart();
}

// Runs after each counted vertex. The vertices repeated here go through send and so call restart
// again, but with the count at 1 or 2 that inner call returns at once.
void ToglPrimitiveBatch::restart() {
    // A list ends its batch only after a whole primitive; 2046 is the last whole triangle.
    switch (m_primitive) {
    case GL_TRIANGLES:
        if (m_count < MAX_VERTICES - 2 || m_count % 3 != 0)
            return;
        break;
    case GL_LINES:
    case GL_QUADS: {
        // 2048 divides by 2 and by 4, so a full batch holds 1024 whole lines or 512 whole quads.
        const int32_t size = m_primitive == GL_LINES ? 2 : 4;
        if (m_count < MAX_VERTICES || m_count % size != 0)
            return;
        break;
    }
    default:
        if (m_count != MAX_VERTICES)
            return;
    }
    glEnd();
    glBegin(m_primitive);
    m_count = 0;
    switch (m_primitive) {
    case GL_LINE_STRIP:
        send(m_last[1], true);
        break;
    case GL_QUAD_STRIP: {
        // Copies, because the first send shifts m_last and would put a where b is read from; the
        // fan below copies for the same reason. As 2048 is even, the pair is a whole cross edge.
        const ToglBatchVertex a = m_last[0], b = m_last[1];
        send(a, true);
        send(b, true);
        break;
    }
    case GL_TRIANGLE_FAN: {
        const ToglBatchVertex first = m_first, last = m_last[1];
        send(first, true);
        send(last, true);
        break;
    }
    default:
        break;
    }
}

// Builds a square of fixed pixel size around a point. The corners keep the point's window depth,
// and Acorners is written only when the result is true.
bool pointCorners(double Ax, double Ay, double Az, double Asize, std::array<TFloat3d, 4>& Acorners) {
    ToglEngineInterface* engine = getOglEngine();
    ToglPerspectiveProject* perspective = engine ? engine->getPerspective() : nullptr;
    if (!perspective)
        return false;
    // A point in the eye plane leaves the projection as it is: outside the range.
    TFloat3d window{0, 0, -1};
    perspective->project(Ax, Ay, Az, window);
    // The negated form also rejects a NaN depth; depths of exactly 0 and 1 are out as well.
    if (!(window.z > 0 && window.z < 1))
        return false;
    // A size of 8 gives offsets of 4 pixels. The corners run in the same order as POINT_UV, so
    // (-4, -4) gets (0, 1) and (4, 4) gets (1, 0).
    const double s = Asize / 2;
    const double offsets[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
    for (int i = 0; i < 4; ++i)
        perspective->unProject(window.x + offsets[i][0], window.y + offsets[i][1], window.z, Acorners[i]);
    return true;
}

namespace {

// Texture coordinates of the corners of a point symbol.
constexpr float POINT_UV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

ToglBatchVertex vertex2d(double Ax, double Ay) {
    ToglBatchVertex v;
    v.x = static_cast<float>(Ax);
    v.y = static_cast<float>(Ay);
    return v;
}

ToglBatchVertex vertex3d(double Ax, double Ay, double Az) {
    ToglBatchVertex v;
    v.x = static_cast<float>(Ax);
    v.y = static_cast<float>(Ay);
    v.z = static_cast<float>(Az);
    v.is3d = true;
    return v;
}

} // namespace

void ToglEnginePrimitive2D::add(double Aax, double Aay) {
    ToglBatchVertex v = vertex2d(Aax, Aay);
    v.uv = m_uv;
    v.u = m_u;
    v.v = m_v;
    m_uv = false;
    m_batch.send(v, true);
}

void ToglEnginePrimitive2D::add(double Aax, double Aay, double Abx, double Aby) {
    add(Aax, Aay);
    add(Abx, Aby);
}

// Leaves the coordinate in the members for add to pick up and clear, so unlike in the 3D builder
// these vertices count towards the batch size.
void ToglEnginePrimitive2D::addUV(double Aax, double Aay, double Au, double Av) {
    m_u = static_cast<float>(Au);
    m_v = static_cast<float>(Av);
    m_uv = true;
    add(Aax, Aay);
}

void ToglEnginePrimitive2D::addPoint(double Ax, double Ay, double Asize) {
    std::array<TFloat3d, 4> corners;
    // A 2D point has no z of its own, so 0.5 goes into the projection; the z of the returned
    // corners is dropped.
    if (!pointCorners(Ax, Ay, 0.5, Asize, corners))
        return;
    for (int i = 0; i < 4; ++i)
        addUV(corners[i].x, corners[i].y, POINT_UV[i][0], POINT_UV[i][1]);
}

void ToglEnginePrimitive3D::add(double Aax, double Aay, double Aaz) {
    m_batch.send(vertex3d(Aax, Aay, Aaz), true);
}

void ToglEnginePrimitive3D::add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) {
    add(Aax, Aay, Aaz);
    add(Abx, Aby, Abz);
}

void ToglEnginePrimitive3D::addUV(double Aax, double Aay, double Aaz, double Au, double Av) {
    ToglBatchVertex v = vertex3d(Aax, Aay, Aaz);
    v.uv = true;
    v.u = static_cast<float>(Au);
    v.v = static_cast<float>(Av);
    m_batch.send(v, false);
}

void ToglEnginePrimitive3D::addPoint(double Ax, double Ay, double Az, double Asize) {
    std::array<TFloat3d, 4> corners;
    if (!pointCorners(Ax, Ay, Az, Asize, corners))
        return;
    for (int i = 0; i < 4; ++i)
        addUV(corners[i], POINT_UV[i][0], POINT_UV[i][1]);
}

namespace {

ToglEngineFontInterface* engineFont() {
    return dynamic_cast<ToglEngineFontInterface*>(getOglEngine());
}

bool isDrawable(char16_t Achar) {
    return Achar < ToglEngineFontInterface::LETTERS;
}

} // namespace

void ToglEnginePrimitiveText3D::validateText(std::string& Astr) {
    // Works on UTF-16 units: a character held as a surrogate pair becomes two blanks, since both
    // halves lie above 1279.
    std::u16string codes = utf8ToUtf16(Astr);
    std::replace_if(
        codes.begin(), codes.end(), [](char16_t c) { return !isDrawable(c); }, u' ');
    Astr = utf16ToUtf8(codes);
}

// Sums the pen advances of the whole string. A '#' counts as a character here, not as the line
// break it is in dText; without a font the width is 0.
double ToglEnginePrimitiveText3D::getTextWidth(const std::string& Astr) {
    ToglEngineFontInterface* font = engineFont();
    double width = 0;
    if (font)
        for (char16_t c : utf8ToUtf16(Astr))
            if (isDrawable(c))
                width += font->getLetter(c).cellIncX;
    return width;
}

double ToglEnginePrimitiveText3D::getTextHeight(const std::string& Astr) {
    ToglEngineFontInterface* font = engineFont();
    double height = 0;
    if (font)
        for (char16_t c : utf8ToUtf16(Astr))
            if (isDrawable(c))
                height = std::max(height, static_cast<double>(font->getLetter(c).blackBoxY));
    return height;
}

void ToglEnginePrimitiveText3D::dText(int32_t Alayer, bool AdrawBackground, bool AdrawRect) {
    ToglEngineInterface* engine = getOglEngine();
    if (!engine)
        return;
    engine->setMaterial(m_material, 0, -1);
    if (AdrawBackground || AdrawRect) {
        // With m_width 10, m_height 1 and m_lines 1, n is 2 and the box runs from (-0.35, -0.35)
        // to (10.35, 2.7). The corners have to be computed before the line loop below, which moves
        // m_matrix.
        const double w = m_width, h = m_height, n = m_lines + 1, d = m_depth;
        const double xy[4][2] = {
            {-0.35, -0.35}, {w + 0.35, -0.35}, {w + 0.35, (h + 0.35) * n}, {-0.35, (h + 0.35) * n}};
        TFloat3d corners[4];
        for (int i = 0; i < 4; ++i)
            TMatrixHelper::multiply(m_matrix, xy[i][0], xy[i][1], d, corners[i]);
        ToglEnginePrimitiveInterface3D* primitive = engine->getPrimitive3D();
        if (primitive && AdrawBackground) {
            engine->setMaterial(engine->getColorMaterial(m_backgroundColor, 2180), 0, -1);
            primitive->setLayer(Alayer);
            primitive->start(PRIMITIVE_QUADS);
            for (const TFloat3d& corner : corners)
                primitive->add(corner);
            primitive->finish();
        }
        if (primitive && AdrawRect) {
            engine->setMaterial(engine->getColorMaterial(m_rectColor, 2432, 2.0f), 0, -1);
            primitive->setLayer(Alayer);
            primitive->start(PRIMITIVE_LINE_STRIP);
            for (const TFloat3d& corner : corners)
                primitive->add(corner);
            primitive->add(corners[0]);
            primitive->finish();
        }
    }
    ToglEngineFontInterface* font = engineFont();
    const uint32_t listbase = font ? font->getFontListbase() : 0;
    // The lines bottom up: the last at the matrix's origin, each earlier one a line higher.
    std::vector<std::u16string> lines;
    // A '#' at the end adds an empty line, so "A#" draws A one step above the origin.
    for (size_t start = 0;;) {
        const size_t end = m_text.find('#', start);
        lines.push_back(utf8ToUtf16(m_text.substr(start, end == std::string::npos ? end : end - start)));
        if (listbase != 0)
            font->buildLetters(lines.back());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const float step = static_cast<float>(m_height + 0.35);
    for (size_t i = lines.size(); i-- > 0;) {
        if (listbase != 0) {
            // Each UTF-16 unit is added to the list base to find its display list, so the text may
            // hold only characters below LETTERS, as validateText leaves it. Push and pop undo
            // what the glyph lists do to the matrix.
            glPushMatrix();
            glMultMatrix(m_matrix);
            glListBase(listbase);
            glCallLists(static_cast<GLsizei>(lines[i].size()), GL_UNSIGNED_SHORT, lines[i].data());
            glFrontFace(GL_CCW);
            glListBase(0);
            glPopMatrix();
        }
        // Moves the translation (elements 12 to 14) along the matrix's own y axis (4 to 6), so
        // rotated texts stack along their own direction. The member stays moved afterwards: three
        // lines leave it two steps up, and drawing again at the same place needs the matrix set
        // anew.
        if (i != 0)
            for (int k = 0; k < 3; ++k)
                m_matrix[12 + k] += step * m_matrix[4 + k];
    }
}

} // namespace vx
