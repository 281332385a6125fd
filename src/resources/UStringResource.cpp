/*
 * Keeps a sorted table of user texts by 8-bit key, and fills parameters into such texts. Records
 * hold only offsets into one shared byte block, which keyAt and textOf decode, so records and
 * block have to be replaced together. Texts come in one by one, from "key;text" data split by
 * addText, or as a whole table from a stream. Lookups go through find, where index 0 means absent,
 * and then turn the stored UTF-16 into UTF-8 or the default encoding. TIDSString works apart from
 * the table and expects init, then addParameter for each value, then finish.
 */
#include "resources/UStringResource.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "platform/CodePage.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TStringResourceInterface, TObject)
VX_REGISTER_CLASS(TDBStringResource, TDBAbstractSort)

namespace {

// STRING_FILE_UTF8 is handled before the lookup; other values are encoding numbers that
// getCodePage first maps to a code page.
std::string toUtf8(std::string_view Abytes, int32_t Aencoding) {
    if (Aencoding == STRING_FILE_UTF8) {
        return validUtf8(Abytes);
    }
    return TCodePage::get(TEncodingEncoder::getCodePage(Aencoding)).toUtf8(Abytes);
}

// The search resumes behind the inserted text, so a replacement is not matched again: "||||"
// becomes "||", not "|". Afrom must not be empty, or the loop would not end.
void replaceAll(std::string& Atext, std::string_view Afrom, std::string_view Ato) {
    for (size_t pos = Atext.find(Afrom); pos != std::string::npos;
         pos = Atext.find(Afrom, pos + Ato.size())) {
        Atext.replace(pos, Afrom.size(), Ato);
    }
}

} // namespace

std::string TStringResourceInterface::stringResourceIdToString(std::string_view Aid) {
    return TCodePage::get(ansiCodePage()).toUtf8(Aid);
}

std::string TStringResourceInterface::stringToStringResourceId(std::string_view Aid) {
    return TCodePage::get(ansiCodePage()).fromUtf8(Aid);
}

TDBStringResource::TDBStringResource(int32_t Aautoinc)
    : TDBAbstractSort(sizeof(TDBStringResourceData), Aautoinc) {}

// The byte at AkeyOffset is the key length and the key follows it: bytes 2, 'O', 'K' give "OK".
// The view points into m_strdata, so it is valid only until append, reset or a load replaces the
// block.
std::string_view TDBStringResource::keyAt(int32_t AkeyOffset) const {
    return {reinterpret_cast<const char*>(m_strdata.get()) + AkeyOffset + 1, m_strdata[AkeyOffset]};
}

// Both arguments are whole records, because getItemKey returns the item itself. The order has to
// match the comparison in find, or the search would miss stored keys.
int32_t TDBStringResource::compareKeys(const void* AkeyA, const void* AkeyB) const {
    const std::string_view a = keyAt(static_cast<const TDBStringResourceData*>(AkeyA)->keyOffset);
    const std::string_view b = keyAt(static_cast<const TDBStringResourceData*>(AkeyB)->keyOffset);
    // std::string_view compares through char_traits<char>, which orders bytes as unsigned.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Grows to twice the old capacity plus 256, or to the needed size if that is larger: an empty
// table gets 256 bytes, then 768. Abytes must not point into m_strdata, since the old block is
// released before the new bytes are copied. Records survive a move because they hold offsets, not
// pointers.
void TDBStringResource::append(const void* Abytes, int32_t Asize) {
    if (m_strsize + Asize > m_strcapacity) {
        const int32_t capacity = std::max(m_strsize + Asize, m_strcapacity * 2 + 256);
        auto grown = std::make_unique<uint8_t[]>(capacity);
        if (m_strsize > 0) {
            std::memcpy(grown.get(), m_strdata.get(), m_strsize);
        }
        m_strdata = std::move(grown);
        m_strcapacity = capacity;
    }
    std::memcpy(m_strdata.get() + m_strsize, Abytes, Asize);
    m_strsize += Asize;
}

void TDBStringResource::add(std::string_view Aid, const std::string& Atext) {
    const std::string key = stringToDBStringResourceId(Aid);
    const std::u16string text = utf8ToUtf16(Atext);
    TDBStringResourceData item{};
    // Offsets are taken just before the bytes they describe are appended. In an empty table, key
    // "OK" with text "Yes" gets keyOffset 0, textOffset 3 and textLength 3, and m_strsize ends at
    // 9.
    item.keyOffset = m_strsize;
    // One byte is enough for the length, as the key was cut to 40 bytes above.
    const auto length = static_cast<uint8_t>(key.size());
    append(&length, 1);
    append(key.data(), static_cast<int32_t>(key.size()));
    item.textOffset = m_strsize;
    item.textLength = static_cast<int32_t>(text.size());
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // The low byte goes first whatever the byte order of the machine, so U+20AC is stored as AC
    // 20. textOf reads it back the same way.
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    // The block has to be complete before addItem, because placing the record compares keys
    // through m_strdata.
    append(bytes.data(), static_cast<int32_t>(bytes.size()));
    // A duplicate key leaves the earlier record; its bytes stay in the block unreferenced.
    addItem(&item);
}

bool TDBStringResource::add(const std::string& Afilename, int32_t Aencoding, bool Aautoline) {
    std::ifstream file(Afilename, std::ios::binary);
    if (!file) {
        return false;
    }
    // Binary mode leaves the line ends as they are in the file; addText deals with CR and LF
    // itself.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    addText(bytes, Aencoding, Aautoline);
    return !file.bad();
}

// Splits the raw bytes first and converts only the text part to UTF-8; the key keeps its bytes.
// With Aautoline, the line "A1; x||y#z" adds key "A1" with text "x|y", a line break and "z".
void TDBStringResource::addText(std::string_view Abytes, int32_t Aencoding, bool Aautoline) {
    size_t pos = 0;
    const size_t end = Abytes.size();
    const auto isBreak = [](char Ac) { return Ac == '\n' || Ac == '\r'; };
    // Must be called at the start of a line. It also swallows empty lines, since a line break
    // enters the loop too. A comment mark counts only in the first column: after leading blanks it
    // is read as part of a key.
    const auto skipComments = [&] {
        while (pos < end &&
               (isBreak(Abytes[pos]) || Abytes[pos] == '#' || Abytes[pos] == '*' || Abytes[pos] == '|')) {
            while (pos < end && !isBreak(Abytes[pos])) {
                ++pos;
            }
            while (pos < end && isBreak(Abytes[pos])) {
                ++pos;
            }
        }
    };
    const auto skipBlanks = [&] {
        while (pos < end && (Abytes[pos] == ' ' || Abytes[pos] == '\t')) {
            ++pos;
        }
    };
    skipComments();
    // Each pass starts on a byte that is not a line break, as skipComments has just consumed
    // those, so pos moves on in every pass and the loop ends.
    while (pos < end) {
        skipBlanks();
        const size_t keyStart = pos;
        while (pos < end && !isBreak(Abytes[pos]) && Abytes[pos] != ';') {
            ++pos;
        }
        const std::string_view key = trimView(Abytes.substr(keyStart, pos - keyStart));
        if (!key.empty() && key.find("<config") == std::string_view::npos) {
            // This steps over the ";" or, for a key alone on its line, over the first
            // line-break character: after CR LF the text is empty and nothing is added.
            if (pos < end) {
                ++pos;
            }
            skipBlanks();
            const size_t textStart = pos;
            while (pos < end && !isBreak(Abytes[pos])) {
                ++pos;
            }
            // Blanks after the ";" were skipped, but trailing blanks stay in the text, whereas the
            // key is trimmed on both sides.
            std::string text{Abytes.substr(textStart, pos - textStart)};
            if (!text.empty()) {
                replaceAll(text, "||", "|");
                if (Aautoline) {
                    std::replace(text.begin(), text.end(), '#', '\n');
                }
                add(key, toUtf8(text, Aencoding));
            }
        }
        while (pos < end && !isBreak(Abytes[pos])) {
            ++pos;
        }
        skipComments();
    }
}

int32_t TDBStringResource::find(std::string_view Aid) const {
    if (Aid.empty() || maxind() == 0) {
        return 0;
    }
    // Cut as in add, so an id of 45 bytes still finds the record stored under its first 40.
    const std::string_view key = Aid.substr(0, STRING_RESOURCE_ID_LENGTH);
    return searchIndexWith([&](int32_t Aind) {
        const int c = key.compare(keyAt(record(Aind).keyOffset));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    });
}

bool TDBStringResource::hasString(std::string_view Aid) const {
    return find(Aid) > 0;
}

std::string TDBStringResource::textOf(const TDBStringResourceData& Arecord) const {
    std::u16string text(static_cast<size_t>(Arecord.textLength), u'\0');
    const uint8_t* bytes = m_strdata.get() + Arecord.textOffset;
    for (int32_t i = 0; i < Arecord.textLength; ++i) {
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return utf16ToUtf8(text);
}

bool TDBStringResource::getStringUnicode(std::string_view Aid, std::string& Atxt) const {
    const int32_t ind = find(Aid);
    if (ind == 0) {
        // The fallback is the whole id, not cut to 40 bytes, converted from the system code page
        // so that the caller gets UTF-8 in both cases.
        Atxt = dbstringResourceIdToString(Aid);
        return false;
    }
    Atxt = textOf(record(ind));
    return true;
}

std::string TDBStringResource::getStringUnicode(std::string_view Aid) const {
    std::string text;
    getStringUnicode(Aid, text);
    return text;
}

bool TDBStringResource::getStringNative(std::string_view Aid, std::string& Atxt) const {
    const int32_t ind = find(Aid);
    if (ind == 0) {
        // The key is in the system code page already.
        Atxt = std::string(Aid);
        return false;
    }
    Atxt = TCodePage::get(TEncodingEncoder::getCodePage(TEncodingEncoder::getDefaultEncoding()))
               .fromUtf8(textOf(record(ind)));
    return true;
}

std::string TDBStringResource::getStringNative(std::string_view Aid) const {
    std::string text;
    getStringNative(Aid, text);
    return text;
}

// Gives the stored key bytes unconverted, while getItemIndTxt returns UTF-8.
void TDBStringResource::getItemIndId(int32_t Aind, std::string& Aid) const {
    Aid = std::string(keyAt(record(Aind).keyOffset));
}

void TDBStringResource::getItemIndTxt(int32_t Aind, std::string& Atxt) const {
    Atxt = textOf(record(Aind));
}

// Clears records and block together, as offsets without their block would be meaningless.
// m_version keeps its value.
void TDBStringResource::reset() {
    TDBAbstractSort::reset();
    m_strdata.reset();
    m_strsize = 0;
    m_strcapacity = 0;
}

void TDBStringResource::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeInt(getAutoInc());
    Astream.writeInt(maxind());
    // Records go out in index order, which loadFromStream keeps without sorting again. Its reads
    // must follow the same sequence of fields as the writes here.
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBStringResourceData& item = record(i);
        Astream.writeInt(item.keyOffset);
        Astream.writeInt(item.textOffset);
        Astream.writeInt(item.textLength);
    }
    Astream.writeInt(m_version);
    Astream.writeInt(m_strsize);
    if (m_strsize > 0) {
        Astream.writeBuffer(m_strsize, m_strdata.get());
    }
}

void TDBStringResource::loadFromStream(TDataStreamInterface& Astream) {
    // The table is emptied first and filled only after all checks, so a failed load leaves no
    // records and reports through the stream's error.
    reset();
    int32_t autoinc = 0;
    int32_t count = 0;
    Astream.readInt(autoinc);
    Astream.readInt(count);
    setAutoInc(std::min(autoinc, MAX_LOADED_AUTOINC));
    // Each record takes 12 bytes of the stream: a count beyond what is left cannot be right.
    const int64_t left = Astream.getSize() - Astream.getPosition();
    // The product is computed in 64 bits because a count such as 400,000,000 would overflow 32
    // bits. Checking before the vector is created keeps a damaged count from causing a huge
    // allocation.
    if (Astream.error() != 0 || count < 0 || static_cast<int64_t>(count) * 12 > left) {
        Astream.setError(RESULT_READ_SHORT);
        return;
    }
    std::vector<TDBStringResourceData> items(static_cast<size_t>(count));
    for (TDBStringResourceData& item : items) {
        Astream.readInt(item.keyOffset);
        Astream.readInt(item.textOffset);
        Astream.readInt(item.textLength);
    }
    int32_t size = 0;
    Astream.readInt(m_version);
    Astream.readInt(size);
    if (Astream.error() != 0 || size < 0 || size > Astream.getSize() - Astream.getPosition()) {
        Astream.setError(RESULT_READ_SHORT);
        return;
    }
    auto block = std::make_unique<uint8_t[]>(std::max(size, 1));
    if (size > 0 && Astream.readBuffer(size, block.get()) != size) {
        Astream.setError(RESULT_READ_SHORT);
        return;
    }
    // A damaged stream must not make a record point outside the block.
    for (const TDBStringResourceData& item : items) {
        // The offset is tested before it is used to read the length byte. With size 9, a key of
        // length 2 at offset 0 ends at 3 and a text of 3 units at offset 3 ends at 9, so both fit;
        // 4 units would end at 11 and be refused.
        const bool keyInside = item.keyOffset >= 0 && item.keyOffset < size &&
                               item.keyOffset + 1 + block[item.keyOffset] <= size;
        const bool textInside = item.textOffset >= 0 && item.textLength >= 0 &&
                                static_cast<int64_t>(item.textOffset) + 2LL * item.textLength <= size;
        if (!keyInside || !textInside) {
            Astream.setError(RESULT_READ_SHORT);
            return;
        }
    }
    m_strdata = std::move(block);
    m_strsize = size;
    m_strcapacity = std::max(size, 1);
    // The records were written sorted; they are taken in the stored order.
    const bool manual = manualsort();
    setManualsort(true);
    for (const TDBStringResourceData& item : items) {
        addItem(&item);
    }
    setManualsort(manual);
}

std::string TDBStringResource::dbstringResourceIdToString(std::string_view Aid) {
    return TStringResourceInterface::stringResourceIdToString(Aid);
}

// The cut counts bytes, so ids that agree in their first 40 bytes share one record.
std::string TDBStringResource::stringToDBStringResourceId(std::string_view Aid) {
    return std::string(Aid.substr(0, STRING_RESOURCE_ID_LENGTH));
}

void TIDSString::init(std::string_view Asource) {
    m_source = std::string(Asource);
    m_target.clear();
}

// Moves the text before the next mark from m_source to m_target, then adds the parameter. "Page |
// of |" with "3" and "7" becomes "Page 3" with " of |" left, then "Page 3 of 7". A "|" inside a
// parameter is not taken for a mark, since m_target is not searched.
void TIDSString::addParameter(std::string_view Aparameter) {
    const size_t mark = m_source.find('|');
    if (mark == std::string::npos) {
        m_target += m_source;
        m_source.clear();
    } else {
        m_target.append(m_source, 0, mark);
        m_source.erase(0, mark + 1);
    }
    m_target += Aparameter;
}

// Text behind the last filled mark is still in m_source and would be lost without this step. Marks
// without a parameter stay as "|".
void TIDSString::finish() {
    m_target += m_source;
    m_source.clear();
}

std::string TIDSString::getString(std::string_view Asource,
                                  std::initializer_list<std::string_view> Aparameters) {
    TIDSString ids;
    ids.init(Asource);
    for (const std::string_view parameter : Aparameters) {
        ids.addParameter(parameter);
    }
    ids.finish();
    return ids.m_target;
}

} // namespace vx
