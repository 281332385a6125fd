#include "project/UvxPMVertexImportHGT.h"

#include <cmath>
#include <vector>

#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "geometry/UDBFloat3d.h"

namespace vx {

namespace {

// Larger grids than this many samples a side are no tiles; refusing them keeps the sample
// count far inside what the arithmetic below can hold.
constexpr double MAX_SAMPLES_A_SIDE = 1e6;

// The number in Aname's characters Afirst.. (1-based, Acount of them); 0 when they are none.
int32_t numberAt(const std::string& Aname, size_t Afirst, size_t Acount) {
    if (Aname.size() < Afirst)
        return 0;
    const std::string part = Aname.substr(Afirst - 1, Acount);
    int32_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return part.empty() ? 0 : value;
}

bool isLetter(const std::string& Aname, size_t Aposition, char Aupper) {
    return Aname.size() >= Aposition && (Aname[Aposition - 1] & ~0x20) == Aupper;
}

// Intervals of the grid along one axis; -1 when the geometry gives no whole grid.
int64_t intervals(double Asize, double Ares) {
    if (!std::isfinite(Asize) || !std::isfinite(Ares) || Asize <= 0 || Ares <= 0)
        return -1;
    const double n = Asize * 3600.0 / Ares + 1e-8;
    if (!(n >= 0) || n > MAX_SAMPLES_A_SIDE)
        return -1;
    return static_cast<int64_t>(n);
}

} // namespace

VX_REGISTER_CLASS(TvxPMVertexImportHGT, TvxPMVertexImport)

TvxPMVertexImportHGT::TvxPMVertexImportHGT() : TvxPMVertexImport(false) {}

void TvxPMVertexImportHGT::changePoint(TFloat2d& Afield, const TFloat2d& Avalue) {
    if (!(std::hypot(Afield.x - Avalue.x, Afield.y - Avalue.y) <= 1e-8)) {
        Afield = Avalue;
        setChanged();
    }
}

void TvxPMVertexImportHGT::setRes(const TFloat2d& Avalue) {
    changePoint(m_res, Avalue);
}

void TvxPMVertexImportHGT::setSize(const TFloat2d& Avalue) {
    changePoint(m_size, Avalue);
}

void TvxPMVertexImportHGT::setZero(const TFloat2d& Avalue) {
    changePoint(m_zero, Avalue);
}

void TvxPMVertexImportHGT::defineFromFilename(const std::string& Afilename) {
    const std::string name = getFileName(Afilename);
    const int64_t bytes = fileGetSize(Afilename);
    const double res = bytes > 0 ? 3600.0 / (std::sqrt(bytes * 0.5) - 1.0) : 1.0;
    m_res = makeFloat2d(res, res);
    m_size = makeFloat2d(1.0, 1.0);
    const double latitude = numberAt(name, 2, 2);
    const double longitude = numberAt(name, 5, 3);
    m_zero = makeFloat2d(isLetter(name, 1, 'S') ? -latitude : latitude,
                         isLetter(name, 4, 'W') ? -longitude : longitude);
    m_borders = HGT_BORDERS_DEFAULT;
    setChanged();
}

int32_t TvxPMVertexImportHGT::readFile(const std::string& Afilename, TDBFloat3d& Avertices) {
    std::vector<uint8_t> bytes;
    if (!fileExists(Afilename) || !fileLoad(Afilename, bytes))
        return RESULT_CANNOT_OPEN;
    const int64_t rows = intervals(m_size.x, m_res.x);
    const int64_t cols = intervals(m_size.y, m_res.y);
    // A file of another size than the grid's is no tile of this geometry, whether it is
    // short or long.
    if (rows < 0 || cols < 0 || static_cast<int64_t>(bytes.size()) != (rows + 1) * (cols + 1) * 2)
        return RESULT_BAD_FORM;
    const int64_t firstRow = m_borders & HGT_BORDER_NORTH ? 0 : 1;
    const int64_t lastRow = m_borders & HGT_BORDER_SOUTH ? rows : rows - 1;
    const int64_t firstCol = m_borders & HGT_BORDER_WEST ? 0 : 1;
    const int64_t lastCol = m_borders & HGT_BORDER_EAST ? cols : cols - 1;
    const int32_t before = Avertices.maxind();
    const uint8_t* sample = bytes.data();
    for (int64_t row = 0; row <= rows; ++row)
        for (int64_t col = 0; col <= cols; ++col, sample += 2) {
            const auto h = static_cast<int16_t>(static_cast<uint16_t>(sample[0] << 8 | sample[1]));
            if (h == HGT_VOID || row < firstRow || row > lastRow || col < firstCol || col > lastCol)
                continue;
            Avertices.add(m_zero.x + m_size.x - row * m_res.x / 3600.0, m_zero.y + col * m_res.y / 3600.0, h);
        }
    return Avertices.maxind() == before ? RESULT_NO_DATA : 0;
}

// The tile's geometry, in the child element "hgt": each point as latitude and longitude.
template <class V>
void TvxPMVertexImportHGT::fields(V& Av) {
    Av(&TvxPMVertexImportHGT::m_res, TStoredField<TFloat2d>{.xml = "resb", .xmlY = "resl"});
    Av(&TvxPMVertexImportHGT::m_size, TStoredField<TFloat2d>{.xml = "sizeb", .xmlY = "sizel"});
    Av(&TvxPMVertexImportHGT::m_zero, TStoredField<TFloat2d>{.xml = "zerob", .xmlY = "zerol"});
    Av(&TvxPMVertexImportHGT::m_borders, TStoredField<int32_t>{.xml = "borders"});
}

void TvxPMVertexImportHGT::save(TXMLTag& Axmltag) {
    TvxPMVertexImport::save(Axmltag);
    writeFieldsXML(*this, *Axmltag.newChild("hgt"));
}

// Without the element the tile has no geometry and the default borders.
void TvxPMVertexImportHGT::load(const TXMLTag& Axmltag) {
    m_res = m_size = m_zero = TFloat2d{};
    m_borders = HGT_BORDERS_DEFAULT;
    if (const TXMLTag* hgt = Axmltag.findChild("hgt"))
        readFieldsXML(*this, *hgt);
    TvxPMVertexImport::load(Axmltag);
}

} // namespace vx
