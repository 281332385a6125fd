#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

class TDataStreamInterface;
class TDataStreamHeap;
class TDataStreamFile;
class TEncodingEncoder;

// Line ends written by writeln; any other value writes none.
inline constexpr int32_t LINEENDING_CRLF = 1;
inline constexpr int32_t LINEENDING_LF = 2;

// Writes texts, numbers and line ends to a data stream in one decoding (DECODING_UTF8,
// DECODING_UCS2, DECODING_CODEPAGE or DECODING_OEM; an unknown decoding writes UTF-8).
// Texts are UTF-8; invalid sequences are written as U+FFFD, and characters the target
// code page lacks as "?". A write the stream does not take whole records error 22 on it
// (the first error stays), so callers read the stream's error() when done.
class TTextOutput {
public:
    // Writes the byte-order mark at once when AwriteBOM: EF BB BF for UTF-8, FF FE for
    // UCS2, nothing for the code pages. Astream is not owned and must outlive the output.
    TTextOutput(TDataStreamInterface* Astream, int32_t Adecoding, bool AwriteBOM);
    virtual ~TTextOutput() = default;
    TTextOutput(const TTextOutput&) = delete;
    TTextOutput& operator=(const TTextOutput&) = delete;

    int32_t decoding() const { return m_decoding; }
    int32_t lineEnding() const { return m_lineending; }
    void setLineEnding(int32_t Alineending) { m_lineending = Alineending; }
    TDataStreamInterface* stream() const { return m_stream; }

    // Astr in the output's decoding; for the code-page decoding in the code page of
    // Aencoding (without one, of the default encoding).
    void write(std::string_view Astr, int32_t Aencoding);
    void write(std::string_view Astr);
    void write(const char* Astr) { write(std::string_view(Astr)); }
    // The number with up to 8 decimals, trailing zeros removed.
    void write(double Afloat);
    void write(int32_t Aint);
    // A character would otherwise be taken for its number; write it as a text.
    void write(char Achar) = delete;
    // "-1" or "0".
    void write(bool Abool);
    // The whole content of a memory stream, as raw bytes.
    void write(TDataStreamHeap& Astream);
    // Converts Atext, 8-bit bytes in Aencoding's code page, to the output's decoding.
    virtual void writeNative(std::string_view Atext, int32_t Aencoding);

    void writeln();
    void writeln(std::string_view Astr) {
        write(Astr);
        writeln();
    }
    void writeln(std::string_view Astr, int32_t Aencoding) {
        write(Astr, Aencoding);
        writeln();
    }

    // Appends the bytes of a file as they are; nothing when it cannot be opened. A failed
    // write ends the copy.
    void copy(const std::string& Afilename);

protected:
    TEncodingEncoder* encoderFor(int32_t Aencoding);
    // False (and error 22 on the stream) when the stream took fewer bytes.
    bool writeBytes(std::string_view Abytes);
    void writeUtf16(std::string_view Autf8);

    int32_t m_decoding;
    TEncodingEncoder* m_encoder = nullptr; // of the last encoding used
    int32_t m_lineending = LINEENDING_CRLF;
    TDataStreamInterface* m_stream;
};

// A text output on a file that it creates or appends to. A created file replaces the old
// one atomically when the output is closed (close() or the destructor) after writes
// without error; until then, and after any failed write, the old file stays as it was.
// Appending writes to the file in place.
class TTextOutputFile : public TTextOutput {
public:
    // Creates Afilename anew, or appends to it when Aappend. The byte-order mark is
    // written when AwriteBOM and the file starts empty (a new file, or appending to a
    // file that does not exist yet), never in the middle of a file. A file that cannot be
    // opened shows as error 12 on stream() and takes no text.
    TTextOutputFile(const std::string& Afilename, int32_t Adecoding, bool Aappend, bool AwriteBOM);
    ~TTextOutputFile() override;

    // Writes the buffered text out (a created file: to its temporary file). True when
    // every byte written so far arrived: false after a failed open or write (the
    // stream's error() tells which).
    bool flush();
    // Writes the rest and closes the file; a created file takes the old one's place.
    // True when the whole text is in the file. The destructor closes as well but cannot
    // report, so writers that must know call this when done.
    bool close();

    // A new card file: with a non-zero Aversion in the code-page decoding, starting with
    // the line "VERSION 8000" (the only layout written, whatever the value); with 0 in the
    // OEM decoding and without a version line.
    static std::unique_ptr<TTextOutputFile> createVersion(const std::string& Afilename, int32_t Aversion);

private:
    struct TOpenedFile {
        std::unique_ptr<TDataStreamFile> file;
        bool empty; // nothing is in the file yet
    };
    static TOpenedFile openFile(const std::string& Afilename, bool Aappend);
    TTextOutputFile(TOpenedFile Aopened, int32_t Adecoding, bool AwriteBOM);

    std::unique_ptr<TDataStreamFile> m_file;
};

} // namespace vx
