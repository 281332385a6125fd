// Imports arbitrary bytes as a card file of curve points and checks what the import
// promises: a result code, the file's name, sorted points, and the program's separators
// as they were before.
//
// Input: byte 0 chooses the line identifiers (none, or one of a few sets); the rest is the
// file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "geodesy/stationing/UDBSortFloat2d.h"

namespace {

using vx::fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const char* const ids[] = {"", "A", "#AZ", "0123456789"};
    const std::string file = vx::fuzz::writeInput("curve.txt", Adata + 1, Asize - 1);
    vx::setDecimalSeparator('.');
    vx::setColumnSeparator('\t');
    vx::TDBSortFloat2d curve;
    const int32_t result = curve.loadASCII(ids[Adata[0] % 4], 1.5, file);
    check(result == 0 || result == vx::RESULT_BAD_FORM || result == vx::RESULT_NO_DATA ||
          result == vx::RESULT_READ_SHORT);
    check(curve.m_name == file);
    check(vx::getDecimalSeparator() == '.' && vx::getColumnSeparator() == '\t');
    check(curve.isSorted());
    check((result == vx::RESULT_NO_DATA) == !curve.hasData() || result == vx::RESULT_BAD_FORM ||
          result == vx::RESULT_READ_SHORT);
    return 0;
}
