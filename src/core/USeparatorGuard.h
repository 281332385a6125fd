#pragma once

#include "core/UStrNumbers.h"

namespace vx {

// Remembers the program-wide decimal and column separators and puts them back when it goes,
// however the code that switched them for a file ends.
class TSeparatorGuard {
public:
    TSeparatorGuard() : m_decimal(getDecimalSeparator()), m_column(getColumnSeparator()) {}
    ~TSeparatorGuard() {
        setDecimalSeparator(m_decimal);
        setColumnSeparator(m_column);
    }
    TSeparatorGuard(const TSeparatorGuard&) = delete;
    TSeparatorGuard& operator=(const TSeparatorGuard&) = delete;

private:
    char m_decimal;
    char m_column;
};

} // namespace vx
