// Opens arbitrary bytes as a BIM storage file. A file that is not a sound storage must be
// refused without being changed; one that opens must stand being read, written and saved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "morvex/bim/BimStore.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    const std::string path = vx::fuzz::inputFolder() + "/input_bim.db";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    vx::fuzz::writeInput("input_bim.db", Adata, Asize);

    bool existed = false;
    std::string error;
    auto store = BimStore::open(path, existed, error);
    check(existed);
    if (!store) {
        check(!error.empty());
        std::vector<uint8_t> after;
        check(vx::fileLoad(path, after) && after == std::vector<uint8_t>(Adata, Adata + Asize));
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
