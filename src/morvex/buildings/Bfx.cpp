// BFX, our building exchange format (docs/bfx.md, docs/bfx.xsd): one element per building
// with its faces as coordinate lists, its areas and what is known about it. Numbers are
// written in their shortest exact form, so a file read back gives the very same buildings.

#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/buildings/BuildingImporter.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/catalogue/buildings_tags.h"
#include "morvex/catalogue/styles_services.h"

namespace vx::morvex {

namespace {

constexpr const char* BFX_ROOT = "bfx";
constexpr const char* BFX_VERSION = "1";
// Indexed by the value of TFaceKind, both when writing and when reading. The order must follow
// that enum, or walls would come back as another kind.
constexpr const char* FACE_TAGS[3] = {"ground", "wall", "roof"};

// Appends one number, with a blank before it unless the text is still empty. Without a precision,
// to_chars picks the shortest digits that from_chars reads back to the same double, whatever the
// locale; at most 24 characters, so the buffer suffices.
void appendNumber(std::string& Atext, double Avalue) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), Avalue);
    if (!Atext.empty())
        Atext += ' ';
    Atext.append(buffer, result.ptr);
}

// Writes the corners as one flat list of x y z and moves them by the origin. With the origin 100
// 200 0 the corner 1 2 3 becomes "101 202 3". Reading does not subtract the origin again.
std::string ringText(const TRing3& Aring, const MvxPoint3& Aorigin) {
    std::string text;
    for (const auto& p : Aring) {
        appendNumber(text, p.x + Aorigin.x);
        appendNumber(text, p.y + Aorigin.y);
        appendNumber(text, p.z + Aorigin.z);
    }
    return text;
}

// The numbers of a list; none when a word is no finite number.
std::optional<std::vector<double>> numbers(std::string_view Atext) {
    // An empty or blank text gives an empty list, not none, so callers that need values must check
    // the size as well.
    std::vector<double> values;
    size_t at = 0;
    while (at < Atext.size()) {
        // from_chars does not skip leading white space itself.
        while (at < Atext.size() && std::isspace(static_cast<unsigned char>(Atext[at])))
            ++at;
        if (at == Atext.size())
            break;
        double value = 0;
        const auto result = std::from_chars(Atext.data() + at, Atext.data() + Atext.size(), value);
        // The finite check is needed because from_chars also accepts the words inf and nan.
        if (result.ec != std::errc{} || !std::isfinite(value))
            return std::nullopt;
        values.push_back(value);
        // Goes on right behind the number. In "1 2x" the next pass starts at x, fails there and
        // drops the whole list.
        at = static_cast<size_t>(result.ptr - Atext.data());
    }
    return values;
}

std::optional<TRing3> ringOf(std::string_view Atext) {
    auto values = numbers(Atext);
    // Nine numbers are three corners, the least that makes a face. Ten are refused because the
    // last corner would be incomplete.
    if (!values || values->size() % 3 != 0 || values->size() < 9)
        return std::nullopt;
    TRing3 ring;
    for (size_t i = 0; i < values->size(); i += 3) {
        const MvxPoint3 p{(*values)[i], (*values)[i + 1], (*values)[i + 2]};
        // One corner outside the accepted range refuses the whole ring; leaving out just that
        // corner would change the shape.
        if (!isBuildingCoordinate(p))
            return std::nullopt;
        ring.push_back(p);
    }
    return ring;
}

// The text is copied into the string before the reference from getRef is given back.
std::string textAttr(const TMvxGenericObject& Aobject, const char* Akey) {
    const int64_t ref = Aobject.getRef(Akey);
    std::string text = text16Utf8(ref);
    mvx_Release(ref);
    return text;
}

// The resolved path of a location attribute, or of the location of a texture attribute.
std::string fileAttr(const TMvxGenericObject& Aobject, const char* Akey) {
    // The attribute may hold a location itself or an object with a Location inside. The inner one
    // wins, otherwise the attribute's own reference is resolved. Both references are released only
    // after the path has been taken.
    const int64_t ref = Aobject.getRef(Akey);
    auto inner = genericOf(ref);
    const int64_t location = inner ? inner->getRef("Location") : 0;
    std::string path = resolvedPathOf(location ? location : ref);
    mvx_Release(location);
    mvx_Release(ref);
    return path;
}

// Leaves the attribute out for an empty path; the reader treats a missing file attribute and an
// empty one alike.
void writeFile(TXMLTag& Atag, const char* Aname, const std::string& Apath) {
    if (!Apath.empty())
        Atag.setParam(Aname, Apath);
}

void writeArea(TXMLTag& Aparent, const TMvxBuildingArea& Aarea) {
    TXMLTag& tag = *Aparent.newChild("area");
    // Flags are written only when set, because the reader takes a missing one as false.
    if (Aarea.m_isRoof)
        tag.setParam("roof", "true");
    // Positions in the building's list of walls, counted from 0 and separated by blanks. They stay
    // meaningful because writeBuilding writes the walls in list order.
    std::string faces;
    for (const int32_t index : Aarea.m_wallFaces)
        faces += (faces.empty() ? "" : " ") + std::to_string(index);
    tag.setParam("faces", faces);
    tag.setParam("name", textAttr(Aarea, "Name"));
    writeFile(tag, "texture", fileAttr(Aarea, "Texture"));
    if (Aarea.getInt("TextureUserDefined"))
        tag.setParam("userDefined", "true");
    writeFile(tag, "textureLocation", fileAttr(Aarea, "TextureLocation"));
    if (Aarea.getInt("IsFlippedU"))
        tag.setParam("flippedU", "true");
    const int64_t skewRef = Aarea.getRef("SkewImage");
    // An area without a skew image gets no child tag. The reference is released after the block,
    // once the image's attributes have been read.
    if (auto skew = skewImageOf(skewRef)) {
        TXMLTag& image = *tag.newChild("skewImage");
        image.setParam("uniqueId", guidToStr(skew->m_uniqueId));
        writeFile(image, "file", fileAttr(*skew, "Location"));
        image.setParamInt("rotation", static_cast<int32_t>(skew->getInt("Rotation")));
        // The corners go out as x y pairs in array order, the order in which readArea assigns them
        // again.
        std::string corners;
        for (const auto& c : skew->m_corners) {
            appendNumber(corners, c.x);
            appendNumber(corners, c.y);
        }
        image.setParam("corners", corners);
    }
    mvx_Release(skewRef);
}

void writeBuilding(TXMLTag& Aroot, const TMvxBuilding& Abuilding, const MvxPoint3& Aorigin) {
    TXMLTag& tag = *Aroot.newChild("building");
    tag.setParam("uniqueId", guidToStr(Abuilding.m_uniqueId));
    tag.setParam("name", textAttr(Abuilding, "Name"));
    tag.setParam("address", textAttr(Abuilding, "Address"));
    tag.setParam("cgmlId", textAttr(Abuilding, "CgmlID"));
    // Tests for presence instead of a nonzero value, so a stored number 0 survives writing and
    // reading.
    if (Abuilding.hasAttribute("BuildingNumber"))
        tag.setParam("number", std::to_string(Abuilding.getInt("BuildingNumber")));
    if (Abuilding.hasAttribute("ADVFunction"))
        tag.setParam("advFunction", std::to_string(Abuilding.getInt("ADVFunction")));
    if (Abuilding.getInt("IsPlacedOnDTM"))
        tag.setParam("placedOnDTM", "true");
    if (Abuilding.getInt("IsRoofTextureCreatedByDOP"))
        tag.setParam("roofByDOP", "true");
    // An overhang of 0 is left out, and the reader then sets none.
    if (const double overhang = Abuilding.getDouble("RoofOverhang"); overhang != 0) {
        std::string text;
        appendNumber(text, overhang);
        tag.setParam("roofOverhang", text);
    }
    writeFile(tag, "roofTexture", fileAttr(Abuilding, "RoofTexture"));
    // Writes all faces of one kind before the next, each with its outer ring ahead of its holes.
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& face : Abuilding.faces(static_cast<TFaceKind>(kind))) {
            TXMLTag& faceTag = *tag.newChild(FACE_TAGS[kind]);
            faceTag.newChild("outer")->m_plaintext = ringText(face.outer, Aorigin);
            for (const auto& hole : face.holes)
                faceTag.newChild("inner")->m_plaintext = ringText(hole, Aorigin);
        }
    for (const auto& [ref, area] : Abuilding.areas())
        writeArea(tag, *area);
}

// Makes a new location reference that the caller must release or hand on. A path without a leading
// slash is put straight behind the folder with no separator added, so the folder has to end in
// one.
int64_t locationOf(const std::string& Apath, const std::string& Afolder) {
    return newRef<TMvxLocation>(normalLocation(Apath.starts_with('/') ? Apath : Afolder + Apath));
}

// Fills the face from its rings and returns whether it can be used. A bad outer ring gives up the
// face, while a bad hole is noted and only that hole is lost. Once an outer ring is set, further
// ones are ignored.
bool readFace(const TXMLTag& Atag, TBuildingFace& Aface, TLeftOut& AleftOut) {
    for (int32_t i = 0; i < Atag.getChildCount(); ++i) {
        const TXMLTag& ring = *Atag.getChildAt(i);
        auto points = ringOf(ring.m_plaintext);
        if (ring.m_tagid == "outer" && Aface.outer.empty()) {
            if (!points) {
                AleftOut.add(
                    "face whose outer ring has fewer than three corners, or a corner that is no number "
                    "or off the map");
                return false;
            }
            Aface.outer = std::move(*points);
        } else if (ring.m_tagid == "inner") {
            if (points)
                Aface.holes.push_back(std::move(*points));
            else
                AleftOut.add(
                    "hole with fewer than three corners, or a corner that is no number or off the map");
        }
    }
    if (Aface.outer.empty())
        AleftOut.add("face without an outer ring");
    return !Aface.outer.empty();
}

// Needs the building's walls to be complete, because the face numbers are checked against their
// count.
void readArea(const TXMLTag& Atag, TMvxBuilding& Abuilding, const std::string& Afolder) {
    std::vector<int32_t> faces;
    const int32_t wallCount = static_cast<int32_t>(Abuilding.faces(TFaceKind::Wall).size());
    if (auto values = numbers(Atag.getParam("faces")))
        for (const double value : *values)
            if (value >= 0 && value < wallCount && value == std::floor(value))
                faces.push_back(static_cast<int32_t>(value));
    auto area = Abuilding.addArea(Atag.getParamBool("roof", false), std::move(faces));
    if (const std::string name = Atag.getParam("name"); !name.empty())
        area->adoptRef("Name", newText16(name));
    if (const std::string texture = Atag.getParam("texture"); !texture.empty()) {
        const int64_t location = locationOf(texture, Afolder);
        area->adoptRef("Texture", textureCreateFromLocation(location));
        // The texture is made from the location, but the area adopts only the texture, so this
        // reference is still ours to release.
        mvx_Release(location);
        area->setInt("TextureUserDefined", Atag.getParamBool("userDefined", false), false);
    }
    if (const std::string file = Atag.getParam("textureLocation"); !file.empty())
        area->adoptRef("TextureLocation", locationOf(file, Afolder));
    if (Atag.getParamBool("flippedU", false))
        area->setInt("IsFlippedU", 1, false);
    for (int32_t i = 0; i < Atag.getChildCount(); ++i) {
        const TXMLTag& image = *Atag.getChildAt(i);
        auto corners = numbers(image.getParam("corners"));
        // Takes the first skew image with exactly eight numbers, four x y pairs, and passes over
        // other children.
        if (image.m_tagid != "skewImage" || !corners || corners->size() != 8)
            continue;
        const int64_t skewRef = makeObject(MVX_CLASS_TSkewImage);
        auto skew = skewImageOf(skewRef);
        // Corner k takes the numbers 2k and 2k + 1, so corner 2 is made of the fifth and sixth.
        for (int k = 0; k < 4; ++k)
            skew->m_corners[k] = {(*corners)[2 * k], (*corners)[2 * k + 1]};
        // A missing or null id keeps the one the new object already has.
        if (const TGUID id = image.getParamGuid("uniqueId"); !(id == GUID_NULL))
            skew->m_uniqueId = id;
        if (const std::string file = image.getParam("file"); !file.empty())
            skew->adoptRef("Location", locationOf(file, Afolder));
        // Brings any rotation into 0 to 3. The remainder keeps the sign in C++, hence the added 4:
        // -1 becomes 3, and 5 becomes 1.
        skew->setInt("Rotation", ((image.getParamInt("rotation", 0) % 4) + 4) % 4, false);
        // Hands our reference over to the area, so no release follows, unlike for the texture's
        // location.
        area->adoptRef("SkewImage", skewRef);
        break;
    }
}

// AleftOut counts the faces and holes left out of the building.
void readBuilding(const TXMLTag& Atag, TMvxBuilding& Abuilding, const std::string& Afolder,
                  TLeftOut& AleftOut) {
    if (const TGUID id = Atag.getParamGuid("uniqueId"); !(id == GUID_NULL))
        Abuilding.m_uniqueId = id;
    // Empty texts set nothing. The writer puts out these three attributes even when they are
    // empty, so such a building is read back without them.
    for (const auto& [attr, key] : {std::pair{"name", "Name"}, {"address", "Address"}, {"cgmlId", "CgmlID"}})
        if (const std::string text = Atag.getParam(attr); !text.empty())
            Abuilding.adoptRef(key, newText16(text));
    if (Atag.hasParam("number"))
        Abuilding.setInt("BuildingNumber", Atag.getParamInt("number", 0), false);
    if (Atag.hasParam("advFunction"))
        Abuilding.setInt("ADVFunction", Atag.getParamInt("advFunction", 0), false);
    if (Atag.getParamBool("placedOnDTM", false))
        Abuilding.setInt("IsPlacedOnDTM", 1, false);
    if (Atag.getParamBool("roofByDOP", false))
        Abuilding.setInt("IsRoofTextureCreatedByDOP", 1, false);
    // Anything but exactly one finite number leaves the overhang unset.
    if (auto overhang = numbers(Atag.getParam("roofOverhang")); overhang && overhang->size() == 1)
        Abuilding.setDouble("RoofOverhang", overhang->front());
    if (const std::string texture = Atag.getParam("roofTexture"); !texture.empty()) {
        const int64_t location = locationOf(texture, Afolder);
        Abuilding.adoptRef("RoofTexture", textureCreateFromLocation(location));
        mvx_Release(location);
    }
    // The faces are read in a pass of their own, before the areas. An area may stand ahead of the
    // walls in the file, and its face numbers could not be checked until all walls are there.
    for (int32_t i = 0; i < Atag.getChildCount(); ++i) {
        const TXMLTag& child = *Atag.getChildAt(i);
        for (int kind = 0; kind < 3; ++kind) {
            TBuildingFace face;
            // The tag is compared first, so readFace runs, and notes what it leaves out, only for
            // the matching kind.
            if (child.m_tagid == FACE_TAGS[kind] && readFace(child, face, AleftOut))
                Abuilding.faces(static_cast<TFaceKind>(kind)).push_back(std::move(face));
        }
    }
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        if (Atag.getChildAt(i)->m_tagid == "area")
            readArea(*Atag.getChildAt(i), Abuilding, Afolder);
}

} // namespace

// The strict form for a single value: blanks around it are fine, but an empty text or a second
// number gives none.
std::optional<double> finiteNumber(std::string_view Atext) {
    auto values = numbers(Atext);
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->front();
}

bool readBfx(std::string_view Abytes, const std::string& Afolder, TImportedBuildings& Aresult) {
    TDataStreamHeap stream(Abytes.data(), static_cast<int64_t>(Abytes.size()), 0);
    TXMLFile document;
    // A document that fails to load, reports an error or has unclosed tags is refused as a whole,
    // before the result is touched.
    if (!document.load(stream, DECODING_UTF8, 65001) || document.getError() != 0 || document.getUnclosed())
        return false;
    const TXMLTag* root = document.getRoot();
    // The version is compared as text, so only exactly "1" is accepted.
    if (!root || root->m_tagid != BFX_ROOT || root->getParam("version") != BFX_VERSION)
        return false;
    Aresult.epsg = root->getParamInt("epsg", 0);
    for (int32_t i = 0; i < root->getChildCount(); ++i) {
        const TXMLTag& tag = *root->getChildAt(i);
        if (tag.m_tagid != "building")
            continue;
        auto [ref, building] = newBuilding();
        // The reference goes into the result before the building is read, so a building stays in
        // it even when all its faces are left out.
        Aresult.buildings.push_back(ref);
        TLeftOut leftOut;
        readBuilding(tag, *building, Afolder, leftOut);
        // The size already includes this building, so the message counts from 1, and other tags
        // under the root do not count.
        if (const std::string text = leftOut.text(); !text.empty())
            Aresult.leftOut.push_back("building " + std::to_string(Aresult.buildings.size()) + " (uniqueId " +
                                      guidToStr(building->m_uniqueId) + "): " + text);
    }
    return true;
}

bool writeBfx(const std::string& Apath, const std::vector<int64_t>& Abuildings, int32_t Aepsg,
              const MvxPoint3& Aorigin) {
    auto root = std::make_unique<TXMLTag>(BFX_ROOT);
    root->setParam("version", BFX_VERSION);
    // Without a positive code the attribute is missing, which readBfx reports as 0.
    if (Aepsg > 0)
        root->setParamInt("epsg", Aepsg);
    for (const int64_t ref : Abuildings)
        if (auto building = buildingOf(ref))
            writeBuilding(*root, *building, Aorigin);
    TXMLFile document;
    document.setRoot(std::move(root));
    // The document takes over the tag tree, and a result of 0 from write means success.
    return document.write(Apath, DECODING_UTF8, 0) == 0;
}

} // namespace vx::morvex
