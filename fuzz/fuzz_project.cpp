// Reads arbitrary bytes as a project file. Whatever the file holds, reading must not fail
// outside the project; a file that was read must save, and what was saved must read back and
// save again to the same bytes (nothing read is lost or changed on the way through).

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzInputFiles.h"
#include "engine/UMorvexEvents.h"
#include "project/UvxPMProject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::BindingStartup(2000, u"VireoModel");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("input.vxpm", Adata, Asize);
    vx::TvxPMProject project;
    project.reset();
    if (!project.load(input))
        return 0;
    const std::string first = vx::fuzz::inputFolder() + "/first.vxpm";
    vx::fuzz::check(project.save(first));
    vx::TvxPMProject again;
    again.reset();
    vx::fuzz::check(again.load(first));
    // The same name in another folder: a project names its side files after itself.
    const std::string second = vx::fuzz::inputFolder() + "/again/first.vxpm";
    std::filesystem::create_directories(vx::fuzz::inputFolder() + "/again");
    vx::fuzz::check(again.save(second));
    vx::fuzz::check(vx::fuzz::readOutput(first) == vx::fuzz::readOutput(second));
    return 0;
}
