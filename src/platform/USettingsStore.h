#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

// The user's typed settings: values of four kinds (text, integer, Boolean, bytes) named by
// a key path such as "Software\Q+T\Vireo47" and a value name, kept in one text file.
//
// Key paths use "\" between levels; one trailing "\" is ignored. Key paths and value names
// compare without regard to the case of ASCII letters, as the settings of the program
// always have. Every call reads the file afresh and every change is written to a
// temporary file in the same folder, flushed and renamed over the old one under a lock,
// so that two running programs never see half a file nor lose each other's changes.
//
// The file: one value per line, "<kind>\t<key>\t<name>\t<value>", kind "s", "i", "b" or
// "x" (bytes as hex); tab, line feed, carriage return and backslash in texts are written
// as "\t", "\n", "\r" and "\\". Lines that do not read are ignored.
class TSettingsStore {
public:
    enum class TKind { String, Integer, Boolean, Binary };

    // The store in Afolder (created on the first write), file Afilename.
    TSettingsStore(std::string Afolder, std::string Afilename = "settings.conf");

    const std::string& getFilename() const { return m_filename; }

    // The reads fail (false, out-value untouched) when the value is missing or of
    // another kind.
    bool readString(const std::string& Akey, const std::string& Aname, std::string& Avalue) const;
    bool readInteger(const std::string& Akey, const std::string& Aname, int64_t& Avalue) const;
    bool readBool(const std::string& Akey, const std::string& Aname, bool& Avalue) const;
    bool readBinary(const std::string& Akey, const std::string& Aname, std::string& Avalue) const;
    // The kind of a stored value; false when there is none.
    bool getKind(const std::string& Akey, const std::string& Aname, TKind& Akind) const;

    // The writes replace a value of any kind; false when the file cannot be written, cannot
    // be read (writing would lose the values it holds) or its lock cannot be taken.
    bool writeString(const std::string& Akey, const std::string& Aname, const std::string& Avalue);
    bool writeInteger(const std::string& Akey, const std::string& Aname, int64_t Avalue);
    bool writeBool(const std::string& Akey, const std::string& Aname, bool Avalue);
    bool writeBinary(const std::string& Akey, const std::string& Aname, const std::string& Avalue);

    // Removes one value; false when there was none or the file cannot be written.
    bool deleteValue(const std::string& Akey, const std::string& Aname);
    // Removes a key with all its values and sub keys; false when there was nothing.
    bool deleteKey(const std::string& Akey);

    // The value names of a key, and the names of its direct sub keys, in stored order.
    std::vector<std::string> listValues(const std::string& Akey) const;
    std::vector<std::string> listKeys(const std::string& Akey) const;

private:
    struct TEntry {
        TKind kind;
        std::string key;
        std::string name;
        std::string value;
    };
    std::string m_folder;
    std::string m_filename;

    // The stored values; false when the file exists but cannot be read (readers then see
    // an empty store, writers must not replace it).
    bool load(std::vector<TEntry>& Aentries) const;
    std::vector<TEntry> entries() const;
    bool save(const std::vector<TEntry>& Aentries) const;
    // Reads, lets Achange edit and writes the values under the store's lock; false, with
    // the file untouched, when the lock cannot be taken, the file cannot be read, Achange
    // changed nothing (returns false) or the new file cannot be written.
    bool change(const std::function<bool(std::vector<TEntry>&)>& Achange);
    bool read(const std::string& Akey, const std::string& Aname, TKind Akind, std::string& Avalue) const;
    bool write(const std::string& Akey, const std::string& Aname, TKind Akind, const std::string& Avalue);
};

// The program's store: "settings.conf" in the "vireomodel" folder of the user's
// configuration folder, unless another store was installed.
TSettingsStore& getSettingsStore();
// Installs Astore (not owned; null restores the program's store); returns the previous
// installed one (null for the program's store). Tests install one in a temporary folder.
TSettingsStore* setSettingsStore(TSettingsStore* Astore);

} // namespace vx
