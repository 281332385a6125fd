/*
 * Turns one text row into up to three coordinates and a bit mask of those whose text held a digit,
 * and logs one closing warning for the rows without any.
 */
#include "geometry/UPointRowReader.h"

#include <algorithm>

#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

bool TPointRowReader::readNumber(double& Avalue) {
    Avalue = m_parser.getFloat();
    const std::string& text = m_parser.str();
    // The digit test, not the value, decides, so a written 0 still counts as a number.
    return std::any_of(text.begin(), text.end(), [](char Ac) { return Ac >= '0' && Ac <= '9'; });
}

uint32_t TPointRowReader::readRowFields(int Acount, TFloat3d& point) {
    point.zero();
    if (m_skipLeading)
        m_parser.skipColumn();
    // With the first and third numbers present, the mask is 1 | 4 = 5.
    uint32_t fields = 0;
    for (int i = 0; i < Acount; ++i) {
        if (i > 0)
            m_parser.skipColumn();
        if (readNumber(point.ind[i]))
            fields |= 1u << i;
    }
    return fields;
}

TRowsWithoutNumber::~TRowsWithoutNumber() {
    if (m_count == 0)
        return;
    TProcessLogInterface* log = application().processLog;
    if (log == nullptr)
        return;
    const std::string count = std::to_string(m_count);
    log->addWarning(resourceText("IDS_app_points_nonumber", {count, m_filename}));
}

} // namespace vx
