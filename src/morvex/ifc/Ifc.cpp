// IFC properties and property sets: plain engine objects whose name, type and value sit in
// the attribute bag and whose sub-properties form their child list.

#include "morvex/Values.h"
#include "morvex/catalogue/ifc_services.h"
#include "morvex/catalogue/ifc_tags.h"

namespace vx::morvex {

namespace {

// The property types as the catalogue numbers them.
enum TPropertyType : int64_t {
    PROPERTY_BOOL,
    PROPERTY_INT32,
    PROPERTY_FLOAT64,
    PROPERTY_USTRING,
    PROPERTY_COMPLEX
};

// A new property named Aname of type Atype; Aset stores its value.
template <class Set>
MvxRef newProperty(MvxRef Aname, TPropertyType Atype, const Set& Aset) {
    const MvxRef ref = makeObject(MVX_CLASS_TIfcProperty);
    if (auto property = genericOf(ref)) {
        property->setRef("Name", Aname);
        property->setInt("ValueType", Atype, false);
        Aset(*property);
    }
    return ref;
}

} // namespace

MvxRef ifcPropertyBool(MvxRef Aname, int32_t Avalue) {
    return newProperty(Aname, PROPERTY_BOOL,
                       [&](TMvxGenericObject& Ap) { Ap.setInt("Bool", Avalue != 0, false); });
}

MvxRef ifcPropertyInt32(MvxRef Aname, int32_t Avalue) {
    return newProperty(Aname, PROPERTY_INT32,
                       [&](TMvxGenericObject& Ap) { Ap.setInt("Int32", Avalue, false); });
}

MvxRef ifcPropertyFloat64(MvxRef Aname, double Avalue) {
    return newProperty(Aname, PROPERTY_FLOAT64,
                       [&](TMvxGenericObject& Ap) { Ap.setDouble("Float64", Avalue); });
}

MvxRef ifcPropertyUString(MvxRef Aname, MvxRef Avalue) {
    return newProperty(Aname, PROPERTY_USTRING, [&](TMvxGenericObject& Ap) { Ap.setRef("UString", Avalue); });
}

MvxRef ifcPropertyComplex(MvxRef Aname, int32_t) {
    return newProperty(Aname, PROPERTY_COMPLEX, [](TMvxGenericObject&) {});
}

MvxRef ifcPropertySetGet(MvxRef Aid, MvxRef Aname) {
    const MvxRef ref = makeObject(MVX_CLASS_TIfcPropertySet);
    if (auto set = genericOf(ref)) {
        set->setRef("ID", Aid);
        set->setRef("Name", Aname);
    }
    return ref;
}

} // namespace vx::morvex
