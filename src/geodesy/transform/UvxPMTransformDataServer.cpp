/*
 * Keeps one shared object per distinct system, map, grid table or Helmert set and hands out plain
 * pointers to it. Each request searches the store by value first and appends a new entry only when
 * nothing equal is found; the load methods read an element into a temporary object and go the same
 * way. An entry knows its store, so the last unuse can have itself deleted there. BIM objects come
 * from a single process-wide implementation that the entries reach through g_bimObject.
 */
#include "geodesy/transform/UvxPMTransformDataServer.h"

#include <algorithm>

#include "engine/bim/UMorvexBIM.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMSystem, TSystem)
VX_REGISTER_CLASS(TvxPMMap, TMap)
VX_REGISTER_CLASS(TvxPMNTv2, TNTv2)
VX_REGISTER_CLASS(TvxPMHelmert, THelmert)
VX_REGISTER_CLASS(TvxPMTransformDataServer, TObject)

namespace {
TvxPMBIMObject* g_bimObject = nullptr;
}

void TvxPMBIMObject::setInstance(TvxPMBIMObject* Ainstance) {
    g_bimObject = Ainstance;
}

TvxPMBIMObject* TvxPMBIMObject::getInstance() {
    return g_bimObject;
}

std::unique_ptr<TBIMObject> TvxPMShared::getBIMObject() const {
    if (!g_bimObject)
        return nullptr;
    // The writer captures this, so the entry has to live at least as long as the implementation
    // may call it.
    return g_bimObject->getOrWriteBIMObject(getSharedId(),
                                            [this](TBIMObject& AbimObject) { writeSharedToBIM(AbimObject); });
}

// The reset goes to the one implementation behind all entries, not to this entry's BIM object
// alone.
void TvxPMShared::resetBIMObject() {
    if (g_bimObject)
        g_bimObject->reset();
}

// Only a count that arrives at exactly 0 frees the entry: after two use calls, the first unuse
// leaves 1 and the second deletes. An object outside a store has no m_server and stays with its
// owner. deleteObject destroys this, so nothing may follow that call.
void TvxPMShared::unuse() {
    --m_use;
    if (m_use == 0 && m_server)
        m_server->deleteObject(this);
}

TvxPMTransformDataServer::TvxPMTransformDataServer() = default;

TvxPMTransformDataServer::~TvxPMTransformDataServer() = default;

TvxPMTransformDataServer& TvxPMTransformDataServer::global() {
    // Created on the first call and destroyed at program end, together with the entries still in
    // it.
    static TvxPMTransformDataServer server;
    return server;
}

void TvxPMTransformDataServer::reset() {
    // Frees the entries whatever their use counts, so pointers handed out earlier are dead
    // afterwards.
    m_objects.clear();
}

void TvxPMTransformDataServer::resetBIMObject() {
    for (const auto& entry : m_objects)
        entry->resetBIMObject();
}

void TvxPMTransformDataServer::deleteObject(TvxPMShared* Aobject) {
    // Compares addresses, not values, and never reads through Aobject, so a null or foreign
    // pointer simply finds nothing.
    const auto it = std::find_if(m_objects.begin(), m_objects.end(),
                                 [Aobject](const auto& Aentry) { return Aentry.get() == Aobject; });
    if (it != m_objects.end())
        m_objects.erase(it);
}

// The list mixes four entry types behind their common base; the cast skips the other types, so
// Aequal only sees objects of type T. The first match in insertion order wins, null means none.
template <class T, class Equal>
T* TvxPMTransformDataServer::find(const Equal& Aequal) const {
    for (const auto& entry : m_objects)
        if (auto* typed = dynamic_cast<T*>(entry.get()); typed && Aequal(*typed))
            return typed;
    return nullptr;
}

// Sets the back pointer without which unuse could not free the entry. The returned address stays
// valid while the vector grows, because only the owning pointers move, not the objects.
template <class T>
T* TvxPMTransformDataServer::append(std::unique_ptr<T> Aobject) {
    T* object = Aobject.get();
    object->m_server = this;
    m_objects.push_back(std::move(Aobject));
    return object;
}

// Aobject must not be null. When an equal entry exists, the caller keeps its own object, and only
// the returned pointer belongs to the store.
template <class T>
T* TvxPMTransformDataServer::share(std::unique_ptr<T>& Aobject) {
    if (T* found = find<T>([&Aobject](const T& Aentry) { return Aentry.isEqual(*Aobject); }))
        return found;
    return append(std::move(Aobject));
}

TvxPMSystem* TvxPMTransformDataServer::getSystem(const std::string& Aplansystem, double Alh, double Abh) {
    if (auto* found =
            find<TvxPMSystem>([&](const TvxPMSystem& A) { return A.isEqual(Aplansystem, Alh, Abh); }))
        return found;
    return append(std::make_unique<TvxPMSystem>(Aplansystem, Alh, Abh));
}

TvxPMSystem* TvxPMTransformDataServer::getSystem(std::unique_ptr<TvxPMSystem>& Asystem) {
    return share(Asystem);
}

TvxPMMap* TvxPMTransformDataServer::getMap(int32_t Amode, const TFloat2d& Aq1, const TFloat2d& Aq2,
                                           const TFloat2d& Aq3, const TFloat2d& Az1, const TFloat2d& Az2,
                                           const TFloat2d& Az3) {
    if (auto* found =
            find<TvxPMMap>([&](const TvxPMMap& A) { return A.isEqual(Amode, Aq1, Aq2, Aq3, Az1, Az2, Az3); }))
        return found;
    // An empty map is never appended, so callers have to expect null.
    if (Amode == MAP_NONE)
        return nullptr;
    auto map = std::make_unique<TvxPMMap>();
    map->setData(Amode, Aq1, Aq2, Aq3, Az1, Az2, Az3);
    return append(std::move(map));
}

// Does not use share, because a map without a mode must not enter the store; in that case Amap
// stays with the caller.
TvxPMMap* TvxPMTransformDataServer::getMap(std::unique_ptr<TvxPMMap>& Amap) {
    if (auto* found = find<TvxPMMap>([&Amap](const TvxPMMap& A) { return A.isEqual(*Amap); }))
        return found;
    if (Amap->m_mode == MAP_NONE)
        return nullptr;
    return append(std::move(Amap));
}

// The table is read only when no equal entry exists. The direction is part of the comparison, and
// it is set after loading so that the requested one stands.
TvxPMNTv2* TvxPMTransformDataServer::getNTv2(const std::string& Asource, bool Ainverse) {
    if (auto* found = find<TvxPMNTv2>([&](const TvxPMNTv2& A) { return A.isEqual(Asource, Ainverse); }))
        return found;
    auto table = std::make_unique<TvxPMNTv2>();
    table->loadFromResource(Asource);
    table->m_inverse = Ainverse;
    return append(std::move(table));
}

TvxPMNTv2* TvxPMTransformDataServer::getNTv2(std::unique_ptr<TvxPMNTv2>& ANTv2) {
    return share(ANTv2);
}

TvxPMHelmert* TvxPMTransformDataServer::getHelmert(int32_t Amode, double Adeltax, double Adeltay,
                                                   double Adeltaz, double Arotationx, double Arotationy,
                                                   double Arotationz, double Am, bool Ainverse) {
    if (auto* found = find<TvxPMHelmert>([&](const TvxPMHelmert& A) {
            return A.isEqual(Amode, Adeltax, Adeltay, Adeltaz, Arotationx, Arotationy, Arotationz, Am,
                             Ainverse);
        }))
        return found;
    auto set = std::make_unique<TvxPMHelmert>(Amode);
    set->setParameter(Adeltax, Adeltay, Adeltaz, Arotationx, Arotationy, Arotationz, Am);
    set->m_inverse = Ainverse;
    return append(std::move(set));
}

TvxPMHelmert* TvxPMTransformDataServer::getHelmert(const THelmert& Ahelmert, bool Ainverse) {
    if (auto* found =
            find<TvxPMHelmert>([&](const TvxPMHelmert& A) { return A.isEqual(Ahelmert, Ainverse); }))
        return found;
    auto set = std::make_unique<TvxPMHelmert>();
    set->assign(Ahelmert);
    // Set after assign, so that Ainverse decides and not the direction of the set copied from.
    set->m_inverse = Ainverse;
    return append(std::move(set));
}

TvxPMHelmert* TvxPMTransformDataServer::getHelmert(std::unique_ptr<TvxPMHelmert>& Ahelmert) {
    return share(Ahelmert);
}

// The temporary is either taken over by the store or, when an equal entry exists, freed on return.
// The constructor values are just a starting state for load.
TvxPMSystem* TvxPMTransformDataServer::loadSystem(const TXMLTag& Axmltag) {
    auto system = std::make_unique<TvxPMSystem>("WGS84", 9, 0);
    system->load(Axmltag);
    return getSystem(system);
}

TvxPMMap* TvxPMTransformDataServer::loadMap(const TXMLTag& Axmltag) {
    auto map = std::make_unique<TvxPMMap>();
    map->load(Axmltag);
    // Null when the element describes a map without a mode.
    return getMap(map);
}

TvxPMNTv2* TvxPMTransformDataServer::loadNTv2(const TXMLTag& Axmltag) {
    auto table = std::make_unique<TvxPMNTv2>();
    table->load(Axmltag);
    return getNTv2(table);
}

TvxPMHelmert* TvxPMTransformDataServer::loadHelmert(const TXMLTag& Axmltag) {
    auto set = std::make_unique<TvxPMHelmert>();
    set->load(Axmltag);
    return getHelmert(set);
}

} // namespace vx
