/*
 * Turns UTF-8 text, numbers and line ends into the bytes of one decoding and passes them to a data
 * stream. Numbers and booleans become text first and take the text route, which picks the
 * conversion by decoding. Converted text, byte-order marks, line ends and copied files all end in
 * one byte writer, which records a short write on the stream. The file output opens its stream
 * before the base is built, since the base may write the mark at once, and judges success by that
 * stream's error.
 */
#include "core/UTextOutput.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UStrNumbers.h"
#include "platform/CodePage.h"

namespace vx {

namespace {

static_assert(std::endian::native == std::endian::little,
              "UCS2 output writes UTF-16 units as they lie in memory");

// Largest piece of a file copied at once.
constexpr int64_t COPY_CHUNK = 1024 * 1024;
// Largest piece handed to the stream at once: its transfers are 32-bit.
constexpr size_t MAX_TRANSFER = 1 << 30;

} // namespace

TTextOutput::TTextOutput(TDataStreamInterface* Astream, int32_t Adecoding, bool AwriteBOM)
    : m_decoding(Adecoding), m_stream(Astream) {
    if (!AwriteBOM)
        return;
    if (m_decoding == DECODING_UTF8)
        writeBytes("\xEF\xBB\xBF");
    else if (m_decoding == DECODING_UCS2)
        writeBytes("\xFF\xFE");
}

TEncodingEncoder* TTextOutput::encoderFor(int32_t Aencoding) {
    // The last encoder is kept, so a run of texts in one encoding needs one lookup. The pointer is
    // not owned; nothing here deletes it.
    if (!m_encoder || m_encoder->encoding() != Aencoding)
        m_encoder = TEncodingEncoder::getEncoder(Aencoding);
    return m_encoder;
}

bool TTextOutput::writeBytes(std::string_view Abytes) {
    while (!Abytes.empty()) {
        // The size is limited before the cast, so that it fits 32 bits: 2.5 GiB go out as pieces
        // of 1, 1 and 0.5 GiB.
        const auto piece = static_cast<int32_t>(std::min(Abytes.size(), MAX_TRANSFER));
        // The raw write records nothing itself; a short write must show on the stream,
        // whose error is how callers learn that the text is incomplete.
        if (m_stream->write(piece, Abytes.data()) != piece) {
            m_stream->setError(RESULT_WRITE_SHORT);
            return false;
        }
        Abytes.remove_prefix(static_cast<size_t>(piece));
    }
    return true;
}

void TTextOutput::writeUtf16(std::string_view Autf8) {
    const std::u16string units = utf8ToUtf16(Autf8);
    writeBytes(
        std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t)));
}

void TTextOutput::write(std::string_view Astr, int32_t Aencoding) {
    if (Astr.empty())
        return;
    switch (m_decoding) {
    case DECODING_UCS2:
        writeUtf16(Astr);
        break;
    case DECODING_CODEPAGE:
        writeBytes(encoderFor(Aencoding)->getNativeString(Astr));
        break;
    case DECODING_OEM:
        writeBytes(encoderFor(Aencoding)->getNativeOEMString(Astr));
        break;
    default:
        if (isValidUtf8(Astr))
            writeBytes(Astr);
        else
            writeBytes(validUtf8(Astr));
        break;
    }
}

void TTextOutput::write(std::string_view Astr) {
    write(Astr, TEncodingEncoder::getDefaultEncoding());
}

void TTextOutput::write(double Afloat) {
    write(floatToStr(Afloat, 8));
}

void TTextOutput::write(int32_t Aint) {
    write(std::to_string(Aint));
}

void TTextOutput::write(bool Abool) {
    // Both literals decay to const char*, which has an overload of its own; without that one the
    // pointer would convert to bool and call this method again.
    write(Abool ? "-1" : "0");
}

void TTextOutput::write(TDataStreamHeap& Astream) {
    if (Astream.stream())
        writeBytes(std::string_view(reinterpret_cast<const char*>(Astream.stream()),
                                    static_cast<size_t>(Astream.getSize())));
}

void TTextOutput::writeNative(std::string_view Atext, int32_t Aencoding) {
    if (Atext.empty())
        return;
    if (m_decoding == DECODING_CODEPAGE) {
        writeBytes(Atext);
        return;
    }
    // This call also leaves m_encoder set to the encoder of Aencoding, which the OEM branch below
    // uses directly.
    const std::string text = encoderFor(Aencoding)->getUnicodeString(Atext);
    if (m_decoding == DECODING_UCS2)
        writeUtf16(text);
    else if (m_decoding == DECODING_OEM)
        writeBytes(m_encoder->getNativeOEMString(text));
    else
        writeBytes(text);
}

void TTextOutput::writeln() {
    const bool wide = m_decoding == DECODING_UCS2;
    // The lengths are given because the wide line ends contain zero bytes; a view made from the
    // literal alone would stop after the first byte.
    if (m_lineending == LINEENDING_CRLF)
        writeBytes(wide ? std::string_view("\r\0\n\0", 4) : std::string_view("\r\n"));
    else if (m_lineending == LINEENDING_LF)
        writeBytes(wide ? std::string_view("\n\0", 2) : std::string_view("\n"));
}

void TTextOutput::copy(const std::string& Afilename) {
    const std::unique_ptr<TBufferedFileStream> file = openReadStreamRetry(Afilename);
    if (!file)
        return;
    const int64_t size = streamSize(file.get());
    if (size <= 0)
        return;
    const auto chunk = static_cast<int32_t>(std::min(size, COPY_CHUNK));
    const auto buffer = std::make_unique<char[]>(static_cast<size_t>(chunk));
    // The size above only sets the buffer; a short read ends the loop. A file of 1 MiB + 7 bytes
    // gives reads of 1 MiB and 7, while one of exactly 1 MiB needs a further read that returns
    // nothing.
    while (true) {
        const int32_t got = file->read(buffer.get(), chunk);
        if (got <= 0 || !writeBytes(std::string_view(buffer.get(), static_cast<size_t>(got))) || got < chunk)
            return;
    }
}

TTextOutputFile::TOpenedFile TTextOutputFile::openFile(const std::string& Afilename, bool Aappend) {
    // Appending to a file that does not exist yet creates it, so that the first text of
    // a log is not lost.
    if (Aappend && fileExists(Afilename)) {
        auto file = std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_APPEND, 0);
        // Asked before the return, since the braces there are evaluated from left to right and
        // would have moved file away already.
        const bool empty = file->positionStart() == 0;
        return {std::move(file), empty};
    }
    return {std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_CREATE, 0), true};
}

// The base is initialised before m_file, so it takes the raw pointer while Aopened still owns the
// stream. Moving the unique_ptr afterwards leaves the stream at the same address, and m_stream
// stays valid.
TTextOutputFile::TTextOutputFile(TOpenedFile Aopened, int32_t Adecoding, bool AwriteBOM)
    : TTextOutput(Aopened.file.get(), Adecoding, AwriteBOM && Aopened.empty),
      m_file(std::move(Aopened.file)) {}

TTextOutputFile::TTextOutputFile(const std::string& Afilename, int32_t Adecoding, bool Aappend,
                                 bool AwriteBOM)
    : TTextOutputFile(openFile(Afilename, Aappend), Adecoding, AwriteBOM) {}

TTextOutputFile::~TTextOutputFile() = default;

bool TTextOutputFile::flush() {
    return m_file->flush() && m_file->error() == 0;
}

bool TTextOutputFile::close() {
    return m_file->close() && m_file->error() == 0;
}

std::unique_ptr<TTextOutputFile> TTextOutputFile::createVersion(const std::string& Afilename,
                                                                int32_t Aversion) {
    if (Aversion == 0)
        return std::make_unique<TTextOutputFile>(Afilename, DECODING_OEM, false, false);
    auto output = std::make_unique<TTextOutputFile>(Afilename, DECODING_CODEPAGE, false, false);
    // Written before the caller gets the output, so it ends in CRLF whatever line ending is set
    // later.
    output->writeln("VERSION 8000");
    return output;
}

} // namespace vx
