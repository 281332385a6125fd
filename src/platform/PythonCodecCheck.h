#pragma once

// Test support for text conversions: Debian's Python, whose codecs are independent of
// glibc's iconv tables, judges what the conversions make; bytes are compared as hex; the
// system language is pinned per test. For test sources only.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace vx {

inline std::string hex(std::string_view Abytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : Abytes) {
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 15];
    }
    return out;
}

inline std::string fromHex(std::string_view Ahex) {
    std::string out;
    for (size_t i = 0; i + 1 < Ahex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(Ahex.substr(i, 2)), nullptr, 16));
    return out;
}

// Runs Aprogram under Debian's Python with Aarguments as sys.argv[1:] and returns what it
// prints; a run that fails fails the test.
inline std::string runPython(const std::string& Aprogram, const std::vector<std::string>& Aarguments = {}) {
    // The program goes through a file so that it needs no shell quoting; named per process
    // because tests of several builds may run at the same time.
    const std::string path = testing::TempDir() + "python_check_" + std::to_string(getpid()) + ".py";
    FILE* script = std::fopen(path.c_str(), "w");
    EXPECT_NE(script, nullptr) << path;
    if (!script)
        return {};
    std::fputs(Aprogram.c_str(), script);
    std::fclose(script);
    std::string command = "/usr/bin/python3 " + path;
    for (const std::string& argument : Aarguments) {
        command += " '";
        for (char c : argument)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe)
        return {};
    std::string out;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << out;
    std::remove(path.c_str());
    return out;
}

// The bytes of the UTF-8 text Autf8 in Python's codec Acodec, as hex; a character the
// codec lacks becomes "?".
inline std::string pythonEncodeHex(const std::string& Autf8, const std::string& Acodec) {
    return runPython("import sys\n"
                     "sys.stdout.write(bytes.fromhex(sys.argv[1]).decode('utf-8')"
                     ".encode(sys.argv[2], 'replace').hex())\n",
                     {hex(Autf8), Acodec});
}

// The text of file Apath read with Python's codec Acodec, as UTF-8.
inline std::string pythonDecodeFile(const std::string& Apath, const std::string& Acodec) {
    return runPython("import sys\n"
                     "sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode(sys.argv[2])"
                     ".encode('utf-8'))\n",
                     {Apath, Acodec});
}

// Pins the system language for one scope and restores it afterwards.
class TPinnedLanguage {
public:
    explicit TPinnedLanguage(uint16_t Alanguage) : m_saved(systemLanguageId()) {
        setSystemLanguageId(Alanguage);
    }
    ~TPinnedLanguage() { setSystemLanguageId(m_saved); }
    TPinnedLanguage(const TPinnedLanguage&) = delete;
    TPinnedLanguage& operator=(const TPinnedLanguage&) = delete;

private:
    uint16_t m_saved;
};

} // namespace vx
