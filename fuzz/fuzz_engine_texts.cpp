// Runs the engine library's text readers over arbitrary bytes: the text-table file reader
// and the parameter substitution, the 22-character GUID form and location texts. They must
// end, and what they accept must come back unchanged when written again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "morvex/GuidObject.h"
#include "morvex/Location.h"
#include "morvex/TextTable.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    const std::string_view text(reinterpret_cast<const char*>(Adata), Asize);

    TMvxTextTable table;
    std::vector<std::string> problems;
    table.load(text, "input", &problems);
    const std::vector<std::string> args = {"a", "%1", "", "%{2}"};
    const std::string substituted = TMvxTextTable::substitute(text, args);
    // Without marks and percent signs the text stays as it is.
    if (text.find('%') == std::string_view::npos)
        check(substituted == text);

    if (Asize >= 22) {
        if (auto guid = guidFromBase64(text.substr(0, 22)))
            check(guidFromBase64(guidToBase64(*guid)) == guid);
    }

    const std::string normal = normalLocation(text);
    check(normalLocation(normal) == normal);
    return 0;
}
