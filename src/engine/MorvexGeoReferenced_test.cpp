// Geo-referenced images, point files and shape gists through the binding: the domain-object
// operations of all three, the show switches, and the world file a geo-referenced image
// writes (its exact text, the refusals that write nothing, a failed write that keeps the
// earlier file).

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EngineLogLines.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/georeferenced.h"
#include "engine/binding/object_model.h"
#include "engine/binding/properties.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

using test::TTempDir;

// Compares the binding's count of live references before and after each test, so a reference that
// is lost or released once too often fails the test that caused it. The tests create objects by
// class tag, change them through one wrapper and read them back through facets and copies. The
// derived fixture GeoRefImageFile keeps an image and its property facet as members for its
// helpers, and has to let go of both before the count is compared.
class MorvexGeoReferenced : public ::testing::Test {
protected:
    // The starting count is the yardstick rather than zero, so references held elsewhere before
    // the test do not disturb the comparison.
    void SetUp() override { m_live = mvx_LiveReferences(); }
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), m_live); }

private:
    int64_t m_live = 0;
};

// The operations every one of the three classes answers, with the facets back to the object.
template <class T>
void expectDomainObject(int32_t AclassTag) {
    // The wrapper takes over the reference the create call hands out, so nothing here releases it
    // separately.
    auto object = adoptRef<T>(mvx_Object_Create(AclassTag));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetName(), "");
    // The bytes c3 a4 are one letter in UTF-8 and must come back unchanged. The space after them
    // ends the hex escape, which would otherwise swallow a following hex digit.
    object->SetName("Ortho \xc3\xa4 1");
    EXPECT_EQ(object->GetName(), "Ortho \xc3\xa4 1");

    auto id = object->GetObjectID();
    ASSERT_TRUE(id);
    // Both calls must name the same identity. The next check rules out that they agree merely
    // because both are empty.
    EXPECT_EQ(id->GetInstanceID(), object->GetGuid());
    EXPECT_NE(object->GetGuid(), TGUID{});
    EXPECT_EQ(T::GetPredefinedDomain(7), 0);

    ASSERT_TRUE(object->IsType_CompProperties());
    ASSERT_TRUE(object->IsType_DomainObject());
    auto properties = object->AsType_CompProperties();
    auto domain = object->AsType_DomainObject();
    ASSERT_TRUE(properties && domain);
    // The facet is a wrapper of its own, so this shows that it reads the same object and not a
    // fresh one.
    EXPECT_EQ(domain->GetName(), "Ortho \xc3\xa4 1");
    EXPECT_EQ(domain->GetGuid(), object->GetGuid());

    // Equality follows the object: two wrappers of one object are equal, while a second object of
    // the same class is not and has its own GUID.
    auto copy = object->ShallowCopy();
    EXPECT_TRUE(copy->IsEqualTo(*object));
    auto other = adoptRef<T>(mvx_Object_Create(AclassTag));
    EXPECT_FALSE(other->IsEqualTo(*object));
    EXPECT_NE(other->GetGuid(), object->GetGuid());
}

TEST_F(MorvexGeoReferenced, DomainObjectOperationsOfAllThree) {
    {
        // The template's checks report the same lines for each class, so the trace tells which
        // class failed.
        SCOPED_TRACE("TGeoRefImage");
        expectDomainObject<TGeoRefImage>(MVX_CLASS_TGeoRefImage);
    }
    {
        SCOPED_TRACE("TPointsFile");
        expectDomainObject<TPointsFile>(MVX_CLASS_TPointsFile);
    }
    {
        SCOPED_TRACE("TShapeGist");
        expectDomainObject<TShapeGist>(MVX_CLASS_TShapeGist);
    }
}

TEST_F(MorvexGeoReferenced, ShowSwitchesAndTheFacetsOfGeneralObjects) {
    auto image = adoptRef<TGeoRefImage>(mvx_Object_Create(MVX_CLASS_TGeoRefImage));
    EXPECT_FALSE(image->GetShowImage());
    image->SetShowImage(true);
    EXPECT_TRUE(image->GetShowImage());
    // Switching back shows that the setter stores its argument and does not merely turn the switch
    // on.
    image->SetShowImage(false);
    EXPECT_FALSE(image->GetShowImage());

    auto points = adoptRef<TPointsFile>(mvx_Object_Create(MVX_CLASS_TPointsFile));
    EXPECT_FALSE(points->GetShowDetails());
    points->SetShowDetails(true);
    EXPECT_TRUE(points->GetShowDetails());

    // The program reaches them through a general domain object's facets.
    image->SetShowImage(true);
    auto domain = image->AsType_DomainObject();
    ASSERT_TRUE(domain->IsType_GeoRefImage());
    EXPECT_FALSE(domain->IsType_PointsFile());
    auto again = domain->AsType_GeoRefImage();
    ASSERT_TRUE(again);
    // The value was set on the first wrapper and is read after two facet steps, so it has to live
    // in the object itself.
    EXPECT_TRUE(again->GetShowImage());
    EXPECT_TRUE(again->IsEqualTo(*image));
    // The point file goes by way of the property facet, where the image above went through the
    // domain-object facet.
    auto pointsAgain = points->AsType_CompProperties()->AsType_PointsFile();
    ASSERT_TRUE(pointsAgain);
    EXPECT_TRUE(pointsAgain->GetShowDetails());
}

// An image with its geo-reference set through its property facet.
class GeoRefImageFile : public MorvexGeoReferenced {
protected:
    // The base runs first so that the count is taken before the image exists.
    void SetUp() override {
        MorvexGeoReferenced::SetUp();
        m_image = adoptRef<TGeoRefImage>(mvx_Object_Create(MVX_CLASS_TGeoRefImage));
        m_image->SetName("ortho.tif");
        m_properties = m_image->AsType_CompProperties();
    }
    // Members outlive TearDown, so both wrappers are released by hand before the base compares the
    // count. The other way round they would be counted as left over.
    void TearDown() override {
        m_properties.reset();
        m_image.reset();
        MorvexGeoReferenced::TearDown();
    }
    // Finds the definition by its localized name and sets its pair of numbers. An unknown name
    // adds a failure but does not stop the calling test.
    void set(const std::string& Aname, double Ax, double Ay) {
        std::unique_ptr<TArray_PropertyDefinitionBase> all;
        m_properties->GetAllPropertyDefinitions(all);
        // The array pointer is tested in the loop condition, so a call that leaves it null ends in
        // the failure below.
        for (int32_t i = 0; all && i < all->Size(); ++i)
            if (auto definition = all->GetAt(i); definition && definition->GetLocalizedName() == Aname) {
                const TFloat2d value = makeFloat2d(Ax, Ay);
                m_properties->SetValue_PointD2(definition.get(), value);
                return;
            }
        ADD_FAILURE() << "no property " << Aname;
    }
    // Sets a frame without rotation: a column moves along x alone and a row along y alone.
    void setAll(double AxStep, double AyStep, double Ax, double Ay) {
        set("ColumnStep", AxStep, 0);
        set("RowStep", 0, AyStep);
        set("FirstPixel", Ax, Ay);
    }
    void write(const std::string& Apath) {
        TLocation location(Apath);
        m_image->WriteGeoReferenceToFile(&location);
    }

    TTempDir m_dir;
    std::unique_ptr<TGeoRefImage> m_image;
    std::unique_ptr<TCompProperties> m_properties;
};

TEST_F(GeoRefImageFile, WritesTheWorldFileWithPointsAndNoTemporaryFile) {
    setAll(0.5, -0.5, 1000.25, 2099.75);
    const std::string path = m_dir.file("ortho.tfw");
    write(path);
    EXPECT_EQ(test::readFile(path), "0.5\n0\n0\n-0.5\n1000.25\n2099.75\n");
    EXPECT_EQ(test::fileNamesIn(m_dir.path()), std::vector<std::string>{"ortho.tfw"});

    // A rotated frame keeps every step, each number as the shortest text of the same double.
    set("ColumnStep", 0.1, 1e-5);
    set("RowStep", 3e-7, -0.1);
    set("FirstPixel", 4500000.123456789, 5600000.5);
    // The second write goes to the same path and must replace the earlier text completely.
    write(path);
    EXPECT_EQ(test::readFile(path), "0.1\n1e-05\n3e-07\n-0.1\n4500000.123456789\n5600000.5\n");
}

TEST_F(GeoRefImageFile, WithoutAGeoReferenceWritesNothingAndSaysWhy) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The flags choose which properties are set. A step whose flag is false is never used, so its
    // number has no effect in that row.
    struct Case {
        const char* what;
        bool column, row, first;
        double xstep, ystep;
        const char* logged;
    };
    const Case cases[] = {
        {"nothing set", false, false, false, 1, -1, "has no geo-reference"},
        {"no row step", true, false, true, 1, -1, "has no geo-reference"},
        {"no first pixel", true, true, false, 1, -1, "has no geo-reference"},
        {"zero row step", true, true, true, 1, 0, "places no picture"},
        {"not finite", true, true, true, nan, -1, "places no picture"},
    };
    for (const Case& c : cases) {
        // A new image for each case, since properties set by an earlier case would otherwise
        // complete the geo-reference of the next one.
        m_image = adoptRef<TGeoRefImage>(mvx_Object_Create(MVX_CLASS_TGeoRefImage));
        m_image->SetName("ortho.tif");
        m_properties = m_image->AsType_CompProperties();
        if (c.column)
            set("ColumnStep", c.xstep, 0);
        if (c.row)
            set("RowStep", 0, c.ystep);
        if (c.first)
            set("FirstPixel", 10, 20);
        // The log is started anew for each case, so a count of 1 belongs to this write.
        auto log = test::TLogLines::start();
        write(m_dir.file("ortho.tfw"));
        EXPECT_TRUE(test::fileNamesIn(m_dir.path()).empty()) << c.what;
        EXPECT_EQ(log->count(c.logged), 1) << c.what;
        EXPECT_EQ(log->count("\"ortho.tif\""), 1) << c.what;
    }
    auto log = test::TLogLines::start();
    // The image of the last case is still held, with a column step that is not finite. Setting all
    // three properties makes it valid, so the two failures below come from the target and not from
    // the geo-reference.
    setAll(1, -1, 10, 20);
    m_image->WriteGeoReferenceToFile(nullptr);
    EXPECT_EQ(log->count("no file to write"), 1);
    write(m_dir.file("missing/ortho.tfw"));
    EXPECT_EQ(log->count("could not be written"), 1);
    EXPECT_TRUE(test::fileNamesIn(m_dir.path()).empty());
}

// A disk that is full part-way: the world file the target held before stays, nothing else is
// left, and the engine log says the write failed.
TEST_F(GeoRefImageFile, FailedWriteKeepsTheEarlierFile) {
    // These numbers make a text of 49 bytes. The first four lines take 13, so the limit of 16 cuts
    // the write inside the first coordinate.
    setAll(0.5, -0.5, 4500000.123456789, 5600000.987654321);
    const std::string path = m_dir.write("ortho.tfw", "1\n0\n0\n-1\n0\n0\n");
    const test::TChildResult child = test::runWithFileSizeLimit(16, [&]() -> std::string {
        // The write happens in the child, so the log is started there too, and its count travels
        // back as the child's output.
        auto log = test::TLogLines::start();
        write(path);
        return "logged=" + std::to_string(log->count("ortho.tfw\" could not be written"));
    });
    // Exceeding a file size limit can end a process by signal; exit code 0 shows that the child
    // ran to its end.
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, "logged=1");
    EXPECT_EQ(test::readFile(path), "1\n0\n0\n-1\n0\n0\n");
    EXPECT_EQ(test::fileNamesIn(m_dir.path()), std::vector<std::string>{"ortho.tfw"});
}

} // namespace
} // namespace vx
