#pragma once

#include <cstdint>

namespace vx {

class ToglCameraInterface;
class ToglContextInterface;
class ToglEngineCullingInterface;
class ToglPerspectiveProject;
class ToglSetup;

// What a render engine's frame sequence reads of the view it draws: its render set-up,
// context, perspective and camera, and the scene it shows, which the view hands to the
// pass's cull list (the 3-D pass of orbit and plan cameras, or the height-plan pass).
class ToglEngineViewInterface {
public:
    virtual ~ToglEngineViewInterface() = default;
    virtual ToglSetup* getSetup() = 0;
    virtual ToglContextInterface* getContext() = 0;
    virtual ToglPerspectiveProject* getPerspective() = 0;
    // Null for a view without a camera, which shows no scene.
    virtual ToglCameraInterface* getCamera() = 0;
    virtual void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) = 0;
    virtual void addSceneHPToCullScene(ToglEngineCullingInterface& Aculling) = 0;
};

// A viewport on the screen: its size in pixels, whether it has the input focus (it then
// gets a frame), and its interactive objects, which follow the camera of each frame.
class ToglEngineClientInterface : public ToglEngineViewInterface {
public:
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    virtual bool isFocused() = 0;
    virtual void updateInteractives() = 0;
    // The native window a graphics context draws into; null where there is none.
    virtual void* getWindowHandle() { return nullptr; }
};

// An off-screen target: the whole picture's size, which the camera divides, and the size of
// the part (tile) drawn now.
class ToglEngineTargetInterface : public ToglEngineViewInterface {
public:
    virtual int32_t getGlobalWidth() = 0;
    virtual int32_t getGlobalHeight() = 0;
    virtual int32_t getRenderWidth() = 0;
    virtual int32_t getRenderHeight() = 0;
};

} // namespace vx
