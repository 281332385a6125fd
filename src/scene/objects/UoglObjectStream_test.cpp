// The mesh block against an independent writer and reader (tests/fixtures/mesh/mesh_stream.py)
// made from the layout tables, for every stream version.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestObjectParameters.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/objects/UoglImportInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

std::string script() {
    return test::readFile(std::string(VX_FIXTURES_DIR) + "/mesh/mesh_stream.py");
}

// Seventeen significant digits bring a double back unchanged from its text, and floats and 32-bit
// integers with it. Sign, point and exponent fit in the 40 characters too.
std::string num(double Avalue) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", Avalue);
    return text;
}

template <class T>
std::string list(const T& Avalues) {
    std::string text = "[";
    // The text starts as "[", so a size above 1 means that a value is already there and a comma is
    // due. An empty list gives "[]".
    for (const auto& value : Avalues)
        text += (text.size() > 1 ? ", " : "") + num(value);
    return text + "]";
}

// One material as both sides are told about it: json() describes it to the script, and build()
// makes it in the registry.
struct TSpecMaterial {
    std::string texture; // JSON of the texture, "null" for none
    std::array<float, 4> color;
    // Goes into the JSON only; build() does not pass it on.
    std::array<float, 4> unlit;
    float linewidth;
    uint16_t flags, blend;

    std::string json() const {
        // The texture is put in without quotes, because it is JSON already: an object, or the word
        // null.
        return "{\"texture\": " + texture + ", \"color\": " + list(color) + ", \"unlit\": " + list(unlit) +
               ", \"linewidth\": " + num(linewidth) + ", \"flags\": " + num(flags) +
               ", \"blend\": " + num(blend) + "}";
    }
};

struct TSpecItem {
    int32_t typ;
    TSpecMaterial material;
    int32_t autoinc;
    // Vertex numbers counted from 0, as the script sees them. The object counts from 1, so build()
    // adds 1 to each.
    std::vector<int32_t> indices;
};

// The content of one mesh stream, independent of the object under test. spec() fills the members
// by position, so a new one belongs at the end with a default, like the two switches there.
struct TSpec {
    std::string version;
    std::array<double, 4> sphere;
    std::array<double, 6> box;
    int32_t tag;
    int32_t vautoinc;
    std::vector<std::array<float, 8>> vertices; // nx, ny, nz, x, y, z, tx, ty
    int32_t iautoinc;
    std::vector<TSpecItem> items;
    // Large meshes leave their arrays out; the test compares them itself.
    bool inlineArrays = true;
    // A stream whose values each carry a flag byte.
    bool valueFlags = false;

    // ApriorTag is the tag an object holds before it loads the stream. It goes to the script
    // beside the tag of the spec, so that the two can be told apart.
    std::string json(int32_t ApriorTag) const {
        std::string text = "{\"version\": \"" + version + "\", \"sphere\": " + list(sphere) +
                           ", \"box\": " + list(box) + ", \"tag\": " + num(tag) +
                           ", \"prior_tag\": " + num(ApriorTag) +
                           ", \"flags\": " + (valueFlags ? "true" : "false") +
                           ", \"vautoinc\": " + num(vautoinc) + ", \"iautoinc\": " + num(iautoinc);
        // The same switch governs the index lists below. Without it a mesh of 100,000 vertices
        // would be written out as JSON text.
        if (inlineArrays) {
            text += ", \"vertices\": [";
            for (size_t i = 0; i < vertices.size(); ++i)
                text += (i ? ", " : "") + list(vertices[i]);
            text += "]";
        }
        text += ", \"items\": [";
        // The explicit std::string is needed: both operands of the first + would otherwise be
        // plain character pointers, which cannot be added.
        for (size_t i = 0; i < items.size(); ++i)
            text += std::string(i ? ", " : "") + "{\"typ\": " + num(items[i].typ) +
                    ", \"material\": " + items[i].material.json() +
                    ", \"autoinc\": " + num(items[i].autoinc) +
                    (inlineArrays ? ", \"indices\": " + list(items[i].indices) : std::string()) + "}";
        return text + "]}";
    }
};

const char* const TEXTURE_RES = R"({"kind": "ToglTextureRes", "rid": "TEX_A"})";
// The two raw literals are joined into one JSON object by the compiler.
const char* const TEXTURE_MIP =
    R"({"kind": "ToglTextureResmip", "rid": "ROOF", "levelmax": 3, "level0pxx": 512, )"
    R"("level0pxy": 256})";
const char* const TEXTURE_BMP = R"({"kind": "ToglTextureBmp", "path": "/data/textures/stone.bmp"})";

// The two materials differ in both colors, the width, the flags and the blend value, so a field
// read from the wrong place is unlikely to pass.
const TSpecMaterial LIT{"null", {0.5f, 0.25f, 1, 1}, {0, 0, 0, 1}, 2, 417, 1};
const TSpecMaterial UNLIT{"null", {1, 0, 0, 0.5f}, {0, 0.75f, 0, 1}, 1, 4 | 32, 0};

// The fractions used here, such as 0.5, 0.25 and -1.5, are exact in binary, so comparisons need no
// tolerance.
std::vector<std::array<float, 8>> smallVertices() {
    return {{0, 0, 1, 0, 0, 0, 0, 0},
            {0, 0, 1, 2, 4, 4, 1, 0.5f},
            {0, 1, 0, 1, 1, 1, 0.25f, 1},
            {1, 0, 0, -1.5f, 3, 2, 0, 1}};
}

// The growth steps 32 and 8 and the tag 6 are different values, so mixing up these integers in the
// stream would show.
TSpec spec(const std::string& Aversion, double Aradius, const std::vector<TSpecItem>& Aitems) {
    return TSpec{Aversion, {10, 20, 30, Aradius}, {5, 15, 25, 15, 25, 35}, 6, 32, smallVertices(), 8, Aitems};
}

// Takes a copy, so the caller's spec keeps its setting.
TSpec withValueFlags(TSpec Aspec) {
    Aspec.valueFlags = true;
    return Aspec;
}

// Two triangles over the four vertices of smallVertices(), sharing the side between vertices 1 and
// 2.
TSpecItem triangles(const TSpecMaterial& Amaterial) {
    return {OGL_FACE_TRIANGLES, Amaterial, 64, {0, 1, 2, 2, 1, 3}};
}
// Two separate segments, 0-3 and 1-2.
TSpecItem lines(const TSpecMaterial& Amaterial) {
    return {OGL_FACE_LINES, Amaterial, 16, {0, 3, 1, 2}};
}
// LIT with a texture and a white color; flags, blend and width stay those of LIT.
TSpecMaterial textured(const char* Atexture) {
    TSpecMaterial m = LIT;
    m.texture = Atexture;
    m.color = {1, 1, 1, 1};
    return m;
}

// The object Aspec describes, made through the object's own operations (textures of the
// resource kind only).
std::unique_ptr<ToglObject> build(const TSpec& Aspec) {
    auto object = std::make_unique<ToglObject>(Aspec.iautoinc);
    object->setTag(Aspec.tag);
    // Growth steps are stored in the stream, so they have to match the spec for the bytes to
    // agree.
    object->vertices().setAutoInc(Aspec.vautoinc);
    object->vertices().checkDimension(static_cast<int32_t>(Aspec.vertices.size()));
    for (const auto& v : Aspec.vertices) {
        ToglVertexData data;
        // The eight floats of a spec vertex lie in the order of the members of ToglVertexData, so
        // the vertex is copied as one block. This relies on both being 32 bytes long.
        std::memcpy(static_cast<void*>(&data), v.data(), sizeof data);
        object->vertices().add(data);
    }
    for (const TSpecItem& item : Aspec.items) {
        const TSpecMaterial& m = item.material;
        // Registered directly: find-or-create would want the resource entry itself.
        ToglTexture* texture =
            m.texture == "null" ? nullptr : oglTextures->add(std::make_unique<ToglTextureRes>("TEX_A"));
        const ToglColor color{m.color[0], m.color[1], m.color[2], m.color[3]};
        // The item is made with its material in one step, and the number returned leads to its
        // index list.
        const int32_t ind =
            object->addAndUse(item.typ, oglMaterials->add(texture, color, m.flags, m.blend, m.linewidth));
        ToglObjectIndices& indices = object->getItemIndices(ind);
        indices.setAutoInc(item.autoinc);
        indices.checkDimension(static_cast<int32_t>(item.indices.size()));
        for (const int32_t entry : item.indices)
            indices.add(entry + 1);
    }
    // The bounds are set by hand, after the geometry, and do not follow from it: the vertices lie
    // between -1.5 and 4 while the center is (10, 20, 30). Bounds recomputed by the writer would
    // therefore be noticed.
    object->getBoundSphere().center = makeFloat3d(Aspec.sphere[0], Aspec.sphere[1], Aspec.sphere[2]);
    object->getBoundSphere().radius = Aspec.sphere[3];
    object->getBoundBox().init(Aspec.box[0], Aspec.box[1], Aspec.box[2], Aspec.box[3], Aspec.box[4],
                               Aspec.box[5]);
    return object;
}

class oglObjectStream : public ::testing::Test {
protected:
    void SetUp() override {
        createOglRegistries();
        // The application keeps only the address of this member, which is why TearDown takes it
        // back before the fixture is destroyed.
        application().processLog = &log;
    }
    void TearDown() override {
        application().processLog = nullptr;
        freeOglRegistries();
    }

    // The script's stream of Aspec, in a file.
    std::string fixture(const TSpec& Aspec, int32_t ApriorTag, const std::string& Aname) {
        const std::string json = dir.write(Aname + ".json", Aspec.json(ApriorTag));
        const std::string path = dir.file(Aname + ".strm");
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return nothing.
        EXPECT_EQ(test::runPython(script(), {"write", json, path}), "ok\n");
        return path;
    }

    // The script's verdict on our current-version stream of Aobject against Aspec.
    std::string verdict(const ToglObject& Aobject, const TSpec& Aspec, int32_t ApriorTag,
                        const std::string& Aname) {
        // Writes the object in the current version and lets the script read it back. The script's
        // text is returned as it is, so a mismatch appears in the message of the caller's
        // comparison with "ok".
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        Aobject.writeToStream(out);
        EXPECT_EQ(out.error(), 0);
        EXPECT_TRUE(out.writeToFile(dir.file(Aname + ".ours")));
        const std::string json = dir.write(Aname + ".check.json", Aspec.json(ApriorTag));
        const std::string folder = dir.file(Aname + ".parsed");
        // The folder is made beforehand for the arrays the script parses; the test of the large
        // entry reads them from there.
        runCommandChecked("mkdir -p " + test::shellQuote(folder));
        return test::runPython(script(), {"check", json, dir.file(Aname + ".ours"), folder});
    }

    static void runCommandChecked(const std::string& Acommand) { test::runCommand(Acommand); }

    test::TTempDir dir;
    test::TRecordingProcessLog log;
};

struct TVersionCase {
    const char* name;
    TSpec spec;
};

// Each case makes two trips: the script writes the stream in the given version and the object
// loads it, then the object writes the current version and the script compares that with the same
// spec. A value lost while loading an older layout therefore shows up in the second half.
TEST_F(oglObjectStream, EveryVersionLoadsWhatTheLayoutTablesSay) {
    const TVersionCase cases[] = {
        {"STRM radius 0", spec("STRM", 0, {triangles(LIT), lines(UNLIT)})},
        {"STRM radius set, unlit", spec("STRM", 7.25, {triangles(UNLIT)})},
        {"TTRM radius 0, textured", spec("TTRM", 0, {triangles(textured(TEXTURE_RES)), lines(UNLIT)})},
        {"TTRM radius set", spec("TTRM", 3.5, {lines(LIT)})},
        {"UTRM new material layout", spec("UTRM", 1, {triangles(UNLIT), lines(textured(TEXTURE_MIP))})},
        {"ZTRM without tag", spec("ZTRM", 2, {triangles(textured(TEXTURE_BMP))})},
        {"[TRM with tag", spec("[TRM", 2, {triangles(LIT), lines(textured(TEXTURE_RES))})},
        {"fTRM", spec("fTRM", 2, {triangles(textured(TEXTURE_MIP)), lines(UNLIT)})},
        {"fTRM no items", spec("fTRM", 2, {})},
        {"STRM no items", spec("STRM", 0, {})},
        {"STRM value flags", withValueFlags(spec("STRM", 0, {triangles(LIT), lines(textured(TEXTURE_BMP))}))},
        {"fTRM value flags",
         withValueFlags(spec("fTRM", 2, {triangles(textured(TEXTURE_MIP)), lines(UNLIT)}))},
    };
    // Different from the 6 that the specs carry, so a tag kept from before and a tag read from the
    // stream cannot be confused.
    const int32_t priorTag = 77;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered names keep the files of one case from overwriting those of another.
        const std::string name = "case" + std::to_string(++n);
        TDataStreamFile in(fixture(c.spec, priorTag, name), STREAM_MODE_READ, STREAM_FLAG_HEADER);
        ASSERT_EQ(in.error(), 0);
        ToglObject object;
        object.setTag(priorTag);
        object.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        // Ending exactly at the last byte shows that nothing was left unread, which an error code
        // of 0 alone would not tell.
        EXPECT_EQ(in.getPosition(), in.getSize());
        EXPECT_EQ(object.maxind(), static_cast<int32_t>(c.spec.items.size()));
        // Holds for the cases without items too: the box comes from the stream and not from the
        // geometry.
        EXPECT_EQ(object.getBoundBox().m_state, BBOX_DEFINED);
        EXPECT_EQ(verdict(object, c.spec, priorTag, name), "ok\n");
    }
    EXPECT_TRUE(log.lines.empty());
}

// Stricter than the script's check: the bytes themselves must match, growth steps and order
// included.
TEST_F(oglObjectStream, OurBytesForASmallObjectAreTheScripts) {
    const TSpec wanted = spec("fTRM", 4.5, {triangles(textured(TEXTURE_RES)), lines(UNLIT)});
    const auto object = build(wanted);
    TDataStreamHeap ours(STREAM_FLAG_HEADER);
    object->writeToStream(ours);
    const std::string theirs = test::readFile(fixture(wanted, 0, "small"));
    // The sizes have to agree first, because the view below reads theirs.size() bytes from our
    // buffer.
    ASSERT_EQ(ours.getSize(), static_cast<int64_t>(theirs.size()));
    EXPECT_EQ(test::hex(std::string_view(reinterpret_cast<const char*>(ours.stream()), theirs.size())),
              test::hex(theirs));
}

// Our current-version stream of Aobject, header included.
std::string bytesOf(const ToglObject& Aobject) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Aobject.writeToStream(out);
    // Copied into a string because the buffer belongs to the stream, which ends with this
    // function.
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// The object is returned along with the error, so tests can look at what a failed load has kept.
struct TLoad {
    int32_t error;
    std::unique_ptr<ToglObject> object;
};

TLoad load(const std::string& Abytes) {
    TDataStreamHeap in(Abytes.data(), static_cast<int64_t>(Abytes.size()), STREAM_FLAG_HEADER);
    TLoad result{0, std::make_unique<ToglObject>()};
    result.object->loadFromStream(in);
    // Read after the load, since the stream collects the error while it is being read.
    result.error = in.error();
    return result;
}

// Overwrites four bytes in place in the machine's own byte order. The text must reach at least to
// Aat + 4.
void putInt(std::string& Abytes, size_t Aat, int32_t Avalue) {
    std::memcpy(Abytes.data() + Aat, &Avalue, 4);
}

TEST_F(oglObjectStream, AnIndexNamingNoVertexStopsTheLoadWithError13) {
    // The third item is there to show that loading stops: after a bad entry in item 2 only item 1
    // may remain, not 1 and 3.
    const auto object = build(spec("fTRM", 1, {triangles(LIT), lines(UNLIT), triangles(UNLIT)}));
    const std::string good = bytesOf(*object);
    // The second item's first entry sits after header, bounds, tag, vertex block, item
    // growth step and count, the first item (type, material, index block) and the second
    // item's type, material and index block head.
    const size_t material = 1 + 16 + 4 + 2 + 2;
    // Type 4, material 25, index block head 8 and six entries of 4 bytes make 61 bytes.
    const size_t firstItem = 4 + material + 8 + 6 * 4;
    // 4 for the header, ten doubles of bounds, 4 for the tag, 8 and four vertices of 32 bytes, and
    // 8 for the item head come to 232. With the 61 of the first item and 4 + 25 + 8 of the second,
    // the entry starts at byte 330.
    const size_t entry = 4 + 10 * 8 + 4 + 8 + 4 * 32 + 8 + firstItem + 4 + material + 8;
    struct TCase {
        const char* name;
        int32_t value;
        int32_t error, items;
    } cases[] = {
        {"valid", 3, 0, 3},
        {"one past the last vertex", 4, 13, 1},
        {"negative", -1, 13, 1},
        {"far beyond", 1 << 30, 13, 1},
    };
    // Items 2 and 3 of the original object share this material, which gives it 2 uses before
    // anything is loaded.
    const ToglMaterial* unlit = object->getItemData(2)->material;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        putInt(bytes, entry, c.value);
        // The loaded object ends with each round, so the uses it took are gone before the next
        // case counts them.
        const TLoad result = load(bytes);
        EXPECT_EQ(result.error, c.error);
        ASSERT_EQ(result.object->maxind(), c.items);
        EXPECT_EQ(result.object->getItemIndices(1).maxind(), 6);
        // A full load adds two uses and gives 4; a refused one keeps only the first item, with
        // another material, and leaves 2.
        EXPECT_EQ(result.object->vertices().maxind(), 4);
        // A refused item holds no use of its material.
        EXPECT_EQ(unlit->usecount(), c.items == 3 ? 4 : 2);
    }
}

TEST_F(oglObjectStream, StoredCountsSizeNothingAndCutStreamsKeepWholeItems) {
    const auto object = build(spec("fTRM", 1, {triangles(LIT), lines(UNLIT)}));
    const std::string good = bytesOf(*object);
    // Header, bounds, tag and the vertex growth step take 4 + 80 + 4 + 4 = 92 bytes. The item
    // count follows after the vertex count, 128 bytes of vertices and the item growth step, at
    // byte 228.
    const size_t vertexCount = 4 + 10 * 8 + 4 + 4;
    const size_t itemCount = vertexCount + 4 + 4 * 32 + 4;
    for (const size_t at : {vertexCount, itemCount}) {
        std::string bytes = good;
        // The largest 32-bit count. Room reserved by it would be about 64 GiB for vertices of 32
        // bytes, so the low dimensions checked below show that the count alone does not set the
        // size.
        putInt(bytes, at, 0x7fffffff);
        const TLoad result = load(bytes);
        EXPECT_EQ(result.error, RESULT_READ_SHORT);
        EXPECT_LT(result.object->vertices().getDimension(), 1000);
        EXPECT_LT(result.object->getDimension(), 1000);
    }
    // Every cut: no error-free partial load, only whole items, every entry names a vertex.
    for (size_t size = 4; size < good.size(); ++size) {
        const TLoad result = load(good.substr(0, size));
        ASSERT_NE(result.error, 0) << size;
        const ToglObject& o = *result.object;
        for (int32_t i = 1; i <= o.maxind(); ++i) {
            const ToglObjectIndices& indices = o.getItemIndices(i);
            // An item that is present must have its full number of entries: a cut inside an item
            // has to drop that item.
            EXPECT_EQ(indices.maxind(), object->getItemIndices(i).maxind()) << size;
            for (int32_t k = 1; k <= indices.maxind(); ++k)
                EXPECT_TRUE(o.vertices().checkIndex(indices.getIndex(k))) << size;
        }
    }
    EXPECT_EQ(load(good).object->maxind(), 2);
}

// A started program with the registries, a recording log and a resource file of objects.
class oglObjectResources : public oglObjectStream {
protected:
    void SetUp() override {
        // The program starts before the registries and the log are set up and ends after they are
        // gone, so they exist only within its lifetime.
        m_program = std::make_unique<test::TStartedProgram>(dir);
        oglObjectStream::SetUp();
    }
    void TearDown() override {
        oglObjectStream::TearDown();
        m_program.reset();
    }

    // Opens a resource file with the given OBJECT entries; library entries get "Geometry"
    // parameters ("name=value" texts).
    void openObjects(const std::vector<std::pair<std::string, std::string>>& Aentries,
                     const std::vector<std::pair<std::string, std::vector<std::string>>>& Alibrary = {}) {
        // A new file name for each call, so one test can open several.
        const std::string path = dir.file("objects" + std::to_string(++m_files) + ".res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        // A failed ASSERT in this helper ends the helper only; the test that called it goes on.
        for (const auto& [id, bytes] : Aentries)
            ASSERT_EQ(
                writer.write(id, bytes.data(), static_cast<int32_t>(bytes.size()), RES_TYPE_OBJECT, 0, false),
                0);
        if (!Alibrary.empty()) {
            // Only library entries are listed in the inventory. It goes into the same file and
            // therefore has to be written before the file is closed.
            TResforgeInventory inventory;
            inventory.newInventory("objects", "");
            for (const auto& [id, parameters] : Alibrary) {
                TXMLTag* set = inventory.addEntry(id, "Objects\\" + id, RES_TYPE_OBJECT)
                                   ->newChild("parameters")
                                   ->getChildName("parameterset", "Geometry", true);
                for (const std::string& p : parameters) {
                    TXMLTag* parameter = set->newChild("parameter");
                    // Split at the first equals sign: "Length X=4" gives the name "Length X" and
                    // the value "4".
                    parameter->setParam("name", p.substr(0, p.find('=')));
                    parameter->setParam("value", p.substr(p.find('=') + 1));
                }
            }
            ASSERT_EQ(inventory.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
        }
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        // The manager answers with a positive number when the file was opened; otherwise the error
        // code is shown.
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }

private:
    std::unique_ptr<test::TStartedProgram> m_program;
    int m_files = 0;
};

// Checks one big mesh along two paths, once loaded by the object and once parsed by the script
// from the stored entry, so an error shared by our writer and reader would still come out.
TEST_F(oglObjectResources, ALargeEntryReadBackByNumpyAndByTheLoader) {
    constexpr int32_t VERTICES = 100000;
    TSpec big = spec("fTRM", 70000, {});
    // Keeps the arrays out of the JSON; they are compared byte by byte further down.
    big.inlineArrays = false;
    big.vertices.clear();
    for (int32_t i = 0; i < VERTICES; ++i) {
        // Vertices fill rows of 317. x reaches 316 * 0.5 = 158 and y reaches 315 * 0.25 = 78.75,
        // so the divisors 158.5 and 79 keep the texture coordinates below 1.
        const float x = static_cast<float>(i % 317) * 0.5f;
        const float y = static_cast<float>(i / 317) * 0.25f;
        big.vertices.push_back({0, 0, 1, x, y, static_cast<float>((i * 7) % 101), x / 158.5f, y / 79.0f});
    }
    TSpecItem surface = triangles(textured(TEXTURE_RES));
    TSpecItem edges = lines(UNLIT);
    surface.indices.clear();
    edges.indices.clear();
    // Gives 99,998 triangles, each sharing two vertices with the next, and for every tenth one a
    // line to the vertex mirrored from the other end: 0 with 99,999, 10 with 99,989.
    for (int32_t i = 0; i + 2 < VERTICES; ++i) {
        surface.indices.insert(surface.indices.end(), {i, i + 1, i + 2});
        if (i % 10 == 0)
            edges.indices.insert(edges.indices.end(), {i, VERTICES - 1 - i});
    }
    big.items = {surface, edges};
    const auto object = build(big);
    openObjects({{"OBJ_BIG", bytesOf(*object)}});

    ToglObject loaded;
    ASSERT_TRUE(loaded.loadFromResource("OBJ_BIG"));
    ASSERT_EQ(loaded.vertices().maxind(), VERTICES);
    EXPECT_EQ(std::memcmp(loaded.vertices().getItems(), object->vertices().getItems(),
                          VERTICES * sizeof(ToglVertexData)),
              0);
    ASSERT_EQ(loaded.maxind(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        // Compared by address: the registry must hand out the same material for equal values, not
        // a second copy.
        EXPECT_EQ(loaded.getItemData(i)->material, object->getItemData(i)->material);
        EXPECT_EQ(loaded.getItemIndices(i).getDataSize(), object->getItemIndices(i).getDataSize());
        EXPECT_EQ(std::memcmp(loaded.getItemIndices(i).getItems(), object->getItemIndices(i).getItems(),
                              object->getItemIndices(i).getDataSize()),
                  0);
    }

    // The entry as stored, parsed by numpy from the layout tables.
    TResourceBlock block;
    int32_t size = 0;
    // The entry is fetched as raw bytes here, without going through the object's loader.
    ASSERT_EQ(getResourceManager()->get("OBJ_BIG", block, size), RES_TYPE_OBJECT);
    const std::string entry =
        dir.write("big.strm", std::string(reinterpret_cast<const char*>(block.get()), size));
    const std::string folder = dir.file("big");
    test::runCommand("mkdir -p " + test::shellQuote(folder));
    EXPECT_EQ(test::runPython(script(), {"check", dir.write("big.json", big.json(0)), entry, folder}),
              "ok\n");
    const std::string vertices = test::readFile(folder + "/vertices.bin");
    // The size is checked before memcmp reads that many bytes from the text.
    ASSERT_EQ(vertices.size(), VERTICES * sizeof(ToglVertexData));
    EXPECT_EQ(std::memcmp(vertices.data(), big.vertices.data(), vertices.size()), 0);
    for (size_t i = 0; i < big.items.size(); ++i) {
        // The script numbers its index files from 1. Their entries count from 0 like those of the
        // spec, so no shift is needed before comparing.
        const std::string entries = test::readFile(folder + "/indices_" + std::to_string(i + 1) + ".bin");
        ASSERT_EQ(entries.size(), big.items[i].indices.size() * 4);
        EXPECT_EQ(std::memcmp(entries.data(), big.items[i].indices.data(), entries.size()), 0);
    }
    EXPECT_TRUE(log.lines.empty());
}

// Damage at the end, an entry of no bytes and an unknown name each cost one log line. An empty
// name fails too, but without a line.
TEST_F(oglObjectResources, MissingOrDamagedEntriesFailWithOneLogLine) {
    const auto object = build(spec("fTRM", 1, {triangles(LIT)}));
    const std::string good = bytesOf(*object);
    openObjects({{"OBJ_GOOD", good}, {"OBJ_CUT", good.substr(0, good.size() - 3)}, {"OBJ_EMPTY", ""}});
    struct TCase {
        const char* id;
        bool loaded;
        size_t lines;
    } cases[] = {{"OBJ_GOOD", true, 0},
                 {"OBJ_CUT", false, 1},
                 {"OBJ_EMPTY", false, 1},
                 {"OBJ_NONE", false, 1},
                 {"", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The log is shared by the cases, so it is emptied to count only the lines of this one.
        log.lines.clear();
        ToglObject o;
        EXPECT_EQ(o.loadFromResource(c.id), c.loaded);
        ASSERT_EQ(log.lines.size(), c.lines);
        if (c.lines > 0) {
            EXPECT_EQ(log.lines[0].first, PROCESSLOG_ERROR);
            // The line has to name the entry, so that a reader of the log can find it.
            EXPECT_NE(log.lines[0].second.find(c.id), std::string::npos);
        }
    }
}

// The lengths are read in the order X, Y, Z and reading ends at the first one not found. LIB_PART
// has X and Z but no Y, so it reports 4, 0, 0 and its Z of 6 is not used.
TEST_F(oglObjectResources, NominalSizesFromTheGeometryParameters) {
    test::TTestObjectParameters reader;
    openObjects({{"LIB_FULL", ""}, {"LIB_PART", ""}, {"LIB_BARE", ""}},
                {{"LIB_FULL", {"Length X=4", "Length Y=2", "Length Z=6"}},
                 {"LIB_PART", {"Length X=4", "Length Z=6"}},
                 {"LIB_BARE", {}}});
    struct TCase {
        const char* id;
        bool found;
        double x, y, z;
    } cases[] = {
        {"LIB_FULL", true, 4, 2, 6},
        {"LIB_PART", false, 4, 0, 0},
        {"LIB_BARE", false, 0, 0, 0},
        {"LIB_NONE", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starting from -1 shows that the outputs are set to 0 on failure and not merely left
        // alone.
        double x = -1, y = -1, z = -1;
        EXPECT_EQ(ToglObject::getSizeFromResource(c.id, x, y, z), c.found);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
        TBBox3d box;
        EXPECT_EQ(ToglObject::getSizeFromResource(c.id, box), c.found);
        // The box is defined even when the sizes were not found; it then has no extent at the
        // origin.
        EXPECT_EQ(box.m_state, BBOX_DEFINED);
        // The box is centered on the origin: lengths 4, 2 and 6 give -2, -1, -3 to 2, 1, 3.
        EXPECT_TRUE(box.min.isEqual(makeFloat3d(-c.x / 2, -c.y / 2, -c.z / 2)));
        EXPECT_TRUE(box.max.isEqual(makeFloat3d(c.x / 2, c.y / 2, c.z / 2)));
    }
}

TEST_F(oglObjectStream, StreamFilesAndTheirFailures) {
    const auto object = build(spec("fTRM", 1, {triangles(LIT)}));
    const std::string good = bytesOf(*object);
    // The cut stream lacks one byte of its only item, so no whole item is left and the count is 0.
    struct TCase {
        const char* name;
        std::string bytes; // "-" for no file
        bool loaded;
        int32_t items;
    } cases[] = {
        {"good", good, true, 1},
        {"missing", "-", false, 0},
        {"no header", "XXXX" + good.substr(4), false, 0},
        {"cut", good.substr(0, good.size() - 1), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        // The dash selects a path that was never written.
        const std::string path = c.bytes == "-" ? dir.file("none.strm") : dir.write(c.name, c.bytes);
        ToglObject o;
        // A value the stream does not carry, to see whether a failed load has touched the object.
        o.setTag(9);
        EXPECT_EQ(o.loadFromStreamFile(path), c.loaded);
        EXPECT_EQ(o.maxind(), c.items);
        EXPECT_EQ(log.lines.size(), c.loaded ? 0u : 1u);
        // The cut stream is left out because its header is valid and reading has begun by the time
        // it ends.
        if (!c.loaded && c.items == 0 && std::string(c.name) != "cut") {
            EXPECT_EQ(o.tag(), 9) << "an unreadable file leaves the object as it was";
        }
    }
}

// An importer that makes one triangle, or fails.
class TTriangleImporter : public ToglImportInterface {
public:
    // The flag fixes in advance what load(ToglObject&) will answer.
    explicit TTriangleImporter(bool Asucceed) : ToglImportInterface(nullptr), m_succeed(Asucceed) {}
    int32_t sequence() const override { return 0; }
    void setSequence(int32_t) override {}
    TFloat3d importzero() const override { return {}; }
    void setImportzero(const TFloat3d&) override {}
    TFloat3d importpan() const override { return {}; }
    void setImportpan(const TFloat3d&) override {}
    TFloat3d importscale() const override { return makeFloat3d(1, 1, 1); }
    void setImportscale(const TFloat3d&) override {}
    double importalphaxy() const override { return 0; }
    void setImportalphaxy(double) override {}
    int32_t dirfaces() const override { return 3; }
    bool dirnormals() const override { return false; }
    void setDirnormals(bool) override {}
    bool extnormals() const override { return true; }
    void setExtnormals(bool) override {}
    bool fullexpand() const override { return true; }
    void setFullexpand(bool) override {}
    bool optimize() const override { return true; }
    void setOptimize(bool) override {}
    double sharpEdges() const override { return 30; }
    void setSharpEdges(double) override {}
    void setBIMSingleTarget(bool) override {}
    // This and the other overloads that return false are there only to satisfy the interface.
    bool load(const TGUID&, const std::string&, ToglObject&) override { return false; }
    bool load(ToglNode&) override { return false; }
    bool load(ToglSceneNode&, bool) override { return false; }
    bool getLocalBounding(TBBox3d&) override { return false; }
    bool getBounding(TBBox3d&) override { return false; }
    bool load(ToglObject& Aobject) override {
        // The triangle is added in both variants, so a failing importer leaves geometry behind and
        // the caller has to go by the return value. The corners reach up to 2, 2 and 4, which the
        // test expects as the maximum of the box.
        Aobject.vertices().add(0, 0, 0, 0, 0);
        Aobject.vertices().add(2, 0, 0, 0, 0);
        Aobject.vertices().add(0, 2, 4, 0, 0);
        Aobject.getItemIndices(Aobject.addAndUse(OGL_FACE_TRIANGLES, oglMaterials->getDefaultMat()))
            .addTriangle(true, 1, 2, 3);
        return m_succeed;
    }

private:
    bool m_succeed;
};

TEST_F(oglObjectStream, ModelFilesGoThroughTheImporterOfTheirKind) {
    std::string seen;
    // The patterns and the file names below differ in case on purpose, "*.tri" against "roof.TRI"
    // and "*.BAD" against "x.bad", so the lookup must ignore case. The factory holds a reference
    // to seen, which is why this format must be removed again before the test ends.
    TFormatRegistry::instance().add({"TRI", "*.tri", TFormatKind::mesh, nullptr,
                                     ToglImporterFactory([&](const ToglImportSettings& Asettings) {
                                         seen = Asettings.filename;
                                         EXPECT_TRUE(Asettings.scale.isEqual(makeFloat3d(1, 1, 1)));
                                         EXPECT_TRUE(Asettings.importZero.isZero());
                                         return std::make_unique<TTriangleImporter>(true);
                                     })});
    TFormatRegistry::instance().add(
        {"BAD", "*.BAD", TFormatKind::mesh, nullptr, ToglImporterFactory([](const ToglImportSettings&) {
             return std::make_unique<TTriangleImporter>(false);
         })});
    ToglObject o;
    EXPECT_TRUE(o.loadFromFile("/models/roof.TRI", nullptr));
    // The importer gets the path as it was given, not changed to the case of the pattern.
    EXPECT_EQ(seen, "/models/roof.TRI");
    // The importer sets no bounds, so the box must have been worked out from the vertices after
    // the import.
    EXPECT_TRUE(o.getBoundBox().max.isEqual(makeFloat3d(2, 2, 4)));
    EXPECT_TRUE(log.lines.empty());
    ToglObject failed;
    EXPECT_FALSE(failed.loadFromFile("x.bad", nullptr));
    EXPECT_EQ(log.lines.size(), 1u);
    ToglObject unknown;
    EXPECT_FALSE(unknown.loadFromFile("x.obj", nullptr));
    EXPECT_EQ(unknown.maxind(), 0);
    // The log is not emptied between the steps: one line from the failed import and one from the
    // unknown kind make 2.
    EXPECT_EQ(log.lines.size(), 2u);
    TFormatRegistry::instance().remove("TRI", TFormatKind::mesh);
    // Once its format is removed, the same kind of file is as unknown as "x.obj".
    EXPECT_FALSE(unknown.loadFromFile("y.tri", nullptr));
}

} // namespace
} // namespace vx
