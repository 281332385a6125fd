#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/UoglColor.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglMaterials.h"

namespace vx::test {

// A render engine that only writes down what it is told: the deletion notices, in order,
// with the address of the object named, and the materials made current. It takes the
// current-engine slot for its lifetime and empties it again. onNotice, when set, runs
// inside each notice, so a test can look at the object while it must still be whole
// (under ASan a freed object would be caught there). Point materials are the registry's
// colour materials with the symbol flags; text sizes are textSize everywhere. Drawn objects
// are written down with their layer, placement (identity when none was given) and
// material; hasContext answers context.
class TRecordingOglEngine : public ToglEngineInterface {
public:
    TRecordingOglEngine() { setOglEngine(this); }
    ~TRecordingOglEngine() override { setOglEngine(nullptr); }
    TRecordingOglEngine(const TRecordingOglEngine&) = delete;
    TRecordingOglEngine& operator=(const TRecordingOglEngine&) = delete;

    void event_deleteVertices(ToglVertices* Avertices) override { note("vertices", Avertices); }
    void event_deleteIndices(ToglObjectIndices* Aindices) override { note("indices", Aindices); }
    void event_deleteObjects(ToglObject* Aobject) override { note("object", Aobject); }
    void event_deleteMaterial(ToglMaterial* Amaterial) override { note("material", Amaterial); }
    void event_deleteInstances(ToglInstanzStatic* Ainstances) override { note("instances", Ainstances); }
    void event_deleteTexture(ToglTexture* Atexture) override { note("texture", Atexture); }

    bool hasContext() override { return context; }
    void dObject(int32_t Alayer, ToglObject* Aobject) override { drawn(Alayer, Aobject, nullptr, nullptr); }
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) override {
        drawn(Alayer, Aobject, &Amatrix, nullptr);
    }
    void dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) override {
        drawn(Alayer, Aobject, nullptr, Amaterial);
    }
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                 ToglMaterial* Amaterial) override {
        drawn(Alayer, Aobject, &Amatrix, Amaterial);
    }

    void setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) override {
        materials.push_back({Amaterial, Alevelmin, Alevelmax});
    }
    ToglMaterial* getPointMaterial(const ToglColor& Acolor, int32_t Atype) override {
        pointTypes.push_back(Atype);
        return oglMaterials ? oglMaterials->addC(Acolor, 44, 1, 1.0f) : nullptr;
    }
    double getTextSize(const TFloat3d&) override { return textSize; }

    // How many notices of Akind named Aobject.
    int count(const std::string& Akind, const void* Aobject) const {
        int n = 0;
        for (const auto& [kind, object] : notices)
            if (kind == Akind && object == Aobject)
                ++n;
        return n;
    }

    struct TMaterialCall {
        ToglMaterial* material;
        int32_t levelmin, levelmax;
    };
    struct TDrawCall {
        int32_t layer;
        ToglObject* object;
        TMatrix matrix;
        bool placed;
        ToglMaterial* material;
    };
    std::vector<std::pair<std::string, const void*>> notices;
    std::vector<TDrawCall> draws;
    bool context = true;
    std::vector<TMaterialCall> materials;
    std::vector<int32_t> pointTypes;
    double textSize = 1;
    std::function<void(const std::string& Akind, const void* Aobject)> onNotice;

private:
    void drawn(int32_t Alayer, ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial) {
        TDrawCall call{Alayer, Aobject, {}, Amatrix != nullptr, Amaterial};
        if (Amatrix)
            call.matrix = *Amatrix;
        else
            TMatrixHelper::ident(call.matrix);
        draws.push_back(call);
    }
    void note(const std::string& Akind, const void* Aobject) {
        notices.emplace_back(Akind, Aobject);
        if (onNotice)
            onNotice(Akind, Aobject);
    }
};

} // namespace vx::test
