#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scene/objects/UoglEngineInterface.h"

namespace vx::test {

// A render engine that only writes down the deletion notices it gets, in order, with the
// address of the object named. It takes the current-engine slot for its lifetime and
// empties it again. onNotice, when set, runs inside each notice, so a test can look at the
// object while it must still be whole (under ASan a freed object would be caught there).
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

    // How many notices of Akind named Aobject.
    int count(const std::string& Akind, const void* Aobject) const {
        int n = 0;
        for (const auto& [kind, object] : notices)
            if (kind == Akind && object == Aobject)
                ++n;
        return n;
    }

    std::vector<std::pair<std::string, const void*>> notices;
    std::function<void(const std::string& Akind, const void* Aobject)> onNotice;

private:
    void note(const std::string& Akind, const void* Aobject) {
        notices.emplace_back(Akind, Aobject);
        if (onNotice)
            onNotice(Akind, Aobject);
    }
};

} // namespace vx::test
