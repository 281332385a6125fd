/*
 * Shifts geographic coordinates between two datums by interpolating in grids of node shifts, and
 * reads and writes those grids as text and as a binary stream. A table fetches its grids through a
 * shared loader hook, at the latest on its first transformation, then asks each sub-grid
 * containing the point in table order until one answers. Both loading paths end in
 * updateDimensions, which sets the node counts that interpolation depends on. The table's
 * interface counts longitude positive east and the sub-grids positive west; shift does the
 * conversion.
 */
#include "geodesy/transform/UNTv2.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TDBNTv2Grid, TObject)
VX_REGISTER_CLASS(TNTv2, TObject)

namespace {
// Written ahead of the node count as part of the stream layout; loadFromStream reads it and makes
// no use of it.
constexpr int32_t VALUES_GROWTH = 64;
// Degrees; 1e-6 is roughly 0.1 m on the ground in latitude.
constexpr double CONVERGED = 1e-6;
// A longer source is not offered to the loader and is reported as missing.
constexpr size_t MAX_RESOURCE_ID = 128;
// Grid longitudes may run past 180° west; no grid spans more than a turn either way.
constexpr double MAX_LONGITUDE = 360;
// Datum shifts are seconds of arc; a node shift of a whole degree is damage, not data.
constexpr double MAX_SHIFT = 1;

// A function-local static is built on first call, so the hook can be set during static
// initialisation of other units too.
TNTv2::TResourceLoader& resourceLoader() {
    static TNTv2::TResourceLoader loader;
    return loader;
}

// The header line at the parser, then on to the start of the next line.
std::string readLine(TParser& Aparser) {
    std::string line = Aparser.getLine();
    Aparser.skipLine();
    return line;
}

// A keyed line: false when it does not begin with Akey; Avalue is the trimmed rest.
bool readKey(TParser& Aparser, std::string_view Akey, std::string& Avalue) {
    // The line is consumed even when the key does not match, so a caller that carries on stays in
    // step with the header.
    const std::string line = readLine(Aparser);
    if (line.compare(0, Akey.size(), Akey) != 0)
        return false;
    Avalue = std::string(trimView(std::string_view(line).substr(Akey.size())));
    return true;
}

// Converts seconds of arc to degrees, for example 180000.0 to 50. Adegrees keeps its old value
// when the key is missing.
bool readSeconds(TParser& Aparser, std::string_view Akey, double& Adegrees) {
    std::string value;
    if (!readKey(Aparser, Akey, value))
        return false;
    Adegrees = strToFloat(value) / 3600;
    return true;
}
} // namespace

// --- one sub-grid ----------------------------------------------------------------------

bool TDBNTv2Grid::updateDimensions() {
    // Zero counts mark the grid as unusable: calculate refuses it until every check below has
    // passed.
    m_ncol = m_nrow = 0;
    // The conditions are phrased positively and then negated so that a not-a-number limit or
    // spacing, which fails every comparison, is refused as well.
    if (!(m_incb > 0 && m_incl > 0 && m_maxb >= m_minb && m_maxl >= m_minl))
        return false;
    if (!(-90 <= m_minb && m_maxb <= 90 && -MAX_LONGITUDE <= m_minl && m_maxl <= MAX_LONGITUDE))
        return false;
    // Nodes sit on both limits, hence one more than the number of steps; adding 0.5 absorbs
    // rounding in the division. Limits -10 and -8 with spacing 1 give trunc(2.5) + 1 = 3 columns.
    // The counts stay doubles until checked, so absurd limits cannot overflow an integer.
    const double cols = std::trunc((m_maxl - m_minl) / m_incl + 0.5) + 1;
    const double rows = std::trunc((m_maxb - m_minb) / m_incb + 0.5) + 1;
    if (cols * rows != static_cast<double>(m_values.size()))
        return false;
    // A node that is not a plausible shift would carry points off the grid or to no place.
    for (const TFloat2d& v : m_values)
        if (!(std::fabs(v.x) < MAX_SHIFT && std::fabs(v.y) < MAX_SHIFT))
            return false;
    m_ncol = static_cast<int32_t>(cols);
    m_nrow = static_cast<int32_t>(rows);
    return true;
}

bool TDBNTv2Grid::calculate(double Ab, double Al, double& bb, double& ll) const {
    // Only points on the grid are interpolated: anything else (also not-a-number) would
    // make node numbers outside the node list.
    if (!isIn(Ab, Al) || m_ncol == 0)
        return false;
    // Position in units of nodes, counted from the south-eastern corner. With limits 50 and -10
    // and spacing 1, the point 50.5, -9.5 gives 0.5 for both, so c = r = 0 and each of the four
    // weights is 0.25.
    const double fx = (Al - m_minl) / m_incl;
    const double fy = (Ab - m_minb) / m_incb;
    // The whole part is the node to the east; min keeps it on the last column when the point lies
    // on the western limit. The isIn test above must come first, since converting an out-of-range
    // double to an integer is undefined.
    const int32_t c = std::min(static_cast<int32_t>(fx), m_ncol - 1);
    const int32_t r = std::min(static_cast<int32_t>(fy), m_nrow - 1);
    const double x = fx - c, y = fy - r;
    const int32_t i00 = r * m_ncol + c;
    int32_t i01 = i00 + 1, i10 = i00 + m_ncol, i11 = i10 + 1;
    // On the western and northern limits the missing neighbours are the edge nodes.
    if (c >= m_ncol - 1)
        i01 = i11 = i00;
    // i11 copies i01 after the column step has adjusted it, so at the north-western corner all
    // four indices name the same last node.
    if (r >= m_nrow - 1) {
        i10 = i00;
        i11 = i01;
    }
    const TFloat2d* v = m_values.data();
    // The weights add up to 1, so a grid of equal shifts moves every point by exactly that shift,
    // up to rounding.
    const double w00 = (1 - x) * (1 - y), w01 = x * (1 - y), w10 = (1 - x) * y, w11 = x * y;
    bb = Ab + w00 * v[i00].x + w01 * v[i01].x + w10 * v[i10].x + w11 * v[i11].x;
    ll = Al + w00 * v[i00].y + w01 * v[i01].y + w10 * v[i10].y + w11 * v[i11].y;
    return true;
}

// Each round evaluates the shift at the current guess and subtracts it from the target, which
// converges quickly because shifts change little between nodes. bb and ll are written before the
// final test, so they mean nothing when the result is false.
bool TDBNTv2Grid::inverseCalculate(double Ab, double Al, double& bb, double& ll) const {
    // Iterates are held on the grid, where the shifts are known: a point near the limits
    // may step just outside on the way, and one whose inverse lies off the grid then fails
    // to settle instead of reading nodes that do not exist.
    double b = Ab, l = Al, b1 = 0, l1 = 0;
    for (int i = 0; i <= 4; ++i) {
        if (i > 0) {
            b = std::clamp(Ab - (b1 - b), m_minb, m_maxb);
            l = std::clamp(Al - (l1 - l), m_minl, m_maxl);
        }
        // Can fail in the first round, when the target itself is off the grid; later guesses are
        // clamped onto it.
        if (!calculate(b, l, b1, l1))
            return false;
    }
    // This last step is deliberately not clamped. A target at latitude 50.95 with a shift of -0.9
    // wants 51.85; on a grid ending at 51 the guess stays at 51, the difference is 0.85 and the
    // answer is false.
    bb = Ab - (b1 - b);
    ll = Al - (l1 - l);
    return std::fabs(bb - b) < CONVERGED && std::fabs(ll - l) < CONVERGED;
}

// Expects the parser at the SUB_NAME line and a fresh grid, because nodes are appended to
// m_values. On success the parser stands behind the last node line, ready for the next sub-grid.
int32_t TDBNTv2Grid::loadASCII(TParser& Aparser) {
    try {
        std::string value;
        if (!readKey(Aparser, "SUB_NAME", m_name))
            return RESULT_BAD_FORM;
        for (int i = 0; i < 3; ++i) // parent, created, updated
            readLine(Aparser);
        bool ok = readSeconds(Aparser, "S_LAT", m_minb);
        ok = readSeconds(Aparser, "N_LAT", m_maxb) && ok;
        ok = readSeconds(Aparser, "E_LONG", m_minl) && ok;
        ok = readSeconds(Aparser, "W_LONG", m_maxl) && ok;
        ok = readSeconds(Aparser, "LAT_INC", m_incb) && ok;
        ok = readSeconds(Aparser, "LONG_INC", m_incl) && ok;
        int32_t count = 0;
        if (readKey(Aparser, "GS_COUNT", value))
            count = strToInt(value);
        else
            ok = false;
        // Near-zero spacing has to go before the divisions below. Negative spacing gets past this
        // test and is refused by updateDimensions. Four nodes are the smallest grid with two rows
        // and two columns.
        if (!ok || std::fabs(m_incb) < 1e-8 || std::fabs(m_incl) < 1e-8 || count < 4)
            return RESULT_BAD_FORM;
        // The count must match the limits before anything is reserved for it.
        const double cols = std::trunc((m_maxl - m_minl) / m_incl + 0.5) + 1;
        const double rows = std::trunc((m_maxb - m_minb) / m_incb + 0.5) + 1;
        if (cols * rows != count)
            return RESULT_BAD_FORM;
        m_values.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            // A file cut short must not leave zero shifts in the grid.
            if (Aparser.atEnd())
                return RESULT_BAD_FORM;
            // The first two numbers of a line are the latitude and longitude shift in seconds of
            // arc; skipLine drops whatever follows them.
            Aparser.skipSpace();
            const double db = Aparser.getFloat();
            Aparser.skipSpace();
            const double dl = Aparser.getFloat();
            Aparser.skipLine();
            m_values.push_back(makeFloat2d(db / 3600, dl / 3600));
        }
        // Limits and node values are judged here, once all nodes are present.
        return updateDimensions() ? 0 : RESULT_BAD_FORM;
    } catch (const std::exception&) {
        // Exceptions from parsing or from reserving memory end as the same format error.
        return RESULT_BAD_FORM;
    }
}

// The order of the fields is the stored format and must match loadFromStream. Nothing is validated
// on writing.
void TDBNTv2Grid::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_name);
    for (double value : {m_minb, m_minl, m_maxb, m_maxl, m_incb, m_incl})
        Astream.writeFloat(value);
    Astream.writeInt(VALUES_GROWTH);
    Astream.writeInt(static_cast<int32_t>(m_values.size()));
    for (const TFloat2d& v : m_values) {
        Astream.writeDouble(v.x);
        Astream.writeDouble(v.y);
    }
}

bool TDBNTv2Grid::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readWideStr(m_name);
    for (double* value : {&m_minb, &m_minl, &m_maxb, &m_maxl, &m_incb, &m_incl})
        Astream.readFloat(*value);
    int32_t growth = 0, count = 0;
    Astream.readInt(growth);
    Astream.readInt(count);
    // A node takes two doubles, 16 bytes, so a count the rest of the stream cannot hold is refused
    // before memory is allocated for it.
    if (Astream.error() != 0 || count < 0 || count > Astream.getRemaining() / 16) {
        Astream.setError(RESULT_READ_SHORT);
        return false;
    }
    m_values.resize(static_cast<size_t>(count));
    for (TFloat2d& v : m_values) {
        Astream.readDouble(v.x);
        Astream.readDouble(v.y);
    }
    if (Astream.error() != 0 || !updateDimensions()) {
        Astream.setError(RESULT_READ_SHORT);
        return false;
    }
    return true;
}

// --- the table -------------------------------------------------------------------------

TNTv2::TNTv2(bool Ainverse) : m_id(newGuid()), m_inverse(Ainverse) {}

TNTv2::~TNTv2() = default;

// The hook is shared by all tables; one that has already tried to load does not ask the new loader
// by itself.
void TNTv2::setResourceLoader(TResourceLoader Aloader) {
    resourceLoader() = std::move(Aloader);
}

// For the name "DHDN ETRS89" this is DHDN, or ETRS89 when the table is used inversely.
std::string TNTv2::getDatumFrom() const {
    return getToken(m_name, m_inverse ? 1 : 0, ' ');
}

std::string TNTv2::getDatumTo() const {
    return getToken(m_name, m_inverse ? 0 : 1, ' ');
}

void TNTv2::loadOnce() {
    if (m_loaded)
        return;
    // Set before the attempt, so a missing table is logged once and not looked up again at every
    // point.
    m_loaded = true;
    std::unique_ptr<TDataStreamInterface> stream;
    if (m_source.size() <= MAX_RESOURCE_ID && resourceLoader())
        stream = resourceLoader()(m_source);
    if (stream) {
        loadFromStream(*stream);
        return;
    }
    if (TProcessLogInterface* log = TGeoKoordsServer::getProcessLog())
        log->addError(resourceText(TEXT_NTV2_MISSING, {m_source}));
}

// A sub-grid that contains the point but finds no inverse does not end the search. ll is set on
// success alone, while bb may already have been changed when the result is false.
bool TNTv2::shift(double Ab, double Al, bool Ainverse, double& bb, double& ll) {
    loadOnce();
    const double l = -Al;
    for (const auto& grid : m_grids) {
        if (!grid->isIn(Ab, l))
            continue;
        double lw = 0;
        if (Ainverse ? grid->inverseCalculate(Ab, l, bb, lw) : grid->calculate(Ab, l, bb, lw)) {
            ll = -lw;
            return true;
        }
    }
    return false;
}

bool TNTv2::transform(double Ab, double Al, double& bb, double& ll) {
    return shift(Ab, Al, m_inverse, bb, ll);
}

bool TNTv2::inverseTransform(double Ab, double Al, double& bb, double& ll) {
    // Negating the flag makes an inverse table interpolate directly here and iterate in transform.
    return shift(Ab, Al, !m_inverse, bb, ll);
}

void TNTv2::loadFromResource(const std::string& AresId) {
    m_source = AresId;
    // Without this loadOnce would return at once for a table that was loaded before.
    m_loaded = false;
    loadOnce();
}

void TNTv2::load(const TXMLTag& Axmltag) {
    // Without an id in the tag the table keeps the one it was constructed with.
    if (Axmltag.hasParam("id"))
        m_id = Axmltag.getParamGuid("id");
    m_inverse = Axmltag.getParamBool("inverse", false);
    loadFromResource(Axmltag.getParam("source"));
}

void TNTv2::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParam("source", m_source);
    // Written only when set; load takes a missing parameter as false.
    if (m_inverse)
        Axmltag.setParamBool("inverse", true);
}

// Header lines are recognised by position, so a missing key spoils the result but not the line
// count. Sub-grids are then read one after the other until the first faulty one.
int32_t TNTv2::loadFromASCII(const std::string& Afilename) {
    int32_t result = 0;
    std::string from, to;
    try {
        TParser parser(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        std::string value, count;
        readLine(parser); // NUM_OREC
        readLine(parser); // NUM_SREC
        bool ok = readKey(parser, "NUM_FILE", count);
        readLine(parser); // GS_TYPE
        readLine(parser); // VERSION
        ok = readKey(parser, "SYSTEM_F", from) && ok;
        ok = readKey(parser, "SYSTEM_T", to) && ok;
        for (int i = 0; i < 4; ++i) // ellipsoid axes of both systems
            readLine(parser);
        if (!ok)
            result = RESULT_BAD_FORM;
        const int32_t grids = ok ? strToInt(count) : 0;
        for (int32_t i = 0; i < grids && result == 0; ++i) {
            auto grid = std::make_unique<TDBNTv2Grid>();
            result = grid->loadASCII(parser);
            if (result == 0)
                m_grids.push_back(std::move(grid));
        }
    } catch (const std::exception&) {
        result = RESULT_BAD_FORM;
    }
    // Set after failures too: with m_loaded true, a later transformation does not hand the file
    // name to the resource loader.
    m_name = from + " " + to;
    m_source = Afilename;
    m_loaded = true;
    return result;
}

// Covers the name and the sub-grids; id, source and direction travel in the XML tag.
void TNTv2::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_name);
    Astream.writeInt(static_cast<int32_t>(m_grids.size()));
    for (const auto& grid : m_grids) {
        Astream.writeShortStr("TDBNTv2Grid");
        grid->writeToStream(Astream);
    }
}

void TNTv2::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readWideStr(m_name);
    int32_t count = 0;
    Astream.readInt(count);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        std::string className;
        // Read to move past it; each entry is taken as a TDBNTv2Grid whatever the name says.
        Astream.readShortStr(className);
        auto grid = std::make_unique<TDBNTv2Grid>();
        // A refused sub-grid leaves an error on the stream, which ends the loop, since the
        // position of the next one is then unknown.
        if (grid->loadFromStream(Astream))
            m_grids.push_back(std::move(grid));
    }
}

void TNTv2::writeToBIM(TBIMObject& AbimObject) const {
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, m_name, "");
    AbimObject.AddFamily(TBIM_FAMILY_GEOSHIFT);
    AbimObject.SetOrRemoveIfDefault_Bool(TBIM_ATTRIBUTE_GEOSHIFT_INVERSE, m_inverse);
}

} // namespace vx
