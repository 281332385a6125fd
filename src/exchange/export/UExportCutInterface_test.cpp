/*
 * Checks the state an exporter keeps between its setup and the writing: cut outlines, attribute
 * flags and the attribute mapping. Ownership is watched from outside: a mapping that raises a flag
 * in its destructor shows when it is freed, and outlines read after the exporter is gone show that
 * it did not free them. The last test follows these settings from one exporter to another through
 * setExporter, including an exporter without cuts, an exporter given itself and a plain base
 * exporter.
 */
#include "exchange/export/UExportCutInterface.h"

#include <gtest/gtest.h>

#include <memory>

#include "ExportTestTransformers.h"
#include "exchange/export/UBIMAttributeMapping.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutlines.h"

namespace vx {
namespace {

// A mapping that tells when it is freed.
class TWatchedMapping : public TBIMAttributeMappingInterface {
public:
    // Clearing the flag here means that a later true can only come from this object's destructor.
    explicit TWatchedMapping(bool& Afreed) : m_freed(Afreed) { m_freed = false; }
    ~TWatchedMapping() override { m_freed = true; }

private:
    // Refers to a bool of the test, which must be declared before the exporter owning the mapping,
    // because the destructor writes through it.
    bool& m_freed;
};

// The four corners run counter-clockwise from the lower left and the first is not repeated, so
// maxind() is 4. For example, square(20, 0, 10) gives (20,0), (30,0), (30,10), (20,10).
std::unique_ptr<TDBOutline2dmm> square(double Ax, double Ay, double Asize) {
    auto outline = std::make_unique<TDBOutline2dmm>(8);
    outline->add(makeFloat2d(Ax, Ay), 0);
    outline->add(makeFloat2d(Ax + Asize, Ay), 0);
    outline->add(makeFloat2d(Ax + Asize, Ay + Asize), 0);
    outline->add(makeFloat2d(Ax, Ay + Asize), 0);
    return outline;
}

TEST(ExportCutInterface, StartsWithoutCutsOrMappingAndAllAttributes) {
    TExportCutInterface exporter("/tmp/out.obj");
    EXPECT_EQ(exporter.filename(), "/tmp/out.obj");
    EXPECT_EQ(exporter.outlines(), nullptr);
    EXPECT_EQ(exporter.exportAttributesMap(), nullptr);
    EXPECT_FALSE(exporter.ownExportAttributeMapping());
    EXPECT_TRUE(exporter.exportAttributesBIM());
    EXPECT_TRUE(exporter.exportAttributesParameter());
    EXPECT_TRUE(exporter.exportAttributesMapping());
}

// Both addCut overloads are mixed here: the single outline comes first, then those of the list in
// their order. Comparing pointers shows that the outlines themselves are stored, not copies.
TEST(ExportCutInterface, CutsAreReferencedNotOwned) {
    auto a = square(0, 0, 10);
    auto b = square(20, 0, 10);
    auto hole = square(2, 2, 2);
    TDBOutlines list;
    list.add(b.release());
    list.add(hole.release());
    {
        TExportCutInterface exporter("out.obj");
        exporter.addCut(a.get());
        exporter.addCut(list);
        ASSERT_NE(exporter.outlines(), nullptr);
        // One single cut plus two from the list give 3. ASSERT stops the test here, since the
        // lines below read positions 1 to 3.
        ASSERT_EQ(exporter.outlines()->maxind(), 3);
        EXPECT_EQ(exporter.outlines()->getOutline(1), a.get());
        EXPECT_EQ(exporter.outlines()->getOutline(2), list.getOutline(1));
        EXPECT_EQ(exporter.outlines()->getOutline(3), list.getOutline(2));
        EXPECT_EQ(exporter.outlines()->getAutoInc(), 64);
    }
    // The exporter is gone; the outlines are still whole (ASan would see a double free).
    EXPECT_EQ(a->maxind(), 4);
    // Reading a list outline after the exporter's scope would touch freed memory if the exporter
    // had deleted what it was given.
    EXPECT_EQ(list.getOutline(1)->maxind(), 4);
}

TEST(ExportCutInterface, OwnedMappingIsFreedWhenReplacedAndWithTheExporter) {
    bool firstFreed = false, secondFreed = false, sharedFreed = false;
    auto* first = new TWatchedMapping(firstFreed);
    auto* second = new TWatchedMapping(secondFreed);
    // Lives on the stack, so it may only be handed over as not owned; a delete by the exporter
    // would be an error.
    TWatchedMapping shared(sharedFreed);
    {
        TExportCutInterface exporter("out.ifc");
        exporter.setExportAttribute(false, true, false, first, true);
        EXPECT_EQ(exporter.exportAttributesMap(), first);
        EXPECT_TRUE(exporter.ownExportAttributeMapping());
        EXPECT_FALSE(exporter.exportAttributesBIM());
        EXPECT_TRUE(exporter.exportAttributesParameter());
        EXPECT_FALSE(exporter.exportAttributesMapping());
        // The same mapping again keeps it alive.
        exporter.setExportAttribute(true, true, true, first, true);
        EXPECT_FALSE(firstFreed);
        exporter.setExportAttribute(true, true, true, second, true);
        EXPECT_TRUE(firstFreed);
        EXPECT_FALSE(secondFreed);
        // Changing to a mapping that is not owned still frees the owned one before it.
        exporter.setExportAttribute(true, false, true, &shared, false);
        EXPECT_TRUE(secondFreed);
        EXPECT_FALSE(exporter.ownExportAttributeMapping());
    }
    EXPECT_FALSE(sharedFreed);

    // Here no other mapping follows, so only the exporter's destructor can raise the flag.
    bool lastFreed = false;
    {
        TExportCutInterface exporter("out.ifc");
        exporter.setExportAttribute(true, true, true, new TWatchedMapping(lastFreed), true);
    }
    EXPECT_TRUE(lastFreed);
}

// A writer made by a front takes over everything the front was given; the mapping stays
// the front's.
TEST(ExportCutInterface, SetExporterTakesOverCutsFlagsAndMapping) {
    test::TWestFailingTransformer transformer;
    test::TDoublingHeights heights;
    auto a = square(0, 0, 10);
    auto b = square(5, 5, 10);
    auto own = square(50, 50, 1);
    bool mappingFreed = false;
    auto front = std::make_unique<TExportCutInterface>("front.obj");
    front->setTransformer(makeFloat3d(1, 2, 3), makeFloat3d(4, 5, 6), &transformer, &heights);
    front->addCut(a.get());
    front->addCut(b.get());
    front->setExportAttribute(false, true, false, new TWatchedMapping(mappingFreed), true);

    TExportCutInterface writer("writer.obj");
    writer.addCut(own.get());
    // The writer already has one cut, so the two of the front are appended behind it: 1 + 2 = 3,
    // with its own still first.
    writer.setExporter(*front);
    EXPECT_EQ(writer.filename(), "writer.obj");
    EXPECT_EQ(writer.m_projectZero.y, 2);
    EXPECT_EQ(writer.m_targetZero.z, 6);
    EXPECT_EQ(writer.m_transformer, &transformer);
    EXPECT_EQ(writer.m_heighttransformer, &heights);
    ASSERT_EQ(writer.outlines()->maxind(), 3);
    EXPECT_EQ(writer.outlines()->getOutline(1), own.get());
    EXPECT_EQ(writer.outlines()->getOutline(2), a.get());
    EXPECT_EQ(writer.outlines()->getOutline(3), b.get());
    EXPECT_FALSE(writer.exportAttributesBIM());
    EXPECT_TRUE(writer.exportAttributesParameter());
    EXPECT_FALSE(writer.exportAttributesMapping());
    EXPECT_EQ(writer.exportAttributesMap(), front->exportAttributesMap());
    // Both exporters now hold the same pointer, and only one may own it, or it would be freed
    // twice.
    EXPECT_FALSE(writer.ownExportAttributeMapping());
    // The front's settings are untouched by the hand-over.
    EXPECT_EQ(front->outlines()->maxind(), 2);
    EXPECT_EQ(front->m_projectZero.x, 1);
    // Frees the mapping that the writer still points to, so every check on that pointer has to
    // stand above this line.
    front.reset();
    EXPECT_TRUE(mappingFreed);

    // An exporter without cuts hands over none; handing itself changes nothing.
    TExportCutInterface bare("bare.obj");
    TExportCutInterface other("other.obj");
    other.setExporter(bare);
    EXPECT_EQ(other.outlines(), nullptr);
    other.addCut(own.get());
    // If the exporter's own list were appended to itself, the count would become 2.
    other.setExporter(other);
    EXPECT_EQ(other.outlines()->maxind(), 1);

    // From a plain exporter only the zero points and transformers come over.
    TExportInterface plain;
    plain.setTransformer(makeFloat3d(7, 8, 9), makeFloat3d(0, 0, 0), nullptr, nullptr);
    // The flags are set away from their default of true, so the last check can tell whether a
    // plain exporter resets them.
    other.setExportAttribute(false, false, false, nullptr, false);
    other.setExporter(plain);
    EXPECT_EQ(other.m_projectZero.z, 9);
    EXPECT_EQ(other.outlines()->maxind(), 1);
    EXPECT_FALSE(other.exportAttributesBIM());
}

} // namespace
} // namespace vx
