// Reads arbitrary bytes as a batch file. Whatever the file holds, reading must not fail
// outside the batch; what was read must save, read back to the same steps and save again to
// the same bytes.

#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "engine/UMorvexEvents.h"
#include "project/UvxPMBatchCommands.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::BindingStartup(2000, u"VireoModel");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("input.vxbatch", Adata, Asize);
    vx::TvxPMBatchCommands batch;
    if (!batch.load(input))
        return 0;
    vx::fuzz::check(!batch.getChanged());
    const std::string first = vx::fuzz::inputFolder() + "/first.vxbatch";
    vx::fuzz::check(batch.save(first));
    vx::TvxPMBatchCommands again;
    vx::fuzz::check(again.load(first));
    vx::fuzz::check(again.getCommandsCount() == batch.getCommandsCount());
    for (int32_t i = 1; i <= batch.getCommandsCount(); ++i) {
        vx::fuzz::check(again.getCommand(i)->getId() == batch.getCommand(i)->getId());
        vx::fuzz::check(again.getCommand(i)->getInfo() == batch.getCommand(i)->getInfo());
    }
    const std::string second = vx::fuzz::inputFolder() + "/second.vxbatch";
    vx::fuzz::check(again.save(second));
    vx::fuzz::check(vx::fuzz::readOutput(first) == vx::fuzz::readOutput(second));
    return 0;
}
