#include "buildings_trees/trees/UDBOutline2dLR.h"

#include <exception>
#include <memory>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UPointRowReader.h"

namespace vx {

VX_REGISTER_CLASS(TDBOutline2dLR, TDBOutline2dAbstract)

namespace {

// Both plan coordinates of a line held a number.
constexpr uint32_t PLAN_COORDINATES = 0b011;

bool isLineEnd(char32_t Ach) {
    return Ach == U'\r' || Ach == U'\n';
}

} // namespace

TDBOutline2dLR::TDBOutline2dLR(int32_t Aautoinc)
    : TDBOutline2dAbstract(sizeof(TDBOutline2dLRData), Aautoinc) {}

void TDBOutline2dLR::add(const TFloat2d& Avertex, double Aleft, double Aright, int32_t Aflag) {
    const TDBOutline2dLRData data{Avertex, Aflag, 0, Aleft, Aright};
    addItem(&data);
}

int32_t TDBOutline2dLR::loadOutlinesTXTLR(const std::string& Afilename, bool Axy, TDBOutlines& outlines) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    TRowsWithoutNumber skipped(Afilename);
    auto axis = std::make_unique<TDBOutline2dLR>();
    const auto finishAxis = [&] {
        if (axis->hasData())
            outlines.add(axis.release());
        axis = std::make_unique<TDBOutline2dLR>();
    };
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        TPointRowReader rows(parser, true);
        while (!parser.atEnd()) {
            // A line of nothing but blanks and tabs separates axis lines like an empty one,
            // whichever line end the file uses.
            parser.skipSpace();
            if (isLineEnd(parser.sneakChar())) {
                finishAxis();
            } else {
                TFloat3d p;
                const uint32_t fields = rows.readRowFields(3, p);
                parser.skipColumn();
                const double right = parser.getFloat();
                // A vertex without a position would stand at 0: it is left out and counted.
                if ((fields & PLAN_COORDINATES) != PLAN_COORDINATES)
                    skipped.count();
                else
                    axis->add(Axy ? makeFloat2d(p.x, p.y) : makeFloat2d(p.y, p.x), p.z, right, 0);
                parser.skiptoChars("\n");
            }
            // Exactly one line end, so that an empty line after it is seen as one.
            if (!parser.atEnd() && parser.sneakChar() == U'\r')
                parser.skipChar();
            if (!parser.atEnd() && parser.sneakChar() == U'\n')
                parser.skipChar();
        }
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
    finishAxis();
    return file.error();
}

} // namespace vx
