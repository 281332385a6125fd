#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RecordingOglEngine.h"
#include "render/UoglEngineAbstract.h"
#include "render/UoglEngineClientInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx::test {

// The render library's shared engine over a device that only writes down what it is asked:
// each device step by name into a log that the test's recording contexts share, so the log
// shows the order of a whole frame; line widths as the device would get them (multiplier
// applied); meshes drawn with their layer, placement and material; materials made current.
// The scene procedures of both passes write "drawScene3d" and "drawSceneHP"; a test sets the
// client overlay procedures itself. The engine takes the current-engine slot for its lifetime.
class TRecordingRenderEngine : public TRecordingDraws<ToglEngineAbstract> {
public:
    explicit TRecordingRenderEngine(std::vector<std::string>* Alog, double Atextscale = 1)
        : TRecordingDraws(Atextscale), log(Alog) {
        m_drawScene3d = [this](bool) { note("drawScene3d"); };
        m_drawSceneHP = [this](bool) { note("drawSceneHP"); };
        setOglEngine(this);
    }
    ~TRecordingRenderEngine() override { setOglEngine(nullptr); }

    void event_deleteVertices(ToglVertices*) override {}
    void event_deleteIndices(ToglObjectIndices*) override {}
    void event_deleteObjects(ToglObject*) override {}
    void event_deleteMaterial(ToglMaterial*) override {}
    void event_deleteInstances(ToglInstanzStatic*) override {}
    void event_deleteTexture(ToglTexture*) override {}

    std::unique_ptr<ToglContextInterface> createVPControlContext(ToglEngineClientInterface*) override {
        return std::make_unique<TRecordingContext>("viewport", log);
    }
    std::unique_ptr<ToglContextInterface> createOffscreenContext(int32_t, int32_t) override {
        return std::make_unique<TRecordingContext>("offscreen", log);
    }
    int32_t getMaxClipPlanes() override { return 6; }
    void setClipPlane(int32_t, const TglClipPlane&) override { note("setClipPlane"); }
    void unsetClipPlane(int32_t) override { note("unsetClipPlane"); }
    void setMaterial(ToglMaterial* Amaterial, int32_t, int32_t) override { materials.push_back(Amaterial); }
    void dCloud(int32_t, TCloudAccess*) override { note("dCloud"); }

    // The frame steps, public for tests that drive them one by one.
    void beginScene() override {
        ToglEngineAbstract::beginScene();
        note("beginScene");
    }
    using ToglEngineAbstract::doneDraw;
    using ToglEngineAbstract::initDraw;
    using ToglEngineAbstract::m_drawClient3d;
    using ToglEngineAbstract::m_drawClientHP;

    std::vector<std::string>* log;
    std::vector<double> lineWidths;
    std::vector<ToglMaterial*> materials;

protected:
    void applyLineWidth(double Awidth) override { lineWidths.push_back(Awidth * m_lineWidthMultiplyer); }
    void buildDraw3d() override { note("buildDraw3d " + std::to_string(m_cullscene3d.maxind())); }
    void buildDrawHP() override { note("buildDrawHP " + std::to_string(m_cullsceneHP.maxind())); }
    void setupLights() override { note("setupLights"); }
    void beginOverlay() override { note("beginOverlay"); }
    void drawScene(const ToglEngineDrawSceneProc& Aproc) override {
        if (Aproc)
            Aproc(false);
    }
    void createResources() override {
        ToglEngineAbstract::createResources();
        note("createResources");
    }
    void releaseResources() override {
        ToglEngineAbstract::releaseResources();
        note("releaseResources");
    }

private:
    void note(const std::string& Acall) {
        if (log)
            log->push_back(Acall);
    }
};

// A view of the test's making for the frame sequences: its own set-up and perspective, a
// recording context and camera the test may replace, and a scene that is one box per cull
// call (so the log shows how many entries the pass built). Viewport and target in one: the
// test hands it to draw as the one or the other.
class TRecordingView : public ToglEngineClientInterface, public ToglEngineTargetInterface {
public:
    explicit TRecordingView(std::vector<std::string>* Alog) : log(Alog), recordingContext("view", Alog) {
        box.getBoundBox().init(0, 0, 0, 1, 1, 1);
    }

    ToglSetup* getSetup() override { return &setup; }
    ToglContextInterface* getContext() override { return context; }
    ToglPerspectiveProject* getPerspective() override { return &perspective; }
    ToglCameraInterface* getCamera() override { return camera; }
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        note("cull3d");
        Aculling.add(&box);
    }
    void addSceneHPToCullScene(ToglEngineCullingInterface& Aculling) override {
        note("cullHP");
        Aculling.add(&box);
        Aculling.add(&box);
    }
    int32_t getWidth() override { return width; }
    int32_t getHeight() override { return height; }
    bool isFocused() override { return focused; }
    void updateInteractives() override { note("interactives"); }
    int32_t getGlobalWidth() override { return width; }
    int32_t getGlobalHeight() override { return height; }
    int32_t getRenderWidth() override { return renderWidth; }
    int32_t getRenderHeight() override { return renderHeight; }

    std::vector<std::string>* log;
    TRecordingContext recordingContext;
    ToglContextInterface* context = &recordingContext;
    TRecordingCamera recordingCamera;
    ToglCameraInterface* camera = &recordingCamera;
    ToglSetup setup;
    ToglPerspectiveProject perspective;
    ToglObject box;
    int32_t width = 200, height = 100;
    int32_t renderWidth = 50, renderHeight = 25;
    bool focused = false;

private:
    void note(const std::string& Acall) {
        if (log)
            log->push_back("view." + Acall);
    }
};

} // namespace vx::test
