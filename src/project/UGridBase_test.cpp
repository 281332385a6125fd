#include "project/UGridBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "engine/UApplicationStartup.h"
#include "engine/binding/meshes.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "project/UGridObject.h"
#include "project/UGridObjectMesh.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

using namespace vx;

namespace {

TFloat2d p2(double Ax, double Ay) {
    return TFloat2d{Ax, Ay};
}

std::string bytesOf(const TGridBase& Atable) {
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    Atable.writeToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.stream()), static_cast<size_t>(stream.getSize()));
}

// Two triangles over (0, 0)-(10, 10) on the plane z = 1 + 2x + 3y.
std::unique_ptr<TSortedMesh> planeMesh(const TFloat2d& Aorigin) {
    auto mesh = TMesh::Factory::Get();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        mesh->AddPoint(TFloat3d{Aorigin.x + x, Aorigin.y + y, 1 + 2 * x + 3 * y});
    mesh->AddTriangle(0, 1, 2);
    mesh->AddTriangle(0, 2, 3);
    return TSortedMesh::Factory::Get(mesh.get());
}

// The engine (for mesh tiles) and the program's resource manager.
class GridBaseTest : public ::testing::Test {
protected:
    GridBaseTest() : m_program(dir) {}

    // Writes every tile of Atable into a resource file and opens it.
    void openTiles(const TGridBase& Atable) {
        const std::string path = dir.file("tiles.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        for (int32_t i = 1; i <= Atable.maxind(); ++i) {
            const TGridBaseData* item = Atable.getItemData(i);
            ASSERT_EQ(item->gridObject->write(writer, item->rid.view()), 0);
        }
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }

    test::TEngineLogScope m_engine;
    test::TTempDir dir;

private:
    test::TStartedProgram m_program;
};

} // namespace

TEST_F(GridBaseTest, LookupsPreferTheLowerIndexAndTheExtentIsTheUnion) {
    TGridBase table(64);
    TBBox2d box;
    EXPECT_FALSE(table.getMinMax(box));
    auto* first = table.addGrid(p2(0, 0), p2(100, 10), 11, 3, "A");
    auto* second = table.addGrid(p2(100, 0), p2(120, 10), 3, 3, "B");
    EXPECT_EQ(static_cast<TGridObject*>(first)->dCol(), 10.0);
    EXPECT_EQ(static_cast<TGridObject*>(first)->dRow(), 5.0);
    EXPECT_EQ(static_cast<TGridObject*>(first)->undefined(), GRID_UNDEFINED);
    ASSERT_TRUE(table.getMinMax(box));
    EXPECT_EQ(box.m_state, BBOX_DEFINED);
    EXPECT_EQ(box.min.x, 0.0);
    EXPECT_EQ(box.max.x, 120.0);
    EXPECT_EQ(box.max.y, 10.0);

    struct TCase {
        double x, y;
        int32_t index;
    } cases[] = {{100, 5, 1}, {100.0001, 5, 2}, {0, 0, 1}, {120, 10, 2}, {120.1, 5, 0}, {50, -0.1, 0}};
    for (const TCase& c : cases) {
        int32_t ind = -1;
        EXPECT_EQ(table.getSectorIndex(c.x, c.y), c.index) << c.x << "," << c.y;
        EXPECT_EQ(table.getSectorIndex(c.x, c.y, ind), c.index > 0);
        EXPECT_EQ(ind, c.index);
    }
    EXPECT_EQ(table.getRID(second), "B");
    TIntervals2d xx, yy;
    table.getDefinition(xx, yy);
    EXPECT_EQ(xx.maxind(), 2);

    // Removing the first tile moves the second down; a tile of no table is ignored.
    table.deleteGrid(first);
    ASSERT_EQ(table.maxind(), 1);
    EXPECT_EQ(table.getItemData(1)->gridObject, second);
    TGridObject stranger;
    table.deleteGrid(&stranger);
    EXPECT_EQ(table.maxind(), 1);
    EXPECT_EQ(table.getRID(&stranger), "");
}

// A table of two grid tiles and a mesh tile, as the independent reader sees its stream and as
// the table reads it back: every record an empty grid tile that loads its heights on use.
TEST_F(GridBaseTest, TablesRoundTripAndTilesLoadOnUse) {
    TGridBase table(64);
    auto* a = static_cast<TGridObject*>(table.addGrid(p2(0, 0), p2(20, 10), 3, 2, "SDGMGRID_A"));
    auto* b = static_cast<TGridObject*>(table.addGrid(p2(20, 0), p2(40, 10), 3, 2, "SDGMGRID_B"));
    for (int32_t i = 0; i < 6; ++i) {
        a->hh()[i] = i;
        b->hh()[i] = 10 + i;
    }
    b->setNode(0, 0, GRID_UNDEFINED);
    auto mesh = planeMesh(p2(40, 0));
    table.addMesh(p2(40, 0), p2(50, 10), mesh.get(), std::string(200, 'M'));
    EXPECT_EQ(table.getItemData(3)->rid.view(), std::string(128, 'M'));

    // Mesh tiles answer in tile-local coordinates like grid tiles: heights of the plane.
    EXPECT_TRUE(table.isDefined(3, 43, 7));
    EXPECT_NEAR(table.getHeight(3, 43, 7), 1 + 2 * 3 + 3 * 7, 1e-9);
    EXPECT_FALSE(table.isDefined(3, 51, 7));
    EXPECT_NEAR(table.getHeight(1, 15, 5), 0.5 * (1.5 + 4.5), 1e-12);
    TFloat2d range{};
    ASSERT_TRUE(table.getMinMaxZ(range));
    EXPECT_EQ(range.min, 0.0);
    EXPECT_EQ(range.max, 51.0);
    EXPECT_TRUE(table.hasUndefinedHeight());

    const std::string bytes = bytesOf(table);
    const std::string path = dir.file("table.bin");
    ASSERT_TRUE(fileSave(path, bytes.data(), static_cast<int64_t>(bytes.size())));
    const std::string out = test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
version, autoinc, records = vxres.table(open(sys.argv[2], 'rb').read())
print(version, autoinc, len(records))
for r in records:
    print(*r[:4], len(r[4]), r[5])
)",
                                            {std::string(VX_SOURCE_DIR) + "/tests/support/python", path});
    EXPECT_EQ(out, "2 64 3\n0.0 20.0 0.0 10.0 10 TGridObject\n20.0 40.0 0.0 10.0 10 TGridObject\n"
                   "40.0 50.0 0.0 10.0 128 TGridObjectMesh\n");

    openTiles(table);
    TGridBase back(1);
    TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    back.loadFromStream(stream);
    ASSERT_EQ(stream.error(), 0);
    ASSERT_EQ(back.maxind(), 3);
    EXPECT_EQ(back.getAutoInc(), 64);
    EXPECT_EQ(back.getItemData(2)->rid.view(), "SDGMGRID_B");
    EXPECT_EQ(back.getItemData(3)->gridObjectType.view(), "TGridObjectMesh");
    EXPECT_EQ(back.getItemData(2)->definition.x.max, 40.0);
    EXPECT_FALSE(back.getItemData(1)->gridObject->hasData());

    ASSERT_TRUE(back.useGridObject(2));
    EXPECT_FALSE(back.isDefined(2, 25, 5));
    EXPECT_TRUE(back.isDefined(2, 35, 5));
    EXPECT_NEAR(back.getHeight(2, 35, 5), 0.5 * (11.5 + 14.5), 1e-12);
    back.unuseGridObject(2);
    EXPECT_FALSE(back.getItemData(2)->gridObject->hasData());
    back.getItemData(2)->canUnload = false;
    ASSERT_TRUE(back.useGridObject(2));
    back.unuseGridObject(2);
    EXPECT_TRUE(back.getItemData(2)->gridObject->hasData());

    // A mesh record is read as a grid tile, which finds no grid heights in a mesh entry.
    EXPECT_FALSE(back.useGridObject(3));

    // The mesh tile's entry is the engine's sorted-mesh stream of its two triangles.
    const std::string entry =
        test::runPython(R"(
import struct, sys
sys.path.insert(0, sys.argv[1])
import vxres
typ, tag, flags, data = vxres.entries(sys.argv[2])['M' * 128]
print(typ, tag, data[:4].decode(), *struct.unpack_from('<III', data, 4), len(data))
)",
                        {std::string(VX_SOURCE_DIR) + "/tests/support/python", dir.file("tiles.res")});
    EXPECT_EQ(entry, "5 0 VXSM 1 4 2 136\n");
}

// Records of version 1 carry no class name; damaged tables keep the records that arrived
// whole and never allocate for counts the bytes cannot hold.
TEST_F(GridBaseTest, OlderAndDamagedTables) {
    auto stream = [](int32_t Aversion, int32_t Acount, int32_t Arecords, bool Anames, int32_t Aautoinc = 16) {
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        out.writeInt(Aversion);
        out.writeInt(Aautoinc);
        out.writeInt(Acount);
        for (int32_t i = 0; i < Arecords; ++i) {
            for (double v : {0.0 + i, 1.0 + i, 0.0, 1.0})
                out.writeFloat(v);
            out.writeShortStr("R" + std::to_string(i));
            if (Anames)
                out.writeShortStr("TGridObjectMesh");
        }
        return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
    };
    struct TCase {
        const char* what;
        std::string bytes;
        int32_t records;
        int32_t error;
        const char* kind;
    } cases[] = {
        {"version 1", stream(1, 2, 2, false), 2, 0, "TGridObject"},
        {"version 2", stream(2, 2, 2, true), 2, 0, "TGridObjectMesh"},
        {"a huge growth step", stream(2, 2, 2, true, 0x40000000), 2, 0, "TGridObjectMesh"},
        {"a count beyond the bytes", stream(2, 100000000, 2, true), 0, RESULT_READ_SHORT, ""},
        {"a negative count", stream(2, -1, 0, true), 0, RESULT_READ_SHORT, ""},
        {"an unknown version", stream(3, 2, 2, true), 0, RESULT_BAD_FORM, ""},
        {"cut inside the second record", stream(2, 2, 2, true).substr(0, 4 + 12 + 52 + 20), 1,
         RESULT_READ_SHORT, "TGridObjectMesh"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDataStreamHeap in(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), STREAM_FLAG_HEADER);
        TGridBase table(64);
        table.loadFromStream(in);
        EXPECT_EQ(in.error(), c.error);
        ASSERT_EQ(table.maxind(), c.records);
        EXPECT_LE(table.getDimension(), 64); // room for what arrived, no stored growth step
        EXPECT_LE(table.getAutoInc(), 1024);
        if (c.records > 0) {
            EXPECT_EQ(table.getItemData(1)->gridObjectType.view(), c.kind);
            EXPECT_EQ(table.getItemData(1)->rid.view(), "R0");
            EXPECT_STREQ(table.getItemData(1)->gridObject->className(), "TGridObject");
            EXPECT_TRUE(table.getItemData(1)->canUnload);
        }
    }
}

// The ids a run asks once per tile: right through every change of the table, and found without
// a walk over the records, so that many thousand tiles cost no more each than a few.
TEST_F(GridBaseTest, EveryTileFindsItsIdThroughChangesOfTheTable) {
    TGridBase table(64);
    constexpr int32_t COUNT = 60000;
    // Room for every tile up front: growing by the table's step of 64 copies the whole block
    // each time under the sanitizer's allocator, which would make this test about growth.
    table.checkDimension(COUNT + 1);
    std::vector<TGridObjectInterface*> tiles;
    for (int32_t i = 0; i < COUNT; ++i)
        tiles.push_back(table.addGrid(p2(i, 0), p2(i + 1, 1), 2, 2, "T" + std::to_string(i)));
    // Once a walk over the records each, these lookups would take minutes.
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = COUNT - 1; i >= 0; --i)
        ASSERT_EQ(table.getRID(tiles[size_t(i)]), "T" + std::to_string(i));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // The others keep their ids when a tile goes.
    table.deleteGrid(tiles[0]);
    auto mesh = planeMesh(p2(0, 0));
    const TGridObjectInterface* meshTile =
        table.addMesh(p2(0, 0), p2(10, 10), mesh.get(), std::string(200, 'M'));
    EXPECT_EQ(table.getRID(meshTile), std::string(128, 'M'));
    EXPECT_EQ(table.getRID(tiles[1]), "T1");
    EXPECT_EQ(table.getRID(tiles[COUNT - 1]), "T" + std::to_string(COUNT - 1));

    // Tiles read from a stream have their ids; a reset table has none.
    TGridBase back(1);
    const std::string bytes = bytesOf(table);
    TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    back.loadFromStream(stream);
    ASSERT_EQ(back.maxind(), COUNT);
    EXPECT_EQ(back.getRID(back.getItemData(COUNT)->gridObject), std::string(128, 'M'));
    EXPECT_EQ(back.getRID(back.getItemData(1)->gridObject), "T1");
    const TGridObjectInterface* kept = table.getItemData(5)->gridObject;
    table.reset();
    EXPECT_EQ(table.getRID(kept), "");
}
