// The height analysis: every active height-point source compared with a terrain grid, the
// worst points of each listed in a text file beside the outputs.

#include <algorithm>
#include <cmath>

#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UTrustee.h"
#include "project/UvxPMErrorTable.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UGridInterface.h"

namespace vx {

namespace {

// At most this many points of a source are listed.
constexpr int32_t kListedPoints = 25;
// Differences up to this are no error.
constexpr double kNoError = 1e-8;
// Errors at least this large are counted.
constexpr double kCountedError = 0.5;

// Fixed four decimals, right-aligned in 15 characters, so that the rows line up: 12.5 becomes
// eight spaces and 12.5000.
std::string column(double Avalue) {
    return padLeft(floatToStrFixed(Avalue, 4), 15, ' ');
}

} // namespace

// Agrid is asked in coordinates relative to the project's zero while the sources hold absolute
// ones, so each look-up subtracts the zero and the listing adds its height back.
void TvxPMGenerator::analyze(const TGridInterface& Agrid) {
    const std::string filename = m_writer.getResErrFilename();
    TTextOutputFile file(filename, DECODING_CODEPAGE, false, true);
    file.writeln("% errors");
    const TFloat3d zero = *m_project.getZero();
    TvxPMVertices& vertices = m_project.getVertices();
    for (int32_t s = 1; s <= vertices.getVertexCount(); ++s) {
        TvxPMVertexAbstract* source = vertices.getVertex(s);
        // Held until the source's block is written: the table keeps only point numbers, and the
        // listing reads the points again through them.
        TReadGuard guard(*source);
        if (!source->getActive())
            continue;
        TvxPMErrorTable table(64);
        // A source without points still asks for room for one entry.
        table.setDimension(std::max(source->getVertexCount(), 1));
        for (int32_t k = 1; k <= source->getVertexCount(); ++k) {
            const TFloat3d& p = *source->getVertex(k);
            const double x = p.x - zero.x, y = p.y - zero.y;
            // A point where the grid has no height is left out of the table, so it is neither
            // listed nor counted.
            if (!Agrid.isDefined(x, y))
                continue;
            // Positive when the point lies above the grid: with a zero height of 100, a point at
            // 105.3 over a grid height of 5 gives 0.3.
            const double error = p.z - zero.z - Agrid.getHeight(x, y);
            if (std::abs(error) > kNoError)
                table.add(error, k);
        }
        // Has to come before the listing, which takes just the first entries.
        table.sort();
        file.writeln("% analyze " + source->getName());
        for (int32_t i = 1; i <= std::min(table.maxind(), kListedPoints); ++i) {
            const TvxPMErrorTableData& item = *table.getItemData(i);
            const TFloat3d& p = *source->getVertex(item.index);
            const double grid = Agrid.getHeight(p.x - zero.x, p.y - zero.y) + zero.z;
            file.writeln(column(p.x) + " " + column(p.y) + " " + column(p.z) + " " + column(grid) + " " +
                         column(item.error));
        }
        // 25 entries are listed in full; from 26 on the dots mark the cut.
        if (table.maxind() > kListedPoints)
            file.writeln("...");
        file.writeln("% " + std::to_string(table.getErrorCount(kCountedError)) + " errors greater than " +
                     floatToStr(kCountedError, 8) + " m");
        file.writeln("% maximal error " + floatToStr(table.getMaxError(), 4) + " m");
    }
    // A failed close is only logged; the run's result() stays as it was.
    if (!file.close())
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_generate_write_failed", {filename, "the disk did not take it"}));
}

} // namespace vx
