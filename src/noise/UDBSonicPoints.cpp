/*
 * Reads receiver points from a text file, works out the regular grid they lie on and spreads their
 * levels over result grids. load parses and shifts the points, then findGrid derives steps and
 * extent and checks each point against a node. getDay and getNight build on the m_grid this
 * leaves, and add no nodes after a failed load. Rows run along x and columns along y, which is why
 * getY gives an x and getX a y.
 */
#include "noise/UDBSonicPoints.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/USeparatorGuard.h"
#include "core/UStrNumbers.h"
#include "noise/UDBSonicResult.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_CLASS(TDBSonicPoints, TDBAbstract)

namespace {

// Serves twice: coordinates this close to the first point's count as the same row or column, and a
// point may lie this far off its node.
constexpr double kNodeEps = 1e-8;
constexpr double kDifferenceDefault = -10000000.0;

// A number run of the point file. A run the number parser refuses reads as 0, except one
// whose value lies beyond the range of a double, which marks the file as damaged.
double runValue(const std::string& Arun, bool& damaged) {
    double value = 0.0;
    if (tryStrToFloat(Arun, value))
        return value;
    // from_chars takes neither a comma nor a leading plus, so both are dealt with before it tells
    // a range error from a malformed run: "1,5e999" sets damaged, "+-" just gives 0.
    std::string dotted = Arun;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    const char* first = dotted.data() + (!dotted.empty() && dotted.front() == '+' ? 1 : 0);
    double parsed = 0.0;
    if (std::from_chars(first, dotted.data() + dotted.size(), parsed).ec == std::errc::result_out_of_range)
        damaged = true;
    return 0.0;
}

// "nan" and "inf" stand where a number belongs: their letters are no number characters.
bool startsNonFinite(char32_t Ach) {
    return Ach == U'n' || Ach == U'N' || Ach == U'i' || Ach == U'I';
}

// Gives 0 when the system does not tell; findGrid then refuses every grid as too large.
double physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * size : 0.0;
}

} // namespace

TDBSonicPoints::TDBSonicPoints(int32_t Aautoinc) : TDBAbstract(sizeof(TDBSonicPointData), Aautoinc) {}

void TDBSonicPoints::add(const TFloat3d& Aposition, double Aday, double Anight) {
    const TDBSonicPointData data{Aposition, Aday, Anight};
    addItem(&data);
}

bool TDBSonicPoints::load(const std::string& Afilename, const TFloat3d& Azero) {
    bool damaged = false;
    // A point right after a number's digits: the file writes its decimals the other way,
    // and its numbers would read as their whole parts and zeros.
    bool decimalPoint = false;
    {
        TSeparatorGuard separators;
        setDecimalSeparator(',');
        const std::string gaps = std::string("\t ") + getColumnSeparator();
        TParser parser(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        // Line ends of either kind, so that empty lines of a CR-LF file add no point.
        parser.skipChars("\r\n");
        while (!parser.atEnd()) {
            double values[6];
            for (double& value : values) {
                parser.skipSpace();
                const std::string& run = parser.getChars("+,-0123456789Ee");
                if (run.empty() && startsNonFinite(parser.sneakChar()))
                    damaged = true;
                value = runValue(run, damaged);
                // This has to come before the gaps are skipped. In "12.5" the run is "12" and the
                // point comes next; as it is no gap, reading would stay there and the line's later
                // values would be 0.
                if (!run.empty() && parser.sneakChar() == U'.' && getColumnSeparator() != '.')
                    decimalPoint = true;
                parser.skipChars(gaps);
            }
            add(makeFloat3d(values[0], values[1], values[2]), values[4], values[5]);
            parser.skiptoChars("\n");
            parser.skipChars("\r\n");
        }
    }
    // The shift comes before findGrid so that the grid is described relative to Azero.
    minus(Azero);
    m_grid.init();
    m_fault = damaged ? TFault::notFinite : decimalPoint ? TFault::decimalPoint : TFault::none;
    // findGrid sets m_fault itself and would overwrite a reading fault, so it runs only when there
    // is none.
    return m_fault == TFault::none && findGrid();
}

std::string TDBSonicPoints::faultText(const std::string& Afilename) const {
    switch (m_fault) {
    case TFault::none:
        return {};
    case TFault::notFinite:
        return resourceText("IDS_noise_levels_not_finite", {Afilename});
    case TFault::decimalPoint:
        return resourceText("IDS_noise_levels_decimal_point", {Afilename});
    case TFault::notAGrid:
        return resourceText("IDS_noise_levels_not_a_grid", {Afilename});
    case TFault::tooLarge:
        return resourceText("IDS_noise_levels_grid_too_large", {Afilename});
    }
    return {};
}

void TDBSonicPoints::minus(const TFloat3d& Azero) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat3d& p = getItemData(i)->position;
        p = makeFloat3d(p.x - Azero.x, p.y - Azero.y, p.z - Azero.z);
    }
}

bool TDBSonicPoints::findGrid() {
    // Set ahead so that each plain return false below reports this fault.
    m_fault = TFault::notAGrid;
    if (!hasData())
        return false;
    const TFloat3d first = getItemData(1)->position;
    double stepX = 1e100, stepY = 1e100;
    double minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat3d& p = getItemData(i)->position;
        // Comparisons with a NaN are false, so without this check one would slip past the steps
        // and limits unnoticed.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            m_fault = TFault::notFinite;
            return false;
        }
        // The step is the smallest distance from the first point: x values 20, 0, 10 give
        // distances 20 and 10, so step 10 and three rows. When all x are equal it stays 1e100, and
        // the division below gives one row.
        if (const double dx = std::fabs(p.x - first.x); dx > kNodeEps)
            stepX = std::min(stepX, dx);
        if (const double dy = std::fabs(p.y - first.y); dy > kNodeEps)
            stepY = std::min(stepY, dy);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rounding to the nearest, halves to even (the default rounding mode).
    const double rows = std::nearbyint((maxX - minX) / stepX) + 1.0;
    const double cols = std::nearbyint((maxY - minY) / stepY) + 1.0;
    const double nodes = rows * cols;
    // Counted in double, the product cannot wrap before it is tested, and passing means that rows
    // and cols each fit the int32_t casts below. Points at (0, 0), (0.1, 0), (0, 0.1) and (1000,
    // 1000) would need about 100 million nodes where four points allow 4000.
    if (!std::isfinite(nodes) || nodes > maxind() * SONIC_MAX_NODES_PER_POINT ||
        nodes > std::numeric_limits<int32_t>::max() ||
        nodes * sizeof(TDBSonicResultData) > physicalMemory() / 2) {
        m_fault = TFault::tooLarge;
        return false;
    }
    TGridDefinitionRC grid;
    grid.init(stepX, stepY, minX, minY, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat3d& p = getItemData(i)->position;
        // Nodes without a point are accepted, points off a node are not: x values 0, 10, 25 give
        // step 10, and 25 is at least 5 from any node.
        if (std::fabs(p.x - grid.getY(grid.getRow(p.x))) > kNodeEps ||
            std::fabs(p.y - grid.getX(grid.getCol(p.y))) > kNodeEps)
            return false;
    }
    m_grid = grid;
    m_fault = TFault::none;
    return true;
}

std::unique_ptr<TDBSonicResult> TDBSonicPoints::getDay(bool Adifference) const {
    return getLevels(true, Adifference);
}

std::unique_ptr<TDBSonicResult> TDBSonicPoints::getNight(bool Adifference) const {
    return getLevels(false, Adifference);
}

std::unique_ptr<TDBSonicResult> TDBSonicPoints::getLevels(bool Aday, bool Adifference) const {
    const double defaultLevel = Adifference ? kDifferenceDefault : 0.0;
    auto result = std::make_unique<TDBSonicResult>(m_grid);
    if (m_grid.m_rows > 0 && m_grid.m_cols > 0 && hasData()) {
        // All nodes take the height of the first point; the z of the other points is not used.
        const double z = getItemData(1)->position.z;
        result->checkDimension(m_grid.m_rows * m_grid.m_cols);
        for (int32_t row = 1; row <= m_grid.m_rows; ++row)
            for (int32_t col = 1; col <= m_grid.m_cols; ++col)
                result->add(row, col, makeFloat3d(m_grid.getY(row), m_grid.getX(col), z), defaultLevel);
        result->sort();
        for (int32_t i = 1; i <= maxind(); ++i) {
            const TDBSonicPointData* point = getItemData(i);
            const double level = Aday ? point->day : point->night;
            result->setImmission(m_grid.getRow(point->position.x), m_grid.getCol(point->position.y),
                                 Adifference ? -level : level);
        }
    }
    result->setDefaultValue(defaultLevel);
    return result;
}

} // namespace vx
