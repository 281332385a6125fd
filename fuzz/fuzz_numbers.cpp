// Runs the readers of number, sum, date, GUID, path and script texts over arbitrary bytes
// and checks what they promise: readers end, refuse with 0, and what they accept writes
// back and reads again to the same value.
//
// Input: byte 0 chooses the card-file layout (decimal separator "." or ","), the
// delimiter code of the date-time readers and the decimals of the formatters; the rest is
// the text. A "|" in the text splits it into a path and a base folder for the relative-path
// check.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/UScript.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils2d.h"

namespace {

using namespace vx;

void check(bool Acondition) {
    if (!Acondition)
        abort();
}

// A date-time that every date reader may give: a day of the years 1 to 9999.
bool isValidDateTime(double Adt) {
    int y, m, d, h, mi, s, ms;
    return decodeDateTime(Adt, y, m, d, h, mi, s, ms);
}

void checkNumbers(std::string_view Atext, int Adigits) {
    double v = 1.0;
    if (tryStrToFloat(Atext, v)) {
        check(std::isfinite(v));
        // Fifteen significant digits read back to within the rounding of the last one
        // (below 0.001 the 18 decimals hold fewer of them).
        if (v == 0.0 || (std::fabs(v) >= 1e-3 && std::fabs(v) < 1.7e308)) {
            const double back = strToFloat(floatToStr(v, 18));
            check(std::fabs(back - v) <= std::fabs(v) * 1e-14);
        }
        floatToStrFixed(v, Adigits);
        stationToStr(v, Adigits & 1, Adigits);
        // A range of stations reads back to its three decimals, negative ends included.
        if (std::fabs(v) < 1e300) {
            const TFloat2d back = strToRange(rangeToStr2(v, -v));
            const double tolerance = 0.0005 + std::fabs(v) * 1e-14;
            check(std::fabs(back.x - v) <= tolerance && std::fabs(back.y + v) <= tolerance);
        }
        floatToStrGrouped(v, "m");
    } else {
        check(v == 0.0);
    }
    check(strToFloat(Atext) == v);
    strToFloatSkipMark(Atext);
    if (tryStrToFloatNoPlus(Atext, v))
        check(std::isfinite(v));

    int32_t i = 1;
    if (tryStrToInt(Atext, i))
        check(strToInt(intToStr(i)) == i && strToInt(intToHex(i, Adigits)) == i);
    else
        check(i == 0);

    int64_t i64 = 1;
    if (tryStrToInt64(Atext, i64)) {
        int64_t back = 0;
        check(tryStrToInt64(intToStr(i64), back) && back == i64);
        check(tryStrToInt64(int64ToHex(i64, Adigits), back) && back == i64);
    } else {
        check(i64 == 0);
    }

    if (tryEvaluate(Atext, v))
        check(std::isfinite(v));
    else
        check(v == 0.0);
    if (tryEvaluateSum(Atext, v))
        check(std::isfinite(v));
    else
        check(v == 0.0);

    // Cutting terms always makes progress and ends.
    std::string param(Atext);
    for (size_t guard = 0; !param.empty(); ++guard) {
        check(guard <= Atext.size());
        std::string part;
        char symbol = 0;
        cutSumTerm(param, part, symbol);
        double factor = 0.0;
        cutFactor(part, factor);
        check(std::isfinite(factor));
    }

    const TFloat2d range = strToRange(Atext);
    check(std::isfinite(range.x) && std::isfinite(range.y));
}

void checkDates(std::string_view Atext, int Acode) {
    const double date = strToDate(Atext);
    check(isValidDateTime(date) && date == std::trunc(date));
    check(isValidDateTime(strToDateDMY(Atext)));
    const double time = strToTime(Atext);
    check(time >= 0.0 && time < 1.0);
    const double dt = strToDateTime(Atext, Acode);
    check(isValidDateTime(dt));
    // A date-time written with seconds and milliseconds reads back to the millisecond.
    const std::string written = dateToStr(dt) + ' ' + timeToStr(dt, true, true);
    check(std::fabs(strToDateTime(written, 3) - dt) < 1.0 / 86400000.0);
    check(isValidDateTime(strToDateTimeDMY(Atext, Acode)));
    const TFloat2d range = strToDateTimeRange(Atext);
    check(isValidDateTime(range.x) && isValidDateTime(range.y));
    const TFloat2d rangeDmy = strToDateTimeRangeDMY(Atext);
    check(isValidDateTime(rangeDmy.x) && isValidDateTime(rangeDmy.y));
}

void checkGuids(std::string_view Atext) {
    const TGUID g = strToGuid(Atext);
    if (!(g == GUID_NULL)) {
        check(strToGuid(guidToStr(g)) == g && strToGuid(guidToPlainStr(g)) == g);
        check(strToGuid(guidToStr(g, false)) == g);
    }
    const TGUID named = nameToGuid(Atext);
    if (!(named == GUID_NULL))
        check(strToGuid(guidToPlainStr(named)) == named);
}

void checkPaths(std::string_view Atext) {
    const std::string full = getFullFileName(Atext);
    check(full.empty() == Atext.empty());
    check(getFullFileName(full) == full);
    getFileName(Atext);
    getFileExt(Atext);
    getFilePath(Atext);
    removeFileExt(Atext);
    changeFileExt(Atext, ".x");
    makeValidFileName(Atext);
    isInExtensionList(getFileExt(Atext), Atext);
    isOlderVersion(Atext, "4.7.2");

    // Local paths: the relative path leads from the base back to the path.
    const size_t bar = Atext.find('|');
    if (bar == std::string_view::npos)
        return;
    const std::string_view path = Atext.substr(0, bar);
    const std::string_view base = Atext.substr(bar + 1);
    const std::string relative = getRelativePath(path, base);
    if (path.empty() || base.empty() || path[0] != '/' || base[0] != '/')
        return;
    const std::string fullPath = getFullFileName(path);
    const std::string fullBase = getFullFileName(base);
    if (relative.empty()) {
        check(includeBackslash(fullPath) == includeBackslash(fullBase));
        return;
    }
    const std::string joined = getFullFileName(includeBackslash(fullBase) + relative);
    check(includeBackslash(joined) == includeBackslash(fullPath));
}

void checkScript(std::string_view Atext) {
    TScript script(Atext);
    size_t lines = 0;
    for (bool ok = script.setFirst(); ok; ok = script.getNext()) {
        check(++lines <= Atext.size());
        script.getIdent();
        for (size_t guard = 0; script.hasParam(); ++guard) {
            check(guard <= Atext.size());
            (guard & 1) != 0 ? script.getParamWithSpace() : script.getParam();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint8_t config = Adata[0];
    selectCardFileLayout((config & 1) != 0 ? "8000" : "7000");
    const int code = (config >> 1) % 15;
    const int digits = (config >> 4) % 10;
    const std::string_view text(reinterpret_cast<const char*>(Adata + 1), Asize - 1);

    checkNumbers(text, digits);
    checkDates(text, code);
    checkGuids(text);
    checkPaths(text);
    checkScript(text);
    return 0;
}
