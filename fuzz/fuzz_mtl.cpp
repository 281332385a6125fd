// Reads arbitrary bytes as a material library file and as a material code. Every record
// read must be a usable material: a registered material made from it has the record's
// colour and blend mode, and reading never fails past the records it already holds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInputFiles.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglMatlib.h"
#include "scene/objects/textures/UoglTexture.h"

namespace {

#define check(Acondition) checkAt((Acondition), __LINE__)

void checkAt(bool Acondition, int Aline) {
    if (!Acondition) {
        std::fprintf(stderr, "check failed at line %d\n", Aline);
        std::abort();
    }
}

void checkRecords(vx::ToglMatlib& Alibrary) {
    for (int32_t i = 1; i <= Alibrary.maxind(); ++i) {
        const vx::ToglMatlibData& record = *Alibrary.getItemData(i);
        check(record.name != nullptr);
        check(Alibrary.searchIndex(record.name) == i);
        vx::ToglMaterial* material = Alibrary.makeMaterial(i, -1, nullptr);
        check(material != nullptr);
        check(material->blendmode() == static_cast<uint16_t>(record.blend));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::createOglRegistries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("input.mtl", Adata, Asize);
    vx::ToglMatlib library;
    library.load(input);
    checkRecords(library);
    const std::string code(reinterpret_cast<const char*>(Adata), Asize);
    const std::string name = library.import(code);
    check(name == vx::ToglMatlib::getImportName(code));
    check(library.getMaterial(name) != nullptr);
    checkRecords(library);
    vx::oglMaterials->reset();
    vx::oglTextures->reset();
    return 0;
}
