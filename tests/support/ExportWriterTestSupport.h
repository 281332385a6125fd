#pragma once

// Scenes and checks shared by the tests of the 3-D model writers: small export structures
// of flat rectangles, and the check that a writer whose file cannot be written whole
// reports it and leaves the old file alone. Only for test programs that link the exchange
// library and have created the material registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "formats/dgm/UDBDGM.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

// A point to the millimetre.
inline std::string pointText(double Ax, double Ay, double Az) {
    char text[120];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", Ax + 0.0, Ay + 0.0, Az + 0.0);
    return text;
}

// A triangle as its three corners, starting with the smallest so that turning it round
// its own corners does not change it, while its sense does.
inline std::string triangleText(std::string Aa, std::string Ab, std::string Ac) {
    while (!(Aa <= Ab && Aa <= Ac)) {
        std::swap(Aa, Ab);
        std::swap(Ab, Ac);
    }
    return Aa + " | " + Ab + " | " + Ac;
}

// The triangles of an object moved by Amatrix and then by Ashift, as pointText corners.
inline std::vector<std::string> objectTriangles(const ToglObject& Aobject, const TMatrix& Amatrix,
                                                const TFloat3d& Ashift) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const ToglObjectIndices& indices = Aobject.getItemIndices(i);
        for (int32_t k = 1; k + 2 <= indices.maxind(); k += 3) {
            std::string corner[3];
            for (int c = 0; c < 3; ++c) {
                const ToglVertexData& v = *Aobject.vertices().getItemData(indices.getIndex(k + c));
                TFloat3d p;
                TMatrixHelper::multiply(Amatrix, v.x, v.y, v.z, p);
                corner[c] = pointText(p.x + Ashift.x, p.y + Ashift.y, p.z + Ashift.z);
            }
            out.push_back(triangleText(corner[0], corner[1], corner[2]));
        }
    }
    return out;
}

// The triangles of every mesh of a ground model, sorted.
inline std::vector<std::string> modelTriangles(const TDBDGM& Adgm) {
    std::vector<std::string> out;
    for (int32_t m = 1; m <= Adgm.meshs().maxind(); ++m) {
        const auto& mesh = *static_cast<const TDBDGMMesh*>(Adgm.meshs().getObject(m));
        for (int32_t k = 1; k + 2 <= mesh.maxind(); k += 3) {
            std::string corner[3];
            for (int c = 0; c < 3; ++c) {
                TFloat3d p{};
                EXPECT_TRUE(Adgm.vertices().getVertexId(mesh.getItemData(k + c), p));
                corner[c] = pointText(p.x, p.y, p.z);
            }
            out.push_back(triangleText(corner[0], corner[1], corner[2]));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline ToglMaterial* colorMaterial(float Ar, float Ag, float Ab, float Aa = 1.0f) {
    return oglMaterials->addC(ToglColor{Ar, Ag, Ab, Aa}, MATERIAL_DEFAULT_FLAGS, MATERIAL_BLEND_ALPHA, 1);
}

// Three rectangles side by side along x from Ax, one item each, of the three materials.
inline std::unique_ptr<ToglObject> makeThreeItems(double Ax, ToglMaterial* Aa, ToglMaterial* Ab,
                                                  ToglMaterial* Ac) {
    auto object = std::make_unique<ToglObject>();
    ToglMaterial* materials[] = {Aa, Ab, Ac};
    for (int k = 0; k < 3; ++k) {
        const auto part = makeRectangle(Ax + k, 0, Ax + k + 1, 1, k, materials[k]);
        object->addObject(*part);
    }
    object->calcBounding();
    return object;
}

// A new structure with one record that refers to (does not own) Aobject.
inline int64_t addObjectStructure(ToglExportStructure& Astructure, const std::string& Aname,
                                  ToglObject* Aobject, const TMatrix& Amatrix, int64_t Aparent = 0,
                                  bool AallowCut = true) {
    const int64_t id =
        Astructure.beginStructure(Aname, newGuid(), GUID_NULL, Aparent, AallowCut, nullptr, nullptr);
    Astructure.getContent(id)->add(Aobject, newGuid(), GUID_NULL, Amatrix, false);
    Astructure.endStructure();
    return id;
}

// Awrite makes a writer on the path it gets, writes and closes it, and gives close()'s
// result. Once on a disk that takes only a few bytes, once in a folder the writing user
// may not change: both times the result must be an error and the old file unchanged.
inline void expectFailedWritesKeepOldFile(TTempDir& Adir,
                                          const std::function<int32_t(const std::string&)>& Awrite) {
    const std::string old = "the previous export\n";
    const std::string path = Adir.write("old.out", old);
    const TChildResult full = runWithFileSizeLimit(64, [&] { return std::to_string(Awrite(path)); });
    EXPECT_EQ(full.exitCode, 0);
    EXPECT_NE(full.output, "0");
    EXPECT_FALSE(full.output.empty());
    EXPECT_EQ(readFile(path), old);

    setMode(Adir.path(), 0555);
    setMode(path, 0644);
    const TChildResult readOnly = runAsNobody([&] { return std::to_string(Awrite(path)); });
    setMode(Adir.path(), 0700);
    if (readOnly.output == NOBODY_REFUSED)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_NE(readOnly.output, "0");
    EXPECT_FALSE(readOnly.output.empty());
    EXPECT_EQ(readFile(path), old);
}

} // namespace vx::test
