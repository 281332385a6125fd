// Opens arbitrary bytes as a BIM storage file. A file that is not a sound storage must be
// refused without being changed; one that opens must stand being read, written and saved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInputFiles.h"
#include "morvex/bim/BimStore.h"

namespace {

using vx::fuzz::check;

std::string readAll(const std::string& Apath) {
    std::ifstream in(Apath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    const std::string path = vx::fuzz::inputFolder() + "/input_bim.db";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    const std::string bytes(reinterpret_cast<const char*>(Adata), Asize);
    std::ofstream(path, std::ios::binary) << bytes;

    bool existed = false;
    std::string error;
    auto store = BimStore::open(path, existed, error);
    check(existed);
    if (!store) {
        check(!error.empty());
        check(readAll(path) == bytes);
        return 0;
    }
    for (int64_t family : store->allFamilies()) {
        for (int64_t object : store->objectsByFamily(store->familyInfo(family).id)) {
            store->genericName(object);
            for (int64_t attribute : store->assignedAttributes(object)) {
                BimValue value;
                store->getValue(object, attribute, value);
                store->referencedObject(object, attribute);
            }
        }
    }
    const int64_t object = store->createObject("fuzz");
    store->setValue(object, "fuzz value", BimValue::text("written"));
    store->save();
    return 0;
}
