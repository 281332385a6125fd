#pragma once

#include <string>

namespace vx {

// The few user settings the program keeps as texts below its application key
// "Software\Q+T\", in the settings store. Modes: 1 reads, 2 writes; any other mode does
// nothing and answers false. Every failure (missing key or value, a value of another kind,
// a store that cannot be written) is only a false result; a failed read leaves the text
// empty, and callers fall back to their defaults.
inline constexpr int REG_MODE_READ = 1;
inline constexpr int REG_MODE_WRITE = 2;

// The application key.
const std::string& getApplicationKey();

// Reads or writes the value AvalueName of the key application key + Asubkey.
bool accessApplicationRegistry(const std::string& Asubkey, const std::string& AvalueName, std::string& Avalue,
                               int Amode);
// The same for any key of the store.
bool regStringAction(const std::string& Akey, const std::string& AvalueName, std::string& Avalue, int Amode);
bool regReadString(const std::string& Akey, const std::string& AvalueName, std::string& Avalue);
bool regWriteString(const std::string& Akey, const std::string& AvalueName, const std::string& Avalue);
// Drops one trailing "\" from a key path.
void removeTrailingBackslash(std::string& Akey);

} // namespace vx
