/*
 * Implements a text label placed in the scene: at an anchor, along the line between two points, or
 * along a direction from an anchor. Its setters mark the bounds as outdated, and calcBound
 * measures them again when they are next asked for. Drawing picks a path by camera type, works out
 * the size for the current view and hands it to takeActualSize, so that the bounds of anchored
 * texts follow what was last drawn. The rest copies the label and moves it to and from streams,
 * XML and DXF.
 */
#include "scene/graph/UoglContentText.h"

#include <cmath>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "formats/dxf/UDXFFile.h"
#include "scene/graph/UoglContents.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

namespace vx {

VX_REGISTER_CLASS(ToglContentText, ToglContentInterface)

namespace {

const detail::TContentClassRegistrar kind{"ToglContentText", ToglContentText::classInfo()};

// Material flags of the letters.
constexpr uint16_t TEXT_MATERIAL_FLAGS = 2432;
// How far the background lies behind the letters: towards the viewer for a text facing
// it, else behind.
constexpr double BILLBOARD_DEPTH = -0.15;
constexpr double PLACED_DEPTH = 0.15;
// The size the bounds of anchored texts assume while no text primitive can measure them.
constexpr double UNMEASURED_EXTENT = 100;

// Reads x, y, z in the order writePoint writes them; the two have to change together.
TFloat3d readPoint(TDataStreamInterface& Astream, const TFloat3d& Adefault) {
    TFloat3d point = Adefault;
    Astream.readDouble(point.x);
    Astream.readDouble(point.y);
    Astream.readDouble(point.z);
    return point;
}

void writePoint(TDataStreamInterface& Astream, const TFloat3d& Apoint) {
    Astream.writeDouble(Apoint.x);
    Astream.writeDouble(Apoint.y);
    Astream.writeDouble(Apoint.z);
}

// Tells whether a point lies within EPS of zero. The XML writer leaves such points out, and the
// reader puts zero back.
bool isOrigin(const TFloat3d& Apoint) {
    return std::sqrt(Apoint.x * Apoint.x + Apoint.y * Apoint.y + Apoint.z * Apoint.z) <= EPS;
}

// Names a colour's child tag together with the alpha that goes with it as default. Saving and
// loading share the entry, so both sides work with the same default.
struct TColorChild {
    const char* name;
    float defaultAlpha;
};
constexpr TColorChild TEXTCOLOR_CHILD{"textcolor", 0};
constexpr TColorChild BACKCOLOR_CHILD{"backcolor", 0.5f};
constexpr TColorChild RECTCOLOR_CHILD{"rectcolor", 0};

void saveColor(TXMLTag& Axmltag, const TColorChild& Achild, const ToglColor& Acolor) {
    Acolor.save(*Axmltag.getChild(Achild.name, true), Achild.defaultAlpha);
}

// A missing child leaves the colour as it is, whereas the plain attributes fall back to fixed
// defaults.
void loadColor(const TXMLTag& Axmltag, const TColorChild& Achild, ToglColor& color) {
    if (const TXMLTag* child = Axmltag.findChild(Achild.name))
        color.load(*child, Achild.defaultAlpha);
}

} // namespace

ToglContentText::ToglContentText(const std::string& Atext) : ToglContentText(Atext, {0, 0, 0}, {0, 0, 0}) {}

ToglContentText::ToglContentText(const std::string& Atext, const TFloat3d& Apostion)
    : ToglContentText(Atext, Apostion, {0, 0, 0}) {}

// The shorter constructors end up here, so the bounding box starts zeroed however the label was
// made.
ToglContentText::ToglContentText(const std::string& Atext, const TFloat3d& ApostionA,
                                 const TFloat3d& ApostionB)
    : m_text(Atext), m_positionA(ApostionA), m_positionB(ApostionB) {
    m_boundbox.zero();
}

// Like the other setters that affect place or extent, this only marks the bounds; the measuring
// waits for calcBound, so a run of changes costs one measurement.
void ToglContentText::setFlags(int32_t Aflags) {
    m_textflags = Aflags;
    m_invalid = true;
}

void ToglContentText::setText(const std::string& Atext) {
    m_text = Atext;
    m_invalid = true;
}

void ToglContentText::setPositionA(const TFloat3d& Aposition) {
    m_positionA = Aposition;
    m_invalid = true;
}

void ToglContentText::setPositionB(const TFloat3d& Aposition) {
    m_positionB = Aposition;
    m_invalid = true;
}

void ToglContentText::setReference(const TFloat3d& Areference) {
    m_reference = Areference;
    m_invalid = true;
}

void ToglContentText::setDeltaXY(const TFloat2d& Adelta) {
    m_deltaXY = Adelta;
    m_invalid = true;
}

void ToglContentText::setDeltaZ(double Adelta) {
    m_deltaZ = Adelta;
    m_invalid = true;
}

void ToglContentText::setSize(double Asize) {
    m_size = Asize;
    m_invalid = true;
}

void ToglContentText::setAlphaXY(double Aalpha) {
    m_alphaXY = Aalpha;
    m_invalid = true;
}

void ToglContentText::setShift(double Ashift) {
    m_shift = Ashift;
    m_invalid = true;
}

// Any of the three line flags makes this a text between two points, and that takes precedence over
// the direction flags.
bool ToglContentText::isTwoPoint() const {
    return (m_textflags & (TEXT_FLAG_LINE_CENTER | TEXT_FLAG_LINE_START | TEXT_FLAG_LINE_END)) != 0;
}

// Excludes two-point texts, so at most one of the two kinds applies; with neither, the text sits
// at its anchor.
bool ToglContentText::isDirection() const {
    return !isTwoPoint() && (m_textflags & (TEXT_FLAG_DIR_END | TEXT_FLAG_DIR_START)) != 0;
}

TFloat3d ToglContentText::offsetPoint(const TFloat3d& Apoint) const {
    return {Apoint.x + m_deltaXY.x, Apoint.y + m_deltaXY.y, Apoint.z + m_deltaZ};
}

// A fixed size is twice m_size, so 1 gives 2. With the camera flag m_size is multiplied by the
// engine's factor for the text's place, or stands alone when there is no engine.
double ToglContentText::getTextSize() const {
    if ((m_textflags & TEXT_FLAG_CAMERASIZE) == 0)
        return 2 * m_size;
    ToglEngineInterface* engine = getOglEngine();
    if (!engine)
        return m_size;
    TFloat3d center = m_positionA;
    // A two-point text is sized at its middle: ends at x = 0 and x = 10 are measured at x = 5.
    if (isTwoPoint())
        center = {(m_positionA.x + m_positionB.x) / 2, (m_positionA.y + m_positionB.y) / 2,
                  (m_positionA.z + m_positionB.z) / 2};
    return m_size * engine->getTextSize(center);
}

// Brings the bounds up to date and returns a pointer to the label's own box, so a later
// recalculation changes what the caller sees through it.
TBBox3d* ToglContentText::getBoundBox() {
    calcBound();
    return &m_boundbox;
}

TBoundingSphere* ToglContentText::getBoundSphere() {
    calcBound();
    return &m_boundsphere;
}

// Recomputes box and sphere only when something changed. It uses m_actualSize, the size last
// drawn, not a fresh getTextSize.
void ToglContentText::calcBound() {
    if (!m_invalid)
        return;
    ToglEngineInterface* engine = getOglEngine();
    // Measuring needs a text primitive, which is only asked for while the engine has a context.
    ToglEnginePrimitiveTextInterface3D* primitive =
        engine && engine->hasContext() ? engine->getPrimitiveText() : nullptr;
    if (primitive)
        primitive->validateText(m_text);
    if (isTwoPoint()) {
        // Spans just the two positions, without offsets or letter height.
        m_boundbox.init(m_positionA);
        m_boundbox.add(m_positionB);
    } else {
        const double width = primitive ? primitive->getTextWidth(m_text) : UNMEASURED_EXTENT;
        const double height = primitive ? primitive->getTextHeight(m_text) : UNMEASURED_EXTENT;
        // The same half width serves x and y, so the box is square in plan and independent of
        // m_alphaXY. With a width of 4 and an actual size of 2 it reaches 4 to each side of the
        // anchor.
        const double hw = width * m_actualSize / 2;
        const double hh = height * m_actualSize / 2;
        const TFloat3d q = offsetPoint(m_positionA);
        m_boundbox.init(TFloat3d{q.x - hw, q.y - hw, q.z - hh}, TFloat3d{q.x + hw, q.y + hw, q.z + hh});
        // Takes in the far end of a possible leader line; the reference point is used without the
        // offset, as it is when drawn.
        if (isDirection())
            m_boundbox.add(m_reference);
    }
    // Built from the finished box, so it has to follow every addition to it.
    m_boundsphere.init(m_boundbox);
    // Without a primitive the extent was only assumed: measure again next time.
    m_invalid = primitive == nullptr;
}

// Draws with the engine's own material for the text colour; the overload below takes one from the
// caller.
void ToglContentText::render(int32_t Alayer) {
    if (ToglEngineInterface* engine = getOglEngine())
        render(Alayer, engine->getTextMaterial(m_textcolor, TEXT_MATERIAL_FLAGS));
}

void ToglContentText::render(int32_t Alayer, ToglMaterial* Amaterial) {
    ToglEngineInterface* engine = getOglEngine();
    ToglEnginePrimitiveTextInterface3D* primitive = engine ? engine->getPrimitiveText() : nullptr;
    if (!primitive)
        return;
    // Without a camera the ordinary 3D path is taken.
    if (engine->m_camera && engine->m_camera->getTyp() == CAMERA_HEIGHTPLAN)
        renderHeightPlan(*primitive, Alayer, Amaterial);
    else
        render3D(*primitive, Alayer, Amaterial);
}

// Works out where and how the text runs, sets the primitive up for it and draws. The engine is
// used without a test, because render only gets here with one.
void ToglContentText::render3D(ToglEnginePrimitiveTextInterface3D& Aprimitive, int32_t Alayer,
                               ToglMaterial* Amaterial) {
    ToglEngineInterface* engine = getOglEngine();
    // A cull distance of 0 switches culling off. The distance is taken from the first position,
    // also for a two-point text. A culled text returns before takeActualSize and so keeps its last
    // size.
    if (m_cullAtDistance > EPS && engine->m_camera &&
        engine->m_camera->getDistance(m_positionA) > m_cullAtDistance)
        return;
    const double size = getTextSize();
    // Has to come before width() is asked for below, since the length of a direction run depends
    // on this text.
    Aprimitive.setText(m_text);
    const TFloat3d q = offsetPoint(m_positionA);
    const bool twoPoint = isTwoPoint();
    const bool direction = isDirection();
    // The flag counts only for anchored texts, as the other two kinds take their direction from
    // points.
    const bool billboard = !twoPoint && !direction && (m_textflags & TEXT_FLAG_BILLBOARD) != 0;
    bool placed = true;
    if (twoPoint || direction) {
        TFloat3d p1 = q, p2 = offsetPoint(m_positionB);
        int32_t modeX = TEXT_X_START;
        if (twoPoint) {
            // With several line flags set, the end wins over the start, and the centre is what
            // remains.
            modeX = (m_textflags & TEXT_FLAG_LINE_END)     ? TEXT_X_END
                    : (m_textflags & TEXT_FLAG_LINE_START) ? TEXT_X_START
                                                           : TEXT_X_CENTER;
        } else {
            // The run is as long as the drawn text and stays level. With width 5, size 2 and angle
            // 0 it is 10 along x. For an anchor at x = 0, the DIR_START flag gives a text from 10
            // to 0, otherwise it goes from 0 to -10. Either way it runs against the angle, and the
            // anchor is one of its ends.
            const double length = Aprimitive.width() * size;
            const TFloat3d run{length * std::cos(m_alphaXY), length * std::sin(m_alphaXY), 0};
            if (m_textflags & TEXT_FLAG_DIR_START) {
                p1 = {q.x + run.x, q.y + run.y, q.z};
                p2 = q;
            } else {
                p2 = {q.x - run.x, q.y - run.y, q.z};
            }
        }
        // Below wins over shifted, and above is the default. The shift value is handed over in
        // each case.
        const int32_t modeY = (m_textflags & TEXT_FLAG_BELOW)     ? TEXT_Y_BELOW
                              : (m_textflags & TEXT_FLAG_SHIFTED) ? TEXT_Y_SHIFT
                                                                  : TEXT_Y_ABOVE;
        // A run without length gives no direction to lay the text along: it is not drawn,
        // rather than drawn with whatever matrix an earlier text left behind.
        placed = Aprimitive.setTextMatrix((m_textflags & TEXT_FLAG_READABLE) != 0, p1, p2, size, modeX, modeY,
                                          m_shift);
        // Draws one strip from the reference point to the start of the run and on along it, so the
        // leader also underlines the run. It is left out when the run has no length.
        if (placed && (m_textflags & TEXT_FLAG_LEADER)) {
            if (ToglEnginePrimitiveInterface3D* lines = engine->getPrimitive3D()) {
                lines->setLayer(Alayer);
                lines->setMaterial(Amaterial);
                lines->start(PRIMITIVE_LINE_STRIP);
                lines->add(m_reference);
                lines->add(p1);
                lines->add(p2);
                lines->finish();
            }
        }
    } else if (billboard) {
        // No angle is passed here, in contrast to the placed text in the next branch, which is
        // turned by m_alphaXY.
        Aprimitive.setTextMatrix(q, 0, size);
    } else {
        Aprimitive.setTextMatrix(q, 0, size, m_alphaXY);
    }
    if (placed) {
        // The sign of the depth differs because a billboard has its background on the other side
        // of the letters.
        Aprimitive.setBackgroundColor(m_backcolor, billboard ? BILLBOARD_DEPTH : PLACED_DEPTH);
        Aprimitive.setRectColor(m_rectcolor);
        Aprimitive.setMaterial(Amaterial);
        Aprimitive.dText(Alayer, (m_textflags & TEXT_FLAG_BACKGROUND) != 0,
                         (m_textflags & TEXT_FLAG_RECT) != 0);
    }
    // Reported even when nothing was placed, so that the bounds still learn the size for this
    // view.
    takeActualSize(size);
}

// Draws the label for the height plan camera, where flags, second position and angle have no
// effect on placement, and neither background nor frame is drawn.
void ToglContentText::renderHeightPlan(ToglEnginePrimitiveTextInterface3D& Aprimitive, int32_t Alayer,
                                       ToglMaterial* Amaterial) {
    const ToglEngineFrustum& frustum = getOglEngine()->m_frustum;
    const double size = getTextSize();
    Aprimitive.setText(m_text);
    const double sx = size * frustum.getScaleX();
    const double sy = size * frustum.getScaleY();
    // Moved to the anchor, scaled to the screen, the text's middle above the anchor.
    TMatrix matrix;
    // Only scale and translation are set below; the other entries must come from the identity.
    TMatrixHelper::ident(matrix);
    matrix[0] = static_cast<float>(sx);
    matrix[5] = static_cast<float>(sy);
    // Half the scaled width is taken off to centre the text: with sx = 1 and a width of 10 it
    // starts 5 to the left of the anchor.
    matrix[12] = static_cast<float>(m_positionA.x - sx * Aprimitive.width() / 2);
    matrix[13] = static_cast<float>(m_positionA.y + m_deltaZ * size * sy + sy * 1.5 * Aprimitive.height());
    matrix[14] = 0;
    Aprimitive.setMatrix(matrix);
    Aprimitive.setMaterial(Amaterial);
    Aprimitive.dText(Alayer, false, false);
    takeActualSize(size);
}

// The tolerance keeps the bounds valid while the size stands still; only a real change, such as a
// camera-sized text seen from elsewhere, makes calcBound measure again.
void ToglContentText::takeActualSize(double Asize) {
    if (std::fabs(m_actualSize - Asize) > EPS) {
        m_actualSize = Asize;
        m_invalid = true;
    }
}

// Copies through the setters, which also marks the bounds as outdated. A source that is not a text
// hands over only what the base class copies. The size last drawn is not taken over, since the
// copy gets its own when it is drawn.
void ToglContentText::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                             int32_t Amode) {
    ToglContentInterface::assign(Aobjects, Asource, AcopyId, Amode);
    const auto* source = dynamic_cast<const ToglContentText*>(Asource);
    if (!source)
        return;
    setFlags(source->m_textflags);
    setText(source->m_text);
    setPositionA(source->m_positionA);
    setPositionB(source->m_positionB);
    setReference(source->m_reference);
    setDeltaXY(source->m_deltaXY);
    setDeltaZ(source->m_deltaZ);
    setSize(source->m_size);
    setAlphaXY(source->m_alphaXY);
    setShift(source->m_shift);
    setTextcolor(source->m_textcolor);
    setBackcolor(source->m_backcolor);
    setRectcolor(source->m_rectcolor);
    setCullAtDistance(source->m_cullAtDistance);
}

std::unique_ptr<ToglContentInterface> ToglContentText::clone(ToglObjects* Aobjects, int32_t Amode,
                                                             bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentText::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                     TVireoContainer* Acontainer) {
    ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
    // The version is a character compared by its code, in the order Y, _, a, b, d. A stream of
    // version Z therefore has flags, angle and background colour but not the points that begin
    // with the underscore. Fields a stream lacks keep their current values.
    const uint8_t version = getSceneStreamVersion(Astream);
    Astream.readWideStr(m_text);
    m_positionA = readPoint(Astream, m_positionA);
    Astream.readDouble(m_deltaZ);
    Astream.readDouble(m_size);
    m_textcolor.loadFromStream(Astream);
    if (version >= 'Y') {
        Astream.readInt(m_textflags);
        Astream.readDouble(m_alphaXY);
        m_backcolor.loadFromStream(Astream);
    }
    if (version >= '_') {
        m_reference = readPoint(Astream, m_reference);
        m_positionB = readPoint(Astream, m_positionB);
    }
    if (version >= 'a')
        Astream.readDouble(m_shift);
    if (version >= 'b')
        m_rectcolor.loadFromStream(Astream);
    if (version >= 'd')
        Astream.readDouble(m_cullAtDistance);
    // The fields were read directly, past the setters, so the bounds have to be marked here.
    m_invalid = true;
}

// Writes the complete newest layout without conditions, in exactly the order loadFromStream reads
// it. A new field has to go to the end and needs its own version test there, or older streams
// would be read out of step.
void ToglContentText::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                    TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    Astream.writeWideStr(m_text);
    writePoint(Astream, m_positionA);
    Astream.writeDouble(m_deltaZ);
    Astream.writeDouble(m_size);
    m_textcolor.writeToStream(Astream);
    Astream.writeInt(m_textflags);
    Astream.writeDouble(m_alphaXY);
    m_backcolor.writeToStream(Astream);
    writePoint(Astream, m_reference);
    writePoint(Astream, m_positionB);
    Astream.writeDouble(m_shift);
    m_rectcolor.writeToStream(Astream);
    Astream.writeDouble(m_cullAtDistance);
}

void ToglContentText::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::loadFromXML(Aobjects, Axmltag);
    // The element's own text comes first; the attribute is the way back for labels whose text was
    // lost because the element has children.
    setText(!Axmltag.m_plaintext.empty() ? Axmltag.m_plaintext : Axmltag.getParam("text"));
    // The defaults here and below have to match what writeToXML leaves out, or a label would
    // change on its way through a file.
    setFlags(Axmltag.getParamInt("tag", TEXT_FLAGS_DEFAULT));
    setPositionA(Axmltag.getParamFloat3d("positiona", {0, 0, 0}));
    setPositionB(Axmltag.getParamFloat3d("positionb", {0, 0, 0}));
    setReference(Axmltag.getParamFloat3d("reference", {0, 0, 0}));
    setDeltaXY(Axmltag.getParamFloat2d("deltaxy", {0, 0}));
    setDeltaZ(Axmltag.getParamFloat("deltaz", 0));
    setAlphaXY(Axmltag.getParamFloat("alphaxy", 0));
    setShift(Axmltag.getParamFloat("shift", 0));
    setSize(Axmltag.getParamFloat("size", 1));
    loadColor(Axmltag, TEXTCOLOR_CHILD, m_textcolor);
    loadColor(Axmltag, BACKCOLOR_CHILD, m_backcolor);
    loadColor(Axmltag, RECTCOLOR_CHILD, m_rectcolor);
}

void ToglContentText::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::writeToXML(Aobjects, Axmltag);
    Axmltag.m_plaintext = m_text;
    // The document reader keeps no text of an element that has children, and the colours
    // always are children: the label goes into an attribute as well, so that it survives.
    if (!m_text.empty())
        Axmltag.setParam("text", m_text);
    // An absent tag attribute is read back as the default flags, so only other values need
    // writing.
    if (m_textflags != TEXT_FLAGS_DEFAULT)
        Axmltag.setParamInt("tag", m_textflags);
    Axmltag.setParamFloat3d("positiona", m_positionA);
    if (!isOrigin(m_positionB))
        Axmltag.setParamFloat3d("positionb", m_positionB);
    if (!isOrigin(m_reference))
        Axmltag.setParamFloat3d("reference", m_reference);
    // Both parts are written as soon as one differs from zero, because they share a single
    // attribute.
    if (std::fabs(m_deltaXY.x) >= EPS || std::fabs(m_deltaXY.y) >= EPS)
        Axmltag.setParamFloat2d("deltaxy", m_deltaXY);
    // These three have 0 as default on loading, so values within EPS of it are left out.
    const std::pair<const char*, double> optional[] = {
        {"deltaz", m_deltaZ}, {"alphaxy", m_alphaXY}, {"shift", m_shift}};
    for (const auto& [name, value] : optional) {
        if (std::fabs(value) > EPS)
            Axmltag.setParamFloat(name, value);
    }
    // The default size is 1, not 0, which is why it is not part of the table above.
    if (std::fabs(m_size - 1) > EPS)
        Axmltag.setParamFloat("size", m_size);
    saveColor(Axmltag, TEXTCOLOR_CHILD, m_textcolor);
    saveColor(Axmltag, BACKCOLOR_CHILD, m_backcolor);
    saveColor(Axmltag, RECTCOLOR_CHILD, m_rectcolor);
}

// Writes the label as DXF text. The file's text size is shared state, so it is set for this label
// and put back at the end for whatever is written next.
void ToglContentText::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams&, const TStyleFillParams&) {
    const double previous = Adxf.txtsize();
    Adxf.setTxtsize(Adxf.getDrawingSizeMM(getTextSize(), true));
    // Justification: 1 begins at the first point, 2 ends at the second, 3 centred; only a
    // text whose flags name nothing but one placement keeps its end.
    constexpr int32_t JUSTIFY_LEFT = 1, JUSTIFY_RIGHT = 2, JUSTIFY_CENTER = 3, JUSTIFY_BASELINE = 6;
    const TFloat2d a{m_positionA.x, m_positionA.y};
    if (isTwoPoint() || isDirection()) {
        // Compares the whole flag value rather than single bits: the start-of-line flag alone
        // gives left, but together with the below flag it gives centred.
        const int32_t justifyX =
            (m_textflags == TEXT_FLAG_DIR_END || m_textflags == TEXT_FLAG_LINE_START)   ? JUSTIFY_LEFT
            : (m_textflags == TEXT_FLAG_DIR_START || m_textflags == TEXT_FLAG_LINE_END) ? JUSTIFY_RIGHT
                                                                                        : JUSTIFY_CENTER;
        Adxf.text(a, TFloat2d{m_positionB.x, m_positionB.y}, m_text, justifyX, JUSTIFY_BASELINE, -1);
    } else {
        Adxf.text(a, m_text, JUSTIFY_CENTER, JUSTIFY_BASELINE, 0, -1);
    }
    Adxf.setTxtsize(previous);
}

// Adds a label to the contents, which take ownership of it. The plain pointer is fetched before
// the move, since content is empty afterwards.
ToglContentInterface* ToglContents::addText(const TFloat3d& Aposition, const std::string& Atext) {
    auto content = std::make_unique<ToglContentText>(Atext, Aposition);
    ToglContentInterface* added = content.get();
    addContent(std::move(content));
    return added;
}

} // namespace vx
