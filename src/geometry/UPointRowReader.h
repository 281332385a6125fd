#pragma once

#include <cstdint>
#include <string>

#include "core/UUtils3d.h"

namespace vx {

class TParser;

// Reads the numbers of one text row of coordinates: numbers separated by blanks, tabs or
// the column separator, written with either decimal separator.
class TPointRowReader {
public:
    // With AskipLeadingSeparators a row may also begin with column separators; otherwise
    // only blanks and tabs are skipped in front of the first number.
    explicit TPointRowReader(TParser& Aparser, bool AskipLeadingSeparators = false)
        : m_parser(Aparser), m_skipLeading(AskipLeadingSeparators) {}

    // Reads up to Acount (1 to 3) numbers into point, missing ones 0, and leaves the
    // parser in the row. False when the row holds no number at all (a header, a row of
    // blanks): such a row is no point.
    bool readRow(int Acount, TFloat3d& point) { return readRowFields(Acount, point) != 0; }
    // The same, giving which numbers held a digit: bit i for the (i + 1)-th.
    uint32_t readRowFields(int Acount, TFloat3d& point);

private:
    // One number after blanks and tabs; true when its text holds a digit.
    bool readNumber(double& Avalue);

    TParser& m_parser;
    bool m_skipLeading;
};

// Counts the rows of a file that held no number and reports them in one warning when the
// reading ends.
class TRowsWithoutNumber {
public:
    explicit TRowsWithoutNumber(std::string Afilename) : m_filename(std::move(Afilename)) {}
    ~TRowsWithoutNumber();
    TRowsWithoutNumber(const TRowsWithoutNumber&) = delete;
    TRowsWithoutNumber& operator=(const TRowsWithoutNumber&) = delete;

    void count() { ++m_count; }

private:
    std::string m_filename;
    int64_t m_count = 0;
};

} // namespace vx
