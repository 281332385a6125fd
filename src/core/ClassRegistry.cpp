/*
 * Keeps class references by name behind one mutex and answers ancestry questions by following
 * parent pointers. Registrars call add() during static initialisation; later find() looks a name
 * up, and create() runs the factory of the class it found.
 */
#include "core/ClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace vx {

namespace {
// Thanks to is_transparent, find() can search with a string_view without building a std::string
// key. A name that is a prefix of another sorts before it.
struct TCaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view Aa, std::string_view Ab) const {
        const size_t n = std::min(Aa.size(), Ab.size());
        for (size_t i = 0; i < n; ++i) {
            const int ca = lower(Aa[i]);
            const int cb = lower(Ab[i]);
            if (ca != cb)
                return ca < cb;
        }
        return Aa.size() < Ab.size();
    }
    static int lower(char Ac) {
        return (Ac >= 'A' && Ac <= 'Z') ? Ac - 'A' + 'a' : static_cast<unsigned char>(Ac);
    }
};
} // namespace

bool TClassInfo::inheritsFrom(TObjectClass Aclass) const {
    for (TObjectClass c = this; c; c = c->parent)
        if (c == Aclass)
            return true;
    return false;
}

TObjectClass TObject::classInfo() {
    static const TClassInfo info{"TObject", nullptr, &detail::makeObject<TObject>};
    return &info;
}

struct TClassRegistry::TImpl {
    mutable std::mutex lock;
    std::map<std::string, TObjectClass, TCaseInsensitiveLess> classes;
};

TClassRegistry& TClassRegistry::instance() {
    static TClassRegistry registry;
    return registry;
}

TClassRegistry::TImpl& TClassRegistry::impl() const {
    // Built on first use, so registrars in other source files can call add() in whatever order
    // static initialisation runs.
    static TImpl data;
    return data;
}

bool TClassRegistry::add(TObjectClass Aclass) {
    std::lock_guard guard(impl().lock);
    // Only the pointer is stored, so the TClassInfo must outlive its entry; Aclass must not be
    // null.
    return impl().classes.emplace(Aclass->name, Aclass).second;
}

TObjectClass TClassRegistry::find(std::string_view Aname) const {
    std::lock_guard guard(impl().lock);
    const auto it = impl().classes.find(Aname);
    return it == impl().classes.end() ? nullptr : it->second;
}

std::unique_ptr<TObject> TClassRegistry::create(std::string_view Aname) const {
    const TObjectClass c = find(Aname);
    // find() has released the mutex by now, so a factory may use the registry itself.
    return (c && c->factory) ? c->factory() : nullptr;
}

static const detail::TClassRegistrar vx_registrar_TObject{TObject::classInfo()};

} // namespace vx
