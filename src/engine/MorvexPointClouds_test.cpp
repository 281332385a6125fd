// Point clouds, their access objects, the container of domain objects and the process's
// list of domain objects taken from it.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "CloudTestObjects.h"
#include "TestSupport.h"
#include "core/UUtils.h"
#include "engine/UProjectDomainObjects.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/properties.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// Checks point clouds through the access objects that view them: bounding boxes, up-to-date state,
// lookup by guid in a container and in the process-wide list, and selection by region. An access
// holds its cloud as property 24, so a new value there changes what it views. The region tests run
// a Python program that writes points, colours and expected selections to a temporary directory,
// build the same cloud from those files and compare element by element. The process-wide list is
// shared state, so its test finalizes it before and after use.
const std::vector<TFloat3d> POINTS = {{3, -1, 10}, {-2, 4, 12.5}, {0.5, 0.5, 9}};

TEST(PointClouds, BoxesSpanTheViewedCloudsPoints) {
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "Scan 7");
    auto blind = makeTestCloudAccess(nullptr, "blind");
    auto empty = makeTestCloud({});

    // No region is set on the access, so its box must equal the box of the whole cloud.
    for (const TBBox3d& box : {cloud->CreateBBox3D(), access->CreateBBox3D()}) {
        EXPECT_FALSE(box.IsEmpty());
        // Each axis is reduced on its own: x -2 comes from the second point, y -1 from the first
        // and z 9 from the third. The maximum likewise mixes x 3 of the first point with y 4 and z
        // 12.5 of the second.
        EXPECT_TRUE(box.min.isEqual({-2, -1, 9}, 1e-12));
        EXPECT_TRUE(box.max.isEqual({3, 4, 12.5}, 1e-12));
    }
    // A cloud without points and an access without a cloud both give an empty box, not one
    // collapsed onto the origin.
    EXPECT_TRUE(empty->CreateBBox3D().IsEmpty());
    EXPECT_TRUE(blind->CreateBBox3D().IsEmpty());
    EXPECT_EQ(access->GetName(), "Scan 7");
}

// Without a cloud an access can neither import nor update, so it does not count as current. With
// one it starts out current, Invalidate takes that state away and TryUpdate restores it.
TEST(PointClouds, AnAccessIsCurrentOnlyWhileItViewsACloud) {
    auto cloud = makeTestCloud(POINTS);
    auto blind = makeTestCloudAccess(nullptr, "blind");
    EXPECT_FALSE(blind->CanImport());
    EXPECT_FALSE(blind->TryUpdate());
    EXPECT_FALSE(blind->IsUpToDate());

    auto access = makeTestCloudAccess(cloud.get(), "seen");
    EXPECT_TRUE(access->CanImport());
    EXPECT_TRUE(access->IsUpToDate());
    access->Invalidate();
    EXPECT_FALSE(access->IsUpToDate());
    EXPECT_TRUE(access->TryUpdate());
    EXPECT_TRUE(access->IsUpToDate());
}

TEST(PointClouds, CloudPropertiesKeepOnlyClouds) {
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "a");
    auto properties = access->AsType_CompProperties();
    ASSERT_NE(properties, nullptr);

    auto viewed = properties->GetValue_Cloud(24);
    ASSERT_NE(viewed, nullptr);
    // The guid identifies the object, whichever wrapper the getter hands back.
    EXPECT_EQ(viewed->GetGuid(), cloud->GetGuid());
    EXPECT_EQ(properties->GetValue_Cloud(23), nullptr);

    // An object that is no cloud clears the value instead of standing in for one.
    auto other = makeTestCloudAccess(nullptr, "b");
    properties->SetValue_Cloud(24, reinterpret_cast<const TCloud*>(other.get()));
    EXPECT_EQ(properties->GetValue_Cloud(24), nullptr);
    // With its cloud property cleared the access views nothing, so its box is empty just as for
    // one made without a cloud.
    EXPECT_TRUE(access->CreateBBox3D().IsEmpty());
}

TEST(VireoContainer, FindsRegisteredObjectsByTheirGuid) {
    auto container = makeTestContainer();
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "registered");
    // Making an access does not register it; the container has to be handed the object first.
    EXPECT_EQ(container->TryGetObject(access->GetGuid()), nullptr);

    // Registered twice through different wrappers: kept once.
    container->RegisterObject(access->AsType_DomainObject().get());
    // The copy is a second wrapper of the same object, so the container has to compare what lies
    // behind the wrappers. The null registered next is ignored, and the list stays at one entry.
    container->RegisterObject(access->ShallowCopy()->AsType_DomainObject().get());
    container->RegisterObject(nullptr);
    std::unique_ptr<TArray_DomainObject> listed;
    container->AsType_CompObjects()->GetAll_DomainObject(listed);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->Size(), 1);

    auto found = container->TryGetObject(access->GetGuid());
    ASSERT_NE(found, nullptr);
    // The lookup gives a general domain object that the caller narrows. Narrowing to the wrong
    // type gives null, as AsType_Cloud shows below for an access.
    auto view = found->AsType_CloudAccess();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsEqualTo(access->m_classID));
    EXPECT_EQ(view->GetName(), "registered");
    EXPECT_EQ(found->AsType_Cloud(), nullptr);
    // Registering an access does not register the cloud it views.
    EXPECT_EQ(container->TryGetObject(cloud->GetGuid()), nullptr);

    // The container holds the object after every wrapper of it is gone.
    const TGUID id = access->GetGuid();
    // The id had to be read before this reset, since access is null afterwards.
    access.reset();
    view.reset();
    found.reset();
    auto again = container->TryGetObject(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->AsType_CloudAccess()->GetName(), "registered");
}

TEST(ProjectDomainObjects, KeepsWhatTheContainerGaveOnce) {
    // The list is a process-wide singleton: passing false only looks it up, passing true creates
    // it when missing. Finalizing first removes a list that an earlier test may have left, so the
    // null check does not depend on test order.
    TProjectDomainObjects::finalize();
    EXPECT_EQ(TProjectDomainObjects::getProjectDomainObjects(false), nullptr);
    TProjectDomainObjects* list = TProjectDomainObjects::getProjectDomainObjects(true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TProjectDomainObjects::getProjectDomainObjects(false), list);

    auto container = makeTestContainer();
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "no cloud itself");
    container->RegisterObject(cloud->AsType_DomainObject().get());
    container->RegisterObject(access->AsType_DomainObject().get());
    const TGUID id = cloud->GetGuid();

    EXPECT_EQ(list->getCloudOwn(id, nullptr), nullptr); // not kept, nobody to ask
    // A failed lookup leaves no entry behind, so the same id can still be resolved once a
    // container is given.
    EXPECT_EQ(list->count(), 0);
    auto first = list->getCloudOwn(id, container.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGuid(), id);
    // Answered from the list without the container, and kept once.
    auto second = list->getCloudOwn(id, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsEqualTo(*first));
    list->getCloudOwn(id, container.get());
    EXPECT_EQ(list->count(), 1);

    // A known object that is no cloud is kept but gives no cloud; unknown ids give nothing.
    EXPECT_EQ(list->getCloudOwn(access->GetGuid(), container.get()), nullptr);
    // The access raises the count from 1 to 2 although the call returned null, so the count covers
    // kept objects and not just clouds.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->getCloudOwn(newGuid(), container.get()), nullptr);
    EXPECT_EQ(list->count(), 2);

    // Reset empties the list but leaves it usable: the id is unknown without a container and is
    // fetched afresh with one.
    list->reset();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->getCloudOwn(id, nullptr), nullptr);
    EXPECT_NE(list->getCloudOwn(id, container.get()), nullptr);
    // Drops the singleton so that later tests start without one; the pointer in list must not be
    // used after this.
    TProjectDomainObjects::finalize();
    EXPECT_EQ(TProjectDomainObjects::getProjectDomainObjects(false), nullptr);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// A seeded cloud of numpy's (100,000 points with colours, written to points.bin and
// colours.bin) and, for each region it prints, the indices numpy selects (sel<k>.bin) and,
// for cross sections, the selection in section coordinates (sec<k>.bin). Region lines:
// "A ground lid x0 y0 x1 y1 x2 y2" (aquarium over three floor corners), "B x y z radius",
// "S x y z dx dy front back left right height depth".
const char* const NUMPY_CLOUD = R"(
import sys
import numpy as np
folder = sys.argv[1]
rng = np.random.default_rng(225)
n = 100000
points = np.column_stack([rng.uniform(-50, 50, n), rng.uniform(-50, 50, n), rng.uniform(0, 20, n)])
colours = rng.integers(0, 1 << 24, n, dtype=np.int32)
points.tofile(folder + "/points.bin")
colours.tofile(folder + "/colours.bin")

def aquarium(ground, lid, c0, c1, c2):
    u, v = np.subtract(c1, c0), np.subtract(c2, c0)
    det = u[0] * v[1] - u[1] * v[0]
    qx, qy = points[:, 0] - c0[0], points[:, 1] - c0[1]
    a, b = (qx * v[1] - qy * v[0]) / det, (u[0] * qy - u[1] * qx) / det
    z = points[:, 2]
    return (a >= 0) & (a <= 1) & (b >= 0) & (b <= 1) & (z >= ground) & (z <= lid), None

def ball(centre, radius):
    d = points - centre
    return d[:, 0] * d[:, 0] + d[:, 1] * d[:, 1] + d[:, 2] * d[:, 2] <= radius * radius, None

def section(support, direction, front, back, left, right, height, depth):
    length = np.hypot(*direction)
    ux, uy = direction[0] / length, direction[1] / length
    dx, dy = points[:, 0] - support[0], points[:, 1] - support[1]
    s = np.column_stack([dx * ux + dy * uy, -dx * uy + dy * ux, points[:, 2] - support[2]])
    inside = (s[:, 0] >= -back) & (s[:, 0] <= front) & (s[:, 1] >= -right) & (s[:, 1] <= left) \
        & (s[:, 2] >= -depth) & (s[:, 2] <= height)
    return inside, s[inside]

angle = np.radians(33)
rot = np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]])
c0 = rot @ [-10.0, -5.0] + [3.0, 4.0]
c1 = rot @ [25.0, -5.0] + [3.0, 4.0]
c2 = rot @ [-10.0, 12.0] + [3.0, 4.0]
regions = [
    ("A", (2.5, 11.0, c0, c1, c2), aquarium),
    ("A", (0.0, 20.0, (-30.0, -30.0), (10.0, -20.0), (-20.0, 15.0)), aquarium),
    ("A", (5.0, 6.0, (40.0, 40.0), (10.0, 40.0), (40.0, 10.0)), aquarium),
    ("B", ((1.0, -2.0, 10.0), 12.5), ball),
    ("B", ((49.0, 49.0, 0.0), 3.0), ball),
    ("S", ((5.0, -7.0, 8.0), (3.0, 4.0), 1.5, 0.5, 30.0, 20.0, 6.0, 4.0), section),
    ("S", ((-20.0, 10.0, 0.0), (-1.0, 0.2), 0.25, 0.75, 15.0, 40.0, 20.0, 0.0), section),
]
for k, (kind, args, select) in enumerate(regions):
    inside, coords = select(*args)
    np.flatnonzero(inside).astype(np.int32).tofile(f"{folder}/sel{k}.bin")
    if coords is not None:
        coords.tofile(f"{folder}/sec{k}.bin")
    flat = [x for a in args for x in (np.ravel(a) if np.ndim(a) else [a])]
    print(kind, *(repr(float(x)) for x in flat))
)";

// Reads a file as a packed array of T in the machine's own byte order, which is how numpy's tofile
// writes it. The element count is the byte size divided by sizeof(T) and rounded down, so 20 bytes
// give 2 doubles and the last 4 bytes are dropped. T must be trivially copyable, because the bytes
// are copied straight into the values.
template <class T>
std::vector<T> readBinary(const std::string& Apath) {
    const std::string bytes = test::readFile(Apath);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// One printed region: its kind letter and its arguments flattened in call order. How v is read
// depends on the kind, with 8 numbers for A, 4 for B and 11 for S.
struct TRegionLine {
    char kind;
    std::vector<double> v;
};

// Sets the region a line of the numpy program names.
void setRegion(TCloudAccess& Aaccess, const TRegionLine& Aregion) {
    const std::vector<double>& v = Aregion.v;
    // The indices follow the printed order. For A, v[0] and v[1] are ground and lid and v[2] to
    // v[7] the three corners; for S, v[0] to v[2] are the support, v[3] and v[4] the direction and
    // v[5] to v[10] the six extents. The last branch takes every other letter, which suffices
    // because the program prints only A, B and S.
    if (Aregion.kind == 'A')
        Aaccess.SetAquarium(v[0], v[1], TFloat2d{{{v[2], v[3]}}}, TFloat2d{{{v[4], v[5]}}},
                            TFloat2d{{{v[6], v[7]}}});
    else if (Aregion.kind == 'B')
        Aaccess.SetBall(TFloat3d{v[0], v[1], v[2]}, v[3]);
    else
        Aaccess.SetCrossSection(TFloat3d{v[0], v[1], v[2]}, TFloat2d{{{v[3], v[4]}}}, v[5], v[6], v[7], v[8],
                                v[9], v[10]);
}

// Puts one cloud through seven regions and compares the selected points, the coloured particles,
// the box and the cross profile with numpy's answer. Selected coordinates are compared exactly,
// because they are stored doubles passed through unchanged; only the section coordinates are
// computed and need a tolerance.
TEST(CloudRegions, SelectExactlyNumpysPoints) {
    test::TTempDir dir;
    std::vector<TRegionLine> regions;
    std::istringstream lines(test::runPython(NUMPY_CLOUD, {dir.path()}));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        TRegionLine region{};
        in >> region.kind;
        // Reads numbers until the line is used up, so one loop serves all three kinds. Python
        // prints them with repr, whose text reads back to the same double, so the region limits
        // lose nothing on the way.
        for (double x; in >> x;)
            region.v.push_back(x);
        regions.push_back(region);
    }
    // One line for each entry of the program's regions list; a run that printed nothing stops
    // here.
    ASSERT_EQ(regions.size(), 7u);
    const auto coordinates = readBinary<double>(dir.file("points.bin"));
    const auto colours = readBinary<int32_t>(dir.file("colours.bin"));
    ASSERT_EQ(colours.size(), 100000u);
    std::vector<TFloat3d> points;
    // The file holds the points row by row, so point i takes elements 3 * i to 3 * i + 2; point 2
    // is read from 6, 7 and 8.
    for (size_t i = 0; i < colours.size(); ++i)
        points.push_back({coordinates[3 * i], coordinates[3 * i + 1], coordinates[3 * i + 2]});
    auto cloud = makeTestCloud(points);
    const MvxRef colourArray = mvx_ArrayInt32_Create();
    for (int32_t colour : colours)
        mvx_ArrayInt32_Add(colourArray, colour);
    morvex::setAttrRef(cloud->m_classID, "Colors", colourArray);
    // The reference from Create is given back only after the attribute has been set, so the array
    // stays alive until the cloud holds it.
    mvx_Release(colourArray);
    auto access = makeTestCloudAccess(cloud.get(), "scan");

    // Without a region the whole cloud is selected.
    std::unique_ptr<TPointD3Array> all;
    ASSERT_TRUE(access->TryGetPoints(all));
    EXPECT_EQ(all->Size(), 100000);

    std::unique_ptr<TCloudParticles_InhomogeneousAffineCoordinates> none;
    // Taken before any region is set, as the baseline that the first region's version has to
    // exceed.
    uint64_t lastVersion = access->TryCreateVersioned_CrossProfile(none);
    EXPECT_EQ(none, nullptr) << "no cross section yet";
    for (size_t k = 0; k < regions.size(); ++k) {
        SCOPED_TRACE("region " + std::to_string(k));
        setRegion(*access, regions[k]);
        const auto selected = readBinary<int32_t>(dir.file("sel" + std::to_string(k) + ".bin"));
        // A region that selects nothing would skip the loop over the points and prove little.
        EXPECT_GT(selected.size(), 0u);

        std::unique_ptr<TPointD3Array> got;
        ASSERT_TRUE(access->TryGetPoints(got));
        // The sizes must agree before the loop reads both lists by position. numpy's flatnonzero
        // gives ascending indices, so the selection also has to keep the cloud's point order.
        ASSERT_EQ(got->Size(), static_cast<int32_t>(selected.size()));
        auto particles = access->TryCreateParticles();
        ASSERT_NE(particles, nullptr);
        ASSERT_EQ(particles->GetNumParticles(), static_cast<int32_t>(selected.size()));
        TBBox3d box{};
        // The first selected point sets both limits on each axis and later points only widen them.
        // Starting from the zeroed box instead would pull the origin into it.
        bool first = true;
        for (size_t i = 0; i < selected.size(); ++i) {
            const TFloat3d& want = points[selected[i]];
            const TFloat3d p = got->GetAt(static_cast<int32_t>(i));
            ASSERT_TRUE(p.x == want.x && p.y == want.y && p.z == want.z) << i;
            double x = 0, y = 0, z = 0;
            uint8_t r = 0, g = 0, b = 0;
            particles->GetParticleDataAt(x, y, z, r, g, b, static_cast<int32_t>(i));
            ASSERT_TRUE(x == want.x && y == want.y && z == want.z) << i;
            // A colour is packed with red in the high byte and blue in the low one: 0x0A141E gives
            // 10, 20, 30. The program draws values below 1 << 24, so the shift by 16 leaves red
            // alone.
            const uint32_t rgb = static_cast<uint32_t>(colours[selected[i]]);
            ASSERT_EQ((std::vector<int>{r, g, b}),
                      (std::vector<int>{int(rgb >> 16), int((rgb >> 8) & 255), int(rgb & 255)}));
            for (int axis = 0; axis < 3; ++axis) {
                const double c = axis == 0 ? want.x : axis == 1 ? want.y : want.z;
                // The references pick the box members for this axis, so the assignments below
                // update box in place.
                double& low = axis == 0 ? box.min.x : axis == 1 ? box.min.y : box.min.z;
                double& high = axis == 0 ? box.max.x : axis == 1 ? box.max.y : box.max.z;
                low = first ? c : std::min(low, c);
                high = first ? c : std::max(high, c);
            }
            first = false;
        }
        // With a region set, the box spans the selected points only. Its limits are coordinates
        // taken from those points, which is why exact equality is fair.
        const TBBox3d made = access->CreateBBox3D();
        EXPECT_TRUE(made.min.x == box.min.x && made.min.y == box.min.y && made.min.z == box.min.z);
        EXPECT_TRUE(made.max.x == box.max.x && made.max.y == box.max.y && made.max.z == box.max.z);

        // The cross profile: only for a cross section, in numpy's section coordinates; the
        // version grows with every change of the region.
        std::unique_ptr<TCloudParticles_InhomogeneousAffineCoordinates> profile;
        const uint64_t version = access->TryCreateVersioned_CrossProfile(profile);
        EXPECT_GT(version, lastVersion);
        lastVersion = version;
        EXPECT_EQ(access->TryCreateVersioned_CrossProfile(profile), version) << "asking changes nothing";
        // For an aquarium or a ball the profile is null although the version has grown, so the
        // version counts changes and not profiles.
        if (regions[k].kind != 'S') {
            EXPECT_EQ(profile, nullptr);
            continue;
        }
        ASSERT_NE(profile, nullptr);
        // Section coordinates run along the direction, to its left and upwards, all from the
        // support. With support (5, -7, 8) and direction (3, 4) the unit direction is (0.6, 0.8),
        // so the point (5.6, -6.2, 9) becomes (1, 0, 1).
        auto raw = profile->GetRawCoordinates();
        ASSERT_NE(raw, nullptr);
        const auto section = readBinary<double>(dir.file("sec" + std::to_string(k) + ".bin"));
        ASSERT_EQ(raw->GetNumParticles() * 3, static_cast<int32_t>(section.size()));
        for (int32_t i = 0; i < raw->GetNumParticles(); ++i) {
            double x = 0, y = 0, z = 0;
            uint8_t r = 0, g = 0, b = 0;
            raw->GetParticleDataAt(x, y, z, r, g, b, i);
            // The tolerance allows for rounding when the direction is normalised and the offsets
            // are turned.
            EXPECT_NEAR(x, section[3 * i], 1e-9);
            EXPECT_NEAR(y, section[3 * i + 1], 1e-9);
            EXPECT_NEAR(z, section[3 * i + 2], 1e-9);
        }
    }
    // Viewing another cloud is a change as well.
    auto other = makeTestCloud(POINTS);
    access->AsType_CompProperties()->SetValue_Cloud(24, other.get());
    std::unique_ptr<TCloudParticles_InhomogeneousAffineCoordinates> profile;
    // No region is set between the two queries, so the new cloud alone has to raise the version.
    EXPECT_GT(access->TryCreateVersioned_CrossProfile(profile), lastVersion);
}

TEST(CloudRegions, WithoutAnythingToSelect) {
    auto blind = makeTestCloudAccess(nullptr, "blind");
    std::unique_ptr<TPointD3Array> points;
    // Without a cloud the calls fail outright with false and null. A region that selects nothing
    // is different: it gives a particle object with a count of 0, as further down.
    EXPECT_FALSE(blind->TryGetPoints(points));
    EXPECT_EQ(blind->TryCreateParticles(), nullptr);
    // No object: the out variable is nil, and the version still comes back.
    blind->SetCrossSection(TFloat3d{0, 0, 0}, TFloat2d{{{1, 0}}}, 1, 1, 1, 1, 1, 1);
    std::unique_ptr<TCloudParticles_InhomogeneousAffineCoordinates> profile;
    EXPECT_EQ(blind->TryCreateVersioned_CrossProfile(profile), 1u);
    EXPECT_EQ(profile, nullptr);
    std::unique_ptr<TCrossProfileMediaBoundary> boundary;
    // This call reports 0 although the profile's version is already 1, so the two numbers must not
    // be mixed.
    EXPECT_EQ(blind->TryCreateVersioned_CrossProfileMediaBoundary(boundary, 0.1), 0u);
    EXPECT_EQ(boundary, nullptr);

    // Degenerate regions select nothing: a flat aquarium floor, a negative radius, a section
    // without a direction.
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "a");
    // The corners lie on one line: the edges (1, 1) and (2, 2) span 1 * 2 - 1 * 2 = 0. The heights
    // 0 to 100 would admit each of the points, so only the floor can empty the selection.
    access->SetAquarium(0, 100, TFloat2d{{{0, 0}}}, TFloat2d{{{1, 1}}}, TFloat2d{{{2, 2}}});
    EXPECT_EQ(access->TryCreateParticles()->GetNumParticles(), 0);
    EXPECT_TRUE(access->CreateBBox3D().IsEmpty());
    // The centre is the first point itself, at distance 0. Comparing squares alone would select
    // it, since 0 <= 1, so the radius's sign has to matter.
    access->SetBall(TFloat3d{3, -1, 10}, -1);
    EXPECT_EQ(access->TryCreateParticles()->GetNumParticles(), 0);
    // Extents of 100 would hold the whole cloud under any real direction, which leaves the zero
    // direction as the only reason for an empty selection.
    access->SetCrossSection(TFloat3d{0, 0, 0}, TFloat2d{{{0, 0}}}, 100, 100, 100, 100, 100, 100);
    EXPECT_EQ(access->TryCreateParticles()->GetNumParticles(), 0);
    // A point without a colour is white; reads past the end leave the values alone.
    access->SetBall(TFloat3d{3, -1, 10}, 0);
    auto particles = access->TryCreateParticles();
    // Radius 0 still selects the point at the centre, because the limit is inclusive.
    ASSERT_EQ(particles->GetNumParticles(), 1);
    double x = 0, y = 0, z = 0;
    uint8_t r = 0, g = 0, b = 0;
    particles->GetParticleDataAt(x, y, z, r, g, b, 0);
    EXPECT_EQ((std::vector<double>{x, y, z, double(r), double(g), double(b)}),
              (std::vector<double>{3, -1, 10, 255, 255, 255}));
    // Index 1 is one past the only particle, so x keeps the 3 from the read before.
    particles->GetParticleDataAt(x, y, z, r, g, b, 1);
    EXPECT_EQ(x, 3);
}

TEST(CloudRegions, PointListsGiveCopies) {
    TArray_PointD2 list;
    list.Add(TFloat2d{{{1.5, -2}}});
    // GetAt hands out a value, so changing copy leaves entry 0 at 1.5, and the changed point only
    // enters the list through the second Add.
    TFloat2d copy = list.GetAt(0);
    copy.x = 99;
    list.Add(copy);
    EXPECT_EQ(list.GetAt(0).x, 1.5);
    EXPECT_EQ(list.GetAt(1).x, 99);
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(list.GetAt(2).x, 0) << "past the end: the empty point";
}

} // namespace
} // namespace vx
