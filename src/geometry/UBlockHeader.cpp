/*
 * Checks a stored block's step and count against the stream before any room is reserved.
 */
#include "geometry/UBlockHeader.h"

#include <algorithm>

#include "core/UDBAbstract.h"
#include "core/UDataStream.h"

namespace vx {

int32_t loadCheckedBlockHeader(TDBAbstract& Acontainer, TDataStreamInterface& Astream, int32_t AminBytes) {
    int32_t autoinc = 0;
    int32_t n = 0;
    Astream.readInt(autoinc);
    Astream.readInt(n);
    if (Astream.error() != 0)
        return 0;
    // The product is formed in 64 bits: 200,000,000 records of 24 bytes need 4,800,000,000, more
    // than 32 bits hold.
    if (autoinc < 1 || n < 0 || static_cast<int64_t>(n) * AminBytes > Astream.getRemaining()) {
        Astream.setError(RESULT_READ_SHORT);
        return 0;
    }
    Acontainer.setAutoInc(std::min(autoinc, MAX_LOADED_AUTOINC));
    Acontainer.checkIncDimension(n);
    return n;
}

} // namespace vx
