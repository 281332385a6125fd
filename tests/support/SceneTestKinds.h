#pragma once

// A registry test with the program's data-source manager and small data sources for the
// metadata kinds: shapes, buildings and task results. Building sources have parts only
// where a test registers the small building tables of SceneTestBuildings.h (in a child of
// runForked, so that the rest of the test program never sees them). Only for test programs
// that link the scene graph library.

#include <memory>
#include <vector>

#include "SceneRegistryTest.h"
#include "SceneTestBuildings.h"
#include "SceneTestObjects.h"
#include "core/UDataStream.h"
#include "core/UUtils2d.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "geometry/UDBSortOutlines.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"

namespace vx::test {

class SceneKindsTest : public SceneRegistryTest {
protected:
    void SetUp() override {
        SceneRegistryTest::SetUp();
        if (!metadataSourceManager()) {
            createMetadataSourceManager();
            m_ownManager = true;
        }
    }
    void TearDown() override {
        // The fixture's uses go first; sources that objects still use go with the objects.
        for (ToglMetadataSourceInterface* source : m_held)
            source->unuse();
        SceneRegistryTest::TearDown();
        if (m_ownManager)
            freeMetadataSourceManager();
    }

    ToglMetadataSourceManager& manager() { return *metadataSourceManager(); }

    // A resource file of unit cubes under the given ids, opened in the resource manager.
    void addCubeResources(const std::vector<const char*>& Aids) {
        const std::string path = dir.file("cubes.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        TDataStreamHeap mesh(STREAM_FLAG_HEADER);
        makeCube()->writeToStream(mesh);
        const std::string bytes(reinterpret_cast<const char*>(mesh.stream()),
                                static_cast<size_t>(mesh.getSize()));
        for (const char* id : Aids)
            ASSERT_EQ(
                writer.write(id, bytes.data(), static_cast<int32_t>(bytes.size()), RES_TYPE_OBJECT, 0, false),
                0);
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }

    // A source added to the manager and kept alive by one use until the test ends.
    template <class T>
    T* hold(std::unique_ptr<T> Asource) {
        T* source = Asource.get();
        manager().add(Asource.release());
        source->use();
        m_held.push_back(source);
        return source;
    }

    // One data set of each kind, held, each with a record that XML can name it by, as the
    // data sets of a project have.
    struct TNamedSources {
        ToglMetadataSourceShapes* shapes = nullptr;
        ToglMetadataSourceBuildings* buildings = nullptr;
        ToglMetadataSourceTaskResults* results = nullptr;
    };
    TNamedSources holdNamedSources() {
        TNamedSources sources;
        sources.shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
        sources.shapes->setMetadata(std::make_unique<ToglMetadataImport>(1, "MD_SHAPES"));
        sources.buildings = hold(std::make_unique<ToglMetadataSourceBuildings>());
        sources.buildings->setMetadata(std::make_unique<ToglMetadataImport>(2, "buildings.md"));
        sources.results = hold(std::make_unique<ToglMetadataSourceTaskResults>("Noise"));
        sources.results->setMetadata(std::make_unique<ToglMetadataImport>(1, "MD_RESULTS"));
        return sources;
    }

    // A ring (closed here) or a line of a shape; a ring with Ahole is a hole of the shape's
    // area.
    static void addShapePart(ToglMetadataSourceShapes& Asource, int32_t AshapeId,
                             const std::vector<TFloat2d>& Apoints, bool Aarea, bool Ahole = false) {
        std::unique_ptr<TDBPolygonAbstract> polygon = Asource.source().polygons().createPolygon2d(Aarea);
        for (const TFloat2d& p : Apoints)
            polygon->add(p, 0);
        if (Aarea)
            polygon->add(Apoints.front(), 0);
        polygon->setSwaped(Ahole);
        Asource.source().polygons().add(polygon.release());
        Asource.shapes().add(AshapeId, Asource.source().polygons().lastid());
    }

    // A closed outline of a task result's mesh.
    static void addResultOutline(ToglMetadataSourceTaskResults& Asource, const TGUID& AmeshId,
                                 int32_t AoutlineId, const std::vector<TFloat2d>& Apoints, bool Ahole) {
        std::unique_ptr<TDBOutlineAbstract> outline = Asource.outlines().createOutline("TDBOutline2d");
        for (const TFloat2d& p : Apoints)
            outline->add(p, 0);
        outline->setSwaped(Ahole);
        outline->setId(AoutlineId);
        Asource.outlines().add(outline.release());
        Asource.meshOutlinesMap().add(AmeshId, AoutlineId);
    }

private:
    std::vector<ToglMetadataSourceInterface*> m_held;
    bool m_ownManager = false;
};

} // namespace vx::test
