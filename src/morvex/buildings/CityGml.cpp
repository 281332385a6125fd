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
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

#include "core/UStrUtils.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/buildings/BuildingImporter.h"
#include "morvex/buildings/Buildings.h"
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
    for (const auto& v : Aring.getVertices()) {
        const MvxPoint3 p{v.x, v.y, v.z};
        if (!isBuildingCoordinate(p))
            return std::nullopt;
        if (ring.empty() || std::memcmp(&ring.back(), &p, sizeof(p)) != 0)
            ring.push_back(p);
    }
    if (ring.size() > 1 && std::memcmp(&ring.front(), &ring.back(), sizeof(MvxPoint3)) == 0)
        ring.pop_back();
    if (ring.size() < 3)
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
        for (unsigned int i = 0; i < Aobject.getGeometriesCount(); ++i)
            readGeometry(Aobject.getGeometry(i), Akind);
        for (unsigned int i = 0; i < Aobject.getChildCityObjectsCount(); ++i)
            readObject(Aobject.getChildCityObject(i), Akind);
    }

    std::vector<TTexturedFace> m_textured;

private:
    void readGeometry(const citygml::Geometry& Ageometry, std::optional<TFaceKind> Akind) {
        for (unsigned int i = 0; i < Ageometry.getPolygonsCount(); ++i)
            readPolygon(*Ageometry.getPolygon(i), Akind);
        for (unsigned int i = 0; i < Ageometry.getGeometriesCount(); ++i)
            readGeometry(Ageometry.getGeometry(i), Akind);
    }

    void readPolygon(const citygml::Polygon& Apolygon, std::optional<TFaceKind> Akind) {
        if (!Apolygon.exteriorRing())
            return;
        auto outer = ringOf(*Apolygon.exteriorRing());
        if (!outer)
            return;
        TBuildingFace face{std::move(*outer), {}};
        for (const auto& inner : Apolygon.interiorRings())
            if (auto hole = inner ? ringOf(*inner) : std::nullopt)
                face.holes.push_back(std::move(*hole));
        const MvxPoint3 normal = newellNormal(face.outer);
        const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (!(length > 0))
            return;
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

// Whether the document's elements nest properly, no deeper than MAX_ELEMENT_DEPTH, within one
// root that closes. The reader leaves what it built behind when a document breaks off, and
// descends once per level, so it only sees documents that pass.
bool wellNested(std::string_view Atext) {
    std::vector<std::string_view> open;
    bool rootClosed = false;
    size_t at = 0;
    auto skipTo = [&](std::string_view Aend) {
        const size_t end = Atext.find(Aend, at);
        at = end == std::string_view::npos ? end : end + Aend.size();
        return end != std::string_view::npos;
    };
    while ((at = Atext.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = Atext.substr(at);
        if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[") || rest.starts_with("<?") ||
            rest.starts_with("<!")) {
            if (!skipTo(rest.starts_with("<!--")        ? "-->"
                        : rest.starts_with("<![CDATA[") ? "]]>"
                        : rest.starts_with("<?")        ? "?>"
                                                        : ">"))
                return false;
            continue;
        }
        // The end of the tag, outside quoted attribute values.
        size_t end = 1;
        for (char quote = 0; end < rest.size() && (quote || rest[end] != '>'); ++end)
            if (rest[end] == '"' || rest[end] == '\'')
                quote = quote == rest[end] ? 0 : quote ? quote : rest[end];
        if (end == rest.size())
            return false;
        const bool closing = rest[1] == '/';
        const size_t nameStart = closing ? 2 : 1;
        size_t nameEnd = nameStart;
        while (nameEnd < end && !std::isspace(static_cast<unsigned char>(rest[nameEnd])) &&
               rest[nameEnd] != '/')
            ++nameEnd;
        const std::string_view name = rest.substr(nameStart, nameEnd - nameStart);
        if (name.empty() || (rootClosed && !closing))
            return false;
        if (closing) {
            if (open.empty() || open.back() != name)
                return false;
            open.pop_back();
            rootClosed = open.empty();
        } else if (rest[end - 1] != '/') {
            if (open.size() >= MAX_ELEMENT_DEPTH)
                return false;
            open.push_back(name);
        } else if (open.empty()) {
            rootClosed = true;
        }
        at += end + 1;
    }
    return rootClosed;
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

} // namespace

bool readCityGml(std::istream& Astream, const std::string& AfileName, const std::string& Afolder,
                 TImportedBuildings& Aresult) {
    const std::string bytes{std::istreambuf_iterator<char>(Astream), std::istreambuf_iterator<char>()};
    // CityGML needs no document type; one could make the parser read files the document
    // names, so a document that declares one is refused, as is one without a city model.
    if (bytes.find("<!DOCTYPE") != std::string::npos || bytes.find("<!ENTITY") != std::string::npos ||
        bytes.find("CityModel") == std::string::npos || !wellNested(bytes))
        return false;
    std::istringstream input(bytes);
    citygml::ParserParams params;
    params.tesselate = false;
    std::shared_ptr<const citygml::CityModel> model;
    try {
        model = citygml::load(input, params, std::make_shared<TSilentLogger>());
    } catch (...) {
        return false;
    }
    if (!model)
        return false;
    Aresult.epsg = epsgOf(model->getSRSName());
    // The reader does not always keep the envelope's system: the first one the document names.
    if (const size_t at = bytes.find("srsName=\""); Aresult.epsg == 0 && at != std::string::npos)
        Aresult.epsg =
            epsgOf(bytes.substr(at + 9, std::min<size_t>(bytes.find('"', at + 9) - (at + 9), 200)));
    const std::vector<std::string> themes = model->themes();
    int32_t index = 0;
    for (const CityObject* object : model->getAllCityObjectsOfType(TType::COT_Building)) {
        auto [ref, building] = newBuilding();
        Aresult.buildings.push_back(ref);
        // The reader names objects without an id "genID_…".
        const std::string id = object->getId().starts_with("genID_") ? std::string() : object->getId();
        building->m_uniqueId = nameBasedGuid(id.empty() ? AfileName + "#" + std::to_string(index) : id);
        ++index;
        if (!id.empty())
            building->adoptRef("CgmlID", newText16(id));
        if (const std::string name = attributeOf(*object, "name"); !name.empty())
            building->adoptRef("Name", newText16(name));
        if (auto code = advFunctionOf(attributeOf(*object, "function")))
            building->setInt("ADVFunction", *code, false);
        if (const citygml::Address* address = object->address())
            if (const std::string text = addressOf(*address); !text.empty())
                building->adoptRef("Address", newText16(text));
        TBuildingReader reader(*building, themes);
        reader.readObject(*object, std::nullopt);
        addGroundFromRoof(*building);
        addAreas(*building, reader.m_textured, Afolder);
    }
    return true;
}

} // namespace vx::morvex
