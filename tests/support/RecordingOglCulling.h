#pragma once

#include <cstdint>
#include <vector>

#include "core/UBBox.h"
#include "core/UUtilsMatrix.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx::test {

// A culling collector that only writes down what the scene hands over, in order, with the
// layer current at that moment. Tests set up `frustum` (a perspective or plan view) before
// culling. Contents are kept as their address; a test looks at them while they live.
class TRecordingOglCulling : public ToglEngineCullingInterface {
public:
    enum TKind { CONTENT, OBJECT, PLACED, INSTANCES };
    struct TEntry {
        TKind kind;
        int32_t layer;
        ToglContentBaseInterface* content;
        ToglObject* object;
        TMatrix matrix;
        ToglInstanzStatic* instances;
        TBBox3d bounding;
    };

    TRecordingOglCulling() { setFrustum(&frustum); }
    void setLayer(int32_t Alayer) override {
        layer = Alayer;
        layerCalls.push_back(Alayer);
    }
    void add(ToglContentBaseInterface* Acontent, const TBBox3d& Abounding) override {
        entries.push_back({CONTENT, layer, Acontent, nullptr, identity(), nullptr, Abounding});
    }
    void add(ToglObject* Arefobj) override {
        entries.push_back({OBJECT, layer, nullptr, Arefobj, identity(), nullptr, {}});
    }
    void add(ToglObject* Arefobj, const TMatrix& Amatrix) override {
        entries.push_back({PLACED, layer, nullptr, Arefobj, Amatrix, nullptr, {}});
    }
    void add(ToglObject* Arefobj, ToglInstanzStatic* Ainstances, const TBBox3d& Abounding) override {
        entries.push_back({INSTANCES, layer, nullptr, Arefobj, identity(), Ainstances, Abounding});
    }

    // The contents handed over, in order.
    std::vector<ToglContentBaseInterface*> contents() const {
        std::vector<ToglContentBaseInterface*> result;
        for (const TEntry& entry : entries)
            if (entry.kind == CONTENT)
                result.push_back(entry.content);
        return result;
    }

    // A perspective view from Aeye towards Atarget, 60 degrees high, 100 by 100 pixels.
    void lookAt(const TFloat3d& Aeye, const TFloat3d& Atarget) {
        frustum.setAspect(100, 100);
        frustum.setZ(0.1, 10000);
        frustum.set3d(60, Aeye, Atarget);
    }

    ToglEngineFrustum frustum;
    int32_t layer = 0;
    std::vector<int32_t> layerCalls;
    std::vector<TEntry> entries;

private:
    static TMatrix identity() {
        TMatrix matrix;
        TMatrixHelper::ident(matrix);
        return matrix;
    }
};

} // namespace vx::test
