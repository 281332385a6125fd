#pragma once

// The generic engine object: what every catalogue class answers unless a service of its own
// replaces a method. It carries a class tag with the facets the catalogue gives that class,
// an instance GUID (its identity), a bag of typed attributes behind Get/Set pairs, named
// child lists behind GetNum/GetAt/Add, and the callbacks attached to its events.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvex/HandleTable.h"
#include "platform/Guid.h"

namespace vx::morvex {

class TMvxGenericObject;

// A property a catalogue class declares: its name (the attribute that holds its value), its
// kind (morvex/properties/Properties.h), group, whether it is read-only, its predefined
// number (0: none) and the tokens of its choices.
struct TPropertyInfo {
    const char* name;
    int32_t kind;
    const char* group;
    bool readonly;
    int32_t predefined;
    const int32_t* tokens;
    int32_t tokenCount;
};

// What the catalogue says about a class: its name and tag, the classes it can act as
// (0-ended), how a new one is made: by a module of its own (colours, locations, arrays),
// as the object a service needs, or (both null) as a plain generic object; and the
// properties it declares (ended by one without a name; null for none).
struct TClassInfo {
    const char* name;
    int32_t tag;
    const int32_t* facets;
    int64_t (*makeModule)();
    std::shared_ptr<TMvxGenericObject> (*makeService)();
    const TPropertyInfo* properties;
};
// Null for tags that are no catalogue class.
const TClassInfo* classInfo(int32_t AclassTag);
// Adds catalogue classes; the infos must live as long as the program. Each generated family
// registers its classes; the program's own families are registered on first use.
void registerClasses(const TClassInfo* Ainfos, size_t Acount);
// Registers the program's catalogue families (generated).
void registerCatalogueClasses();

class TMvxGenericObject : public TMvxObject {
public:
    explicit TMvxGenericObject(int32_t AclassTag);
    ~TMvxGenericObject() override;
    bool hasFacet(int32_t AclassTag) const override;
    const TGUID& instanceGuid() const { return m_instance; }

    // Attributes. Stored references are the object's own; a read gives a new counted
    // reference (objects) or a copy (value handles). Unset attributes read as 0.
    int64_t getInt(const std::string& Akey) const;
    double getDouble(const std::string& Akey) const;
    int64_t getRef(const std::string& Akey) const;
    // Whether the attribute was ever set (also to 0).
    bool hasAttribute(const std::string& Akey) const;
    // Raises PropertyChanged unless Anotify is false (the library's own bookkeeping).
    void setInt(const std::string& Akey, int64_t Avalue, bool Anotify = true);
    void setDouble(const std::string& Akey, double Avalue);
    // Keeps a copy of a value handle, or a reference of its own to an object (0 clears).
    void setRef(const std::string& Akey, int64_t Aref);
    // Keeps Aref, a counted reference the caller hands over.
    void adoptRef(const std::string& Akey, int64_t Aref);

    // Child lists, counted from 0.
    int32_t childCount(const std::string& Akey) const;
    int64_t childAt(const std::string& Akey, int32_t Aindex) const;
    void addChild(const std::string& Akey, int64_t Aref);
    void adoptChild(const std::string& Akey, int64_t Aref);
    // Keeps Aref, a counted reference the caller hands over, at place Aindex of list Akey
    // (0 to its size); false, keeping nothing, for any other place.
    bool adoptChildAt(const std::string& Akey, int32_t Aindex, int64_t Aref);
    // Takes the children for which Adrop is true out of list Akey and gives them back.
    template <class Drop>
    void dropChildren(const std::string& Akey, Drop&& Adrop) {
        std::vector<int64_t> gone;
        {
            std::lock_guard guard(m_lock);
            std::erase_if(m_children[Akey],
                          [&](int64_t Aref) { return Adrop(Aref) && (gone.push_back(Aref), true); });
        }
        for (int64_t ref : gone)
            THandleTable::instance().release(ref);
    }
    // A copy of child list Akey, without counted references.
    std::vector<int64_t> children(const std::string& Akey) const {
        std::lock_guard guard(m_lock);
        auto it = m_children.find(Akey);
        return it == m_children.end() ? std::vector<int64_t>{} : it->second;
    }

    // Event callbacks by event kind name; a callback registered for another kind number is
    // refused.
    void addHandler(const std::string& Akind, int32_t AkindNumber, int64_t Acallback);
    void removeHandler(const std::string& Akind, int64_t Acallback);
    // Calls each callback of Akind; Amake gives each call its own argument (0 for none), or
    // its own pair or triple of arguments for the kinds that carry two or three.
    template <class Make>
    void raise(const std::string& Akind, Make&& Amake) const {
        for (int64_t callback : handlers(Akind)) {
            if constexpr (std::is_same_v<decltype(Amake()), std::pair<int64_t, int64_t>>) {
                const auto [first, second] = Amake();
                invokeCallback(callback, first, second);
            } else if constexpr (std::is_same_v<decltype(Amake()), std::tuple<int64_t, int64_t, int64_t>>) {
                const auto [first, second, third] = Amake();
                invokeCallback(callback, first, second, third);
            } else {
                invokeCallback(callback, Amake(), 0);
            }
        }
    }
    // Calls each callback of a kind of two plain arguments (a count, memory the caller owns
    // for the call): they are no references, so nothing is given back afterwards.
    void raisePlain(const std::string& Akind, int64_t Afirst, int64_t Asecond) const;
    bool hasHandlers(const std::string& Akind) const;

private:
    struct TAttr {
        int64_t i = 0;
        double d = 0;
        int64_t ref = 0;
    };
    std::vector<int64_t> handlers(const std::string& Akind) const;
    static void invokeCallback(int64_t Acallback, int64_t Aargument, int64_t Asecond, int64_t Athird = 0);
    void propertyChanged(const std::string& Akey);

    mutable std::mutex m_lock;
    TGUID m_instance;
    std::map<std::string, TAttr> m_attrs;
    std::map<std::string, std::vector<int64_t>> m_children;
    std::map<std::string, std::vector<int64_t>> m_handlers;
};

// The generic object behind Aref, null when Aref names none.
std::shared_ptr<TMvxGenericObject> genericOf(int64_t Aref);
// The live object made by makeObject with this instance GUID, null when none.
std::shared_ptr<TMvxGenericObject> findByInstance(const TGUID& Ainstance);
// A new counted reference to Aref's object, or a copy when Aref is a value handle.
int64_t shareOrCopy(int64_t Aref);

// The calls the generated dispatch makes.
int64_t makeObject(int32_t AclassTag);
int64_t getAttrInt(int64_t Aself, const char* Akey);
double getAttrDouble(int64_t Aself, const char* Akey);
int64_t getAttrRef(int64_t Aself, const char* Akey);
// 1 when the object holds a value or object under Akey, else 0 (the Has… of a Get… pair).
int32_t hasAttrRef(int64_t Aself, const char* Akey);
// Puts the attribute into an out-slot (releasing what was there); an unset attribute leaves
// the slot alone and gives 0.
int32_t tryGetAttrInto(int64_t Aself, const char* Akey, int64_t* Aslot);
void setAttrInt(int64_t Aself, const char* Akey, int64_t Avalue);
void setAttrDouble(int64_t Aself, const char* Akey, double Avalue);
void setAttrRef(int64_t Aself, const char* Akey, int64_t Aref);
int32_t childCount(int64_t Aself, const char* Akey);
int64_t childAt(int64_t Aself, const char* Akey, int32_t Aindex);
void addChild(int64_t Aself, const char* Akey, int64_t Aref);
int64_t objectIdOf(int64_t Aself);
int64_t instanceGuidOf(int64_t Aself);
void addHandler(int64_t Aself, const char* Akind, int32_t AkindNumber, int64_t Acallback);
void removeHandler(int64_t Aself, const char* Akind, int32_t AkindNumber, int64_t Acallback);

} // namespace vx::morvex
