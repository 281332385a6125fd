// Declared properties through the binding: the test object's property of every kind read and
// written through the property facet, the attribute of the same identity and the class's own
// Get/Set pair; definitions, tokens, object references and the change events; the data
// provider facets; the enumerations against their published lists and listings by filter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/UMorvexStreams.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/energy.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/projects.h"
#include "engine/binding/properties.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// Gives each test a fresh test object together with its property facet and its user-interface
// facet, both taken from that same object, so a write through one can be read through the other.
// The engine's count of live references is taken before and after, which makes a test fail when it
// leaves an engine reference behind.
class MorvexProperties : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the first object is created. Taken any later, the count would include the
        // fixture's own references and no longer match the one in TearDown, where these have been
        // released.
        m_live = mvx_LiveReferences();
        m_object = adoptRef<TMORVEX_TEST_Object>(mvx_Object_Create(MVX_CLASS_TMORVEX_TEST_Object));
        m_properties = m_object->AsType_CompProperties();
        // Here m_classID is the handle of the object and the second argument names the wanted
        // facet. The tests below also compare m_classID to see whether two wrappers stand for the
        // same engine object.
        m_ui = adoptRef<TCompUI>(mvx_AsType(m_object->m_classID, MVX_CLASS_TCompUI));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // facet; TearDown still runs and checks the count.
        ASSERT_TRUE(m_properties && m_ui);
    }
    // Runs after the test body has ended, so the body's local wrappers are already gone. The
    // members must be reset before the count is compared, because they are destroyed only after
    // TearDown and would still be counted here.
    void TearDown() override {
        m_ui.reset();
        m_properties.reset();
        m_object.reset();
        EXPECT_EQ(mvx_LiveReferences(), m_live);
    }
    // Searches the whole definition list for a localized name and hands the caller its own
    // wrapper. Each call fetches the list again, so two calls with one name give two wrappers,
    // which have to be compared with IsEqualTo and not by pointer. An unknown name records a
    // failure and gives null.
    std::unique_ptr<TPropertyDefinitionBase> definition(const std::string& Aname) const {
        std::unique_ptr<TArray_PropertyDefinitionBase> all;
        m_properties->GetAllPropertyDefinitions(all);
        for (int32_t i = 0; all && i < all->Size(); ++i)
            if (auto d = all->GetAt(i); d && d->GetLocalizedName() == Aname)
                return d;
        // ADD_FAILURE does not leave the function, so the null return below is reached and the
        // test goes on with the failure recorded.
        ADD_FAILURE() << "no property " << Aname;
        return nullptr;
    }
    // Looks an attribute up by identity, which for these properties is the same text as the
    // localized name used by definition(). The check is not fatal: a missing attribute is recorded
    // and null is returned, which is why VX_THREE_WAYS asserts on the result before using it.
    std::unique_ptr<TAttr> attribute(const std::string& Aname) const {
        auto attr = m_ui->TryGetAttributeByIdentity(Aname);
        EXPECT_TRUE(attr) << Aname;
        return attr;
    }

    std::unique_ptr<TMORVEX_TEST_Object> m_object;
    std::unique_ptr<TCompProperties> m_properties;
    std::unique_ptr<TCompUI> m_ui;

private:
    // Reference count from SetUp. Being private, it is out of reach of the test bodies, which are
    // classes derived from this one.
    int64_t m_live = 0;
};

// Compares exactly, without a tolerance. A stored value has to come back unchanged, so the
// smallest rounding on the way through the binding counts as a difference.
bool same(const TFloat2d& Aa, const TFloat2d& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y;
}
bool same(const TFloat3d& Aa, const TFloat3d& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y && Aa.z == Ab.z;
}
bool same(const TGUID& Aa, const TGUID& Ab) {
    return Aa == Ab;
}
// Compares the bytes of the whole structure, so a difference in any field counts. This also means
// that padding bytes, if the structure had them, would take part.
bool same(const TSystemTime& Aa, const TSystemTime& Ab) {
    return std::memcmp(&Aa, &Ab, sizeof Aa) == 0;
}
// Both arguments must deduce to the same T. This is why the values in the tests are spelled with
// their exact type, such as uint8_t{255} or std::string("A-7"): a plain 255 next to a uint8_t
// result would not compile. The overloads above are preferred for their own types.
template <class T>
bool same(const T& Aa, const T& Ab) {
    // For float and double this is exact as well: the 1.0 / 3 written to Ratio must be read back
    // as the identical double.
    return Aa == Ab;
}

// Writes through one way and reads through all three ways, for each of three values; the
// reads of an attribute getter of another kind give 0 or an empty value.
#define VX_THREE_WAYS(Prop, Kind, Value1, Value2, Value3)                                                    \
    {                                                                                                        \
        SCOPED_TRACE(#Prop);                                                                                 \
        auto attr = attribute(#Prop);                                                                        \
        ASSERT_TRUE(attr);                                                                                   \
        EXPECT_EQ(attr->GetValueType(), TValueTypeEnum_T_##Kind);                                            \
        EXPECT_EQ(attr->GetIdentity(), #Prop);                                                               \
        EXPECT_FALSE(attr->IsSet());                                                                         \
        m_object->Set##Prop(Value1);                                                                         \
        EXPECT_TRUE(attr->IsSet());                                                                          \
        EXPECT_TRUE(same(attr->GetValue_##Kind(), Value1));                                                  \
        attr->SetValue_##Kind(Value2);                                                                       \
        EXPECT_TRUE(same(m_object->Get##Prop(), Value2));                                                    \
        EXPECT_TRUE(same(attr->GetValue_##Kind(), Value2));                                                  \
        m_object->Set##Prop(Value3);                                                                         \
        EXPECT_TRUE(same(attr->GetValue_##Kind(), Value3));                                                  \
        if (TValueTypeEnum_T_##Kind != TValueTypeEnum_T_Int32)                                               \
            EXPECT_EQ(attr->GetValue_Int32(), 0);                                                            \
        EXPECT_EQ(attr->GetValue_UString(), "");                                                             \
    }

// The same, and the property facet's own pair takes part (only some kinds have one).
#define VX_FOUR_WAYS(Prop, Kind, FacetKind, Value1, Value2, Value3, Value4)                                  \
    VX_THREE_WAYS(Prop, Kind, Value1, Value2, Value3) {                                                      \
        SCOPED_TRACE(#Prop);                                                                                 \
        auto d = definition(#Prop);                                                                          \
        ASSERT_TRUE(d);                                                                                      \
        EXPECT_TRUE(same(m_properties->GetValue_##FacetKind(d.get()), Value3));                              \
        m_properties->SetValue_##FacetKind(d.get(), Value4);                                                 \
        EXPECT_TRUE(same(m_object->Get##Prop(), Value4));                                                    \
        EXPECT_TRUE(same(attribute(#Prop)->GetValue_##Kind(), Value4));                                      \
    }

// Each property must still be unset when its macro starts, since VX_THREE_WAYS first expects
// IsSet() to be false; a property can therefore appear only once here. The attribute is fetched
// before the first write and has to show the later ones. Struct values stand in parentheses
// because the preprocessor would otherwise split the arguments at the commas inside the braces.
TEST_F(MorvexProperties, EveryKindReadsOneValueThroughFacetAttributeAndOwnPair) {
    // Traced for Number: SetNumber(7) is read by the attribute, the attribute writes -12 and
    // GetNumber reads it, SetNumber(2026) is read by the attribute and then by the facet, and the
    // facet writes -1, which the other two read. Neighbouring values differ, so a write without
    // effect is noticed. Label needs the empty text as its third value, because VX_THREE_WAYS ends
    // by expecting GetValue_UString() to be empty for every kind.
    VX_FOUR_WAYS(Flag, Bool, bool, true, false, true, false)
    VX_FOUR_WAYS(Number, Int32, Int32, 7, -12, 2026, -1)
    VX_FOUR_WAYS(Ratio, Float64, Float64, 0.5, -1e300, 3.25, 1.0 / 3)
    VX_FOUR_WAYS(Corner, PointD2, PointD2, (TFloat2d{{{1, 2}}}), (TFloat2d{{{-3, 4.5}}}),
                 (TFloat2d{{{5, 6}}}), (TFloat2d{{{7, 8}}}))
    VX_FOUR_WAYS(Origin, PointD3, PointD3, (TFloat3d{{{1, 2, 3}}}), (TFloat3d{{{4, 5, 6}}}),
                 (TFloat3d{{{7, 8, 9}}}), (TFloat3d{{{-1, -2, -3}}}))
    VX_FOUR_WAYS(Up, VectorD3, VectorD3, (TFloat3d{{{0, 0, 1}}}), (TFloat3d{{{0, 1, 0}}}),
                 (TFloat3d{{{1, 0, 0}}}), (TFloat3d{{{0.5, 0.5, 0}}}))
    VX_FOUR_WAYS(Label, UString, UString, std::string("Mast 12"), std::string("Ä-Ø"), std::string(""),
                 std::string("Leitung"))
    VX_THREE_WAYS(Byte, UInt8, uint8_t{255}, uint8_t{0}, uint8_t{17})
    VX_THREE_WAYS(Word, UInt16, uint16_t{65535}, uint16_t{1}, uint16_t{300})
    VX_THREE_WAYS(Count, UInt32, 4000000000u, 0u, 12u)
    VX_THREE_WAYS(Total, UInt64, uint64_t{1} << 63, uint64_t{0}, uint64_t{99})
    VX_THREE_WAYS(Shift, Int8, int8_t{-128}, int8_t{127}, int8_t{-1})
    VX_THREE_WAYS(Offset, Int16, int16_t{-32768}, int16_t{32767}, int16_t{5})
    VX_THREE_WAYS(Size, Int64, int64_t{-1} << 62, int64_t{0}, int64_t{123456789012})
    VX_THREE_WAYS(Scale, Float32, 0.25f, -2.5f, 1e30f)
    VX_THREE_WAYS(Step, VectorD2, (TFloat2d{{{1, 0}}}), (TFloat2d{{{0, -1}}}), (TFloat2d{{{2, 2}}}))
    VX_THREE_WAYS(Code, String, std::string("A-7"), std::string(""), std::string("code"))
    VX_THREE_WAYS(Key, Guid, (TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), GUID_NULL,
                  (TGUID{0xFFFFFFFF, 0, 0xFFFF, {1, 0, 0, 0, 0, 0, 0, 2}}))
    VX_THREE_WAYS(Time, CalendarTime, (TSystemTime{2026, 12, 2, 15, 13, 28, 55, 7}), (TSystemTime{}),
                  (TSystemTime{1999, 1, 5, 1, 0, 0, 0, 0}))

    // Objects: a colour and a location are the same objects through every way.
    TColor4 red(1, 0, 0, 1);
    // The alpha of 0.5 tells this colour from red, whose alpha is 1, when it is read back through
    // the facet below.
    TColor4 blue(0, 0, 1, 0.5);
    auto colour = attribute("Colour");
    auto colourDefinition = definition("Colour");
    std::unique_ptr<TColor4> unset;
    // Has to come before the first write to Colour: the call reports false only as long as no
    // colour is set.
    EXPECT_FALSE(m_properties->TryGetOptionalValue_Color4(unset, colourDefinition.get()));
    m_properties->SetValue_Color4(colourDefinition.get(), &red);
    // Equal handles show that the getter gives the very object that was set, not a copy with the
    // same components.
    EXPECT_EQ(colour->GetValue_Color4()->m_classID, red.m_classID);
    EXPECT_EQ(m_object->GetColour()->m_classID, red.m_classID);
    colour->SetValue_Color4(&blue);
    std::unique_ptr<TColor4> held;
    // The colour was written through the attribute and is read through the facet, so this also
    // shows that the second write replaced red.
    EXPECT_TRUE(m_properties->TryGetOptionalValue_Color4(held, colourDefinition.get()));
    // Fatal, because held is dereferenced in the next statement.
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetAlpha(), 0.5);
    // Only the path matters here: the test creates no such file, and GetFileName() is expected to
    // give the part after the last slash, "segment.xml".
    TLocation file("/srv/lines/segment.xml");
    attribute("File")->SetValue_Location(&file);
    EXPECT_EQ(m_properties->GetValue_Location(definition("File").get())->GetFileName(), "segment.xml");
    EXPECT_EQ(m_object->GetFile()->m_classID, file.m_classID);
}

TEST_F(MorvexProperties, UnsetOptionalsTokensEditabilityAndDefinitions) {
    // Unset optionals read false with the zero point or the empty text.
    auto corner = definition("Corner");
    // Starts with 9, 9 so that the zero point expected below can only come from the failing call,
    // which has to overwrite its output as well as return false.
    TFloat2d point{{{9, 9}}};
    EXPECT_FALSE(m_properties->OptionalHasValue_PointD2(corner.get()));
    EXPECT_FALSE(m_properties->TryGetOptionalValue_PointD2(point, corner.get()));
    EXPECT_TRUE(same(point, TFloat2d{{{0, 0}}}));
    auto label = definition("Label");
    // Preset for the same reason as the point above: the failing read must clear the text instead
    // of leaving it as it was.
    std::string text = "left over";
    EXPECT_FALSE(m_properties->TryGetOptionalValue_UString(text, label.get()));
    EXPECT_EQ(text, "");
    bool flag = true;
    EXPECT_FALSE(m_properties->TryGetOptionalValue_bool(flag, definition("Flag").get()));
    // An optional counts as set because it was written, not because its value differs from the
    // default. The local number starts at 5, so the 0 found afterwards must have come from the
    // call.
    m_properties->SetOptionalValue_Int32(definition("Number").get(), 0);
    int32_t number = 5;
    EXPECT_TRUE(m_properties->TryGetOptionalValue_Int32(number, definition("Number").get()));
    EXPECT_EQ(number, 0) << "zero is a value once it is set";
    // The same rule for text: an empty string that was written is a value. Label stays set to it,
    // and the check with the wrong kind below reads it again.
    m_properties->SetOptionalValue_UString(label.get(), "");
    EXPECT_TRUE(m_properties->OptionalHasValue_UString(label.get()));

    // A definition of another kind reads nothing and writes nothing.
    m_properties->SetValue_Int32(label.get(), 99);
    // The write of 99 went through the definition of a text property, so it is dropped without an
    // error. Reading by the wrong kind gives 0, and the text itself is still the empty one set
    // above.
    EXPECT_EQ(m_properties->GetValue_Int32(label.get()), 0);
    EXPECT_EQ(m_properties->GetValue_UString(label.get()), "");

    // Tokens: only a declared choice is taken.
    auto choice = definition("Choice");
    std::unique_ptr<TArray_Int32> tokens;
    // Tokens are the declared numbers of the choices and need not be consecutive: this property
    // has 3, 5 and 8, expected in that order.
    m_properties->EnumsAsTokens(tokens, choice.get());
    ASSERT_TRUE(tokens);
    std::vector<int32_t> listed;
    for (int32_t i = 0; i < tokens->Size(); ++i)
        listed.push_back(tokens->GetAt(i));
    EXPECT_EQ(listed, (std::vector<int32_t>{3, 5, 8}));
    m_properties->SetValue_EnumToken(choice.get(), 5);
    // 4 lies between declared tokens but is not one itself, so the write is ignored and the 5 from
    // the line before stays.
    m_properties->SetValue_EnumToken(choice.get(), 4);
    EXPECT_EQ(m_properties->GetValue_EnumToken(choice.get()), 5);
    auto attr = attribute("Choice");
    EXPECT_EQ(attr->GetValueType(), TValueTypeEnum_T_Enum);
    // Written by the attribute and read by the class's own getter, so both share one stored token.
    // 8 is a declared choice and replaces the 5.
    attr->SetValue_EnumByToken(8);
    EXPECT_EQ(m_object->GetChoice(), 8);
    std::unique_ptr<TArray_Int32> attrTokens;
    attr->GetValue_EnumsAsTokens(attrTokens);
    EXPECT_EQ(attrTokens->Size(), 3);

    // The read-only property is not written through the facet or the attribute.
    auto serial = definition("Serial");
    EXPECT_FALSE(m_properties->Property_IsEditable(serial.get()));
    EXPECT_TRUE(m_properties->Property_IsEditable(label.get()));
    EXPECT_FALSE(attribute("Serial")->IsEditable());
    // Both writes use the right kind, so it is the read-only mark alone that stops them;
    // GetSerial() still gives 0.
    m_properties->SetValue_Int32(serial.get(), 4);
    attribute("Serial")->SetValue_Int32(4);
    EXPECT_EQ(m_object->GetSerial(), 0);
    // Read-only holds for the facet and the attribute only. The class's own setter still writes,
    // and the facet then reads the 11.
    m_object->SetSerial(11);
    EXPECT_EQ(m_properties->GetValue_Int32(serial.get()), 11);

    // Groups, kinds and the one definition per property.
    std::string group;
    EXPECT_TRUE(definition("Flag")->TryGetGroupName(group));
    EXPECT_EQ(group, "Switches");
    // The variable still holds "Switches" from the call before, so the empty text below shows that
    // a failed look-up clears its output. The order of these calls matters for that.
    EXPECT_FALSE(attribute("Label")->TryGetGroup(group));
    EXPECT_EQ(group, "");
    EXPECT_TRUE(attribute("Origin")->TryGetGroup(group));
    EXPECT_EQ(group, "Placement");
    EXPECT_EQ(definition("Flag")->GetValueType(), static_cast<uint32_t>(TValueTypeEnum_T_Bool));
    // 24 lies beyond TValueTypeEnum, whose 23 members have the ordinals 0 to 22. The attribute of
    // the same property reports T_INVALID instead, as the object reference test checks.
    EXPECT_EQ(definition("Partner")->GetValueType(), 24u);
    // The two calls give separate wrappers, so equality here means the same underlying definition
    // and not the same pointer.
    EXPECT_TRUE(definition("Flag")->IsEqualTo(*definition("Flag")));
    // Asks the facet directly, because the attribute() helper would record a failure for a name
    // that is missing on purpose.
    EXPECT_FALSE(m_ui->TryGetAttributeByIdentity("Nothing"));
    std::unique_ptr<TArray_PropertyDefinitionBase> all;
    m_properties->GetAllPropertyDefinitions(all);
    // Adding a property to the test class changes this number and the attribute count below, since
    // both lists are expected to have the same length.
    EXPECT_EQ(all->Size(), 26) << "the name and one property of every kind and a read-only one";
    auto attributes = m_ui->GetAttributes();
    EXPECT_EQ(attributes->Size(), 26);
    EXPECT_EQ(attributes->GetAt(0)->GetIdentity(), "Name");

    // An object without properties: an empty list.
    auto bare = adoptRef<TCompProperties>(mvx_Object_Create(MVX_CLASS_TCompProperties));
    // The list still holds the 26 definitions from above, so a size of 0 shows that the call
    // replaced it. An object without properties gives an empty list and not a null one.
    bare->GetAllPropertyDefinitions(all);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->Size(), 0);
    // Another class's definition does nothing here.
    auto pole = adoptRef<TPole>(mvx_Object_Create(MVX_CLASS_TPole));
    pole->SetName("Pole 3");
    std::unique_ptr<TArray_PropertyDefinitionBase> poleDefinitions;
    pole->AsType_CompProperties()->GetAllPropertyDefinitions(poleDefinitions);
    // Fatal, because the entry at index 0 is used next. The name is the only property a pole
    // declares here.
    ASSERT_EQ(poleDefinitions->Size(), 1);
    EXPECT_EQ(pole->AsType_CompProperties()->GetValue_UString(poleDefinitions->GetAt(0).get()), "Pole 3");
    // The kind fits this time, as the definition is a text property, but it belongs to another
    // class, so the test object answers with the empty text.
    EXPECT_EQ(m_properties->GetValue_UString(poleDefinitions->GetAt(0).get()), "");
}

// Partner stores the id of an object instead of the object itself. The collection passed along
// with the id decides whether it is accepted, and the same collection later turns the id back into
// an object.
TEST_F(MorvexProperties, ObjectReferenceByIdThroughAProjectsObjects) {
    auto project = adoptRef<TDesignProject>(mvx_Object_Create(MVX_CLASS_TDesignProject));
    auto pole = adoptRef<TPole>(mvx_Object_Create(MVX_CLASS_TPole));
    auto stranger = adoptRef<TPole>(mvx_Object_Create(MVX_CLASS_TPole));
    // Dropping the pole into the tree makes it one of the project's objects. The stranger is
    // deliberately left out, so the two poles differ only in belonging to the collection.
    project->ObjectTree_Drop(TObjectID::GetEmpty().get(), pole->GetObjectID().get());
    auto objects = project->AsType_CompObjects();
    auto partner = definition("Partner");

    std::unique_ptr<TObjectID> id;
    EXPECT_FALSE(m_properties->TryGetValueByObjectID(id, partner.get()));
    // An id that the collection does not know is refused silently: no error is reported and
    // Partner stays unset, as the next read shows.
    m_properties->SetValueByObjectID(partner.get(), objects.get(), stranger->GetObjectID().get());
    EXPECT_FALSE(m_properties->TryGetValueByObjectID(id, partner.get())) << "not in the collection";
    m_properties->SetValueByObjectID(partner.get(), objects.get(), pole->GetObjectID().get());
    ASSERT_TRUE(m_properties->TryGetValueByObjectID(id, partner.get()));
    ASSERT_TRUE(id);
    // The id read back may be another wrapper than the pole's own, so the ids are compared by
    // value with IsEqual.
    EXPECT_TRUE(TObjectID::IsEqual(id.get(), pole->GetObjectID().get()));
    // Completes the round trip from object to stored id to object, using the id that came out of
    // the property.
    EXPECT_TRUE(objects->TryGet_Pole(id.get())->IsEqualTo(*pole));
    EXPECT_EQ(attribute("Partner")->GetValueType(), TValueTypeEnum_T_INVALID);

    // The typed look-ups of the collection.
    EXPECT_FALSE(objects->TryGet_Pole(stranger->GetObjectID().get()));
    // The look-up can ask for a facet as well as a class. The id is the same in this line and the
    // next, so the different results come from what a pole offers.
    EXPECT_TRUE(objects->TryGet_CompProperties(id.get()));
    EXPECT_FALSE(objects->TryGet_CompUI(id.get())) << "a pole has no user-interface facet";
    std::unique_ptr<TArray_Pole> poles;
    objects->GetAll_Pole(poles);
    // Exactly one entry: the stranger exists in the engine at this moment but is not listed.
    ASSERT_EQ(poles->Size(), 1);
    EXPECT_TRUE(poles->GetAt(0)->IsEqualTo(*pole));
    std::unique_ptr<TArray_Conductor> conductors;
    objects->GetAll_Conductor(conductors);
    // A class without matching objects gives an empty list that can still be asked for its size.
    EXPECT_EQ(conductors->Size(), 0);
}

// What the handlers saw: operation and definition of each change, and each identity.
struct TSeen {
    // Filled from the property facet's event, while the two lists below are filled from the
    // user-interface facet's two events. Separate lists show when one event is missed or raised
    // twice although the others are right.
    std::vector<std::pair<TPropertiesChanged_Operation, std::string>> changes;
    std::vector<std::string> identities;
    std::vector<std::string> props;
    // Keeps the operation and the name as plain values instead of the argument object, so a whole
    // sequence can be compared with one EXPECT_EQ.
    void OnChange(const TPropertiesChangedArg& Aargs) {
        changes.emplace_back(Aargs.GetOperation(), Aargs.GetDefinition()->GetLocalizedName());
    }
    void OnIdentity(const std::string& Aname) { identities.push_back(Aname); }
    void OnProp(const std::string& Aname) { props.push_back(Aname); }
};

// Registers one receiver for all three events, makes five writes of which three change something,
// and expects three reports in each list. The receiver is a local object that ends before the
// fixture's facets do, so its handlers must be removed before the test returns.
TEST_F(MorvexProperties, ChangesAreReportedOnceWithOperationDefinitionAndIdentity) {
    TSeen seen;
    m_properties->OnPropertiesChanged_AddHandler(methodOf<&TSeen::OnChange>(&seen));
    m_ui->OnPropertyChanged_AddHandler(methodOf<&TSeen::OnIdentity>(&seen));
    m_ui->PropChanged_AddHandler(methodOf<&TSeen::OnProp>(&seen));
    // Removing a handler that was never added changes nothing.
    TSeen other;
    // These are the same methods as registered above but bound to another object. A handler is
    // identified by method and object together, so removing these must leave the ones bound to
    // seen in place.
    m_properties->OnPropertiesChanged_RemHandler(methodOf<&TSeen::OnChange>(&other));
    m_ui->PropChanged_RemHandler(methodOf<&TSeen::OnProp>(&other));

    auto label = definition("Label");
    // Five writes follow. Label goes from unset to "A" (Added), is set to "A" again (no report)
    // and becomes "B" (Changed). Number goes from unset to 3 (Added) and is set to 3 again (no
    // report).
    m_properties->SetValue_UString(label.get(), "A");
    m_properties->SetValue_UString(label.get(), "A");
    attribute("Label")->SetValue_UString("B");
    attribute("Number")->SetValue_Int32(3);
    attribute("Number")->SetValue_Int32(3);

    using O = TPropertiesChanged_Operation;
    EXPECT_EQ(seen.changes,
              (std::vector<std::pair<O, std::string>>{{TPropertiesChanged_Operation_Added, "Label"},
                                                      {TPropertiesChanged_Operation_Changed, "Label"},
                                                      {TPropertiesChanged_Operation_Added, "Number"}}));
    // The first Label write came through the facet and the second through the attribute. Both are
    // reported, so the event does not depend on which way a value was written.
    EXPECT_EQ(seen.identities, (std::vector<std::string>{"Label", "Label", "Number"}));
    EXPECT_EQ(seen.props, seen.identities);
    EXPECT_TRUE(other.changes.empty() && other.props.empty());

    // Removal builds the handler anew from the same method and object; it is matched by these two,
    // so the first handler value need not be kept.
    m_properties->OnPropertiesChanged_RemHandler(methodOf<&TSeen::OnChange>(&seen));
    m_ui->OnPropertyChanged_RemHandler(methodOf<&TSeen::OnIdentity>(&seen));
    m_ui->PropChanged_RemHandler(methodOf<&TSeen::OnProp>(&seen));
    // Label holds "B", so "C" is a real change that would be reported if a handler were left. The
    // sizes staying at 3 therefore prove the removal.
    attribute("Label")->SetValue_UString("C");
    EXPECT_EQ(seen.changes.size(), 3u);
    EXPECT_EQ(seen.props.size(), 3u);
}

// This property is addressed by its number, 24, instead of by a definition. The test covers the
// whole life of the value: added, set again unchanged, and removed.
TEST_F(MorvexProperties, CloudAccessPropertyTwentyFourRaisesItsChange) {
    auto access = adoptRef<TCloudAccess>(mvx_Object_Create(MVX_CLASS_TCloudAccess));
    auto cloud = adoptRef<TCloud>(mvx_Object_Create(MVX_CLASS_TCloud));
    auto properties = access->AsType_CompProperties();
    TSeen seen;
    properties->OnPropertiesChanged_AddHandler(methodOf<&TSeen::OnChange>(&seen));
    properties->SetValue_Cloud(24, cloud.get());
    // Setting the cloud that is already there raises nothing, which is why the expected list below
    // has two entries for three writes.
    properties->SetValue_Cloud(24, cloud.get());
    EXPECT_TRUE(properties->GetValue_Cloud(24)->IsEqualTo(*cloud));
    // Null clears the property: it is reported as Removed, and reading it afterwards gives null.
    properties->SetValue_Cloud(24, nullptr);
    EXPECT_FALSE(properties->GetValue_Cloud(24));
    using O = TPropertiesChanged_Operation;
    EXPECT_EQ(seen.changes,
              (std::vector<std::pair<O, std::string>>{{TPropertiesChanged_Operation_Added, "Cloud24"},
                                                      {TPropertiesChanged_Operation_Removed, "Cloud24"}}));
    std::unique_ptr<TArray_PropertyDefinitionBase> all;
    properties->GetAllPropertyDefinitions(all);
    ASSERT_EQ(all->Size(), 2);
    // The definition carries the same number that SetValue_Cloud takes, which links the numbered
    // access to the definition list. The size is asserted first because index 1 is used.
    EXPECT_EQ(all->GetAt(1)->GetPredefinedProperty(), 24u);
    // Needed before the end of the test: seen is declared after properties and is therefore
    // destroyed first, while the facet still exists.
    properties->OnPropertiesChanged_RemHandler(methodOf<&TSeen::OnChange>(&seen));
}

TEST_F(MorvexProperties, DataProviderFacetsOfOneObjectAgree) {
    auto import = adoptRef<TEnergyImportObject>(mvx_Object_Create(MVX_CLASS_TEnergyImportObject));
    auto provider = import->AsType_CompDataProvider();
    auto updatable = import->AsType_CompUpdatable();
    ASSERT_TRUE(provider && updatable);
    // Written on the facet and read on the object: the facet keeps no name of its own. The
    // identifiers compared below agree for the same reason.
    provider->SetName("Import 1");
    EXPECT_EQ(import->GetName(), "Import 1");
    EXPECT_EQ(provider->GetGuid(), import->GetGuid());
    // Importing energy data and calculating poles are the engine maker's own: an update
    // computes nothing and fails, whichever facet asks.
    EXPECT_FALSE(provider->IsUpToDate());
    EXPECT_FALSE(provider->TryUpdate());
    EXPECT_FALSE(updatable->TryUpdate());
    EXPECT_FALSE(import->IsUpToDate());
    // The object was not up to date before, as no update has succeeded. Invalidating it through
    // one facet keeps it that way when the other facet is asked.
    updatable->Invalidate();
    EXPECT_FALSE(provider->IsUpToDate());

    auto pole = adoptRef<TPole2>(mvx_Object_Create(MVX_CLASS_TPole2));
    auto calculated = pole->AsType_CompDataProviderObject();
    ASSERT_TRUE(calculated);
    EXPECT_FALSE(calculated->TryUpdate());
    EXPECT_FALSE(pole->IsUpToDate());
    // Going from the object to its facet and back must lead to the same pole, not to a new one.
    EXPECT_TRUE(calculated->AsType_Pole2()->IsEqualTo(*pole));
    // Converting between facets gives null when the object does not have the wanted one.
    EXPECT_FALSE(provider->AsType_CompProperties()->AsType_CompDataProviderObject())
        << "an import is no calculated object";
}

// Builds one list entry from a single spelling: VX_MEMBER(TFileExtension, bmp) becomes {
// TFileExtension_bmp, "bmp" }. A member that is renamed or dropped in the enumeration stops this
// from compiling; the text serves to name the entry in a failure message.
#define VX_MEMBER(Enum, Name)                                                                                \
    { Enum##_##Name, #Name }

// The position of an entry in its list is the ordinal it must have, so the order of the lines is
// part of the test. An entry inserted in the middle shifts the expected ordinal of all that
// follow.
TEST(MorvexPropertyEnumerations, MembersHaveThePublishedNamesAndOrdinals) {
    const std::vector<std::pair<TFileExtension, std::string>> extensions = {
        VX_MEMBER(TFileExtension, any),
        VX_MEMBER(TFileExtension, bmp),
        VX_MEMBER(TFileExtension, png),
        VX_MEMBER(TFileExtension, jpg),
        VX_MEMBER(TFileExtension, jpeg),
        VX_MEMBER(TFileExtension, gif),
        VX_MEMBER(TFileExtension, ecw),
        VX_MEMBER(TFileExtension, tfw),
        VX_MEMBER(TFileExtension, eck),
        VX_MEMBER(TFileExtension, hlg),
        VX_MEMBER(TFileExtension, vxpm),
        VX_MEMBER(TFileExtension, res),
        VX_MEMBER(TFileExtension, slp),
        VX_MEMBER(TFileExtension, txt),
        VX_MEMBER(TFileExtension, xml),
        VX_MEMBER(TFileExtension, xlf),
        VX_MEMBER(TFileExtension, maproject),
        VX_MEMBER(TFileExtension, caranimation),
        VX_MEMBER(TFileExtension, trainanimation),
        VX_MEMBER(TFileExtension, profile),
        VX_MEMBER(TFileExtension, ani),
        VX_MEMBER(TFileExtension, anitxt),
        VX_MEMBER(TFileExtension, report),
        VX_MEMBER(TFileExtension, docx),
        VX_MEMBER(TFileExtension, exe),
        VX_MEMBER(TFileExtension, shp),
        VX_MEMBER(TFileExtension, csv),
        VX_MEMBER(TFileExtension, bimdb),
        VX_MEMBER(TFileExtension, gml),
        VX_MEMBER(TFileExtension, po),
        VX_MEMBER(TFileExtension, bfx),
        VX_MEMBER(TFileExtension, achse040),
        VX_MEMBER(TFileExtension, achseS40),
        VX_MEMBER(TFileExtension, achseTRA),
        VX_MEMBER(TFileExtension, gradiente021),
        VX_MEMBER(TFileExtension, gradienteCRD),
        VX_MEMBER(TFileExtension, gradienteGRD),
        VX_MEMBER(TFileExtension, gradienteGRA),
        VX_MEMBER(TFileExtension, terrainREB_d45),
        VX_MEMBER(TFileExtension, terrainREB_d58),
        VX_MEMBER(TFileExtension, skt),
        VX_MEMBER(TFileExtension, xyz),
        VX_MEMBER(TFileExtension, pol),
        VX_MEMBER(TFileExtension, dgm),
        VX_MEMBER(TFileExtension, obj),
        VX_MEMBER(TFileExtension, osm),
        VX_MEMBER(TFileExtension, pdf),
        VX_MEMBER(TFileExtension, ifc),
        VX_MEMBER(TFileExtension, mtl),
        VX_MEMBER(TFileExtension, xyht),
        VX_MEMBER(TFileExtension, vxm),
        VX_MEMBER(TFileExtension, vxb),
        VX_MEMBER(TFileExtension, e57),
        VX_MEMBER(TFileExtension, las),
        VX_MEMBER(TFileExtension, laz),
        VX_MEMBER(TFileExtension, mdb),
        VX_MEMBER(TFileExtension, tmx),
        VX_MEMBER(TFileExtension, landxml),
        VX_MEMBER(TFileExtension, planpro),
        VX_MEMBER(TFileExtension, gh263),
        VX_MEMBER(TFileExtension, slc),
        VX_MEMBER(TFileExtension, xlsx),
        VX_MEMBER(TFileExtension, xls)};
    // Filters are numbered independently of the extensions, even where the names agree: bmp is 1
    // among the extensions and 2 here, because IMAGE comes before it. A value of one enumeration
    // cannot stand in for the other.
    const std::vector<std::pair<TFileExtensionFilter, std::string>> filters = {
        VX_MEMBER(TFileExtensionFilter, any),
        VX_MEMBER(TFileExtensionFilter, IMAGE),
        VX_MEMBER(TFileExtensionFilter, bmp),
        VX_MEMBER(TFileExtensionFilter, png),
        VX_MEMBER(TFileExtensionFilter, jpeg),
        VX_MEMBER(TFileExtensionFilter, gif),
        VX_MEMBER(TFileExtensionFilter, ecw),
        VX_MEMBER(TFileExtensionFilter, GEOREF),
        VX_MEMBER(TFileExtensionFilter, txt),
        VX_MEMBER(TFileExtensionFilter, csv),
        VX_MEMBER(TFileExtensionFilter, hlg),
        VX_MEMBER(TFileExtensionFilter, xml),
        VX_MEMBER(TFileExtensionFilter, slp),
        VX_MEMBER(TFileExtensionFilter, xlf),
        VX_MEMBER(TFileExtensionFilter, vxpm),
        VX_MEMBER(TFileExtensionFilter, res),
        VX_MEMBER(TFileExtensionFilter, MAProject),
        VX_MEMBER(TFileExtensionFilter, TrainAnimation),
        VX_MEMBER(TFileExtensionFilter, CarAnimation),
        VX_MEMBER(TFileExtensionFilter, VissimAnimation),
        VX_MEMBER(TFileExtensionFilter, ReporterProject),
        VX_MEMBER(TFileExtensionFilter, SignalBFX),
        VX_MEMBER(TFileExtensionFilter, ProfileEditor),
        VX_MEMBER(TFileExtensionFilter, Word2007),
        VX_MEMBER(TFileExtensionFilter, exe),
        VX_MEMBER(TFileExtensionFilter, shp),
        VX_MEMBER(TFileExtensionFilter, bimdb),
        VX_MEMBER(TFileExtensionFilter, buildings),
        VX_MEMBER(TFileExtensionFilter, po),
        VX_MEMBER(TFileExtensionFilter, bfx),
        VX_MEMBER(TFileExtensionFilter, achseFiles),
        VX_MEMBER(TFileExtensionFilter, achse_tra),
        VX_MEMBER(TFileExtensionFilter, achse_d40),
        VX_MEMBER(TFileExtensionFilter, gradienteFiles),
        VX_MEMBER(TFileExtensionFilter, gradiente_gra),
        VX_MEMBER(TFileExtensionFilter, gradiente_d21),
        VX_MEMBER(TFileExtensionFilter, terrainFiles),
        VX_MEMBER(TFileExtensionFilter, skt),
        VX_MEMBER(TFileExtensionFilter, gml),
        VX_MEMBER(TFileExtensionFilter, xyz),
        VX_MEMBER(TFileExtensionFilter, pol),
        VX_MEMBER(TFileExtensionFilter, dgm),
        VX_MEMBER(TFileExtensionFilter, srtm),
        VX_MEMBER(TFileExtensionFilter, obj),
        VX_MEMBER(TFileExtensionFilter, osm),
        VX_MEMBER(TFileExtensionFilter, pdf),
        VX_MEMBER(TFileExtensionFilter, ifc),
        VX_MEMBER(TFileExtensionFilter, mtl),
        VX_MEMBER(TFileExtensionFilter, xyht),
        VX_MEMBER(TFileExtensionFilter, e57_cloud),
        VX_MEMBER(TFileExtensionFilter, las_cloud),
        VX_MEMBER(TFileExtensionFilter, laz_cloud),
        VX_MEMBER(TFileExtensionFilter, laslaz_cloud),
        VX_MEMBER(TFileExtensionFilter, pointClouds),
        VX_MEMBER(TFileExtensionFilter, vxm),
        VX_MEMBER(TFileExtensionFilter, vxb),
        VX_MEMBER(TFileExtensionFilter, mdb),
        VX_MEMBER(TFileExtensionFilter, landxml),
        VX_MEMBER(TFileExtensionFilter, planpro),
        VX_MEMBER(TFileExtensionFilter, tmx),
        VX_MEMBER(TFileExtensionFilter, gh263),
        VX_MEMBER(TFileExtensionFilter, slc),
        VX_MEMBER(TFileExtensionFilter, energyDataFiles),
        VX_MEMBER(TFileExtensionFilter, xlsx),
        VX_MEMBER(TFileExtensionFilter, POINTFILES)};
    // Read row by row from left to right: T_Bool is 0, T_Enum 1, T_UInt8 2. T_INVALID is an
    // ordinary last member with ordinal 22.
    const std::vector<std::pair<TValueTypeEnum, std::string>> types = {
        VX_MEMBER(TValueTypeEnum, T_Bool),     VX_MEMBER(TValueTypeEnum, T_Enum),
        VX_MEMBER(TValueTypeEnum, T_UInt8),    VX_MEMBER(TValueTypeEnum, T_UInt16),
        VX_MEMBER(TValueTypeEnum, T_UInt32),   VX_MEMBER(TValueTypeEnum, T_UInt64),
        VX_MEMBER(TValueTypeEnum, T_Int8),     VX_MEMBER(TValueTypeEnum, T_Int16),
        VX_MEMBER(TValueTypeEnum, T_Int32),    VX_MEMBER(TValueTypeEnum, T_Int64),
        VX_MEMBER(TValueTypeEnum, T_Float32),  VX_MEMBER(TValueTypeEnum, T_Float64),
        VX_MEMBER(TValueTypeEnum, T_PointD2),  VX_MEMBER(TValueTypeEnum, T_PointD3),
        VX_MEMBER(TValueTypeEnum, T_VectorD2), VX_MEMBER(TValueTypeEnum, T_VectorD3),
        VX_MEMBER(TValueTypeEnum, T_Color4),   VX_MEMBER(TValueTypeEnum, T_String),
        VX_MEMBER(TValueTypeEnum, T_UString),  VX_MEMBER(TValueTypeEnum, T_Location),
        VX_MEMBER(TValueTypeEnum, T_Guid),     VX_MEMBER(TValueTypeEnum, T_CalendarTime),
        VX_MEMBER(TValueTypeEnum, T_INVALID)};
    const std::vector<std::pair<TPropertiesChanged_Operation, std::string>> operations = {
        VX_MEMBER(TPropertiesChanged_Operation, Added), VX_MEMBER(TPropertiesChanged_Operation, Removed),
        VX_MEMBER(TPropertiesChanged_Operation, Changed)};
    // Takes any of the lists, whose element types differ, hence the generic parameter. The count
    // catches an entry missing at the end, which the loop alone would not notice. The checks are
    // not fatal, so one run shows every member that is out of place.
    auto inOrder = [](const auto& Amembers, uint32_t Acount) {
        EXPECT_EQ(Amembers.size(), Acount);
        for (size_t i = 0; i < Amembers.size(); ++i)
            EXPECT_EQ(static_cast<size_t>(Amembers[i].first), i) << Amembers[i].second;
    };
    inOrder(extensions, 63);
    inOrder(filters, 65);
    inOrder(types, 23);
    inOrder(operations, 3);
    // The NUM constant is the number of members and so one past the last ordinal: the filters run
    // from 0 to 64. The listing test uses 65 as a filter that does not exist.
    EXPECT_EQ(TFileExtensionFilter_NUM, 65u);
    EXPECT_EQ(TFileExtension_NUM, 63u);
    EXPECT_EQ(TPredefinedComponentType_CompSurfaceObject, 1u);
}

TEST(MorvexPropertyEnumerations, ListingByFilterFindsExactlyTheMatchingFiles) {
    test::TTempDir dir;
    // Some names are there to be matched in spite of their form and some to be left out. "a.BMP"
    // and "n.LAZ" must be found regardless of case. "l.db" and "_bim.db" must not count as bimdb
    // files, which need a name in front of "_bim.db". "arch.las.zip" is judged by its last
    // extension, and "noext" has none; both appear only under the filter any.
    const std::vector<std::string> names = {
        "a.BMP", "b.png", "c.jpeg", "d.tfw", "e.txt",  "f.csv", "g.xml",   "h.shp", "k_bim.db",
        "l.db",  "m.las", "n.LAZ",  "o.e57", "p.xyz",  "q.gml", "r.bfx",   "s.040", "t.tra",
        "u.gra", "v.021", "w.reb",  "x.hgt", "y.xlsx", "z.xls", "_bim.db", "noext", "arch.las.zip"};
    // The stream is a temporary that closes at the end of its statement, so each file is complete
    // on disk before the listing starts.
    for (const std::string& name : names)
        std::ofstream(dir.file(name)) << "x";
    struct TCase {
        TFileExtensionFilter filter;
        std::vector<std::string> expected;
    };
    // Groups may overlap: "p.xyz" belongs to pointClouds and to POINTFILES, "f.csv" to
    // energyDataFiles and to POINTFILES. The last case passes the value one past the end and
    // expects an empty list, not all files.
    const std::vector<TCase> cases = {
        {TFileExtensionFilter_any, names},
        {TFileExtensionFilter_IMAGE, {"a.BMP", "b.png", "c.jpeg"}},
        {TFileExtensionFilter_jpeg, {"c.jpeg"}},
        {TFileExtensionFilter_GEOREF, {"d.tfw"}},
        {TFileExtensionFilter_bimdb, {"k_bim.db"}},
        {TFileExtensionFilter_buildings, {"q.gml", "r.bfx"}},
        {TFileExtensionFilter_achseFiles, {"s.040", "t.tra"}},
        {TFileExtensionFilter_gradienteFiles, {"u.gra", "v.021"}},
        {TFileExtensionFilter_terrainFiles, {"w.reb"}},
        {TFileExtensionFilter_srtm, {"x.hgt"}},
        {TFileExtensionFilter_laslaz_cloud, {"m.las", "n.LAZ"}},
        {TFileExtensionFilter_pointClouds, {"m.las", "n.LAZ", "o.e57", "p.xyz"}},
        {TFileExtensionFilter_energyDataFiles, {"f.csv", "y.xlsx", "z.xls"}},
        {TFileExtensionFilter_POINTFILES, {"e.txt", "f.csv", "p.xyz"}},
        {static_cast<TFileExtensionFilter>(65), {}},
    };
    TLocation folder(dir.path() + "/");
    for (const TCase& c : cases) {
        // Adds the filter's ordinal to failure messages, since the loop runs the same checks for
        // each case; the ordinal is the position in the filter list of the test above.
        SCOPED_TRACE(static_cast<int>(c.filter));
        std::unique_ptr<TArray_Location> list;
        TLocationUtil::ListFiles(list, &folder, c.filter);
        // A filter without matches, including the one that does not exist, must still give a list.
        // Being fatal, this check ends the test and skips the remaining cases.
        ASSERT_TRUE(list);
        std::vector<std::string> found;
        for (int32_t i = 0; i < list->Size(); ++i)
            found.push_back(list->GetAt(i)->GetFileName());
        // A copy, because the cases are const and sorting needs a list that can be changed. Both
        // sides are sorted so that the test does not depend on the order in which files are
        // listed.
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        // Comparing the complete lists catches a missing file, an extra one and one listed twice.
        EXPECT_EQ(found, expected);
    }
}

} // namespace
} // namespace vx
