/*
 * Tests points and outlines against an import range and cuts outlines down to it, with m_defined
 * choosing the behaviour in each test. The setters and load only note what the range is;
 * initRange, which updateRange calls, reads the outline file, and until then an outline range
 * takes in nothing. cut lets checkCut settle the clear cases and clips only what remains.
 * Coordinates are compared as they are, so range and outlines must share one origin, and minus
 * moves the range to it.
 */
#include "environments/range/UvxPMRange.h"

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "project/UvxPMObject.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// Corners closer than this count as equal, and a ring whose ends are this close counts as closed.
constexpr double RANGE_EPS = 1e-8;

} // namespace

TvxPMRange::TvxPMRange() {
    init();
}

TvxPMRange::TvxPMRange(const TvxPMRange& Arange) {
    assign(Arange);
}

TvxPMRange& TvxPMRange::operator=(const TvxPMRange& Arange) {
    // assign resets this range before it reads the other, so assigning a range to itself would
    // wipe its mode and rectangle.
    if (this != &Arange)
        assign(Arange);
    return *this;
}

TvxPMRange::~TvxPMRange() = default;

void TvxPMRange::init() {
    reset();
    m_filename.clear();
    m_onlyWhole = false;
}

void TvxPMRange::reset() {
    m_defined = RANGE_UNDEFINED;
    m_rectangle.init();
    m_outline.reset();
}

void TvxPMRange::assign(const TvxPMRange& Arange) {
    // Frees the outline of the former file. If it stayed, initRange would take it for the new
    // file's outline and load nothing.
    reset();
    m_defined = Arange.m_defined;
    m_rectangle = Arange.m_rectangle;
    m_filename = Arange.m_filename;
    m_onlyWhole = Arange.m_onlyWhole;
}

void TvxPMRange::setRectangle() {
    reset();
    m_defined = RANGE_RECTANGLE;
}

void TvxPMRange::setRectangle(const TFloat2d& Amin, const TFloat2d& Amax) {
    setRectangle();
    m_rectangle.init(Amin, Amax);
}

void TvxPMRange::setRectangle(const TBBox2d& Arectangle) {
    // This empties m_rectangle before the copy, so the argument must not refer to this range's own
    // rectangle.
    setRectangle();
    m_rectangle = Arectangle;
}

// The four side setters do not reset, so they can be called one after another in any order, and
// the sides not yet set keep their former values.
void TvxPMRange::setRectangleMinX(double Avalue) {
    m_defined = RANGE_RECTANGLE;
    m_rectangle.min.x = Avalue;
}

void TvxPMRange::setRectangleMinY(double Avalue) {
    m_defined = RANGE_RECTANGLE;
    m_rectangle.min.y = Avalue;
}

void TvxPMRange::setRectangleMaxX(double Avalue) {
    m_defined = RANGE_RECTANGLE;
    m_rectangle.max.x = Avalue;
}

void TvxPMRange::setRectangleMaxY(double Avalue) {
    m_defined = RANGE_RECTANGLE;
    m_rectangle.max.y = Avalue;
}

void TvxPMRange::setOutline() {
    reset();
    m_defined = RANGE_OUTLINE;
}

void TvxPMRange::setOutline(const std::string& Afilename) {
    setOutline();
    m_filename = Afilename;
}

bool TvxPMRange::updateRange(const TvxPMRange& Arange) {
    // An equal range keeps its loaded outline and any shift made by minus. For outline ranges the
    // file name is compared, not the content, so a file changed under the same name is not read
    // again here.
    if (isEqual(Arange))
        return false;
    assign(Arange);
    initRange();
    return true;
}

void TvxPMRange::initRange() {
    // A failed load leaves m_outline null, so a later call tries the file again.
    if (m_defined != RANGE_OUTLINE || m_outline)
        return;
    const int32_t code = TDBOutline2d::load(m_filename, true, TDBOutline2d::classInfo(), m_outline, true);
    if (m_outline && m_outline->count() == 0)
        m_outline.reset();
    if (!m_outline) {
        // Without its outline the range covers nothing; say so, since every polygon of the
        // import will be dropped.
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {m_filename, getErrorText(code)}));
        return;
    }
    // In outline mode the rectangle holds the outline's bounds. Its corners are written directly,
    // so the state has to be set by hand.
    m_outline->getMinMax(m_rectangle.min, m_rectangle.max);
    m_rectangle.m_state = BBOX_DEFINED;
    if (!m_outline->isConvex())
        logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_RANGE_NOT_CONVEX, {m_filename}));
}

void TvxPMRange::minus(const TFloat2d& Adelta) {
    switch (m_defined) {
    case RANGE_RECTANGLE:
        m_rectangle.minus(Adelta);
        break;
    case RANGE_OUTLINE:
        if (m_outline) {
            // The shift lives in the loaded outline, not in the file: a copy of this range that
            // loads its own outline starts unshifted and has to be moved again.
            m_outline->minus(Adelta);
            m_outline->getMinMax(m_rectangle.min, m_rectangle.max);
        }
        break;
    default:
        break;
    }
}

bool TvxPMRange::checkPoint(const TFloat2d& Apoint) const {
    switch (m_defined) {
    case RANGE_RECTANGLE:
        // The edges belong to the range: a box from 0 to 10 accepts x = 10. An undefined range
        // accepts every point.
        return Apoint.x >= m_rectangle.min.x && Apoint.x <= m_rectangle.max.x &&
               Apoint.y >= m_rectangle.min.y && Apoint.y <= m_rectangle.max.y;
    case RANGE_OUTLINE:
        return m_outline && m_outline->checkPoint(Apoint);
    default:
        return true;
    }
}

int32_t TvxPMRange::checkCut(const TDBOutlineAbstract& Aoutline) const {
    switch (m_defined) {
    case RANGE_RECTANGLE:
        return Aoutline.checkRect(m_rectangle.min, m_rectangle.max);
    case RANGE_OUTLINE: {
        if (!m_outline)
            return RECT_APART;
        TFloat2d bmin{}, bmax{};
        if (!Aoutline.getMinMax(bmin, bmax))
            return RECT_APART;
        // The roles are swapped here: the polygon's bounding box is tested against the range's
        // outline. A box inside the outline proves that the polygon is inside. A box around the
        // outline proves little, since an L-shaped polygon may have the range in its notch, so
        // that counts as crossed and clipping decides.
        switch (m_outline->checkRect(bmin, bmax)) {
        case RECT_INSIDE_OUTLINE:
            return RECT_CONTAINS_OUTLINE;
        case RECT_CONTAINS_OUTLINE:
            return RECT_CROSSED;
        case RECT_CROSSED:
            return RECT_CROSSED;
        default:
            return RECT_APART;
        }
    }
    default:
        // An undefined range gives this answer too, although it limits nothing, so callers test
        // isDefined first, as cut does.
        return RECT_APART;
    }
}

bool TvxPMRange::cut(const TDBOutlineAbstract& Aoutline, TDBOutlines& pieces) const {
    pieces.clear();
    if (m_defined == RANGE_UNDEFINED)
        return true;
    const int32_t relation = checkCut(Aoutline);
    // Comes before the test for closed rings, so an open polyline wholly inside the range is kept.
    if (relation == RECT_CONTAINS_OUTLINE)
        return true;
    if (relation == RECT_APART || Aoutline.count() == 0 || !Aoutline.isClosed(RANGE_EPS))
        return false;
    // The engine gives a piece for every part the range's edge cuts off, and marks the holes
    // a non-convex range may leave within them.
    if (m_defined == RANGE_RECTANGLE)
        Aoutline.clippercut(m_rectangle.min, m_rectangle.max, TDBOutline2d::classInfo(), pieces);
    else
        Aoutline.clippercut(*m_outline, TDBOutline2d::classInfo(), pieces);
    // A crossing may have been found from bounding boxes alone, so clipping can still show that
    // nothing is shared. For the same reason only-whole is looked at after clipping and not
    // before.
    if (pieces.maxind() == 0)
        return false;
    if (m_onlyWhole) {
        pieces.clear();
        return true;
    }
    for (int32_t i = 1; i <= pieces.maxind(); ++i) {
        TDBOutlineAbstract& piece = *pieces.getOutline(i);
        // The flags combine as exclusive or. When Aoutline is a hole, an unmarked piece becomes a
        // hole and a piece marked as a hole becomes solid; when it is not, each piece keeps its
        // mark.
        piece.setSwaped(piece.swaped() != Aoutline.swaped());
    }
    return true;
}

bool TvxPMRange::isEqual(const TvxPMRange& Arange) const {
    if (m_defined != Arange.m_defined)
        return false;
    // Only what the mode uses is compared, so a file name left over in a rectangle range makes no
    // difference, and two undefined ranges are equal whatever their only-whole flags.
    switch (m_defined) {
    case RANGE_RECTANGLE:
        return getDistance2d(m_rectangle.min, Arange.m_rectangle.min) < RANGE_EPS &&
               getDistance2d(m_rectangle.max, Arange.m_rectangle.max) < RANGE_EPS &&
               m_onlyWhole == Arange.m_onlyWhole;
    case RANGE_OUTLINE:
        return m_filename == Arange.m_filename && m_onlyWhole == Arange.m_onlyWhole;
    default:
        return true;
    }
}

void TvxPMRange::save(TXMLTag& Axmltag) const {
    if (m_defined == RANGE_RECTANGLE) {
        Axmltag.setParamFloat2d("range_min", m_rectangle.min);
        Axmltag.setParamFloat2d("range_max", m_rectangle.max);
    } else if (m_defined == RANGE_OUTLINE) {
        Axmltag.setParam("range_outline", m_filename);
    }
    // Written only when set; load takes a missing parameter as false, so the flag survives the
    // round trip.
    if (isDefined() && m_onlyWhole)
        Axmltag.setParam("onlywhole", "true");
}

void TvxPMRange::load(const TXMLTag& Axmltag) {
    // Both corners are needed for a rectangle, which takes precedence over an outline. With
    // neither, the range becomes undefined.
    if (!Axmltag.getParam("range_min").empty() && !Axmltag.getParam("range_max").empty())
        setRectangle(Axmltag.getParamFloat2d("range_min"), Axmltag.getParamFloat2d("range_max"));
    else if (!Axmltag.getParam("range_outline").empty())
        setOutline(Axmltag.getParam("range_outline"));
    else
        reset();
    // The setters and reset leave this flag alone, so it is read in every case, or the former
    // value would remain.
    m_onlyWhole = Axmltag.getParamBool("onlywhole", false);
}

} // namespace vx
