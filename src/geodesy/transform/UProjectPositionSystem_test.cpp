#include "geodesy/transform/UProjectPositionSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "core/UUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UProjectInterface.h"

namespace vx {
namespace {

using test::TGeoCatalogueScope;

// The program's catalogue and a project without position system for each test; whatever a
// test installs is removed again.
class ProjectPositionSystem : public ::testing::Test {
protected:
    ProjectPositionSystem() { TProjectInterface::setPositionSystem(nullptr); }
    ~ProjectPositionSystem() override { TProjectInterface::setPositionSystem(nullptr); }

    TGeoCatalogueScope scope;
};

// The project saved into a document, written out as text and read back.
std::unique_ptr<TXMLFile> saveAndReread() {
    TXMLFile written;
    written.setRoot(std::make_unique<TXMLTag>("project"));
    TProjectInterface::save(*written.getRoot());
    const std::string text = written.writeToString();
    auto reread = std::make_unique<TXMLFile>();
    EXPECT_TRUE(reread->loadFromString(text)) << text;
    EXPECT_EQ(reread->getError(), 0) << text;
    return reread;
}

std::unique_ptr<THelmert> makeHelmert(int32_t Amode, bool Ainverse) {
    auto helmert = std::make_unique<THelmert>(Amode, Ainverse);
    helmert->setParameter(598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7);
    return helmert;
}

TEST_F(ProjectPositionSystem, RoundTripThroughTheProjectFile) {
    struct TCase {
        const char* name;
        const char* plansystem;
        double lh;
        double bh;
        int32_t helmertMode; // 0: no transformation
        bool inverse;
    } cases[] = {
        {"plan system only", "ETRS89 UTM32", 9, 0, 0, false},
        {"own meridian and default transformation", "DHDN GK3", 10.5, 1.25, HELMERT_DEFAULT_MODE, false},
        {"inverse transformation in milligon", "DHDN GK4", 12, 0, HELMERT_ROTATE_FIRST | HELMERT_MILLIGON,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectPositionSystem& original = TProjectPositionSystem::install();
        original.system().setData(c.plansystem, c.lh, c.bh);
        original.system().m_id = newGuid();
        if (c.helmertMode != 0)
            original.setHelmert(makeHelmert(c.helmertMode, c.inverse));
        TProjectInterface::reset();
        TProjectInterface::setModelVector(makeFloat3d(1.5, -2, 0.25));
        const TGUID projectId = TProjectInterface::getProjectId();
        const TGUID systemId = original.system().m_id;
        auto file = saveAndReread();
        const TXMLTag* transform = file->getRoot()->findChild("model")->findChild("transform");
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->hasChild("helmert"), c.helmertMode != 0);

        // A project that had a transformation of its own before the load.
        TProjectPositionSystem& loaded = TProjectPositionSystem::install();
        loaded.setHelmert(std::make_unique<THelmert>(HELMERT_GON, true));
        TProjectInterface::reset();
        TProjectInterface::setModelVector(TFloat3d{});
        EXPECT_TRUE(TProjectInterface::load(*file->getRoot()));

        EXPECT_EQ(TProjectInterface::getProjectId(), projectId);
        EXPECT_EQ(TProjectInterface::getModelVector().x, 1.5);
        EXPECT_EQ(TProjectInterface::getModelVector().y, -2);
        EXPECT_EQ(TProjectInterface::getModelVector().z, 0.25);
        EXPECT_EQ(loaded.system().m_id, systemId);
        EXPECT_TRUE(loaded.system().isEqual(c.plansystem, c.lh, c.bh)) << loaded.system().getDefinition();
        if (c.helmertMode == 0) {
            EXPECT_EQ(loaded.getHelmert(), nullptr) << "the previous project's transformation stayed";
            continue;
        }
        ASSERT_NE(loaded.getHelmert(), nullptr);
        EXPECT_TRUE(loaded.getHelmert()->isEqual(*makeHelmert(c.helmertMode, c.inverse)))
            << loaded.getHelmert()->getDefinition();
        EXPECT_EQ(loaded.getHelmert()->m_mode, c.helmertMode);
        EXPECT_EQ(loaded.getHelmert()->m_inverse, c.inverse);
    }
    EXPECT_TRUE(scope.log.lines.empty());
}

// A transformation named by a preset of the catalogue travels as the name and comes back
// with the preset's parameters.
TEST_F(ProjectPositionSystem, PresetTransformationTravelsByName) {
    THelmert preset;
    preset.loadPreset("MGI-WGS84 Styria");
    ASSERT_EQ(preset.m_preset, "MGI-WGS84 Styria");
    TProjectPositionSystem::install().setHelmert(preset.clone());
    auto file = saveAndReread();

    TProjectPositionSystem& loaded = TProjectPositionSystem::install();
    ASSERT_TRUE(TProjectInterface::load(*file->getRoot()));
    ASSERT_NE(loaded.getHelmert(), nullptr);
    EXPECT_EQ(loaded.getHelmert()->m_preset, "MGI-WGS84 Styria");
    EXPECT_EQ(loaded.getHelmert()->m_mode, 21);
    EXPECT_TRUE(loaded.getHelmert()->isEqual(preset));
}

TEST_F(ProjectPositionSystem, WithoutPositionSystemTheTransformIsLeftAlone) {
    TProjectInterface::setModelVector(makeFloat3d(4, 5, 6));
    auto file = saveAndReread();
    const TXMLTag* model = file->getRoot()->findChild("model");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->hasChild("transform"));

    // A file with a position system read by a program that has none: the rest still loads.
    TXMLTag project("project");
    TXMLTag* stored = project.getChild("model", true);
    stored->setParamFloat("nx", 7);
    stored->getChild("transform", true)->setParam("plansystem", "DHDN GK3");
    EXPECT_TRUE(TProjectInterface::load(project));
    EXPECT_EQ(TProjectInterface::getModelVector().x, 7);
    EXPECT_EQ(TProjectInterface::getPositionSystem(), nullptr);
}

// Geographic points around a central meridian, longitude first.
std::vector<TFloat2d> pointsAround(double Alh) {
    std::vector<TFloat2d> points;
    for (double lat : {47.5, 51.0, 54.5})
        for (double offset : {-1.5, 0.0, 1.5})
            points.push_back(makeFloat2d(Alh + offset, lat));
    return points;
}

TEST_F(ProjectPositionSystem, ProjectionOfThePositionSystemAgreesWithPROJ) {
    TProjectPositionSystem& position = TProjectPositionSystem::install();
    // An own meridian moves the zone: ETRS89 on 15° is the UTM zone 33.
    position.system().setData("ETRS89 UTM32", 15, 0);
    auto projection = TProjectInterface::getProjection();
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(projection->m_plan, "ETRS89 UTM32");
    test::TDeviation deviation = test::compareWithPROJ(*projection, 25833, pointsAround(15));
    EXPECT_LT(deviation.forward, 1e-3);
    EXPECT_LT(deviation.inverse, 1e-3);
    // Each call makes a projection of its own for the caller.
    auto second = TProjectInterface::getProjection();
    EXPECT_NE(second.get(), projection.get());
    EXPECT_TRUE(scope.log.lines.empty());

    // A plan system the catalogue lacks falls back to WGS84 on 9°: UTM zone 32.
    position.system().setData("No such system", 15, 0);
    auto fallback = TProjectInterface::getProjection();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->m_plan, "WGS84");
    EXPECT_TRUE(fallback->isWGS84());
    deviation = test::compareWithPROJ(*fallback, 32632, pointsAround(9));
    EXPECT_LT(deviation.forward, 1e-3);
    EXPECT_LT(deviation.inverse, 1e-3);
    EXPECT_FALSE(scope.log.lines.empty()) << "the missing plan system is reported";

    // So does a project without a position system.
    TProjectInterface::setPositionSystem(nullptr);
    auto unplaced = TProjectInterface::getProjection();
    ASSERT_NE(unplaced, nullptr);
    EXPECT_EQ(unplaced->m_plan, "WGS84");
    EXPECT_TRUE(unplaced->isEqualProjection(*fallback));
    EXPECT_TRUE(unplaced->isEqualDatum(*fallback));
}

} // namespace
} // namespace vx
