// Exports of domain objects: the TCompExport facet hands an object's name, outlines, lines,
// points and body to an exporter, which keeps them as they stand then and writes them as a
// shape file, a vegetation XML file or a Wavefront OBJ file; XYZ points go out at once.
// Every file is written under a temporary name and takes the target's name when complete.

#include "morvex/exports/ObjectExports.h"

#include <shapefil.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>

#include "core/UStrUtils.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/energy_services.h"
#include "morvex/catalogue/exports_services.h"
#include "morvex/catalogue/exports_tags.h"
#include "morvex/catalogue/shapes_services.h"
#include "morvex/exports/ExportFiles.h"
#include "morvex/exports/PartFiles.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/polygons/Tessellation.h"
#include "morvex/transformers/Transformers.h"

namespace vx::morvex {

namespace {

// The engine's levels "Wrong" (a warning to the program) and "Error".
constexpr int32_t LOG_WARNING = 4;
constexpr int32_t LOG_ERROR = 5;

// Shape types as TShapeType ordinals.
constexpr int32_t SHAPE_POINT = 2;
constexpr int32_t SHAPE_POLYLINE = 3;
constexpr int32_t SHAPE_POLYGON = 4;
constexpr int32_t SHAPE_MULTIPOINT = 5;
// The same kinds with heights.
constexpr int32_t SHAPE_Z = 4;

using TKind = TMvxShapeGeometry::TKind;

// A plan point gets height 0, so 2-D elements can share the 3-D code of the OBJ and XYZ exports.
MvxPoint3 lifted(const MvxPoint2& Ap) {
    return MvxPoint3{Ap.x, Ap.y, 0};
}

std::vector<MvxPoint3> lifted(const std::vector<MvxPoint2>& Apoints) {
    std::vector<MvxPoint3> points;
    points.reserve(Apoints.size());
    for (const MvxPoint2& p : Apoints)
        points.push_back(lifted(p));
    return points;
}

// The geometry with every point moved by Ashift (2-D elements in the plan only).
std::shared_ptr<TMvxShapeGeometry> shifted(const TMvxShapeGeometry& Afrom, const MvxPoint3& Ashift) {
    // The result is a geometry of its own, which keeps an exporter's copy apart from the object's.
    // With a shift of (1000, 2000, 100) the 3-D point (10, 20, 3) becomes (1010, 2020, 103), while
    // the 2-D point (10, 20) becomes (1010, 2020).
    auto to = std::make_shared<TMvxShapeGeometry>();
    for (const TKind kind : {TMvxShapeGeometry::Polygon2D, TMvxShapeGeometry::Polyline2D})
        for (std::vector<MvxPoint2> chain : Afrom.points2D(kind)) {
            // The loop variable holds a copy of the chain, so its points can be changed in place
            // and the chain then moved into the result.
            for (MvxPoint2& p : chain)
                p = MvxPoint2{p.x + Ashift.x, p.y + Ashift.y};
            to->add2D(kind, std::move(chain));
        }
    for (const TKind kind : {TMvxShapeGeometry::Polygon3D, TMvxShapeGeometry::Polyline3D})
        for (std::vector<MvxPoint3> chain : Afrom.points3D(kind)) {
            for (MvxPoint3& p : chain)
                p = MvxPoint3{p.x + Ashift.x, p.y + Ashift.y, p.z + Ashift.z};
            to->add3D(kind, std::move(chain));
        }
    for (const MvxPoint2& p : Afrom.singlePoints2D())
        to->addPoint(MvxPoint2{p.x + Ashift.x, p.y + Ashift.y});
    for (const MvxPoint3& p : Afrom.singlePoints3D())
        to->addPoint(MvxPoint3{p.x + Ashift.x, p.y + Ashift.y, p.z + Ashift.z});
    return to;
}

// What an exporter keeps of Aobject; Aabsolut adds the origin of the object's geo system.
std::optional<TExportEntry> entryOf(MvxRef Aobject, bool Aabsolut) {
    // A handle that leads to no object gives no entry, and the callers then return without a
    // message.
    auto object = genericOf(Aobject);
    if (!object)
        return std::nullopt;
    TExportEntry entry;
    const char* className = mvx_ClassName(object->classTag());
    // A leading "T" is dropped, so "TMesh" is kept as "Mesh". A class tag without a name gives an
    // empty kind.
    entry.kind = className ? className + (className[0] == 'T' ? 1 : 0) : "";
    const MvxRef name = object->getRef("Name");
    entry.name = text16Utf8(name);
    mvx_Release(name);
    entry.guid = guidToStr(object->instanceGuid(), true);

    // Stays zero when relative coordinates are asked for or the object has no geo system, so one
    // code path serves both cases.
    MvxPoint3 shift{0, 0, 0};
    if (Aabsolut) {
        const MvxRef system = object->getRef("GeoSystem");
        if (system)
            shift = originOf(system);
        mvx_Release(system);
    }
    const MvxRef geometryRef = object->getRef("ShapeGeometry");
    auto geometry = shapeGeometryOf(geometryRef);
    // An object without shape geometry gets an empty one, since the code that reads entries
    // follows this pointer unchecked. The copy is made before the reference is released.
    entry.geometry = geometry ? shifted(*geometry, shift) : std::make_shared<TMvxShapeGeometry>();
    mvx_Release(geometryRef);
    const MvxRef meshRef = object->getRef("Mesh");
    // Points and triangles are copied in their own order, so the triangle indices still fit the
    // shifted points.
    if (auto mesh = meshOf(meshRef)) {
        for (const MvxPoint3& p : mesh->m_points)
            entry.meshPoints.push_back(MvxPoint3{p.x + shift.x, p.y + shift.y, p.z + shift.z});
        entry.meshTriangles = mesh->m_triangles;
    }
    mvx_Release(meshRef);
    return entry;
}

// 2-D and 3-D outlines count alike; heights only matter later, when the shape type is chosen.
int32_t outlineCount(const TExportEntry& Aentry) {
    return Aentry.geometry->count(TMvxShapeGeometry::Polygon2D) +
           Aentry.geometry->count(TMvxShapeGeometry::Polygon3D);
}

int32_t lineCount(const TExportEntry& Aentry) {
    return Aentry.geometry->count(TMvxShapeGeometry::Polyline2D) +
           Aentry.geometry->count(TMvxShapeGeometry::Polyline3D);
}

size_t pointCount(const TExportEntry& Aentry) {
    return Aentry.geometry->singlePoints2D().size() + Aentry.geometry->singlePoints3D().size();
}

// The mesh is left out on purpose of this test: an object that has only a body is turned away by
// the exports that use it, as shape and vegetation files take no mesh.
bool hasShapeGeometry(const TExportEntry& Aentry) {
    return outlineCount(Aentry) > 0 || lineCount(Aentry) > 0 || pointCount(Aentry) > 0;
}

// For the exports that can also use a body: a mesh counts as soon as it has points, with or
// without triangles.
bool hasAnyGeometry(const TExportEntry& Aentry) {
    return hasShapeGeometry(Aentry) || !Aentry.meshPoints.empty();
}

std::string describe(const TExportEntry& Aentry) {
    return Aentry.kind + " \"" + Aentry.name + "\" " + Aentry.guid;
}

// Adds the entry of Aself to the exporter when it holds what the export takes.
void addEntry(MvxRef Aself, MvxRef Aexporter, int32_t AexporterTag, bool Aabsolut,
              bool (*Ausable)(const TExportEntry&), const std::string& Aexport) {
    // The exporter is looked up first, so a handle of another class ends the call before anything
    // is read from the object.
    auto exporter = objectExportOf(Aexporter, AexporterTag);
    std::optional<TExportEntry> entry = exporter ? entryOf(Aself, Aabsolut) : std::nullopt;
    if (!entry)
        return;
    // The test runs on the finished entry. An unusable object costs a warning and is skipped,
    // while the entries already added stay as they are.
    if (!Ausable(*entry)) {
        logMessage(LOG_WARNING,
                   describe(*entry) + " has no geometry for " + Aexport + " and is not exported");
        return;
    }
    exporter->add(std::move(*entry));
}

// Gives the shortest digits that read back as the same double, with a point as decimal sign
// whatever the locale. The longest such text, as in -2.2250738585072014e-308, has 24 characters,
// so the buffer always suffices. std::to_chars writes no terminator, hence the append by range.
void appendNumber(std::string& Aout, double Avalue) {
    char digits[32];
    Aout.append(digits, std::to_chars(digits, digits + sizeof digits, Avalue).ptr);
}

// True means there is nothing to write and the caller must stop. This is checked before any
// temporary file is made, so an empty export leaves an existing target alone.
bool reportNothingAdded(const std::string& Awhat, const std::string& Apath,
                        const std::vector<TExportEntry>& Aentries) {
    if (!Aentries.empty())
        return false;
    logMessage(LOG_ERROR, Awhat + " \"" + Apath + "\": nothing was added to export");
    return true;
}

// Writes a text file of a head, one piece per entry and a tail under a temporary name and
// moves it onto Apath when every write succeeded.
bool writeTextExport(const std::string& Awhat, const std::string& Apath,
                     const std::vector<TExportEntry>& Aentries, const std::string& Ahead,
                     const std::function<void(const TExportEntry&, std::string&)>& Apiece,
                     const std::string& Atail) {
    if (reportNothingAdded(Awhat, Apath, Aentries))
        return false;
    TPartFiles parts;
    // fopen is only tried once the temporary folder exists; a null file then stands for either
    // failure.
    std::FILE* file = parts.open(Apath) ? std::fopen(parts.partPath("").c_str(), "w") : nullptr;
    bool ok = file != nullptr;
    std::string text = Ahead;
    // Runs once more than there are entries, the last round being for the tail. With two entries
    // the writes are head and first piece, second piece, tail. Clearing the text after each write
    // keeps just one piece in memory.
    for (size_t i = 0; ok && i <= Aentries.size(); ++i) {
        if (i < Aentries.size())
            Apiece(Aentries[i], text);
        else
            text += Atail;
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        text.clear();
    }
    // Closing flushes what stdio still buffers, so its result counts as a write. It stands before
    // "&& ok" so that the file is closed after a failed write too.
    if (file)
        ok = std::fclose(file) == 0 && ok;
    // Must follow the close, because commit syncs the file through its path and would miss bytes
    // still buffered here. Without a commit, the destructor of parts deletes the unfinished file
    // and the target keeps its content.
    ok = ok && parts.commit({""});
    if (!ok)
        logMessage(LOG_ERROR, Awhat + " \"" + Apath + "\" could not be written");
    return ok;
}

// ---- shape files

// One shape type for all entries: outlines where an object has them, else its lines, else
// its points; heights when any entry holds a 3-D element. -1 when the kinds differ.
int32_t shapeTypeOf(const std::vector<TExportEntry>& Aentries) {
    // -1 also marks that no entry has been seen yet, so the first entry sets the type and the
    // later ones must match it.
    int32_t type = -1;
    bool heights = false;
    bool single = true;
    for (const TExportEntry& entry : Aentries) {
        const TMvxShapeGeometry& g = *entry.geometry;
        // The first kind found in the order outlines, lines, points decides. An object with two
        // outlines and five points therefore counts as an outline object and can share a file with
        // other outline objects.
        const int32_t own = outlineCount(entry) > 0 ? SHAPE_POLYGON
                            : lineCount(entry) > 0  ? SHAPE_POLYLINE
                                                    : SHAPE_MULTIPOINT;
        if (type >= 0 && own != type)
            return -1;
        type = own;
        // Stays true only while each entry has exactly one point, counting 2-D and 3-D points
        // together.
        single = single && pointCount(entry) == 1;
        heights = heights || g.count(TMvxShapeGeometry::Polygon3D) > 0 ||
                  g.count(TMvxShapeGeometry::Polyline3D) > 0 || !g.singlePoints3D().empty();
    }
    // Single points need no multipoint records. Three entries of one 2-D point each give 2; if one
    // of them has two points, the whole file becomes multipoint, 5.
    if (type == SHAPE_MULTIPOINT && single)
        type = SHAPE_POINT;
    // One 3-D element in one entry is enough to raise the type for the whole file: outlines go
    // from 4 to 8, single points from 2 to 6.
    return heights ? type + SHAPE_Z : type;
}

// Calls Acall with new text handles of the texts and releases them afterwards.
template <class Call>
auto withTexts(std::initializer_list<std::string> Atexts, Call&& Acall) {
    // The handles stand in the order of the texts, so Ah[0] in a callback is the first text. They
    // are valid only during the call. The callback has to return a value, because its result is
    // stored until the handles are released.
    std::vector<MvxRef> handles;
    for (const std::string& text : Atexts)
        handles.push_back(newText16(text));
    auto result = Acall(handles);
    for (MvxRef handle : handles)
        mvx_Release(handle);
    return result;
}

// The order must match fieldValues, as names and values are paired by index.
constexpr const char* SHAPE_FIELDS[] = {"NAME", "KIND", "GUID"};

// One value for each name in SHAPE_FIELDS, in the same order; a new field has to be added in both
// places.
std::vector<std::string> fieldValues(const TExportEntry& Aentry) {
    return {Aentry.name, Aentry.kind, Aentry.guid};
}

// Writes the shape files under Abase (".shp", ".shx", ".dbf", ".cpg"); true when shapelib
// reads back every record and row.
bool writeShapeFiles(const std::string& Abase, int32_t Atype, const std::vector<TExportEntry>& Aentries) {
    const MvxRef location = newRef<TMvxLocation>(Abase);
    const MvxRef writer = shapeWriterGet(location, 1, 0);
    mvx_Release(location);
    shapeWriterOpen(writer, Atype);
    // From here on ok guards every step: after the first failure no further field, record or value
    // is written, but the writer is still closed and released.
    bool ok = shapeWriterIsOpen(writer) != 0;
    for (const char* field : SHAPE_FIELDS)
        ok = ok &&
             withTexts({field}, [&](const auto& Ah) { return shapeWriterAppendString(writer, Ah[0]) != 0; });
    for (size_t i = 0; ok && i < Aentries.size(); ++i) {
        // The record number must equal the entry's index. This catches the -1 of a failed append
        // and also keeps each table row on the same number as its geometry.
        const int32_t record = shapeWriterAppendGeometry(writer, *Aentries[i].geometry);
        ok = record == static_cast<int32_t>(i);
        const std::vector<std::string> values = fieldValues(Aentries[i]);
        // The setter's outcome is not known here, so the callback returns a dummy 0 for withTexts,
        // and the table is checked by reading it back further down.
        for (size_t f = 0; ok && f < values.size(); ++f)
            withTexts({SHAPE_FIELDS[f], values[f]}, [&](const auto& Ah) {
                shapeWriterSetString(writer, Ah[0], record, Ah[1]);
                return 0;
            });
    }
    // The writer has to be closed before the files are opened again below, and this runs on the
    // failure path as well.
    shapeWriterClose(writer);
    mvx_Release(writer);
    if (!ok)
        return false;
    // shapelib reports no failed write of a table row or a file header: what it wrote is read
    // back instead.
    SHPHandle shp = SHPOpen(Abase.c_str(), "rb");
    DBFHandle dbf = DBFOpen((Abase + ".dbf").c_str(), "rb");
    // Starts at -1, which no entry count can equal, so a header that was not read fails the
    // comparison.
    int records = -1;
    if (shp)
        SHPGetInfo(shp, &records, nullptr, nullptr, nullptr);
    // Both files must hold exactly one record for each entry. Either handle may be null here,
    // which is why they are tested before the counts.
    ok = shp && dbf && records == static_cast<int>(Aentries.size()) &&
         DBFGetRecordCount(dbf) == static_cast<int>(Aentries.size());
    // Reading each record finds damage that the count in the header would not show. The loop ends
    // at the first record that cannot be read.
    for (int i = 0; ok && i < records; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        ok = object != nullptr;
        SHPDestroyObject(object);
    }
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
    return ok;
}

// ---- Wavefront OBJ

// An object name of one word: OBJ ends a name at white space.
std::string objName(const TExportEntry& Aentry) {
    // An unnamed object appears under its kind. White space and control characters each become
    // "_", so "Old oak" is written as Old_oak. The casts to unsigned char are needed because
    // std::isspace is undefined for negative values.
    std::string name = Aentry.name.empty() ? Aentry.kind : Aentry.name;
    for (char& c : name)
        if (std::isspace(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name;
}

// Vertices are numbered from 1 across the file.
class TObjWriter {
public:
    // Appends one object: body faces, filled outlines, lines and then points. Each block first
    // writes its own vertices and then elements that refer to them, and no vertices are shared
    // between blocks. The numbering goes on from the piece before, so the pieces must reach the
    // file in the order of these calls, each exactly once.
    void piece(const TExportEntry& Aentry, std::string& Aout) {
        Aout += "o " + objName(Aentry) + "\n";
        const size_t body = vertices(Aentry.meshPoints, Aout);
        // A triangle with an index outside the mesh is left out, as it would otherwise refer to
        // the vertices of another block or to none.
        for (const TMvxTriangle& t : Aentry.meshTriangles)
            if (inside(t, Aentry.meshPoints.size()))
                element(Aout, "f", body, t);

        // Outlines are filled in the plan, holes left open.
        std::vector<TContour> contours;
        // All rings of the object go into one tessellation, since a hole can only be left open
        // when it is seen together with the outline around it.
        for (const auto& ring : Aentry.geometry->points2D(TMvxShapeGeometry::Polygon2D))
            contours.push_back(lifted(ring));
        for (const auto& ring : Aentry.geometry->points3D(TMvxShapeGeometry::Polygon3D))
            contours.push_back(ring);
        if (!contours.empty()) {
            const TTessellation fill = tessellate(contours, MvxPoint3{0, 0, 1});
            // The triangles index the points of the tessellation result, not those of the rings,
            // so it is the result's points that are written.
            const size_t first = vertices(fill.points, Aout);
            for (const TTriangle& t : fill.triangles)
                element(Aout, "f", first, t);
        }

        std::vector<std::vector<MvxPoint3>> lines;
        for (const auto& line : Aentry.geometry->points2D(TMvxShapeGeometry::Polyline2D))
            lines.push_back(lifted(line));
        for (const auto& line : Aentry.geometry->points3D(TMvxShapeGeometry::Polyline3D))
            lines.push_back(line);
        for (const auto& line : lines) {
            // The indices run from 0 to the last point. A line of three points after eight earlier
            // vertices is written as "l 9 10 11".
            const size_t first = vertices(line, Aout);
            std::vector<int32_t> order(line.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int32_t>(i);
            // An OBJ line element needs at least two vertices; a shorter chain leaves only its
            // vertices in the file.
            if (order.size() >= 2)
                element(Aout, "l", first, order);
        }

        std::vector<MvxPoint3> points = lifted(Aentry.geometry->singlePoints2D());
        const std::vector<MvxPoint3> points3D = Aentry.geometry->singlePoints3D();
        points.insert(points.end(), points3D.begin(), points3D.end());
        const size_t first = vertices(points, Aout);
        // Each point becomes an element of its own. A vertex alone would not be shown as a point,
        // as it only gives coordinates.
        for (size_t i = 0; i < points.size(); ++i)
            element(Aout, "p", first, std::vector<int32_t>{static_cast<int32_t>(i)});
    }

private:
    // Writes the vertices and gives the number of the first.
    size_t vertices(const std::vector<MvxPoint3>& Apoints, std::string& Aout) {
        // Taken before the count grows. With eight vertices written, first is 9; after four more
        // the count is 12 and the next block starts at 13. An empty list returns the next free
        // number, which no element then uses.
        const size_t first = m_count + 1;
        for (const MvxPoint3& p : Apoints) {
            Aout += "v";
            for (const double value : {p.x, p.y, p.z}) {
                Aout += ' ';
                appendNumber(Aout, value);
            }
            Aout += '\n';
        }
        m_count += Apoints.size();
        return first;
    }

    // Checks the sign before the cast, since a negative index turned into size_t would become a
    // huge number.
    static bool inside(const TMvxTriangle& At, size_t Acount) {
        for (const int32_t i : At)
            if (i < 0 || static_cast<size_t>(i) >= Acount)
                return false;
        return true;
    }

    template <class Indices>
    static void element(std::string& Aout, const char* Akind, size_t Afirst, const Indices& Aindices) {
        // Indices count from 0 within their block and Afirst is the file number of the block's
        // first vertex, so {0, 1, 2} with Afirst 9 gives "f 9 10 11".
        Aout += Akind;
        for (const int32_t i : Aindices)
            Aout += ' ' + std::to_string(Afirst + static_cast<size_t>(i));
        Aout += '\n';
    }

    // Vertices written so far for the whole file, across all objects; never reset, so a new file
    // needs a new writer.
    size_t m_count = 0;
};

// ---- vegetation XML

// Text for an attribute value: markup characters as references, characters XML cannot
// hold (controls, U+FFFE, U+FFFF) as U+FFFD.
std::string xmlText(const std::string& Autf8) {
    std::string out;
    // Works on bytes. Those of multi-byte UTF-8 characters are 0x80 or above, so they never match
    // the markup tests and pass through unchanged, apart from the one sequence tested last. Tab
    // and line breaks become references such as "&#10;", because an XML parser turns bare ones in
    // an attribute into spaces.
    for (size_t i = 0; i < Autf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(Autf8[i]);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\t' || c == '\n' || c == '\r')
            out += "&#" + std::to_string(c) + ";";
        else if (c < 0x20)
            out += "\xEF\xBF\xBD";
        else if (c == 0xEF && i + 2 < Autf8.size() && static_cast<unsigned char>(Autf8[i + 1]) == 0xBF &&
                 (static_cast<unsigned char>(Autf8[i + 2]) & 0xFE) == 0xBE) {
            // U+FFFE and U+FFFF are EF BF BE and EF BF BF; the mask 0xFE drops the last bit, in
            // which they differ. The two extra bytes are skipped here and the third by the loop.
            out += "\xEF\xBF\xBD";
            i += 2;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

void xmlPoint(std::string& Aout, const char* Aindent, double Ax, double Ay, const double* Az) {
    Aout += Aindent;
    Aout += "<point x=\"";
    appendNumber(Aout, Ax);
    Aout += "\" y=\"";
    appendNumber(Aout, Ay);
    // A null Az leaves the attribute out, so a reader can tell a plan point from one at height 0.
    if (Az) {
        Aout += "\" z=\"";
        appendNumber(Aout, *Az);
    }
    Aout += "\"/>\n";
}

template <class P>
void xmlChain(std::string& Aout, const char* Atag, const std::vector<P>& Apoints, bool Aring) {
    // The area is taken in the plan, so 3-D rings are reduced to x and y first. The sign of the
    // ring's area marks a hole: negative means hole="true". The order of the points in a ring
    // therefore has to be kept up to here.
    std::vector<MvxPoint2> plan;
    for (const P& p : Apoints)
        plan.push_back(MvxPoint2{p.x, p.y});
    Aout += "    <";
    Aout += Atag;
    if (Aring)
        Aout += ringSignedArea(plan) < 0 ? " hole=\"true\"" : " hole=\"false\"";
    Aout += ">\n";
    for (const P& p : Apoints) {
        // The choice has to be made at compile time: MvxPoint2 has no z, so an ordinary if would
        // not compile for plan chains.
        if constexpr (std::is_same_v<P, MvxPoint3>)
            xmlPoint(Aout, "      ", p.x, p.y, &p.z);
        else
            xmlPoint(Aout, "      ", p.x, p.y, nullptr);
    }
    Aout += "    </";
    Aout += Atag;
    Aout += ">\n";
}

// Writes outlines, lines and points, 2-D before 3-D within each kind. A mesh in the entry is not
// written, which is why objects are tested with hasShapeGeometry when they are added.
void xmlPiece(const TExportEntry& Aentry, std::string& Aout) {
    const TMvxShapeGeometry& g = *Aentry.geometry;
    Aout += "  <object kind=\"" + xmlText(Aentry.kind) + "\" name=\"" + xmlText(Aentry.name) + "\" guid=\"" +
            Aentry.guid + "\">\n";
    for (const auto& ring : g.points2D(TMvxShapeGeometry::Polygon2D))
        xmlChain(Aout, "polygon", ring, true);
    for (const auto& ring : g.points3D(TMvxShapeGeometry::Polygon3D))
        xmlChain(Aout, "polygon", ring, true);
    for (const auto& line : g.points2D(TMvxShapeGeometry::Polyline2D))
        xmlChain(Aout, "polyline", line, false);
    for (const auto& line : g.points3D(TMvxShapeGeometry::Polyline3D))
        xmlChain(Aout, "polyline", line, false);
    for (const MvxPoint2& p : g.singlePoints2D())
        xmlPoint(Aout, "    ", p.x, p.y, nullptr);
    for (const MvxPoint3& p : g.singlePoints3D())
        xmlPoint(Aout, "    ", p.x, p.y, &p.z);
    Aout += "  </object>\n";
}

// One class serves all these exporters; only the class tag tells them apart, and objectExportOf
// looks them up by it.
std::shared_ptr<TMvxGenericObject> makeObjectExport(int32_t AclassTag) {
    return std::make_shared<TMvxObjectExport>(AclassTag);
}

} // namespace

void TMvxObjectExport::add(TExportEntry Aentry) {
    std::lock_guard guard(m_entriesLock);
    m_entries.push_back(std::move(Aentry));
}

// Returns a copy made under the lock, so a long export neither blocks add nor sees entries added
// meanwhile. The copies share their geometry pointers, so a geometry must not be changed once its
// entry is added.
std::vector<TExportEntry> TMvxObjectExport::entries() const {
    std::lock_guard guard(m_entriesLock);
    return m_entries;
}

std::shared_ptr<TMvxObjectExport> objectExportOf(int64_t Aref, int32_t AclassTag) {
    return THandleTable::instance().get<TMvxObjectExport>(Aref, AclassTag);
}

std::shared_ptr<TMvxGenericObject> makeExportShape() {
    return makeObjectExport(MVX_CLASS_TExportShape);
}

std::shared_ptr<TMvxGenericObject> makeExportXYHT() {
    return makeObjectExport(MVX_CLASS_TExportXYHT);
}

std::shared_ptr<TMvxGenericObject> makeExportBewuchsXML() {
    return makeObjectExport(MVX_CLASS_TExportBewuchsXML);
}

std::shared_ptr<TMvxGenericObject> makeExportOBJ() {
    return makeObjectExport(MVX_CLASS_TExportOBJ);
}

int32_t exportShapeTryExport(MvxRef Aself, MvxRef AshpFile) {
    auto exporter = objectExportOf(Aself, MVX_CLASS_TExportShape);
    if (!exporter)
        return 0;
    std::string base = resolvedPathOf(AshpFile);
    // Drops the ending in any case, so "trees.SHP" and "trees" both give the base "trees", to
    // which the four endings are added. The size test keeps a bare ".shp" from becoming an empty
    // path.
    if (base.size() > 4 && upperCaseText(base.substr(base.size() - 4)) == ".SHP")
        base.resize(base.size() - 4);
    const std::vector<TExportEntry> entries = exporter->entries();
    if (reportNothingAdded("Shape file", base + ".shp", entries))
        return 0;
    const int32_t type = shapeTypeOf(entries);
    if (type < 0) {
        logMessage(LOG_ERROR,
                   "Shape file \"" + base +
                       ".shp\": the objects mix outlines, lines and points, which one file cannot hold");
        return 0;
    }
    TPartFiles parts;
    // The steps depend on each other from left to right: the folder must exist before the files
    // are written, and they are moved only after they were read back.
    const bool ok = parts.open(base) && writeShapeFiles(parts.partPath(""), type, entries) &&
                    parts.commit({".shp", ".shx", ".dbf", ".cpg"});
    if (!ok)
        logMessage(LOG_ERROR, "Shape file \"" + base + ".shp\" could not be written");
    return ok ? 1 : 0;
}

int32_t exportBewuchsXMLTryExport(MvxRef Aself, MvxRef Afile) {
    auto exporter = objectExportOf(Aself, MVX_CLASS_TExportBewuchsXML);
    if (!exporter)
        return 0;
    return writeTextExport("Vegetation file", resolvedPathOf(Afile), exporter->entries(),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vegetation version=\"1\">\n",
                           &xmlPiece, "</vegetation>\n")
               ? 1
               : 0;
}

int32_t exportOBJTryExport(MvxRef Aself, MvxRef Afile) {
    auto exporter = objectExportOf(Aself, MVX_CLASS_TExportOBJ);
    if (!exporter)
        return 0;
    // A new writer for each call, so vertex numbers start at 1 again when the same exporter is
    // exported twice. It is passed by reference because the numbering has to carry over from piece
    // to piece.
    TObjWriter writer;
    return writeTextExport(
               "OBJ file", resolvedPathOf(Afile), exporter->entries(), "",
               [&](const TExportEntry& Aentry, std::string& Aout) { writer.piece(Aentry, Aout); }, "")
               ? 1
               : 0;
}

// The origin is always added here, as in the vegetation export, whereas the other exports leave
// that choice to the caller.
void compExportAddToXYHT(MvxRef Aself, MvxRef Aexporter) {
    addEntry(Aself, Aexporter, MVX_CLASS_TExportXYHT, true, &hasAnyGeometry, "a tree list");
}

void compExportAddToBewuchsXML(MvxRef Aself, MvxRef Aexporter) {
    addEntry(Aself, Aexporter, MVX_CLASS_TExportBewuchsXML, true, &hasShapeGeometry, "a vegetation file");
}

void compExportAddToOBJ(MvxRef Aself, MvxRef Aexporter, int32_t Aabsolut) {
    addEntry(Aself, Aexporter, MVX_CLASS_TExportOBJ, Aabsolut != 0, &hasAnyGeometry, "an OBJ file");
}

void compExportAddToShape(MvxRef Aself, MvxRef Aexporter, int32_t Aabsolut) {
    addEntry(Aself, Aexporter, MVX_CLASS_TExportShape, Aabsolut != 0, &hasShapeGeometry, "a shape file");
}

void compExportAddToXYZ(MvxRef Aself, MvxRef Aexporter, int32_t Aabsolut) {
    // Unlike the other exports this one keeps no entry in the exporter. The class is checked
    // first, so that no entry is built for a wrong handle.
    std::optional<TExportEntry> entry =
        mvx_ClassOf(Aexporter) == MVX_CLASS_TExportXYZ ? entryOf(Aself, Aabsolut != 0) : std::nullopt;
    if (!entry)
        return;
    // Gathers everything into one list, so that the object forms a single group in the file: 2-D
    // chains, 3-D chains, single points and last the mesh points. 2-D points get height 0 even
    // with absolute coordinates, as the shift moves them in the plan only.
    std::vector<MvxPoint3> points;
    const TMvxShapeGeometry& g = *entry->geometry;
    for (const TKind kind : {TMvxShapeGeometry::Polygon2D, TMvxShapeGeometry::Polyline2D})
        for (const auto& chain : g.points2D(kind))
            for (const MvxPoint2& p : chain)
                points.push_back(lifted(p));
    for (const TKind kind : {TMvxShapeGeometry::Polygon3D, TMvxShapeGeometry::Polyline3D})
        for (const auto& chain : g.points3D(kind))
            points.insert(points.end(), chain.begin(), chain.end());
    for (const MvxPoint2& p : g.singlePoints2D())
        points.push_back(lifted(p));
    const std::vector<MvxPoint3> points3D = g.singlePoints3D();
    points.insert(points.end(), points3D.begin(), points3D.end());
    points.insert(points.end(), entry->meshPoints.begin(), entry->meshPoints.end());
    // Tested on the gathered points, so no group is started for an object that has none.
    if (points.empty()) {
        logMessage(LOG_WARNING, describe(*entry) + " has no geometry for an XYZ file and is not exported");
        return;
    }
    exportXYZWriteGroup(Aexporter, points);
}

} // namespace vx::morvex
