#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"

namespace vx {

class ToglEnginePrimitiveInterface2D;
class ToglEnginePrimitiveInterface3D;
class ToglEnginePrimitiveTextInterface3D;
class TBitmapMemory;

// The render settings that both engines read, one set per process.
struct ToglContextSettings {
    int32_t antialias = 0;
    bool shadows = true;
    int32_t fogdistance = 0;
};

// A drawing context of a render engine: where a view draws, and the builders for its
// immediate geometry, which the context owns.
class ToglContextInterface : public TObject {
    VX_CLASS(ToglContextInterface)
public:
    // Shares textures and similar resources with AmainContext when given; false when the
    // context cannot be used.
    virtual bool init(ToglContextInterface* AmainContext) = 0;
    virtual void release() = 0;
    // False when the context cannot be drawn into now; endDraw is then not needed.
    virtual bool beginDraw() = 0;
    virtual void endDraw() = 0;
    virtual void setTarget() = 0;
    virtual void unsetTarget() = 0;
    virtual ToglEnginePrimitiveInterface2D* getPrimitive2D() = 0;
    virtual ToglEnginePrimitiveInterface3D* getPrimitive3D() = 0;
    // Drawing in the window's client area.
    virtual ToglEnginePrimitiveInterface2D* getPrimitiveClient() = 0;
    virtual ToglEnginePrimitiveTextInterface3D* getPrimitiveText() = 0;
    // Copies the drawn picture; false when the engine cannot.
    virtual bool getBitmap(TBitmapMemory& Abitmap) = 0;

    // The process's render settings.
    static ToglContextSettings& settings();
    // Read from and written to the user settings under the OpenGL engine's value names...
    static void setup();
    static void savesetup();
    // ...and under the engine library renderer's.
    static void setupvrv();
    static void savesetupvrv();
};

} // namespace vx
