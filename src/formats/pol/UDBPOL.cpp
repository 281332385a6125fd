#include "formats/pol/UDBPOL.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/UDataStream.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "formats/UFormatsLoaders.h"
#include "formats/outlines/UImportOutline2d.h"
#include "formats/outlines/UImportOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygon.h"
#include "resources/UFormatRegistry.h"

namespace vx {

VX_REGISTER_CLASS(TDBPOLPointsMap, TDBAbstractSortShortString)
VX_REGISTER_CLASS(TDBPOLPoints, TDBPolygonPoints3dAbstract)
VX_REGISTER_CLASS(TDBPOL, TDBPolygons)

namespace {

// Fixed columns of a point line (1-based, inclusive).
struct TColumns {
    size_t from, to;
};
constexpr TColumns COL_NAME{1, 16};
constexpr TColumns COL_CODE{18, 21};
constexpr TColumns COL_X{44, 55};
constexpr TColumns COL_Y{57, 68};
constexpr TColumns COL_Z{70, 81};

// Byte offset of character Achars (counted from 0) in the UTF-8 text, or its size when
// the text is shorter.
size_t charOffset(std::string_view Atext, size_t Achars) {
    size_t pos = 0;
    for (size_t n = 0; n < Achars && pos < Atext.size(); ++n) {
        ++pos;
        while (pos < Atext.size() && (static_cast<uint8_t>(Atext[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

// The characters of the columns, trimmed; empty when the line ends before them. Columns
// count characters, so a name with umlauts does not shift the numbers behind it.
std::string_view field(std::string_view Aline, const TColumns& Acolumns) {
    const size_t from = charOffset(Aline, Acolumns.from - 1);
    const size_t to = charOffset(Aline, Acolumns.to);
    return trimView(Aline.substr(from, to - from));
}

// One line of text and exactly one line end after it (CR LF, LF or CR alone), so an empty
// line is seen as one whatever the line ends are. False at the end of the input.
bool readLine(TParser& Aparser, std::string& Aline) {
    if (Aparser.atEnd())
        return false;
    Aline = Aparser.getLine();
    if (Aparser.sneakChar() == U'\r')
        Aparser.skipChar();
    if (Aparser.sneakChar() == U'\n' && !Aparser.atEnd())
        Aparser.skipChar();
    return true;
}

bool isLeadingLine(std::string_view Aline) {
    return trimView(Aline).empty() || Aline.front() == '#' || Aline.front() == '*' || Aline.front() == '|';
}

} // namespace

// --- TDBPOLPointsMap -------------------------------------------------------------------------

TDBPOLPointsMap::TDBPOLPointsMap(int32_t Aautoinc)
    : TDBAbstractSortShortString(sizeof(TDBPOLPointsMapData), Aautoinc) {
    setAllowdouble(true);
}

void TDBPOLPointsMap::add(const TDBPOLPointsName& Aname, int32_t Aid) {
    TDBPOLPointsMapData item{};
    item.name = Aname;
    item.id = Aid;
    addItem(&item);
}

int32_t TDBPOLPointsMap::get(const TDBPOLPointsName& Aname) const {
    const int32_t ind = searchIndexMode(shortStringView(&Aname), SEARCH_MODE_FIRST_EQUAL);
    if (!checkIndex(ind) || keyAt(ind) != shortStringView(&Aname))
        return 0;
    return getItemData(ind)->id;
}

std::string TDBPOLPointsMap::DBPOLPointsNameToString(const TDBPOLPointsName& Aname) {
    return std::string(shortStringView(&Aname));
}

TDBPOLPointsName TDBPOLPointsMap::stringToDBPOLPointsName(std::string_view Astring) {
    TDBPOLPointsName name{};
    const size_t length = charOffset(Astring, POL_NAME_LENGTH);
    name.length = static_cast<uint8_t>(length);
    std::memcpy(name.text, Astring.data(), length);
    return name;
}

// --- TDBPOLPoints ----------------------------------------------------------------------------

TDBPOLPoints::TDBPOLPoints(int32_t Aautoinc)
    : TDBPolygonPoints3dAbstract(sizeof(TDBPOLPointsData), Aautoinc),
      m_map(std::make_unique<TDBPOLPointsMap>()) {}

TDBPOLPoints::~TDBPOLPoints() = default;

void TDBPOLPoints::reset() {
    TDBPolygonPoints3dAbstract::reset();
    m_map->reset();
}

void TDBPOLPoints::clear() {
    TDBPolygonPoints3dAbstract::clear();
    m_map->clear();
}

int32_t TDBPOLPoints::add(const TDBPOLPointsName& Aname, const TFloat3d& Avertex, int32_t Acode,
                          int32_t Aflag) {
    if (Aname.length > 0) {
        if (const int32_t id = m_map->get(Aname); id != 0)
            return id;
    }
    ++m_lastid;
    TDBPOLPointsData data{m_lastid, Acode, Avertex, Aflag, 0};
    addItem(&data);
    if (Aname.length > 0)
        m_map->add(Aname, m_lastid);
    return m_lastid;
}

int32_t TDBPOLPoints::add(const TFloat3d& Avertex, int32_t Aflag) {
    return add(TDBPOLPointsName{}, Avertex, 0, Aflag);
}

// --- TDBPOL ----------------------------------------------------------------------------------

TDBPOL::TDBPOL() : TDBPolygons(std::make_unique<TDBPOLPoints>(), true) {
    m_polpoints = static_cast<TDBPOLPoints*>(points());
}

int32_t TDBPOL::load(const std::string& Afilename) {
    m_filename = Afilename;
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    bool cut = false;
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        parser.evalCardVersion();
        parser.evalCardHeader();
        std::string line;
        bool more = readLine(parser, line);
        while (more && isLeadingLine(line))
            more = readLine(parser, line);
        while (more) {
            // line is a polygon header.
            auto polygon = std::make_unique<TDBPolygon3d>(m_polpoints, false);
            polygon->setCode(strToInt(trimView(std::string_view(line).substr(0, line.find(',')))));
            while ((more = readLine(parser, line)) && !trimView(line).empty()) {
                // Every line ends with a line end: a point line that ends the file without one
                // was cut off there, and the polygons behind it are lost.
                if (parser.atEnd())
                    cut = true;
                const TFloat3d vertex =
                    makeFloat3d(strToFloat(field(line, COL_X)), strToFloat(field(line, COL_Y)),
                                strToFloat(field(line, COL_Z)));
                const TDBPOLPointsName name = TDBPOLPointsMap::stringToDBPOLPointsName(field(line, COL_NAME));
                polygon->add(m_polpoints->add(name, vertex, strToInt(field(line, COL_CODE)), 0));
            }
            if (polygon->count() > 0)
                add(polygon.release());
            if (more)
                more = readLine(parser, line);
        }
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
    return file.error() != 0 ? file.error() : cut ? RESULT_READ_SHORT : RESULT_OK;
}

// --- POL cards in the format registry ------------------------------------------------------------
// Their points are read by the geometry's own card reader under the same format name.

namespace {

int32_t readPOL3d(const std::string& Afilename, bool, TDBOutline3dAbstract& outline) {
    TDBPOL pol;
    const int32_t result = pol.load(Afilename);
    return result != 0 ? result : importOutline3dPOL(pol, outline);
}

int32_t readPOL2d(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    TDBPOL pol;
    const int32_t result = pol.load(Afilename);
    return result != 0 ? result : importOutline2dPOL(pol, outline);
}

// Each polygon of the file as an outline of its own.
int32_t loadPOLOutlines(const std::string& Afilename, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines) {
    TDBPOL pol;
    const int32_t result = pol.load(Afilename);
    for (int32_t k = 1; k <= pol.maxind(); ++k) {
        std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aoptions.outlineClass);
        if (!outline)
            return RESULT_BAD_FORM;
        outline->copyFrom(*pol.getPolygon(k));
        outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
    }
    return result;
}

} // namespace

VX_REGISTER_FORMAT(polOutline2d, {"POL card", "*.pol", TFormatKind::outline2d, nullptr, readPOL2d})
VX_REGISTER_FORMAT(polOutline3d, {"POL card", "*.pol", TFormatKind::outline3d, nullptr, single3d(readPOL3d)})
VX_REGISTER_FORMAT(polOutlines2d, {"POL card", "*.pol", TFormatKind::outlines2d, nullptr, loadPOLOutlines})
VX_REGISTER_FORMAT(polOutlines3d, {"POL card", "*.pol", TFormatKind::outlines3d, nullptr, loadPOLOutlines})

} // namespace vx
