/*
 * Passes text reads and writes on to the settings store. A call for the application key gets its
 * prefix, then goes through the mode switch to the read or write function, which drops one
 * trailing backslash before asking the store.
 */
#include "platform/URegistry.h"

#include "platform/USettingsStore.h"

namespace vx {

const std::string& getApplicationKey() {
    static const std::string key = "Software\\Q+T\\";
    return key;
}

void removeTrailingBackslash(std::string& Akey) {
    if (!Akey.empty() && Akey.back() == '\\')
        Akey.pop_back();
}

bool regReadString(const std::string& Akey, const std::string& AvalueName, std::string& Avalue) {
    Avalue.clear();
    std::string key = Akey;
    removeTrailingBackslash(key);
    std::string text;
    if (!getSettingsStore().readString(key, AvalueName, text))
        return false;
    // A stored text ends at its first zero character, as a registry string does.
    Avalue = text.substr(0, text.find('\0'));
    return true;
}

bool regWriteString(const std::string& Akey, const std::string& AvalueName, const std::string& Avalue) {
    std::string key = Akey;
    removeTrailingBackslash(key);
    return getSettingsStore().writeString(key, AvalueName, Avalue);
}

bool regStringAction(const std::string& Akey, const std::string& AvalueName, std::string& Avalue, int Amode) {
    switch (Amode) {
    case REG_MODE_READ:
        return regReadString(Akey, AvalueName, Avalue);
    case REG_MODE_WRITE:
        return regWriteString(Akey, AvalueName, Avalue);
    default:
        // Avalue stays as it was here, unlike after a failed read, which empties it.
        return false;
    }
}

bool accessApplicationRegistry(const std::string& Asubkey, const std::string& AvalueName, std::string& Avalue,
                               int Amode) {
    // An empty Asubkey addresses the application key itself: "Software\Q+T\" loses its last
    // backslash further down and becomes "Software\Q+T".
    return regStringAction(getApplicationKey() + Asubkey, AvalueName, Avalue, Amode);
}

} // namespace vx
