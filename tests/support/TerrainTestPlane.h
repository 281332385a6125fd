#pragma once

// A project's terrain for the tests that read heights from it: a plane written as square
// tiles of 10 m cells, as the terrain generator leaves it in the project's resources. Header
// only.

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "project/UGridInterface.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vx::test {

// The plane Aheight(x, y) as Atiles x Atiles tiles over local (0, 0) to (200, 200), written
// under "SNDGMGRID_" + Arid into a resource file in Adir that the resource manager opens; the
// project's resources take the id Arid.
template <class F>
void installTerrainPlane(const TTempDir& Adir, TvxPMProject& Aproject, const std::string& Arid,
                         int32_t Atiles, const F& Aheight) {
    const double size = 200.0 / Atiles;
    const int32_t nodes = static_cast<int32_t>(size / 10.0) + 1;
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeInt(0);
    out.writeInt(Atiles * Atiles);
    for (int32_t t = 0; t < Atiles * Atiles; ++t) {
        const double ox = (t % Atiles) * size, oy = (t / Atiles) * size;
        TGridDefinition d;
        d.init({ox, oy}, {ox + size, oy + size});
        d.writeToStream(out);
        out.writeFloat(10.0);
        out.writeFloat(10.0);
        out.writeInt(nodes);
        out.writeInt(nodes);
        for (int32_t r = 0; r < nodes; ++r)
            for (int32_t c = 0; c < nodes; ++c)
                out.writeFloat(Aheight(ox + c * 10.0, oy + r * 10.0));
    }
    const std::string file = Adir.file(Arid + ".res");
    TResourceWrite writer;
    writer.newFile(file, 0, 0);
    ASSERT_EQ(writer.write("SNDGMGRID_" + Arid, out, RES_TYPE_STREAM, 0, false), 0);
    ASSERT_EQ(writer.close(), 0);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
    Aproject.getResman().setRid(Arid);
}

} // namespace vx::test
