/*
 * Draws measured distances, heights, coordinates and areas into the scene, and copies and stores
 * the contents behind them. A common base keeps the colour and a bounding box that is worked out
 * on demand: calcBound asks the virtual getMeasuredBox, and m_invalid marks the result as stale. A
 * render builds a TDrawing from the current engine, gives up if that is not ready, and otherwise
 * draws the figure and then its text. The assign, stream and XML methods call their parent class
 * first and then handle their own fields. Stream records carry no field names, so reader and
 * writer must keep the same order.
 */
#include "scene/graph/UoglContentMeasurement.h"

#include <cmath>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "engine/MorvexBinding.h"
#include "engine/bimelements/UProjectInterface.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UEngineOutlineConversions.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

namespace vx {

// Every line names a class and its direct parent. The abstract ones only share code and are
// missing from the name table below, so no content is created from them by name.
VX_REGISTER_ABSTRACT_CLASS(ToglContentMeasurementInterface, ToglContentInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglContentMeasurement, ToglContentMeasurementInterface)
VX_REGISTER_CLASS(ToglContentMeasurement3d, ToglContentMeasurement)
VX_REGISTER_CLASS(ToglContentMeasurementProjection, ToglContentMeasurement)
VX_REGISTER_ABSTRACT_CLASS(ToglContentMeasurementVertex, ToglContentMeasurementInterface)
VX_REGISTER_CLASS(ToglContentMeasurementPointHeight, ToglContentMeasurementVertex)
VX_REGISTER_CLASS(ToglContentMeasurementPoint, ToglContentMeasurementVertex)
VX_REGISTER_CLASS(ToglContentMeasurementArea, ToglContentMeasurementInterface)

namespace {

// The entries are constructed during static initialisation, and that is their whole effect here,
// as no code below reads the table. A new concrete kind needs an entry to be found by its name.
const detail::TContentClassRegistrar kinds[] = {
    {"ToglContentMeasurement3d", ToglContentMeasurement3d::classInfo()},
    {"ToglContentMeasurementProjection", ToglContentMeasurementProjection::classInfo()},
    {"ToglContentMeasurementPointHeight", ToglContentMeasurementPointHeight::classInfo()},
    {"ToglContentMeasurementPoint", ToglContentMeasurementPoint::classInfo()},
    {"ToglContentMeasurementArea", ToglContentMeasurementArea::classInfo()},
};

// Lines drawn over everything else, one pixel wide.
constexpr uint16_t LINE_MATERIAL_FLAGS = 2048;
// The see-through fill of an area.
constexpr uint16_t FILL_MATERIAL_FLAGS = 2052;
// Unlit colours of the coordinate label.
constexpr uint16_t LABEL_COLOR_FLAGS = 384;
// Height and coordinate labels share one layer drawn last, above the model.
constexpr int32_t LABEL_LAYER = 9999;
// A horizontal distance shorter than this gets no label; a distance in space gets its own
// label only when it differs from the horizontal one by more than EPS.
constexpr double MIN_LABELLED_DISTANCE = 0.001;

// What every drawing of a measurement needs of the current engine; empty without one or
// without a drawing context.
struct TDrawing {
    // The null defaults matter: the constructor returns early without an engine, and ready() then
    // reports false because primitive and text were never set.
    ToglEngineInterface* engine = nullptr;
    ToglEnginePrimitiveInterface3D* primitive = nullptr;
    ToglEnginePrimitiveTextInterface3D* text = nullptr;
    ToglMaterial* line = nullptr;

    // The material is fetched anew for every drawing, so a changed colour shows at the next render
    // without further notice.
    explicit TDrawing(const ToglColor& Acolor) {
        engine = getOglEngine();
        if (!engine)
            return;
        primitive = engine->getPrimitive3D();
        text = engine->getPrimitiveText();
        line = engine->getColorMaterial(Acolor, LINE_MATERIAL_FLAGS, 1.0f);
    }
    bool ready() const { return primitive && text; }
    // Draws the text that was set last, so setText and the text matrix must come before it. The
    // label takes the line material and with it the colour of the measurement.
    void drawText(int32_t Alayer) {
        text->setMaterial(line);
        text->dText(Alayer, false, false);
    }
};

// Callers choose the digits: two for distances, three for heights.
std::string metres(double Avalue, int Adigits) {
    return floatToStr(Avalue, Adigits) + " m";
}

TFloat3d middle(const TFloat3d& Aa, const TFloat3d& Ab) {
    return {(Aa.x + Ab.x) / 2, (Aa.y + Ab.y) / 2, (Aa.z + Ab.z) / 2};
}

double distance3d(const TFloat3d& Aa, const TFloat3d& Ab) {
    return std::sqrt((Ab.x - Aa.x) * (Ab.x - Aa.x) + (Ab.y - Aa.y) * (Ab.y - Aa.y) +
                     (Ab.z - Aa.z) * (Ab.z - Aa.z));
}

// The order x, y, z is the one readPoint expects.
void writePoint(TDataStreamInterface& Astream, const TFloat3d& Apoint) {
    Astream.writeDouble(Apoint.x);
    Astream.writeDouble(Apoint.y);
    Astream.writeDouble(Apoint.z);
}

void readPoint(TDataStreamInterface& Astream, TFloat3d& point) {
    Astream.readDouble(point.x);
    Astream.readDouble(point.y);
    Astream.readDouble(point.z);
}

// Both points as markers joined by a line; answers the text size at their middle.
double drawPointsAndLine(TDrawing& Adrawing, int32_t Alayer, const ToglColor& Acolor, const TFloat3d& Aa,
                         const TFloat3d& Ab) {
    ToglEnginePrimitiveInterface3D& p = *Adrawing.primitive;
    p.setLayer(Alayer);
    p.setPointMaterial(Acolor, 1);
    p.start(PRIMITIVE_POINTS);
    p.addPoint(Aa, 8);
    p.addPoint(Ab, 8);
    p.finish();
    // The markers used a point material, so the line material has to be set before the strip
    // starts.
    p.setMaterial(Adrawing.line);
    p.start(PRIMITIVE_LINE_STRIP);
    p.add(Aa);
    p.add(Ab);
    p.finish();
    // The size is asked for at the middle because that is where the distance labels are centred.
    return Adrawing.engine->getTextSize(middle(Aa, Ab));
}

} // namespace

// --- common ------------------------------------------------------------------------------

ToglContentMeasurementInterface::ToglContentMeasurementInterface() {
    m_color.white(1);
    // Gives the box defined values until the first calcBound replaces them.
    m_boundbox.zero();
}

// The pointer leads to the member itself: the content keeps ownership, and a later recalculation
// changes what the caller sees through it.
TBBox3d* ToglContentMeasurementInterface::getBoundBox() {
    calcBound();
    return &m_boundbox;
}

TBoundingSphere* ToglContentMeasurementInterface::getBoundSphere() {
    calcBound();
    return &m_boundsphere;
}

// Works only when the mark is set, so repeated queries cost nothing. Whatever changes a measured
// point must set m_invalid, or the old box and sphere stay in use.
void ToglContentMeasurementInterface::calcBound() {
    if (!m_invalid)
        return;
    getMeasuredBox(m_boundbox);
    // The sphere is derived from the box and so has to follow it.
    m_boundsphere.init(m_boundbox);
    m_invalid = false;
}

void ToglContentMeasurementInterface::assign(ToglObjects* Aobjects, ToglContentInterface* Asource,
                                             bool AcopyId, int32_t Amode) {
    ToglContentInterface::assign(Aobjects, Asource, AcopyId, Amode);
    // The cast gives null for a null source or one that is no measurement; then the colour stays
    // as it was.
    if (auto* source = dynamic_cast<ToglContentMeasurementInterface*>(Asource))
        m_color = source->m_color;
}

// Colour has no influence on the bounds, so the box stays valid.
void ToglContentMeasurementInterface::setRecolor(ToglObjects* /*Aobjects*/, const ToglColor& Acolor) {
    m_color = Acolor;
}

void ToglContentMeasurementInterface::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                     TVireoContainer* Acontainer) {
    ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
    m_color.loadFromStream(Astream);
    // Set before the derived loaders have read their points. They assign their members directly
    // and rely on this mark, so no bounds may be asked for until the whole record is read.
    m_invalid = true;
}

void ToglContentMeasurementInterface::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                    TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    m_color.writeToStream(Astream);
}

void ToglContentMeasurementInterface::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::loadFromXML(Aobjects, Axmltag);
    m_color.load(Axmltag, 0.0f);
    // As with streams, this covers the points that derived classes read afterwards.
    m_invalid = true;
}

void ToglContentMeasurementInterface::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::writeToXML(Aobjects, Axmltag);
    m_color.save(Axmltag, 0.0f);
}

// --- two points --------------------------------------------------------------------------

ToglContentMeasurement::ToglContentMeasurement(const TFloat3d& AvertexA, const TFloat3d& AvertexB,
                                               bool Ashow3d)
    : m_vertexA(AvertexA), m_vertexB(AvertexB), m_show3d(Ashow3d) {}

// Code that moves a point after loading should come through the setters, because they also mark
// the bounds as stale.
void ToglContentMeasurement::setVertexA(const TFloat3d& Avertex) {
    m_vertexA = Avertex;
    m_invalid = true;
}

void ToglContentMeasurement::setVertexB(const TFloat3d& Avertex) {
    m_vertexB = Avertex;
    m_invalid = true;
}

void ToglContentMeasurement::getMeasuredBox(TBBox3d& box) {
    // The box starts as the single point A and grows to take in B, so their order does not matter.
    // A (3, 0, 1) and B (1, 2, 5) give the box from (1, 0, 1) to (3, 2, 5).
    box.init(m_vertexA);
    box.add(m_vertexB);
}

void ToglContentMeasurement::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                    int32_t Amode) {
    ToglContentMeasurementInterface::assign(Aobjects, Asource, AcopyId, Amode);
    if (auto* source = dynamic_cast<ToglContentMeasurement*>(Asource)) {
        // The setters are used here because assign, unlike the loaders, has no parent call that
        // marks the bounds as stale.
        setVertexA(source->m_vertexA);
        setVertexB(source->m_vertexB);
        m_show3d = source->m_show3d;
    }
}

void ToglContentMeasurement::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                            TVireoContainer* Acontainer) {
    ToglContentMeasurementInterface::loadFromStream(Aobjects, Astream, Acontainer);
    readPoint(Astream, m_vertexA);
    readPoint(Astream, m_vertexB);
    // The record is the common part, A, B and then this switch, in the order writeToStream puts
    // them.
    Astream.readBool(m_show3d);
}

void ToglContentMeasurement::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                           TVireoContainer* Acontainer) {
    ToglContentMeasurementInterface::writeToStream(Aobjects, Astream, Acontainer);
    writePoint(Astream, m_vertexA);
    writePoint(Astream, m_vertexB);
    Astream.writeBool(m_show3d);
}

void ToglContentMeasurement::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurementInterface::loadFromXML(Aobjects, Axmltag);
    m_vertexA = Axmltag.getParamFloat3d("vertexa");
    m_vertexB = Axmltag.getParamFloat3d("vertexb");
    // The default of true matches writeToXML, which writes the attribute only when the switch is
    // off.
    m_show3d = Axmltag.getParamBool("show3d", true);
}

void ToglContentMeasurement::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurementInterface::writeToXML(Aobjects, Axmltag);
    Axmltag.setParamFloat3d("vertexa", m_vertexA);
    Axmltag.setParamFloat3d("vertexb", m_vertexB);
    if (!m_show3d)
        Axmltag.setParamBool("show3d", false);
}

// --- distance ----------------------------------------------------------------------------

void ToglContentMeasurement3d::render(int32_t Alayer) {
    TDrawing drawing(m_color);
    if (!drawing.ready())
        return;
    const double size = drawPointsAndLine(drawing, Alayer, m_color, m_vertexA, m_vertexB);
    // The plan distance stands above the line; a differing distance in space takes the
    // next level below it, or the first when the plan distance has no label.
    int32_t level = 0;
    // The level rises before it is used, so the first label drawn stands on level 1 whichever
    // distance it shows. When the engine cannot build a text matrix the label is skipped.
    const auto label = [&](double Avalue) {
        ++level;
        drawing.text->setText(metres(Avalue, 2));
        // Readable from either side: the run from A to B turns round when it would read
        // upside down.
        if (drawing.text->setTextMatrixAutoOrientated(m_vertexB, m_vertexA, size, TEXT_X_CENTER, TEXT_Y_SHIFT,
                                                      ToglEnginePrimitiveTextInterface::getLevelShift(level)))
            drawing.drawText(Alayer);
    };
    // The plan distance leaves out z. From (0, 0, 0) to (3, 4, 12) it is 5 and the distance in
    // space is 13, so both are drawn, on levels 1 and 2.
    const double horizontal = std::hypot(m_vertexB.x - m_vertexA.x, m_vertexB.y - m_vertexA.y);
    if (horizontal > MIN_LABELLED_DISTANCE)
        label(horizontal);
    const double spatial = distance3d(m_vertexA, m_vertexB);
    // A level run has equal distances and gets one label. A vertical run of 3 has a plan distance
    // of 0, so only the 3 is shown, on level 1.
    if (m_show3d && std::fabs(spatial - horizontal) > EPS)
        label(spatial);
}

std::unique_ptr<ToglContentInterface> ToglContentMeasurement3d::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                      bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

// --- distance with station ---------------------------------------------------------------

ToglContentMeasurementProjection::ToglContentMeasurementProjection(const TFloat3d& AvertexA,
                                                                   const TFloat3d& AvertexB,
                                                                   const TInternExternStation& Astation,
                                                                   double At)
    : ToglContentMeasurement(AvertexA, AvertexB, false), m_station(Astation), m_t(At) {}

// Labels the run with the station on level 1 and the stored m_t on level 2. The second value is
// not worked out from the drawn points, so moving a vertex leaves it unchanged.
void ToglContentMeasurementProjection::render(int32_t Alayer) {
    TDrawing drawing(m_color);
    if (!drawing.ready())
        return;
    const double size = drawPointsAndLine(drawing, Alayer, m_color, m_vertexA, m_vertexB);
    // Points that coincide give the text no direction. The markers are already drawn by now, only
    // the labels are left out.
    if (distance3d(m_vertexA, m_vertexB) <= EPS)
        return;
    const std::string labels[] = {m_station.getText(), metres(m_t, 2)};
    // Levels count from 1 and the array from 0, so level 1 takes labels[0].
    for (int32_t level = 1; level <= 2; ++level) {
        drawing.text->setText(labels[level - 1]);
        if (drawing.text->setTextMatrix(m_vertexB, m_vertexA, size, TEXT_X_CENTER, TEXT_Y_SHIFT,
                                        ToglEnginePrimitiveTextInterface::getLevelShift(level)))
            drawing.drawText(Alayer);
    }
}

void ToglContentMeasurementProjection::assign(ToglObjects* Aobjects, ToglContentInterface* Asource,
                                              bool AcopyId, int32_t Amode) {
    ToglContentMeasurement::assign(Aobjects, Asource, AcopyId, Amode);
    // A source that is another two-point measurement passes on its points but leaves station and
    // m_t alone.
    if (auto* source = dynamic_cast<ToglContentMeasurementProjection*>(Asource)) {
        m_station = source->m_station;
        m_t = source->m_t;
    }
}

std::unique_ptr<ToglContentInterface> ToglContentMeasurementProjection::clone(ToglObjects* Aobjects,
                                                                              int32_t Amode, bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentMeasurementProjection::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                      TVireoContainer* Acontainer) {
    // The parent reads the points and the switch first; station and then m_t follow, just as they
    // were written.
    ToglContentMeasurement::loadFromStream(Aobjects, Astream, Acontainer);
    m_station.loadFromStream(Astream);
    Astream.readDouble(m_t);
}

void ToglContentMeasurementProjection::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                     TVireoContainer* Acontainer) {
    ToglContentMeasurement::writeToStream(Aobjects, Astream, Acontainer);
    m_station.writeToStream(Astream);
    Astream.writeDouble(m_t);
}

void ToglContentMeasurementProjection::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurement::loadFromXML(Aobjects, Axmltag);
    m_station.load(Axmltag);
    // A tag without the attribute gives 0.
    m_t = Axmltag.getParamFloat("t", 0);
}

void ToglContentMeasurementProjection::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurement::writeToXML(Aobjects, Axmltag);
    m_station.save(Axmltag);
    Axmltag.setParamFloat("t", m_t);
}

// --- one point ---------------------------------------------------------------------------

void ToglContentMeasurementVertex::setVertex(const TFloat3d& Avertex) {
    m_vertex = Avertex;
    m_invalid = true;
}

void ToglContentMeasurementVertex::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                          int32_t Amode) {
    ToglContentMeasurementInterface::assign(Aobjects, Asource, AcopyId, Amode);
    // Goes through setVertex so that the bounds are marked stale along with the copy.
    if (auto* source = dynamic_cast<ToglContentMeasurementVertex*>(Asource))
        setVertex(source->m_vertex);
}

void ToglContentMeasurementVertex::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                  TVireoContainer* Acontainer) {
    ToglContentMeasurementInterface::loadFromStream(Aobjects, Astream, Acontainer);
    // Assigned without setVertex, since the common loader has just marked the bounds as stale.
    readPoint(Astream, m_vertex);
}

void ToglContentMeasurementVertex::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                 TVireoContainer* Acontainer) {
    ToglContentMeasurementInterface::writeToStream(Aobjects, Astream, Acontainer);
    writePoint(Astream, m_vertex);
}

void ToglContentMeasurementVertex::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurementInterface::loadFromXML(Aobjects, Axmltag);
    m_vertex = Axmltag.getParamFloat3d("vertex");
}

void ToglContentMeasurementVertex::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurementInterface::writeToXML(Aobjects, Axmltag);
    Axmltag.setParamFloat3d("vertex", m_vertex);
}

// --- height of a point -------------------------------------------------------------------

void ToglContentMeasurementPointHeight::render(int32_t Alayer) {
    TDrawing drawing(m_color);
    if (!drawing.ready())
        return;
    const double size = drawing.engine->getTextSize(m_vertex);
    ToglEnginePrimitiveInterface3D& p = *drawing.primitive;
    p.setLayer(Alayer);
    p.setMaterial(drawing.line);
    // A flat triangle with its tip on the point, 3 units wide and 0.5 high in plan. For the point
    // (10, 20, 5) the other corners are (8.5, 20.5, 5) and (11.5, 20.5, 5). These are fixed model
    // units, whereas the text follows the size the engine gives.
    p.start(PRIMITIVE_TRIANGLES);
    p.add(m_vertex.x - 1.5, m_vertex.y + 0.5, m_vertex.z);
    p.add(m_vertex);
    p.add(m_vertex.x + 1.5, m_vertex.y + 0.5, m_vertex.z);
    p.finish();
    drawing.text->setText(metres(m_vertex.z, 3));
    drawing.text->setTextMatrix(m_vertex, 0.3 * size, size, 0.0);
    // Only the text goes to the label layer; the triangle stays in the layer the caller asked for.
    drawing.drawText(LABEL_LAYER);
}

std::unique_ptr<ToglContentInterface> ToglContentMeasurementPointHeight::clone(ToglObjects* Aobjects,
                                                                               int32_t Amode, bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

// --- coordinates of a point --------------------------------------------------------------

std::string ToglContentMeasurementPoint::getLabel() const {
    // The stored point is relative to the model, so the model vector is added for display only: x
    // = 2.5 with a vector of x = 1000 is shown as 1002.5.
    const TFloat3d& zero = TProjectInterface::getModelVector();
    return "X: " + floatToStr(m_vertex.x + zero.x, 2) + "#Y: " + floatToStr(m_vertex.y + zero.y, 2) +
           "#Z: " + floatToStr(m_vertex.z + zero.z, 2) + "m";
}

// The caller's layer is ignored, as both the leader and the label belong to the label layer.
void ToglContentMeasurementPoint::render(int32_t /*Alayer*/) {
    TDrawing drawing(m_color);
    if (!drawing.ready())
        return;
    const double size = drawing.engine->getTextSize(m_vertex);
    ToglEnginePrimitiveInterface3D& p = *drawing.primitive;
    ToglEnginePrimitiveTextInterface3D& text = *drawing.text;
    p.setLayer(LABEL_LAYER);
    text.setText(getLabel());
    // Must come before the leader is drawn, because the leader's start is taken from the matrix
    // built here.
    text.setTextMatrix(m_vertex, 15, size);
    // The leader starts a little outside the lower left corner of the label's box.
    const TMatrix& m = text.matrix();
    // Elements 12 to 14 of the matrix are its origin, and 0, 4 and 8 begin its three axes. With
    // unit axes and the origin (10, 20, 5) the start is (9.65, 19.65, 4.85); longer axes push it
    // out in proportion. The loop indexes from the address of x, so x, y and z must lie next to
    // each other in TFloat3d.
    TFloat3d start;
    for (int i = 0; i < 3; ++i)
        (&start.x)[i] = m[12 + i] - 0.35 * m[i] - 0.35 * m[4 + i] - 0.15 * m[8 + i];
    // The colours are fixed: a red leader, and white text on half-transparent black. m_color
    // therefore has no part in what this kind draws.
    p.setColor(ToglColor{1, 0, 0, 1}, LABEL_COLOR_FLAGS);
    p.start(PRIMITIVE_LINES);
    p.add(start);
    p.add(m_vertex);
    p.finish();
    text.setBackgroundColor(ToglColor{0, 0, 0, 0.5f}, -0.15);
    text.setColor(0xFFFFFF, true, LABEL_COLOR_FLAGS);
    text.dText(LABEL_LAYER, true, false);
}

std::unique_ptr<ToglContentInterface> ToglContentMeasurementPoint::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                         bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

// --- area --------------------------------------------------------------------------------

ToglContentMeasurementArea::ToglContentMeasurementArea() = default;

// Takes ownership of the outline, which may be null; the methods below ask hasPoints before they
// use it.
ToglContentMeasurementArea::ToglContentMeasurementArea(std::unique_ptr<TDBOutlineAbstract> Aoutline)
    : m_outline(std::move(Aoutline)) {}

// Defined here, where the outline headers are included, because unique_ptr needs the complete
// outline type to delete it.
ToglContentMeasurementArea::~ToglContentMeasurementArea() = default;

// The former outline is destroyed, so pointers to it must not be kept across this call. Passing
// null leaves an area without points.
void ToglContentMeasurementArea::setOutline(std::unique_ptr<TDBOutlineAbstract> Aoutline) {
    m_outline = std::move(Aoutline);
    m_invalid = true;
}

// False for a missing outline as well as for an empty one, so a true answer also means that
// m_outline may be dereferenced.
bool ToglContentMeasurementArea::hasPoints() const {
    return m_outline && m_outline->hasData();
}

void ToglContentMeasurementArea::getMeasuredBox(TBBox3d& box) {
    if (!hasPoints()) {
        // Without points the box is set explicitly, so that no bounds of an earlier outline
        // remain.
        box.zero();
        return;
    }
    // Only 3-D outlines store heights; a plan outline's records end after x and y.
    const auto* outline3d = dynamic_cast<const TDBOutline3dAbstract*>(m_outline.get());
    // Outline items count from 1, so the loop includes count() itself.
    for (int32_t i = 1; i <= m_outline->count(); ++i) {
        TFloat3d point;
        if (outline3d) {
            point = outline3d->item3d(i);
        } else {
            const TFloat2d& plan = m_outline->item2d(i);
            point = {plan.x, plan.y, 0};
        }
        // The first point replaces whatever the box held. Adding it to a zero box instead would
        // pull in the origin: points (5, 5) and (8, 9) would then start at 0 and not at 5.
        if (i == 1)
            box.init(point);
        else
            box.add(point);
    }
}

void ToglContentMeasurementArea::render(int32_t /*Alayer*/) {
    TDrawing drawing(m_color);
    if (!drawing.ready() || !hasPoints())
        return;
    const std::unique_ptr<TPolygon3D> polygon = toPolygon3D(*m_outline);
    // An outline that cannot be turned into a polygon is not drawn at all.
    if (!polygon)
        return;
    // Works on a copy, so the quarter opacity applies to the fill and m_color keeps its own alpha
    // for the border and the text.
    ToglColor fill = m_color;
    fill.a = 0.25f;
    drawing.engine->dPolygon(LABEL_LAYER, *polygon,
                             drawing.engine->getTextMaterial(fill, FILL_MATERIAL_FLAGS));
    // Drawn after the fill in the same layer, as the border should not be covered by it.
    drawing.engine->dPolyline(LABEL_LAYER, *polygon, drawing.line);
    const TFloat3d centre = polygon3DCenter(*polygon);
    const double size = drawing.engine->getTextSize(centre);
    // The signed area depends on the direction in which the points run, so its absolute value is
    // shown: a 4 by 3 rectangle gives 12 either way round. It is measured in the XY plane, so a
    // sloping area counts with its plan projection.
    drawing.text->setText(floatToStr(std::fabs(polygon3DSignedAreaXY(*polygon)), 3) + " m\u00b2");
    drawing.text->setTextMatrix(centre, 0.3 * size, size, 0.0);
    drawing.drawText(LABEL_LAYER);
}

void ToglContentMeasurementArea::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                        int32_t Amode) {
    ToglContentMeasurementInterface::assign(Aobjects, Asource, AcopyId, Amode);
    auto* source = dynamic_cast<ToglContentMeasurementArea*>(Asource);
    if (!source || !source->hasPoints())
        return;
    // The outline is copied in depth: a new one of the same class is created by name and then
    // filled. Both contents own their points, and either can change or die without touching the
    // other.
    std::unique_ptr<TDBOutlineAbstract> copy =
        TDBOutlines::createOutlineFromType(source->m_outline->className());
    if (!copy)
        return;
    copy->copyFrom(*source->m_outline);
    // The finished copy is put in place through setOutline, which also marks the bounds as stale.
    setOutline(std::move(copy));
}

std::unique_ptr<ToglContentInterface> ToglContentMeasurementArea::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                        bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentMeasurementArea::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                TVireoContainer* Acontainer) {
    ToglContentMeasurementInterface::loadFromStream(Aobjects, Astream, Acontainer);
    uint8_t present = 0;
    Astream.readByte(present);
    // A zero byte ends the record, and an outline from before the load is dropped. Any other value
    // means that outline data follows.
    if (present == 0) {
        m_outline.reset();
        return;
    }
    m_outline = TDBOutlines::loadOutlineFromStream(Astream);
    // An outline of a kind this program cannot make leaves its points unread.
    if (!m_outline && Astream.error() == 0)
        Astream.setError(RESULT_READ_SHORT);
}

void ToglContentMeasurementArea::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                               TVireoContainer* Acontainer) {
    ToglContentMeasurementInterface::writeToStream(Aobjects, Astream, Acontainer);
    // An outline without points is stored as absent, so it comes back as a null outline and not as
    // an empty one.
    const bool present = hasPoints();
    Astream.writeByte(present ? 0xFF : 0);
    if (present)
        TDBOutlines::writeOutlineToStream(*m_outline, Astream);
}

void ToglContentMeasurementArea::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurementInterface::loadFromXML(Aobjects, Axmltag);
    // The type name is needed first, as it decides which class is created to read the points.
    std::unique_ptr<TDBOutlineAbstract> outline =
        TDBOutlines::createOutlineFromType(Axmltag.getParam("oltype"));
    if (!outline)
        return;
    // The points are read before the new outline replaces the old one. The bounds were already
    // marked stale by the common loader.
    outline->load(Axmltag);
    m_outline = std::move(outline);
}

void ToglContentMeasurementArea::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentMeasurementInterface::writeToXML(Aobjects, Axmltag);
    if (!hasPoints())
        return;
    // Stored beside the points because loadFromXML cannot create the outline without it. An area
    // without points writes neither.
    Axmltag.setParam("oltype", m_outline->className());
    m_outline->save(Axmltag);
}

} // namespace vx
