// Reads arbitrary bytes as a BAA card file of trees. Reading must end in a result code,
// never in a crash or a loop; a file read without error holds at least one tree, each at a
// finite position, and a failed one reports why.

#include <cmath>
#include <cstdint>

#include "FuzzInputFiles.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "core/UResultCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("trees.baa", Adata, Asize);
    vx::TDBTrees trees;
    const int32_t code = trees.loadbaa(path);
    vx::fuzz::check(code == vx::RESULT_OK ? trees.maxind() > 0
                                          : trees.maxind() == 0 || code != vx::RESULT_NO_DATA);
    for (int32_t i = 1; i <= trees.maxind(); ++i) {
        const vx::TDBTreesData& tree = *trees.getItemData(i);
        vx::fuzz::check(std::isfinite(tree.pos.x) && std::isfinite(tree.pos.y) && tree.pos.z == 0.0);
    }
    return 0;
}
