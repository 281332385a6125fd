/*
 * Checks that an imported shape's table row arrives as one IFC property set and that no engine
 * reference outlives the work. One table of four columns and three rows is built first; a list of
 * cases then tags a fresh object with different records, converts it both directly and through an
 * IFC object, and compares the properties as texts. The reference count taken at the start is
 * compared at the very end, so engine objects made in between have to be gone by then.
 */
#include "scene/graph/UoglIfcShapeAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestKinds.h"
#include "engine/binding/ifc.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "morvex/morvex.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

class oglIfcShapeAttributes : public test::SceneKindsTest {};

// A property as "name=value" of its kind, so that a row compares as one list of texts.
std::string describe(const TIfcProperty& Aproperty) {
    // Texts are put in quotes so that an empty one still shows, as NAME=''. Floats go through
    // std::to_string, which prints six decimals: 7.25 becomes 7.250000.
    switch (Aproperty.GetValueType()) {
    case TIfcPropertyType_UString:
        return Aproperty.GetName() + "='" + Aproperty.GetUString() + "'";
    case TIfcPropertyType_Int32:
        return Aproperty.GetName() + "=" + std::to_string(Aproperty.GetInt32());
    case TIfcPropertyType_Float64:
        return Aproperty.GetName() + "=" + std::to_string(Aproperty.GetFloat64());
    default:
        return Aproperty.GetName() + "?";
    }
}

TEST_F(oglIfcShapeAttributes, AShapesRowBecomesOneGisSetWithoutActants) {
    // Taken before the first engine object exists, as the base for the last check.
    const int64_t live = mvx_LiveReferences();
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    TDBShapeFields& fields = shapes->source().fields();
    TGUID id;
    createGuid(id);
    auto name = std::make_unique<TDBShapeFieldString>(id, "NAME");
    createGuid(id);
    auto lanes = std::make_unique<TDBShapeFieldInteger>(id, "LANES");
    createGuid(id);
    auto actant = std::make_unique<TDBShapeFieldString>(id, "$ACTANT_ROAD");
    createGuid(id);
    auto width = std::make_unique<TDBShapeFieldFloat>(id, "WIDTH");
    // Three rows: shape ids 0, 1 and 2.
    for (const auto& [n, l, a, w] : std::vector<std::tuple<const char*, int32_t, const char*, double>>{
             {"A 7", 4, "car", 11.5}, {"B 12", 2, "truck", 7.25}, {"", 1, "", 3.0}}) {
        // The four columns grow together because a row is one index across them all. The values go
        // in before the columns are moved into the table, which leaves these pointers empty.
        name->addData(n);
        lanes->addData(l);
        actant->addData(a);
        width->addData(w);
    }
    // The expected lists below follow this order. The actant column sits between LANES and WIDTH,
    // so the cases also show that skipping it doesn't end the walk over the columns.
    fields.addField(std::move(name));
    fields.addField(std::move(lanes));
    fields.addField(std::move(actant));
    fields.addField(std::move(width));

    struct TCase {
        const char* name;
        std::function<void(ToglObject&)> tag;
        std::vector<std::string> properties; // empty with sets == 0
        size_t sets;
    };
    const TCase cases[] = {
        {"no metadata", [](ToglObject&) {}, {}, 0},
        {"another kind of import",
         [](ToglObject& Ao) { Ao.setMetadata(std::make_unique<ToglMetadataImport>(1, "R")); },
         {},
         0},
        {"a shape without its data set",
         [](ToglObject& Ao) {
             Ao.setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 1, nullptr));
         },
         {},
         0},
        {"the second shape: row 2",
         [&](ToglObject& Ao) {
             // Shape id 1 gives row 1 + 1 = 2, the one added with "B 12".
             Ao.setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 1, shapes));
         },
         {"NAME='B 12'", "LANES=2", "WIDTH=7.250000"},
         1},
        {"the first shape, coloured: row 1",
         [&](ToglObject& Ao) {
             // A kind derived from the plain shape record has to pass the dynamic_cast as well.
             auto coloured = std::make_unique<ToglMetadataImportShapeTransparency>(1, "SHP", 0, shapes);
             Ao.setMetadata(std::move(coloured));
         },
         {"NAME='A 7'", "LANES=4", "WIDTH=11.500000"},
         1},
        {"an empty text stays a property",
         [&](ToglObject& Ao) {
             Ao.setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 2, shapes));
         },
         {"NAME=''", "LANES=1", "WIDTH=3.000000"},
         1},
        {"a shape beyond the table: an empty set",
         [&](ToglObject& Ao) {
             // Id 3 asks for row 4 of three: the data set is there, so a set is made, but no
             // column has a value for it.
             Ao.setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 3, shapes));
         },
         {},
         1},
    };
    for (const TCase& c : cases) {
        ToglObject object;
        c.tag(object);
        const auto sets = shapeAttributesToIfcPropertySets(object);
        ASSERT_EQ(sets.size(), c.sets) << c.name;
        createGuid(id);
        auto ifcObject = TIfcObject::Factory::Get(id, "Road");
        ifcAddShapeAttributes(*ifcObject, object);
        ASSERT_EQ(ifcObject->GetNumPropertySets(), static_cast<int32_t>(c.sets)) << c.name;
        // The lines below read set 0, which these cases don't have.
        if (c.sets == 0)
            continue;
        const auto set = ifcObject->GetPropertySetAt(0);
        EXPECT_EQ(set->GetName(), "GIS") << c.name;
        EXPECT_NE(set->GetID(), GUID_NULL) << c.name;
        std::vector<std::string> found;
        for (int32_t p = 0; p < set->GetNumProperties(); ++p)
            found.push_back(describe(*set->GetPropertyAt(p)));
        EXPECT_EQ(found, c.properties) << c.name;
    }
    // Two calls make two sets of their own.
    ToglObject object;
    object.setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 0, shapes));
    // Each call asks createGuid for a new id, so the same row gives sets with different ids. Both
    // lists are temporaries and gone before the count is compared.
    EXPECT_NE(shapeAttributesToIfcPropertySets(object)[0]->GetID(),
              shapeAttributesToIfcPropertySets(object)[0]->GetID());
    EXPECT_EQ(mvx_LiveReferences(), live) << "engine references left behind";
}

} // namespace
} // namespace vx
