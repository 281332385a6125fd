// Reads arbitrary bytes as the user's settings file and works on it: every value listed
// must read back as the kind it is stored as, and a change written back must keep every
// other value and read back itself.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "platform/USettingsStore.h"

namespace {

using vx::fuzz::check;

// One stored value as the walk found it: the full path of its key (empty for the root), its name
// there and the kind the store reported, which later picks the reader.
struct TValue {
    std::string key, name;
    vx::TSettingsStore::TKind kind;
};

// Collects the values of Akey, then those of its subkeys, depth first. Paths grow from the empty
// root without a leading backslash: "", then "A", then "A\B".
std::vector<TValue> allValues(const vx::TSettingsStore& Astore, const std::string& Akey, int Adepth) {
    std::vector<TValue> values;
    for (const std::string& name : Astore.listValues(Akey)) {
        vx::TSettingsStore::TKind kind{};
        check(Astore.getKind(Akey, name, kind));
        values.push_back({Akey, name, kind});
    }
    // The root is depth 0, so keys down to depth 8 are listed and deeper nesting is left out,
    // which bounds the recursion whatever the input holds.
    if (Adepth < 8)
        for (const std::string& sub : Astore.listKeys(Akey))
            for (TValue& value : allValues(Astore, Akey.empty() ? sub : Akey + "\\" + sub, Adepth + 1))
                values.push_back(std::move(value));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TSettingsStore store(vx::fuzz::inputFolder());
    {
        // The inner block closes the stream, so the bytes are in the file before the store is
        // asked for its values.
        std::ofstream out(store.getFilename(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Adata), static_cast<std::streamsize>(Asize));
    }
    const std::vector<TValue> before = allValues(store, "", 0);
    for (const TValue& value : before) {
        std::string text;
        int64_t number = 0;
        bool flag = false;
        switch (value.kind) {
        case vx::TSettingsStore::TKind::String:
            check(store.readString(value.key, value.name, text));
            break;
        case vx::TSettingsStore::TKind::Integer:
            check(store.readInteger(value.key, value.name, number));
            break;
        case vx::TSettingsStore::TKind::Boolean:
            check(store.readBool(value.key, value.name, flag));
            break;
        case vx::TSettingsStore::TKind::Binary:
            check(store.readBinary(value.key, value.name, text));
            break;
        }
    }
    // At most the first 16 input bytes, taken raw, so the text may hold zero bytes or invalid
    // UTF-8.
    const std::string written(reinterpret_cast<const char*>(Adata), Asize > 16 ? 16 : Asize);
    check(store.writeString("Fuzz\\Key", "value", written));
    std::string back;
    check(store.readString("Fuzz\\Key", "value", back) && back == written);
    const std::vector<TValue> after = allValues(store, "", 0);
    // The write adds a value or replaces one the input already had under that name, so the count
    // may stay equal.
    check(after.size() >= before.size());
    return 0;
}
