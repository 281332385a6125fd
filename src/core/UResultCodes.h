#pragma once

#include <cstdint>

namespace vx {

// Result codes that streams, readers, loaders and writers of every library share. A failure
// passes up through several layers and ends in the process log and in a message
// ("IDS_err_" and the code), so one number means one thing everywhere. Stored logs carry
// these numbers: never renumber them. A code only one reader knows stays in that reader.

// Success.
inline constexpr int32_t RESULT_OK = 0;
// A document, shape file or picture that its reader cannot open.
inline constexpr int32_t RESULT_NO_DOCUMENT = 10;
// A file to read cannot be opened.
inline constexpr int32_t RESULT_CANNOT_OPEN = 11;
// A file to write cannot be created or opened.
inline constexpr int32_t RESULT_CANNOT_CREATE = 12;
// Not of this form: a bad or missing header, a syntax error, wrong content, an unknown extension.
inline constexpr int32_t RESULT_BAD_FORM = 13;
// An unknown format version, or content that is damaged.
inline constexpr int32_t RESULT_DAMAGED = 14;
// A read came short, or a refused per-value flag byte.
inline constexpr int32_t RESULT_READ_SHORT = 21;
// A write came short.
inline constexpr int32_t RESULT_WRITE_SHORT = 22;
// Cannot be done as asked: an unknown mode, something required missing, an outline not closed.
inline constexpr int32_t RESULT_UNSUPPORTED = 30;
// The file holds no usable data.
inline constexpr int32_t RESULT_NO_DATA = 32;
// The file is open already.
inline constexpr int32_t RESULT_ALREADY_OPEN = 34;
// A coordinate transformation failed.
inline constexpr int32_t RESULT_TRANSFORM_FAILED = 43;

} // namespace vx
