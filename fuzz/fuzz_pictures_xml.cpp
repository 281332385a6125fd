// Reads arbitrary bytes as the "pictures" part of a project file. Whatever it holds, loading
// must not fail, and what was loaded must save, read back and save again to the same text:
// a picture that cannot be shown is kept as it was read, never dropped or changed.

#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UMorvexEvents.h"
#include "pictures/UvxPMPictures.h"

namespace {

std::string saved(vx::TvxPMPictures& Apictures) {
    vx::TXMLFile file;
    file.setRoot(std::make_unique<vx::TXMLTag>("container"));
    Apictures.save(*file.getRoot());
    return file.writeToString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::BindingStartup(2000, u"VireoModel");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("pictures.xml", Adata, Asize);
    vx::TXMLFile file;
    if (!file.load(input, vx::DECODING_UTF8, 0) || !file.hasRoot())
        return 0;
    vx::TvxPMPictures pictures;
    pictures.load(*file.getRoot());
    const std::string first = saved(pictures);
    vx::TXMLFile back;
    vx::fuzz::check(back.loadFromString(first));
    vx::TvxPMPictures again;
    again.load(*back.getRoot());
    vx::fuzz::check(saved(again) == first);
    return 0;
}
