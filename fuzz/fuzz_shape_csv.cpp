// Reads arbitrary bytes as an attribute table in CSV. Every column must end with the same
// number of records, and the table written back must read as the same table again.

#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "geometry/UDBShapeFields.h"

namespace {

using vx::fuzz::check;

bool sameTable(const vx::TDBShapeFields& Aa, const vx::TDBShapeFields& Ab) {
    if (Aa.getFieldsCount() != Ab.getFieldsCount() || Aa.getRecordsCount() != Ab.getRecordsCount())
        return false;
    for (int32_t i = 1; i <= Aa.getFieldsCount(); ++i) {
        if (Aa.getField(i)->name() != Ab.getField(i)->name())
            return false;
        for (int32_t r = 1; r <= Aa.getRecordsCount(); ++r)
            if (Aa.getField(i)->getDataString(r) != Ab.getField(i)->getDataString(r))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("input.csv", Adata, Asize);
    const std::string output = vx::fuzz::inputFolder() + "/output.csv";
    vx::TDBShapeFields table;
    const int32_t result = table.loadCSV(input);
    check((result == 0) == (table.getFieldsCount() > 0));
    for (int32_t i = 1; i <= table.getFieldsCount(); ++i)
        check(table.getField(i)->maxind() == table.getRecordsCount());
    if (table.getRecordsCount() == 0)
        return 0;
    check(table.writeCSV(output));
    vx::TDBShapeFields reread;
    check(reread.loadCSV(output) == 0);
    check(sameTable(table, reread));
    return 0;
}
