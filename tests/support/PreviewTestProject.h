#pragma once

// The preview window's tests share a project whose terrain is the plane
// 100 + 0.1 x + 0.05 y (project-local coordinates) over one sector from (1000, 2000) to
// (1100, 2100), generated into a folder of the test's own, and tree models in a resource
// file: "T_TALL", a cube 10 high, and "T_FLAT", a 4 by 4 square. Header only, so the shared
// test-support libraries need nothing of the project.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UTrustee.h"
#include "engine/UApplicationStartup.h"
#include "project/UvxPMHeightEvaler.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

inline double previewPlane(double Ax, double Ay) {
    return 100.0 + 0.1 * Ax + 0.05 * Ay;
}

class TPreviewPlaneEvaler : public TvxPMHeightEvalerInterface {
public:
    void setSector(const TFloat2d&, const TFloat2d&) override {}
    bool getHeight(double Ax, double Ay, double& height) override {
        height = previewPlane(Ax, Ay);
        return true;
    }
};

class TPreviewProject : public TvxPMProject {
public:
    std::unique_ptr<TvxPMHeightEvalerInterface> getHeighter() override {
        return std::make_unique<TPreviewPlaneEvaler>();
    }
};

// The sector's corners.
inline constexpr double PREVIEW_X0 = 1000, PREVIEW_Y0 = 2000, PREVIEW_X1 = 1100, PREVIEW_Y1 = 2100;

// Generates the model of Aproject with the resource id Arid into Aoutput; the folder keeps
// the output files.
inline void generatePreviewModel(TvxPMProject& Aproject, const std::string& Aoutput,
                                 const std::string& Arid) {
    {
        TWriteGuard guard(Aproject);
        Aproject.reset();
    }
    Aproject.getResman().getWriter().setPath(Aoutput);
    Aproject.getResman().setRid(Arid);
    Aproject.getSectors().addSector(std::make_unique<TvxPMDBSector>(
        1, 1, TFloat2d{PREVIEW_X0, PREVIEW_Y0}, TFloat2d{PREVIEW_X1, PREVIEW_Y1}, 4, 4, 64, 64));
    ASSERT_TRUE(Aproject.generate([](int32_t, int32_t) {}));
}

// Writes the two tree models into Afile and opens it in the program's resource manager.
inline void openPreviewTreeModels(const std::string& Afile) {
    TResourceWrite writer;
    writer.newFile(Afile, 0, 0);
    ToglColor color;
    color.initi(0x22AA22, 1.0f, true);
    auto tall = std::make_unique<ToglObject>(8);
    addCube(*tall, 0, 0, 0, 10);
    auto flat = makeRectangle(0, 0, 4, 4, 1, oglMaterials->addC(color, 0, 0, 1));
    for (const auto& [id, object] :
         {std::pair<const char*, ToglObject*>{"T_TALL", tall.get()}, {"T_FLAT", flat.get()}}) {
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        object->writeToStream(out);
        ASSERT_EQ(
            writer.write(id, out.stream(), static_cast<int32_t>(out.getSize()), RES_TYPE_OBJECT, 0, false),
            0);
    }
    ASSERT_EQ(writer.close(), 0);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(Afile, 0, error, true, true, 0, -1), 0) << error;
}

} // namespace vx::test
