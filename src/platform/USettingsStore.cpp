/*
 * Keeps typed settings in one text file, a line per value with tab-separated kind, key, name and
 * escaped value. Nothing is cached: a read parses the file afresh and searches the entries,
 * ignoring ASCII case in keys and names. A modification goes through change, which holds a lock
 * file while it loads the entries, edits them and saves the result. Saving writes a temporary file
 * and renames it over the old one, so readers, which take no lock, find either the old file or the
 * new one. Callers reach the store through an installed pointer or, without one, a default store
 * in the application data folder.
 */
#include "platform/USettingsStore.h"

#include "platform/SpecialFolders.h"
#include "platform/UFileLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace vx {

namespace {

// Folds ASCII letters only and ignores the locale; other bytes, such as those of UTF-8 letters,
// must match exactly.
char fold(char Ach) {
    return (Ach >= 'A' && Ach <= 'Z') ? static_cast<char>(Ach - 'A' + 'a') : Ach;
}

bool equalNoCase(const std::string& Aa, const std::string& Ab) {
    if (Aa.size() != Ab.size())
        return false;
    for (size_t i = 0; i < Aa.size(); ++i)
        if (fold(Aa[i]) != fold(Ab[i]))
            return false;
    return true;
}

// One trailing "\" is not part of the key.
std::string keyPath(const std::string& Akey) {
    if (!Akey.empty() && Akey.back() == '\\')
        return Akey.substr(0, Akey.size() - 1);
    return Akey;
}

// True when Akey is Aparent itself or lies below it.
bool isWithin(const std::string& Akey, const std::string& Aparent) {
    // An empty parent contains every key, so deleteKey with an empty key removes all entries.
    if (Aparent.empty())
        return true;
    if (Akey.size() < Aparent.size() || !equalNoCase(Akey.substr(0, Aparent.size()), Aparent))
        return false;
    // The match must end at a separator: "Software\Q+T\X" lies within "Software\Q+T", but
    // "Software\Q+T2" does not, as its next character is "2".
    return Akey.size() == Aparent.size() || Akey[Aparent.size()] == '\\';
}

// Keeps raw tabs and line ends out of the fields, since load splits on them. The backslash itself
// is doubled so that a literal backslash followed by "t" does not come back as a tab.
std::string escape(const std::string& Atext) {
    std::string out;
    out.reserve(Atext.size());
    for (char ch : Atext) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

bool unescape(const std::string& Atext, std::string& Aout) {
    Aout.clear();
    for (size_t i = 0; i < Atext.size(); ++i) {
        if (Atext[i] != '\\') {
            Aout += Atext[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the text has none,
        // so the field is malformed.
        if (++i == Atext.size())
            return false;
        switch (Atext[i]) {
        case '\\':
            Aout += '\\';
            break;
        case 't':
            Aout += '\t';
            break;
        case 'n':
            Aout += '\n';
            break;
        case 'r':
            Aout += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// These tags are the file format and must agree with the table in kindOf, or load skips the
// entries written with them.
const char* kindTag(TSettingsStore::TKind Akind) {
    switch (Akind) {
    case TSettingsStore::TKind::String:
        return "s";
    case TSettingsStore::TKind::Integer:
        return "i";
    case TSettingsStore::TKind::Boolean:
        return "b";
    case TSettingsStore::TKind::Binary:
        return "x";
    }
    return "s";
}

bool kindOf(const std::string& Atag, TSettingsStore::TKind& Akind) {
    static const std::pair<const char*, TSettingsStore::TKind> kinds[] = {
        {"s", TSettingsStore::TKind::String},
        {"i", TSettingsStore::TKind::Integer},
        {"b", TSettingsStore::TKind::Boolean},
        {"x", TSettingsStore::TKind::Binary}};
    for (const auto& [tag, kind] : kinds)
        if (Atag == tag) {
            Akind = kind;
            return true;
        }
    return false;
}

// The stored text of a value is checked against its kind, so a hand-edited file cannot
// hand a reader an integer that is no integer.
bool validValue(TSettingsStore::TKind Akind, const std::string& Avalue) {
    switch (Akind) {
    case TSettingsStore::TKind::String:
        return true;
    case TSettingsStore::TKind::Boolean:
        return Avalue == "0" || Avalue == "1";
    case TSettingsStore::TKind::Integer: {
        if (Avalue.empty())
            return false;
        size_t used = 0;
        try {
            (void)std::stoll(Avalue, &used);
        } catch (...) {
            return false;
        }
        // stoll stops at the first character it cannot use, so the whole text must have been
        // consumed: "12x" uses 2 of 3 characters and is refused. An out-of-range number throws and
        // is refused above. readInteger relies on this check, as it converts without a catch.
        return used == Avalue.size();
    }
    case TSettingsStore::TKind::Binary:
        // Only whole pairs of lowercase digits pass; fromHex does no checking of its own and would
        // turn other characters into wrong bytes.
        return Avalue.size() % 2 == 0 && Avalue.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    return false;
}

std::string toHex(const std::string& Abytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(Abytes.size() * 2);
    // The bytes must be unsigned, or values from 128 up could give a negative index. Byte 165
    // gives digits 10 and 5, so "a5".
    for (unsigned char b : Abytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string fromHex(const std::string& Ahex) {
    // Digits sort before letters in ASCII, so one comparison tells them apart: "a5" gives 10 and
    // 5, and 10 * 16 + 5 = 165.
    auto nibble = [](char Ach) { return Ach <= '9' ? Ach - '0' : Ach - 'a' + 10; };
    std::string out;
    out.reserve(Ahex.size() / 2);
    for (size_t i = 0; i + 1 < Ahex.size(); i += 2)
        out += static_cast<char>(nibble(Ahex[i]) * 16 + nibble(Ahex[i + 1]));
    return out;
}

// The whole file; false when it exists but cannot be read to its end. A missing file is
// an empty store.
bool readStoreFile(const std::string& Apath, std::string& Abytes) {
    Abytes.clear();
    const int fd = ::open(Apath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    char buffer[16384];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        Abytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // The loop leaves n at 0 only at the end of the file; after a read error it is negative, and
    // Abytes holds just the part read before it.
    return n == 0;
}

// Not owned; null means that getSettingsStore falls back to the program's own store.
TSettingsStore* installedStore = nullptr;

} // namespace

TSettingsStore::TSettingsStore(std::string Afolder, std::string Afilename) : m_folder(std::move(Afolder)) {
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    m_filename = m_folder + Afilename;
}

// Returns whether the file could be read, not whether every line was valid. Lines that do not
// parse are skipped, so a later save writes the file without them. After a read error Aentries
// still receives the valid lines among the bytes obtained.
bool TSettingsStore::load(std::vector<TEntry>& Aentries) const {
    Aentries.clear();
    std::string bytes;
    const bool read = readStoreFile(m_filename, bytes);
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        std::string fields[4];
        size_t start = 0;
        int count = 0;
        for (; count < 4; ++count) {
            // Only the first three fields end at a tab; the fourth takes the rest of the line. In
            // "s", tab, "K", tab, "N", tab, "V" the tabs stand at 1, 3 and 5, so the fields start
            // at 0, 2, 4 and 6.
            const size_t tab = count < 3 ? line.find('\t', start) : std::string::npos;
            if (count < 3 && tab == std::string::npos)
                break;
            fields[count] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            start = tab + 1;
        }
        TEntry entry;
        if (count < 4 || !kindOf(fields[0], entry.kind) || !unescape(fields[1], entry.key) ||
            !unescape(fields[2], entry.name) || !unescape(fields[3], entry.value) ||
            !validValue(entry.kind, entry.value))
            continue;
        Aentries.push_back(std::move(entry));
    }
    return read;
}

std::vector<TSettingsStore::TEntry> TSettingsStore::entries() const {
    std::vector<TEntry> result;
    // The result is ignored on purpose of reading: lookups work with whatever could be read, while
    // change refuses to go on after a failed load.
    load(result);
    return result;
}

bool TSettingsStore::change(const std::function<bool(std::vector<TEntry>&)>& Achange) {
    // Held until the function returns, so the load, the edit and the save form one step; otherwise
    // two writers could load the same entries and the later save would drop the earlier change.
    TFileLock lock(m_filename + ".lock");
    std::vector<TEntry> entries;
    // Writing without the lock, or over values that could not be read, would lose them.
    if (!lock.locked() || !load(entries))
        return false;
    // When Achange returns false, nothing is saved and the caller gets false; the delete functions
    // use this when no entry matched.
    return Achange(entries) && save(entries);
}

bool TSettingsStore::save(const std::vector<TEntry>& Aentries) const {
    std::ostringstream text;
    for (const TEntry& entry : Aentries)
        text << kindTag(entry.kind) << '\t' << escape(entry.key) << '\t' << escape(entry.name) << '\t'
             << escape(entry.value) << '\n';
    const std::string bytes = text.str();
    const std::string temporary = m_filename + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take only part of the bytes, so it continues from where the last call stopped. An
    // error leaves done short of the size, which the check below turns into a failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    // close stands first so that it runs whatever happened before; the rename is reached only when
    // the write, fsync and close all succeeded, and otherwise the old file stays in place.
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), m_filename.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool TSettingsStore::read(const std::string& Akey, const std::string& Aname, TKind Akind,
                          std::string& Avalue) const {
    const std::string key = keyPath(Akey);
    for (const TEntry& entry : entries())
        if (equalNoCase(entry.key, key) && equalNoCase(entry.name, Aname)) {
            // The first entry with this key and name decides: one of another kind fails the read
            // and leaves Avalue untouched.
            if (entry.kind != Akind)
                return false;
            Avalue = entry.value;
            return true;
        }
    return false;
}

bool TSettingsStore::write(const std::string& Akey, const std::string& Aname, TKind Akind,
                           const std::string& Avalue) {
    std::error_code error;
    // Comes before change because the lock file and the temporary file live in this folder. The
    // error is not examined here, as a folder that is still missing makes the save fail.
    std::filesystem::create_directories(m_folder, error);
    const std::string key = keyPath(Akey);
    return change([&](std::vector<TEntry>& Aentries) {
        for (TEntry& entry : Aentries)
            if (equalNoCase(entry.key, key) && equalNoCase(entry.name, Aname)) {
                // Replaces the kind too, so a name holds one value; the key and name keep the
                // spelling they were first stored with.
                entry.kind = Akind;
                entry.value = Avalue;
                return true;
            }
        Aentries.push_back({Akind, key, Aname, Avalue});
        return true;
    });
}

bool TSettingsStore::readString(const std::string& Akey, const std::string& Aname,
                                std::string& Avalue) const {
    return read(Akey, Aname, TKind::String, Avalue);
}

bool TSettingsStore::readInteger(const std::string& Akey, const std::string& Aname, int64_t& Avalue) const {
    std::string text;
    if (!read(Akey, Aname, TKind::Integer, text))
        return false;
    Avalue = std::stoll(text);
    return true;
}

bool TSettingsStore::readBool(const std::string& Akey, const std::string& Aname, bool& Avalue) const {
    std::string text;
    if (!read(Akey, Aname, TKind::Boolean, text))
        return false;
    Avalue = text == "1";
    return true;
}

bool TSettingsStore::readBinary(const std::string& Akey, const std::string& Aname,
                                std::string& Avalue) const {
    std::string text;
    if (!read(Akey, Aname, TKind::Binary, text))
        return false;
    Avalue = fromHex(text);
    return true;
}

bool TSettingsStore::getKind(const std::string& Akey, const std::string& Aname, TKind& Akind) const {
    const std::string key = keyPath(Akey);
    for (const TEntry& entry : entries())
        if (equalNoCase(entry.key, key) && equalNoCase(entry.name, Aname)) {
            Akind = entry.kind;
            return true;
        }
    return false;
}

bool TSettingsStore::writeString(const std::string& Akey, const std::string& Aname,
                                 const std::string& Avalue) {
    return write(Akey, Aname, TKind::String, Avalue);
}

bool TSettingsStore::writeInteger(const std::string& Akey, const std::string& Aname, int64_t Avalue) {
    return write(Akey, Aname, TKind::Integer, std::to_string(Avalue));
}

bool TSettingsStore::writeBool(const std::string& Akey, const std::string& Aname, bool Avalue) {
    return write(Akey, Aname, TKind::Boolean, Avalue ? "1" : "0");
}

bool TSettingsStore::writeBinary(const std::string& Akey, const std::string& Aname,
                                 const std::string& Avalue) {
    return write(Akey, Aname, TKind::Binary, toHex(Avalue));
}

bool TSettingsStore::deleteValue(const std::string& Akey, const std::string& Aname) {
    const std::string key = keyPath(Akey);
    return change([&](std::vector<TEntry>& Aentries) {
        // A count of zero makes change skip the save, so deleting a missing value returns false
        // and leaves the file alone.
        return std::erase_if(Aentries, [&](const TEntry& Aentry) {
                   return equalNoCase(Aentry.key, key) && equalNoCase(Aentry.name, Aname);
               }) != 0;
    });
}

bool TSettingsStore::deleteKey(const std::string& Akey) {
    const std::string key = keyPath(Akey);
    return change([&](std::vector<TEntry>& Aentries) {
        return std::erase_if(Aentries, [&](const TEntry& Aentry) { return isWithin(Aentry.key, key); }) != 0;
    });
}

std::vector<std::string> TSettingsStore::listValues(const std::string& Akey) const {
    std::vector<std::string> names;
    const std::string key = keyPath(Akey);
    for (const TEntry& entry : entries())
        if (equalNoCase(entry.key, key))
            names.push_back(entry.name);
    return names;
}

std::vector<std::string> TSettingsStore::listKeys(const std::string& Akey) const {
    std::vector<std::string> keys;
    const std::string key = keyPath(Akey);
    for (const TEntry& entry : entries()) {
        // Skips values that belong to the key itself, which name no subkey.
        if (!isWithin(entry.key, key) || entry.key.size() == key.size())
            continue;
        const size_t start = key.empty() ? 0 : key.size() + 1;
        // Takes the one path part after the key. For key "A" and entry "A\B\C", start is 2 and the
        // next backslash is at 3, so one character, "B", is taken. Without a further backslash the
        // count exceeds what is left, and substr takes the rest.
        const std::string sub = entry.key.substr(start, entry.key.find('\\', start) - start);
        bool known = false;
        // Several entries can lie below one subkey, so it is listed once, in the spelling met
        // first.
        for (const std::string& k : keys)
            known = known || equalNoCase(k, sub);
        if (!known)
            keys.push_back(sub);
    }
    return keys;
}

TSettingsStore& getSettingsStore() {
    if (installedStore != nullptr)
        return *installedStore;
    // Built on the first call that finds no installed store, so a program or test that installs
    // its own beforehand does not create it.
    static TSettingsStore programStore(specialFolderPath(FOLDER_APPDATA) + "vireomodel/");
    return programStore;
}

// Returns the previous pointer so that the caller can restore it; null brings back the default
// store. The installed store must outlive its installation.
TSettingsStore* setSettingsStore(TSettingsStore* Astore) {
    TSettingsStore* previous = installedStore;
    installedStore = Astore;
    return previous;
}

} // namespace vx
