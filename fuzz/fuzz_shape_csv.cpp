// Reads arbitrary bytes as an attribute table in CSV. Every column must end with the same
// number of records, and the table written back must read as the same table again.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/UDBShapeFields.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

std::string tempName() {
    char pattern[] = "/tmp/fuzz_shape_csv_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    return pattern;
}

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
    static const std::string input = tempName();
    static const std::string output = tempName();
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(Adata, 1, Asize, file);
    std::fclose(file);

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
