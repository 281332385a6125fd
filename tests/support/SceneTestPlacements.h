#pragma once

// Helpers of tests that place shared objects: matrices, a registered cube that is found
// again by its record, a content's trip through a stream, and text split into lines. Only
// for test programs that link the scene graph library and have created the material
// registry.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SceneTestObjects.h"
#include "core/UDataStream.h"
#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"

namespace vx::test {

inline TMatrix translation(double Ax, double Ay, double Az) {
    TMatrix m{};
    TMatrixHelper::translate(Ax, Ay, Az, m);
    return m;
}

// A unit cube registered in Aobjects with an import record naming Asource.
inline ToglObject* addSharedCube(ToglObjects& Aobjects, const std::string& Asource) {
    auto cube = makeCube();
    cube->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_STREAMFILE, Asource));
    return Aobjects.add(std::move(cube));
}

// Writes Acontent with its class name and reads it back as a new content; the stream must
// be read without error to its end.
inline std::unique_ptr<ToglContentInterface> streamRoundTrip(ToglObjects& Aobjects,
                                                             ToglContentInterface& Acontent) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    ToglContents::saveContentToStream(&Acontent, &Aobjects, out, nullptr);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    auto read = ToglContents::loadContentFromStream(&Aobjects, in, nullptr);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.getRemaining(), 0);
    return read;
}

// The non-empty lines of Atext.
inline std::vector<std::string> textLines(const std::string& Atext) {
    std::vector<std::string> result;
    std::istringstream in(Atext);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

} // namespace vx::test
