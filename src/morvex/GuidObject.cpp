/*
 * Converts GUIDs to and from a 22-character text and offers them to the engine as references. Two
 * kinds of reference occur: plain GUID values, read by guidOf and made by guidHandle, and GUID
 * objects, read by objectGuid. The text form and the comparison both go through canonicalBytes, so
 * they do not depend on the machine's byte order, whereas the raw data functions copy the
 * structure as it lies in memory. Input that cannot be parsed as the 22-character text ends as
 * GUID_NULL.
 */
#include "morvex/GuidObject.h"

#include <array>
#include <cstring>

#include "core/UStrUtils.h"
#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/catalogue/values_tags.h"
#include "morvex/morvex.h"

using namespace vx;
using namespace vx::morvex;

namespace vx::morvex {

namespace {

// The position of a character is its 6-bit value: '0' is 0, 'A' is 10, 'a' is 36 and '$' is 63.
// Standard Base64 orders its characters differently, so its decoders cannot read these texts.
constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";

// The GUID's bytes in the order its text shows them (D1, D2, D3 most significant first).
std::array<uint8_t, 16> canonicalBytes(const TGUID& Aguid) {
    return {static_cast<uint8_t>(Aguid.D1 >> 24),
            static_cast<uint8_t>(Aguid.D1 >> 16),
            static_cast<uint8_t>(Aguid.D1 >> 8),
            static_cast<uint8_t>(Aguid.D1),
            static_cast<uint8_t>(Aguid.D2 >> 8),
            static_cast<uint8_t>(Aguid.D2),
            static_cast<uint8_t>(Aguid.D3 >> 8),
            static_cast<uint8_t>(Aguid.D3),
            Aguid.D4[0],
            Aguid.D4[1],
            Aguid.D4[2],
            Aguid.D4[3],
            Aguid.D4[4],
            Aguid.D4[5],
            Aguid.D4[6],
            Aguid.D4[7]};
}

TGUID fromCanonical(const std::array<uint8_t, 16>& Abytes) {
    TGUID guid;
    // The bytes are widened to unsigned first, since shifting 0x80 or more by 24 would not fit a
    // signed int.
    guid.D1 =
        (uint32_t{Abytes[0]} << 24) | (uint32_t{Abytes[1]} << 16) | (uint32_t{Abytes[2]} << 8) | Abytes[3];
    guid.D2 = static_cast<uint16_t>((Abytes[4] << 8) | Abytes[5]);
    guid.D3 = static_cast<uint16_t>((Abytes[6] << 8) | Abytes[7]);
    std::memcpy(guid.D4, Abytes.data() + 8, 8);
    return guid;
}

int digitValue(char Ac) {
    const char* at = std::strchr(DIGITS, Ac);
    // strchr also finds the closing zero of the string, which would give 64, so that character is
    // ruled out separately.
    return Ac != '\0' && at ? static_cast<int>(at - DIGITS) : -1;
}

// Awidth characters of Avalue, most significant first.
void putDigits(std::string& Aout, uint32_t Avalue, int Awidth) {
    // Each character takes six bits: 255 with a width of 2 gives 3 and 63, written "3$".
    for (int i = Awidth - 1; i >= 0; --i)
        Aout += DIGITS[(Avalue >> (6 * i)) & 63];
}

} // namespace

std::string guidToBase64(const TGUID& Aguid) {
    const auto bytes = canonicalBytes(Aguid);
    std::string text;
    text.reserve(22);
    // 16 bytes do not divide by three, so the first goes alone into two characters and the other
    // 15 into five groups of four: 2 + 20 = 22.
    putDigits(text, bytes[0], 2);
    for (int i = 1; i < 16; i += 3)
        putDigits(text, (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2], 4);
    return text;
}

std::optional<TGUID> guidFromBase64(std::string_view Atext) {
    if (Atext.size() != 22)
        return std::nullopt;
    // Stops at the first character outside DIGITS, leaving Avalue half built, so callers must test
    // the result before using it.
    auto read = [&](size_t Afrom, int Awidth, uint32_t& Avalue) {
        Avalue = 0;
        for (int i = 0; i < Awidth; ++i) {
            const int digit = digitValue(Atext[Afrom + i]);
            if (digit < 0)
                return false;
            Avalue = (Avalue << 6) | static_cast<uint32_t>(digit);
        }
        return true;
    };
    std::array<uint8_t, 16> bytes{};
    // Two digits can reach 4095, but a byte ends at 255: "3$" gives 255 and passes, "40" gives 256
    // and is refused. Otherwise several texts would stand for the same GUID.
    uint32_t value;
    // The first two characters carry one byte: the first may only hold its top two bits.
    if (!read(0, 2, value) || value > 0xFF)
        return std::nullopt;
    bytes[0] = static_cast<uint8_t>(value);
    // Three bytes go with four characters per round; the last round starts at byte 13 and
    // character 18 and ends exactly at 16 and 22.
    for (int i = 1, at = 2; i < 16; i += 3, at += 4) {
        if (!read(at, 4, value))
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(value >> 16);
        bytes[i + 1] = static_cast<uint8_t>(value >> 8);
        bytes[i + 2] = static_cast<uint8_t>(value);
    }
    return fromCanonical(bytes);
}

} // namespace vx::morvex

namespace {

class TMvxGuidObject : public TMvxObject {
public:
    static constexpr int32_t TAG = MVX_CLASS_TMorvexGuid;
    explicit TMvxGuidObject(const TGUID& Aguid) : TMvxObject(TAG), guid(Aguid) {}
    // Constant after construction, so readers need no lock.
    const TGUID guid;
};

TGUID guidOf(MvxRef Ahandle) {
    // Gives the result a defined value beforehand, as the outcome of the read is not tested.
    TGUID guid = GUID_NULL;
    mvx_Guid_Read(Ahandle, &guid);
    return guid;
}

MvxRef guidHandle(const TGUID& Aguid) {
    return mvx_Guid_Create(&Aguid);
}

TGUID objectGuid(MvxRef Aobject) {
    auto object = valueOf<TMvxGuidObject>(Aobject);
    return object ? object->guid : GUID_NULL;
}

TGUID parseBase64(const std::string& Atext) {
    // The caller cannot tell a bad text from one that spells the null GUID, such as 22 zeros.
    return guidFromBase64(Atext).value_or(GUID_NULL);
}

} // namespace

namespace vx::morvex {

MvxRef guidObjectEmpty() {
    return newRef<TMvxGuidObject>(GUID_NULL);
}

// Takes a plain GUID reference and copies its value; the as-string functions below expect the
// object made here instead.
MvxRef guidObjectCreate(MvxRef Aguid) {
    return newRef<TMvxGuidObject>(guidOf(Aguid));
}

MvxRef guidObjectAsString(MvxRef Aobject) {
    return newText8(guidToStr(objectGuid(Aobject), false));
}

MvxRef guidObjectAsBraceString(MvxRef Aobject) {
    return newText8(guidToStr(objectGuid(Aobject), true));
}

MvxRef guidObjectAsBase64String(MvxRef Aobject) {
    return newText8(guidToBase64(objectGuid(Aobject)));
}

MvxRef guidObjectAsUString(MvxRef Aobject) {
    return newText16(guidToStr(objectGuid(Aobject), false));
}

MvxRef guidObjectAsBase64UString(MvxRef Aobject) {
    return newText16(guidToBase64(objectGuid(Aobject)));
}

void guidCopyToData(int64_t AaimData, MvxRef Aguid) {
    if (AaimData == 0)
        return;
    const TGUID guid = guidOf(Aguid);
    // The target must have room for a whole TGUID, and it gets the fields in machine order, not in
    // that of the text.
    std::memcpy(reinterpret_cast<void*>(AaimData), &guid, sizeof(guid));
}

MvxRef guidCreateFromData(int64_t Adata) {
    TGUID guid = GUID_NULL;
    if (Adata != 0)
        std::memcpy(&guid, reinterpret_cast<const void*>(Adata), sizeof(guid));
    return guidHandle(guid);
}

MvxRef guidFromUString(MvxRef Atext16) {
    const std::string text = text16Utf8(Atext16);
    // The length alone decides: a bad text of 22 characters gives GUID_NULL and is not tried again
    // with strToGuid.
    return guidHandle(text.size() == 22 ? parseBase64(text) : strToGuid(text));
}

MvxRef guidCreateNew(void) {
    TGUID guid = GUID_NULL;
    createGuid(guid);
    return guidHandle(guid);
}

MvxRef guidFromBase64String(MvxRef Atext8) {
    return guidHandle(parseBase64(text8(Atext8)));
}

MvxRef guidFromBase64UString(MvxRef Atext16) {
    return guidHandle(parseBase64(text16Utf8(Atext16)));
}

int32_t guidCompare(MvxRef Alhs, MvxRef Arhs) {
    // In the order of the canonical texts.
    const auto a = canonicalBytes(guidOf(Alhs));
    const auto b = canonicalBytes(guidOf(Arhs));
    // Comparing the structures directly would go wrong on little-endian machines, where a D1 of
    // 256 is stored as 00 01 and would sort before a D1 of 1.
    const int c = std::memcmp(a.data(), b.data(), a.size());
    // memcmp promises only the sign, so the result is brought to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace vx::morvex
