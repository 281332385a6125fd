// IFC properties keep their name, type and value; complex ones and property sets keep the
// properties added to them, each with a reference of its own.

#include <gtest/gtest.h>

#include <string>

#include "engine/binding/ifc.h"
#include "platform/Guid.h"

namespace vx {
namespace {

TEST(IfcProperty, EachTypeKeepsItsValueAndAnswersOnlyForIt) {
    const auto b = TIfcProperty::Factory::Get("Fire rated", true);
    const auto i = TIfcProperty::Factory::Get("Storeys", int32_t{-7});
    const auto f = TIfcProperty::Factory::Get("Height", 12.375);
    const auto s = TIfcProperty::Factory::Get("Material", std::string("Beton \xC3\xBC 25/30"));
    struct TCase {
        const TIfcProperty* p;
        std::string name;
        TIfcPropertyType type;
        bool b;
        int32_t i;
        double f;
        std::string s;
    };
    for (const TCase& c :
         {TCase{b.get(), "Fire rated", TIfcPropertyType_Bool, true, 0, 0, ""},
          TCase{i.get(), "Storeys", TIfcPropertyType_Int32, false, -7, 0, ""},
          TCase{f.get(), "Height", TIfcPropertyType_Float64, false, 0, 12.375, ""},
          TCase{s.get(), "Material", TIfcPropertyType_UString, false, 0, 0, "Beton \xC3\xBC 25/30"}}) {
        ASSERT_NE(c.p, nullptr) << c.name;
        EXPECT_EQ(c.p->GetName(), c.name);
        EXPECT_EQ(c.p->GetValueType(), c.type) << c.name;
        EXPECT_EQ(c.p->GetBool(), c.b) << c.name;
        EXPECT_EQ(c.p->GetInt32(), c.i) << c.name;
        EXPECT_EQ(c.p->GetFloat64(), c.f) << c.name;
        EXPECT_EQ(c.p->GetUString(), c.s) << c.name;
        EXPECT_EQ(c.p->GetNumProperties(), 0) << c.name;
    }
    // A false Boolean is a value too, not an unset one.
    const auto no = TIfcProperty::Factory::Get("Load bearing", false);
    EXPECT_EQ(no->GetValueType(), TIfcPropertyType_Bool);
    EXPECT_FALSE(no->GetBool());
}

TEST(IfcProperty, ComplexPropertiesAndSetsKeepTheirOwnReferences) {
    auto complex = TIfcProperty::Factory::GetComplex("Dimensions", 2);
    EXPECT_EQ(complex->GetValueType(), TIfcPropertyType_Complex);
    {
        auto width = TIfcProperty::Factory::Get("Width", 2.5);
        auto depth = TIfcProperty::Factory::Get("Depth", int32_t{3});
        complex->AddProperty(width.get());
        complex->AddProperty(depth.get());
    } // the wrappers go; the complex property keeps what it was given
    ASSERT_EQ(complex->GetNumProperties(), 2);
    EXPECT_EQ(complex->GetPropertyAt(0)->GetFloat64(), 2.5);
    EXPECT_EQ(complex->GetPropertyAt(1)->GetInt32(), 3);
    EXPECT_EQ(complex->GetPropertyAt(2), nullptr);

    TGUID id;
    ASSERT_TRUE(createGuid(id));
    auto set = TIfcPropertySet::Factory::Get(id, "Pset_WallCommon");
    EXPECT_EQ(set->GetID(), id);
    EXPECT_EQ(set->GetName(), "Pset_WallCommon");
    EXPECT_EQ(set->GetNumProperties(), 0);
    set->AddProperty(TIfcProperty::Factory::Get("IsExternal", true).get());
    set->AddProperty(complex.get());
    complex.reset();
    ASSERT_EQ(set->GetNumProperties(), 2);
    EXPECT_TRUE(set->GetPropertyAt(0)->GetBool());
    const auto back = set->GetPropertyAt(1);
    EXPECT_EQ(back->GetName(), "Dimensions");
    EXPECT_EQ(back->GetNumProperties(), 2);
}

} // namespace
} // namespace vx
