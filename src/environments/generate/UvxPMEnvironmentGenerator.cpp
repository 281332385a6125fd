/*
 * Walks a group of environments from the last child to the first and paints each active one into
 * separate border, fill and line surfaces, which are then laid onto a destination. The abstract
 * class fixes the sequence: setEnvironment, setStyle, then for each polygon setPolygon, makePoints
 * and painting, and at the end finish. Its two subclasses supply clipping, the conversion to
 * pixels and the final composition, one for a map canvas and one for a bitmap. The steps hand data
 * on through members, chiefly m_environment, m_drawPoly, m_drawPoints and the clear flags, so
 * their order matters.
 */
#include "environments/generate/UvxPMEnvironmentGenerator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/UBitmapMemory.h"
#include "core/UTrustee.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMProject.h"
#include "ui/canvas/UCanvas.h"

namespace vx {

namespace {

// Rounding to the nearest integer, ties to even.
int32_t roundEven(double Avalue) {
    // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
    // The value must fit int32_t before the cast, so callers limit it first, by clamping or by
    // clipping the polygon.
    return static_cast<int32_t>(std::nearbyint(Avalue));
}

// Styles 5 and 6 share one pen. Anything outside 1 to 6 gives the clear pen, which draws no
// stroke.
TPenStyle penStyleOf(int32_t Astyle) {
    switch (Astyle) {
    case 1:
        return TPenStyle::psSolid;
    case 2:
        return TPenStyle::psDash;
    case 3:
        return TPenStyle::psDot;
    case 4:
        return TPenStyle::psDashDot;
    case 5:
    case 6:
        return TPenStyle::psDashDotDot;
    default:
        return TPenStyle::psClear;
    }
}

// Only the Qt-like hatch kinds exist here, so 9 falls back to the horizontal hatch of 2 and 8 to
// the cross of 4. Values outside 1 to 9 paint nothing.
TBrushStyle brushStyleOf(int32_t Astyle) {
    switch (Astyle) {
    case 1:
        return TBrushStyle::bsSolid;
    case 2:
    case 9:
        return TBrushStyle::bsHorizontal;
    case 3:
        return TBrushStyle::bsVertical;
    case 4:
    case 8:
        return TBrushStyle::bsCross;
    case 5:
        return TBrushStyle::bsBDiagonal;
    case 6:
        return TBrushStyle::bsFDiagonal;
    case 7:
        return TBrushStyle::bsDiagCross;
    default:
        return TBrushStyle::bsClear;
    }
}

// Each of red, green and blue times 85 div 100.
TColor scaleColor(TColor Acolor) {
    // Integer division truncates: a channel of 255 becomes 21675 / 100 = 216.
    return rgbColor(getRValue(Acolor) * 85 / 100, getGValue(Acolor) * 85 / 100, getBValue(Acolor) * 85 / 100);
}

TFloat2d plus(const TFloat2d& Aa, const TFloat2d& Ab) {
    return makeFloat2d(Aa.x + Ab.x, Aa.y + Ab.y);
}

TFloat2d minus(const TFloat2d& Aa, const TFloat2d& Ab) {
    return makeFloat2d(Aa.x - Ab.x, Aa.y - Ab.y);
}

// Boxes overlap unless one lies strictly beyond a side of the other: touching counts.
bool boxesOverlap(const TFloat2d& AminA, const TFloat2d& AmaxA, const TFloat2d& AminB,
                  const TFloat2d& AmaxB) {
    // The strict comparisons make x ranges 0 to 10 and 10 to 20 overlap, so a polygon that only
    // touches the edge is still drawn.
    return !(AmaxA.x < AminB.x || AminA.x > AmaxB.x || AmaxA.y < AminB.y || AminA.y > AmaxB.y);
}

// Releases the environment's read lock and forgets it when the drawing of it ends.
class TEnvironmentScope {
public:
    // Holds a reference to the generator's own pointer, so the destructor can both release the
    // lock and clear the member. The lock must already have been taken, by setEnvironment.
    explicit TEnvironmentScope(TvxPMEnvironmentAbstract*& Aenvironment) : m_environment(Aenvironment) {}
    ~TEnvironmentScope() {
        if (m_environment)
            m_environment->doneRead();
        m_environment = nullptr;
    }
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    TvxPMEnvironmentAbstract*& m_environment;
};

} // namespace

TvxPMEnvironmentGeneratorAbstract::TvxPMEnvironmentGeneratorAbstract(
    TStyleGeneratorBufferInterface* AbufferBorder, TStyleGeneratorBufferInterface* AbufferFill,
    TStyleGeneratorBufferInterface* AbufferLine)
    : m_bufferBorder(AbufferBorder), m_bufferFill(AbufferFill), m_bufferLine(AbufferLine) {}

TvxPMEnvironmentGeneratorAbstract::~TvxPMEnvironmentGeneratorAbstract() = default;

// An owned outline takes precedence over Apoly, and the previous clipped copy is destroyed here.
// If both are null, as when a cut leaves nothing, m_drawPoly becomes null and setPolygon reports
// the polygon as skipped.
void TvxPMEnvironmentGeneratorAbstract::setDrawPoly(const TDBOutlineAbstract* Apoly,
                                                    std::unique_ptr<TDBOutlineAbstract> Aown) {
    m_ownDrawPoly = std::move(Aown);
    m_drawPoly = m_ownDrawPoly ? m_ownDrawPoly.get() : Apoly;
}

void TvxPMEnvironmentGeneratorAbstract::render(TvxPMEnvironmentGroupAbstract& Agroup) {
    // The lock comes before getActive and stays held while the children, nested groups included,
    // are drawn. An inactive group hides its whole subtree.
    TReadGuard<TvxPMEnvironmentGroupAbstract> guard(Agroup);
    if (!Agroup.getActive())
        return;
    // Children are numbered from 1. Counting down paints child 1 last, over the others.
    for (int32_t i = Agroup.getEnvironmentCount(); i >= 1; --i) {
        TvxPMEnvironmentInterface* child = Agroup.getEnvironment(i);
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child))
            render(*group);
        else if (auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(child))
            renderEnvironment(*environment);
    }
}

void TvxPMEnvironmentGeneratorAbstract::renderEnvironment(TvxPMEnvironmentAbstract& Aenvironment) {
    // Lock first, scope second: from here on every early return releases the environment through
    // the scope.
    setEnvironment(&Aenvironment);
    TEnvironmentScope scope(m_environment);
    // setStyle stands last because it resets the surfaces, which is wasted work for an inactive or
    // empty environment. Returning here also skips finish.
    if (!Aenvironment.getActive() || Aenvironment.getPolygonCount() < 1 || !setStyle())
        return;
    const TDBShapes& shapes = Aenvironment.getShapes();
    int32_t first = 1;
    while (first <= shapes.maxind()) {
        // Neighbouring entries with the same shape id form one shape: ids 5, 5, 7 give the ranges
        // [1, 3) and [3, 4). Equal ids that are not adjacent count as separate shapes.
        int32_t end = first + 1;
        while (end <= shapes.maxind() && shapes.getShapeId(end) == shapes.getShapeId(first))
            ++end;
        // Outer areas go first, then the holes over them; in the other order the area would cover
        // its own holes. Going shape by shape also lets a later shape paint inside a hole of an
        // earlier one.
        drawShape(first, end, false);
        drawShape(first, end, true);
        first = end;
    }
    finish();
}

void TvxPMEnvironmentGeneratorAbstract::drawShape(int32_t Afirst, int32_t Aend, bool Aholes) {
    const TDBShapes& shapes = m_environment->getShapes();
    for (int32_t i = Afirst; i < Aend; ++i) {
        const TDBPolygonAbstract* polygon = m_environment->getPolygonId(shapes.getPolyId(i));
        // setPolygon is tried last, so only polygons of the wanted kind are clipped. It must
        // succeed before makePoints, which reads the m_drawPoly it sets.
        if (!polygon || polygon->isHole() != Aholes || !setPolygon(*polygon))
            continue;
        makePoints();
        if (polygon->isArea()) {
            if (m_fillstyle > 0) {
                if (Aholes)
                    m_bufferFill->setFillHole();
                else
                    setFillStyle(*polygon);
                m_bufferFill->paint(m_drawPoints);
                // Tells finish that this surface holds something; surfaces still marked clear are
                // not composed.
                m_clearFill = false;
            }
            if (m_borderstyle > 0) {
                // Holes get their border too. The style setters receive the original polygon, not
                // the clipped copy, because the painter subclass looks it up by its address.
                setBorderStyle(*polygon);
                m_bufferBorder->paint(m_drawPoints);
                m_clearBorder = false;
            }
        } else {
            // Each line is drawn twice: a wider stroke in the back colour, then a narrower one on
            // top, which leaves the back colour visible as an edge on both sides.
            setLineStyle(*polygon, true);
            m_bufferLine->lines(m_drawPoints, m_drawPointFlags);
            setLineStyle(*polygon, false);
            m_bufferLine->lines(m_drawPoints, m_drawPointFlags);
            m_clearLine = false;
        }
    }
}

void TvxPMEnvironmentGeneratorAbstract::setEnvironment(TvxPMEnvironmentAbstract* Aenvironment) {
    m_environment = Aenvironment;
    // The matching doneRead is in TEnvironmentScope, so overrides must call this method exactly
    // once.
    m_environment->getRead();
}

bool TvxPMEnvironmentGeneratorAbstract::setStyle() {
    m_clearBorder = m_clearFill = m_clearLine = true;
    // Returns the default itself when the property is missing, since a failed getProperty gives no
    // promise about what it left in result.
    const auto value = [this](int32_t Adefinition, int32_t Adefault) {
        int32_t result = Adefault;
        return m_environment->getProperty(Adefinition, result) ? result : Adefault;
    };
    m_borderstyle = value(ENVPROP_BORDERSTYLE, 1);
    m_bordercolor = value(ENVPROP_BORDERCOLOR, 0);
    m_borderbackcolor = value(ENVPROP_BORDERBACKCOLOR, 0xFFFFFF);
    m_borderwidth = value(ENVPROP_BORDERWIDTH, 0);
    m_bordertrans = value(ENVPROP_BORDERTRANSPARENCY, 0);
    m_fillstyle = value(ENVPROP_FILLSTYLE, 1);
    m_fillcolor = value(ENVPROP_FILLCOLOR, 0xFFFFFF);
    // Transparencies run from 0, opaque, to 255, invisible. The default of 128 makes fills show at
    // 127 / 255, about half, while borders and lines default to opaque.
    m_filltrans = value(ENVPROP_FILLTRANSPARENCY, 128);
    m_linestyle = value(ENVPROP_LINESTYLE, 1);
    m_linecolor = value(ENVPROP_LINECOLOR, 0);
    m_linebackcolor = value(ENVPROP_LINEBACKCOLOR, 0xFFFFFF);
    m_linewidth = value(ENVPROP_LINEWIDTH, 0);
    m_linetrans = value(ENVPROP_LINETRANSPARENCY, 0);
    return true;
}

// Stored widths may be anything: pens stay within this many pixels.
constexpr int32_t MAX_PEN_WIDTH = 1024;

void TvxPMEnvironmentGeneratorAbstract::setBorderStyle(const TDBOutlineAbstract&) {
    // The inner clamp works on the double, so that a huge stored width cannot overflow the
    // conversion to int; the outer one raises the result to a visible pixel. Width 3 at 2.5 pixels
    // per unit is 7.5 and gives 8; width 0 gives 1.
    const int32_t width =
        std::clamp(roundEven(std::clamp<double>(m_borderwidth * m_penWidthMultiplyer, 0, MAX_PEN_WIDTH)), 1,
                   MAX_PEN_WIDTH);
    m_bufferBorder->setPen(penStyleOf(m_borderstyle), m_bordercolor, width);
    // A clear brush keeps the inside of the outline free, since the fill has its own surface.
    m_bufferBorder->setFill(TBrushStyle::bsClear, m_bordercolor);
}

void TvxPMEnvironmentGeneratorAbstract::setFillStyle(const TDBOutlineAbstract&) {
    // Set again for every outer area, because a hole painted before it has switched this surface
    // to setFillHole.
    m_bufferFill->setFill(brushStyleOf(m_fillstyle), m_fillcolor);
}

void TvxPMEnvironmentGeneratorAbstract::setLineStyle(const TDBOutlineAbstract&, bool Aback) {
    const double w = m_linewidth;
    // The same double clamp as for borders, with a least width chosen by the caller.
    const auto width = [this](double Awidth, int32_t Aleast) {
        return std::clamp(roundEven(std::clamp<double>(Awidth * m_penWidthMultiplyer, 0, MAX_PEN_WIDTH)),
                          Aleast, MAX_PEN_WIDTH);
    };
    // With width 5 and multiplier 2 the back stroke is 12 pixels and the front 8, so 2 show on
    // each side. With width 0 and multiplier 1 the minimums 3 and 1 apply, which still leaves one
    // pixel on each side. Styles outside 1 to 6 draw a solid front in a darker shade of the back
    // colour instead of the line colour.
    if (Aback)
        m_bufferLine->setPen(TPenStyle::psSolid, m_linebackcolor, width(w + 1, 3));
    else if (m_linestyle >= 1 && m_linestyle <= 6)
        m_bufferLine->setPen(penStyleOf(m_linestyle), m_linecolor, width(w - 1, 1));
    else
        m_bufferLine->setPen(TPenStyle::psSolid, scaleColor(m_linebackcolor), width(w - 1, 1));
    m_bufferLine->setFill(TBrushStyle::bsClear, m_linecolor);
}

// --- TvxPMEnvironmentGeneratorPainter -----------------------------------------------

// The picked polygon and the selected environment stand out in these colours.
constexpr TColor PICKED_COLOR = 255;
constexpr TColor SELECTED_COLOR = 39372;

// The surfaces sit in a base class listed before the abstract generator: bases are constructed in
// declaration order, so the wrappers exist by the time their addresses are passed on. As plain
// members they would be constructed after it.
TvxPMEnvironmentGeneratorPainter::TvxPMEnvironmentGeneratorPainter(const TPainterLayerState& Aowner,
                                                                   TCanvas& Acanvas,
                                                                   TPainterMapInterface& Amap,
                                                                   QImage* AbufferBorder, QImage* AbufferFill,
                                                                   QImage* AbufferLine)
    : TvxPMEnvironmentGeneratorPainterBuffers{TStyleGeneratorBufferBitmap(AbufferBorder),
                                              TStyleGeneratorBufferBitmap(AbufferFill),
                                              TStyleGeneratorBufferBitmap(AbufferLine)},
      TvxPMEnvironmentGeneratorAbstract(&m_wrapBorder, &m_wrapFill, &m_wrapLine), m_owner(Aowner),
      m_canvas(Acanvas), m_map(Amap) {}

TvxPMEnvironmentGeneratorPainter::~TvxPMEnvironmentGeneratorPainter() = default;

int32_t TvxPMEnvironmentGeneratorPainter::markColor(const TDBOutlineAbstract& Apolygon) const {
    const auto* polygon = dynamic_cast<const TDBPolygonAbstract*>(&Apolygon);
    if (m_picked && polygon &&
        m_environment->getSource().polygons().getIndex(polygon) == m_owner.m_picked->index)
        return PICKED_COLOR;
    return m_selected ? SELECTED_COLOR : -1;
}

void TvxPMEnvironmentGeneratorPainter::setBorderStyle(const TDBOutlineAbstract& Apolygon) {
    // The base sets pen style, width and colour; the mark then replaces only the colour, so it has
    // to come second.
    TvxPMEnvironmentGeneratorAbstract::setBorderStyle(Apolygon);
    if (const int32_t color = markColor(Apolygon); color >= 0)
        m_bufferBorder->setPenColor(color);
}

void TvxPMEnvironmentGeneratorPainter::setFillStyle(const TDBOutlineAbstract& Apolygon) {
    TvxPMEnvironmentGeneratorAbstract::setFillStyle(Apolygon);
    // The hatch pattern of the style stays; only its colour changes.
    if (const int32_t color = markColor(Apolygon); color >= 0)
        m_bufferFill->setFillColor(color);
}

void TvxPMEnvironmentGeneratorPainter::setLineStyle(const TDBOutlineAbstract& Apolygon, bool Aback) {
    TvxPMEnvironmentGeneratorAbstract::setLineStyle(Apolygon, Aback);
    // This runs for both passes, so a marked line shows in one colour over the full back width,
    // and the gaps of a dashed front stroke vanish.
    if (const int32_t color = markColor(Apolygon); color >= 0)
        m_bufferLine->setPenColor(color);
}

void TvxPMEnvironmentGeneratorPainter::setEnvironment(TvxPMEnvironmentAbstract* Aenvironment) {
    TvxPMEnvironmentGeneratorAbstract::setEnvironment(Aenvironment);
    // Both marks are worked out once per environment and then read by markColor for each polygon.
    // Selection compares ids, picking compares the object itself.
    m_selected = Aenvironment->getId() == m_owner.m_selected;
    m_picked = m_owner.m_picked && m_owner.m_picked->obj == Aenvironment;
}

bool TvxPMEnvironmentGeneratorPainter::isVisible(const TFloat2d& Amin, const TFloat2d& Amax) const {
    // Polygon coordinates are relative to the environment's zero, which is added before the map
    // converts them to its local system.
    const TFloat2d zero = m_environment->getZero();
    return m_map.isLocalRectVisible(m_map.makeLocal(plus(Amin, zero)), m_map.makeLocal(plus(Amax, zero)));
}

bool TvxPMEnvironmentGeneratorPainter::setStyle() {
    const TDBPolygons& polygons = m_environment->getSource().polygons();
    const int32_t W = m_map.getWidthWithoutMargins(), H = m_map.getHeightWithoutMargins();
    // Checked before the surfaces are resized, so an environment outside the map costs no
    // clearing.
    if (W <= 0 || H <= 0 || !isVisible(polygons.min(), polygons.max()))
        return false;
    TvxPMEnvironmentGeneratorAbstract::setStyle();
    // Every environment starts on black surfaces. Pixels that stay black become transparent in the
    // setAlpha call of finish.
    for (TStyleGeneratorBufferInterface* buffer : {m_bufferBorder, m_bufferFill, m_bufferLine})
        buffer->setSize(W, H, clBlack);
    const TFloat2d zero = m_environment->getZero();
    // The visible map rectangle in the environment's own coordinates, worked out once here so that
    // setPolygon can test and cut polygons without converting them.
    m_scmin = minus(m_map.makeGlobal(m_map.getBoundMin()), zero);
    m_scmax = minus(m_map.makeGlobal(m_map.getBoundMax()), zero);
    return true;
}

bool TvxPMEnvironmentGeneratorPainter::setPolygon(const TDBPolygonAbstract& Apolygon) {
    TFloat2d pmin, pmax;
    if (!Apolygon.getMinMax(pmin, pmax) || !isVisible(pmin, pmax))
        return false;
    // A polygon wholly inside the visible rectangle is drawn directly without a copy; others are
    // replaced by an owned, clipped outline.
    if (Apolygon.checkRect(m_scmin, m_scmax) == RECT_CONTAINS_OUTLINE)
        setDrawPoly(&Apolygon, nullptr);
    else
        setDrawPoly(nullptr, Apolygon.cut(m_scmin, m_scmax, TDBOutline2d::classInfo()));
    return m_drawPoly != nullptr;
}

void TvxPMEnvironmentGeneratorPainter::makePoints() {
    const TFloat2d zero = m_environment->getZero();
    const int32_t count = m_drawPoly->maxind();
    m_drawPoints.resize(count);
    m_drawPointFlags.resize(count);
    // Outline items count from 1, the vectors from 0. Flags stay parallel to the points, as a flag
    // ends the run of a polyline at its point.
    for (int32_t i = 1; i <= count; ++i) {
        const TFloat2d local = m_map.makeLocal(plus(m_drawPoly->item2d(i), zero));
        m_drawPoints[i - 1] = m_map.getPixel(m_map.makeLocalKS(local));
        m_drawPointFlags[i - 1] = m_drawPoly->getItemFlagData(i);
    }
}

void TvxPMEnvironmentGeneratorPainter::finish() {
    // The order of composition: fill at the bottom, border over it, lines on top. A null entry
    // stands for a surface nothing was drawn into.
    const std::pair<TStyleGeneratorBufferBitmap*, int32_t> layers[] = {
        {m_clearFill ? nullptr : &m_wrapFill, m_filltrans},
        {m_clearBorder ? nullptr : &m_wrapBorder, m_bordertrans},
        {m_clearLine ? nullptr : &m_wrapLine, m_linetrans}};
    const QRect target(m_map.getMarginLeftTop(),
                       QSize(m_map.getWidthWithoutMargins(), m_map.getHeightWithoutMargins()));
    QPainter& painter = m_canvas.painter();
    for (const auto& [buffer, transparency] : layers) {
        if (!buffer)
            continue;
        // Only separates drawn pixels from the transparent background; the style's transparency
        // follows as painter opacity. A transparency of 128 gives 127 / 255, and values outside 0
        // to 255 are clamped.
        buffer->setAlpha(255);
        // save and restore keep the opacity from leaking into later drawing on the same canvas.
        painter.save();
        painter.setOpacity(std::clamp(255 - transparency, 0, 255) / 255.0);
        painter.drawImage(target, *buffer->buffer());
        painter.restore();
    }
}

// --- TvxPMEnvironmentGenerator ------------------------------------------------------

TvxPMEnvironmentGenerator::TvxPMEnvironmentGenerator(TvxPMProjectInterface* Aproject)
    : TvxPMEnvironmentGeneratorAbstract(&m_ownBorder, &m_ownFill, &m_ownLine) {
    if (Aproject) {
        // The zero point is copied under the lock, so the project is not needed after
        // construction. Its height is ignored.
        TReadGuard<TvxPMProjectInterface> guard(*Aproject);
        if (const TFloat3d* zero = Aproject->getZero())
            m_projectZero = makeFloat2d(zero->x, zero->y);
    }
}

TvxPMEnvironmentGenerator::~TvxPMEnvironmentGenerator() = default;

void TvxPMEnvironmentGenerator::setDestination(const TFloat2d& Amin, const TFloat2d& Amax,
                                               TBitmapMemory* Adestination) {
    m_min = Amin;
    m_max = Amax;
    m_destination = Adestination;
    m_rendered = false;
    if (m_destination && Amax.x > Amin.x && Amax.y > Amin.y)
        m_penWidthMultiplyer = std::min(m_destination->getWidth() * 5 / (Amax.x - Amin.x),
                                        m_destination->getHeight() * 5 / (Amax.y - Amin.y));
}

bool TvxPMEnvironmentGenerator::overlaps(const TFloat2d& Amin, const TFloat2d& Amax) const {
    // Takes boxes relative to the project zero, the system of m_min and m_max.
    return boxesOverlap(Amin, Amax, m_min, m_max);
}

bool TvxPMEnvironmentGenerator::setStyle() {
    // A picture without pixels or a rectangle without area has nothing to show.
    if (!m_destination || m_destination->getWidth() <= 0 || m_destination->getHeight() <= 0 ||
        !(m_max.x > m_min.x) || !(m_max.y > m_min.y))
        return false;
    // The shift from environment to project coordinates: with zeros at x 1500 and 1000 it is 500,
    // so a polygon point at 20 lies at 520. setPolygon and makePoints depend on it.
    m_zero = minus(m_environment->getZero(), m_projectZero);
    TFloat2d gmin, gmax;
    if (!m_environment->getMinMax(gmin, gmax) ||
        !overlaps(minus(gmin, m_projectZero), minus(gmax, m_projectZero)))
        return false;
    TvxPMEnvironmentGeneratorAbstract::setStyle();
    for (TStyleGeneratorBufferInterface* buffer : {m_bufferBorder, m_bufferFill, m_bufferLine})
        buffer->setSize(m_destination->getWidth(), m_destination->getHeight(), clBlack);
    return true;
}

bool TvxPMEnvironmentGenerator::setPolygon(const TDBPolygonAbstract& Apolygon) {
    TFloat2d pmin, pmax;
    if (!Apolygon.getMinMax(pmin, pmax) || !overlaps(plus(pmin, m_zero), plus(pmax, m_zero)))
        return false;
    if (Apolygon.isArea()) {
        // A far corner would leave the pixel range: such areas are cut to the rectangle grown
        // by its own size on each side, so the cut edges stay outside the picture.
        const TFloat2d size = minus(m_max, m_min);
        // For a rectangle from 0 to 100 this spans -100 to 200. m_zero is taken off because the
        // polygon is cut in its own coordinates.
        const TFloat2d grownMin = minus(minus(m_min, size), m_zero);
        const TFloat2d grownMax = minus(plus(m_max, size), m_zero);
        if (pmin.x >= grownMin.x && pmin.y >= grownMin.y && pmax.x <= grownMax.x && pmax.y <= grownMax.y) {
            setDrawPoly(&Apolygon, nullptr);
            return true;
        }
        setDrawPoly(nullptr, Apolygon.cut(grownMin, grownMax, TDBOutline2d::classInfo()));
    } else {
        // Lines are cut at the rectangle itself, without the extra margin.
        setDrawPoly(nullptr,
                    Apolygon.cut(minus(m_min, m_zero), minus(m_max, m_zero), TDBOutline2d::classInfo()));
    }
    return m_drawPoly != nullptr;
}

void TvxPMEnvironmentGenerator::makePoints() {
    const double W = m_destination->getWidth(), H = m_destination->getHeight();
    const double dx = m_max.x - m_min.x, dy = m_max.y - m_min.y;
    const int32_t count = m_drawPoly->maxind();
    m_drawPoints.resize(count);
    m_drawPointFlags.assign(count, 0);
    for (int32_t i = 1; i <= count; ++i) {
        const TFloat2d p = plus(m_drawPoly->item2d(i), m_zero);
        // The divisors are positive because setStyle turned down rectangles without area. Adding
        // 0.5 comes before the rounding: 10 of 50 units on 100 pixels is 20 + 0.5 and rounds to
        // 20, while 10.25 is 20.5 + 0.5 and gives 21. Larger y means a larger row, so row 0 is the
        // south edge.
        m_drawPoints[i - 1] =
            QPoint(roundEven((p.x - m_min.x) / dx * W + 0.5), roundEven((p.y - m_min.y) / dy * H + 0.5));
    }
}

void TvxPMEnvironmentGenerator::finish() {
    const std::pair<TStyleGeneratorBufferBitmapOwn*, int32_t> layers[] = {
        {m_clearFill ? nullptr : &m_ownFill, m_filltrans},
        {m_clearBorder ? nullptr : &m_ownBorder, m_bordertrans},
        {m_clearLine ? nullptr : &m_ownLine, m_linetrans}};
    for (const auto& [buffer, transparency] : layers) {
        if (!buffer)
            continue;
        buffer->setAlpha(255);
        // Buffer rows count up from the south edge; the picture's first data line is north.
        const QImage& image = *buffer->buffer();
        const int32_t W = image.width(), H = image.height();
        // Widened to size_t before multiplying, so that large pictures do not overflow int. Each
        // pixel takes 4 bytes.
        std::vector<uint8_t> rows(static_cast<size_t>(W) * H * 4);
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(&rows[static_cast<size_t>(y) * W * 4], image.constScanLine(H - 1 - y),
                        static_cast<size_t>(W) * 4);
        TBitmapMemory layer;
        // The layer takes over the destination's byte order and flip before it receives its data,
        // so that both pictures agree in layout when blended.
        layer.setByteOrder(m_destination->getByteOrder());
        layer.setFlip(m_destination->getFlip());
        layer.setDataCopy(rows.data(), W, H, 1, m_destination->getFlip());
        // Without permission for transparency drawn pixels are blended at full strength; otherwise
        // a transparency of 128 gives 127 / 255.
        m_destination->blend(layer, m_transAllowed ? std::clamp(255 - transparency, 0, 255) / 255.0 : 1.0);
        // Set only once a layer has been blended, so rendered() stays false when nothing was drawn
        // since setDestination.
        m_rendered = true;
    }
}

} // namespace vx
