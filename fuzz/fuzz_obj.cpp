// Reads arbitrary bytes as a Wavefront OBJ file and builds everything it holds: every
// content as a mesh with and without full expansion, then the merged mesh, the node load and
// the scene tree with its instances under the settings the file's own "d" line chose. Every index a built
// mesh holds must name one of its vertices, and no load may run without end on parent or reference cycles.

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFiles.h"
#include "exchange/import/UoglImportOBJ.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

namespace {

using vx::fuzz::check;

void checkIndices(const vx::ToglObject& Aobject) {
    const int32_t count = Aobject.vertices().maxind();
    for (int32_t item = 1; item <= Aobject.maxind(); ++item) {
        const vx::ToglObjectIndices& indices = Aobject.getItemIndices(item);
        for (int32_t i = 1; i <= indices.maxind(); ++i)
            check(indices.getIndex(i) >= 1 && indices.getIndex(i) <= count);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::createOglRegistries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("input.obj", Adata, Asize);
    {
        vx::ToglImportObj importer(input, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        std::remove(input.c_str());
        vx::ToglWavefront& reader = importer.wavefront();
        const bool filesExpansion = reader.m_fullexpand;
        for (const bool fullexpand : {false, true}) {
            reader.m_fullexpand = fullexpand;
            for (int32_t i = 1; i <= reader.contents().getContentCount(); ++i)
                if (const auto mesh = reader.getObject(*reader.contents().getContent(i), nullptr, {}, {}))
                    checkIndices(*mesh);
        }
        reader.m_fullexpand = filesExpansion;
        vx::ToglObject merged;
        importer.load(merged);
        checkIndices(merged);
        vx::TBBox3d box;
        importer.getBounding(box);
        vx::ToglObjects registry;
        vx::ToglNode node(&registry);
        importer.load(node);
        vx::ToglSceneNode scene(&registry, "", 0);
        importer.load(scene, true);
    }
    vx::oglMaterials->reset();
    vx::oglTextures->reset();
    return 0;
}
