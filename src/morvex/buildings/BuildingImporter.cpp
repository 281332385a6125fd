// The importer: the buildings of one CityGML, BFX or shape file with the file's reference
// system, the settings file beside it, the list's transformation and the move to a zero
// point; and the building group's BFX output.

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <istream>
#include <limits>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UXMLFile.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/buildings/BuildingImporter.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/catalogue/buildings_services.h"
#include "morvex/catalogue/buildings_tags.h"
#include "morvex/catalogue/shapes_services.h"
#include "morvex/catalogue/transformers_services.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/transformers/Transformers.h"

namespace vx::morvex {

namespace {

// The engine's level "Wrong": the program shows such messages as warnings.
constexpr int32_t LOG_WARNING = 4;

// Keeps one counted reference to each building of an import, and the zero a settings file gave.
// newImporter fills the list; the settings, the transformation and the move to zero then change
// those buildings in place. Settings have to come before the move, which reads their zero, and the
// transformation too, since afterwards the corners are no longer map coordinates.
class TMvxBuildingImporter : public TMvxGenericObject {
public:
    TMvxBuildingImporter() : TMvxGenericObject(MVX_CLASS_TBuildingImporter) {}
    ~TMvxBuildingImporter() override {
        // A building handed out by buildingImporterBuildingAt lives on through the caller's own
        // reference.
        for (const int64_t ref : m_buildings)
            THandleTable::instance().release(ref);
    }
    std::vector<int64_t> m_buildings;
    // Tells a zero given by the settings from none, since (0, 0, 0) is itself a permitted zero.
    bool m_hasZero = false;
    MvxPoint3 m_zero{0, 0, 0};
};

std::shared_ptr<TMvxBuildingImporter> importerOf(MvxRef Aref) {
    return THandleTable::instance().get<TMvxBuildingImporter>(Aref, MVX_CLASS_TBuildingImporter);
}

// A new importer taking over the buildings.
MvxRef newImporter(TImportedBuildings& Aimported, bool AisPlacedOnDTM) {
    // The reference made here passes to the caller as the result.
    const int64_t ref = makeObject(MVX_CLASS_TBuildingImporter);
    auto importer = importerOf(ref);
    importer->m_buildings = std::move(Aimported.buildings);
    // A moved-from vector may still hold elements, and the destructor of Aimported releases
    // whatever it finds; emptying the list keeps a building from being released twice.
    Aimported.buildings.clear();
    // Without the flag the attribute stays as the reader left it; it is not set to 0.
    for (const int64_t building : importer->m_buildings)
        if (AisPlacedOnDTM)
            setAttrInt(building, "IsPlacedOnDTM", 1);
    // Code 0 means the reader found no reference system; a settings file can still name one later.
    if (Aimported.epsg > 0)
        importer->adoptRef("GeoSystem", geoSystemGetAbsolute(Aimported.epsg));
    return ref;
}

// None for an empty path or a failed load. A file that loads but is empty gives an empty string,
// which is left to the parser to judge.
std::optional<std::string> fileBytes(const std::string& Apath) {
    std::vector<uint8_t> data;
    if (Apath.empty() || !fileLoad(Apath, data))
        return std::nullopt;
    return std::string(data.begin(), data.end());
}

// Keeps the closing slash, so that a file name can be appended directly: "/data/town.gml" gives
// "/data/", and "town.gml" gives an empty text.
std::string folderOf(const std::string& Apath) {
    const size_t slash = Apath.find_last_of('/');
    return slash == std::string::npos ? std::string() : Apath.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& Apath) {
    const size_t slash = Apath.find_last_of('/');
    return slash == std::string::npos ? Apath : Apath.substr(slash + 1);
}

// None stands both for a missing parameter and for one that is no number; a caller that must tell
// them apart asks hasParam as well.
std::optional<double> numberParam(const TXMLTag& Atag, const char* Aname) {
    if (!Atag.hasParam(Aname))
        return std::nullopt;
    return finiteNumber(Atag.getParam(Aname));
}

// Shape files: each record one building; its fills (counter-clockwise), with the holes
// inside them, are its faces.
std::vector<TBuildingFace> facesOfRings(const std::vector<TRing3>& Arings) {
    std::vector<TBuildingFace> faces;
    for (const auto& ring : Arings) {
        // The sign of the normal's z is the turn in plan: (0,0), (1,0), (1,1), (0,1) gives a
        // positive z and is a fill, the same corners backwards give a negative z and are a hole.
        const bool fill = newellNormal(ring).z > 0;
        // A hole joins the fill read last, so the order of the rings matters. The first ring
        // starts a face whichever way it turns, because back() needs an element.
        if (fill || faces.empty())
            faces.push_back({ring, {}});
        else
            faces.back().holes.push_back(ring);
    }
    return faces;
}

} // namespace

// The height is added to each corner's own z, so the roof repeats the shape of the plan: corners
// at 100 and 101 with height 8 give roof corners at 108 and 109. Faces are appended to those the
// building already has.
void addPrism(TMvxBuilding& Abuilding, const std::vector<TBuildingFace>& Afaces, double Aheight,
              bool AroofWithoutHeight) {
    // Takes the ring by value: the face's own corners must stay at ground height for the ground
    // face made after the roof.
    const auto raised = [&](TRing3 Aring) {
        for (auto& p : Aring)
            p.z += Aheight;
        return Aring;
    };
    for (const auto& face : Afaces) {
        if (Aheight > 0) {
            // Holes get walls like the outer ring, otherwise a courtyard would be open at its
            // sides.
            std::vector<const TRing3*> rings{&face.outer};
            for (const auto& hole : face.holes)
                rings.push_back(&hole);
            for (const TRing3* ring : rings)
                for (size_t k = 0; k < ring->size(); ++k) {
                    // Upper b, upper a, a, b makes the wall look outward. With a (0,0,0), b
                    // (1,0,0) and height 3 the normal points to -y, while the inside of a
                    // counter-clockwise ring lies at +y. On a clockwise hole the same order looks
                    // into the courtyard.
                    const MvxPoint3& a = (*ring)[k];
                    // The modulo closes the ring: in a ring of four corners, k = 3 joins corner 3
                    // to corner 0.
                    const MvxPoint3& b = (*ring)[(k + 1) % ring->size()];
                    Abuilding.faces(TFaceKind::Wall)
                        .push_back({{{b.x, b.y, b.z + Aheight}, {a.x, a.y, a.z + Aheight}, a, b}, {}});
                }
        }
        if (Aheight > 0 || AroofWithoutHeight) {
            TBuildingFace roof{raised(face.outer), {}};
            for (const auto& hole : face.holes)
                roof.holes.push_back(raised(hole));
            Abuilding.faces(TFaceKind::Roof).push_back(std::move(roof));
        }
        TBuildingFace ground = face;
        // The plan's outer ring faces up; reversed, it faces down and out of the body. The holes
        // are reversed with it, so that they still turn against the outer ring.
        std::reverse(ground.outer.begin(), ground.outer.end());
        for (auto& hole : ground.holes)
            std::reverse(hole.begin(), hole.end());
        Abuilding.faces(TFaceKind::Ground).push_back(std::move(ground));
    }
}

namespace {

// The rings of a record's polygons; Adropped counts those left out for having fewer than
// three corners or a corner the buildings cannot hold.
std::vector<TRing3> shapeRings(MvxRef Ageometry, size_t& Adropped) {
    std::vector<TRing3> rings;
    const int32_t count3D = shapeGeometryNumPolygons3D(Ageometry);
    for (int32_t i = 0; i < count3D; ++i) {
        const MvxRef polygon = shapeGeometryPolygon3DAt(Ageometry, i);
        if (auto chain = chain3Of(polygon))
            rings.push_back(chain->points());
        mvx_Release(polygon);
    }
    // Plan polygons are asked for only when the record has no 3D ones, so one outline is not taken
    // twice.
    const int32_t count2D = count3D > 0 ? 0 : shapeGeometryNumPolygons2D(Ageometry);
    for (int32_t i = 0; i < count2D; ++i) {
        const MvxRef polygon = shapeGeometryPolygon2DAt(Ageometry, i);
        if (auto chain = chain2Of(polygon)) {
            // A plan ring carries no height, so the building's ground comes to lie at z 0.
            TRing3 ring;
            for (const auto& p : chain->points())
                ring.push_back({p.x, p.y, 0});
            rings.push_back(std::move(ring));
        }
        mvx_Release(polygon);
    }
    // erase_if returns how many rings it removed. A polygon that gave no chain never entered the
    // list and is not in this count.
    Adropped = std::erase_if(rings, [](const TRing3& Aring) {
        return Aring.size() < 3 || !std::all_of(Aring.begin(), Aring.end(), isBuildingCoordinate);
    });
    return rings;
}

} // namespace

// Releases the buildings no importer took over, such as those made by a reader that then returned
// false.
TImportedBuildings::~TImportedBuildings() {
    for (const int64_t ref : buildings)
        THandleTable::instance().release(ref);
}

void TLeftOut::add(const char* Awhat) {
    // The texts are compared by content, since equal literals may lie at different addresses. The
    // search keeps the kinds in the order of their first use, which is the order text() prints.
    for (auto& [what, count] : m_counts)
        if (std::strcmp(what, Awhat) == 0) {
            ++count;
            return;
        }
    m_counts.emplace_back(Awhat, 1);
}

std::string TLeftOut::text() const {
    std::string text;
    // The prefix goes before the first entry only: two adds of "hole" and one of "face" give "left
    // out: hole (2); face (1)".
    for (const auto& [what, count] : m_counts)
        text += (text.empty() ? "left out: " : "; ") + std::string(what) + " (" + std::to_string(count) + ")";
    return text;
}

bool isBuildingCoordinate(const MvxPoint3& Apoint) {
    return isUsableCoordinate(Apoint.x) && isUsableCoordinate(Apoint.y) && isUsableCoordinate(Apoint.z);
}

// Collects the values in a local object and copies it over at the very end, so one unusable value
// leaves Asettings untouched. Parameters that are absent keep their defaults, and an absent one is
// no error.
bool readBuildingSettings(std::string_view Abytes, TBuildingSettings& Asettings) {
    TDataStreamHeap stream(Abytes.data(), static_cast<int64_t>(Abytes.size()), 0);
    TXMLFile document;
    // A document can load and still carry a parse error or an unclosed tag; either one refuses the
    // whole file, so that half a document is not applied.
    if (!document.load(stream, DECODING_UTF8, 65001) || document.getError() != 0 || document.getUnclosed())
        return false;
    const TXMLTag* root = document.getRoot();
    if (!root || root->m_tagid != "buildingSettings")
        return false;
    TBuildingSettings settings;
    const auto x = numberParam(*root, "zeroX"), y = numberParam(*root, "zeroY"),
               z = numberParam(*root, "zeroZ");
    // Presence is asked separately because numberParam gives none for unreadable numbers too. A
    // zero needs all three parts: zeroX alone, or a zeroY of "abc", makes the file unusable
    // instead of counting as no zero.
    const bool anyZero = root->hasParam("zeroX") || root->hasParam("zeroY") || root->hasParam("zeroZ");
    if (anyZero) {
        if (!x || !y || !z || !isBuildingCoordinate({*x, *y, *z}))
            return false;
        settings.hasZero = true;
        settings.zero = {*x, *y, *z};
    }
    if (root->hasParam("epsg")) {
        const auto code = finiteNumber(root->getParam("epsg"));
        // The range is checked before the cast, so the value fits an int32_t. 25832 passes;
        // 25832.5 differs from its floor and is refused, not rounded.
        if (!code || *code < 1 || *code > 999999 || *code != std::floor(*code))
            return false;
        settings.epsg = static_cast<int32_t>(*code);
    }
    if (root->hasParam("placedOnDTM")) {
        const std::string& value = root->getParam("placedOnDTM");
        // Just these two spellings count; "True" or "1" refuses the file.
        if (value != "true" && value != "false")
            return false;
        settings.hasPlacedOnDTM = true;
        settings.placedOnDTM = value == "true";
    }
    if (root->hasParam("roofOverhang")) {
        const auto overhang = finiteNumber(root->getParam("roofOverhang"));
        if (!overhang || *overhang < 0 || *overhang > POLYGON_COORDINATE_LIMIT)
            return false;
        // An overhang of 0 is a valid setting, so the flag and not the value tells whether one was
        // given.
        settings.hasRoofOverhang = true;
        settings.roofOverhang = *overhang;
    }
    Asettings = settings;
    return true;
}

std::shared_ptr<TMvxGenericObject> makeBuildingImporter() {
    return std::make_shared<TMvxBuildingImporter>();
}

namespace {

void reportLeftOut(const std::string& Afile, const TImportedBuildings& Aimported) {
    for (const std::string& line : Aimported.leftOut)
        logMessage(LOG_WARNING, Afile + ": " + line);
}

} // namespace

MvxRef buildingImportBFX(MvxRef AbfxFile) {
    const std::string path = resolvedPathOf(AbfxFile);
    const auto bytes = fileBytes(path);
    TImportedBuildings imported;
    if (!bytes || !readBfx(*bytes, folderOf(path), imported))
        return 0;
    reportLeftOut("BFX file " + path, imported);
    // The call has no DTM flag of its own, so the buildings keep what the reader set.
    return newImporter(imported, false);
}

MvxRef buildingImportCityGML(MvxRef AcgmlFile, int32_t, int32_t AfixOrientations, int32_t AisPlacedOnDTM) {
    const std::string path = resolvedPathOf(AcgmlFile);
    // Read through the checked open: a pipe in place of the file is refused at once.
    const TFileHandle handle = path.empty() ? -1 : fileOpenRetry(path);
    if (handle <= 0)
        return 0;
    // The buffer owns the descriptor from here on and closes it on every way out of the function.
    __gnu_cxx::stdio_filebuf<char> buffer(handle, std::ios::in | std::ios::binary);
    std::istream stream(&buffer);
    TImportedBuildings imported;
    if (!readCityGml(stream, fileNameOf(path), folderOf(path), imported))
        return 0;
    reportLeftOut("CityGML file " + path, imported);
    // Each index works on one entry and the list does not grow meanwhile, so the tasks need no
    // lock of their own. This has to run before newImporter, which empties the list.
    if (AfixOrientations)
        tbb::parallel_for(size_t{0}, imported.buildings.size(),
                          [&](size_t Ai) { orientFacesOutward(*buildingOf(imported.buildings[Ai])); });
    return newImporter(imported, AisPlacedOnDTM != 0);
}

MvxRef buildingImportShape(MvxRef AshpFile, MvxRef AbuildingNumberExpression, MvxRef AheightExpression,
                           MvxRef AnameExpression, MvxRef AadressExpression, MvxRef AcgmlIDExpression,
                           MvxRef AdescriptionExpression, int32_t AisPlacedOnDTM, int32_t Autf8Encoded) {
    const MvxRef file = shapeFileTryGetEncoded(AshpFile, Autf8Encoded);
    if (!file || !shapeFileLoad(file)) {
        mvx_Release(file);
        return 0;
    }
    const MvxRef table = shapeFileDB(file);
    const bool hasTable = table && shapeDBOpen(table);
    const auto field = [&](MvxRef Aexpression) {
        // -1 stands for a field that cannot be read. Without a table every field is -1, and the
        // buildings are made from their rings alone.
        return hasTable ? shapeDBFieldIndex(table, Aexpression) : -1;
    };
    const int32_t numberField = field(AbuildingNumberExpression), heightField = field(AheightExpression);
    const std::pair<int32_t, const char*> texts[] = {{field(AnameExpression), "Name"},
                                                     {field(AadressExpression), "Address"},
                                                     {field(AcgmlIDExpression), "CgmlID"},
                                                     {field(AdescriptionExpression), "Description"}};
    const std::string path = resolvedPathOf(AshpFile);
    const std::string fileName = fileNameOf(path);
    TImportedBuildings imported;
    const int32_t count = shapeFileNumObjects(file);
    // Skipped records leave no gap in the list: if record 1 of three is skipped, record 2 becomes
    // the building with index 1. Table rows are still read with the record number i.
    for (int32_t i = 0; i < count; ++i) {
        // A record that cannot be read is reported by the shape file itself.
        const MvxRef object = shapeFileLoadObject(file, i);
        if (!object)
            continue;
        const MvxRef geometry = shapeObjectGeometry(object);
        size_t dropped = 0;
        const std::vector<TRing3> rings = shapeRings(geometry, dropped);
        mvx_Release(geometry);
        mvx_Release(object);
        const std::string record = "Shape file " + path + ": record " + std::to_string(i);
        if (rings.empty()) {
            logMessage(LOG_WARNING, record +
                                        " holds no ring of three corners or more on the map; no building "
                                        "is made of it");
            continue;
        }
        if (dropped > 0)
            logMessage(LOG_WARNING,
                       record + ": " + std::to_string(dropped) +
                           " of its rings have fewer than three corners or a corner off the map; "
                           "they are left out");
        auto [ref, building] = newBuilding();
        // The list owns the reference at once, so the building is released if no importer takes it
        // over.
        imported.buildings.push_back(ref);
        // The id is derived from the file name without its folder and the record number, for
        // example "town.shp#4", so importing the same file from another folder gives the same ids.
        // Reordering the records changes them.
        building->m_uniqueId = nameBasedGuid(fileName + "#" + std::to_string(i));
        // A missing height field counts as 0. So does a value that is not finite, is negative or
        // reaches the coordinate limit; addPrism then makes the ground face only.
        const double height = heightField >= 0 ? shapeDBFloat64(table, heightField, i) : 0;
        addPrism(*building, facesOfRings(rings),
                 std::isfinite(height) && height > 0 && height < POLYGON_COORDINATE_LIMIT ? height : 0,
                 false);
        if (numberField >= 0)
            building->setInt("BuildingNumber", shapeDBInt32(table, numberField, i), false);
        for (const auto& [index, key] : texts)
            if (index >= 0)
                building->adoptRef(key, shapeDBUString(table, index, i));
        buildingFinalize(ref);
    }
    mvx_Release(table);
    mvx_Release(file);
    // No EPSG code is set on this path, so the importer gets no GeoSystem here;
    // buildingImporterSettings can add one.
    return newImporter(imported, AisPlacedOnDTM != 0);
}

// Everything is read and checked before the first change, so a result of 0 leaves the importer and
// its buildings as they were.
int32_t buildingImporterSettings(MvxRef Aself, MvxRef AsettingsFile) {
    auto importer = importerOf(Aself);
    const auto bytes = fileBytes(resolvedPathOf(AsettingsFile));
    TBuildingSettings settings;
    if (!importer || !bytes || !readBuildingSettings(*bytes, settings))
        return 0;
    if (settings.hasZero) {
        importer->m_hasZero = true;
        importer->m_zero = settings.zero;
    }
    if (settings.epsg > 0)
        importer->adoptRef("GeoSystem", geoSystemGetAbsolute(settings.epsg));
    // Touches only what the file names: an absent placedOnDTM keeps the choice of the import call,
    // while a present one replaces it, "false" included.
    for (const int64_t ref : importer->m_buildings) {
        if (settings.hasPlacedOnDTM)
            setAttrInt(ref, "IsPlacedOnDTM", settings.placedOnDTM);
        if (settings.hasRoofOverhang)
            setAttrDouble(ref, "RoofOverhang", settings.roofOverhang);
    }
    return 1;
}

int32_t buildingImporterTransform(MvxRef Aself, MvxRef Atransformer) {
    auto importer = importerOf(Aself);
    // The call with no points tests the transformer before any building is touched, so a
    // transformer that fails it leaves the list unchanged.
    if (!importer || !transformPoints(Atransformer, 0, nullptr))
        return 0;
    for (const int64_t ref : importer->m_buildings)
        buildingTransform(ref, Atransformer);
    return 1;
}

// Subtracts one common zero from every corner, so the buildings keep their places to each other,
// and hands that zero out so the caller can add it back. The zero of the settings goes first; else
// it is taken from the smallest x and y.
void buildingImporterToZero(MvxRef Aself, MvxRef* aimZero) {
    auto importer = importerOf(Aself);
    MvxPoint3 zero{0, 0, 0};
    if (importer) {
        if (importer->m_hasZero) {
            zero = importer->m_zero;
        } else {
            double minX = std::numeric_limits<double>::max(), minY = minX;
            for (const int64_t ref : importer->m_buildings)
                buildingOf(ref)->forEachPoint([&](MvxPoint3& Ap) {
                    minX = std::min(minX, Ap.x);
                    minY = std::min(minY, Ap.y);
                });
            // With no corner at all minX keeps its start value and the zero stays (0, 0, 0).
            // Otherwise it is rounded down to whole units: minima of 512345.7 and 5401234.2 give
            // (512345, 5401234, 0), and those minima become 0.7 and 0.2. Heights stay as they are.
            if (minX != std::numeric_limits<double>::max())
                zero = {std::floor(minX), std::floor(minY), 0};
        }
        for (const int64_t ref : importer->m_buildings)
            buildingOf(ref)->forEachPoint([&](MvxPoint3& Ap) {
                Ap = {Ap.x - zero.x, Ap.y - zero.y, Ap.z - zero.z};
            });
    }
    // The slot is filled in any case; without an importer it gets (0, 0, 0).
    replaceSlot(aimZero, mvx_Point3_Create(zero.x, zero.y, zero.z));
}

int32_t buildingImporterNumBuildings(MvxRef Aself) {
    auto importer = importerOf(Aself);
    return importer ? static_cast<int32_t>(importer->m_buildings.size()) : 0;
}

MvxRef buildingImporterBuildingAt(MvxRef Aself, int32_t Aindex) {
    auto importer = importerOf(Aself);
    if (!importer || Aindex < 0 || Aindex >= static_cast<int32_t>(importer->m_buildings.size()))
        return 0;
    // The caller gets a reference of its own and must release it; the importer keeps its one.
    THandleTable::instance().addRef(importer->m_buildings[Aindex]);
    return importer->m_buildings[Aindex];
}

int32_t buildingGroupSave(MvxRef Aself, MvxRef AfileLocation, MvxRef AgeoSystem) {
    auto group = genericOf(Aself);
    const std::string path = resolvedPathOf(AfileLocation);
    // A path ending in a slash names a folder, not a file to write.
    if (!group || path.empty() || path.ends_with('/'))
        return 0;
    // Without a reference system the code is 0, the same value the readers use for none.
    const int32_t epsg = AgeoSystem ? static_cast<int32_t>(getAttrInt(AgeoSystem, "EpsgCode")) : 0;
    return writeBfx(path, group->children("Child"), epsg, originOf(AgeoSystem)) ? 1 : 0;
}

} // namespace vx::morvex
