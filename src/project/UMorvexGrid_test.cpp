// The engine terrain grid over tables and whole grids written here, judged by GDAL, numpy,
// ezdxf and the program's REB reader; damaged entries as a table.

#include "project/UMorvexGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "ProjectTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "engine/binding/elevation.h"
#include "formats/dxf/UDXFFile.h"
#include "formats/reb/UDBREB.h"
#include "geodesy/transform/UTransformDelegate.h"
#include "geometry/UDBOutlineAbstract.h"
#include "project/UGridBase.h"
#include "project/UProjectGridsInterface.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglMaterials.h"

namespace vx {
namespace {

double tileHeight(int32_t Atile, int32_t Ac, int32_t Ar) {
    return 50.0 + Atile * 3.0 + 0.75 * Ac - 0.5 * Ar + 0.125 * Ac * Ar;
}

// A whole-grid entry: tiles of Acols × Arows nodes side by side along x from 0, each 10 m
// wide and 8 m high; node (r, c) of tile t from tileHeight.
std::string wholeGrid(int32_t Atiles, int32_t Acols, int32_t Arows) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeInt(0);
    out.writeInt(Atiles);
    for (int32_t t = 1; t <= Atiles; ++t) {
        TGridDefinition d;
        d.init({(t - 1) * 10.0, 0.0}, {t * 10.0, 8.0});
        d.writeToStream(out);
        out.writeFloat(10.0 / (Acols - 1));
        out.writeFloat(8.0 / (Arows - 1));
        out.writeInt(Acols);
        out.writeInt(Arows);
        for (int32_t r = 0; r < Arows; ++r)
            for (int32_t c = 0; c < Acols; ++c)
                out.writeFloat(tileHeight(t, c, r));
    }
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// A tile table of Acount records; version 1 without class names.
std::string table(int32_t Aversion, int32_t Acount, const char* AmeshRecord = nullptr) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeInt(Aversion);
    out.writeInt(64);
    out.writeInt(Acount);
    for (int32_t i = 0; i < Acount; ++i) {
        TGridDefinition d;
        d.init({i * 10.0, 0.0}, {i * 10.0 + 10.0, 8.0});
        d.writeToStream(out);
        out.writeShortStr("SDGMGRID_T" + std::to_string(i + 1));
        if (Aversion >= 2)
            out.writeShortStr(i == 1 && AmeshRecord ? AmeshRecord : "TGridObject");
    }
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

TDataStreamHeap streamOf(const std::string& Abytes) {
    return TDataStreamHeap(Abytes.data(), static_cast<int64_t>(Abytes.size()), STREAM_FLAG_HEADER);
}

class MorvexGridTest : public ::testing::Test {
protected:
    MorvexGridTest() : program(dir) { createOglRegistries(); }
    ~MorvexGridTest() override { freeOglRegistries(); }
    // The grid as XYZ, REB, a one-layer DXF and an ESRI grid of the 20 x 8 m area at 2 m.
    static void writeAll(TMorvexGrid& Agrid, const std::string& Axyz, const std::string& Areb,
                         const std::string& Adxf, const std::string& Aagr, TEngineTransformer* Atransformer) {
        Agrid.writeXYZ(Axyz, Atransformer);
        Agrid.writeREB(Areb, Atransformer);
        {
            TDXFFile dxf(Adxf, true, *getResourceManager());
            dxf.makeDefault();
            dxf.setDXF(TFloat3d{}, makeFloat3d(1, 1, 1));
            dxf.setLayer("terrain");
            Agrid.writeDXF(dxf, Atransformer);
            EXPECT_EQ(dxf.close(), 0);
        }
        Agrid.writeAGR(Aagr, {0.0, 0.0}, {20.0, 8.0}, 2.0, Atransformer);
    }
    test::TTempDir dir;
    test::TStartedProgram program;
    test::TEngineLogScope log;
};

TEST_F(MorvexGridTest, TablesMakeOneLazySectionPerRecord) {
    struct TCase {
        int32_t version;
        const char* meshRecord;
        bool secondIsMesh;
    };
    const TCase cases[] = {{1, nullptr, false}, {2, "TGridObjectMesh", true}, {2, "TGridObjectOther", false}};
    for (const TCase& c : cases) {
        TMorvexGrid grid;
        grid.setResId("SNDGMGRID_T");
        const std::string bytes = table(c.version, 3, c.meshRecord);
        auto stream = streamOf(bytes);
        ASSERT_TRUE(grid.loadFromStream(stream));
        ASSERT_EQ(grid.getSectorCount(), 3);
        EXPECT_TRUE(grid.hasData());
        auto second = grid.model()->GetSectionAt(1);
        EXPECT_EQ(second->GetResourceID(), "SDGMGRID_T2");
        EXPECT_EQ(second->IsType_ElevationSectionMesh(), c.secondIsMesh);
        EXPECT_FALSE(second->IsLoaded());
        // No entry behind the section: its box, but no cells.
        TFloat2d min, max;
        int32_t cellsX = -1, cellsY = -1;
        EXPECT_FALSE(grid.getSectorDefinition(2, min, max, cellsX, cellsY));
        EXPECT_EQ(min.x, 10.0);
        EXPECT_EQ(max.y, 8.0);
        EXPECT_EQ(cellsX, -1);
        TBBox2d box;
        ASSERT_TRUE(grid.getMinMax(box));
        EXPECT_EQ(box.max.x, 30.0);
    }
}

// Counts and texts beyond the entry, unknown versions and cut records leave the grid without
// sections and say so in the process log.
TEST_F(MorvexGridTest, DamagedEntriesAddNoSection) {
    const std::string goodTable = table(2, 3), goodWhole = wholeGrid(2, 3, 3);
    auto patchInt = [](std::string Abytes, size_t Aat, int32_t Avalue) {
        std::memcpy(Abytes.data() + Aat, &Avalue, 4);
        return Abytes;
    };
    struct TCase {
        const char* what;
        std::string bytes;
        bool whole;
    };
    const TCase cases[] = {
        {"table cut in a record", goodTable.substr(0, goodTable.size() - 7), false},
        {"table cut in its head", goodTable.substr(0, 10), false},
        {"table count huge", patchInt(goodTable, 12, 0x7FFFFFFF), false},
        {"table count negative", patchInt(goodTable, 12, -4), false},
        {"table version unknown", patchInt(goodTable, 4, 7), false},
        {"whole grid cut in the heights", goodWhole.substr(0, goodWhole.size() - 9), true},
        {"whole grid tile count huge", patchInt(goodWhole, 8, 0x40000000), true},
        {"whole grid tile count negative", patchInt(goodWhole, 8, -1), true},
        {"whole grid node count huge", patchInt(goodWhole, 12 + 48 + 4, 0x10000000), true},
        {"whole grid node count negative", patchInt(goodWhole, 12 + 48, -3), true},
        {"whole grid of one column", patchInt(goodWhole, 12 + 48, 1), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMorvexGrid grid;
        grid.setResId("SNDGMGRID_T");
        auto stream = streamOf(c.bytes);
        const size_t before = log.lines(PROCESSLOG_ERROR).size();
        EXPECT_FALSE(c.whole ? grid.loadFromStreamUnStreamed(stream) : grid.loadFromStream(stream));
        EXPECT_EQ(grid.getSectorCount(), 0);
        EXPECT_FALSE(grid.hasData());
        EXPECT_EQ(log.lines(PROCESSLOG_ERROR).size(), before + 1);
    }
}

// A whole grid of two tiles: sections named after the grid, heights at the nodes exactly the
// stored ones, region ids, extent and height range.
TEST_F(MorvexGridTest, WholeGridsGiveCompleteSections) {
    TMorvexGrid grid;
    grid.setResId("SNDGMGRID_W");
    const std::string bytes = wholeGrid(2, 5, 3);
    auto stream = streamOf(bytes);
    ASSERT_TRUE(grid.loadFromStreamUnStreamed(stream));
    ASSERT_EQ(grid.getSectorCount(), 2);
    EXPECT_EQ(grid.model()->GetSectionAt(0)->GetResourceID(), "SNDGMGRID_W_1");
    EXPECT_EQ(grid.model()->GetSectionAt(1)->GetResourceID(), "SNDGMGRID_W_2");
    for (int32_t t = 1; t <= 2; ++t)
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 5; ++c)
                EXPECT_EQ(grid.getHeight((t - 1) * 10.0 + c * 2.5, r * 4.0),
                          t == 2 && c == 0 ? tileHeight(1, 4, r) : tileHeight(t, c, r));
    EXPECT_FALSE(grid.isDefined(20.5, 1.0));
    TFloat2d min, max;
    int32_t cellsX = 0, cellsY = 0;
    ASSERT_TRUE(grid.getSectorDefinition(2, min, max, cellsX, cellsY));
    EXPECT_EQ(cellsX, 4);
    EXPECT_EQ(cellsY, 2);
    TFloat2d z;
    ASSERT_TRUE(grid.getMinMaxZ(z));
    EXPECT_EQ(z.x, tileHeight(1, 0, 2));

    TResourceId id;
    ASSERT_TRUE(grid.getRegionId(id, {10.0 - 1e-12, 8.0}, 4));
    EXPECT_EQ(id, "SNDGMGRID_W_1_03_03_");
    ASSERT_TRUE(grid.getRegionId(id, {12.6, 0.1}, 16));
    EXPECT_EQ(id, "SNDGMGRID_W_2_04_00_");
    EXPECT_FALSE(grid.getRegionId(id, {12.6, 0.1}, 0));
    EXPECT_FALSE(grid.getRegionId(id, {12.6, 0.1}, -5));
    EXPECT_FALSE(grid.getRegionId(id, {-1.0, 0.1}, 4));

    grid.reset();
    EXPECT_EQ(grid.getSectorCount(), 0);
    EXPECT_FALSE(grid.getMinMaxZ(z));
    EXPECT_EQ(z.x, 0.0);
}

// The exports: XYZ read by numpy, REB by the program's reader, a DXF wire mesh that passes
// ezdxf's audit with one polyline per node row and column, an ESRI grid read by GDAL.
TEST_F(MorvexGridTest, ExportsAreReadByIndependentTools) {
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    TMorvexGrid grid;
    grid.setResId("SNDGMGRID_W");
    const std::string bytes = wholeGrid(2, 5, 3);
    auto stream = streamOf(bytes);
    ASSERT_TRUE(grid.loadFromStreamUnStreamed(stream));

    const std::string xyz = dir.file("t.xyz"), reb = dir.file("t.reb"), dxfFile = dir.file("t.dxf"),
                      agr = dir.file("t.asc");
    writeAll(grid, xyz, reb, dxfFile, agr, nullptr);
    EXPECT_TRUE(log.lines(PROCESSLOG_ERROR).empty());

    std::unique_ptr<TDBREB> read;
    ASSERT_EQ(TDBREB::load(reb, read, true), 0);
    EXPECT_EQ(read->getPoints().maxind(), 30);
    EXPECT_EQ(read->getMesh().maxind(), 2 * 8 * 2 * 3);

    const std::string out = test::runPython(R"(
import collections
import sys
import numpy as np
import ezdxf
from osgeo import gdal
p = np.loadtxt(sys.argv[1])
h = lambda t, c, r: 50 + t * 3 + 0.75 * c - 0.5 * r + 0.125 * c * r
want = [[(t - 1) * 10 + c * 2.5, r * 4.0, h(t, c, r)] for t in (1, 2) for r in range(3) for c in range(5)]
print(p.shape, np.max(np.abs(p - np.array(want))) < 1e-9)
doc = ezdxf.readfile(sys.argv[2])
auditor = doc.audit()
lines = [e for e in doc.modelspace() if e.dxftype() == 'POLYLINE']
print(len(auditor.errors), len(lines), sorted(collections.Counter(len(list(e.points())) for e in lines).items()))
ds = gdal.Open(sys.argv[3])
a = ds.GetRasterBand(1).ReadAsArray()
print(ds.RasterXSize, ds.RasterYSize, ds.GetGeoTransform()[0], ds.GetRasterBand(1).GetNoDataValue())
x, y = np.meshgrid(np.arange(0, 21, 2.0), np.arange(8, -1, -2.0))
t = np.where(x > 10, 2, 1)
want = h(t, (x - (t - 1) * 10) / 2.5, y / 4)
print(np.max(np.abs(a - want)) <= 0.005)
)",
                                            {xyz, dxfFile, agr});
    EXPECT_EQ(out, "(30, 3) True\n0 16 [(3, 10), (5, 6)]\n11 5 -1.0 -1.0\nTrue\n");
}

// Exports through the program's transformer chain, Gauss-Krüger zone 3 to UTM zone 32 through
// the BETA2007 table, with the grid local to a zero point: every node in the XYZ, REB and DXF
// files and the ESRI grid's lower-left node lie within 1 mm of where PROJ's cct puts them.
TEST_F(MorvexGridTest, ExportsThroughGaussKruegerToUtmAgreeWithCct) {
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope tables;
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    TMorvexGrid grid;
    grid.setResId("SNDGMGRID_W");
    const std::string bytes = wholeGrid(2, 5, 3);
    auto stream = streamOf(bytes);
    ASSERT_TRUE(grid.loadFromStreamUnStreamed(stream));
    const TFloat3d zero = makeFloat3d(3512345.25, 5487654.75, 0.0);
    TTransformDelegate delegate(false, false);
    delegate.setTransform(test::gk3ToUtm32().release(), true);
    delegate.setTransform(zero, makeFloat3d(0, 0, 0));
    TEngineTransformer* transformer = delegate.getTransformer();

    const std::string xyz = dir.file("t.xyz"), reb = dir.file("t.reb"), dxfFile = dir.file("t.dxf"),
                      agr = dir.file("t.asc");
    writeAll(grid, xyz, reb, dxfFile, agr, transformer);
    EXPECT_TRUE(log.lines(PROCESSLOG_ERROR).empty());

    // The nodes in the order the exports write them (tile, row, column), in the zone's own
    // coordinates, and where cct puts them.
    std::vector<TFloat2d> nodes;
    std::ostringstream heights;
    heights.precision(17);
    for (int32_t t = 1; t <= 2; ++t)
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 5; ++c) {
                nodes.push_back(makeFloat2d(zero.x + (t - 1) * 10.0 + c * 2.5, zero.y + r * 4.0));
                heights << tileHeight(t, c, r) << '\n';
            }
    const std::vector<TFloat2d> utm = test::runCct(test::gk3ToUtm32Pipeline(false, false), nodes, false);
    std::ostringstream want;
    want.precision(17);
    for (const TFloat2d& p : utm)
        want << p.x << ' ' << p.y << '\n';

    const std::string out = test::runPython(
        R"(
import sys
import numpy as np
import ezdxf
from osgeo import gdal
want = np.column_stack([np.loadtxt(sys.argv[1]), np.loadtxt(sys.argv[2])])
def near(points):
    # Every point within 1 mm of a node (heights too), every node met.
    d = np.max(np.abs(points[:, None, :] - want[None, :, :]), axis=2)
    return bool(np.all(d.min(axis=1) < 0.001)) and bool(np.all(d.min(axis=0) < 0.001))
xyz = np.loadtxt(sys.argv[3])
print('xyz', xyz.shape, float(np.max(np.abs(xyz - want))) < 0.001)
reb = np.array([[int(l[50:60]), int(l[60:70]), int(l[70:80])] for l in open(sys.argv[4]) if l.startswith('30')]) / 1000
print('reb', len(reb), float(np.max(np.abs(reb - want))) < 0.001)
doc = ezdxf.readfile(sys.argv[5])
vertices = np.array([p for e in doc.modelspace() if e.dxftype() == 'POLYLINE' for p in e.points()])
print('dxf', len(doc.audit().errors), len(vertices), near(vertices))
ds = gdal.Open(sys.argv[6])
g = ds.GetGeoTransform()
low = (g[0] + g[1] / 2, g[3] + g[5] * (ds.RasterYSize - 0.5))
print('agr', ds.RasterXSize, ds.RasterYSize, float(np.hypot(low[0] - want[0, 0], low[1] - want[0, 1])) < 0.001)
)",
        {dir.write("want.txt", want.str()), dir.write("z.txt", heights.str()), xyz, reb, dxfFile, agr});
    EXPECT_EQ(out, "xyz (30, 3) True\nreb 30 True\ndxf 0 60 True\nagr 11 5 True\n");
    EXPECT_TRUE(catalogue.log.lines.empty());
}

// A failed export is named in the process log; a REB coordinate beyond its columns writes no
// file.
TEST_F(MorvexGridTest, FailedExportsAreLogged) {
    TMorvexGrid grid;
    grid.setResId("SNDGMGRID_W");
    const std::string bytes = wholeGrid(1, 3, 3);
    auto stream = streamOf(bytes);
    ASSERT_TRUE(grid.loadFromStreamUnStreamed(stream));
    grid.writeXYZ(dir.file("missing/t.xyz"), nullptr);
    grid.writeREB(dir.file("missing/t.reb"), nullptr);
    grid.writeAGR(dir.file("missing/t.asc"), {0, 0}, {10, 8}, 1.0, nullptr);
    grid.writeAGR(dir.file("huge.asc"), {0, 0}, {1e9, 1e9}, 0.01, nullptr);
    EXPECT_EQ(log.lines(PROCESSLOG_ERROR).size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("huge.asc")));
    // Nothing for a step of 0 or an inverted rectangle, and nothing to report.
    grid.writeAGR(dir.file("none.asc"), {0, 0}, {10, 8}, 0.0, nullptr);
    grid.writeAGR(dir.file("none.asc"), {10, 0}, {0, 8}, 1.0, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.asc")));
    EXPECT_EQ(log.lines(PROCESSLOG_ERROR).size(), 4u);
}

struct TCountingOwner : TProjectGridsInterface {
    int32_t events = 0;
    void updateGridPropertiesEvent() override { ++events; }
};

TEST_F(MorvexGridTest, KeepsItsSettingsInXml) {
    TCountingOwner owner;
    TMorvexGrid grid(&owner);
    grid.setResId("SNDGMGRID_X");
    TXMLTag plain("grid");
    grid.save(plain);
    EXPECT_TRUE(plain.hasParam("id"));
    EXPECT_EQ(plain.getParam("name"), "SNDGMGRID_X");
    EXPECT_FALSE(plain.hasParam("color"));
    EXPECT_FALSE(plain.hasParam("tag"));
    EXPECT_TRUE(plain.hasParam("height"));
    EXPECT_FALSE(plain.hasParam("undefinedheight"));

    grid.setUseForCut(true);
    EXPECT_EQ(owner.events, 0);
    grid.setUseForPowerpoles(true);
    EXPECT_EQ(owner.events, 1);
    TXMLTag set("grid");
    set.setParamFloat("undefinedheight", -500.0);
    set.setParamFloat("height", 0.0);
    set.setParamInt("tag", 5);
    TMorvexGrid loaded;
    loaded.load(set);
    EXPECT_EQ(loaded.undefinedHeight(), -500.0);
    EXPECT_TRUE(loaded.useForCut());
    EXPECT_TRUE(loaded.useForPowerpoles());
    EXPECT_FALSE(loaded.useForLongitutionalCutOnline());
    TXMLTag again("grid");
    loaded.save(again);
    EXPECT_EQ(again.getParamFloat("undefinedheight", 0.0), -500.0);
    EXPECT_FALSE(again.hasParam("height"));
    TMorvexGrid reread;
    reread.load(again);
    EXPECT_EQ(reread.height(), 0.0) << "a height left out is 0, not the 10 of a new grid";

    auto copy = grid.clone();
    auto* copied = dynamic_cast<TMorvexGrid*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->model(), grid.model());
    EXPECT_TRUE(copied->useForPowerpoles());
    EXPECT_NE(copied->id(), grid.id());
}

// A grid's element read and written again: a colour off white, a tag off 0, a height off 0
// and an undefined height off its default are written, the others left out (a missing height
// reads as 0, as earlier versions left out only a height of 0). Colours above white and tags
// below 0 are written too: left out, they would come back as white and as 0.
TEST_F(MorvexGridTest, ItsElementIsWrittenBackFromWhatWasRead) {
    struct TRow {
        const char* read;
        const char* written;
    } rows[] = {
        {"<grid id=\"{C0C0C0C0-0000-0000-0000-000000000001}\"/>",
         "<grid id=\"{C0C0C0C0-0000-0000-0000-000000000001}\"/>"},
        {"<grid id=\"{C0C0C0C0-0000-0000-0000-000000000003}\" color=\"16777216\" tag=\"-1\" height=\"10\"/>",
         "<grid id=\"{C0C0C0C0-0000-0000-0000-000000000003}\" color=\"16777216\" tag=\"-1\" height=\"10\"/>"},
        {"<grid id=\"{C0C0C0C0-0000-0000-0000-000000000002}\" name=\"SNDGMGRID_A\" color=\"255\" tag=\"5\" "
         "height=\"-2.5\" undefinedheight=\"-500\"/>",
         "<grid id=\"{C0C0C0C0-0000-0000-0000-000000000002}\" name=\"SNDGMGRID_A\" color=\"255\" tag=\"5\" "
         "height=\"-2.5\" undefinedheight=\"-500\"/>"},
        {"<grid color=\"16777215\" tag=\"0\" height=\"0\" undefinedheight=\"-1e10\"/>",
         "<grid id=\"{00000000-0000-0000-0000-000000000000}\"/>"},
    };
    const auto text = [](std::unique_ptr<TXMLTag> Aroot) {
        TXMLFile fxml;
        fxml.setRoot(std::move(Aroot));
        return fxml.writeToString();
    };
    for (const TRow& row : rows) {
        TXMLFile read;
        ASSERT_TRUE(read.loadFromString(row.read)) << row.read;
        TMorvexGrid grid;
        grid.load(*read.getRoot());
        auto saved = std::make_unique<TXMLTag>("grid");
        grid.save(*saved);
        TXMLFile expected;
        ASSERT_TRUE(expected.loadFromString(row.written)) << row.written;
        EXPECT_EQ(text(std::move(saved)), text(expected.ownRoot())) << row.read;
    }
}

} // namespace
} // namespace vx
