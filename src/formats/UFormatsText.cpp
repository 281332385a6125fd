/*
 * Cuts text into words in one pass; the views point into the caller's buffer, which must outlive
 * them.
 */
#include "formats/UFormatsText.h"

namespace vx {

namespace {

bool isWhiteSpace(char Ach) {
    return Ach == ' ' || Ach == '\t' || Ach == '\n' || Ach == '\r' || Ach == '\f' || Ach == '\v';
}

} // namespace

std::vector<std::string_view> splitWords(std::string_view Atext) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < Atext.size()) {
        while (i < Atext.size() && isWhiteSpace(Atext[i]))
            ++i;
        const size_t start = i;
        while (i < Atext.size() && !isWhiteSpace(Atext[i]))
            ++i;
        // White space at the end of the text leaves start at its end, and no empty word is added.
        if (i > start)
            words.push_back(Atext.substr(start, i - start));
    }
    return words;
}

} // namespace vx
