#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UResultCodes.h"
#include "core/UXMLTag.h"

namespace vx {

class TDataStreamInterface;
class TParser;
class TTextOutput;

// One XML document: a single root element and the first error met while parsing it.
//
// Reading goes through the text tokenizer with a small recursive parser of its own that
// keeps what the program's files need (attributes, element texts, comments, "<!" markup)
// and is lenient with the rest. Writing goes through a text writer, with a declaration
// naming the output encoding. Encodings are given as a decoding constant (DECODING_UTF8,
// DECODING_UCS2, DECODING_CODEPAGE, DECODING_OEM) plus, for the two code-page kinds, one
// of the ENCODING_ constants that picks the code page.
class TXMLFile {
public:
    // Elements nested deeper than this are refused as a syntax error, so that hostile
    // input cannot exhaust the stack. No real file comes near it.
    static constexpr int32_t MAX_DEPTH = 1000;

    TXMLFile() = default;
    // A document with a new data-file root naming the application (creator: the current
    // user, today).
    TXMLFile(const std::string& AappName, const std::string& AappVersion, const std::string& AppChangeSet);
    // A document with a new data-file root with the given creator and date and the current
    // user as editor.
    TXMLFile(const std::string& Acreator, const std::string& Adate, const std::string& AappName,
             const std::string& AappVersion, const std::string& AppChangeSet);
    TXMLFile(const TXMLFile&) = delete;
    TXMLFile& operator=(const TXMLFile&) = delete;
    ~TXMLFile();

    TXMLTag* getRoot() const { return m_root.get(); }
    int32_t getError() const { return m_error; }
    bool hasRoot() const { return m_root != nullptr; }
    // The input ended among the children of an element, so the root element was never
    // closed. Reading keeps such a tree without an error; a reader that must not take a
    // file cut short as complete asks here.
    bool getUnclosed() const { return m_unclosed; }

    // Replaces the root by a data-file root without an editor, the creator being the
    // current user with today's date.
    void createRoot(const std::string& AappName, const std::string& AappVersion,
                    const std::string& AppChangeSet, bool AwriteCreator);
    // Replaces the root by TXMLTag::createRoot with the same arguments.
    void createRoot(const std::string& Acreator, const std::string& Adate, const std::string& AappName,
                    const std::string& AappVersion, const std::string& AppChangeSet, bool AwriteCreator,
                    bool AwriteEditor);
    // Installs Aroot and hands back the previous root (null when there was none).
    std::unique_ptr<TXMLTag> setRoot(std::unique_ptr<TXMLTag> Aroot);
    // Takes over Afxml's root, which is left without one; this document's old root is freed.
    void ownRoot(TXMLFile& Afxml);
    // Hands the root to the caller; the document is left without one.
    std::unique_ptr<TXMLTag> ownRoot();
    // Frees the root and clears the error and the unclosed mark.
    void reset();

    // Writes the declaration and the tree through Atextoutput, converting texts with
    // Aencoding. Returns the error code of the writer's stream, 0 when all went well.
    // An empty document writes nothing.
    int32_t write(TTextOutput& Atextoutput, int32_t Aencoding);
    // Creates Afilename anew in Adecoding with a byte-order mark and writes the document.
    int32_t write(const std::string& Afilename, int32_t Adecoding, int32_t Aencoding);
    // The document as one text, starting with the UCS2 declaration, without line ends.
    std::string writeToString();

    // Parses one element from the tokenizer's current character on; true when a root was
    // read (also when getError() reports a syntax error inside it). The tokenizer is left
    // where reading stopped, also after an error: the document is read in one pass and
    // nothing reads on from a remembered position. Without a declaration the parse goes
    // on from the "<" already consumed, which reads the same as starting over.
    bool load(TParser& Aparser);
    // The same through a new tokenizer on Astream, which stays the caller's.
    bool load(TDataStreamInterface& Astream, int32_t Adecoding, int32_t Aencoding);
    // The same on a file; a missing or empty file gives false and no error.
    bool load(const std::string& Afilename, int32_t Adecoding, int32_t Aencoding);
    // Parses a text as written by writeToString; an empty text gives false.
    bool loadFromString(const std::string& Astring);

    // True unless the header names a version newer (in its first three parts) than the
    // program's; then the user is asked and the answer decides (a "yes" is also logged).
    bool checkVersion();
    // The same without asking: a newer file is logged and gives false.
    bool checkVersionMsg();

private:
    std::unique_ptr<TXMLTag> m_root;
    int32_t m_error = 0;
    bool m_unclosed = false;

    bool isNewerFile(std::string& Aversion) const;
};

} // namespace vx
