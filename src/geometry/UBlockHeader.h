#pragma once

#include <cstdint>

namespace vx {

class TDBAbstract;
class TDataStreamInterface;

// Reads the growth step and count that start a stored block of records of at least
// AminBytes bytes each. Every writer stores a step of at least 1 and whole records, so a
// step below 1, a negative count or more records than the stream still holds is damage: it
// records read error 21 and gives 0, before anything is reserved. Otherwise the step is
// taken (up to the core's bound) and room for Acontainer's items plus the count reserved.
int32_t loadCheckedBlockHeader(TDBAbstract& Acontainer, TDataStreamInterface& Astream, int32_t AminBytes);

} // namespace vx
