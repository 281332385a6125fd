// ADV land-use GML through libxml2's streaming reader. The reader never loads a document
// type, fetches nothing and expands no entity: a document type declaration refuses the file
// before anything it declares is used. Each feature is expanded alone, read, handed on and
// dropped before the next one is parsed.

#include "morvex/adv/ADVReader.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string_view>

#include "core/UFileUtils.h"
#include "core/UStrUtils.h"

namespace vx::morvex {

namespace {

// Compared as a prefix, so the GML 3.2 namespace, which continues this one with a version, matches
// too.
constexpr std::string_view GML_NAMESPACE_START = "http://www.opengis.net/gml";

// Text that libxml2 allocated.
struct TXmlFree {
    void operator()(xmlChar* Atext) const { xmlFree(Atext); }
};
using TXmlText = std::unique_ptr<xmlChar, TXmlFree>;

// A fault found while reading one feature; the element names the line.
struct TFeatureFault {
    // Points into the reader's tree, so the line has to be looked up before the reader moves on.
    const xmlNode* node = nullptr;
    std::string why;
};

// A view into the tree, valid while the node is.
std::string_view nameOf(const xmlNode* Anode) {
    return reinterpret_cast<const char*>(Anode->name);
}

bool isGml(const xmlNode* Anode) {
    // An element without a namespace doesn't count as GML, whatever its name.
    return Anode->ns && Anode->ns->href &&
           std::string_view(reinterpret_cast<const char*>(Anode->ns->href)).starts_with(GML_NAMESPACE_START);
}

// The prefix is taken as the file writes it; an element in a default namespace keeps its bare
// name.
std::string qualifiedName(const xmlNode* Anode) {
    std::string name(nameOf(Anode));
    if (Anode->ns && Anode->ns->prefix)
        name = reinterpret_cast<const char*>(Anode->ns->prefix) + (":" + name);
    return name;
}

bool sameNamespace(const xmlNode* Aa, const xmlNode* Ab) {
    const xmlChar* a = Aa->ns ? Aa->ns->href : nullptr;
    const xmlChar* b = Ab->ns ? Ab->ns->href : nullptr;
    // The pointer comparison also covers two elements without namespace. If just one of them has
    // none, they differ.
    return a == b || (a && b && xmlStrEqual(a, b));
}

bool hasElementChild(const xmlNode* Anode) {
    for (const xmlNode* child = Anode->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

std::string_view trimmed(std::string_view Atext) {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = Atext.find_first_not_of(blanks);
    // Text of blanks alone ends here; the length below would be wrong without a last non-blank
    // character.
    if (first == std::string_view::npos)
        return {};
    return Atext.substr(first, Atext.find_last_not_of(blanks) - first + 1);
}

std::string contentOf(const xmlNode* Anode) {
    // libxml2 returns a copy that must be freed with xmlFree, which TXmlText does. It holds the
    // text of nested elements too.
    TXmlText text(xmlNodeGetContent(Anode));
    return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

// Int32 in canonical decimal form only: no sign but "-", no leading zero, no blank.
bool canonicalInt32(std::string_view Atext, int32_t& Avalue) {
    // "-0" would come back as 0 and lose its sign, so it stays a text.
    if (Atext.empty() || Atext == "-0")
        return false;
    const size_t digits = Atext[0] == '-' ? 1 : 0;
    // Refuses a lone "-" and leading zeros: "0815" stays a text and keeps its zero, while "0"
    // passes.
    if (Atext.size() == digits || (Atext[digits] == '0' && Atext.size() > digits + 1))
        return false;
    const auto [end, error] = std::from_chars(Atext.data(), Atext.data() + Atext.size(), Avalue);
    // The whole text has to be used up and fit: "12a" stops at the letter, and 2147483648 is out
    // of range.
    return error == std::errc() && end == Atext.data() + Atext.size();
}

// The value of attribute Aname of Anode or its nearest ancestor that has one, "" for none.
std::string inheritedAttribute(const xmlNode* Anode, const char* Aname) {
    // Presence decides, not content: an empty attribute on a nearer element ends the search and
    // hides one further up.
    for (; Anode && Anode->type == XML_ELEMENT_NODE; Anode = Anode->parent)
        if (xmlHasProp(Anode, BAD_CAST Aname)) {
            TXmlText value(xmlGetProp(Anode, BAD_CAST Aname));
            return value ? reinterpret_cast<const char*>(value.get()) : "";
        }
    return {};
}

// Reads the GML geometry of one feature.
class TGeometryReader {
public:
    // Results go straight into the caller's geometry, so after a failure it may hold the shapes
    // read before the fault.
    explicit TGeometryReader(TAdvGeometry& Ageometry) : m_geometry(Ageometry) {}

    // Walks a geometry property's content; false with m_fault set when it does not hold up.
    bool walk(const xmlNode* Anode, int32_t Adepth) {
        // Checked before going down, which also bounds the recursion.
        if (Adepth > ADV_MAX_DEPTH)
            return fail(Anode, "elements nest deeper than " + std::to_string(ADV_MAX_DEPTH) + " levels");
        if (Anode->type != XML_ELEMENT_NODE)
            return true;
        // Containers such as a property element or a GML surface with its patches match none of
        // these names and fall through to the loop over the children.
        if (isGml(Anode)) {
            const std::string_view name = nameOf(Anode);
            if (name == "Point")
                return readPoint(Anode);
            if (name == "LineString" || name == "Curve") {
                TChain chain;
                // The curve is stored once it has been read whole, in two or three dimensions as
                // its positions say.
                return readCurve(Anode, chain) && storeLine(Anode, chain);
            }
            if (name == "Polygon" || name == "PolygonPatch")
                return readPolygon(Anode);
            // Refused rather than walked: a Solid would otherwise fall apart into loose polygons,
            // and a Triangle would vanish without a word.
            if (name == "coordinates" || name == "OrientableCurve" || name == "OrientableSurface" ||
                name == "Triangle" || name == "Rectangle" || name == "Solid" || name == "Tin" ||
                name == "TriangulatedSurface")
                return fail(Anode, "the geometry element gml:" + std::string(name) + " is not read");
        }
        for (const xmlNode* child = Anode->children; child; child = child->next)
            if (!walk(child, Adepth + 1))
                return false;
        return true;
    }

    TFeatureFault m_fault;

private:
    // A sequence of positions with the dimension they were given in.
    struct TChain {
        // Points are kept with a height even in two dimensions, where it is 0; dimension tells
        // whether the height means anything. A dimension of 0 means that nothing has been read
        // yet.
        std::vector<MvxPoint3> points;
        int32_t dimension = 0;
    };

    // Returns false so that a caller can record the fault and leave in one statement.
    bool fail(const xmlNode* Anode, std::string Awhy) {
        m_fault = {Anode, std::move(Awhy)};
        return false;
    }

    // Numbers of a pos or posList, appended to Achain in its dimension.
    bool readPositions(const xmlNode* Anode, TChain& Achain) {
        const std::string text = contentOf(Anode);
        std::vector<double> values;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
            if (p == end)
                break;
            const char* start = p;
            while (p < end && !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
            double value = 0;
            // from_chars doesn't depend on the locale. It stops at the comma of "12,5", which the
            // test of stop refuses, and it accepts "inf" and "nan", which isfinite refuses.
            const auto [stop, error] = std::from_chars(start, p, value);
            if (error != std::errc() || stop != p || !std::isfinite(value))
                return fail(Anode, "\"" + std::string(start, p) + "\" is no finite coordinate");
            values.push_back(value);
        }
        // A declared dimension wins. Without one, a pos of three numbers is a 3-D point and the
        // rest counts as 2-D, so an undeclared posList of six numbers makes three points in the
        // plane.
        int32_t dimension = 2;
        const std::string declared = inheritedAttribute(Anode, "srsDimension");
        if (!declared.empty())
            dimension = declared == "3" ? 3 : declared == "2" ? 2 : 0;
        else if (nameOf(Anode) == "pos" && values.size() == 3)
            dimension = 3;
        // Has to come before the remainder below, which would divide by zero.
        if (dimension == 0)
            return fail(Anode, "srsDimension \"" + declared + "\" is neither 2 nor 3");
        // Seven numbers in dimension 3 leave a remainder of 1 and are refused, as is an empty
        // list.
        if (values.empty() || values.size() % dimension != 0)
            return fail(Anode, std::to_string(values.size()) +
                                   " coordinates do not make points of dimension " +
                                   std::to_string(dimension));
        if (Achain.dimension != 0 && Achain.dimension != dimension)
            return fail(Anode, "positions of one geometry differ in dimension");
        Achain.dimension = dimension;
        // With six numbers in dimension 3, i takes 0 and 3 and two points result; a 2-D point gets
        // height 0.
        for (size_t i = 0; i < values.size(); i += dimension)
            Achain.points.push_back({values[i], values[i + 1], dimension == 3 ? values[i + 2] : 0.0});
        return true;
    }

    // Every pos, posList or pointProperty position directly below Anode.
    bool readDirectPositions(const xmlNode* Anode, TChain& Achain) {
        // Positions are appended in document order and other elements passed over. Too few
        // positions are no fault here; the callers count them.
        for (const xmlNode* child = Anode->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || !isGml(child))
                continue;
            const std::string_view name = nameOf(child);
            if ((name == "pos" || name == "posList") && !readPositions(child, Achain))
                return false;
            if (name == "coordinates")
                return fail(child, "the geometry element gml:coordinates is not read");
        }
        return true;
    }

    // Appends Apart to Achain, leaving out the corner both share.
    static void join(TChain& Achain, const TChain& Apart) {
        size_t first = 0;
        if (!Achain.points.empty() && !Apart.points.empty()) {
            const MvxPoint3& a = Achain.points.back();
            const MvxPoint3& b = Apart.points.front();
            // Exact equality is meant: A, B joined with B, C gives A, B, C. Parts that don't meet
            // keep both ends, and a straight piece links them.
            if (a.x == b.x && a.y == b.y && a.z == b.z)
                first = 1;
        }
        Achain.points.insert(Achain.points.end(), Apart.points.begin() + first, Apart.points.end());
        // The first known dimension stays. Where curves are put together, readCurve has compared
        // the dimensions beforehand.
        Achain.dimension = Achain.dimension ? Achain.dimension : Apart.dimension;
    }

    // Chords of the arc through Aa, Ab, Ac (a full circle through all three when Acircle).
    // Heights follow the turned angle piece by piece.
    static void densifyArc(const MvxPoint3& Aa, const MvxPoint3& Ab, const MvxPoint3& Ac, bool Acircle,
                           std::vector<MvxPoint3>& Aout) {
        // Working relative to Aa keeps large map coordinates out of the products, where they would
        // cost precision. For (1, 0), (0, 1), (-1, 0) the offsets are (-1, 1) and (-2, 0), and d
        // is 4. A positive d means a counter-clockwise turn.
        const double bx = Ab.x - Aa.x, by = Ab.y - Aa.y, cx = Ac.x - Aa.x, cy = Ac.y - Aa.y;
        const double d = 2 * (bx * cy - by * cx);
        const double scale = std::max({std::fabs(bx), std::fabs(by), std::fabs(cx), std::fabs(cy)});
        // d is a product of two lengths, so the limit grows with the square of the scale. Three
        // equal points give 0 <= 0 and end here too, before the division by d.
        if (std::fabs(d) <= 1e-12 * scale * scale || !std::isfinite(d)) {
            // Points on one line: the arc is its two straight pieces.
            Aout.push_back(Aa);
            Aout.push_back(Ab);
            Aout.push_back(Ac);
            return;
        }
        // Offset from Aa to the centre of the circle through the three points. In the example
        // above ux is (0 - 4) / 4 = -1 and uy is 0, which puts the centre at (0, 0) with radius 1.
        const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
        const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
        const double radius = std::hypot(ux, uy);
        const double cxAbs = Aa.x + ux, cyAbs = Aa.y + uy;
        const double twoPi = 2 * std::numbers::pi;
        const double start = std::atan2(Aa.y - cyAbs, Aa.x - cxAbs);
        const double sign = d > 0 ? 1.0 : -1.0;
        // The angle from the start to Ap in the direction of the arc, from 0 up to a full turn. On
        // a clockwise arc starting at 0 degrees, a point at 90 degrees gives -90 and thus 270.
        auto turned = [&](const MvxPoint3& Ap) {
            double a = sign * (std::atan2(Ap.y - cyAbs, Ap.x - cxAbs) - start);
            a = std::fmod(a, twoPi);
            return a < 0 ? a + twoPi : a;
        };
        const double middle = turned(Ab);
        const double sweep = Acircle ? twoPi : turned(Ac);
        // A chord over the angle s departs from its arc by radius * (1 - cos(s / 2)); solved for
        // s, this gives the step. With an error of 0.01 times the radius the step is about 0.283,
        // and a half circle takes 12 chords. Where the radius is no larger than the error, quarter
        // turns are used, as the acos argument would reach zero or leave its range.
        const double step = ADV_ARC_CHORD_ERROR >= radius ? std::numbers::pi / 2
                                                          : 2 * std::acos(1 - ADV_ARC_CHORD_ERROR / radius);
        // A circle needs three chords to enclose an area. Clamping comes before the cast because a
        // very large radius can round the step to 0 and the quotient to infinity. At the upper
        // limit the chord error may be exceeded.
        const int32_t chords = static_cast<int32_t>(std::clamp(std::ceil(sweep / step), Acircle ? 3.0 : 1.0,
                                                               static_cast<double>(ADV_ARC_MAX_CHORDS)));
        // A circle ends where it began, so its height has to return to that of Aa.
        const double endZ = Acircle ? Aa.z : Ac.z;
        for (int32_t k = 0; k <= chords; ++k) {
            // The end points are passed on as given instead of being computed from the angle;
            // rounding would otherwise keep join and the ring closing from recognising the shared
            // corner.
            if (k == 0) {
                Aout.push_back(Aa);
                continue;
            }
            if (k == chords) {
                Aout.push_back(Acircle ? Aa : Ac);
                continue;
            }
            const double a = sweep * k / chords;
            // Height runs linearly from Aa to Ab and from there to the end. With heights 0, 10, 0
            // and Ab halfway, both a quarter and three quarters of the sweep give 5. Neither
            // division meets zero, as a lies strictly between 0 and sweep here.
            const double z = a <= middle ? Aa.z + (Ab.z - Aa.z) * (a / middle)
                                         : Ab.z + (endZ - Ab.z) * ((a - middle) / (sweep - middle));
            Aout.push_back({cxAbs + radius * std::cos(start + sign * a),
                            cyAbs + radius * std::sin(start + sign * a), z});
        }
    }

    // A LineString, Curve or segment list into Achain.
    bool readCurve(const xmlNode* Anode, TChain& Achain) {
        // Appends to Achain, calling itself for containers; straight pieces and arcs end the
        // recursion.
        const std::string_view name = nameOf(Anode);
        if (name == "LineString" || name == "LineStringSegment" || name == "LinearRing")
            return readDirectPositions(Anode, Achain);
        if (name == "Arc" || name == "ArcString" || name == "Circle") {
            TChain corners;
            if (!readDirectPositions(Anode, corners))
                return false;
            const size_t n = corners.points.size();
            const bool circle = name == "Circle";
            // Arcs in a string share their end corners, so the count has to be odd: five points
            // make the arcs 0-1-2 and 2-3-4. A single arc or circle has exactly three.
            if (n < 3 || n % 2 == 0 || ((name == "Arc" || circle) && n != 3))
                return fail(Anode, "gml:" + std::string(name) + " with " + std::to_string(n) + " points");
            TChain arc;
            arc.dimension = corners.dimension;
            for (size_t i = 0; i + 2 < n; i += 2) {
                TChain piece;
                piece.dimension = corners.dimension;
                densifyArc(corners.points[i], corners.points[i + 1], corners.points[i + 2], circle,
                           piece.points);
                // Neighbouring arcs both carry their common corner, and join drops the second
                // copy.
                join(arc, piece);
            }
            join(Achain, arc);
            return true;
        }
        if (name == "Curve" || name == "segments" || name == "Ring" || name == "curveMember" ||
            name == "CompositeCurve") {
            for (const xmlNode* child = Anode->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE)
                    continue;
                // Skipping a foreign element could leave a gap that a straight piece would then
                // hide.
                if (!isGml(child))
                    return fail(child, "an unknown element inside a curve");
                // Each member is read into a chain of its own, so that its dimension can be
                // compared before the points are mixed.
                TChain part;
                if (!readCurve(child, part))
                    return false;
                if (Achain.dimension != 0 && part.dimension != 0 && part.dimension != Achain.dimension)
                    return fail(child, "positions of one geometry differ in dimension");
                join(Achain, part);
            }
            return true;
        }
        // An unread kind of curve ends the feature instead of leaving a line with a missing piece.
        return fail(Anode, "the curve element gml:" + std::string(name) + " is not read");
    }

    bool storeLine(const xmlNode* Anode, const TChain& Achain) {
        // Checked after joining, since repeated corners between segments are gone by then.
        if (Achain.points.size() < 2)
            return fail(Anode, "a line of fewer than 2 points");
        if (Achain.dimension == 3)
            m_geometry.polylines3D.push_back(Achain.points);
        else
            m_geometry.polylines2D.push_back(plan(Achain.points));
        return true;
    }

    // Drops the heights, which are 0 in a chain of dimension 2.
    static std::vector<MvxPoint2> plan(const std::vector<MvxPoint3>& Apoints) {
        std::vector<MvxPoint2> out;
        out.reserve(Apoints.size());
        for (const MvxPoint3& p : Apoints)
            out.push_back({p.x, p.y});
        return out;
    }

    bool readPoint(const xmlNode* Anode) {
        TChain chain;
        if (!readDirectPositions(Anode, chain))
            return false;
        // Catches both a point without position and one holding a list of them.
        if (chain.points.size() != 1)
            return fail(Anode, "a point of " + std::to_string(chain.points.size()) + " positions");
        if (chain.dimension == 3)
            m_geometry.points3D.push_back(chain.points[0]);
        else
            m_geometry.points2D.push_back({chain.points[0].x, chain.points[0].y});
        return true;
    }

    // The exterior and interior rings, each turned as the engine wants it.
    bool readPolygon(const xmlNode* Anode) {
        // Rings are gathered here first and reach m_geometry when the whole polygon has passed,
        // the exterior ring in front.
        std::vector<TChain> rings;
        for (const xmlNode* child = Anode->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || !isGml(child))
                continue;
            const std::string_view boundary = nameOf(child);
            if (boundary != "exterior" && boundary != "interior" && boundary != "outerBoundaryIs" &&
                boundary != "innerBoundaryIs")
                continue;
            const bool exterior = boundary == "exterior" || boundary == "outerBoundaryIs";
            // The first ring has to be the exterior and the later ones interior: exterior must
            // equal rings.empty(), and a difference is one of the two faults named below.
            if (exterior != rings.empty())
                return fail(child,
                            exterior ? "a second exterior ring" : "an interior ring before the exterior");
            const xmlNode* ring = child->children;
            // Whitespace between the tags forms text nodes, which are passed over to reach the
            // ring element.
            while (ring && ring->type != XML_ELEMENT_NODE)
                ring = ring->next;
            if (!ring || !isGml(ring))
                return fail(child, "a boundary without ring");
            TChain chain;
            if (!readCurve(ring, chain))
                return false;
            // GML repeats the first corner at the end, whereas the stored ring is open: a square
            // given by five positions keeps four corners. The comparison includes the height.
            if (chain.points.size() > 1) {
                const MvxPoint3& a = chain.points.front();
                const MvxPoint3& b = chain.points.back();
                if (a.x == b.x && a.y == b.y && a.z == b.z)
                    chain.points.pop_back();
            }
            // Counted after the closing corner is gone, so a ring of three positions whose ends
            // coincide is refused.
            if (chain.points.size() < 3)
                return fail(ring, "a ring of " + std::to_string(chain.points.size()) + " corners");
            if (!rings.empty() && chain.dimension != rings.front().dimension)
                return fail(ring, "rings of one polygon differ in dimension");
            // Twice the signed area in the plan, positive for a counter-clockwise ring. The square
            // (0, 0), (1, 0), (1, 1), (0, 1) adds 0 + 1 + 1 + 0 = 2. The remainder in q's index
            // closes the ring.
            double area = 0;
            for (size_t i = 0, n = chain.points.size(); i < n; ++i) {
                const MvxPoint3& p = chain.points[i];
                const MvxPoint3& q = chain.points[(i + 1) % n];
                area += p.x * q.y - q.x * p.y;
            }
            // Exterior rings end up counter-clockwise and interior ones clockwise. A ring with
            // area 0, such as a vertical wall, keeps its order.
            if ((exterior && area < 0) || (!exterior && area > 0))
                std::reverse(chain.points.begin(), chain.points.end());
            rings.push_back(std::move(chain));
        }
        if (rings.empty())
            return fail(Anode, "a polygon without exterior ring");
        // Rings go into one flat list, so a hole can be told there by its turn and by its place
        // after its exterior ring.
        for (TChain& ring : rings) {
            if (ring.dimension == 3)
                m_geometry.polygons3D.push_back(std::move(ring.points));
            else
                m_geometry.polygons2D.push_back(plan(ring.points));
        }
        return true;
    }

    TAdvGeometry& m_geometry;
};

// The value of the feature's gml:id, "" without one.
std::string gmlId(const xmlNode* Anode) {
    // An id attribute without prefix has no namespace and isn't taken for a gml:id.
    for (const xmlAttr* attribute = Anode->properties; attribute; attribute = attribute->next)
        if (xmlStrEqual(attribute->name, BAD_CAST "id") && attribute->ns && attribute->ns->href &&
            std::string_view(reinterpret_cast<const char*>(attribute->ns->href))
                .starts_with(GML_NAMESPACE_START)) {
            TXmlText value(xmlNodeListGetString(Anode->doc, attribute->children, 1));
            return value ? reinterpret_cast<const char*>(value.get()) : "";
        }
    return {};
}

bool hasGmlDescendant(const xmlNode* Anode, int32_t Adepth) {
    if (Adepth > ADV_MAX_DEPTH)
        return true; // the geometry walk reports the depth
    for (const xmlNode* child = Anode->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && (isGml(child) || hasGmlDescendant(child, Adepth + 1)))
            return true;
    return false;
}

// One feature element into Afeature; false with Afault set.
bool readFeature(const xmlNode* Anode, int32_t Adepth, bool AallAttributes, TAdvFeature& Afeature,
                 TFeatureFault& Afault) {
    // Fills the record as it goes; after a failure it is incomplete and the caller drops it.
    Afeature.id = advIdGuid(gmlId(Anode));
    Afeature.type = qualifiedName(Anode);
    TGeometryReader geometry(Afeature.geometry);
    for (const xmlNode* child = Anode->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (hasElementChild(child)) {
            // A property holding GML is a geometry; other complex properties are not read.
            if (hasGmlDescendant(child, Adepth + 1) && !geometry.walk(child, Adepth + 1)) {
                // Copied out because the geometry reader goes away with this call; the node it
                // names belongs to the feature's tree and stays.
                Afault = geometry.m_fault;
                return false;
            }
            continue;
        }
        // Unless everything is asked for, a simple property must share the feature's namespace, so
        // gml:name is left out for a feature of another namespace.
        if (!AallAttributes && !sameNamespace(child, Anode))
            continue;
        // value is a view into content, so content has to stay in scope until the attribute is
        // stored.
        const std::string content = contentOf(child);
        const std::string_view value = trimmed(content);
        if (value.empty())
            continue;
        std::string name = qualifiedName(child);
        // The first non-empty value of a name wins, and both lists are searched: if a name came
        // first as a number, a later text of that name is dropped too.
        bool seen = false;
        for (const auto& [known, text] : Afeature.texts)
            seen = seen || known == name;
        for (const auto& [known, number] : Afeature.ints)
            seen = seen || known == name;
        if (seen)
            continue;
        int32_t number = 0;
        // Blanks were trimmed before, so " 42 " becomes the number 42, while "042" goes to the
        // texts.
        if (canonicalInt32(value, number))
            Afeature.ints.emplace_back(std::move(name), number);
        else
            Afeature.texts.emplace_back(std::move(name), std::string(value));
    }
    return true;
}

bool isMemberElement(std::string_view Aname) {
    // Compares the local name alone, so the prefix doesn't matter. One such element may hold
    // several features.
    return Aname == "featureMember" || Aname == "featureMembers" || Aname == "member";
}

// Shared between the read loop and libxml2's error callback. The first fault is kept, since later
// ones are often just its consequences.
struct TReaderState {
    TAdvFault fault;
    bool failed = false;
};

void structuredError(void* Astate, xmlErrorPtr Aerror) {
    auto* state = static_cast<TReaderState*>(Astate);
    // Warnings don't refuse a file.
    if (!Aerror || Aerror->level < XML_ERR_ERROR || state->failed)
        return;
    state->failed = true;
    state->fault.line = Aerror->line;
    // For a parser error libxml2 keeps the column in int2.
    state->fault.column = Aerror->int2;
    // The message ends with a line break, which would split the log line if it weren't trimmed.
    state->fault.why = std::string(trimmed(Aerror->message ? Aerror->message : "not well-formed"));
}

bool readWith(xmlTextReaderPtr Areader, bool AallAttributes, const TAdvDeliver& Adeliver, TAdvFault& Afault) {
    // Takes over the reader, so it is freed on each way out.
    std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader(Areader, &xmlFreeTextReader);
    // Null stands for a file that couldn't be opened as well as for a reader that couldn't be
    // created.
    if (!reader) {
        Afault = {0, 0, "the file cannot be opened"};
        return false;
    }
    TReaderState state;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &structuredError, &state);
    // Keeps an earlier fault. With a line given, the column is 0; without one, the parser's
    // current position is used.
    auto refuse = [&](std::string Awhy, int32_t Aline = -1) {
        if (!state.failed) {
            state.failed = true;
            state.fault.line = Aline >= 0 ? Aline : xmlTextReaderGetParserLineNumber(reader.get());
            state.fault.column = Aline >= 0 ? 0 : xmlTextReaderGetParserColumnNumber(reader.get());
            state.fault.why = std::move(Awhy);
        }
    };
    // Depth of the member element the loop is inside, or -1 outside. With a member at depth 1, its
    // features are the elements at depth 2.
    int32_t memberDepth = -1;
    int result = xmlTextReaderRead(reader.get());
    // A result of 1 means a node was read, 0 the end and a negative value a failure. The state is
    // tested too, because the callback may have recorded an error during the read.
    while (result == 1 && !state.failed) {
        const int type = xmlTextReaderNodeType(reader.get());
        const int depth = xmlTextReaderDepth(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE || type == XML_READER_TYPE_ENTITY_REFERENCE ||
            type == XML_READER_TYPE_ENTITY) {
            refuse("document type declarations and entities are refused");
            break;
        }
        if (depth > ADV_MAX_DEPTH) {
            refuse("elements nest deeper than " + std::to_string(ADV_MAX_DEPTH) + " levels");
            break;
        }
        // Leaving the member: elements that follow at the next depth are no features until another
        // member opens.
        if (type == XML_READER_TYPE_END_ELEMENT && depth == memberDepth)
            memberDepth = -1;
        if (type != XML_READER_TYPE_ELEMENT) {
            result = xmlTextReaderRead(reader.get());
            continue;
        }
        const xmlNode* current = xmlTextReaderCurrentNode(reader.get());
        const std::string_view name = current ? nameOf(current) : std::string_view();
        if (memberDepth >= 0 && depth == memberDepth + 1) {
            // A feature, or an element under a member that is none: read or passed over whole.
            const int32_t line = current ? static_cast<int32_t>(xmlGetLineNo(current)) : 0;
            // The attributes are known as soon as the start tag is read, so an element without
            // gml:id is passed over without building its subtree.
            if (current && !gmlId(current).empty()) {
                // Loads the feature with its whole subtree. The nodes belong to the reader and
                // last until it moves on, so they have to be read and any fault line taken before
                // that.
                const xmlNode* feature = xmlTextReaderExpand(reader.get());
                if (!feature)
                    break;
                TAdvFeature record;
                TFeatureFault fault;
                if (!readFeature(feature, depth, AallAttributes, record, fault)) {
                    refuse(fault.why, fault.node ? static_cast<int32_t>(xmlGetLineNo(fault.node)) : line);
                    break;
                }
                // Without a receiver the feature has still been read in full, which is what makes
                // a mere check possible. The receiver may move the record's contents away.
                if (Adeliver)
                    Adeliver(record);
            }
            // Next jumps past the subtree, where Read would go down into the elements just
            // handled.
            result = xmlTextReaderNext(reader.get());
            continue;
        }
        // An empty element brings no end event, so memberDepth would stay set and siblings one
        // level deeper elsewhere would pass for features.
        if (isMemberElement(name) && !xmlTextReaderIsEmptyElement(reader.get()))
            memberDepth = depth;
        result = xmlTextReaderRead(reader.get());
    }
    // Covers a failed read for which the callback recorded nothing; refuse would keep a recorded
    // fault anyway.
    if (result < 0 && !state.failed)
        refuse("the document is not well-formed");
    if (state.failed) {
        Afault = state.fault;
        return false;
    }
    return true;
}

// Never substitute entities, load or validate a document type, or reach the network.
constexpr int READER_OPTIONS = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

} // namespace

bool readAdvFile(const std::string& Apath, bool AallAttributes, const TAdvDeliver& Adeliver,
                 TAdvFault& Afault) {
    // Read through the checked open: a pipe in place of the file is refused at once.
    TFileHandle handle = fileOpenRetry(Apath);
    // The null reader leads to the same "cannot be opened" fault as a reader that fails to start.
    if (handle <= 0)
        return readWith(nullptr, AallAttributes, Adeliver, Afault);
    // The reader doesn't own the descriptor. readWith frees the reader before it returns, so
    // closing the file below comes after its last use.
    const bool read = readWith(xmlReaderForFd(handle, Apath.c_str(), nullptr, READER_OPTIONS), AallAttributes,
                               Adeliver, Afault);
    fileClose(handle);
    return read;
}

bool readAdvMemory(const char* Adata, size_t Asize, bool AallAttributes, const TAdvDeliver& Adeliver,
                   TAdvFault& Afault) {
    // libxml2 takes the size as an int; a larger one would be cut by the cast.
    if (Asize > static_cast<size_t>(INT32_MAX)) {
        Afault = {0, 0, "the data are too large"};
        return false;
    }
    return readWith(xmlReaderForMemory(Adata, static_cast<int>(Asize), nullptr, nullptr, READER_OPTIONS),
                    AallAttributes, Adeliver, Afault);
}

TGUID advIdGuid(const std::string& Aid) {
    // Lengths 36 and 38 are those of a written GUID without and with braces; other identifiers go
    // straight to the name GUID.
    if (Aid.size() == 36 || (Aid.size() == 38 && Aid.front() == '{' && Aid.back() == '}')) {
        const TGUID written = strToGuid(Aid);
        // GUID_NULL counts as a real result when the text consists of zeros, hyphens and braces
        // alone. With another character in it, the null means that the text was no GUID, and the
        // identifier is turned into a name GUID instead.
        if (!(written == GUID_NULL) || Aid.find_first_not_of("{}-0") == std::string::npos)
            return written;
    }
    return createNameGuid(ADV_ID_NAMESPACE, Aid);
}

} // namespace vx::morvex
