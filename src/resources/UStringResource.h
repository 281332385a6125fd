#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UDBAbstract.h"

namespace vx {

class TDataStreamInterface;

// The program's access to its user texts, by text number or by 8-bit key, with up to five
// parameters. Implementations decide how parameters are marked and filled in.
class TStringResourceInterface : public TObject {
    VX_CLASS(TStringResourceInterface)
public:
    virtual std::string getString(int32_t Aid) = 0;
    virtual std::string getStringParameter(int32_t Aid, const std::string& Aparameter1) = 0;
    virtual std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2) = 0;
    virtual std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2,
                                           const std::string& Aparameter3) = 0;
    virtual std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2, const std::string& Aparameter3,
                                           const std::string& Aparameter4) = 0;
    virtual std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2, const std::string& Aparameter3,
                                           const std::string& Aparameter4,
                                           const std::string& Aparameter5) = 0;
    virtual std::string getStringParameter(int32_t Aid, const std::vector<std::string>& AArgs) = 0;

    // Keys are 8-bit texts; std::string_view keeps these forms apart from the numbered ones.
    virtual std::string getString(std::string_view Aid) = 0;
    virtual std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1) = 0;
    virtual std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2) = 0;
    virtual std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2,
                                           const std::string& Aparameter3) = 0;
    virtual std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2, const std::string& Aparameter3,
                                           const std::string& Aparameter4) = 0;
    virtual std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                           const std::string& Aparameter2, const std::string& Aparameter3,
                                           const std::string& Aparameter4,
                                           const std::string& Aparameter5) = 0;

    // Fills parameters into a text that is translated already.
    virtual std::string concatenateStringParameter(const std::string& Atranslation,
                                                   const std::string& Aparameter1) = 0;
    virtual std::string concatenateStringParameter(const std::string& Atranslation,
                                                   const std::string& Aparameter1,
                                                   const std::string& Aparameter2) = 0;
    virtual std::string concatenateStringParameter(const std::string& Atranslation,
                                                   const std::string& Aparameter1,
                                                   const std::string& Aparameter2,
                                                   const std::string& Aparameter3) = 0;
    virtual std::string concatenateStringParameter(const std::string& Atranslation,
                                                   const std::string& Aparameter1,
                                                   const std::string& Aparameter2,
                                                   const std::string& Aparameter3,
                                                   const std::string& Aparameter4) = 0;
    virtual std::string
    concatenateStringParameter(const std::string& Atranslation, const std::string& Aparameter1,
                               const std::string& Aparameter2, const std::string& Aparameter3,
                               const std::string& Aparameter4, const std::string& Aparameter5) = 0;

    // Key bytes in the system code page to UTF-8 and back.
    static std::string stringResourceIdToString(std::string_view Aid);
    static std::string stringToStringResourceId(std::string_view Aid);

protected:
    TStringResourceInterface() = default;
};

// The encoding number that reads a string-table file as UTF-8 (the program's own files).
inline constexpr int32_t STRING_FILE_UTF8 = 65001;

// Longest key of a string table, in bytes.
inline constexpr int32_t STRING_RESOURCE_ID_LENGTH = 40;

// One record of a string table: where its key and text lie in the string block.
struct TDBStringResourceData {
    int32_t keyOffset;
    int32_t textOffset;
    int32_t textLength; // in UTF-16 code units
};

// A table of texts by 8-bit key (at most 40 bytes, compared byte by byte as unsigned values,
// case-sensitive), kept sorted. Keys and texts share one growing string block; for each
// record it holds a length byte, the key bytes and the text as UTF-16LE without terminator.
class TDBStringResource : public TDBAbstractSort {
    VX_CLASS(TDBStringResource)
public:
    explicit TDBStringResource(int32_t Aautoinc = 64);

    // Adds a text; a key already present keeps its earlier text.
    void add(std::string_view Aid, const std::string& Atext);
    // Adds the texts of a "key;text" file read in code page Aencoding (65001 for UTF-8).
    // Lines starting with "#", "*" or "|" are comments; "||" in a text stands for "|", and
    // with Aautoline "#" starts a new line. Returns false when the file cannot be read.
    bool add(const std::string& Afilename, int32_t Aencoding, bool Aautoline);
    // The same on text already in memory.
    void addText(std::string_view Abytes, int32_t Aencoding, bool Aautoline);

    bool hasString(std::string_view Aid) const;
    // The text of Aid; false, with the key itself as text, when the key is absent or empty.
    bool getStringUnicode(std::string_view Aid, std::string& Atxt) const;
    std::string getStringUnicode(std::string_view Aid) const;
    // The same in 8-bit characters of the program's default encoding.
    bool getStringNative(std::string_view Aid, std::string& Atxt) const;
    std::string getStringNative(std::string_view Aid) const;

    // Key and text of record Aind (1-based).
    void getItemIndId(int32_t Aind, std::string& Aid) const;
    void getItemIndTxt(int32_t Aind, std::string& Atxt) const;

    int32_t version() const { return m_version; }
    int32_t getStringSize() const { return m_strsize; }

    void reset() override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;

    static std::string dbstringResourceIdToString(std::string_view Aid);
    // Cut to the longest key.
    static std::string stringToDBStringResourceId(std::string_view Aid);

    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

private:
    const TDBStringResourceData& record(int32_t Aind) const {
        return *static_cast<const TDBStringResourceData*>(getItem(Aind));
    }
    std::string_view keyAt(int32_t AkeyOffset) const;
    std::string textOf(const TDBStringResourceData& Arecord) const;
    int32_t find(std::string_view Aid) const;
    void append(const void* Abytes, int32_t Asize);

    std::unique_ptr<uint8_t[]> m_strdata;
    int32_t m_strsize = 0;
    int32_t m_strcapacity = 0;
    int32_t m_version = 2;
};

// Fills parameters into a text at "|" marks, one mark per parameter in order; parameters
// beyond the marks are appended.
struct TIDSString {
    std::string m_source;
    std::string m_target;

    void init(std::string_view Asource);
    void addParameter(std::string_view Aparameter);
    void finish();

    static std::string getString(std::string_view Asource,
                                 std::initializer_list<std::string_view> Aparameters = {});
};

} // namespace vx
