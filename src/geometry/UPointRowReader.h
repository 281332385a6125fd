#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "core/UUtils3d.h"

namespace vx {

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
    // The parser, for what a row holds after its numbers.
    TParser& parser() { return m_parser; }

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

// What a row reader of readPointRows answers for a row that held no point: it is counted
// in the one warning about such rows.
inline constexpr int32_t POINT_ROW_SKIPPED = -1;

// Reads a free-format text file of point rows in the program's code page: empty and
// comment lines are passed over, and Arow(rows, line) reads every other row through rows.
// Arow answers RESULT_OK, POINT_ROW_SKIPPED, or an error code that ends the reading with it.
// The result is that code, RESULT_BAD_FORM for text that cannot be parsed, or the file's
// error code.
// AskipLeadingSeparators as for TPointRowReader.
template <class Row>
int32_t readPointRows(const std::string& Afilename, const Row& Arow, bool AskipLeadingSeparators = false) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    TRowsWithoutNumber skipped(Afilename);
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        TPointRowReader rows(parser, AskipLeadingSeparators);
        parser.skipComment();
        while (!parser.atEnd()) {
            const int32_t code = Arow(rows, parser.lineNumber());
            if (code == POINT_ROW_SKIPPED)
                skipped.count();
            else if (code != RESULT_OK)
                return code;
            parser.skipLine();
            parser.skipComment();
        }
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
    return file.error();
}

} // namespace vx
