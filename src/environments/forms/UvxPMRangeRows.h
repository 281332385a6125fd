#pragma once

// The rows of a property grid that show an import range: its kind, the rectangle's corners,
// the outline file and the only-whole flag. The style grid and the tree groups' dialog use
// the same rows under the same ids.

#include <cstdint>

namespace vx {

class TParamViewEntry;
struct TvxPMRange;

inline constexpr int32_t RANGE_ROW_KIND = 2;
inline constexpr int32_t RANGE_ROW_MINX = 21;
inline constexpr int32_t RANGE_ROW_MINY = 22;
inline constexpr int32_t RANGE_ROW_MAXX = 23;
inline constexpr int32_t RANGE_ROW_MAXY = 24;
inline constexpr int32_t RANGE_ROW_OUTLINE = 25;
inline constexpr int32_t RANGE_ROW_ONLYWHOLE = 26;

// Appends the rows to Agroup. Their captions are consecutive text numbers from AkindText:
// the kind, its choices, the four corners, the outline file and the only-whole flag.
void addRangeRows(TParamViewEntry* Agroup, int32_t AkindText);
// Shows Arange in the rows below Aroot; null shows no range.
void showRangeRows(TParamViewEntry* Aroot, const TvxPMRange* Arange);
// Shows the rows the chosen kind uses and hides the others.
void updateRangeRows(TParamViewEntry* Aroot);

} // namespace vx
