/*
 * Keeps the library's generic objects and answers flat calls on them by handle. makeObject looks a
 * tag up in the class table, builds the object, notes it by instance GUID and puts it in the
 * handle table; later calls come back through genericOf, which turns the handle into the object.
 * Attributes, child lists and handlers hold counted references, taken by shareOrCopy or handed
 * over by an adopt call, and given back when replaced, removed or when the object dies. Changes
 * are made under the object's lock, while callbacks run after it is dropped.
 */
#include "morvex/generic/GenericObject.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "morvex/Values.h"
#include "morvex/catalogue/object_model_tags.h"

namespace vx::morvex {

namespace {

// A registered pair of program functions for one event kind.
class TMvxEventCallback : public TMvxObject {
public:
    TMvxEventCallback(int32_t Akind, MvxEventInvoke Ainvoke, MvxCallbackRelease Arelease)
        : TMvxObject(MVX_CLASS_EVENT_CALLBACK), m_kind(Akind), m_invoke(Ainvoke), m_release(Arelease) {}
    // A kind whose events carry two arguments.
    TMvxEventCallback(int32_t Akind, MvxEventInvoke2 Ainvoke, MvxCallbackRelease Arelease)
        : TMvxObject(MVX_CLASS_EVENT_CALLBACK), m_kind(Akind), m_invokeTwo(Ainvoke), m_release(Arelease) {}
    // A kind whose events carry three arguments.
    TMvxEventCallback(int32_t Akind, MvxEventInvoke3 Ainvoke, MvxCallbackRelease Arelease)
        : TMvxObject(MVX_CLASS_EVENT_CALLBACK), m_kind(Akind), m_invokeThree(Ainvoke), m_release(Arelease) {}
    // Runs when the last owner lets go. Handler lists hold references of their own, so the program
    // hears of the release only after the callback has left them too.
    ~TMvxEventCallback() override {
        if (m_release)
            m_release(ref());
    }
    int32_t kind() const { return m_kind; }
    // The arguments are the program's from here on: a callback without its function gives
    // them back itself. Only kinds of two or three arguments have a second one, only kinds of
    // three a third.
    void invoke(int64_t Aargument, int64_t Asecond, int64_t Athird = 0) const {
        // The widest function is tried first, and each argument the function at hand cannot take
        // is released. With a one-argument function, invoke(a, b, c) releases c, passes a on, then
        // releases b.
        if (m_invokeThree) {
            m_invokeThree(ref(), Aargument, Asecond, Athird);
            return;
        }
        mvx_Release(Athird);
        if (m_invokeTwo) {
            m_invokeTwo(ref(), Aargument, Asecond);
            return;
        }
        if (m_invoke)
            m_invoke(ref(), Aargument);
        else
            mvx_Release(Aargument);
        mvx_Release(Asecond);
    }

private:
    int32_t m_kind;
    // Each constructor fills one of these three at most; the others stay null, and invoke chooses
    // by that.
    MvxEventInvoke m_invoke = nullptr;
    MvxEventInvoke2 m_invokeTwo = nullptr;
    MvxEventInvoke3 m_invokeThree = nullptr;
    MvxCallbackRelease m_release;
};

// Relies on the value classes having consecutive tags from TEXT16 to VERTEX. A new value class
// inside this range also needs a case in copyValue, otherwise shareOrCopy gives 0 for it.
bool isValueHandle(int32_t AclassTag) {
    return AclassTag >= MVX_CLASS_TEXT16 && AclassTag <= MVX_CLASS_VERTEX;
}

// Makes a separate handle with the same content, which the caller owns. Since setRef and getRef
// both go through here, changing a text or box after storing or reading it does not alter the
// stored one.
int64_t copyValue(int64_t Aref) {
    switch (mvx_ClassOf(Aref)) {
    case MVX_CLASS_TEXT16:
        return mvx_Text16_Create(mvx_Text16_Chars(Aref));
    case MVX_CLASS_TEXT8:
        return mvx_Text8_Create(mvx_Text8_Chars(Aref));
    case MVX_CLASS_GUID: {
        TGUID guid = GUID_NULL;
        mvx_Guid_Read(Aref, &guid);
        return mvx_Guid_Create(&guid);
    }
    case MVX_CLASS_POINT2:
        return mvx_Point2_Create(mvx_Point2_Read(Aref)->x, mvx_Point2_Read(Aref)->y);
    case MVX_CLASS_VECTOR2:
        return mvx_Vector2_Create(mvx_Vector2_Read(Aref)->x, mvx_Vector2_Read(Aref)->y);
    case MVX_CLASS_POINT3: {
        const MvxPoint3* p = mvx_Point3_Read(Aref);
        return mvx_Point3_Create(p->x, p->y, p->z);
    }
    case MVX_CLASS_VECTOR3: {
        const MvxPoint3* p = mvx_Vector3_Read(Aref);
        return mvx_Vector3_Create(p->x, p->y, p->z);
    }
    case MVX_CLASS_BOX2: {
        const int64_t box = mvx_Box2_Create();
        mvx_Box2_Fill(box, mvx_Box2_Read(Aref));
        return box;
    }
    case MVX_CLASS_BOX3: {
        const int64_t box = mvx_Box3_Create();
        mvx_Box3_Fill(box, mvx_Box3_Read(Aref));
        return box;
    }
    case MVX_CLASS_MATRIX: {
        const int64_t matrix = mvx_Matrix_Create();
        mvx_Matrix_Fill(matrix, mvx_Matrix_Read(Aref));
        return matrix;
    }
    case MVX_CLASS_DATETIME: {
        MvxSystemTime time{};
        mvx_DateTime_Read(Aref, &time);
        return mvx_DateTime_Create(&time);
    }
    case MVX_CLASS_VERTEX:
        return mvx_Vertex_Create(mvx_Vertex_Read(Aref));
    default:
        return 0;
    }
}

// Instance GUIDs are random, so any eight of their bytes spread them well.
struct TInstanceHash {
    size_t operator()(const TGUID& Ainstance) const {
        // Copying into two 64-bit halves avoids reading the GUID through a pointer of another
        // type. All 16 bytes count, since the halves are mixed by exclusive or.
        uint64_t half[2];
        std::memcpy(half, &Ainstance, sizeof(half));
        return static_cast<size_t>(half[0] ^ half[1]);
    }
};

// Objects by instance GUID, held weakly: an object leaves when it dies.
struct TInstanceRegistry {
    // Guards objects. The destructor of a generic object takes it too, so the last reference to
    // one must not be dropped while it is held.
    std::mutex lock;
    std::unordered_map<TGUID, std::weak_ptr<TMvxGenericObject>, TInstanceHash> objects;
};

TInstanceRegistry& instances() {
    // Allocated once and never destroyed, so objects that die late in program exit still find a
    // usable registry in their destructor.
    static auto* registry = new TInstanceRegistry();
    return *registry;
}

} // namespace

std::shared_ptr<TMvxGenericObject> findByInstance(const TGUID& Ainstance) {
    TInstanceRegistry& registry = instances();
    std::lock_guard guard(registry.lock);
    auto it = registry.objects.find(Ainstance);
    // Gives null as well when the object is already being destroyed but has not yet taken its
    // entry out.
    return it == registry.objects.end() ? nullptr : it->second.lock();
}

// The result is the caller's to release. Gives 0 for 0, for a value that cannot be copied and for
// an object whose handle takes no further reference.
int64_t shareOrCopy(int64_t Aref) {
    if (Aref == 0)
        return 0;
    if (isValueHandle(mvx_ClassOf(Aref)))
        return copyValue(Aref);
    return THandleTable::instance().addRef(Aref) ? Aref : 0;
}

TMvxGenericObject::TMvxGenericObject(int32_t AclassTag) : TMvxObject(AclassTag) {
    // Fixed from here on: the GUID is the registry key, and the destructor could not find its
    // entry under a changed one.
    createGuid(m_instance);
}

TMvxGenericObject::~TMvxGenericObject() {
    {
        TInstanceRegistry& registry = instances();
        std::lock_guard guard(registry.lock);
        auto it = registry.objects.find(m_instance);
        // The weak pointer to this object has expired by the time its destructor runs. An entry
        // that has not expired belongs to a live object and stays.
        if (it != registry.objects.end() && it->second.expired())
            registry.objects.erase(it);
    }
    // The registry lock is already dropped here: releasing a reference may destroy another generic
    // object, whose destructor takes the same non-recursive lock.
    for (auto& [key, attr] : m_attrs)
        mvx_Release(attr.ref);
    for (auto& [key, list] : m_children)
        for (int64_t ref : list)
            mvx_Release(ref);
    for (auto& [key, list] : m_handlers)
        for (int64_t ref : list)
            mvx_Release(ref);
}

bool TMvxGenericObject::hasFacet(int32_t AclassTag) const {
    if (TMvxObject::hasFacet(AclassTag))
        return true;
    // Tags without a class entry, or entries without a facet list, add nothing to the base class's
    // answer.
    const TClassInfo* info = classInfo(classTag());
    for (const int32_t* facet = info ? info->facets : nullptr; facet && *facet; ++facet)
        if (*facet == AclassTag)
            return true;
    return false;
}

// An attribute has separate slots for integer, double and reference, with no conversion between
// them. After setDouble("A", 2.5), getInt("A") gives 0, not 2. The getters use find, so that
// reading an unset key does not make hasAttribute true.
int64_t TMvxGenericObject::getInt(const std::string& Akey) const {
    std::lock_guard guard(m_lock);
    auto it = m_attrs.find(Akey);
    return it == m_attrs.end() ? 0 : it->second.i;
}

double TMvxGenericObject::getDouble(const std::string& Akey) const {
    std::lock_guard guard(m_lock);
    auto it = m_attrs.find(Akey);
    return it == m_attrs.end() ? 0 : it->second.d;
}

bool TMvxGenericObject::hasAttribute(const std::string& Akey) const {
    std::lock_guard guard(m_lock);
    return m_attrs.count(Akey) != 0;
}

int64_t TMvxGenericObject::getRef(const std::string& Akey) const {
    int64_t ref = 0;
    {
        std::lock_guard guard(m_lock);
        auto it = m_attrs.find(Akey);
        if (it == m_attrs.end())
            return 0;
        ref = it->second.ref;
    }
    return shareOrCopy(ref);
}

void TMvxGenericObject::setInt(const std::string& Akey, int64_t Avalue, bool Anotify) {
    {
        std::lock_guard guard(m_lock);
        m_attrs[Akey].i = Avalue;
    }
    // Raised after the lock is dropped, since a handler that reads the attribute would otherwise
    // block on it. Setting the same value again notifies as well.
    if (Anotify)
        propertyChanged(Akey);
}

void TMvxGenericObject::setDouble(const std::string& Akey, double Avalue) {
    {
        std::lock_guard guard(m_lock);
        m_attrs[Akey].d = Avalue;
    }
    propertyChanged(Akey);
}

void TMvxGenericObject::setRef(const std::string& Akey, int64_t Aref) {
    // The new reference is taken before the old one is released. Storing the object already held
    // goes from count 1 to 2 and back to 1, instead of passing through 0 and destroying it. If
    // nothing can be shared, the attribute becomes 0 and PropertyChanged is still raised.
    adoptRef(Akey, shareOrCopy(Aref));
    propertyChanged(Akey);
}

// Raises no PropertyChanged; setRef adds that itself.
void TMvxGenericObject::adoptRef(const std::string& Akey, int64_t Aref) {
    int64_t old = 0;
    {
        std::lock_guard guard(m_lock);
        old = std::exchange(m_attrs[Akey].ref, Aref);
    }
    // Released outside the lock, because the last release can run a destructor or a program's
    // release function that calls back into this object.
    mvx_Release(old);
}

int32_t TMvxGenericObject::childCount(const std::string& Akey) const {
    std::lock_guard guard(m_lock);
    auto it = m_children.find(Akey);
    return it == m_children.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int64_t TMvxGenericObject::childAt(const std::string& Akey, int32_t Aindex) const {
    int64_t ref = 0;
    {
        std::lock_guard guard(m_lock);
        auto it = m_children.find(Akey);
        // Valid places run from 0 to size - 1: in a list of three, 2 gives the last child and 3
        // gives 0.
        if (it == m_children.end() || Aindex < 0 || Aindex >= static_cast<int32_t>(it->second.size()))
            return 0;
        ref = it->second[static_cast<size_t>(Aindex)];
    }
    return shareOrCopy(ref);
}

void TMvxGenericObject::addChild(const std::string& Akey, int64_t Aref) {
    // A reference that cannot be shared is not added, so this way puts no 0 into the list. The
    // same object may be added twice; each entry then has its own reference.
    if (const int64_t own = shareOrCopy(Aref))
        adoptChild(Akey, own);
}

// Takes the reference over without checking it; the list gives it back when the object dies.
void TMvxGenericObject::adoptChild(const std::string& Akey, int64_t Aref) {
    std::lock_guard guard(m_lock);
    m_children[Akey].push_back(Aref);
}

bool TMvxGenericObject::adoptChildAt(const std::string& Akey, int32_t Aindex, int64_t Aref) {
    std::lock_guard guard(m_lock);
    auto& list = m_children[Akey];
    // The size itself is allowed and appends: a list of two takes places 0, 1 and 2. On false the
    // reference is still the caller's to release.
    if (Aindex < 0 || Aindex > static_cast<int32_t>(list.size()))
        return false;
    list.insert(list.begin() + Aindex, Aref);
    return true;
}

void TMvxGenericObject::addHandler(const std::string& Akind, int32_t AkindNumber, int64_t Acallback) {
    // The tests run from left to right with addRef last, so a refused callback gains no reference.
    // A callback added twice is stored and called twice.
    auto callback = THandleTable::instance().get<TMvxEventCallback>(Acallback, MVX_CLASS_EVENT_CALLBACK);
    if (!callback || callback->kind() != AkindNumber || !THandleTable::instance().addRef(Acallback))
        return;
    std::lock_guard guard(m_lock);
    m_handlers[Akind].push_back(Acallback);
}

void TMvxGenericObject::removeHandler(const std::string& Akind, int64_t Acallback) {
    {
        std::lock_guard guard(m_lock);
        auto& list = m_handlers[Akind];
        auto it = std::find(list.begin(), list.end(), Acallback);
        if (it == list.end())
            return;
        // Takes out one entry only, so a callback added twice stays attached once. An unknown
        // callback returns earlier, before a reference that this list never held could be
        // released.
        list.erase(it);
    }
    mvx_Release(Acallback);
}

bool TMvxGenericObject::hasHandlers(const std::string& Akind) const {
    std::lock_guard guard(m_lock);
    auto it = m_handlers.find(Akind);
    return it != m_handlers.end() && !it->second.empty();
}

// Gives a copy, so handlers may attach or detach callbacks while raise walks through it. One
// attached meanwhile is first called at the next event. The copy adds no references, so an entry
// may have died before its turn.
std::vector<int64_t> TMvxGenericObject::handlers(const std::string& Akind) const {
    std::lock_guard guard(m_lock);
    auto it = m_handlers.find(Akind);
    return it == m_handlers.end() ? std::vector<int64_t>{} : it->second;
}

void TMvxGenericObject::invokeCallback(int64_t Acallback, int64_t Aargument, int64_t Asecond,
                                       int64_t Athird) {
    // Handlers run without the object's lock, so that they may call back into the object.
    if (auto callback =
            THandleTable::instance().get<TMvxEventCallback>(Acallback, MVX_CLASS_EVENT_CALLBACK)) {
        callback->invoke(Aargument, Asecond, Athird);
    } else {
        // The callback has gone since the list was copied. Its arguments were already made for it
        // and would leak if they were not given back here.
        mvx_Release(Aargument);
        mvx_Release(Asecond);
        mvx_Release(Athird);
    }
}

void TMvxGenericObject::raisePlain(const std::string& Akind, int64_t Afirst, int64_t Asecond) const {
    for (int64_t ref : handlers(Akind))
        if (auto callback = THandleTable::instance().get<TMvxEventCallback>(ref, MVX_CLASS_EVENT_CALLBACK))
            callback->invoke(Afirst, Asecond);
}

void TMvxGenericObject::propertyChanged(const std::string& Akey) {
    // A new text for each handler, because each callback owns and releases its argument.
    raise("PropertyChanged", [&] { return newText8(Akey); });
}

std::shared_ptr<TMvxGenericObject> genericOf(int64_t Aref) {
    // Catalogue classes served by a module of their own (colours, locations) are no generic
    // objects, although their tags are the catalogue's.
    return std::dynamic_pointer_cast<TMvxGenericObject>(THandleTable::instance().find(Aref));
}

namespace {

// The catalogue's classes by tag. Families of tests register while the program starts, the
// program's own on the first look-up; afterwards the table is only read.
std::unordered_map<int32_t, const TClassInfo*>& classTable() {
    // Built on first use, so families that register while the program starts find it whatever the
    // order of initialisation.
    static auto* table = new std::unordered_map<int32_t, const TClassInfo*>();
    return *table;
}

} // namespace

void registerClasses(const TClassInfo* Ainfos, size_t Acount) {
    // emplace keeps the first entry for a tag; a later class with the same tag is ignored. The
    // table stores pointers into Ainfos, not copies.
    for (size_t i = 0; i < Acount; ++i)
        classTable().emplace(Ainfos[i].tag, &Ainfos[i]);
}

const TClassInfo* classInfo(int32_t AclassTag) {
    // The static initialiser registers the program's families once, even when several threads ask
    // first. Code run by that registration must not call classInfo, since it would re-enter this
    // initialiser.
    static const bool registered = (registerCatalogueClasses(), true);
    (void)registered;
    const auto& table = classTable();
    auto it = table.find(AclassTag);
    return it == table.end() ? nullptr : it->second;
}

int64_t makeObject(int32_t AclassTag) {
    const TClassInfo* info = classInfo(AclassTag);
    if (!info)
        return 0;
    // A module makes its own handle, so such objects are not entered in the registry here and
    // findByInstance does not learn of them from this call.
    if (info->makeModule)
        return info->makeModule();
    std::shared_ptr<TMvxGenericObject> object =
        info->makeService ? info->makeService() : std::make_shared<TMvxGenericObject>(AclassTag);
    {
        TInstanceRegistry& registry = instances();
        std::lock_guard guard(registry.lock);
        // Entered before the handle is given out, so findByInstance already works when the caller
        // gets it. The entry is weak; the handle table keeps the object alive.
        registry.objects[object->instanceGuid()] = object;
    }
    return THandleTable::instance().add(std::move(object));
}

// This and the following calls by handle share one rule: on a handle that is no generic object,
// reads give 0 and changes do nothing.
int64_t getAttrInt(int64_t Aself, const char* Akey) {
    auto self = genericOf(Aself);
    return self ? self->getInt(Akey) : 0;
}

double getAttrDouble(int64_t Aself, const char* Akey) {
    auto self = genericOf(Aself);
    return self ? self->getDouble(Akey) : 0;
}

int64_t getAttrRef(int64_t Aself, const char* Akey) {
    auto self = genericOf(Aself);
    return self ? self->getRef(Akey) : 0;
}

int32_t hasAttrRef(int64_t Aself, const char* Akey) {
    const int64_t ref = getAttrRef(Aself, Akey);
    // getAttrRef gave a new reference or a copy just for this test, so it has to be given back.
    mvx_Release(ref);
    return ref != 0;
}

int32_t tryGetAttrInto(int64_t Aself, const char* Akey, int64_t* Aslot) {
    const int64_t ref = getAttrRef(Aself, Akey);
    // Without a slot to take it, the fetched reference is released instead of leaking.
    if (ref == 0 || !Aslot) {
        mvx_Release(ref);
        return 0;
    }
    replaceSlot(Aslot, ref);
    return 1;
}

void setAttrInt(int64_t Aself, const char* Akey, int64_t Avalue) {
    if (auto self = genericOf(Aself))
        self->setInt(Akey, Avalue);
}

void setAttrDouble(int64_t Aself, const char* Akey, double Avalue) {
    if (auto self = genericOf(Aself))
        self->setDouble(Akey, Avalue);
}

void setAttrRef(int64_t Aself, const char* Akey, int64_t Aref) {
    if (auto self = genericOf(Aself))
        self->setRef(Akey, Aref);
}

int32_t childCount(int64_t Aself, const char* Akey) {
    auto self = genericOf(Aself);
    return self ? self->childCount(Akey) : 0;
}

int64_t childAt(int64_t Aself, const char* Akey, int32_t Aindex) {
    auto self = genericOf(Aself);
    return self ? self->childAt(Akey, Aindex) : 0;
}

void addChild(int64_t Aself, const char* Akey, int64_t Aref) {
    if (auto self = genericOf(Aself))
        self->addChild(Akey, Aref);
}

int64_t instanceGuidOf(int64_t Aself) {
    auto self = genericOf(Aself);
    return self ? mvx_Guid_Create(&self->instanceGuid()) : 0;
}

void addHandler(int64_t Aself, const char* Akind, int32_t AkindNumber, int64_t Acallback) {
    if (auto self = genericOf(Aself))
        self->addHandler(Akind, AkindNumber, Acallback);
}

// The kind number is not needed: the callback is looked for by its handle in the list of Akind.
void removeHandler(int64_t Aself, const char* Akind, int32_t, int64_t Acallback) {
    if (auto self = genericOf(Aself))
        self->removeHandler(Akind, Acallback);
}

} // namespace vx::morvex

extern "C" {

// The reference returned is the program's own. addHandler takes another, so the program may
// release its own once the callback is attached.
MvxRef mvx_Event_RegisterCallback(int32_t Akind, MvxEventInvoke Ainvoke, MvxCallbackRelease Arelease) {
    using namespace vx::morvex;
    return newRef<TMvxEventCallback>(Akind, Ainvoke, Arelease);
}

MvxRef mvx_Event_RegisterCallback2(int32_t Akind, MvxEventInvoke2 Ainvoke, MvxCallbackRelease Arelease) {
    using namespace vx::morvex;
    return newRef<TMvxEventCallback>(Akind, Ainvoke, Arelease);
}

MvxRef mvx_Event_RegisterCallback3(int32_t Akind, MvxEventInvoke3 Ainvoke, MvxCallbackRelease Arelease) {
    using namespace vx::morvex;
    return newRef<TMvxEventCallback>(Akind, Ainvoke, Arelease);
}

MvxRef mvx_Request_RegisterCallback(MvxRequestInvoke Ainvoke, MvxCallbackRelease Arelease) {
    // Requests carry two arguments, the requester and the key, so they need the two-argument form.
    return mvx_Event_RegisterCallback2(MVX_EVENT_REQUEST, Ainvoke, Arelease);
}

void mvx_RequestObject_Raise(MvxRef Arequest, MvxRef Akey16) {
    using namespace vx::morvex;
    auto request = genericOf(Arequest);
    if (!request || !request->hasFacet(MVX_CLASS_TRequestObject))
        return;
    // Points into the text behind Akey16, which must therefore stay alive until the last handler
    // has returned.
    const char16_t* key = mvx_Text16_Chars(Akey16);
    // Each handler gets a reference of its own to the requester and its own copy of the key.
    request->raise("Request", [&] {
        THandleTable::instance().addRef(Arequest);
        // raise recognises two arguments by exactly this pair type; another type would take its
        // one-argument branch.
        return std::pair<int64_t, int64_t>{Arequest, mvx_Text16_Create(key)};
    });
}

MvxRef mvx_Object_Create(int32_t AclassTag) {
    return vx::morvex::makeObject(AclassTag);
}

// The text belongs to the class entry and must not be freed by the caller. Null for an unknown
// tag.
const char* mvx_ClassName(int32_t AclassTag) {
    const vx::morvex::TClassInfo* info = vx::morvex::classInfo(AclassTag);
    return info ? info->name : nullptr;
}

} // extern "C"
