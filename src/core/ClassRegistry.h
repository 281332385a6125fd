#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vx {

class TObject;
struct TClassInfo;

// A class reference: what "class of" values are in the program (stored class names on
// streams, look-ups by class in lists, "create by class name").
using TObjectClass = const TClassInfo*;

// What the registry knows of one class: its name, its parent and, for concrete classes
// with a default constructor, a factory.
struct TClassInfo {
    const char* name;
    TObjectClass parent;
    std::unique_ptr<TObject> (*factory)();

    // True when this class is Aclass or derives from it (a null Aclass gives false).
    bool inheritsFrom(TObjectClass Aclass) const;
};

// The root of every polymorphic class of the program that is streamed, looked up by
// class or created by name.
class TObject {
public:
    virtual ~TObject() = default;
    static TObjectClass classInfo();
    virtual TObjectClass classType() const { return classInfo(); }
    const char* className() const { return classType()->name; }
    // The "is" test on class references: true when this object's class is Aclass or a descendant.
    bool isClass(TObjectClass Aclass) const { return classType()->inheritsFrom(Aclass); }
};

// The process-wide table of registered classes, filled while the program starts
// (static registration in each class's source file). Names compare case-insensitively.
class TClassRegistry {
public:
    static TClassRegistry& instance();

    // Adds Aclass; a second class under the same name replaces nothing and returns false.
    bool add(TObjectClass Aclass);
    // The class registered under Aname, or null.
    TObjectClass find(std::string_view Aname) const;
    // A new object of the class registered under Aname, or null when the name is unknown
    // or the class has no factory.
    std::unique_ptr<TObject> create(std::string_view Aname) const;

private:
    TClassRegistry() = default;
    struct TImpl;
    TImpl& impl() const;
};

namespace detail {
template <class T>
std::unique_ptr<TObject> makeObject() {
    return std::make_unique<T>();
}
struct TClassRegistrar {
    explicit TClassRegistrar(TObjectClass Aclass) { TClassRegistry::instance().add(Aclass); }
};
} // namespace detail

} // namespace vx

// In the class body: gives the class its own class reference.
#define VX_CLASS(T)                                                                                          \
public:                                                                                                      \
    static ::vx::TObjectClass classInfo();                                                                   \
    ::vx::TObjectClass classType() const override {                                                          \
        return classInfo();                                                                                  \
    }                                                                                                        \
                                                                                                             \
private:

// In the class's source file: defines the class reference and registers it, with a factory
// (VX_REGISTER_CLASS) or without one, for abstract classes or those that need arguments
// (VX_REGISTER_ABSTRACT_CLASS).
#define VX_REGISTER_CLASS_IMPL(T, Parent, Factory)                                                           \
    ::vx::TObjectClass T::classInfo() {                                                                      \
        static const ::vx::TClassInfo info{#T, Parent::classInfo(), Factory};                                \
        return &info;                                                                                        \
    }                                                                                                        \
    static const ::vx::detail::TClassRegistrar vx_registrar_##T{T::classInfo()};
#define VX_REGISTER_CLASS(T, Parent) VX_REGISTER_CLASS_IMPL(T, Parent, &::vx::detail::makeObject<T>)
#define VX_REGISTER_ABSTRACT_CLASS(T, Parent) VX_REGISTER_CLASS_IMPL(T, Parent, nullptr)
