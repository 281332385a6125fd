// CityGML buildings through libcitygml, which reads the document without tessellating it and
// without changing its reference system: the faces keep the file's rings (holes included) and
// coordinates. A building's parts join the building; its semantic surfaces give the kind of
// each face, and faces of a building without them (LOD1 solids) are sorted by their normal.

#include <citygml/address.h>
#include <citygml/citygml.h>
#include <citygml/citygmllogger.h>
#include <citygml/citymodel.h>
#include <citygml/cityobject.h>
#include <citygml/geometry.h>
#include <citygml/linearring.h>
#include <citygml/polygon.h>
#include <citygml/texture.h>
#include <citygml/texturecoordinates.h>
#include <citygml/texturetargetdefinition.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>
#include <unordered_set>

#include <tbb/parallel_for.h>

#include "core/UStrUtils.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/buildings/BuildingImporter.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/buildings/CityGmlFootprints.h"
#include "morvex/catalogue/buildings_tags.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

using citygml::CityObject;
using TType = CityObject::CityObjectsType;

// Faces whose normal is steeper than this (its z part of the unit normal) count as ground
// (downwards) or roof (upwards) in a building without semantic surfaces.
constexpr double FLAT_FACE_NORMAL_Z = 0.5;

// Deeper documents are refused; real CityGML nests a few dozen levels.
constexpr size_t MAX_ELEMENT_DEPTH = 256;

class TSilentLogger : public citygml::CityGMLLogger {
public:
    void log(LOGLEVEL, const std::string&, const char*, int) const override {}
};

std::optional<TRing3> ringOf(const citygml::LinearRing& Aring) {
    TRing3 ring;
    for (const auto& v : Aring.getVertices())
        if (!addRingCorner(ring, {v.x, v.y, v.z}))
            return std::nullopt;
    if (!finishRing(ring))
        return std::nullopt;
    return ring;
}

// The EPSG code a reference-system name gives: "EPSG:25832", "urn:ogc:def:crs:EPSG::25832",
// or the AdV names of the UTM zones 32 and 33 on ETRS89; 0 for others.
int32_t epsgOf(const std::string& Aname) {
    static const std::regex epsg(R"(EPSG:+(\d{4,6}))", std::regex::icase);
    static const std::regex utm(R"(ETRS89_UTM(3[23]))", std::regex::icase);
    std::smatch match;
    if (std::regex_search(Aname, match, epsg))
        return std::stoi(match[1].str());
    if (std::regex_search(Aname, match, utm))
        return 25800 + std::stoi(match[1].str());
    return 0;
}

// An AdV building-function code: "31001_2463" or "2463".
std::optional<int32_t> advFunctionOf(const std::string& Atext) {
    static const std::regex code(R"(^\s*(?:31001_)?(\d{1,9})\s*$)");
    std::smatch match;
    if (!std::regex_match(Atext, match, code))
        return std::nullopt;
    return std::stoi(match[1].str());
}

std::string addressOf(const citygml::Address& Aaddress) {
    std::string street = Aaddress.thoroughfareName();
    if (!Aaddress.thoroughfareNumber().empty())
        street += (street.empty() ? "" : " ") + Aaddress.thoroughfareNumber();
    std::string place = Aaddress.postalCode();
    if (!Aaddress.locality().empty())
        place += (place.empty() ? "" : " ") + Aaddress.locality();
    if (street.empty() || place.empty())
        return street + place;
    return street + ", " + place;
}

struct TTexturedFace {
    int32_t wallIndex;
    std::string file;
    std::vector<MvxPoint2> coords;
};

class TBuildingReader {
public:
    TBuildingReader(TMvxBuilding& Abuilding, const std::vector<std::string>& Athemes)
        : m_building(Abuilding), m_themes(Athemes) {}

    void readObject(const CityObject& Aobject, std::optional<TFaceKind> Akind) {
        switch (Aobject.getType()) {
        case TType::COT_GroundSurface:
            Akind = TFaceKind::Ground;
            break;
        case TType::COT_WallSurface:
        case TType::COT_ClosureSurface:
            Akind = TFaceKind::Wall;
            break;
        case TType::COT_RoofSurface:
            Akind = TFaceKind::Roof;
            break;
        case TType::COT_Building:
        case TType::COT_BuildingPart:
            break;
        default:
            return; // installations, openings and rooms are no part of the hull
        }
        // The wall, roof and ground surfaces first: a solid of the building usually names
        // their polygons by reference, and a polygon counts once, with the kind its
        // surface gives it.
        for (unsigned int i = 0; i < Aobject.getChildCityObjectsCount(); ++i)
            readObject(Aobject.getChildCityObject(i), Akind);
        for (unsigned int i = 0; i < Aobject.getGeometriesCount(); ++i)
            readGeometry(Aobject.getGeometry(i), Akind);
    }

    std::vector<TTexturedFace> m_textured;
    TLeftOut m_leftOut;

private:
    void readGeometry(const citygml::Geometry& Ageometry, std::optional<TFaceKind> Akind) {
        for (unsigned int i = 0; i < Ageometry.getPolygonsCount(); ++i)
            readPolygon(*Ageometry.getPolygon(i), Akind);
        for (unsigned int i = 0; i < Ageometry.getGeometriesCount(); ++i)
            readGeometry(Ageometry.getGeometry(i), Akind);
    }

    void readPolygon(const citygml::Polygon& Apolygon, std::optional<TFaceKind> Akind) {
        if (!m_read.insert(Apolygon.getId()).second)
            return;
        if (!Apolygon.exteriorRing()) {
            m_leftOut.add("polygon without an outer ring");
            return;
        }
        auto outer = ringOf(*Apolygon.exteriorRing());
        if (!outer) {
            m_leftOut.add("polygon with fewer than three corners or a corner off the map");
            return;
        }
        TBuildingFace face{std::move(*outer), {}};
        for (const auto& inner : Apolygon.interiorRings()) {
            if (auto hole = inner ? ringOf(*inner) : std::nullopt)
                face.holes.push_back(std::move(*hole));
            else
                m_leftOut.add("hole with fewer than three corners or a corner off the map");
        }
        const MvxPoint3 normal = newellNormal(face.outer);
        const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (!(length > 0)) {
            m_leftOut.add("polygon of no area");
            return;
        }
        TFaceKind kind = Akind.value_or(TFaceKind::Wall);
        if (!Akind && std::fabs(normal.z / length) > FLAT_FACE_NORMAL_Z)
            kind = normal.z < 0 ? TFaceKind::Ground : TFaceKind::Roof;
        auto& list = m_building.faces(kind);
        if (kind == TFaceKind::Wall)
            readTexture(Apolygon, static_cast<int32_t>(list.size()), face.outer.size());
        list.push_back(std::move(face));
    }

    void readTexture(const citygml::Polygon& Apolygon, int32_t AwallIndex, size_t Acorners) {
        for (const auto& theme : m_themes) {
            auto target = Apolygon.getTextureTargetDefinitionForTheme(theme, true);
            if (!target || !target->getAppearance() || target->getAppearance()->getUrl().empty())
                continue;
            TTexturedFace textured{AwallIndex, target->getAppearance()->getUrl(), {}};
            if (auto coords = target->getTextureCoordinatesForID(Apolygon.exteriorRing()->getId()))
                for (const auto& c : coords->getCoords())
                    if (std::isfinite(c.x) && std::isfinite(c.y))
                        textured.coords.push_back({c.x, c.y});
            if (textured.coords.size() < Acorners)
                textured.coords.clear();
            textured.coords.resize(std::min(textured.coords.size(), Acorners));
            m_textured.push_back(std::move(textured));
            return;
        }
    }

    TMvxBuilding& m_building;
    const std::vector<std::string>& m_themes;
    std::unordered_set<std::string> m_read; // ids of the polygons read
};

// The picture's corners of the facade: of the face's corners, the lower left, lower right,
// upper right and upper left ones (seen from outside), taken from the texture coordinates
// (origin at the picture's lower left) into fractions from its top left.
std::optional<std::array<MvxPoint2, 4>> facadeCorners(const TBuildingFace& Aface,
                                                      const std::vector<MvxPoint2>& Acoords) {
    if (Acoords.size() != Aface.outer.size() || Aface.outer.size() < 4)
        return std::nullopt;
    const MvxPoint3 n = newellNormal(Aface.outer);
    const double h = std::hypot(n.x, n.y);
    if (!(h > 0))
        return std::nullopt;
    const MvxPoint2 along{-n.y / h, n.x / h};
    std::array<size_t, 4> best{};
    std::array<double, 4> score{};
    score.fill(-std::numeric_limits<double>::max());
    for (size_t i = 0; i < Aface.outer.size(); ++i) {
        const double s = Aface.outer[i].x * along.x + Aface.outer[i].y * along.y;
        const double z = Aface.outer[i].z;
        const double scores[4] = {-s - z, s - z, s + z, z - s};
        for (int k = 0; k < 4; ++k)
            if (scores[k] > score[k]) {
                score[k] = scores[k];
                best[k] = i;
            }
    }
    std::array<MvxPoint2, 4> corners{};
    for (int k = 0; k < 4; ++k)
        corners[k] = {Acoords[best[k]].x, 1 - Acoords[best[k]].y};
    return corners;
}

void addAreas(TMvxBuilding& Abuilding, const std::vector<TTexturedFace>& Atextured,
              const std::string& Afolder) {
    const auto& walls = Abuilding.faces(TFaceKind::Wall);
    std::vector<std::shared_ptr<TMvxBuildingArea>> areas;
    for (int32_t i = 0; i < static_cast<int32_t>(walls.size()); ++i)
        areas.push_back(Abuilding.addArea(false, {i}));
    Abuilding.addArea(true, {});
    for (const auto& textured : Atextured) {
        const std::string path = textured.file.starts_with('/') ? textured.file : Afolder + textured.file;
        auto& area = *areas[textured.wallIndex];
        const int64_t location = newRef<TMvxLocation>(normalLocation(path));
        area.setRef("TextureLocation", location);
        if (auto corners = facadeCorners(walls[textured.wallIndex], textured.coords)) {
            const int64_t skewRef = makeObject(MVX_CLASS_TSkewImage);
            auto skew = skewImageOf(skewRef);
            skew->m_corners = *corners;
            skew->m_uniqueId = nameBasedGuid(path + "#" + std::to_string(textured.wallIndex) + "#" +
                                             guidToStr(Abuilding.m_uniqueId));
            skew->setRef("Location", location);
            area.adoptRef("SkewImage", skewRef);
        }
        mvx_Release(location);
    }
}

// A building without ground faces stands on the plan of its roof, at its walls' foot.
void addGroundFromRoof(TMvxBuilding& Abuilding) {
    if (!Abuilding.faces(TFaceKind::Ground).empty() || Abuilding.faces(TFaceKind::Wall).empty())
        return;
    double foot = std::numeric_limits<double>::max();
    for (const auto& face : Abuilding.faces(TFaceKind::Wall))
        for (const auto& p : face.outer)
            foot = std::min(foot, p.z);
    for (TBuildingFace ground : Abuilding.faces(TFaceKind::Roof)) {
        for (auto& p : ground.outer)
            p.z = foot;
        for (auto& hole : ground.holes)
            for (auto& p : hole)
                p.z = foot;
        if (newellNormal(ground.outer).z > 0) {
            std::reverse(ground.outer.begin(), ground.outer.end());
            for (auto& hole : ground.holes)
                std::reverse(hole.begin(), hole.end());
        }
        Abuilding.faces(TFaceKind::Ground).push_back(std::move(ground));
    }
}

// What the scan of a document found: where the root's start tag ends and the spans of the
// root's children, so that a large document can be read in independent pieces.
struct TDocumentOutline {
    std::string_view rootName;
    size_t rootOpenEnd = 0;
    std::vector<std::string_view> children;
};

bool isNameStart(unsigned char Ac) {
    return std::isalpha(Ac) || Ac == '_' || Ac == ':' || Ac >= 0x80;
}

bool isNameChar(unsigned char Ac) {
    return isNameStart(Ac) || std::isdigit(Ac) || Ac == '.' || Ac == '-';
}

bool isSpace(char Ac) {
    return Ac == ' ' || Ac == '\t' || Ac == '\n' || Ac == '\r';
}

// Whether every byte sequence is UTF-8 and no control character but tab and line ends occurs.
bool plainUtf8(std::string_view Atext) {
    const auto* p = reinterpret_cast<const unsigned char*>(Atext.data());
    const auto* end = p + Atext.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || end - p < length)
            return false;
        uint32_t code = c & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        p += length;
    }
    return true;
}

// Whether every "&" of a text or attribute value starts a predefined or character reference
// to a character XML allows.
bool plainReferences(std::string_view Atext) {
    for (size_t at = Atext.find('&'); at != std::string_view::npos; at = Atext.find('&', at + 1)) {
        const size_t semicolon = Atext.find(';', at);
        if (semicolon == std::string_view::npos || semicolon - at > 12)
            return false;
        const std::string_view name = Atext.substr(at + 1, semicolon - at - 1);
        if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos")
            continue;
        if (name.size() < 2 || name[0] != '#')
            return false;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t code = 0;
        if (digits.empty() ||
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10).ptr !=
                digits.data() + digits.size())
            return false;
        if ((code < 0x20 && code != 0x9 && code != 0xA && code != 0xD) ||
            (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF)
            return false;
    }
    return true;
}

// The declared encoding is UTF-8 (or none is declared, which means UTF-8).
bool declaresUtf8(std::string_view Atext) {
    if (!Atext.starts_with("<?xml"))
        return true;
    const std::string_view declaration = Atext.substr(0, Atext.find("?>"));
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    std::string value;
    for (size_t i = at + 8; i < declaration.size() && value.size() < 16; ++i)
        if (std::isalnum(static_cast<unsigned char>(declaration[i])) || declaration[i] == '-')
            value += static_cast<char>(std::toupper(static_cast<unsigned char>(declaration[i])));
        else if (!value.empty())
            break;
    return value == "UTF-8" || value == "UTF8";
}

// The local name of an element whose text starts at Aelement.
std::string_view localNameOf(std::string_view Aelement) {
    size_t end = 1;
    while (end < Aelement.size() && isNameChar(Aelement[end]))
        ++end;
    const std::string_view name = Aelement.substr(1, end - 1);
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A cheap check that the document is well-formed XML: elements nest properly, no deeper than
// MAX_ELEMENT_DEPTH, within one root that closes; names, attributes, references and
// namespace prefixes are sound; the bytes are UTF-8 when the document says so; no document
// type is declared. libcitygml (and xerces-c under it) keep what they built when a document
// breaks off, and the reader descends once per level, so they only see documents that pass.
// The root's children are noted in the outline. One scan reads the document front to back
// and keeps what is open at the place it has reached.
class TDocumentScan {
public:
    TDocumentScan(std::string_view Atext, TDocumentOutline& Aoutline) : m_text(Atext), m_outline(Aoutline) {}

    bool run();

private:
    // A namespace in scope ("" the default one), with the depth of the element that declared it.
    struct TNamespace {
        std::string_view prefix;
        std::string_view uri;
        size_t depth;
    };
    // A start or end tag as written, before it is held against what is open.
    struct TTag {
        std::string_view name;
        std::vector<std::string_view> attributes;
        bool closing = false;
        bool empty = false;
        // Up to and with its ">".
        size_t length = 0;
    };

    // The namespace of a name; null for a prefix bound to none.
    const TNamespace* namespaceOf(std::string_view Aname) const;
    // The length of the comment, CDATA section or processing instruction at Arest (at Aat
    // in the text); 0 where it is broken or is a declaration the reader must not see.
    size_t markupLength(std::string_view Arest, size_t Aat) const;
    // The length of the tag at Arest (at Aat in the text); 0 where it is unsound.
    size_t tagLength(std::string_view Arest, size_t Aat);
    bool readTag(std::string_view Arest, TTag& Atag);
    // An attribute at Ai: a name, "=", a quoted value without "<". A namespace it declares
    // comes into scope for its element. Ai ends after the value.
    bool readAttribute(std::string_view Arest, size_t& Ai, TTag& Atag);
    // Opens or closes the element of a tag that was read whole.
    bool enterTag(std::string_view Arest, const TTag& Atag);
    // Where the root's start tag ends and where each of its children starts and ends.
    void noteOutline(const TTag& Atag, size_t Aat, size_t AtagEnd);

    std::string_view m_text;
    TDocumentOutline& m_outline;
    std::vector<std::string_view> m_open;
    // Whether each open element holds a GML envelope already: the reader frees a second one
    // twice.
    std::vector<bool> m_enveloped;
    std::vector<TNamespace> m_namespaces{{"xml", "http://www.w3.org/XML/1998/namespace", 0},
                                         {"xmlns", "", 0}};
    bool m_rootClosed = false;
    size_t m_childStart = 0;
    // A byte-order mark may open the document.
    size_t m_origin = m_text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
};

bool TDocumentScan::run() {
    if (declaresUtf8(m_text) && !plainUtf8(m_text))
        return false;
    size_t at = m_origin;
    size_t textStart = m_origin;
    while ((at = m_text.find('<', at)) != std::string_view::npos) {
        const std::string_view text = m_text.substr(textStart, at - textStart);
        if (m_open.empty() ? !std::all_of(text.begin(), text.end(), isSpace) : !plainReferences(text))
            return false;
        const std::string_view rest = m_text.substr(at);
        const size_t length =
            rest.starts_with("<!") || rest.starts_with("<?") ? markupLength(rest, at) : tagLength(rest, at);
        if (length == 0)
            return false;
        at += length;
        textStart = at;
    }
    return m_rootClosed && std::all_of(m_text.begin() + textStart, m_text.end(), isSpace);
}

const TDocumentScan::TNamespace* TDocumentScan::namespaceOf(std::string_view Aname) const {
    const size_t colon = Aname.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : Aname.substr(0, colon);
    for (auto it = m_namespaces.rbegin(); it != m_namespaces.rend(); ++it)
        if (it->prefix == prefix)
            return &*it;
    static const TNamespace none{};
    return prefix.empty() ? &none : nullptr;
}

size_t TDocumentScan::markupLength(std::string_view Arest, size_t Aat) const {
    if (Arest.starts_with("<!--")) {
        const size_t end = Arest.find("--", 4);
        return end == std::string_view::npos || !Arest.substr(end).starts_with("-->") ? 0 : end + 3;
    }
    if (Arest.starts_with("<![CDATA[")) {
        const size_t end = Arest.find("]]>");
        return m_open.empty() || end == std::string_view::npos ? 0 : end + 3;
    }
    if (Arest.starts_with("<?")) {
        const size_t end = Arest.find("?>");
        size_t nameEnd = 2;
        while (nameEnd < Arest.size() && isNameChar(Arest[nameEnd]))
            ++nameEnd;
        std::string target(Arest.substr(2, nameEnd - 2));
        std::transform(target.begin(), target.end(), target.begin(),
                       [](unsigned char Ac) { return std::tolower(Ac); });
        return end == std::string_view::npos || nameEnd == 2 || (target == "xml" && Aat != m_origin)
                   ? 0
                   : end + 2;
    }
    return 0; // a document type or another declaration
}

size_t TDocumentScan::tagLength(std::string_view Arest, size_t Aat) {
    TTag tag;
    if (!readTag(Arest, tag) || !enterTag(Arest, tag))
        return 0;
    noteOutline(tag, Aat, Aat + tag.length);
    return tag.length;
}

bool TDocumentScan::readTag(std::string_view Arest, TTag& Atag) {
    Atag.closing = Arest.starts_with("</");
    size_t i = Atag.closing ? 2 : 1;
    const size_t nameStart = i;
    if (i >= Arest.size() || !isNameStart(Arest[i]))
        return false;
    while (i < Arest.size() && isNameChar(Arest[i]))
        ++i;
    Atag.name = Arest.substr(nameStart, i - nameStart);
    for (;;) {
        const size_t before = i;
        while (i < Arest.size() && isSpace(Arest[i]))
            ++i;
        if (i >= Arest.size())
            return false;
        if (Arest[i] == '>')
            break;
        if (Atag.closing)
            return false;
        if (Arest[i] == '/') {
            if (i + 1 >= Arest.size() || Arest[i + 1] != '>')
                return false;
            Atag.empty = true;
            ++i;
            break;
        }
        // An attribute follows a blank.
        if (i == before || !readAttribute(Arest, i, Atag))
            return false;
    }
    Atag.length = i + 1;
    return true;
}

bool TDocumentScan::readAttribute(std::string_view Arest, size_t& Ai, TTag& Atag) {
    size_t i = Ai;
    if (!isNameStart(Arest[i]))
        return false;
    while (i < Arest.size() && isNameChar(Arest[i]))
        ++i;
    const std::string_view attribute = Arest.substr(Ai, i - Ai);
    if (std::find(Atag.attributes.begin(), Atag.attributes.end(), attribute) != Atag.attributes.end())
        return false;
    Atag.attributes.push_back(attribute);
    while (i < Arest.size() && isSpace(Arest[i]))
        ++i;
    if (i >= Arest.size() || Arest[i] != '=')
        return false;
    ++i;
    while (i < Arest.size() && isSpace(Arest[i]))
        ++i;
    if (i >= Arest.size() || (Arest[i] != '"' && Arest[i] != '\''))
        return false;
    const size_t valueEnd = Arest.find(Arest[i], i + 1);
    if (valueEnd == std::string_view::npos)
        return false;
    const std::string_view value = Arest.substr(i + 1, valueEnd - i - 1);
    if (value.find('<') != std::string_view::npos || !plainReferences(value))
        return false;
    if (attribute.starts_with("xmlns:")) {
        if (value.empty())
            return false;
        m_namespaces.push_back({attribute.substr(6), value, m_open.size() + 1});
    } else if (attribute == "xmlns") {
        m_namespaces.push_back({"", value, m_open.size() + 1});
    }
    Ai = valueEnd + 1;
    return true;
}

bool TDocumentScan::enterTag(std::string_view Arest, const TTag& Atag) {
    const TNamespace* space = namespaceOf(Atag.name);
    if ((m_rootClosed && !Atag.closing) || !space)
        return false;
    for (const std::string_view attribute : Atag.attributes)
        if (attribute.find(':') != std::string_view::npos && !namespaceOf(attribute))
            return false;
    if (!Atag.closing && !m_open.empty() && localNameOf(Arest) == "boundedBy" &&
        space->uri.starts_with("http://www.opengis.net/gml")) {
        if (m_enveloped.back())
            return false;
        m_enveloped.back() = true;
    }
    if (Atag.closing) {
        if (m_open.empty() || m_open.back() != Atag.name)
            return false;
        m_open.pop_back();
        m_enveloped.pop_back();
    } else if (!Atag.empty) {
        if (m_open.size() >= MAX_ELEMENT_DEPTH)
            return false;
        m_open.push_back(Atag.name);
        m_enveloped.push_back(false);
    }
    while (m_namespaces.back().depth > m_open.size())
        m_namespaces.pop_back();
    return true;
}

void TDocumentScan::noteOutline(const TTag& Atag, size_t Aat, size_t AtagEnd) {
    if (m_open.empty()) {
        m_rootClosed = true;
        if (!Atag.closing)
            m_outline.rootOpenEnd = AtagEnd;
    } else if (!Atag.closing && m_open.size() == (Atag.empty ? 1u : 2u)) {
        m_childStart = Aat;
    }
    if (!Atag.closing && !Atag.empty && m_open.size() == 1) {
        m_outline.rootName = Atag.name;
        m_outline.rootOpenEnd = AtagEnd;
    }
    if (m_open.size() == 1 && (Atag.closing || Atag.empty) && m_childStart > 0)
        m_outline.children.push_back(m_text.substr(m_childStart, AtagEnd - m_childStart));
}

bool scanDocument(std::string_view Atext, TDocumentOutline& Aoutline) {
    return TDocumentScan(Atext, Aoutline).run();
}

// An attribute by its name without the namespace prefix the document gave it.
std::string attributeOf(const CityObject& Aobject, std::string_view Aname) {
    for (const auto& [key, value] : Aobject.getAttributes()) {
        const size_t colon = key.find(':');
        if (std::string_view(key).substr(colon == std::string::npos ? 0 : colon + 1) == Aname)
            return value.asString();
    }
    return {};
}

// The rest of the stream, read in one piece where the stream can tell its size.
std::string readAll(std::istream& Astream) {
    const std::streampos start = Astream.tellg();
    if (start != std::streampos(-1) && Astream.seekg(0, std::ios::end)) {
        const std::streampos end = Astream.tellg();
        Astream.seekg(start);
        if (end != std::streampos(-1) && end >= start && Astream) {
            std::string bytes(static_cast<size_t>(end - start), '\0');
            Astream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<size_t>(Astream.gcount()));
            return bytes;
        }
    }
    Astream.clear();
    std::ostringstream whole;
    whole << Astream.rdbuf();
    return std::move(whole).str();
}

// Runs of city objects of about this size are read side by side.
constexpr size_t PIECE_BYTES = size_t{1} << 20;

// A run of the root's children, [first, last).
struct TPiece {
    size_t first;
    size_t last;
};

// The runs of city objects read apart. A document whose root holds other children than
// city objects and its envelope (appearances that refer across buildings, say) is read whole.
std::vector<TPiece> piecesOf(const TDocumentOutline& Aoutline) {
    std::vector<TPiece> pieces;
    size_t size = 0;
    for (size_t i = 0; i < Aoutline.children.size(); ++i) {
        const std::string_view kind = localNameOf(Aoutline.children[i]);
        if (kind == "boundedBy")
            continue;
        if (kind != "cityObjectMember")
            return {{0, Aoutline.children.size()}};
        if (pieces.empty() || size >= PIECE_BYTES) {
            pieces.push_back({i, i + 1});
            size = 0;
        }
        pieces.back().last = i + 1;
        size += Aoutline.children[i].size();
    }
    if (pieces.size() <= 1)
        return {{0, Aoutline.children.size()}};
    return pieces;
}

// A document of the root's start tag, its envelopes and the piece's city objects.
std::string pieceText(std::string_view Abytes, const TDocumentOutline& Aoutline, const TPiece& Apiece) {
    std::string text(Abytes.substr(0, Aoutline.rootOpenEnd));
    for (const std::string_view child : Aoutline.children)
        if (localNameOf(child) == "boundedBy")
            text += child;
    for (size_t i = Apiece.first; i < Apiece.last; ++i)
        text += Aoutline.children[i];
    text += "</";
    text += Aoutline.rootName;
    text += ">";
    return text;
}

struct TPieceModel {
    std::shared_ptr<const citygml::CityModel> model;
    std::unique_ptr<const TCityGmlFootprints> footprints;
    std::vector<const CityObject*> buildings;
    size_t first = 0;
};

// A read-only stream over bytes held elsewhere.
class TViewBuffer : public std::streambuf {
public:
    explicit TViewBuffer(std::string_view Abytes) {
        char* begin = const_cast<char*>(Abytes.data());
        setg(begin, begin, begin + Abytes.size());
    }
};

std::shared_ptr<const citygml::CityModel> loadModel(std::string_view Adocument) {
    TViewBuffer buffer(Adocument);
    std::istream input(&buffer);
    citygml::ParserParams params;
    params.tesselate = false;
    try {
        return citygml::load(input, params, std::make_shared<TSilentLogger>());
    } catch (...) {
        return nullptr;
    }
}

// The engine building of one CityGML building, the Aindex-th of its file and the
// ApieceIndex-th of the piece that Afootprints were read from. AleftOut says what of it was
// left out, empty when nothing was.
int64_t readBuilding(const CityObject& Aobject, const std::vector<std::string>& Athemes,
                     const TCityGmlFootprints& Afootprints, const std::string& AfileName,
                     const std::string& Afolder, size_t Aindex, size_t ApieceIndex, std::string& AleftOut) {
    auto [ref, building] = newBuilding();
    // The reader names objects without an id "genID_…".
    const std::string id = Aobject.getId().starts_with("genID_") ? std::string() : Aobject.getId();
    building->m_uniqueId = nameBasedGuid(id.empty() ? AfileName + "#" + std::to_string(Aindex) : id);
    if (!id.empty())
        building->adoptRef("CgmlID", newText16(id));
    if (const std::string name = attributeOf(Aobject, "name"); !name.empty())
        building->adoptRef("Name", newText16(name));
    if (auto code = advFunctionOf(attributeOf(Aobject, "function")))
        building->setInt("ADVFunction", *code, false);
    if (const citygml::Address* address = Aobject.address())
        if (const std::string text = addressOf(*address); !text.empty())
            building->adoptRef("Address", newText16(text));
    TBuildingReader reader(*building, Athemes);
    reader.readObject(Aobject, std::nullopt);
    addGroundFromRoof(*building);
    Afootprints.addTo(*building, id, ApieceIndex);
    addAreas(*building, reader.m_textured, Afolder);
    if (const std::string text = reader.m_leftOut.text(); !text.empty())
        AleftOut = "building " + std::to_string(Aindex + 1) + (id.empty() ? "" : " (gml:id " + id + ")") +
                   ": " + text;
    return ref;
}

} // namespace

bool readCityGml(std::istream& Astream, const std::string& AfileName, const std::string& Afolder,
                 TImportedBuildings& Aresult) {
    const std::string bytes = readAll(Astream);
    // CityGML needs no document type; one could make the parser read files the document
    // names, so a document that mentions one is refused, as is one without a city model.
    TDocumentOutline outline;
    if (bytes.find("<!DOCTYPE") != std::string::npos || bytes.find("<!ENTITY") != std::string::npos ||
        bytes.find("CityModel") == std::string::npos || !scanDocument(bytes, outline))
        return false;
    const std::vector<TPiece> pieces = piecesOf(outline);
    std::vector<TPieceModel> models(pieces.size());
    auto load = [&](size_t Ai) {
        TPieceModel& piece = models[Ai];
        const std::string text = pieces.size() == 1 ? std::string() : pieceText(bytes, outline, pieces[Ai]);
        const std::string_view document = pieces.size() == 1 ? std::string_view(bytes) : text;
        piece.model = loadModel(document);
        piece.footprints = std::make_unique<const TCityGmlFootprints>(document);
        // The library's look-up throws on some models its reader accepted (an array of
        // negative length): such a document is refused like one it could not read.
        try {
            if (piece.model)
                piece.buildings = piece.model->getAllCityObjectsOfType(TType::COT_Building);
        } catch (const std::exception&) {
            piece.buildings.clear();
            piece.model.reset();
        }
    };
    // The first piece alone first: the reader fills its tables of element kinds on first use.
    load(0);
    if (pieces.size() > 1)
        tbb::parallel_for(size_t{1}, pieces.size(), load);
    size_t count = 0;
    for (TPieceModel& piece : models) {
        if (!piece.model)
            return false;
        piece.first = count;
        count += piece.buildings.size();
    }
    Aresult.epsg = epsgOf(models[0].model->getSRSName());
    // The reader does not always keep the envelope's system: the first one the document names.
    if (const size_t at = bytes.find("srsName=\""); Aresult.epsg == 0 && at != std::string::npos)
        Aresult.epsg =
            epsgOf(bytes.substr(at + 9, std::min<size_t>(bytes.find('"', at + 9) - (at + 9), 200)));
    Aresult.buildings.assign(count, 0);
    // Kept by building, so that the lines come in file order whatever piece is read first.
    std::vector<std::string> leftOut(count);
    tbb::parallel_for(size_t{0}, models.size(), [&](size_t Ai) {
        TPieceModel& piece = models[Ai];
        const std::vector<std::string> themes = piece.model->themes();
        for (size_t k = 0; k < piece.buildings.size(); ++k)
            Aresult.buildings[piece.first + k] =
                readBuilding(*piece.buildings[k], themes, *piece.footprints, AfileName, Afolder,
                             piece.first + k, k, leftOut[piece.first + k]);
        piece.buildings.clear();
        piece.model.reset();
        piece.footprints.reset();
    });
    std::copy_if(std::make_move_iterator(leftOut.begin()), std::make_move_iterator(leftOut.end()),
                 std::back_inserter(Aresult.leftOut),
                 [](const std::string& Aline) { return !Aline.empty(); });
    return true;
}

} // namespace vx::morvex
