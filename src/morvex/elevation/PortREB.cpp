// The engine's REB port: meshes collected and written as one REB file, or read back from
// one file or from a file of points and a file of triangles.

#include "morvex/elevation/PortREB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/elevation_services.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/exports/PartFiles.h"

namespace vx::morvex {

namespace {

constexpr int32_t kErrorLevel = 5;
// 2 columns of type, 18 of point number, 30 blank and three coordinates of 10.
constexpr size_t kPointRecord = 80;
// 2 columns of type, 18 blank and three point numbers of 10.
constexpr size_t kTriangleRecord = 50;
// The reader keeps eight characters of a point's name, so longer numbers would run together.
constexpr int32_t kMaxPoints = 99999999;

std::string_view trimmed(std::string_view Atext) {
    const size_t first = Atext.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return Atext.substr(first, Atext.find_last_not_of(" \t") - first + 1);
}

// A coordinate field: a whole number of thousandths, or a number with a decimal point or
// comma.
bool coordinate(std::string_view Afield, double& Avalue) {
    std::string field(trimmed(Afield));
    if (field.empty())
        return false;
    // 12345 and 12,345 both read as 12.345, the first through the division below.
    const bool whole = field.find_first_of(".,") == std::string::npos;
    std::replace(field.begin(), field.end(), ',', '.');
    // std::from_chars takes no leading plus sign.
    const char* begin = field.data() + (field[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, field.data() + field.size(), Avalue);
    // The whole field must be consumed, so 12a is refused; std::from_chars also reads inf and nan,
    // hence the finite test.
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(Avalue))
        return false;
    if (whole)
        Avalue /= 1000.0;
    return true;
}

// Ten columns of whole thousandths, right-aligned; false when the value does not fit.
bool appendCoordinate(std::string& Aline, double Avalue) {
    const double thousandths = std::round(Avalue * 1000.0);
    if (!(std::abs(thousandths) < 1e10))
        return false;
    char field[24];
    // A value that rounds to minus zero is written as 0, not -0.
    const int length = std::snprintf(field, sizeof field, "%10.0f", thousandths == 0.0 ? 0.0 : thousandths);
    // The minus sign takes a column: -1234567.89 comes to 11 characters and is refused although it
    // passed the limit above.
    if (length != 10)
        return false;
    Aline.append(field, 10);
    return true;
}

// Collects meshes in one point list and one triangle list. The functions that work on a handle
// lock m_lock around m_mesh; loadPort need not, as its port has no handle yet.
class TMvxPortREB : public TMvxGenericObject {
public:
    TMvxPortREB() : TMvxGenericObject(MVX_CLASS_TPortREB) {}

    std::mutex m_lock;
    TRebMesh m_mesh;
};

std::shared_ptr<TMvxPortREB> portOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxPortREB>(Aref, MVX_CLASS_TPortREB);
}

bool readFile(const std::string& Apath, std::string& Atext) {
    std::ifstream file(Apath, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    Atext = std::move(content).str();
    return !file.bad();
}

// A port from the files; 0 (and the reason in the engine log) when one cannot be read.
int64_t loadPort(const std::vector<std::pair<MvxRef, TRebRecords>>& Afiles) {
    // Gets its handle only after the last file was read, so a failure part-way discards what was
    // collected.
    auto port = std::make_shared<TMvxPortREB>();
    // Carried from file to file, which lets a triangle file name the points of the file before it.
    std::vector<std::string> names;
    for (const auto& [location, records] : Afiles) {
        const std::string path = resolvedPathOf(location);
        std::string text, why;
        if (path.empty() || !readFile(path, text)) {
            logMessage(kErrorLevel, "REB file \"" + path + "\" cannot be read");
            return 0;
        }
        if (!readRebRecords(text, records, port->m_mesh, names, why)) {
            logMessage(kErrorLevel, "REB file \"" + path + "\": " + why);
            return 0;
        }
    }
    return THandleTable::instance().add(std::move(port));
}

} // namespace

// Reads the text in one pass and appends to Amesh and Anames, where Anames[i] names
// Amesh.points[i]. A triangle therefore finds only points that stand earlier in this text or came
// with an earlier call. On false the records read so far stay in both.
bool readRebRecords(std::string_view Atext, TRebRecords Arecords, TRebMesh& Amesh,
                    std::vector<std::string>& Anames, std::string& Awhy) {
    std::unordered_map<std::string, int32_t> numbers;
    for (size_t i = 0; i < Anames.size(); ++i)
        numbers[Anames[i]] = static_cast<int32_t>(i);
    auto addPoint = [&](std::string_view Aname, std::string_view Ax, std::string_view Ay,
                        std::string_view Az) {
        MvxPoint3 p{};
        if (!coordinate(Ax, p.x) || !coordinate(Ay, p.y) || !coordinate(Az, p.z))
            return false;
        const std::string name(trimmed(Aname).substr(0, 8));
        // With a repeated name the later point wins for the triangles that follow; the earlier
        // point stays in the mesh, and triangles already read keep it.
        numbers[name] = static_cast<int32_t>(Amesh.points.size());
        Anames.push_back(name);
        Amesh.points.push_back(p);
        return true;
    };
    size_t lineNumber = 0;
    for (size_t at = 0; at < Atext.size();) {
        size_t end = Atext.find('\n', at);
        if (end == std::string_view::npos)
            end = Atext.size();
        std::string_view line = Atext.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // For a blank line find_last_not_of gives npos, and adding 1 wraps it to 0, which leaves
        // an empty line.
        line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
        if (line.size() < 2)
            continue;
        const std::string_view type = line.substr(0, 2);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (type == "30" && Arecords != TRebRecords::Triangles) {
            if (line.size() < kPointRecord) {
                Awhy = where + "point record cut short";
                return false;
            }
            if (!addPoint(line.substr(2, 18), line.substr(50, 10), line.substr(60, 10),
                          line.substr(70, 10))) {
                Awhy = where + "point record with a coordinate that is no number";
                return false;
            }
        } else if (type == "45" && Arecords != TRebRecords::Triangles) {
            // Columns of the four layouts, told apart by the record's length.
            const size_t length = line.size();
            // Stays true for a length that matches no layout, so such a record is passed over
            // without an error.
            bool ok = true;
            // At 80 the second point repeats the first layout 40 columns on: name at 42 instead of
            // 2, x at 50 instead of 10.
            if (length == 40 || length == 80) {
                ok = addPoint(line.substr(2, 7), line.substr(10, 10), line.substr(20, 10),
                              line.substr(30, 10));
                if (ok && length == 80)
                    ok = addPoint(line.substr(42, 7), line.substr(50, 10), line.substr(60, 10),
                                  line.substr(70, 10));
            } else if (length == 41 || length == 82) {
                // Here x is 12 wide and each point carries its own type, so the second starts 41
                // columns on and is read only when 45 stands there.
                ok =
                    addPoint(line.substr(2, 7), line.substr(9, 12), line.substr(21, 10), line.substr(31, 10));
                if (ok && length == 82 && line.substr(41, 2) == "45")
                    ok = addPoint(line.substr(43, 7), line.substr(50, 12), line.substr(62, 10),
                                  line.substr(72, 10));
            }
            if (!ok) {
                Awhy = where + "point record with a coordinate that is no number";
                return false;
            }
        } else if (type == "58" && Arecords != TRebRecords::Points) {
            if (line.size() < kTriangleRecord) {
                Awhy = where + "triangle record cut short";
                return false;
            }
            TMvxTriangle corners{};
            for (int32_t k = 0; k < 3; ++k) {
                const std::string_view name = trimmed(line.substr(20 + 10 * k, 10));
                // Stored names have at most eight characters; a longer corner name is refused and
                // not cut to a chance match.
                const auto found = name.size() <= 8 ? numbers.find(std::string(name)) : numbers.end();
                if (found == numbers.end()) {
                    Awhy = where + "triangle names a point that does not exist";
                    return false;
                }
                corners[k] = found->second;
            }
            Amesh.triangles.push_back(corners);
        }
    }
    return true;
}

// Numbers the points from 1 in list order and refers to them from the triangles, in the layout
// that readRebRecords takes back. Triangle indices must be in range, as they are not checked here.
// On false Atext may hold part of the records.
bool writeRebRecords(const TRebMesh& Amesh, std::string& Atext, std::string& Awhy) {
    if (Amesh.points.size() > static_cast<size_t>(kMaxPoints)) {
        Awhy = "more points than eight-digit point numbers";
        return false;
    }
    Atext.clear();
    Atext.reserve(Amesh.points.size() * (kPointRecord + 1) + Amesh.triangles.size() * (kTriangleRecord + 1));
    char number[64];
    for (size_t i = 0; i < Amesh.points.size(); ++i) {
        // Fills the first 50 columns, so the three coordinates land at 50, 60 and 70, where the
        // reader takes them.
        std::snprintf(number, sizeof number, "30%-18zu%30s", i + 1, "");
        std::string line(number);
        const MvxPoint3& p = Amesh.points[i];
        if (!appendCoordinate(line, p.x) || !appendCoordinate(line, p.y) || !appendCoordinate(line, p.z)) {
            Awhy = "point " + std::to_string(i + 1) +
                   " has a coordinate that does not fit ten columns of thousandths";
            return false;
        }
        Atext += line;
        Atext += '\n';
    }
    for (const TMvxTriangle& t : Amesh.triangles) {
        std::snprintf(number, sizeof number, "58%18s", "");
        Atext += number;
        for (int32_t k : t) {
            std::snprintf(number, sizeof number, "%10d", k + 1);
            Atext += number;
        }
        Atext += '\n';
    }
    return true;
}

std::shared_ptr<TMvxGenericObject> makePortREB() {
    return std::make_shared<TMvxPortREB>();
}

MvxRef portREBLoad(MvxRef ArebFile) {
    return loadPort({{ArebFile, TRebRecords::All}});
}

// The points go first because triangle corners are looked up among names already read. Records of
// the other kind are skipped in each file.
MvxRef portREBLoadPair(MvxRef AverticesFile, MvxRef AtriangleFile) {
    return loadPort({{AverticesFile, TRebRecords::Points}, {AtriangleFile, TRebRecords::Triangles}});
}

MvxRef portREBMesh(MvxRef Aself) {
    auto port = portOf(Aself);
    if (!port)
        return 0;
    std::lock_guard guard(port->m_lock);
    return newMeshRef(MVX_CLASS_TMesh, port->m_mesh.points, port->m_mesh.triangles);
}

void portREBAddMesh(MvxRef Aself, MvxRef Amesh) {
    auto port = portOf(Aself);
    auto mesh = meshOf(Amesh);
    if (!port || !mesh)
        return;
    std::lock_guard guard(port->m_lock);
    // Taken before the points are appended: with 4 points in the port, triangle {0, 1, 2} becomes
    // {4, 5, 6}.
    const auto offset = static_cast<int32_t>(port->m_mesh.points.size());
    port->m_mesh.points.insert(port->m_mesh.points.end(), mesh->m_points.begin(), mesh->m_points.end());
    const auto count = static_cast<int32_t>(mesh->m_points.size());
    // An index outside its own mesh could, once shifted, hit a point of another one: -1 with
    // offset 4 gives 3. Such triangles are dropped.
    for (const TMvxTriangle& t : mesh->m_triangles)
        if (std::all_of(t.begin(), t.end(), [&](int32_t Ak) { return Ak >= 0 && Ak < count; }))
            port->m_mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
}

int32_t portREBExport(MvxRef Aself, MvxRef ArebFile) {
    auto port = portOf(Aself);
    const std::string path = resolvedPathOf(ArebFile);
    if (!port || path.empty())
        return 0;
    std::string text, why;
    {
        // Held only while the text is built; the file is written from the text without it.
        std::lock_guard guard(port->m_lock);
        if (!writeRebRecords(port->m_mesh, text, why)) {
            logMessage(kErrorLevel, "REB file \"" + path + "\" not written: " + why);
            return 0;
        }
    }
    TPartFiles parts;
    bool written = parts.open(path);
    if (written) {
        std::FILE* file = std::fopen(parts.partPath("").c_str(), "wb");
        written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose comes before written in the condition, so the file is closed even after a short
        // write; its result counts because buffered data may fail only at this point.
        written = file && std::fclose(file) == 0 && written;
        written = written && parts.commit({""});
    }
    if (!written)
        logMessage(kErrorLevel, "REB file \"" + path + "\" could not be written");
    return written ? 1 : 0;
}

} // namespace vx::morvex
