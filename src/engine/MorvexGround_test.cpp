// Ground models, volume models, layers and drillings through the binding. What the engine's
// ground modelling would fill (drillings, layers, descriptive values) is put into the
// objects' attribute bags and child lists here, as the library does.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "TestSupport.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/elevation.h"
#include "engine/binding/ground.h"
#include "engine/binding/meshes.h"
#include "engine/binding/object_model.h"
#include "engine/binding/properties.h"
#include "engine/binding/terrain.h"
#include "engine/binding/transformers.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/transformers/Transformers.h"

namespace vx {
namespace {

// Compares the count of live references before and after each test while ground objects are filled
// from the library's side and read through the binding. Values go into an object's attribute bag
// or child lists under a text key, and the typed getters must find them there, so the keys used
// here have to match those the getters read. The helpers below create objects, reach the library
// object behind a wrapper and add children. The BIM test does without this fixture, because its
// storage starts and ends the binding itself.
class MorvexGround : public ::testing::Test {
protected:
    void SetUp() override { m_live = mvx_LiveReferences(); }
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), m_live); }

private:
    int64_t m_live = 0;
};

// The tag decides which object is created and T which wrapper is put around it. Nothing here
// compares the two, so the caller has to pass a matching pair.
template <class T>
std::unique_ptr<T> make(int32_t AclassTag) {
    return adoptRef<T>(mvx_Object_Create(AclassTag));
}

// The library's object behind a wrapper, for filling it as the engine would.
template <class T>
std::shared_ptr<morvex::TMvxGenericObject> engineOf(const T& Awrapper) {
    // Despite its name, m_classID is used as the object's handle, the same kind of value that
    // mvx_Object_Create returns. The shared pointer keeps the library object in reach while the
    // caller holds it.
    return morvex::genericOf(Awrapper.m_classID);
}

// Adds a new engine object of class AclassTag to list Akey of Aowner; its wrapper.
template <class T, class O>
std::unique_ptr<T> addEngineChild(const O& Aowner, const char* Akey, int32_t AclassTag) {
    const int64_t child = mvx_Object_Create(AclassTag);
    // The list keeps a reference of its own, and the wrapper below adopts the one from the create
    // call. The child therefore stays valid in the owner's list after the wrapper is gone, and the
    // count still balances.
    engineOf(Aowner)->addChild(Akey, child);
    return adoptRef<T>(child);
}

// A GUID that is neither null nor given to an object here, so a lookup with it has to search and
// find nothing.
TGUID unknownGuid() {
    TGUID guid = GUID_NULL;
    guid.D1 = 0x600DF00D;
    return guid;
}

TEST_F(MorvexGround, ModelFindsDrillingsAndVolumeModelsByPlaceAndGuid) {
    auto model = make<TGroundModel>(MVX_CLASS_TGroundModel);
    auto first = addEngineChild<TDrilling>(*model, "Drilling", MVX_CLASS_TDrilling);
    auto second = addEngineChild<TDrilling>(*model, "Drilling", MVX_CLASS_TDrilling);
    ASSERT_EQ(model->GetNumDrillings(), 2);
    // Places count from 0 in the order of adding, so the second drilling is at place 1.
    EXPECT_TRUE(model->GetDrillingAt(1)->IsEqualTo(*second));
    EXPECT_TRUE(model->TryGetDrillingByID(first->GetGuid())->IsEqualTo(*first));
    EXPECT_EQ(model->TryGetDrillingByID(unknownGuid()), nullptr);
    // Place 2 is one past the end of two drillings and gives null.
    EXPECT_EQ(model->GetDrillingAt(2), nullptr);

    // The wrappers are kept so that a model's name and GUID can still be asked for after it has
    // been removed from the ground model.
    std::vector<std::unique_ptr<TGroundVolumeModel>> volumes;
    for (int i = 0; i < 4; ++i) {
        volumes.push_back(make<TGroundVolumeModel>(MVX_CLASS_TGroundVolumeModel));
        // The names run from Volume A to Volume D; the one at place 2 is Volume C.
        volumes.back()->SetName("Volume " + std::string(1, char('A' + i)));
        model->AddGroundVolumeModel(volumes.back().get());
    }
    ASSERT_EQ(model->GetNumGroundVolumeModels(), 4);
    EXPECT_EQ(model->TryGetGroundVolumeModelByID(volumes[2]->GetGuid())->GetName(), "Volume C");
    EXPECT_EQ(model->TryGetGroundVolumeModelByID(unknownGuid()), nullptr);
    // Removing by place and by GUID; places and GUIDs that hold nothing change nothing.
    model->RemoveGroundVolumeModelAt(1);
    // With B gone, A, C and D sit at places 0 to 2. Place 3 held D a moment ago and is now past
    // the end, so this call must leave D alone.
    model->RemoveGroundVolumeModelAt(3);
    model->RemoveGroundVolumeModelAt(-1);
    EXPECT_FALSE(model->TryRemoveGroundVolumeByID(unknownGuid()));
    EXPECT_TRUE(model->TryRemoveGroundVolumeByID(volumes[3]->GetGuid()));
    // The result tells whether something was removed, so repeating the call with the same GUID
    // gives false.
    EXPECT_FALSE(model->TryRemoveGroundVolumeByID(volumes[3]->GetGuid()));
    // B went by place and D by GUID. C has moved up from place 2 to place 1, leaving no gap.
    ASSERT_EQ(model->GetNumGroundVolumeModels(), 2);
    EXPECT_EQ(model->GetGroundVolumeModelAt(0)->GetName(), "Volume A");
    EXPECT_EQ(model->GetGroundVolumeModelAt(1)->GetName(), "Volume C");
    EXPECT_EQ(model->TryGetGroundVolumeModelByID(volumes[1]->GetGuid()), nullptr);
    // The removed model lives on with its own wrapper.
    EXPECT_EQ(volumes[1]->GetName(), "Volume B");

    // What the engine maker's ground modelling decides is the generic answer.
    EXPECT_FALSE(model->HasValidDefinition());
    EXPECT_EQ(TGroundModel::GetPredefinedDomain(1), 0);
}

TEST_F(MorvexGround, VolumeModelsHoldLayersAndSurfacesWithColourAndMeshes) {
    auto volume = make<TGroundVolumeModel>(MVX_CLASS_TGroundVolumeModel);
    auto layer = addEngineChild<TGroundModelLayer>(*volume, "GroundModelLayer", MVX_CLASS_TGroundModelLayer);
    auto surface = addEngineChild<TGroundModelLayerSurface>(*volume, "GroundModelLayerSurface",
                                                            MVX_CLASS_TGroundModelLayerSurface);
    EXPECT_EQ(volume->GetNumGroundModelLayers(), 1);
    EXPECT_EQ(volume->GetNumGroundModelLayerSurfaces(), 1);
    EXPECT_TRUE(volume->TryGetGroundModelLayerByID(layer->GetGuid())->IsEqualTo(*layer));
    EXPECT_TRUE(volume->TryGetGroundModelLayerSurfaceByID(surface->GetGuid())->IsEqualTo(*surface));
    // The surface is in the same volume but in another list, and a lookup among the layers must
    // not find it.
    EXPECT_EQ(volume->TryGetGroundModelLayerByID(surface->GetGuid()), nullptr);
    EXPECT_EQ(volume->TryGetGroundModelLayerSurfaceByID(unknownGuid()), nullptr);

    TColor4 clay(0.6, 0.4, 0.2, 1.0);
    // setRef leaves the caller's reference alone, so the colour's wrapper still releases its own.
    // adoptRef, used below for freshly created texts, takes the new reference over instead.
    engineOf(*layer)->setRef("Color", clay.m_classID);
    auto top = TMesh::Factory::Get();
    top->AddPoint({0, 0, 10});
    auto bottom = TMesh::Factory::Get();
    // Adding under the same key twice builds a list of two. The surface below keeps a single
    // reference under that key, and shares the first mesh with the layer.
    engineOf(*layer)->addChild("Geometry", top->m_classID);
    engineOf(*layer)->addChild("Geometry", bottom->m_classID);
    engineOf(*surface)->setRef("Geometry", top->m_classID);
    EXPECT_DOUBLE_EQ(layer->GetColor()->GetGreen(), 0.4);
    ASSERT_EQ(layer->GetNumGeometries(), 2);
    // The first mesh has one point and the second none, so the number of points tells which of
    // them sits at place 0.
    EXPECT_EQ(layer->GetGeometryAt(0)->GetNumPoints(), 1);
    EXPECT_EQ(layer->GetGeometryAt(2), nullptr);
    EXPECT_TRUE(surface->GetGeometry()->IsEqualTo(*top));
    // This surface was given no colour, and the getter answers null instead of a default colour.
    EXPECT_EQ(surface->GetColor(), nullptr);

    // Attributes of the user-interface facet: the name is one.
    volume->SetName("Quaternary");
    // Setting the name makes it an attribute that can be looked up by its identity, both on the
    // volume and on its user-interface facet below.
    auto name = volume->TryGetAttributeByIdentity("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(volume->TryGetAttributeByIdentity("Colour of the moon"), nullptr);
    EXPECT_GE(volume->GetAttributes()->Size(), 1);
    ASSERT_TRUE(volume->IsType_CompUI());
    EXPECT_NE(volume->AsType_CompUI()->TryGetAttributeByIdentity("Name"), nullptr);
    EXPECT_TRUE(layer->IsType_CompBIM());
    // A layer that was never named answers with an empty text.
    EXPECT_EQ(layer->AsType_DomainObject()->GetName(), "");
}

// The storage starts and ends the binding and checks that no reference is left.
TEST(MorvexGroundBim, EveryKindBecomesOneBimObjectUnderItsName) {
    // The storage is declared first so that it is destroyed last, after the wrappers below.
    // Declared later, it would check for leftover references while they still held theirs.
    test::TBimTestStorage storage;
    auto model = make<TGroundModel>(MVX_CLASS_TGroundModel);
    auto volume = make<TGroundVolumeModel>(MVX_CLASS_TGroundVolumeModel);
    auto layer = make<TGroundModelLayer>(MVX_CLASS_TGroundModelLayer);
    auto surface = make<TGroundModelLayerSurface>(MVX_CLASS_TGroundModelLayerSurface);
    auto drilling = make<TDrilling>(MVX_CLASS_TDrilling);
    auto soil = make<TDrillingSoilLayer>(MVX_CLASS_TDrillingSoilLayer);
    model->SetName("Ground A");
    volume->SetName("Ground B");
    layer->SetName("Ground C");
    surface->SetName("Ground D");
    drilling->SetName("Ground E");
    // The soil layer's name goes straight into its attribute bag, and its BIM object must pick it
    // up just like the names set through SetName.
    engineOf(*soil)->adoptRef("Name", mvx_Text16_Create(u"Ground F"));
    std::vector<std::unique_ptr<TCompBIM>> kinds;
    kinds.push_back(model->AsType_CompBIM());
    kinds.push_back(volume->AsType_CompBIM());
    kinds.push_back(layer->AsType_CompBIM());
    kinds.push_back(surface->AsType_CompBIM());
    kinds.push_back(drilling->AsType_CompBIM());
    kinds.push_back(soil->AsType_CompBIM());
    for (const auto& kind : kinds) {
        ASSERT_NE(kind, nullptr);
        auto created = kind->GetOrCreateBIMObject(&storage.manager());
        ASSERT_NE(created, nullptr);
        // Looking the BIM object up again must give the one just created, which shows that the
        // link between the two is kept.
        EXPECT_TRUE(kind->TryGetBIMObject(&storage.manager())->IsEqualTo(*created));
    }
    EXPECT_EQ(model->TryGetBIMObject(nullptr), nullptr);
    // Reads the name values of the stored objects, sorted by text so that the order of creation
    // does not matter. Six kinds must give exactly six rows: a second BIM object carrying the same
    // name would repeat a line, and a missing one would leave a gap.
    const std::string rows = storage.query(
        "SELECT v.data FROM object o JOIN value v ON v.object = o.id JOIN attribute a ON a.id = v.attribute "
        "AND a.key = 'BASE_NAME' ORDER BY v.data;");
    EXPECT_EQ(rows, "Ground A\nGround B\nGround C\nGround D\nGround E\nGround F\n");
}

TEST_F(MorvexGround, DrillingKeepsItsValuesLayersAndWaterLevels) {
    auto drilling = make<TDrilling>(MVX_CLASS_TDrilling);
    // Without a date: no date, and the empty date record.
    EXPECT_FALSE(drilling->HasDate());
    const TSystemTime none = drilling->GetDate();
    EXPECT_EQ(none.year + none.month + none.day + none.hour + none.milliseconds, 0);
    auto engine = engineOf(*drilling);
    // The day is the fourth number, after year, month and the 3, so GetDate must answer 16.
    const MvxSystemTime drilled{2024, 5, 3, 16, 9, 30, 0, 0};
    engine->adoptRef("Date", mvx_DateTime_Create(&drilled));
    engine->setDouble("Depth", 25.5);
    // 0.15 has no exact binary form, but the same double goes in and comes out, so the check below
    // can ask for equality.
    engine->setDouble("Diameter", 0.15);
    engine->adoptRef("Info", mvx_Text16_Create(u"cored"));
    EXPECT_TRUE(drilling->HasDate());
    EXPECT_EQ(drilling->GetDate().day, 16);
    EXPECT_EQ(drilling->GetDepth(), 25.5);
    EXPECT_EQ(drilling->GetDiameter(), 0.15);
    EXPECT_EQ(drilling->GetInfo(), "cored");
    drilling->SetRadiusOfInfluence(40);
    EXPECT_EQ(drilling->GetRadiusOfInfluence(), 40);
    drilling->SetPosition({4500000, 5600000, 312});
    EXPECT_EQ(drilling->GetPosition().z, 312);
    EXPECT_EQ(drilling->TryGetDrillingType(), nullptr);
    auto type = make<TDrillingType>(MVX_CLASS_TDrillingType);
    engineOf(*type)->adoptRef("ShortName", mvx_Text16_Create(u"KB"));
    // The drilling refers to the type object itself. Its short name was put into the type's own
    // bag and is read by way of the drilling.
    engine->setRef("DrillingType", type->m_classID);
    EXPECT_EQ(drilling->TryGetDrillingType()->GetShortName(), "KB");

    auto soil = addEngineChild<TDrillingSoilLayer>(*drilling, "SoilLayer", MVX_CLASS_TDrillingSoilLayer);
    auto water = addEngineChild<TDrillingGroundWaterLevel>(*drilling, "GroundWaterLevel",
                                                           MVX_CLASS_TDrillingGroundWaterLevel);
    EXPECT_EQ(drilling->GetNumSoilLayers(), 1);
    EXPECT_EQ(drilling->GetNumGroundWaterLevels(), 1);
    EXPECT_EQ(drilling->GetSoilLayerAt(1), nullptr);
    EXPECT_TRUE(drilling->GetGroundWaterLevelAt(0)->IsEqualTo(*water));
    // The depth is written after the water level was added and is read through a wrapper fetched
    // from the drilling. It arrives because the list holds the object and not a copy.
    engineOf(*water)->setDouble("Depth", 3.2);
    EXPECT_EQ(drilling->GetGroundWaterLevelAt(0)->GetDepth(), 3.2);
    EXPECT_EQ(water->TryGetGroundWaterLevelType(), nullptr);

    auto sand = addEngineChild<TSoilMainType>(*soil, "MainType", MVX_CLASS_TSoilMainType);
    auto gravel = addEngineChild<TSoilAdditionalType>(*soil, "AdditionalType", MVX_CLASS_TSoilAdditionalType);
    // The colour sits two steps away: the main type refers to a drilling colour under "Color", and
    // that object refers to the actual colour values under a "Color" of its own.
    auto colour = make<TDrillingColor>(MVX_CLASS_TDrillingColor);
    TColor4 ochre(0.8, 0.6, 0.1, 1);
    engineOf(*colour)->setRef("Color", ochre.m_classID);
    engineOf(*sand)->setRef("Color", colour->m_classID);
    EXPECT_EQ(soil->GetNumMainTypes(), 1);
    EXPECT_EQ(soil->GetNumAdditionalTypes(), 1);
    EXPECT_DOUBLE_EQ(soil->GetMainTypeAt(0)->TryGetColor()->GetColor()->GetRed(), 0.8);
    // The additional type was given no colour. Null here shows that the main type's colour does
    // not spill over to its neighbour.
    EXPECT_EQ(soil->GetAdditionalTypeAt(0)->TryGetColor(), nullptr);
    EXPECT_TRUE(soil->GetAdditionalTypeAt(0)->IsEqualTo(*gravel));
    EXPECT_EQ(soil->TryGetSoilColor(), nullptr);
    EXPECT_EQ(soil->CreateContentName(), "");
}

TEST_F(MorvexGround, TransformMovesThePositionAndTurnsTheDirectionAsNumpySays) {
    auto drilling = make<TDrilling>(MVX_CLASS_TDrilling);
    drilling->SetPosition({350.5, -20.25, 97});
    // The direction has length 1, since 0.36 + 0.64 = 1, so a change of length after the transform
    // would show up.
    engineOf(*drilling)->adoptRef("Direction", mvx_Vector3_Create(0.6, 0, -0.8));
    // Rotation about z by 30°, scaled by 2, shifted: the direction turns but keeps its length.
    const double a = M_PI / 6;
    // The matrix is stored column by column, with the shift in the last four numbers. For the
    // position, x becomes 1.732 * 350.5 + 20.25 + 1000, about 1627.33, and z becomes 2 * 97 + 5 =
    // 199. The direction turns to (1.039, 0.6, -1.6), whose length is 2, and is brought back to
    // about (0.520, 0.3, -0.8).
    const double matrix[16] = {2 * std::cos(a),
                               2 * std::sin(a),
                               0,
                               0,
                               -2 * std::sin(a),
                               2 * std::cos(a),
                               0,
                               0,
                               0,
                               0,
                               2,
                               0,
                               1000,
                               2000,
                               5,
                               1};
    auto transformer = adoptRef<TEngineTransformer>(mvx_MatrixD44Transformer_Create(matrix));
    drilling->Transform(transformer.get());
    std::ostringstream args;
    // Seventeen digits are enough for Python to read back the very same doubles.
    args.precision(17);
    for (const double v : matrix)
        args << v << ' ';
    // numpy fills a reshaped array row by row, so the transpose is needed to restore the column
    // order. The position gets a fourth component of 1 to take part in the shift; the direction
    // uses the 3 by 3 part alone and is then scaled to length 1.
    const std::string expected =
        test::runPython("import sys, numpy as np\n"
                        "m = np.array([float(v) for v in sys.argv[1].split()]).reshape(4, 4).T\n"
                        "p = m @ np.array([350.5, -20.25, 97, 1.0])\n"
                        "d = m[:3, :3] @ np.array([0.6, 0, -0.8])\n"
                        "d = d / np.linalg.norm(d)\n"
                        "print(' '.join('%.12f' % v for v in list(p[:3]) + list(d)))\n",
                        {args.str()});
    std::istringstream values(expected);
    double px, py, pz, dx, dy, dz;
    values >> px >> py >> pz >> dx >> dy >> dz;
    const TFloat3d position = drilling->GetPosition(), direction = drilling->GetDirection();
    // Python prints twelve decimals, so its rounding stays well below this tolerance.
    EXPECT_NEAR(position.x, px, 1e-9);
    EXPECT_NEAR(position.y, py, 1e-9);
    EXPECT_NEAR(position.z, pz, 1e-9);
    EXPECT_NEAR(direction.x, dx, 1e-9);
    EXPECT_NEAR(direction.y, dy, 1e-9);
    EXPECT_NEAR(direction.z, dz, 1e-9);
    // No transformer: nothing moves.
    drilling->Transform(nullptr);
    EXPECT_EQ(drilling->GetPosition().x, position.x);
}

TEST_F(MorvexGround, TerrainObjectsHoldTheirElevationModel) {
    auto terrain = make<TTerrainMDL>(MVX_CLASS_TTerrainMDL);
    auto simple = make<TSimpleTerrainMDL>(MVX_CLASS_TSimpleTerrainMDL);
    EXPECT_EQ(terrain->GetElevationModel(), nullptr);
    auto model = TElevationModel::Factory::Get();
    // The terrain refers to the very elevation model the test holds, which is why the getter's
    // answer must be equal to it.
    engineOf(*terrain)->setRef("ElevationModel", model->m_classID);
    EXPECT_TRUE(terrain->GetElevationModel()->IsEqualTo(*model));
    terrain->SetName("DGM 1");
    EXPECT_EQ(terrain->AsType_DomainObject()->GetName(), "DGM 1");
    // Each of the two terrain classes also answers to the type of the other.
    EXPECT_TRUE(terrain->IsType_SimpleTerrainMDL());
    EXPECT_TRUE(simple->IsType_TerrainMDL());
    EXPECT_TRUE(simple->AsType_CompProperties() != nullptr);
    // Although the types answer for each other, the two objects keep separate identities.
    EXPECT_FALSE(simple->GetObjectID()->GetInstanceID() == terrain->GetGuid());
}

} // namespace
} // namespace vx
