/*
 * Draws a coloured symbol and a text beside it, sized and turned to the camera at every render.
 * place() works out the matrix and then the bounds from it. Setters and loadFromStream only raise
 * m_invalid, and the bound getters place again when it is set. Both renders place regardless,
 * because the camera can move without the comment being told, so the bounds belong to the camera
 * of the last placement.
 */
#include "scene/graph/UoglContentComment.h"

#include <cmath>

#include "core/UDataStream.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

namespace vx {

VX_REGISTER_CLASS(ToglContentComment, ToglContentRefObjInterface)

namespace {

const detail::TContentClassRegistrar kind{"ToglContentComment", ToglContentComment::classInfo()};

// Light green, red in the low byte.
constexpr int32_t DEFAULT_COLOR = 0x99DD99;
// Texts drawn without depth test, blended, in front of the symbol.
constexpr uint16_t TEXT_MATERIAL_FLAGS = 2432;

// Writes three of the column's four elements. The fourth keeps its value, so the matrix has to be
// set to identity first.
void setColumn(TMatrix& matrix, int Acolumn, double Ax, double Ay, double Az) {
    matrix[4 * Acolumn] = static_cast<float>(Ax);
    matrix[4 * Acolumn + 1] = static_cast<float>(Ay);
    matrix[4 * Acolumn + 2] = static_cast<float>(Az);
}

} // namespace

ToglContentComment::ToglContentComment() {
    TMatrixHelper::ident(m_matrix);
    m_color.initi(DEFAULT_COLOR, true);
    m_boundbox.zero();
}

ToglContentComment::ToglContentComment(const std::string& Atext, const TFloat3d& Aposition,
                                       ToglObject* Arefobj)
    : ToglContentComment() {
    // Set without the setters: m_invalid is still true from its initializer, so the first use
    // places the comment.
    m_text = Atext;
    m_position = Aposition;
    setRefObj(Arefobj);
}

void ToglContentComment::setText(const std::string& Atext) {
    m_text = Atext;
    m_invalid = true;
}

void ToglContentComment::setColor(const ToglColor& Acolor) {
    m_color = Acolor;
    m_invalid = true;
}

void ToglContentComment::setColor(int32_t Acolor) {
    m_color.initi(Acolor, true);
    m_invalid = true;
}

void ToglContentComment::setPosition(const TFloat3d& Aposition) {
    m_position = Aposition;
    m_invalid = true;
}

void ToglContentComment::place() {
    ToglEngineInterface* engine = getOglEngine();
    // Without an engine there is no camera: one text unit a metre, seen from the south.
    const double s = 2 * (engine ? engine->getTextSize(m_position) : 1.0);
    const bool ortho = engine && engine->m_frustum.getMode() != ToglEngineFrustumData::MODE_PERSPECTIVE;
    TMatrixHelper::ident(m_matrix);
    // In a flat view the symbol's z axis is laid along the model's y, so it stands up in plan.
    // Turning x round as well keeps this a rotation and not a mirroring.
    if (ortho) {
        setColumn(m_matrix, 0, -s, 0, 0);
        setColumn(m_matrix, 1, 0, 0, s);
        setColumn(m_matrix, 2, 0, s, 0);
    } else {
        double vx = 0, vy = 1;
        if (engine) {
            const TFloat3d& view = engine->m_frustum.getDZAN();
            // Only the horizontal part of the view direction counts, so the symbol stays upright
            // however steeply the camera looks down.
            const double length = std::hypot(view.x, view.y);
            // Looking straight down gives no heading to turn to; keep the southern view.
            if (length > 1e-12) {
                vx = view.x / length;
                vy = view.y / length;
            }
        }
        // The view heading turned a quarter to the left becomes the symbol's x axis, and its y
        // axis then points back at the viewer. Looking north, (0, 1) gives (-1, 0), hence the
        // columns (-s, 0, 0) and (0, -s, 0).
        const double fx = -vy, fy = vx;
        setColumn(m_matrix, 0, fx * s, fy * s, 0);
        setColumn(m_matrix, 1, -fy * s, fx * s, 0);
        setColumn(m_matrix, 2, 0, 0, s);
    }
    m_matrix[12] = static_cast<float>(m_position.x);
    m_matrix[13] = static_cast<float>(m_position.y);
    m_matrix[14] = static_cast<float>(m_position.z);
    // Needs the finished matrix, position included, so it comes last.
    calcBound();
    m_invalid = false;
}

TBBox3d* ToglContentComment::getBoundBox() {
    if (m_invalid)
        place();
    return &m_boundbox;
}

TBoundingSphere* ToglContentComment::getBoundSphere() {
    if (m_invalid)
        place();
    return &m_boundsphere;
}

// Works with the matrix as last placed. The text is not counted, and without an object the box is
// just the point.
void ToglContentComment::calcBound() {
    if (m_refobj)
        m_boundbox.init(m_refobj->getBoundBox(), m_matrix);
    else
        m_boundbox.init(m_position);
    m_boundsphere.init(m_boundbox);
}

void ToglContentComment::render(int32_t Alayer) {
    // Comes before the engine check, so matrix and bounds are renewed even when nothing can be
    // drawn.
    place();
    ToglEngineInterface* engine = getOglEngine();
    if (!engine)
        return;
    // A copy, since the text shifts and shrinks it below while m_matrix must stay the symbol's
    // placement.
    TMatrix m = m_matrix;
    if (m_refobj) {
        ToglMaterial* symbol = m_refobj->maxind() >= 1 ? m_refobj->getItemData(1)->material : nullptr;
        drawObject(Alayer, m_refobj, &m, engine->getReColoredMaterial(symbol, m_color));
    }
    if (m_text.empty())
        return;
    ToglEnginePrimitiveTextInterface3D* text = engine->getPrimitiveText();
    if (!text)
        return;
    // The text starts beside the symbol, half its height up. The symbol's own x axis runs
    // against the reading direction, so the text turns x and y round and lies in the
    // symbol's upright plane.
    double dx = 0, dz = 0;
    if (m_refobj) {
        const TBBox3d& box = m_refobj->getBoundBox();
        dx = box.diamX();
        dz = box.diamZ();
    }
    // For a unit cube at s = 2, looking north, x moves by -2/3 * 1 * -2 = 4/3 and z by 1/2 * 2 =
    // 1.
    for (int i = 0; i < 3; ++i)
        m[12 + i] += static_cast<float>(-2.0 / 3.0 * dx * m[i] + dz / 2 * m[8 + i]);
    TMatrix shrink{};
    TMatrixHelper::scale(-0.4, -0.4, 0.4, shrink);
    // Multiplied on the right, the scale leaves the shifted origin alone. At s = 2 the text axes
    // get the length 0.8.
    m = TMatrixHelper::multiply(m, shrink);
    TMatrixHelper::transposeYZ(m);
    text->setText(m_text);
    text->setMatrix(m);
    text->setMaterial(engine->getTextMaterial(m_color, TEXT_MATERIAL_FLAGS));
    text->dText(Alayer, false, false);
}

void ToglContentComment::render(int32_t Alayer, ToglMaterial* Amaterial) {
    place();
    drawObject(Alayer, m_refobj, &m_matrix, Amaterial);
}

void ToglContentComment::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                int32_t Amode) {
    ToglContentRefObjInterface::assign(Aobjects, Asource, AcopyId, Amode);
    // A source of another class gives only its base part. The setters mark the copy for a new
    // placement, so the matrix need not be copied.
    if (auto* source = dynamic_cast<ToglContentComment*>(Asource)) {
        setColor(source->m_color);
        setText(source->m_text);
        setPosition(source->m_position);
    }
}

std::unique_ptr<ToglContentInterface> ToglContentComment::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentComment::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                        TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::loadFromStream(Aobjects, Astream, Acontainer);
    // Fields follow the order of writeToStream. The matrix must be read to reach the rest, but
    // m_invalid has it replaced at the next use.
    TMatrixHelper::loadFromStream(Astream, m_matrix);
    m_color.loadFromStream(Astream);
    Astream.readWideStr(m_text);
    Astream.readFloat(m_position);
    m_invalid = true;
}

void ToglContentComment::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                       TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::writeToStream(Aobjects, Astream, Acontainer);
    // Writes the last placement without renewing it; a comment never placed writes the identity.
    TMatrixHelper::writeToStream(Astream, m_matrix);
    m_color.writeToStream(Astream);
    Astream.writeWideStr(m_text);
    Astream.writeFloat(m_position);
}

} // namespace vx
