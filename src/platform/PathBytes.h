#pragma once

#include <string>
#include <string_view>

namespace vx {

// File names on this system are bytes and need not be UTF-8: a folder written by an older
// Windows tool on a share may be named in Latin-1 ("Stra\xDFe"). The program keeps such a
// name as its bytes from the command line to the open; these helpers carry it through the
// places that hold characters only, and show it.

// Across a UTF-16 interface (the engine's texts): each byte of an invalid UTF-8 sequence
// becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), and such a lone surrogate becomes
// its byte again ("surrogate escape"). Valid UTF-8 converts as utf8ToUtf16 does, so
// utf16ToBytes(bytesToUtf16(x)) == x for every x. Other lone surrogates still become U+FFFD.
std::u16string bytesToUtf16(std::string_view Abytes);
std::string utf16ToBytes(std::u16string_view Atext);

// In a file that holds characters only (XML): each byte of an invalid sequence becomes the
// private-use character U+EF00 + byte (U+EF80..U+EFFF), and a character of that range already
// in the name is written as its three UTF-8 bytes escaped alike, so that
// bytesFromText(textFromBytes(x)) == x for every x. A valid name without such characters is
// unchanged both ways; needsTextEscape tells when textFromBytes changes anything.
bool needsTextEscape(std::string_view Abytes);
std::string textFromBytes(std::string_view Abytes);
std::string bytesFromText(std::string_view Atext);

// Abytes as shown to a user or written into a log: valid UTF-8 as it is, each byte of an
// invalid sequence as "\xHH" (upper-case hexadecimal). Only for showing: a file is opened by
// its bytes, never by this form.
std::string readableText(std::string_view Abytes);

} // namespace vx
