/*
 * Turns the polygons of a POL file into buildings. importFile transforms them into m_read, and
 * generate copies m_read into fresh list polygons and groups these either by code or one building
 * to each closed outline. Because m_read stays untouched by generate, buildings can be generated
 * again with other settings without reading the file, but importFile has to have run first.
 * Heights and the relative flag are applied to the copies only.
 */
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "buildings_trees/buildings/UvxPMBuildingsImportFactory.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "formats/pol/UDBPOL.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMTransform.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMBuildingsPolyImportPOL, TvxPMBuildingsPolyImportAbstract)
VX_REGISTER_FORMAT(polBuildings, {"POL", "", TFormatKind::buildings, nullptr,
                                  TBuildingsImportFactory(newBuildingsImport<TvxPMBuildingsPolyImportPOL>)})

namespace {

// Heights this close to zero are no height: such points take the list's heights.
constexpr double NO_HEIGHT = 1e-8;
// How far both ends of a two-point ridge line without heights move towards each other, so
// that the ridge does not end on the gable wall.
constexpr double RIDGE_SHORTENING = 0.01;
// Bit values of hghtoverwrite.
constexpr int32_t OVERWRITE_EAVES = 1;
constexpr int32_t OVERWRITE_RIDGE = 2;
// Bit 0 of a point's flag: z counts from the building's base.
constexpr int32_t FLAG_RELATIVE = 1;
// The name space of the GUIDs of POL buildings.
constexpr TGUID POL_BUILDING_NAMESPACE{
    0x29ad7e3c, 0x6a9c, 0x432e, {0xbe, 0x32, 0x20, 0xdf, 0xbf, 0xd8, 0x1b, 0x82}};

// Decides which id list of the building a line joins and which height and overwrite bit apply to
// it; ground and eaves lines share the eaves settings.
enum class TLineKind { ground, ridge, eaves };

bool hasNoHeight(const TFloat3d& Ap) {
    return std::abs(Ap.z) < NO_HEIGHT;
}

} // namespace

TvxPMBuildingsPolyImportPOL::TvxPMBuildingsPolyImportPOL(TvxPMBuildingInterface* Aowner)
    : TvxPMBuildingsPolyImportAbstract(Aowner) {}

// m_read has to go too, or the next generate would bring the old polygons back.
void TvxPMBuildingsPolyImportPOL::reset() {
    TvxPMBuildingsPolyImportAbstract::reset();
    clearPolygons();
    m_read.clear();
}

void TvxPMBuildingsPolyImportPOL::reload() {
    clearPolygons();
    TvxPMBuildingsPolyImportAbstract::reload();
}

// Returns 0 or a result code. When only some polygons are refused, the others remain in m_read
// despite the error code, so generate can still build from them.
int32_t TvxPMBuildingsPolyImportPOL::importFile() {
    // Emptied before anything can fail, so that an early return leaves no polygons of an earlier
    // import behind.
    m_read.clear();
    std::unique_ptr<TTransformerInterface> transformer;
    std::unique_ptr<THeightTransformerInterface> heightTransformer;
    {
        // The transformation stays locked only while the two transformers are fetched, not during
        // the reading of the file.
        TReadGuard guard(*m_transform);
        const bool planValid = m_transform->getTransformer(transformer);
        const bool heightValid = m_transform->getHeightTransformer(heightTransformer);
        if (!planValid || !heightValid || !transformer || !heightTransformer)
            return RESULT_TRANSFORM_FAILED;
    }
    TDBPOL pol;
    const int32_t code = pol.load(m_filename);
    if (code != 0)
        return code;
    // A polygon with a point the transformation refuses is left out, and the import says so.
    bool refused = false;
    for (int32_t i = 1; i <= pol.maxind(); ++i) {
        const TDBPolygonAbstract& source = *pol.getPolygon(i);
        TReadPolygon polygon{source.code(), {}};
        for (int32_t j = 1; j <= source.count(); ++j) {
            const TFloat3d& p = *pol.polPoints().getPoint3d(source.getItemData(j));
            TFloat2d plan{};
            double z = 0.0;
            if (!transformer->transformxyxy(p.x, p.y, plan) || !heightTransformer->transform(p.z, z)) {
                refused = true;
                polygon.points.clear();
                break;
            }
            polygon.points.push_back(makeFloat3d(plan.x, plan.y, z));
        }
        // Holds back the refused polygons, whose points were cleared above, and also those that
        // have no points in the file.
        if (!polygon.points.empty())
            m_read.push_back(std::move(polygon));
    }
    return refused ? RESULT_TRANSFORM_FAILED : 0;
}

// The last polygon id survives clearPolygons, so ids keep rising: a first run over five polygons
// gives 1 to 5, the next 6 to 10. Buildings of an earlier run would name ids that are gone, hence
// generate clears them first.
void TvxPMBuildingsPolyImportPOL::polygonsFromRead() {
    clearPolygons();
    TDBSortPointsAbstract* points = getPolygons().points();
    for (const TReadPolygon& read : m_read) {
        auto polygon = std::make_unique<TDBPolygon3d>(points, false);
        for (const TFloat3d& p : read.points)
            polygon->add(p, 0);
        polygon->orientate(false);
        polygon->setCode(read.code);
        addPoly(std::move(polygon));
    }
}

// Touches bit 0 alone: a flag of 8 becomes 9 for relative heights, and 9 becomes 8 for absolute
// ones.
void TvxPMBuildingsPolyImportPOL::markRelative(TDBPolygon3d& Apolygon) const {
    for (int32_t i = 1; i <= Apolygon.count(); ++i) {
        const int32_t flag = Apolygon.getItemFlagData(i);
        Apolygon.setItemFlagData(i, m_hghtrelative ? (flag | FLAG_RELATIVE) : (flag & ~FLAG_RELATIVE));
    }
}

TvxPMPolyBuilding& TvxPMBuildingsPolyImportPOL::newBuilding(const std::string& Aname, int32_t Aoccurrence) {
    auto building = std::make_unique<TvxPMPolyBuilding>(this, Aname);
    // The id is derived from file name, building name and occurrence, so importing the same file
    // again gives the same ids. The line breaks keep the parts apart: without them name 1 with
    // occurrence 12 and name 11 with occurrence 2 would both end in 112.
    building->setId(createNameGuid(POL_BUILDING_NAMESPACE,
                                   m_filename + "\n" + Aname + "\n" + std::to_string(Aoccurrence)));
    return static_cast<TvxPMPolyBuilding&>(*addBuilding(std::move(building)));
}

void TvxPMBuildingsPolyImportPOL::generate() {
    clear();
    // Every run starts from the points as read, so that heights and shortened ridges of an
    // earlier run never feed the next.
    polygonsFromRead();
    // Only the value 1 groups by code; any other value takes each closed polygon as a building.
    if (m_genModeGeo == 1)
        generateByCodes();
    else
        generateByPolygons();
}

// Lines whose codes lead to the same key form one building, named after the key. With ground codes
// from 100 to 9999 and offsets of 10000 for eaves and 20000 for ridges, the codes 105, 10105 and
// 20105 all give key 5. The ranges are tried in the order ground, ridge, eaves, so where settings
// make them overlap the first match wins.
void TvxPMBuildingsPolyImportPOL::generateByCodes() {
    // The pointers stay good throughout the loop, as buildings are deleted only after it.
    std::map<int32_t, TvxPMPolyBuilding*> buildings;
    TDBPolygons& polygons = getPolygons();
    for (int32_t i = 1; i <= polygons.maxind(); ++i) {
        auto* polygon = dynamic_cast<TDBPolygon3d*>(polygons.getPolygon(i));
        if (!polygon)
            continue;
        const int32_t c = polygon->code();
        // Wide enough that the offsets of extreme settings cannot overflow.
        const int64_t from = m_codeGL_from;
        const int64_t to = m_codeGL_to;
        TLineKind kind = TLineKind::ground;
        int64_t key = 0;
        if (from <= c && c <= to) {
            if (!polygon->isClosed(OUTLINE_EPS)) {
                logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_POL_GROUND_OPEN, {std::to_string(c)}));
                // The open outline stays among the list's polygons but joins no building.
                continue;
            }
            key = c - from;
        } else if (from + m_codeOffsetFL <= c && c <= to + m_codeOffsetFL) {
            kind = TLineKind::ridge;
            key = c - from - m_codeOffsetFL;
        } else if (from + m_codeOffsetTL <= c && c <= to + m_codeOffsetTL) {
            kind = TLineKind::eaves;
            key = c - from - m_codeOffsetTL;
        } else {
            logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_POL_CODE_UNKNOWN, {std::to_string(c)}));
            continue;
        }
        markRelative(*polygon);
        // Concerns only points without a height: with hghtoverwrite 3 a ridge point at 0 gets
        // m_hgtFL, while one at 6.5 keeps its height.
        const bool overwrite =
            (m_hghtoverwrite & (kind == TLineKind::ridge ? OVERWRITE_RIDGE : OVERWRITE_EAVES)) != 0;
        const double height = kind == TLineKind::ridge ? m_hgtFL : m_hgtTL;
        // Unit direction of a two-point ridge (left as it is when its ends coincide in plan).
        const bool shorten = kind == TLineKind::ridge && polygon->count() == 2;
        double dx = 0.0;
        double dy = 0.0;
        if (shorten) {
            dx = polygon->item2d(2).x - polygon->item2d(1).x;
            dy = polygon->item2d(2).y - polygon->item2d(1).y;
            const double length = std::hypot(dx, dy);
            // Guards the division. Ends closer than this leave dx and dy tiny, so the shift below
            // hardly moves them.
            if (length > OUTLINE_EPS) {
                dx /= length;
                dy /= length;
            }
        }
        for (int32_t j = 1; j <= polygon->count(); ++j) {
            TFloat3d& p = *polygon->getItemFloat3dData(j);
            if (!hasNoHeight(p))
                continue;
            if (overwrite)
                p.z = height;
            if (shorten) {
                // A ridge from x = 0 to x = 10 without heights then runs from 0.01 to 9.99. An end
                // that has a height was skipped above and stays put, and the shift does not depend
                // on the overwrite setting.
                const double towards = j == 1 ? RIDGE_SHORTENING : -RIDGE_SHORTENING;
                p.x += towards * dx;
                p.y += towards * dy;
            }
        }
        // The points were changed directly through pointers, so this waits until all of them are
        // final.
        polygon->refresh();
        // Whichever line comes first creates the building, be it a ridge or an eaves line, so a
        // missing ground outline can be noticed only after the loop.
        auto found = buildings.find(static_cast<int32_t>(key));
        if (found == buildings.end())
            found = buildings.emplace(static_cast<int32_t>(key), &newBuilding(std::to_string(key), 1)).first;
        TvxPMPolyBuilding& building = *found->second;
        TWriteGuard guard(building);
        TDBInt& ids = kind == TLineKind::ground  ? building.ground()
                      : kind == TLineKind::ridge ? building.roofridge()
                                                 : building.roofeaves();
        ids.add(polygon->id());
    }
    // Runs backwards, so that a deletion does not shift the indices still to be visited.
    for (int32_t i = getBuildingCount(); i >= 1; --i) {
        auto& building = static_cast<TvxPMPolyBuilding&>(*getBuilding(i));
        bool noGround = false;
        {
            // The guard must be gone before deleteBuilding destroys the building it refers to.
            TReadGuard guard(building);
            noGround = !building.ground().hasData();
        }
        if (noGround)
            deleteBuilding(i);
    }
}

// Takes closed polygons only, passes over open ones without a log entry and creates neither ridge
// nor eaves lines.
void TvxPMBuildingsPolyImportPOL::generateByPolygons() {
    std::unordered_map<int32_t, int32_t> occurrences;
    TDBPolygons& polygons = getPolygons();
    for (int32_t i = 1; i <= polygons.maxind(); ++i) {
        auto* polygon = dynamic_cast<TDBPolygon3d*>(polygons.getPolygon(i));
        if (!polygon || !polygon->isClosed(OUTLINE_EPS))
            continue;
        markRelative(*polygon);
        // Unlike the grouping by code, this sets every point to the eaves height, including points
        // that have a height of their own.
        if ((m_hghtoverwrite & OVERWRITE_EAVES) != 0) {
            for (int32_t j = 1; j <= polygon->count(); ++j)
                polygon->getItemFloat3dData(j)->z = m_hgtTL;
            polygon->refresh();
        }
        // Two outlines with code 7 are both named 7; their occurrences 1 and 2 give them different
        // ids.
        TvxPMPolyBuilding& building =
            newBuilding(std::to_string(polygon->code()), ++occurrences[polygon->code()]);
        TWriteGuard guard(building);
        building.ground().add(polygon->id());
    }
}

// The settings of the import; all but the two heights are written only where they differ from
// what a missing attribute reads as.
template <class V>
void TvxPMBuildingsPolyImportPOL::fields(V& Av) {
    using Self = TvxPMBuildingsPolyImportPOL;
    Av(&Self::m_hghtrelative,
       TStoredField<bool>{.xml = "hghtrelative", .fallback = true, .xmlOmitsFallback = true});
    // The fallback 3 sets both the eaves and the ridge bit.
    Av(&Self::m_hghtoverwrite,
       TStoredField<int32_t>{.xml = "hghtoverwrite", .fallback = 3, .xmlOmitsFallback = true});
    Av(&Self::m_hgtTL, TStoredField<double>{.xml = "hgtTL"});
    Av(&Self::m_hgtFL, TStoredField<double>{.xml = "hgtFL"});
    Av(&Self::m_genModeGeo, TStoredField<int32_t>{.xml = "generatemode", .xmlOmitsFallback = true});
    Av(&Self::m_codeGL_from,
       TStoredField<int32_t>{.xml = "codeGL_from", .fallback = 100, .xmlOmitsFallback = true});
    Av(&Self::m_codeGL_to,
       TStoredField<int32_t>{.xml = "codeGL_to", .fallback = 9999, .xmlOmitsFallback = true});
    // With the fallbacks, eaves codes run from 10100 to 19999 and ridge codes from 20100 to 29999,
    // so neither range meets the ground codes.
    Av(&Self::m_codeOffsetTL,
       TStoredField<int32_t>{.xml = "codeOffsetTL", .fallback = 10000, .xmlOmitsFallback = true});
    Av(&Self::m_codeOffsetFL,
       TStoredField<int32_t>{.xml = "codeOffsetFL", .fallback = 20000, .xmlOmitsFallback = true});
}

void TvxPMBuildingsPolyImportPOL::save(TXMLTag& Axmltag) {
    TvxPMBuildingsPolyImportAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    setUnChanged();
}

// The settings are read first: the base's load imports the file with them.
void TvxPMBuildingsPolyImportPOL::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    TvxPMBuildingsPolyImportAbstract::load(Axmltag);
}

} // namespace vx
