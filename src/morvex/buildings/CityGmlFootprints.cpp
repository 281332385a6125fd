// Footprints of CityGML buildings through libxml2's tree; a document that names no footprint
// is not parsed a second time.

#include "morvex/buildings/CityGmlFootprints.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "morvex/buildings/BuildingImporter.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

constexpr std::string_view BUILDING_NAMESPACE = "http://www.opengis.net/citygml/building/";
constexpr std::string_view GML_NAMESPACE = "http://www.opengis.net/gml";
constexpr size_t NO_BUILDING = SIZE_MAX;

std::string_view textOf(const xmlChar* Atext) {
    return Atext ? std::string_view(reinterpret_cast<const char*>(Atext)) : std::string_view();
}

bool isElement(const xmlNode* Anode, std::string_view Anamespace, std::string_view Aname) {
    return Anode->type == XML_ELEMENT_NODE && Anode->ns && textOf(Anode->ns->href).starts_with(Anamespace) &&
           textOf(Anode->name) == Aname;
}

// An attribute of the element by its name, in the namespace (none for an empty one).
std::string attributeOf(const xmlNode* Anode, std::string_view Anamespace, std::string_view Aname) {
    for (const xmlAttr* a = Anode->properties; a; a = a->next)
        if (textOf(a->name) == Aname &&
            (Anamespace.empty() ? !a->ns : a->ns && textOf(a->ns->href).starts_with(Anamespace))) {
            std::unique_ptr<xmlChar, decltype(xmlFree)> value(
                xmlNodeListGetString(Anode->doc, a->children, 1), xmlFree);
            return std::string(textOf(value.get()));
        }
    return {};
}

std::string contentOf(const xmlNode* Anode) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(Anode), xmlFree);
    return std::string(textOf(text.get()));
}

// The numbers of a list separated by blanks; false when a word is no number.
bool numbersOf(std::string_view Atext, std::vector<double>& Anumbers) {
    const char* at = Atext.data();
    const char* end = at + Atext.size();
    for (;;) {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
        if (at == end)
            return true;
        double value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() ||
            (next < end && *next != ' ' && *next != '\t' && *next != '\n' && *next != '\r'))
            return false;
        Anumbers.push_back(value);
        at = next;
    }
}

// The srsDimension in force at the element: its own or its nearest ancestor's, else 3.
size_t dimensionAt(const xmlNode* Anode) {
    for (const xmlNode* n = Anode; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        if (const std::string d = attributeOf(n, {}, "srsDimension"); !d.empty())
            return d == "2" ? 2 : d == "3" ? 3 : 0;
    return 3;
}

// The corners of a gml:LinearRing, from its gml:posList or its gml:pos elements.
bool readRing(const xmlNode* Aring, TRing3& Acorners) {
    for (const xmlNode* c = Aring->children; c; c = c->next) {
        const bool list = isElement(c, GML_NAMESPACE, "posList");
        if (!list && !isElement(c, GML_NAMESPACE, "pos"))
            continue;
        std::vector<double> n;
        if (!numbersOf(contentOf(c), n))
            return false;
        const size_t dimension = list ? dimensionAt(c) : n.size();
        if ((dimension != 2 && dimension != 3) || n.size() % dimension != 0)
            return false;
        for (size_t i = 0; i < n.size(); i += dimension)
            if (!addRingCorner(Acorners, {n[i], n[i + 1], dimension == 3 ? n[i + 2] : 0}))
                return false;
    }
    return finishRing(Acorners);
}

// A gml:Polygon as a face whose outer ring turns counter-clockwise in the plan and whose
// holes turn the other way; none for a polygon without a usable outer ring.
std::optional<TBuildingFace> readPolygon(const xmlNode* Apolygon) {
    TBuildingFace face;
    bool outer = false;
    for (const xmlNode* boundary = Apolygon->children; boundary; boundary = boundary->next) {
        const bool exterior = isElement(boundary, GML_NAMESPACE, "exterior");
        if (!exterior && !isElement(boundary, GML_NAMESPACE, "interior"))
            continue;
        for (const xmlNode* ring = boundary->children; ring; ring = ring->next) {
            TRing3 corners;
            if (!isElement(ring, GML_NAMESPACE, "LinearRing") || !readRing(ring, corners))
                continue;
            if ((newellNormal(corners).z > 0) != exterior)
                std::reverse(corners.begin(), corners.end());
            if (exterior) {
                face.outer = std::move(corners);
                outer = true;
            } else {
                face.holes.push_back(std::move(corners));
            }
        }
    }
    if (!outer || !(std::abs(newellNormal(face.outer).z) > 0))
        return std::nullopt;
    return face;
}

// The measured height the element gives, else Ainherited.
double heightOf(const xmlNode* Aelement, double Ainherited) {
    for (const xmlNode* c = Aelement->children; c; c = c->next)
        if (isElement(c, BUILDING_NAMESPACE, "measuredHeight"))
            if (const auto height = finiteNumber(contentOf(c)); height && *height > 0)
                return *height;
    return Ainherited;
}

// The footprints among the element's descendants, each with the height unless that would
// raise a corner out of reach.
void addFootprints(const xmlNode* Aelement, double Aheight, std::vector<TCityGmlFootprint>& Afootprints) {
    for (const xmlNode* c = Aelement->children; c; c = c->next) {
        if (!isElement(c, GML_NAMESPACE, "Polygon")) {
            addFootprints(c, Aheight, Afootprints);
            continue;
        }
        auto face = readPolygon(c);
        if (!face)
            continue;
        const auto reachable = [&](const TRing3& Aring) {
            return std::all_of(Aring.begin(), Aring.end(), [&](const MvxPoint3& Ap) {
                return isBuildingCoordinate({Ap.x, Ap.y, Ap.z + Aheight});
            });
        };
        const bool raised =
            reachable(face->outer) && std::all_of(face->holes.begin(), face->holes.end(), reachable);
        Afootprints.push_back({std::move(*face), raised ? Aheight : 0});
    }
}

} // namespace

bool addRingCorner(TRing3& Aring, const MvxPoint3& Acorner) {
    if (!isBuildingCoordinate(Acorner))
        return false;
    if (Aring.empty() || std::memcmp(&Aring.back(), &Acorner, sizeof(Acorner)) != 0)
        Aring.push_back(Acorner);
    return true;
}

bool finishRing(TRing3& Aring) {
    if (Aring.size() > 1 && std::memcmp(&Aring.front(), &Aring.back(), sizeof(MvxPoint3)) == 0)
        Aring.pop_back();
    return Aring.size() >= 3;
}

TCityGmlFootprints::TCityGmlFootprints(std::string_view Adocument) {
    if (Adocument.find("lod0FootPrint") == std::string_view::npos || Adocument.size() > INT_MAX)
        return;
    // Pieces of a document are read side by side: the parser's tables are set up once first.
    static const bool parserReady = (xmlInitParser(), true);
    (void)parserReady;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(Adocument.data(), static_cast<int>(Adocument.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!document)
        return;
    // Walks the tree with the building that footprints belong to and the height in force.
    auto walk = [&](auto&& Aself, const xmlNode* Anode, size_t Abuilding, double Aheight) -> void {
        for (const xmlNode* c = Anode->children; c; c = c->next) {
            if (isElement(c, BUILDING_NAMESPACE, "Building")) {
                m_buildings.push_back({attributeOf(c, GML_NAMESPACE, "id"), {}});
                Aself(Aself, c, m_buildings.size() - 1, heightOf(c, 0));
            } else if (isElement(c, BUILDING_NAMESPACE, "BuildingPart")) {
                Aself(Aself, c, Abuilding, heightOf(c, Aheight));
            } else if (isElement(c, BUILDING_NAMESPACE, "lod0FootPrint")) {
                if (Abuilding != NO_BUILDING)
                    addFootprints(c, Aheight, m_buildings[Abuilding].footprints);
            } else if (c->type == XML_ELEMENT_NODE) {
                Aself(Aself, c, Abuilding, Aheight);
            }
        }
    };
    walk(walk, reinterpret_cast<const xmlNode*>(document.get()), NO_BUILDING, 0);
    for (size_t i = 0; i < m_buildings.size(); ++i)
        if (!m_buildings[i].id.empty())
            m_byId.try_emplace(m_buildings[i].id, i);
}

void TCityGmlFootprints::addTo(TMvxBuilding& Abuilding, const std::string& Aid, size_t Aindex) const {
    if (m_buildings.empty() || !Abuilding.faces(TFaceKind::Ground).empty() ||
        !Abuilding.faces(TFaceKind::Wall).empty() || !Abuilding.faces(TFaceKind::Roof).empty())
        return;
    const auto found = Aid.empty() ? m_byId.end() : m_byId.find(Aid);
    const size_t index = Aid.empty() ? Aindex : found == m_byId.end() ? m_buildings.size() : found->second;
    if (index >= m_buildings.size())
        return;
    for (const TCityGmlFootprint& footprint : m_buildings[index].footprints)
        addPrism(Abuilding, {footprint.face}, footprint.height, true);
}

} // namespace vx::morvex
