/*
 * Holds a grid of doubles and writes it as an ASCII grid. define() sizes the value array and the
 * grid description together, and the accessors turn row and column into an array index through
 * that description, so they need a successful define() first. writeAGR() reads the same values
 * from the last row to the first, because row 1 lies at the smallest y.
 */
#include "project/UDBAGR.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"

namespace vx {

VX_REGISTER_CLASS(TDBAGR, TDBFloat)

namespace {

// floatToStr with "." as decimal separator: grid files are read the same everywhere.
std::string pointNumber(double Avalue, int Adigits) {
    std::string text = floatToStr(Avalue, Adigits);
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
}

// A value with at most two decimals, trailing zeros dropped; fast enough for grids of tens of
// millions of values.
void appendValue(std::string& Aline, double Avalue) {
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // makes 313 characters, so any finite value fits.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Avalue, std::chars_format::fixed, 2);
    if (error != std::errc()) {
        Aline += pointNumber(Avalue, 2);
        return;
    }
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    if (text.find('.') != std::string_view::npos) {
        // "12.50" becomes "12.5", and "3.00" becomes "3." and then "3". A value of -0.001 is
        // printed as "-0.00" and shrinks to "-0", which is written as "0".
        text = text.substr(0, text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    Aline += text == "-0" ? "0" : text;
}

// The bytes of memory the machine has.
double memoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * size : 0.0;
}

} // namespace

TDBAGR::TDBAGR() : TDBFloat(1024) {}

bool TDBAGR::define(const TFloat2d& Amin, const TFloat2d& Amax, double AstepX, double AstepY) {
    clear();
    m_grid.init();
    const double rows = std::round((Amax.y - Amin.y) / AstepY) + 1.0;
    const double cols = std::round((Amax.x - Amin.x) / AstepX) + 1.0;
    const double count = rows * cols;
    // The counts stay doubles until they have passed, as casting a value out of range is
    // undefined. Writing !(rows >= 1.0) also catches NaN, and testing both sides stops two
    // negative counts with a positive product.
    if (!std::isfinite(count) || !(rows >= 1.0) || !(cols >= 1.0) ||
        count > std::numeric_limits<int32_t>::max() || count * sizeof(double) > memoryBytes())
        return false;
    m_grid.init(AstepY, AstepX, Amin.y, Amin.x, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    setDimension(static_cast<int32_t>(count));
    setMaxind(static_cast<int32_t>(count));
    std::fill_n(getItemData(1), static_cast<size_t>(count), 0.0);
    return true;
}

bool TDBAGR::writeAGR(const std::string& Afilename, double Aundefined, std::string* Awhy) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, true);
    file.writeln("NCOLS          " + std::to_string(m_grid.m_cols));
    file.writeln("NROWS          " + std::to_string(m_grid.m_rows));
    file.writeln("XLLCENTER      " + pointNumber(m_grid.m_minCol, 3));
    file.writeln("YLLCENTER      " + pointNumber(m_grid.m_minRow, 3));
    file.writeln("CELLSIZE       " + pointNumber(m_grid.m_stepRow, 3));
    file.writeln("NODATA_VALUE   " + pointNumber(Aundefined, 3));
    std::string line;
    // Once flush() returns false, the remaining rows are not formatted.
    for (int32_t row = m_grid.m_rows; row >= 1 && file.flush(); --row) {
        line.clear();
        for (int32_t col = 1; col <= m_grid.m_cols; ++col) {
            appendValue(line, getHeight(row, col));
            line += ' ';
        }
        file.writeln(line);
    }
    if (file.close())
        return true;
    if (Awhy)
        *Awhy =
            file.stream()->error() == 12 ? "the file cannot be created" : "the file did not take all data";
    return false;
}

} // namespace vx
