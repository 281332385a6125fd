// Shape files on shapelib: reading records with their dBASE attributes, and writing new
// files. Rings are turned into the engine's orientation on the way in (the file's own
// winding is not trusted: a ring nested in an odd number of others is a hole) and into the
// format's on the way out.

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>

#include "core/UFileUtils.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/shapes_services.h"
#include "morvex/catalogue/shapes_tags.h"
#include "morvex/catalogue/transformers_services.h"
#include "morvex/exports/ExportFiles.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/shapes/ShapeGeometry.h"
#include "platform/CodePage.h"

namespace vx::morvex {

namespace {

// The engine's level "Wrong": the program shows such messages as warnings.
constexpr int32_t LOG_WARNING = 4;
constexpr int32_t LOG_TRACE = 2;
// The Windows number for UTF-8. It doubles as a marker: decodeText takes another path for it than
// for the other code pages.
constexpr uint16_t UTF8_CODE_PAGE = 65001;
// What texts are read as when a file declares nothing and does not look UTF-8.
constexpr uint16_t ANSI_CODE_PAGE = 1252;
// The widest text field dBASE readers agree on, and the longest field name.
constexpr int32_t TEXT_FIELD_WIDTH = 254;
constexpr size_t FIELD_NAME_BYTES = 10;
// Room for the longest 32-bit value, -2147483648, which has eleven characters.
constexpr int32_t INT_FIELD_WIDTH = 11;
// Smaller than INT_FIELD_WIDTH, so an integer field made by the writer is reported as a float
// field when the file is read back.
constexpr int32_t INT32_READ_WIDTH = 9;
constexpr int32_t FLOAT_FIELD_WIDTH = 24;
// With fifteen decimals and the point, eight of the 24 characters remain for the sign and the
// integer digits. formatFloat gives up decimals for larger values.
constexpr int32_t FLOAT_FIELD_DECIMALS = 15;
// Above this many rings in one record the nesting test (quadratic in rings) gives way to
// the winding the file states.
constexpr size_t MAX_NESTING_TEST = 2000;
// How many records the UTF-8 guess looks at.
constexpr int32_t MAX_GUESS_RECORDS = 100000;

// The file's shape type of each of our ordinals (TShapeType); Areas is written as polygons.
constexpr int SHPT_OF_ORDINAL[] = {SHPT_POLYGON,  SHPT_NULL,        SHPT_POINT,     SHPT_ARC,
                                   SHPT_POLYGON,  SHPT_MULTIPOINT,  SHPT_POINTZ,    SHPT_ARCZ,
                                   SHPT_POLYGONZ, SHPT_MULTIPOINTZ, SHPT_POINTM,    SHPT_ARCM,
                                   SHPT_POLYGONM, SHPT_MULTIPOINTM, SHPT_MULTIPATCH};
// open() checks types against this count, so the table's length also sets the range of ordinals it
// accepts.
constexpr int32_t ORDINAL_COUNT = sizeof(SHPT_OF_ORDINAL) / sizeof(SHPT_OF_ORDINAL[0]);
constexpr int32_t ORDINAL_NULL = 1;

// Starts at 1 because ordinals 0 and 4 both stand for SHPT_POLYGON: a polygon file is always
// reported as 4, also when it was written as 0. A type not in the table counts as a null shape.
int32_t ordinalOfShpType(int AshpType) {
    for (int32_t ordinal = 1; ordinal < ORDINAL_COUNT; ++ordinal)
        if (SHPT_OF_ORDINAL[ordinal] == AshpType)
            return ordinal;
    return ORDINAL_NULL;
}

enum class TBaseKind { Null, Point, Line, Ring, MultiPatch };

// Single and multiple points share a kind, and so do the plain, Z and M forms of a type. Callers
// that need heights ask hasZ, and those that need to tell single points apart compare the type
// itself.
TBaseKind baseKind(int AshpType) {
    switch (AshpType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM:
        return TBaseKind::Point;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return TBaseKind::Line;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
        return TBaseKind::Ring;
    case SHPT_MULTIPATCH:
        return TBaseKind::MultiPatch;
    default:
        return TBaseKind::Null;
    }
}

// The M types are left out, so they are handled as plain plan shapes and their measures are not
// read.
bool hasZ(int AshpType) {
    return AshpType == SHPT_POINTZ || AshpType == SHPT_MULTIPOINTZ || AshpType == SHPT_ARCZ ||
           AshpType == SHPT_POLYGONZ || AshpType == SHPT_MULTIPATCH;
}

std::string upper(std::string Atext) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : Atext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Atext;
}

// The code page a table declares (.cpg file or language driver byte), 0 when none is known.
uint16_t declaredCodePage(DBFHandle Adbf) {
    const char* declared = DBFGetCodePage(Adbf);
    if (!declared)
        return 0;
    const std::string text = upper(declared);
    if (text.find("UTF-8") != std::string::npos || text.find("UTF8") != std::string::npos)
        return UTF8_CODE_PAGE;
    // A language driver byte arrives as text such as "LDID/87", and the number starts after these
    // five characters. A driver not in the map gives 0, so the caller falls back to its own
    // choice.
    if (text.rfind("LDID/", 0) == 0) {
        static const std::map<int, uint16_t> drivers = {{1, 437},    {2, 850},    {3, 1252},   {87, 1252},
                                                        {88, 1252},  {89, 1252},  {100, 852},  {101, 866},
                                                        {200, 1250}, {201, 1251}, {203, 1253}, {77, 936}};
        auto it = drivers.find(std::atoi(text.c_str() + 5));
        return it == drivers.end() ? 0 : it->second;
    }
    // Latin-1 differs from Windows-1252 only in control characters.
    if (text.find("8859-1") != std::string::npos || text.find("88591") != std::string::npos ||
        text.find("8859_1") != std::string::npos || text.find("LATIN1") != std::string::npos)
        return ANSI_CODE_PAGE;
    // Takes the number at the end of the name: "CP1252" and a bare "1252" both give 1252.
    // "ISO-8859-2" gives 2, which falls outside the range below and counts as unknown.
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    const int number = digits < text.size() ? std::atoi(text.c_str() + digits) : 0;
    return number >= 437 && number <= 1258 ? static_cast<uint16_t>(number) : 0;
}

// Whether the text fields hold bytes beyond ASCII that all form valid UTF-8.
bool textsLookUtf8(DBFHandle Adbf) {
    bool beyondAscii = false;
    const int fields = DBFGetFieldCount(Adbf);
    // The limit applies per field, so that a huge table does not hold up the opening of a file.
    const int records = std::min(DBFGetRecordCount(Adbf), MAX_GUESS_RECORDS);
    for (int field = 0; field < fields; ++field) {
        if (DBFGetNativeFieldType(Adbf, field) != 'C')
            continue;
        for (int record = 0; record < records; ++record) {
            const char* value = DBFReadStringAttribute(Adbf, record, field);
            // A failed read means the table ends before the records its header counts.
            if (!value)
                return beyondAscii;
            const std::string_view text(value);
            // Plain ASCII reads the same either way and says nothing about the encoding.
            if (std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                continue;
            // One text that is not valid settles the matter for the table. A lone byte 0xFC, a "ü"
            // in Windows-1252, ends the search here, while the pair 0xC3 0xBC passes and counts as
            // evidence for UTF-8.
            if (!isValidUtf8(text))
                return false;
            beyondAscii = true;
        }
    }
    return beyondAscii;
}

std::string decodeText(std::string_view Abytes, uint16_t AcodePage) {
    return AcodePage == UTF8_CODE_PAGE ? validUtf8(Abytes) : TCodePage::get(AcodePage).toUtf8(Abytes);
}

// New files know two encodings only, UTF-8 and Windows-1252; the other code pages matter just for
// reading. The choice has to agree with the code page that open() gives the table.
std::string encodeText(const std::string& Autf8, bool Autf8File) {
    return Autf8File ? validUtf8(Autf8) : TCodePage::get(ANSI_CODE_PAGE).fromUtf8(Autf8);
}

// The first Amax bytes of Abytes, cut back to the start of a character in UTF-8.
std::string cutBytes(const std::string& Abytes, size_t Amax, bool Autf8) {
    if (Abytes.size() <= Amax)
        return Abytes;
    size_t n = Amax;
    // Abytes[n] is the first byte dropped. If it continues a character, that character would be
    // split, so the cut moves back to its start: "aü" is 61 C3 BC, and a limit of 2 leaves only
    // "a".
    if (Autf8)
        while (n > 0 && (static_cast<unsigned char>(Abytes[n]) & 0xC0) == 0x80)
            --n;
    return Abytes.substr(0, n);
}

// The path without a ".shp" ending, as shapelib names the three files.
std::string basePath(int64_t Alocation) {
    std::string path = resolvedPathOf(Alocation);
    // The ending is compared without regard to case, so "ROADS.SHP" gives "ROADS". A path that is
    // nothing but ".shp" stays as it is, since removing the ending would leave no name.
    if (path.size() > 4 && upper(path.substr(path.size() - 4)) == ".SHP")
        path.resize(path.size() - 4);
    return path;
}

// What shapelib says about a file it cannot read goes to the engine's log as a trace, not
// to the standard error stream.
void reportShapelibError(const char* Amessage) {
    logMessage(LOG_TRACE, std::string("Shape file: ") + (Amessage ? Amessage : ""));
}

// The files are read through the program's checked open: only regular files, so that a pipe
// in place of one is refused at once rather than waited on for ever. Files written are
// opened as shapelib opens them.
SAFile (*g_openDefault)(const char*, const char*) = nullptr;

SAFile openFile(const char* Afilename, const char* Aaccess) {
    // Reading is the only access that takes the checked way. g_openDefault is set by then, because
    // shapelib gets to know this function only through shapelibHooks.
    if (std::strcmp(Aaccess, "rb") != 0)
        return g_openDefault(Afilename, Aaccess);
    TFileHandle handle = fileOpenRetry(Afilename);
    std::FILE* file = handle > 0 ? ::fdopen(handle, "rb") : nullptr;
    // When fdopen fails the descriptor still belongs to this function and has to be closed here.
    // When it succeeds, closing the stream closes the descriptor too.
    if (!file && handle > 0)
        fileClose(handle);
    // The default hooks for reading, seeking and closing stay in use and expect a FILE pointer
    // behind SAFile, so this function has to return one.
    return reinterpret_cast<SAFile>(file);
}

SAHooks* shapelibHooks() {
    // Built once, on first use; the language makes that initialisation run only once even with
    // several threads.
    static SAHooks hooks = [] {
        SAHooks h;
        SASetupDefaultHooks(&h);
        // The default has to be saved before the next line replaces it, or openFile would end up
        // calling itself for files being written.
        g_openDefault = h.FOpen;
        h.FOpen = openFile;
        h.Error = reportShapelibError;
        return h;
    }();
    return &hooks;
}

// Null when there is no table to open. Callers take that as a shape file without attributes, not
// as an error.
DBFHandle openTable(const std::string& Abase) {
    return Abase.empty() ? nullptr : DBFOpenLL((Abase + ".dbf").c_str(), "rb", shapelibHooks());
}

// ---- rings

template <class P>
void dropClosingPoint(std::vector<P>& Apoints) {
    // Rings are kept in memory without the repeated corner that the format asks for; the writer
    // adds it again. Only x and y are compared, so a 3-D ring whose ends differ just in height
    // loses its last point too.
    if (Apoints.size() >= 2 && Apoints.front().x == Apoints.back().x && Apoints.front().y == Apoints.back().y)
        Apoints.pop_back();
}

// Whether ring Ainner lies inside ring Aouter, judged by its first corner that is not on
// Aouter's edges (rings that share all corners are not nested).
bool ringInside(const TRing2& Ainner, const TRing2& Aouter) {
    for (const MvxPoint2& p : Ainner) {
        bool onEdge = false;
        const int32_t winding = ringWinding(Aouter, p, onEdge);
        if (!onEdge)
            return winding != 0;
    }
    return false;
}

// Which rings of one record are holes: those nested in an odd number of the others.
std::vector<bool> holeFlags(const TRings2& Arings) {
    const size_t n = Arings.size();
    std::vector<bool> holes(n, false);
    // A ring on its own cannot be nested, so it counts as an outer ring whichever way it turns in
    // the file.
    if (n < 2)
        return holes;
    if (n > MAX_NESTING_TEST) {
        // The format's own rule: holes turn counter-clockwise in the file.
        for (size_t i = 0; i < n; ++i)
            holes[i] = ringSignedArea(Arings[i]) > 0;
        return holes;
    }
    std::vector<MvxBox2> boxes(n);
    // The boxes are found once per ring, so that most pairs can be dismissed by comparing a few
    // numbers instead of walking along the edges.
    for (size_t i = 0; i < n; ++i)
        widenBox(boxes[i], Arings[i]);
    for (size_t i = 0; i < n; ++i) {
        int depth = 0;
        for (size_t j = 0; j < n; ++j) {
            const MvxBox2& a = boxes[i];
            const MvxBox2& b = boxes[j];
            // A ring can only lie inside another if its box does. State 0 marks the box of a ring
            // without corners, which takes no part in the nesting.
            if (j == i || a.state == 0 || b.state == 0 || a.minX < b.minX || a.maxX > b.maxX ||
                a.minY < b.minY || a.maxY > b.maxY)
                continue;
            if (ringInside(Arings[i], Arings[j]))
                ++depth;
        }
        // An outer ring has depth 0, a hole in it depth 1, and an island in that hole depth 2,
        // which makes the island an outer ring again.
        holes[i] = depth % 2 == 1;
    }
    return holes;
}

// The corner range of part Apart, kept inside the record's corners.
std::pair<int, int> partRange(const SHPObject& Aobject, int Apart) {
    const int n = Aobject.nVertices;
    // A record that lists no parts is treated as a single one holding the corners it has.
    if (Aobject.nParts <= 0)
        return {0, n};
    // Part starts come from the file and may lie outside the corner list or run backwards. With
    // ten corners and starts 0, 7 and 20 the parts become 0 to 7, 7 to 10 and an empty 10 to 10.
    const int start = std::clamp(Aobject.panPartStart[Apart], 0, n);
    const int end = Apart + 1 < Aobject.nParts ? std::clamp(Aobject.panPartStart[Apart + 1], start, n) : n;
    return {start, end};
}

// Has to agree with partRange: corners without a part list make one part, no corners make none.
int partCount(const SHPObject& Aobject) {
    return Aobject.nParts > 0 ? Aobject.nParts : (Aobject.nVertices > 0 ? 1 : 0);
}

std::vector<MvxPoint2> part2D(const SHPObject& Aobject, int Apart) {
    const auto [start, end] = partRange(Aobject, Apart);
    std::vector<MvxPoint2> points;
    points.reserve(end - start);
    for (int i = start; i < end; ++i)
        points.push_back({Aobject.padfX[i], Aobject.padfY[i]});
    return points;
}

std::vector<MvxPoint3> part3D(const SHPObject& Aobject, int Apart) {
    const auto [start, end] = partRange(Aobject, Apart);
    std::vector<MvxPoint3> points;
    points.reserve(end - start);
    // Heights are 0 where the record brings none.
    for (int i = start; i < end; ++i)
        points.push_back({Aobject.padfX[i], Aobject.padfY[i], Aobject.padfZ ? Aobject.padfZ[i] : 0});
    return points;
}

template <class P>
void orient(std::vector<P>& Aring, double AsignedArea, bool Ahole) {
    // In the engine outer rings have positive area and holes negative area. A ring of area 0 has
    // no direction and stays as it is. The area is passed in so that a 3-D ring can be judged by
    // its plan.
    if ((Ahole && AsignedArea > 0) || (!Ahole && AsignedArea < 0))
        std::reverse(Aring.begin(), Aring.end());
}

void addRings(TMvxShapeGeometry& Ageometry, const SHPObject& Aobject) {
    const int parts = partCount(Aobject);
    const bool z = hasZ(Aobject.nSHPType);
    TRings2 plans(parts);
    std::vector<std::vector<MvxPoint3>> rings3(z ? parts : 0);
    // Two passes are needed: whether a ring is a hole depends on the others, so nothing can be
    // turned or stored until the plans of the parts are complete.
    for (int part = 0; part < parts; ++part) {
        plans[part] = part2D(Aobject, part);
        dropClosingPoint(plans[part]);
        if (z) {
            rings3[part] = part3D(Aobject, part);
            // Cut to the length of the plan ring instead of being tested again, so that both keep
            // the same corners and the area and hole flag found in plan fit the 3-D ring.
            rings3[part].resize(plans[part].size());
        }
    }
    const std::vector<bool> holes = holeFlags(plans);
    for (int part = 0; part < parts; ++part) {
        const double area = ringSignedArea(plans[part]);
        if (z) {
            orient(rings3[part], area, holes[part]);
            Ageometry.add3D(TMvxShapeGeometry::Polygon3D, std::move(rings3[part]));
        } else {
            orient(plans[part], area, holes[part]);
            Ageometry.add2D(TMvxShapeGeometry::Polygon2D, std::move(plans[part]));
        }
    }
}

// Multipatch parts: rings as they are, strips and fans as one triangle each.
void addPatches(TMvxShapeGeometry& Ageometry, const SHPObject& Aobject) {
    for (int part = 0; part < partCount(Aobject); ++part) {
        std::vector<MvxPoint3> points = part3D(Aobject, part);
        // Without a list of part types a part is taken for a ring.
        const int type = Aobject.nParts > 0 && Aobject.panPartType ? Aobject.panPartType[part] : SHPP_RING;
        // The different ring types of a multipatch are handled alike: they keep the direction they
        // have in the file and are not tested for nesting, unlike the rings in addRings.
        if (type != SHPP_TRISTRIP && type != SHPP_TRIFAN) {
            dropClosingPoint(points);
            Ageometry.add3D(TMvxShapeGeometry::Polygon3D, std::move(points));
            continue;
        }
        for (size_t i = 2; i < points.size(); ++i) {
            // Four points give the triangles 0 1 2 and 1 2 3 in a strip, and 0 1 2 and 0 2 3 in a
            // fan. A part with fewer than three points gives none.
            const MvxPoint3& a = type == SHPP_TRIFAN ? points[0] : points[i - 2];
            Ageometry.add3D(TMvxShapeGeometry::Polygon3D, {a, points[i - 1], points[i]});
        }
    }
}

// Shape files allow no corner that is not a number, and none lies farther out than the
// polygon sets reach: a record with such a corner is damaged, not a place.
bool cornersOnTheMap(const SHPObject& Aobject) {
    // The comparison is negated so that a coordinate that is not a number fails it as well.
    // Heights are not looked at.
    for (int i = 0; i < Aobject.nVertices; ++i)
        if (!(std::abs(Aobject.padfX[i]) <= POLYGON_COORDINATE_LIMIT &&
              std::abs(Aobject.padfY[i]) <= POLYGON_COORDINATE_LIMIT))
            return false;
    return true;
}

// Turns one record into geometry by its own type. Each point of a multipoint and each part of a
// line becomes an entry of its own. shapeFileLoadObject calls it only after cornersOnTheMap has
// accepted the record.
void addRecord(TMvxShapeGeometry& Ageometry, const SHPObject& Aobject) {
    const bool z = hasZ(Aobject.nSHPType);
    switch (baseKind(Aobject.nSHPType)) {
    case TBaseKind::Point:
        for (int i = 0; i < Aobject.nVertices; ++i) {
            if (z)
                Ageometry.addPoint(MvxPoint3{Aobject.padfX[i], Aobject.padfY[i], Aobject.padfZ[i]});
            else
                Ageometry.addPoint(MvxPoint2{Aobject.padfX[i], Aobject.padfY[i]});
        }
        break;
    case TBaseKind::Line:
        for (int part = 0; part < partCount(Aobject); ++part) {
            if (z)
                Ageometry.add3D(TMvxShapeGeometry::Polyline3D, part3D(Aobject, part));
            else
                Ageometry.add2D(TMvxShapeGeometry::Polyline2D, part2D(Aobject, part));
        }
        break;
    case TBaseKind::Ring:
        addRings(Ageometry, Aobject);
        break;
    case TBaseKind::MultiPatch:
        addPatches(Ageometry, Aobject);
        break;
    // A null record leaves the geometry empty; the object still exists, so object numbers keep
    // matching the table rows.
    case TBaseKind::Null:
        break;
    }
}

// ---- objects

class TMvxShapeObject : public TMvxGenericObject {
public:
    // The geometry is an object of its own in the handle table, so that shapeObjectGeometry can
    // hand out references to it. m_geometry points to the same geometry and saves a lookup on each
    // use.
    TMvxShapeObject()
        : TMvxGenericObject(MVX_CLASS_TShapeObject), m_geometryRef(newRef<TMvxShapeGeometry>()) {
        m_geometry = shapeGeometryOf(m_geometryRef);
    }
    // Drops only this object's reference; a geometry handed out before can live longer than the
    // shape.
    ~TMvxShapeObject() override { THandleTable::instance().release(m_geometryRef); }

    // The record number in the file, or -1 for an object the program built itself.
    int32_t m_index = -1;
    // A type ordinal taken from the record on loading; objects built by the program keep 0.
    int32_t m_type = 0;
    const int64_t m_geometryRef;
    std::shared_ptr<TMvxShapeGeometry> m_geometry;
};

std::shared_ptr<TMvxShapeObject> shapeObjectOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxShapeObject>(Aref, MVX_CLASS_TShapeObject);
}

// ---- reading

// An opened file's geometry and table, shared by the file and its table objects.
struct TShapeSource {
    // Guards the handles and damagedReported. shapelib keeps a file position and read buffers per
    // handle, so two calls on one handle must not overlap.
    std::mutex lock;
    std::string base;
    // Set before the source is shared and open until the destructor runs, so functions that hold a
    // source use it without a null test.
    SHPHandle shp = nullptr;
    // Can be null for two reasons: there is no table, or shapeDBClose has closed it. hasTable
    // tells the two apart.
    DBFHandle dbf = nullptr;
    // Fixed when the file is opened and unchanged by shapeDBClose, so that shapeDBOpen knows
    // whether reopening makes sense.
    bool hasTable = false;
    uint16_t codePage = ANSI_CODE_PAGE;
    std::unordered_set<int32_t> damagedReported; // records said to be damaged

    // Runs when the last file or table object lets go of the source, so a table object stays
    // usable after its file object is gone.
    ~TShapeSource() {
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
    }
};

class TMvxShapeFile : public TMvxGenericObject {
public:
    explicit TMvxShapeFile(std::shared_ptr<TShapeSource> Asource)
        : TMvxGenericObject(MVX_CLASS_TShapeFile), m_source(std::move(Asource)) {}
    const std::shared_ptr<TShapeSource> m_source;
};

class TMvxShapeDB : public TMvxGenericObject {
public:
    explicit TMvxShapeDB(std::shared_ptr<TShapeSource> Asource)
        : TMvxGenericObject(MVX_CLASS_TShapeDB), m_source(std::move(Asource)) {}
    const std::shared_ptr<TShapeSource> m_source;
};

std::shared_ptr<TShapeSource> sourceOfFile(int64_t Aref) {
    auto file = THandleTable::instance().get<TMvxShapeFile>(Aref, MVX_CLASS_TShapeFile);
    return file ? file->m_source : nullptr;
}

std::shared_ptr<TShapeSource> sourceOfDB(int64_t Aref) {
    auto db = THandleTable::instance().get<TMvxShapeDB>(Aref, MVX_CLASS_TShapeDB);
    return db ? db->m_source : nullptr;
}

// AcodePage 0: as the table declares, else guessed from its texts.
int64_t openShapeFile(int64_t Alocation, uint16_t AcodePage) {
    auto source = std::make_shared<TShapeSource>();
    source->base = basePath(Alocation);
    if (source->base.empty())
        return 0;
    // shapelib strips one extension from the name it is given: with the base alone a name
    // such as "levels.day" would lose its last part.
    source->shp = SHPOpenLL((source->base + ".shp").c_str(), "rb", shapelibHooks());
    if (!source->shp)
        return 0;
    // A missing table does not stop the file from opening; only the geometry is required.
    source->dbf = openTable(source->base);
    source->hasTable = source->dbf != nullptr;
    if (AcodePage == 0 && source->dbf) {
        const uint16_t declared = declaredCodePage(source->dbf);
        // What the table declares goes before a guess, and the texts are searched only when it
        // declares nothing. A code page given by the caller skips both.
        AcodePage = declared != 0 ? declared : textsLookUtf8(source->dbf) ? UTF8_CODE_PAGE : ANSI_CODE_PAGE;
    }
    source->codePage = AcodePage == 0 ? ANSI_CODE_PAGE : AcodePage;
    return newRef<TMvxShapeFile>(std::move(source));
}

// A value of the table, or nothing when the table is closed or the cell does not exist.
template <class Read>
auto readCell(int64_t Adb, int32_t Afield, int32_t Arecord, Read&& Aread) -> decltype(Aread(DBFHandle{})) {
    using TResult = decltype(Aread(DBFHandle{}));
    auto source = sourceOfDB(Adb);
    if (!source)
        return TResult{};
    // Held until Aread has returned, because the checks and the read have to see the same open
    // table.
    std::lock_guard guard(source->lock);
    DBFHandle dbf = source->dbf;
    // A wrong field or record number, a closed table and a null cell all give the empty value of
    // the result type: 0 for numbers, an empty text for strings.
    if (!dbf || Afield < 0 || Afield >= DBFGetFieldCount(dbf) || Arecord < 0 ||
        Arecord >= DBFGetRecordCount(dbf) || DBFIsAttributeNULL(dbf, Arecord, Afield))
        return TResult{};
    return Aread(dbf);
}

// ---- writing

struct TWriterField {
    std::string name;   // as the program addresses it
    std::string stored; // the name in the file
    // 0 is text, 1 a whole number, 2 a float. These are the same numbers that shapeDBFieldType
    // reports when reading.
    int32_t type = 0;   // TShapeDBFieldType
};

// Writes a shape file and its table side by side. After open(), shapes and fields may come in any
// order; fillRows keeps the table at one row per shape as soon as it has a field. Calls on a
// closed writer change nothing, and after close() it can be opened again, which creates the files
// anew. The public methods take m_lock.
class TMvxShapeWriter : public TMvxGenericObject {
public:
    TMvxShapeWriter(std::string Abase, bool Autf8, int64_t Atransformer)
        : TMvxGenericObject(MVX_CLASS_TShapeWriter), m_base(std::move(Abase)), m_utf8(Autf8),
          m_transformer(Atransformer) {
        // The writer holds its own reference, so the caller may release the transformer before the
        // writing is done. 0 means that coordinates are written unchanged.
        if (m_transformer)
            THandleTable::instance().addRef(m_transformer);
    }
    ~TMvxShapeWriter() override {
        // Closes files that the program left open, so that shapelib still gets to complete their
        // headers.
        close();
        THandleTable::instance().release(m_transformer);
    }

    void open(int32_t Atype) {
        std::lock_guard guard(m_lock);
        // An open writer ignores a second open() and keeps its files. Multipatches are refused
        // because collect has no way to produce their parts.
        if (m_shp || Atype < 0 || Atype >= ORDINAL_COUNT || SHPT_OF_ORDINAL[Atype] == SHPT_MULTIPATCH)
            return;
        // As when reading: the extension given is the one shapelib strips.
        m_shp = SHPCreateLL((m_base + ".shp").c_str(), SHPT_OF_ORDINAL[Atype], shapelibHooks());
        if (!m_shp)
            return;
        // The code page stored with the table has to match what encodeText produces. On reading,
        // declaredCodePage turns "1252" back into the number.
        m_dbf = DBFCreateLL((m_base + ".dbf").c_str(), m_utf8 ? "UTF-8" : "1252", shapelibHooks());
        // Both files are open or neither is. The other methods rely on this and test only one of
        // the two handles.
        if (!m_dbf) {
            SHPClose(m_shp);
            m_shp = nullptr;
            return;
        }
        m_type = Atype;
        m_records = 0;
        m_fields.clear();
    }

    void close() {
        std::lock_guard guard(m_lock);
        // Makes a second close() harmless, which is needed because the destructor calls it too.
        if (!m_shp)
            return;
        // A table needs a field to hold rows; without rows readers see no objects.
        if (DBFGetFieldCount(m_dbf) == 0 && m_records > 0 &&
            DBFAddNativeFieldType(m_dbf, "FID", 'N', INT_FIELD_WIDTH, 0) >= 0)
            for (int32_t row = 0; row < m_records; ++row)
                DBFWriteIntegerAttribute(m_dbf, row, 0, row);
        fillRows(m_records);
        SHPClose(m_shp);
        DBFClose(m_dbf);
        m_shp = nullptr;
        m_dbf = nullptr;
    }

    bool isOpen() {
        std::lock_guard guard(m_lock);
        return m_shp != nullptr;
    }

    // Keeps the type of the last open() after closing; it is 0 before the first.
    int32_t type() {
        std::lock_guard guard(m_lock);
        return m_type;
    }

    int32_t append(const TMvxShapeGeometry& Ageometry) {
        std::lock_guard guard(m_lock);
        if (!m_shp)
            return -1;
        const int shpType = SHPT_OF_ORDINAL[m_type];
        std::vector<double> x, y, z;
        std::vector<int> starts;
        collect(Ageometry, shpType, x, y, z, starts);
        // The transformer works in place on the collected arrays, so the geometry the caller
        // passed in keeps its coordinates. The three arrays have equal length because collect
        // fills them together.
        if (m_transformer && !x.empty())
            transformerFloats(m_transformer, x.data(), y.data(), z.data(), static_cast<int32_t>(x.size()));
        // A geometry with nothing that suits the file's type is written as a null shape instead of
        // being skipped, so it still gets an index and a table row.
        SHPObject* object =
            x.empty()
                ? SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr)
                : SHPCreateObject(shpType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                  static_cast<int>(x.size()), x.data(), y.data(), z.data(), nullptr);
        const int index = object ? SHPWriteObject(m_shp, -1, object) : -1;
        SHPDestroyObject(object);
        if (index < 0)
            return -1;
        m_records = index + 1;
        // Adds the row at once, so that values for the returned index can be set right after this
        // call.
        fillRows(m_records);
        return index;
    }

    bool hasField(const std::string& Aname, int32_t Atype) {
        std::lock_guard guard(m_lock);
        return fieldIndex(Aname, Atype) >= 0;
    }

    bool appendField(const std::string& Aname, int32_t Atype) {
        std::lock_guard guard(m_lock);
        // The same name may be added again with another type, but not with the same one.
        if (!m_dbf || Aname.empty() || fieldIndex(Aname, Atype) >= 0)
            return false;
        const std::string stored = shortName(encodeText(Aname, m_utf8));
        const char kind = Atype == 0 ? 'C' : 'N';
        const int width = Atype == 0 ? TEXT_FIELD_WIDTH : Atype == 1 ? INT_FIELD_WIDTH : FLOAT_FIELD_WIDTH;
        const int decimals = Atype == 2 ? FLOAT_FIELD_DECIMALS : 0;
        if (DBFAddNativeFieldType(m_dbf, stored.c_str(), kind, width, decimals) < 0)
            return false;
        // Compared in the file's encoding, since stored is already encoded. The program goes on
        // using the full name, so the shortening shows only to readers of the file.
        if (stored != encodeText(Aname, m_utf8))
            logMessage(LOG_WARNING, "Shape file " + m_base + ": the field \"" + Aname + "\" is stored as \"" +
                                        decodeText(stored, m_utf8 ? UTF8_CODE_PAGE : ANSI_CODE_PAGE) +
                                        "\", dBASE names hold ten characters");
        // The position in m_fields serves as the field number in the table. It must therefore be
        // added only after shapelib has accepted the field, and nothing may be removed or
        // reordered while the file is open.
        m_fields.push_back({Aname, stored, Atype});
        // Shapes written before the first field have no rows yet; they get them here.
        fillRows(m_records);
        return true;
    }

    void setString(const std::string& Aname, int32_t Arecord, const std::string& Avalue) {
        std::lock_guard guard(m_lock);
        const int field = writableField(Aname, 0, Arecord);
        if (field < 0)
            return;
        // Encoded before it is measured, because the field's width counts bytes, not characters.
        const std::string bytes = encodeText(Avalue, m_utf8);
        const std::string cut = cutBytes(bytes, TEXT_FIELD_WIDTH, m_utf8);
        if (cut.size() < bytes.size())
            logMessage(LOG_WARNING, "Shape file " + m_base + ": the text of field \"" + Aname +
                                        "\" in object " + std::to_string(Arecord) + " is cut to " +
                                        std::to_string(cut.size()) + " bytes");
        DBFWriteStringAttribute(m_dbf, Arecord, field, cut.c_str());
    }

    void setInt(const std::string& Aname, int32_t Arecord, int32_t Avalue) {
        std::lock_guard guard(m_lock);
        const int field = writableField(Aname, 1, Arecord);
        if (field >= 0)
            DBFWriteIntegerAttribute(m_dbf, Arecord, field, Avalue);
    }

    void setFloat(const std::string& Aname, int32_t Arecord, double Avalue) {
        std::lock_guard guard(m_lock);
        const int field = writableField(Aname, 2, Arecord);
        if (field < 0)
            return;
        // A numeric field has no notation for infinity or for a value that is not a number, so the
        // cell becomes null.
        if (!std::isfinite(Avalue)) {
            DBFWriteNULLAttribute(m_dbf, Arecord, field);
            return;
        }
        std::string text = formatFloat(Avalue);
        // Written as finished text, so that the number of decimals chosen by formatFloat is kept
        // instead of the fixed one of the field.
        DBFWriteAttributeDirectly(m_dbf, Arecord, field, text.data());
    }

private:
    // The most decimals that fit the field, so that large values keep their integer digits.
    static std::string formatFloat(double Avalue) {
        char buffer[64];
        for (int decimals = FLOAT_FIELD_DECIMALS; decimals >= 0; --decimals) {
            // 123456789012.5 needs 28 characters with fifteen decimals, so the loop goes down to
            // eleven, which fit exactly. snprintf returns the length it would have needed, so a
            // number cut off by the buffer is still recognised as too long.
            const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", FLOAT_FIELD_WIDTH, decimals, Avalue);
            if (n <= FLOAT_FIELD_WIDTH)
                return buffer;
        }
        // Reached by values with more than 24 characters before the point. With exponent the
        // longest form has a sign, 17 digits, a point and five characters such as "e+300", again
        // 24.
        std::snprintf(buffer, sizeof buffer, "%*.17g", FLOAT_FIELD_WIDTH, Avalue);
        return buffer;
    }

    // A name may have a column of each kind.
    int fieldIndex(const std::string& Aname, int32_t Atype) const {
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name == Aname && m_fields[i].type == Atype)
                return static_cast<int>(i);
        return -1;
    }

    int writableField(const std::string& Aname, int32_t Atype, int32_t Arecord) {
        const int field = fieldIndex(Aname, Atype);
        // m_fields keeps its entries after close(), so the table handle has to be tested too. Only
        // records already appended can be written.
        if (!m_dbf || field < 0 || Arecord < 0 || Arecord >= m_records)
            return -1;
        return field;
    }

    bool storedNameTaken(const std::string& Astored) const {
        // Compared in the encoded form, as the names stand in the file.
        const std::string key = upper(Astored);
        return std::any_of(m_fields.begin(), m_fields.end(),
                           [&](const TWriterField& Af) { return upper(Af.stored) == key; });
    }

    // A name of at most ten bytes that no other field has (dBASE compares names without
    // regard to case): the name itself, else its start, else its start with a number.
    std::string shortName(const std::string& Aencoded) const {
        // "description" is stored as "descriptio". If that is taken, two bytes go to the suffix
        // and the name becomes "descript_1"; from the tenth try on the suffix takes three bytes.
        std::string name = cutBytes(Aencoded, FIELD_NAME_BYTES, m_utf8);
        for (int n = 1; storedNameTaken(name); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = cutBytes(Aencoded, FIELD_NAME_BYTES - suffix.size(), m_utf8) + suffix;
        }
        return name;
    }

    // Every shape gets its table row, also when the fields come after the shapes.
    void fillRows(int32_t Acount) {
        // Without a field there is nothing to hold a row. The rows are made up for when
        // appendField adds the first one, or in close().
        if (!m_dbf || DBFGetFieldCount(m_dbf) == 0)
            return;
        // Starts behind the rows that exist, so values already set are not touched. Writing one
        // cell is enough to create a row.
        for (int row = DBFGetRecordCount(m_dbf); row < Acount; ++row)
            DBFWriteNULLAttribute(m_dbf, row, 0);
    }

    // The coordinates of what the shape type takes from the geometry, turned as the format
    // wants; part starts for lines and rings.
    static void collect(const TMvxShapeGeometry& Ageometry, int AshpType, std::vector<double>& Ax,
                        std::vector<double>& Ay, std::vector<double>& Az, std::vector<int>& Astarts) {
        // Fills the three arrays together, with height 0 for plan points, so that they stay
        // equally long for the transformer and for SHPCreateObject.
        const auto put = [&](double Apx, double Apy, double Apz) {
            Ax.push_back(Apx);
            Ay.push_back(Apy);
            Az.push_back(Apz);
        };
        const auto putChain2 = [&](const std::vector<MvxPoint2>& Apoints, bool Aring) {
            // An empty chain must not record a start, or the shape would contain a part without
            // corners.
            if (Apoints.empty())
                return;
            // Taken before the corners are added: the part begins where the array ends now.
            Astarts.push_back(static_cast<int>(Ax.size()));
            if (Aring) {
                // Outer rings turn clockwise in the file and repeat their first corner.
                for (auto it = Apoints.rbegin(); it != Apoints.rend(); ++it)
                    put(it->x, it->y, 0);
                // The reversed loop began with back(), so the same corner closes the ring: A B C
                // is written as C B A C. Reading removes the repeated corner again with
                // dropClosingPoint.
                put(Apoints.back().x, Apoints.back().y, 0);
            } else {
                for (const MvxPoint2& p : Apoints)
                    put(p.x, p.y, 0);
            }
        };
        const auto putChain3 = [&](const std::vector<MvxPoint3>& Apoints, bool Aring) {
            if (Apoints.empty())
                return;
            Astarts.push_back(static_cast<int>(Ax.size()));
            if (Aring) {
                // Reversed and closed like the plan rings, with the heights staying at their
                // corners.
                for (auto it = Apoints.rbegin(); it != Apoints.rend(); ++it)
                    put(it->x, it->y, it->z);
                put(Apoints.back().x, Apoints.back().y, Apoints.back().z);
            } else {
                for (const MvxPoint3& p : Apoints)
                    put(p.x, p.y, p.z);
            }
        };
        const bool single = AshpType == SHPT_POINT || AshpType == SHPT_POINTZ || AshpType == SHPT_POINTM;
        switch (baseKind(AshpType)) {
        case TBaseKind::Ring:
            // Rings of both kinds go into one shape, plan rings first, and get height 0 if the
            // file has heights. Lines and points of the geometry are left out of a polygon file.
            for (const auto& ring : Ageometry.points2D(TMvxShapeGeometry::Polygon2D))
                putChain2(ring, true);
            for (const auto& ring : Ageometry.points3D(TMvxShapeGeometry::Polygon3D))
                putChain3(ring, true);
            break;
        case TBaseKind::Line:
            for (const auto& line : Ageometry.points2D(TMvxShapeGeometry::Polyline2D))
                putChain2(line, false);
            for (const auto& line : Ageometry.points3D(TMvxShapeGeometry::Polyline3D))
                putChain3(line, false);
            break;
        case TBaseKind::Point:
            // A file with heights takes the 3-D points first, a plan file the 2-D ones.
            if (!hasZ(AshpType))
                for (const MvxPoint2& p : Ageometry.singlePoints2D())
                    put(p.x, p.y, 0);
            for (const MvxPoint3& p : Ageometry.singlePoints3D())
                put(p.x, p.y, p.z);
            if (hasZ(AshpType))
                for (const MvxPoint2& p : Ageometry.singlePoints2D())
                    put(p.x, p.y, 0);
            // The single point types hold just one point, so the first one collected wins and the
            // rest are dropped. The order above decides which that is.
            if (single && Ax.size() > 1) {
                Ax.resize(1);
                Ay.resize(1);
                Az.resize(1);
            }
            break;
        // With null shapes nothing is collected, and append then writes a null record.
        default:
            break;
        }
    }

    // Not recursive: public methods lock it, and private ones such as fieldIndex and fillRows
    // expect it to be held. A public method called from within another would wait for ever.
    std::mutex m_lock;
    const std::string m_base;
    const bool m_utf8;
    const int64_t m_transformer;
    SHPHandle m_shp = nullptr;
    DBFHandle m_dbf = nullptr;
    // An ordinal, used as the index into SHPT_OF_ORDINAL.
    int32_t m_type = 0;
    // The number of shapes written since open(), and so the upper limit for the record numbers the
    // setters accept.
    int32_t m_records = 0;
    std::vector<TWriterField> m_fields;
};

std::shared_ptr<TMvxShapeWriter> writerOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxShapeWriter>(Aref, MVX_CLASS_TShapeWriter);
}

} // namespace

// ---- TShapeObject

std::shared_ptr<TMvxGenericObject> makeShapeObject() {
    return std::make_shared<TMvxShapeObject>();
}

int32_t shapeObjectIndex(MvxRef Aself) {
    auto self = shapeObjectOf(Aself);
    return self ? self->m_index : -1;
}

int32_t shapeObjectType(MvxRef Aself) {
    auto self = shapeObjectOf(Aself);
    return self ? self->m_type : 0;
}

MvxRef shapeObjectGeometry(MvxRef Aself) {
    auto self = shapeObjectOf(Aself);
    if (!self)
        return 0;
    // The caller gets a reference of its own to the shape's geometry, not a copy, so changes made
    // through it show in the shape.
    THandleTable::instance().addRef(self->m_geometryRef);
    return self->m_geometryRef;
}

// Like the other add functions, does nothing if either ref is of another kind. The points are
// passed on as they are: rings have to come in the engine's orientation, because the writer
// reverses them without looking at their area.
void shapeObjectAddPolygon2D(MvxRef Aself, MvxRef Apolygon) {
    auto self = shapeObjectOf(Aself);
    auto chain = chain2Of(Apolygon);
    if (self && chain)
        self->m_geometry->add2D(TMvxShapeGeometry::Polygon2D, chain->points());
}

void shapeObjectAddPolyMesh2D(MvxRef Aself, MvxRef ApolyMesh) {
    auto self = shapeObjectOf(Aself);
    auto mesh = ringSetOf(ApolyMesh);
    if (!self || !mesh)
        return;
    // Each ring is added as a polygon of its own; only its direction still tells a hole from an
    // outer ring.
    for (TRing2& ring : mesh->rings())
        self->m_geometry->add2D(TMvxShapeGeometry::Polygon2D, std::move(ring));
}

void shapeObjectAddPolyline2D(MvxRef Aself, MvxRef ApolyLine) {
    auto self = shapeObjectOf(Aself);
    auto chain = chain2Of(ApolyLine);
    if (self && chain)
        self->m_geometry->add2D(TMvxShapeGeometry::Polyline2D, chain->points());
}

void shapeObjectAddPolygon3D(MvxRef Aself, MvxRef ApolyLine) {
    auto self = shapeObjectOf(Aself);
    auto chain = chain3Of(ApolyLine);
    if (self && chain)
        self->m_geometry->add3D(TMvxShapeGeometry::Polygon3D, chain->points());
}

void shapeObjectAddPolyline3D(MvxRef Aself, MvxRef ApolyLine) {
    auto self = shapeObjectOf(Aself);
    auto chain = chain3Of(ApolyLine);
    if (self && chain)
        self->m_geometry->add3D(TMvxShapeGeometry::Polyline3D, chain->points());
}

void shapeObjectAddPoint2D(MvxRef Aself, MvxRef Apoint) {
    auto self = shapeObjectOf(Aself);
    const MvxPoint2* p = mvx_Point2_Read(Apoint);
    if (self && p)
        self->m_geometry->addPoint(*p);
}

void shapeObjectAddPoint3D(MvxRef Aself, MvxRef Apoint) {
    auto self = shapeObjectOf(Aself);
    const MvxPoint3* p = mvx_Point3_Read(Apoint);
    if (self && p)
        self->m_geometry->addPoint(*p);
}

void shapeObjectAddGeometry(MvxRef Aself, MvxRef AshapeGeometry) {
    auto self = shapeObjectOf(Aself);
    auto geometry = shapeGeometryOf(AshapeGeometry);
    if (self && geometry)
        self->m_geometry->addAll(*geometry);
}

// ---- TShapeDB

int32_t shapeDBOpen(MvxRef Aself) {
    auto source = sourceOfDB(Aself);
    if (!source)
        return 0;
    std::lock_guard guard(source->lock);
    // Reopens only a table that was there when the file was opened. A table already open is kept,
    // so repeated calls do no harm, and the code page found at the start remains in force.
    if (!source->dbf && source->hasTable)
        source->dbf = openTable(source->base);
    return source->dbf ? 1 : 0;
}

void shapeDBClose(MvxRef Aself) {
    auto source = sourceOfDB(Aself);
    if (!source)
        return;
    std::lock_guard guard(source->lock);
    if (source->dbf)
        DBFClose(source->dbf);
    // The source is shared, so this closes the table for each table object of the same file.
    // Setting null keeps the destructor from closing it a second time; the shapes can still be
    // read.
    source->dbf = nullptr;
}

int32_t shapeDBNumFields(MvxRef Aself) {
    auto source = sourceOfDB(Aself);
    if (!source)
        return 0;
    std::lock_guard guard(source->lock);
    return source->dbf ? DBFGetFieldCount(source->dbf) : 0;
}

int32_t shapeDBFieldIndex(MvxRef Aself, MvxRef Aname) {
    auto source = sourceOfDB(Aself);
    if (!source)
        return -1;
    // Both names are compared in UTF-8 and upper case, so case does not matter for ASCII letters.
    // The name is matched as stored, so one that the writer shortened has to be asked for in its
    // short form.
    const std::string name = upper(text16Utf8(Aname));
    std::lock_guard guard(source->lock);
    if (!source->dbf)
        return -1;
    // One byte more than the longest name shapelib reads, for the closing zero.
    char stored[XBASE_FLDNAME_LEN_READ + 1];
    for (int field = 0; field < DBFGetFieldCount(source->dbf); ++field) {
        DBFGetFieldInfo(source->dbf, field, stored, nullptr, nullptr);
        if (upper(decodeText(stored, source->codePage)) == name)
            return field;
    }
    return -1;
}

int32_t shapeDBFieldType(MvxRef Aself, int32_t AfieldIndex) {
    auto source = sourceOfDB(Aself);
    if (!source)
        return 0;
    std::lock_guard guard(source->lock);
    if (!source->dbf || AfieldIndex < 0 || AfieldIndex >= DBFGetFieldCount(source->dbf))
        return 0;
    int width = 0, decimals = 0;
    DBFGetFieldInfo(source->dbf, AfieldIndex, nullptr, &width, &decimals);
    const char native = DBFGetNativeFieldType(source->dbf, AfieldIndex);
    // Fields that are not numeric, such as dates or logical values, are reported as text, and so
    // is a bad index.
    if (native != 'N' && native != 'F')
        return 0;
    // Whole numbers of up to nine characters fit 32 bits; wider ones may not (ten digits reach
    // 9,999,999,999), so they are read as 64-bit floats, which hold every whole number of
    // fifteen digits exactly.
    return decimals == 0 && width <= INT32_READ_WIDTH ? 1 : 2;
}

MvxRef shapeDBFieldName(MvxRef Aself, int32_t AfieldIndex) {
    auto source = sourceOfDB(Aself);
    std::string name;
    if (source) {
        std::lock_guard guard(source->lock);
        if (source->dbf && AfieldIndex >= 0 && AfieldIndex < DBFGetFieldCount(source->dbf)) {
            char stored[XBASE_FLDNAME_LEN_READ + 1];
            DBFGetFieldInfo(source->dbf, AfieldIndex, stored, nullptr, nullptr);
            name = decodeText(stored, source->codePage);
        }
    }
    // A wrong ref, a closed table or a bad index gives an empty text, not a null ref.
    return newText16(name);
}

MvxRef shapeDBUString(MvxRef Aself, int32_t AfieldIndex, int32_t AshapeObjectIndex) {
    auto source = sourceOfDB(Aself);
    // Read without the lock, since the code page does not change once the file is open.
    const uint16_t codePage = source ? source->codePage : ANSI_CODE_PAGE;
    const std::string text = readCell(Aself, AfieldIndex, AshapeObjectIndex, [&](DBFHandle Adbf) {
        const char* value = DBFReadStringAttribute(Adbf, AshapeObjectIndex, AfieldIndex);
        // The pointer leads into a buffer that shapelib uses again for the next read, so the text
        // has to be decoded here, while readCell still holds the lock.
        return value ? decodeText(value, codePage) : std::string();
    });
    return newText16(text);
}

double shapeDBFloat64(MvxRef Aself, int32_t AfieldIndex, int32_t AshapeObjectIndex) {
    return readCell(Aself, AfieldIndex, AshapeObjectIndex, [&](DBFHandle Adbf) {
        return DBFReadDoubleAttribute(Adbf, AshapeObjectIndex, AfieldIndex);
    });
}

int32_t shapeDBInt32(MvxRef Aself, int32_t AfieldIndex, int32_t AshapeObjectIndex) {
    // Goes by way of the float value, so decimals and wide fields are accepted: 3.9 gives 3, -3.9
    // gives -3 and 3000000000 gives 2147483647. The clamp has to come before the cast, which is
    // undefined for values outside the range.
    const double value = shapeDBFloat64(Aself, AfieldIndex, AshapeObjectIndex);
    if (!std::isfinite(value))
        return 0;
    // Whole part, kept within 32 bits.
    return static_cast<int32_t>(std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

// ---- TShapeFile

MvxRef shapeFileTryGet(MvxRef AshapeFile) {
    return openShapeFile(AshapeFile, 0);
}

MvxRef shapeFileTryGetEncoded(MvxRef AshapeFile, int32_t Autf8Encoded) {
    if (Autf8Encoded != 0)
        return openShapeFile(AshapeFile, UTF8_CODE_PAGE);
    // Not UTF-8: the code page the table names, else the ANSI one.
    const std::string base = basePath(AshapeFile);
    uint16_t codePage = ANSI_CODE_PAGE;
    if (DBFHandle dbf = openTable(base)) {
        const uint16_t declared = declaredCodePage(dbf);
        // A declared UTF-8 is passed over because the caller has just ruled it out.
        if (declared != 0 && declared != UTF8_CODE_PAGE)
            codePage = declared;
        // Opened only to learn the code page; openShapeFile opens the table again for itself.
        DBFClose(dbf);
    }
    return openShapeFile(AshapeFile, codePage);
}

int32_t shapeFileGuessUtf8(MvxRef AshapeFile) {
    DBFHandle dbf = openTable(basePath(AshapeFile));
    if (!dbf)
        return 0;
    const uint16_t declared = declaredCodePage(dbf);
    // Follows the same order as openShapeFile, declaration before texts, so the answer agrees with
    // the way shapeFileTryGet would read the table.
    const bool utf8 = declared != 0 ? declared == UTF8_CODE_PAGE : textsLookUtf8(dbf);
    DBFClose(dbf);
    return utf8 ? 1 : 0;
}

int32_t shapeFileLoad(MvxRef Aself) {
    auto source = sourceOfFile(Aself);
    // Loads nothing: the file was opened when the object was made, so this only confirms that the
    // ref is good.
    return source && source->shp ? 1 : 0;
}

int32_t shapeFileObjectType(MvxRef Aself) {
    auto source = sourceOfFile(Aself);
    // The type stated in the file's header. Single records can differ, for example null shapes,
    // and shapeFileLoadObject reports the type of the record itself.
    return source ? ordinalOfShpType(source->shp->nShapeType) : ORDINAL_NULL;
}

int32_t shapeFileNumObjects(MvxRef Aself) {
    auto source = sourceOfFile(Aself);
    return source ? source->shp->nRecords : 0;
}

int32_t shapeFileObjectBBox(MvxRef Aself, MvxRef* aimBBox, int32_t AshapeObjectIndex) {
    auto source = sourceOfFile(Aself);
    if (!source || !aimBBox)
        return 0;
    MvxBox2 box{};
    {
        // The seek and read below move the file position that SHPReadObject uses too, so they need
        // the lock.
        std::lock_guard guard(source->lock);
        SHPHandle shp = source->shp;
        if (AshapeObjectIndex < 0 || AshapeObjectIndex >= shp->nRecords)
            return 0;
        // The record's own box (or point) is read from its header, without its corners.
        const unsigned offset = shp->panRecOffset[AshapeObjectIndex];
        const unsigned size = shp->panRecSize[AshapeObjectIndex];
        // Four bytes for the type and 32 for the four numbers of the box. A single point needs
        // only 20: the type, x and y.
        unsigned char bytes[36];
        // The added 8 skips the record's own header, its number and length. A record shorter than
        // 36 bytes is read only as far as it goes, so that a point at the end of the file does not
        // fail.
        if (size < 20 || shp->sHooks.FSeek(shp->fpSHP, offset + 8, SEEK_SET) != 0 ||
            shp->sHooks.FRead(bytes, 1, std::min<size_t>(sizeof bytes, size), shp->fpSHP) !=
                std::min<size_t>(sizeof bytes, size))
            return 0;
        int32_t type = 0;
        std::memcpy(&type, bytes, 4);
        double v[4] = {};
        const TBaseKind kind = baseKind(type);
        const bool single = type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM;
        // A null shape has no box, and a record of another type that is too short to hold one is
        // refused. The caller's slot keeps its old value in that case.
        if (kind == TBaseKind::Null || (!single && size < 36))
            return 0;
        std::memcpy(v, bytes + 4, single ? 16 : 32);
        // The file stores minimum x, minimum y, maximum x, maximum y, while MvxBox2 takes both x
        // values first; hence the order 0, 2, 1, 3. The closing 1 marks the box as filled, and a
        // point gives a box without extent.
        box = single ? MvxBox2{v[0], v[0], v[1], v[1], 1} : MvxBox2{v[0], v[2], v[1], v[3], 1};
    }
    const MvxRef handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &box);
    replaceSlot(aimBBox, handle);
    return 1;
}

MvxRef shapeFileLoadObject(MvxRef Aself, int32_t AshapeObjectIndex) {
    auto source = sourceOfFile(Aself);
    if (!source)
        return 0;
    auto object = std::make_shared<TMvxShapeObject>();
    {
        std::lock_guard guard(source->lock);
        if (AshapeObjectIndex < 0 || AshapeObjectIndex >= source->shp->nRecords)
            return 0;
        // Frees the record on each way out of the block, including the early return for a damaged
        // one.
        const std::unique_ptr<SHPObject, void (*)(SHPObject*)> record(
            SHPReadObject(source->shp, AshapeObjectIndex), SHPDestroyObject);
        // The order matters: a record that could not be read is null and has no corners to test.
        if (!record || !cornersOnTheMap(*record)) {
            // Said once per record and opened file, however often it is asked for.
            if (source->damagedReported.insert(AshapeObjectIndex).second)
                logMessage(LOG_WARNING, "Shape file " + source->base + ".shp: record " +
                                            std::to_string(AshapeObjectIndex) +
                                            (record ? " has a corner that is no number or lies beyond 10^12"
                                                    : " cannot be read (cut off, or its counts or part "
                                                      "starts do not fit its size)") +
                                            "; it is left out");
            return 0;
        }
        addRecord(*object->m_geometry, *record);
        object->m_type = ordinalOfShpType(record->nSHPType);
    }
    object->m_index = AshapeObjectIndex;
    return THandleTable::instance().add(std::move(object));
}

// Stays 1 while the table is closed, since it says whether there is a table, not whether it is
// open.
int32_t shapeFileHasDB(MvxRef Aself) {
    auto source = sourceOfFile(Aself);
    return source && source->hasTable ? 1 : 0;
}

MvxRef shapeFileDB(MvxRef Aself) {
    auto source = sourceOfFile(Aself);
    // Each call makes a new table object, but they share one source, and with it the open or
    // closed state.
    return source && source->hasTable ? newRef<TMvxShapeDB>(source) : 0;
}

MvxRef shapeFileBBox(MvxRef Aself) {
    MvxBox2 box{};
    // Without records the header's bounds mean nothing, so the box stays in state 0. A handle is
    // returned in that case too.
    if (auto source = sourceOfFile(Aself); source && source->shp->nRecords > 0) {
        const SHPHandle shp = source->shp;
        // Taken from the file's header as it stands, not worked out from the records.
        box = MvxBox2{shp->adBoundsMin[0], shp->adBoundsMax[0], shp->adBoundsMin[1], shp->adBoundsMax[1], 1};
    }
    const MvxRef handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &box);
    return handle;
}

// ---- TShapeWriter

MvxRef shapeWriterGet(MvxRef AshapeLocation, int32_t Autf8Encoded, MvxRef AoptTransfomer) {
    std::string base = basePath(AshapeLocation);
    if (base.empty())
        return 0;
    // Nothing is created on disk yet; the files come into being with shapeWriterOpen.
    return newRef<TMvxShapeWriter>(std::move(base), Autf8Encoded != 0, AoptTransfomer);
}

void shapeWriterOpen(MvxRef Aself, int32_t AshapeType) {
    if (auto self = writerOf(Aself))
        self->open(AshapeType);
}

int32_t shapeWriterIsOpen(MvxRef Aself) {
    auto self = writerOf(Aself);
    return self && self->isOpen() ? 1 : 0;
}

void shapeWriterClose(MvxRef Aself) {
    if (auto self = writerOf(Aself))
        self->close();
}

int32_t shapeWriterType(MvxRef Aself) {
    auto self = writerOf(Aself);
    return self ? self->type() : 0;
}

int32_t shapeWriterAppend(MvxRef Aself, MvxRef Aobject) {
    auto object = shapeObjectOf(Aobject);
    // A ref that is no shape object gives -1, the same answer as a closed writer or a failed
    // write.
    return object ? shapeWriterAppendGeometry(Aself, *object->m_geometry) : -1;
}

int32_t shapeWriterAppendGeometry(MvxRef Awriter, const TMvxShapeGeometry& Ageometry) {
    auto self = writerOf(Awriter);
    return self ? self->append(Ageometry) : -1;
}

int32_t shapeWriterHasField(MvxRef Aself, MvxRef Aname, int32_t AfieldType) {
    auto self = writerOf(Aself);
    return self && self->hasField(text16Utf8(Aname), AfieldType) ? 1 : 0;
}

int32_t shapeWriterAppendString(MvxRef Aself, MvxRef Aname) {
    auto self = writerOf(Aself);
    // The last argument picks the kind of field: 0 for text here, 1 and 2 in the two functions
    // below. Adding a field that exists with the same kind gives 0.
    return self && self->appendField(text16Utf8(Aname), 0) ? 1 : 0;
}

int32_t shapeWriterAppendInt32(MvxRef Aself, MvxRef Aname) {
    auto self = writerOf(Aself);
    return self && self->appendField(text16Utf8(Aname), 1) ? 1 : 0;
}

int32_t shapeWriterAppendFloat64(MvxRef Aself, MvxRef Aname) {
    auto self = writerOf(Aself);
    return self && self->appendField(text16Utf8(Aname), 2) ? 1 : 0;
}

// AshapeObjectIndex is the number that shapeWriterAppend returned. The field must have been added
// as text: one that exists under this name only as a number is not found, and the call does
// nothing.
void shapeWriterSetString(MvxRef Aself, MvxRef AfieldName, int32_t AshapeObjectIndex, MvxRef Avalue) {
    if (auto self = writerOf(Aself))
        self->setString(text16Utf8(AfieldName), AshapeObjectIndex, text16Utf8(Avalue));
}

void shapeWriterSetInt32(MvxRef Aself, MvxRef AfieldName, int32_t AshapeObjectIndex, int32_t Avalue) {
    if (auto self = writerOf(Aself))
        self->setInt(text16Utf8(AfieldName), AshapeObjectIndex, Avalue);
}

// Likewise needs a field added by shapeWriterAppendFloat64; an integer field of the same name is
// not used in its place.
void shapeWriterSetFloat64(MvxRef Aself, MvxRef AfieldName, int32_t AshapeObjectIndex, double Avalue) {
    if (auto self = writerOf(Aself))
        self->setFloat(text16Utf8(AfieldName), AshapeObjectIndex, Avalue);
}

} // namespace vx::morvex
