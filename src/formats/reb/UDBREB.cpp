/*
 * Reads survey cards line by line into a point table and a triangle mesh whose corners are
 * positions in that table, not point ids. A load opens its file through withFile, and for card
 * files readRecords hands each line to the handler for its record type. New points are appended
 * unsorted. sortKeeping later orders them by id and renumbers the corners already stored, so it
 * has to run with the mesh before a lookup sorts the table without it. Result codes travel back up
 * through the same calls, and what was added before a failure stays.
 */
#include "formats/reb/UDBREB.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <numeric>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "geometry/UDBFloat3d.h"
#include "resources/UFormatRegistry.h"

namespace vx {

VX_REGISTER_CLASS(TDBREBPoints, TDBAbstractSortShortString)
VX_REGISTER_CLASS(TDBREBMesh, TDBDGMMesh)
VX_REGISTER_CLASS(TDBREB, TObject)

namespace {

constexpr int32_t REB_POINT = 30;
constexpr int32_t REB_POINTS = 45;
constexpr int32_t REB_TRIANGLE = 58;
// A triangle record reaches at least to the end of its third corner field.
constexpr size_t REB_TRIANGLE_LENGTH = 50;

// Keeps a line of fewer than two characters from lending its line end, or the start of the next
// line, to the record type.
bool isLineEnd(char32_t Ach) {
    return Ach == U'\n' || Ach == U'\r';
}

// The rest of the current line as a whole record: two placeholder characters stand for the
// record type already read, so that columns count from 1 as the card layouts give them.
// Point records are measured without trailing blanks (Atrim); triangle records by what the
// line holds.
std::string recordLine(TParser& Aparser, bool Atrim) {
    std::string record = "  " + Aparser.getLine();
    // A line that is blank after its type leaves nothing but blanks: the search gives npos, npos +
    // 1 wraps to 0 and the whole record is erased. Its size 0 then fits no point layout.
    if (Atrim)
        record.erase(record.find_last_not_of(' ') + 1);
    return record;
}

// Columns Afrom..Ato (1-based, inclusive) of Arecord, trimmed; empty beyond its end.
std::string_view column(std::string_view Arecord, size_t Afrom, size_t Ato) {
    // The result is a view into Arecord, so the record has to outlive it. This test also keeps
    // substr from being given a start beyond the end, which would throw.
    if (Afrom > Arecord.size())
        return {};
    // A field that the record cuts off is read as far as it goes: columns 41 to 50 of a
    // 45-character record give the 5 characters from 41 to 45.
    return trimView(Arecord.substr(Afrom - 1, std::min(Ato, Arecord.size()) - Afrom + 1));
}

// A coordinate field. A plain whole number holds thousandths (123456 is 123.456, -50 is
// -0.050); a field with a decimal separator is taken as it stands; an empty field or one
// that is no number is invalid.
bool readCoordinate(std::string_view Afield, double& Avalue) {
    if (Afield.empty())
        return false;
    std::string_view digits = Afield;
    // The sign is set aside just for the digit test, so that "-50" still counts as a whole number;
    // the conversion below gets the full field with its sign.
    if (digits.front() == '+' || digits.front() == '-')
        digits.remove_prefix(1);
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!tryStrToFloat(Afield, Avalue))
        return false;
    // "+2500" has nothing but digits after its sign and becomes 2.5, while "2500.0" contains a
    // point and stays 2500.
    if (whole)
        Avalue /= 1000.0;
    return true;
}

// Runs the record loop over Astream: Ahandle(type, parser) reads one record after its two
// type characters; a result above 0 ends the loop. Anything raised while reading gives 13.
template <class Handle>
int32_t readRecords(TDataStreamInterface& Astream, const Handle& Ahandle) {
    try {
        TParser parser(Astream, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        while (!parser.atEnd()) {
            std::string type;
            for (int k = 0; k < 2 && !parser.atEnd() && !isLineEnd(parser.sneakChar()); ++k) {
                const char32_t ch = parser.getChar();
                // Characters beyond ASCII must not be narrowed to a byte: U+0133 would turn into
                // 0x33, the digit 3, and could forge a record type.
                type.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
            }
            const int32_t result = Ahandle(strToInt(type), parser);
            if (result > 0)
                return result;
            // Moves on from wherever the handler stopped, so a handler may return 0 without having
            // read the line, as those for other record types do.
            parser.skipLine();
        }
        return 0;
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
}

// Opens Afilename for reading and runs Aread on the stream; the stream's code when it
// cannot be opened.
template <class Read>
int32_t withFile(const std::string& Afilename, const Read& Aread) {
    // The stream lives until Aread returns, so Aread must not keep a reference to it.
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, 0);
    if (stream.error() != 0)
        return stream.error();
    return Aread(stream);
}

// The file named by a GEL line "key=value": the value up to a second "=", trimmed, in Afolder.
std::string gelFileName(const std::string& Aline, const std::filesystem::path& Afolder) {
    // "points=a.pt=x" gives a.pt inside Afolder. Without "=" the value is empty and the result is
    // the folder itself; an absolute path in the value replaces the folder, as path's operator /
    // defines.
    const size_t equals = Aline.find('=');
    std::string_view value =
        equals == std::string::npos ? std::string_view() : std::string_view(Aline).substr(equals + 1);
    value = trimView(value.substr(0, value.find('=')));
    return (Afolder / std::string(value)).string();
}

} // namespace

// --- points ------------------------------------------------------------------------------

TDBREBPoints::TDBREBPoints(int32_t Aautoinc) : TDBAbstractSortShortString(sizeof(TDBREBPointData), Aautoinc) {
    // Ordering is left to sortKeeping, which can renumber the mesh in the same step; a sort that
    // moved points on its own would leave the triangles on wrong corners.
    setManualsort(true);
    setAllowdouble(true);
}

// Stores the id as a length byte followed by its characters, cut to REB_POINT_ID_LENGTH. The new
// item goes to the end, perhaps out of order, so the table is marked for sorting.
void TDBREBPoints::add(std::string_view Aid, const TFloat3d& Apoint) {
    TDBREBPointData item{};
    const size_t length = std::min(Aid.size(), REB_POINT_ID_LENGTH);
    item.id[0] = static_cast<char>(length);
    std::memcpy(item.id + 1, Aid.data(), length);
    item.point = Apoint;
    addItem(&item);
    m_needResort = true;
}

// With 9 points held the new id is "10". Ids compare as text, so "10" sorts before "9": after a
// sort the position of a point need not equal its number, and callers should keep the returned id.
std::string TDBREBPoints::add(const TFloat3d& Apoint) {
    std::string id = int32ToStr(maxind() + 1);
    add(id, Apoint);
    return id;
}

// Sorts the points by id and moves the corners in Amesh along with them. With a null Amesh just
// the points move, which is right as long as no stored triangle depends on their old positions.
void TDBREBPoints::sortKeeping(TDBInt* Amesh) {
    // The flag makes a run of triangle records cheap: the first one after new points sorts, the
    // following ones return here.
    if (!m_needResort)
        return;
    m_needResort = false;
    const int32_t count = maxind();
    auto* items = static_cast<TDBREBPointData*>(getDataPtr());
    const auto less = [](const TDBREBPointData& Aa, const TDBREBPointData& Ab) {
        return shortStringView(Aa.id) < shortStringView(Ab.id);
    };
    // Points that arrived in order keep their positions, so the mesh needs no change either.
    if (std::is_sorted(items, items + count, less))
        return;
    // Indices are sorted instead of the items, because the old place of each point is needed to
    // renumber the mesh. The stable sort leaves points of equal id in their order of arrival.
    std::vector<int32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t Aa, int32_t Ab) { return less(items[Aa], items[Ab]); });
    std::vector<TDBREBPointData> sorted(count);
    std::vector<int32_t> position(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i) {
        sorted[i] = items[order[i]];
        // Inverts the order into a table from old to new position, both counted from 1. Ids "7",
        // "3", "5" give order {1, 2, 0}, hence position[2] = 1, position[3] = 2 and position[1] =
        // 3: a corner stored as 1 becomes 3.
        position[order[i] + 1] = i + 1;
    }
    std::copy(sorted.begin(), sorted.end(), items);
    // Each corner is looked up once, by its old position. Entries that are no valid point position
    // are left as they are, which also keeps the access within the position table.
    for (int32_t i = 1; Amesh && i <= Amesh->maxind(); ++i)
        if (checkIndex(Amesh->getItemData(i)))
            Amesh->setItemData(i, position[Amesh->getItemData(i)]);
}

// A lookup needs sorted points, so a pending sort is done here despite const. No mesh is known at
// this place: whoever holds triangles on this table must call sortKeeping with the mesh first. The
// key is cut just as add cuts ids, so a long id finds its stored form.
int32_t TDBREBPoints::searchIndex(std::string_view Akey) const {
    const_cast<TDBREBPoints*>(this)->sortKeeping(nullptr);
    return TDBAbstractSortShortString::searchIndex(Akey.substr(0, REB_POINT_ID_LENGTH));
}

int32_t TDBREBPoints::searchIndexMode(std::string_view Akey, uint16_t Amode) const {
    const_cast<TDBREBPoints*>(this)->sortKeeping(nullptr);
    return TDBAbstractSortShortString::searchIndexMode(Akey.substr(0, REB_POINT_ID_LENGTH), Amode);
}

// Null when the id is absent. The pointer leads into the table, so it should not be held across a
// later add or sort.
const TFloat3d* TDBREBPoints::getItemPointId(std::string_view Aid) const {
    const int32_t ind = searchIndex(Aid);
    return checkIndex(ind) ? getItemPoint(ind) : nullptr;
}

// The first point sets both corners, so the initial zeros do not stretch the box: a single point
// at x = 5 gives 5 to 5, not 0 to 5. An empty table gives zeros.
void TDBREBPoints::getExtends(TFloat3d& min, TFloat3d& max) const {
    min.zero();
    max.zero();
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat3d& p = *getItemPoint(i);
        for (int k = 0; k < 3; ++k) {
            min.ind[k] = i == 1 ? p.ind[k] : std::min(min.ind[k], p.ind[k]);
            max.ind[k] = i == 1 ? p.ind[k] : std::max(max.ind[k], p.ind[k]);
        }
    }
}

namespace {

// Adds the point of one record's fields; false when a coordinate is invalid.
bool addRecordPoint(TDBREBPoints& Apoints, std::string_view Aid, std::string_view Aa, std::string_view Ab,
                    std::string_view Ac, bool Axy) {
    // All three fields are read before anything is added, so an invalid one leaves no partial
    // point behind. Axy tells whether the first plan field is x (true) or y (false).
    double a = 0, b = 0, c = 0;
    if (!readCoordinate(Aa, a) || !readCoordinate(Ab, b) || !readCoordinate(Ac, c))
        return false;
    Apoints.add(Aid, Axy ? a : b, Axy ? b : a, c);
    return true;
}

} // namespace

int32_t TDBREBPoints::loadD30Line(TParser& Aparser, bool Axy) {
    // A record of another length than 80 is passed over with result 0 and the load goes on,
    // whereas an unreadable coordinate in one of full length ends it.
    const std::string record = recordLine(Aparser, true);
    if (record.size() != 80)
        return 0;
    return addRecordPoint(*this, column(record, 3, 20), column(record, 51, 60), column(record, 61, 70),
                          column(record, 71, 80), Axy)
               ? 0
               : RESULT_BAD_FORM;
}

int32_t TDBREBPoints::loadD45Line(TParser& Aparser, bool Axy) {
    const std::string record = recordLine(Aparser, true);
    // Field columns of the record lengths: number, two plan coordinates and height, for
    // the first point and, where the layout has one, the second.
    struct TLayout {
        size_t columns[8][2];
        bool second;
    };
    static const TLayout short40{{{3, 9}, {11, 20}, {21, 30}, {31, 40}}, false};
    static const TLayout long80{
        {{3, 9}, {11, 20}, {21, 30}, {31, 40}, {43, 49}, {51, 60}, {61, 70}, {71, 80}}, true};
    static const TLayout short41{{{3, 9}, {10, 21}, {22, 31}, {32, 41}}, false};
    static const TLayout long82{
        {{3, 9}, {10, 21}, {22, 31}, {32, 41}, {44, 50}, {51, 62}, {63, 72}, {73, 82}}, true};
    // The length alone picks the layout, measured after trailing blanks are gone. An 80-column
    // card whose second half is blank therefore shrinks to 40 when its first height ends in column
    // 40, and is read as short40, which has the same columns.
    const TLayout* layout = record.size() == 40   ? &short40
                            : record.size() == 80 ? &long80
                            : record.size() == 41 ? &short41
                            : record.size() == 82 ? &long82
                                                  : nullptr;
    if (!layout)
        return 0;
    // In the 82-column layout the second half carries its own record type in columns 42 and 43,
    // and is read as a point when that is 45. The 80-column layout has no such check.
    const bool second = layout->second && (layout != &long82 || record.substr(41, 2) == "45");
    int32_t result = 0;
    // An invalid first point does not keep the second from being added, but the record still
    // reports the failure. For p = 1 and Ak = 3 the index is 7, the height in columns 71 to 80 of
    // long80.
    for (int p = 0; p < (second ? 2 : 1); ++p) {
        const auto field = [&](int Ak) {
            const auto& range = layout->columns[4 * p + Ak];
            return column(record, range[0], range[1]);
        };
        if (!addRecordPoint(*this, field(0), field(1), field(2), field(3), Axy))
            result = RESULT_BAD_FORM;
    }
    return result;
}

int32_t TDBREBPoints::loadD45(TDataStreamInterface& Astream, bool Axy) {
    return readRecords(Astream, [&](int32_t Atype, TParser& Aparser) {
        return Atype == REB_POINTS ? loadD45Line(Aparser, Axy) : 0;
    });
}

int32_t TDBREBPoints::loadD45(const std::string& Afilename, bool Axy) {
    return withFile(Afilename, [&](TDataStreamInterface& Astream) { return loadD45(Astream, Axy); });
}

int32_t TDBREBPoints::loadPT(const std::string& Afilename, bool Axy) {
    return withFile(Afilename, [&](TDataStreamInterface& Astream) {
        try {
            TParser parser(Astream, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
            // Two heading lines come before the points. The lines after them are free-form: a
            // number, two plan coordinates and a height.
            parser.skipLine();
            parser.skipLine();
            while (!parser.atEnd()) {
                parser.skipSpace();
                const int32_t number = parser.getInt();
                // Lines without a positive number are passed over. Coordinates are taken as
                // written, without the thousandths rule of the card fields.
                if (number > 0) {
                    const double a = parser.getFloat();
                    const double b = parser.getFloat();
                    const double c = parser.getFloat();
                    // The id is the number turned back into text, so triangle records have to name
                    // the point in that same plain form to find it.
                    add(int32ToStr(number), Axy ? a : b, Axy ? b : a, c);
                }
                parser.skipLine();
            }
            return 0;
        } catch (const std::exception&) {
            return RESULT_BAD_FORM;
        }
    });
}

// --- triangles ---------------------------------------------------------------------------

int32_t TDBREBMesh::loadD58Line(TParser& Aparser, TDBREBPoints& Apoints) {
    // Trailing blanks count towards the required length here, unlike in point records. A record
    // that is too short ends the load.
    const std::string record = recordLine(Aparser, false);
    if (record.size() < REB_TRIANGLE_LENGTH)
        return RESULT_BAD_FORM;
    const std::string_view corners[3] = {column(record, 21, 30), column(record, 31, 40),
                                         column(record, 41, 50)};
    // Positions are taken in the sorted table; sorting moves those already stored along.
    Apoints.sortKeeping(this);
    int32_t positions[3];
    // All corners are resolved before the triangle is added, so a failure stores none of it. A
    // point must have been read before the first triangle that names it.
    for (int k = 0; k < 3; ++k) {
        // searchIndex would cut a longer id and might then hit a different point, so such an id is
        // refused instead.
        if (corners[k].size() > REB_POINT_ID_LENGTH)
            return RESULT_BAD_FORM;
        positions[k] = Apoints.searchIndex(corners[k]);
        if (!Apoints.checkIndex(positions[k]))
            return RESULT_BAD_FORM;
    }
    add(positions[0], positions[1], positions[2]);
    return 0;
}

int32_t TDBREBMesh::loadD58(TDataStreamInterface& Astream, TDBREBPoints& Apoints) {
    return readRecords(Astream, [&](int32_t Atype, TParser& Aparser) {
        return Atype == REB_TRIANGLE ? loadD58Line(Aparser, Apoints) : 0;
    });
}

int32_t TDBREBMesh::loadD58(const std::string& Afilename, TDBREBPoints& Apoints) {
    return withFile(Afilename, [&](TDataStreamInterface& Astream) { return loadD58(Astream, Apoints); });
}

// --- REB and GEL files -------------------------------------------------------------------

TDBREB::TDBREB()
    : m_points(std::make_unique<TDBREBPoints>(65536)), m_mesh(std::make_unique<TDBREBMesh>(65536)) {}

TDBREB::~TDBREB() = default;

// Points and triangles are emptied together, since corner positions mean nothing without the table
// they refer to.
void TDBREB::reset() {
    m_points->reset();
    m_mesh->reset();
    m_filename.clear();
}

int32_t TDBREB::loadREB(TDataStreamInterface& Astream, bool Axy) {
    // The result is held until the sort below has run, so that after a failure too the triangles
    // read so far agree with the points.
    const int32_t result = readRecords(Astream, [&](int32_t Atype, TParser& Aparser) {
        switch (Atype) {
        case REB_POINT:
            return m_points->loadD30Line(Aparser, Axy);
        case REB_POINTS:
            return m_points->loadD45Line(Aparser, Axy);
        case REB_TRIANGLE:
            return m_mesh->loadD58Line(Aparser, *m_points);
        default:
            return 0;
        }
    });
    // Points that followed the last triangle: sorted in now, the triangles kept on their points.
    m_points->sortKeeping(m_mesh.get());
    return result;
}

int32_t TDBREB::loadREB(const std::string& Afilename, bool Axy) {
    // Set before the file is opened, so the name remains available when the load fails.
    m_filename = Afilename;
    return withFile(Afilename, [&](TDataStreamInterface& Astream) { return loadREB(Astream, Axy); });
}

int32_t TDBREB::loadD45D58(const std::string& AfilenameD45, const std::string& AfilenameD58, bool Axy) {
    // The points are appended to those already held, which can shift the corners of earlier
    // triangles; hence the sort with the mesh before the result is looked at. Triangles are read
    // only if the points loaded without error.
    const int32_t result = m_points->loadD45(AfilenameD45, Axy);
    m_points->sortKeeping(m_mesh.get());
    return result != 0 ? result : m_mesh->loadD58(AfilenameD58, *m_points);
}

int32_t TDBREB::loadGEL(const std::string& Afilename, bool Axy) {
    m_filename = Afilename;
    std::string pointFile;
    std::string triangleFile;
    const int32_t named = withFile(Afilename, [&](TDataStreamInterface& Astream) {
        try {
            TParser parser(Astream, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
            const std::filesystem::path folder = std::filesystem::path(Afilename).parent_path();
            for (;;) {
                if (parser.atEnd())
                    return RESULT_BAD_FORM;
                // The heading has to match exactly, including case and blanks. The two lines after
                // it name the point file and then the triangle file, both relative to the folder
                // of the GEL file.
                const bool block = parser.getLine() == "[DA58]";
                parser.skipLine();
                if (block)
                    break;
            }
            pointFile = gelFileName(parser.getLine(), folder);
            parser.skipLine();
            triangleFile = gelFileName(parser.getLine(), folder);
            return 0;
        } catch (const std::exception&) {
            return RESULT_BAD_FORM;
        }
    });
    if (named != 0)
        return named;
    const int32_t result = m_points->loadPT(pointFile, Axy);
    m_points->sortKeeping(m_mesh.get());
    return result != 0 ? result : m_mesh->loadD58(triangleFile, *m_points);
}

int32_t TDBREB::load(const std::string& Afilename, std::unique_ptr<TDBREB>& reb, bool Axy) {
    const std::optional<TFormatReader> reader =
        TFormatRegistry::instance().find(Afilename, TFormatKind::surveyData);
    // A null reb tells the caller that no reader fits the file name. Once a reader is found, reb
    // is set even if reading fails and then holds what was read up to that point.
    if (!reader) {
        reb.reset();
        return RESULT_BAD_FORM;
    }
    reb = std::make_unique<TDBREB>();
    return std::get<TSurveyDataReader>(reader->read)(*reb, Afilename, Axy);
}

// --- survey cards in the format registry ---------------------------------------------------------

namespace {

int32_t loadSurveyPoints(const std::string& Afilename, bool Axy, TDBFloat3d& points) {
    std::unique_ptr<TDBREB> reb;
    const int32_t result = TDBREB::load(Afilename, reb, Axy);
    // Without a data set there is nothing to copy. After a failed read the points gathered so far
    // are still handed over, along with the error code; their ids and the triangles are dropped.
    if (!reb)
        return result;
    points.checkIncDimension(reb->getPoints().maxind());
    for (int32_t i = 1; i <= reb->getPoints().maxind(); ++i)
        points.add(*reb->getPoints().getItemPoint(i));
    return result;
}

} // namespace

// The readers of whole survey data sets, which TDBREB::load chooses by the whole extension.
VX_REGISTER_FORMAT(rebData, {"REB", "*.reb", TFormatKind::surveyData, nullptr,
                             TSurveyDataReader([](TDBREB& Areb, const std::string& Afilename, bool Axy) {
                                 return Areb.loadREB(Afilename, Axy);
                             })})
VX_REGISTER_FORMAT(gelData, {"GEL", "*.gel", TFormatKind::surveyData, nullptr,
                             TSurveyDataReader([](TDBREB& Areb, const std::string& Afilename, bool Axy) {
                                 return Areb.loadGEL(Afilename, Axy);
                             })})
VX_REGISTER_FORMAT(rebPoints,
                   {"REB", "*.reb;*.gel;*.d45", TFormatKind::heightPoints, nullptr, loadSurveyPoints, 20})

} // namespace vx
