/*
 * Converts text between UTF-8, UTF-16 units and 8-bit code pages by passing the work to TCodePage.
 * An encoder fixes the page of its own encoding when it is made, while the OEM methods ask for the
 * system's page at each call and ignore that encoding. Encoders are handed out from one list under
 * a lock and stay valid until the list is cleared.
 */
#include "core/UEncodingEncoder.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/CodePage.h"

namespace vx {

namespace {

// For 0xD0D6 the lead byte is 0xD6 and the second byte 0xD0. When the low byte starts no pair, the
// high byte is ignored.
uint16_t unicodeOfPair(const TCodePage& Apage, uint16_t Anative) {
    const auto lead = static_cast<uint8_t>(Anative & 0xFF);
    if (!Apage.isLeadByte(lead))
        return Apage.toUnicode(lead);
    return Apage.toUnicode(lead, static_cast<uint8_t>(Anative >> 8));
}

// The range check comes before the cast, which would otherwise cut a larger value down to an
// unrelated byte.
uint8_t nativeOf(const TCodePage& Apage, uint16_t Aunicode) {
    const int32_t native = Apage.fromUnicode(static_cast<char16_t>(Aunicode));
    return native >= 0 && native < 0x100 ? static_cast<uint8_t>(native)
                                         : static_cast<uint8_t>(DEFAULT_CHARACTER);
}

// The OEM code page follows the system language, which tests may pin after an encoder
// was made, so it is looked up on each use.
const TCodePage& oemPage() {
    return TCodePage::get(oemCodePage());
}

struct TSharedEncoders {
    std::mutex lock;
    std::vector<std::unique_ptr<TEncodingEncoder>> list;
};

// A local static is built on the first call, and the language makes that safe when several threads
// arrive together.
TSharedEncoders& sharedEncoders() {
    static TSharedEncoders shared;
    return shared;
}

} // namespace

// Each member is computed from the one before, so this relies on their declaration order in the
// class.
TEncodingEncoder::TEncodingEncoder(int32_t Aencoding)
    : m_encoding(Aencoding), m_codepage(getCodePage(Aencoding)), m_page(&TCodePage::get(m_codepage)) {}

int32_t TEncodingEncoder::getDefaultEncoding() {
    switch (ansiCodePage()) {
    case 1251:
        return ENCODING_CYRILLIC;
    case 936:
        return ENCODING_CHINESE;
    default:
        return ENCODING_WESTERN;
    }
}

uint16_t TEncodingEncoder::getCodePage(int32_t Aencoding) {
    switch (Aencoding) {
    case ENCODING_CYRILLIC:
        return 1251;
    case ENCODING_CHINESE:
        return 936;
    default:
        return 1252;
    }
}

uint16_t TEncodingEncoder::getNativeLength(int32_t Aencoding, uint8_t Anative) {
    return Aencoding == ENCODING_CHINESE && Anative > 128 ? 2 : 1;
}

uint16_t TEncodingEncoder::getDecodingLength(int32_t Adecoding) {
    return Adecoding == DECODING_UCS2 ? 2 : 1;
}

std::string TEncodingEncoder::getStringUTF8(std::string_view Anative) {
    return validUtf8(Anative);
}

// The lookup compares encoding numbers, not code pages, so 2 and 9 get separate encoders although
// both use page 1252. The list holds pointers, so its growth never moves an encoder already handed
// out.
TEncodingEncoder* TEncodingEncoder::getEncoder(int32_t Aencoding) {
    TSharedEncoders& shared = sharedEncoders();
    // Held over both search and insertion, so two threads cannot each add an encoder for the same
    // number.
    const std::lock_guard guard(shared.lock);
    for (const auto& encoder : shared.list) {
        if (encoder->m_encoding == Aencoding)
            return encoder.get();
    }
    shared.list.push_back(std::make_unique<TEncodingEncoder>(Aencoding));
    return shared.list.back().get();
}

void TEncodingEncoder::freeEncoder() {
    TSharedEncoders& shared = sharedEncoders();
    const std::lock_guard guard(shared.lock);
    shared.list.clear();
}

uint16_t TEncodingEncoder::getUnicode1(uint8_t Anative) const {
    return m_page->toUnicode(Anative);
}

uint16_t TEncodingEncoder::getUnicode2(uint16_t Anative) const {
    return unicodeOfPair(*m_page, Anative);
}

std::string TEncodingEncoder::getUnicodeString(std::string_view Anative) const {
    return m_page->toUtf8(Anative);
}

uint8_t TEncodingEncoder::getNative(uint16_t Aunicode) const {
    return nativeOf(*m_page, Aunicode);
}

std::string TEncodingEncoder::getNativeString(std::string_view Aunicode) const {
    return m_page->fromUtf8(Aunicode);
}

uint16_t TEncodingEncoder::getUnicodeOEM1(uint8_t Aoem) const {
    return oemPage().toUnicode(Aoem);
}

uint16_t TEncodingEncoder::getUnicodeOEM2(uint16_t Aoem) const {
    return unicodeOfPair(oemPage(), Aoem);
}

std::string TEncodingEncoder::getUnicodeOEMString(std::string_view Aoemstring) const {
    return oemPage().toUtf8(Aoemstring);
}

uint8_t TEncodingEncoder::getNativeOEM(uint16_t Aunicode) const {
    return nativeOf(oemPage(), Aunicode);
}

std::string TEncodingEncoder::getNativeOEMString(std::string_view Aunicode) const {
    return oemPage().fromUtf8(Aunicode);
}

} // namespace vx
