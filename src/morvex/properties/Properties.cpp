// Declared properties: look-ups in the catalogue's tables, definition objects, and writes
// that raise the change events. Definitions are not kept by the library: a look-up finds the
// live one by its instance GUID, or makes a new one when the last reference has gone.

#include "morvex/properties/Properties.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "morvex/Arrays.h"
#include "morvex/Values.h"
#include "morvex/catalogue/properties_services.h"
#include "morvex/catalogue/properties_tags.h"
#include "morvex/morvex.h"

namespace vx::morvex {

namespace {

// These values go into "Operation" of the change event's argument.
constexpr int32_t OPERATION_ADDED = 0;
constexpr int32_t OPERATION_REMOVED = 1;
constexpr int32_t OPERATION_CHANGED = 2;

template <class V>
bool samePlain(int64_t Aa, int64_t Ab) {
    // If either value cannot be had, the two count as different, so the write goes ahead and
    // raises its event.
    auto a = valueOf<V>(Aa);
    auto b = valueOf<V>(Ab);
    if (!a || !b)
        return false;
    // Strings are compared by content, because their objects hold pointers and sizes that memcmp
    // would compare instead. The other values are compared bit by bit, so 0.0 and -0.0 differ here
    // while equal NaN patterns match.
    if constexpr (std::is_same_v<decltype(a->value), std::u16string> ||
                  std::is_same_v<decltype(a->value), std::string>)
        return a->value == b->value;
    else
        return std::memcmp(&a->value, &b->value, sizeof(a->value)) == 0;
}

// Two references hold the same value: the same object, or value handles of equal content.
bool sameValue(int64_t Aa, int64_t Ab) {
    // Also covers two null references, so clearing an empty property changes nothing.
    if (Aa == Ab)
        return true;
    if (Aa == 0 || Ab == 0 || mvx_ClassOf(Aa) != mvx_ClassOf(Ab))
        return false;
    switch (mvx_ClassOf(Aa)) {
    case MVX_CLASS_TEXT16:
        return samePlain<TMvxText16>(Aa, Ab);
    case MVX_CLASS_TEXT8:
        return samePlain<TMvxText8>(Aa, Ab);
    case MVX_CLASS_GUID:
        return samePlain<TMvxGuid>(Aa, Ab);
    case MVX_CLASS_POINT2:
        return samePlain<TMvxPoint2>(Aa, Ab);
    case MVX_CLASS_POINT3:
        return samePlain<TMvxPoint3>(Aa, Ab);
    case MVX_CLASS_VECTOR2:
        return samePlain<TMvxVector2>(Aa, Ab);
    case MVX_CLASS_VECTOR3:
        return samePlain<TMvxVector3>(Aa, Ab);
    case MVX_CLASS_DATETIME:
        return samePlain<TMvxDateTime>(Aa, Ab);
    // Objects of other classes are the same only by reference, which the first test has already
    // settled.
    default:
        return false;
    }
}

// Called after the new value is stored, so handlers that read the owner find it there.
void propertiesChanged(const TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, int32_t Aoperation) {
    // Each handler gets an argument of its own, given back after its call.
    Aowner.raise("PropertiesChanged", [&] {
        const int64_t arg = makeObject(MVX_CLASS_TPropertiesChangedArg);
        auto change = genericOf(arg);
        change->setInt("Operation", Aoperation, false);
        change->adoptRef("Definition", definitionOf(Aowner.classTag(), Ainfo));
        return arg;
    });
}

struct TDefinitions {
    // Guards made.
    std::mutex lock;
    // Keyed by class tag and property name, so that equal names in two classes get separate
    // definitions. Only the GUID is kept, which does not hold the definition alive.
    std::map<std::pair<int32_t, std::string>, TGUID> made;
};

TDefinitions& definitions() {
    static TDefinitions registry;
    return registry;
}

} // namespace

// Tells which kind of storage a property uses. Booleans, enums and integers of each width share
// the Int slot; a kind not listed falls to Ref, so a new numeric kind has to be added here.
TPropertySlot slotOf(int32_t Akind) {
    switch (Akind) {
    case PROPERTY_FLOAT32:
    case PROPERTY_FLOAT64:
        return TPropertySlot::Double;
    case PROPERTY_BOOL:
    case PROPERTY_ENUM:
    case PROPERTY_UINT8:
    case PROPERTY_UINT16:
    case PROPERTY_UINT32:
    case PROPERTY_UINT64:
    case PROPERTY_INT8:
    case PROPERTY_INT16:
    case PROPERTY_INT32:
    case PROPERTY_INT64:
        return TPropertySlot::Int;
    default:
        return TPropertySlot::Ref;
    }
}

// Walks the class's table up to the entry without a name that ends it. An unknown class or a class
// without properties gives null.
const TPropertyInfo* propertyNamed(int32_t AclassTag, const std::string& Aname) {
    const TClassInfo* info = classInfo(AclassTag);
    for (const TPropertyInfo* p = info ? info->properties : nullptr; p && p->name; ++p)
        if (Aname == p->name)
            return p;
    return nullptr;
}

const TPropertyInfo* propertyNumbered(int32_t AclassTag, uint32_t Apredefined) {
    const TClassInfo* info = classInfo(AclassTag);
    // Number 0 is never matched, so entries that carry 0 cannot be found this way.
    for (const TPropertyInfo* p = info ? info->properties : nullptr; p && p->name; ++p)
        if (Apredefined != 0 && static_cast<uint32_t>(p->predefined) == Apredefined)
            return p;
    return nullptr;
}

int64_t definitionOf(int32_t AclassTag, const TPropertyInfo& Ainfo) {
    TDefinitions& registry = definitions();
    // Held over look-up and making, so that two threads asking for the same property do not make
    // two definitions.
    std::lock_guard guard(registry.lock);
    const auto key = std::make_pair(AclassTag, std::string(Ainfo.name));
    // Each step may fail: no entry yet, the object gone, or no reference to be had from it. All of
    // them lead to a new definition below, whose GUID replaces the old entry.
    if (const auto found = registry.made.find(key); found != registry.made.end())
        if (auto live = findByInstance(found->second))
            if (const int64_t ref = shareOrCopy(live->ref()))
                return ref;
    const int64_t ref = makeObject(MVX_CLASS_TPropertyDefinitionBase);
    auto definition = genericOf(ref);
    definition->setInt("Class", AclassTag, false);
    definition->adoptRef("Property", newText16(Ainfo.name));
    registry.made[key] = definition->instanceGuid();
    return ref;
}

// Numbers count as set once the attribute exists, even with value 0; references only when they are
// not null. The reference got from getRef is given back at once, as only its being zero matters.
bool propertyIsSet(const TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo) {
    if (slotOf(Ainfo.kind) != TPropertySlot::Ref)
        return Aowner.hasAttribute(Ainfo.name);
    const int64_t ref = Aowner.getRef(Ainfo.name);
    mvx_Release(ref);
    return ref != 0;
}

void writePropertyInt(TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, int64_t Avalue) {
    const bool existed = Aowner.hasAttribute(Ainfo.name);
    // existed keeps a first write of 0 from being taken for no change. On an absent property,
    // writing 0 raises added, 0 again raises nothing, and 5 then raises changed.
    if (Ainfo.readonly || (existed && Aowner.getInt(Ainfo.name) == Avalue))
        return;
    Aowner.setInt(Ainfo.name, Avalue);
    propertiesChanged(Aowner, Ainfo, existed ? OPERATION_CHANGED : OPERATION_ADDED);
}

void writePropertyDouble(TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, double Avalue) {
    const bool existed = Aowner.hasAttribute(Ainfo.name);
    // Compared as numbers: -0.0 over 0.0 is no change, while NaN over NaN is one, since NaN does
    // not equal itself.
    if (Ainfo.readonly || (existed && Aowner.getDouble(Ainfo.name) == Avalue))
        return;
    Aowner.setDouble(Ainfo.name, Avalue);
    propertiesChanged(Aowner, Ainfo, existed ? OPERATION_CHANGED : OPERATION_ADDED);
}

void writePropertyRef(TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, int64_t Aref) {
    if (Ainfo.readonly)
        return;
    const int64_t held = Aowner.getRef(Ainfo.name);
    const bool same = sameValue(held, Aref);
    // After this held is only compared with 0 and no longer used as a reference.
    mvx_Release(held);
    if (same)
        return;
    Aowner.setRef(Ainfo.name, Aref);
    // Both being 0 was ruled out above. From 0 to an object is added, from an object to 0 removed,
    // from one object to another changed.
    propertiesChanged(Aowner, Ainfo,
                      held == 0   ? OPERATION_ADDED
                      : Aref == 0 ? OPERATION_REMOVED
                                  : OPERATION_CHANGED);
}

bool isToken(const TPropertyInfo& Ainfo, int32_t Atoken) {
    for (int32_t i = 0; i < Ainfo.tokenCount; ++i)
        if (Ainfo.tokens[i] == Atoken)
            return true;
    return false;
}

// The caller gets a new list in table order and has to release it.
int64_t tokenList(const TPropertyInfo& Ainfo) {
    const int64_t list = mvx_ArrayInt32_Create();
    for (int32_t i = 0; i < Ainfo.tokenCount; ++i)
        mvx_ArrayInt32_Add(list, Ainfo.tokens[i]);
    return list;
}

} // namespace vx::morvex
