/*
 * Checks lookup, creation, ancestry and duplicate handling on a small family of classes: TRegPuppy
 * derives from TRegDog and that from TRegAnimal, while TRegStone stands apart under TObject. The
 * macros register them before the tests run, and all tests share that one process-wide registry.
 */
#include "core/ClassRegistry.h"

#include <gtest/gtest.h>

#include <array>

#include "core/ClassRegistryCreate.h"

namespace vx {

namespace {
class TRegAnimal : public TObject {
    // VX_CLASS ends with private:, so the public: after it is needed to keep legs() callable.
    VX_CLASS(TRegAnimal)
public:
    virtual int legs() const = 0;
};
class TRegDog : public TRegAnimal {
    VX_CLASS(TRegDog)
public:
    int legs() const override { return 4; }
};
class TRegPuppy : public TRegDog {
    VX_CLASS(TRegPuppy)
};
class TRegStone : public TObject {
    VX_CLASS(TRegStone)
};
} // namespace

// The pure virtual legs() rules out makeObject<TRegAnimal>, hence the form without a factory.
VX_REGISTER_ABSTRACT_CLASS(TRegAnimal, TObject)
VX_REGISTER_CLASS(TRegDog, TRegAnimal)
VX_REGISTER_CLASS(TRegPuppy, TRegDog)
VX_REGISTER_CLASS(TRegStone, TObject)

TEST(ClassRegistry, FindsByNameCaseInsensitively) {
    auto& reg = TClassRegistry::instance();
    EXPECT_EQ(reg.find("TRegDog"), TRegDog::classInfo());
    EXPECT_EQ(reg.find("tregdog"), TRegDog::classInfo());
    EXPECT_EQ(reg.find("TObject"), TObject::classInfo());
    EXPECT_EQ(reg.find("TRegCat"), nullptr);
    EXPECT_EQ(reg.find(""), nullptr);
}

TEST(ClassRegistry, CreatesConcreteClassesOnly) {
    auto& reg = TClassRegistry::instance();
    auto puppy = reg.create("TRegPuppy");
    ASSERT_NE(puppy, nullptr);
    EXPECT_STREQ(puppy->className(), "TRegPuppy");
    // Casting to a reference throws std::bad_cast if the object is no TRegAnimal, so a wrong class
    // cannot pass unnoticed.
    EXPECT_EQ(dynamic_cast<TRegAnimal&>(*puppy).legs(), 4);
    EXPECT_EQ(reg.create("TRegAnimal"), nullptr) << "abstract classes have no factory";
    EXPECT_EQ(reg.create("Unknown"), nullptr);
}

TEST(ClassRegistry, CreatesRegisteredObjectsOfTheAskedKindOnly) {
    auto puppy = createRegistered<TRegAnimal>("tregpuppy");
    ASSERT_NE(puppy, nullptr);
    EXPECT_STREQ(puppy->className(), "TRegPuppy");
    // The stone does get created, but the dynamic_cast yields null and the object is destroyed
    // again.
    EXPECT_EQ(createRegistered<TRegAnimal>("TRegStone"), nullptr) << "a stone is no animal";
    EXPECT_EQ(createRegistered<TRegAnimal>("TRegAnimal"), nullptr);
    EXPECT_EQ(createRegistered<TRegAnimal>("TRegCat"), nullptr);
}

TEST(ClassRegistry, CreatesListedKindsSpelledExactly) {
    constexpr std::array<const char*, 2> kinds = {"TRegDog", "TRegStone"};
    struct Case {
        const char* name;
        const char* made; // null when nothing is made
    };
    // "tregdog" would be found by the registry but fails the exact comparison; "TRegPuppy" is
    // registered but not listed; "TRegStone" is listed but is no TRegAnimal.
    for (const Case& c : {Case{"TRegDog", "TRegDog"}, Case{"tregdog", nullptr}, Case{"TRegPuppy", nullptr},
                          Case{"TRegStone", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.name);
        auto made = createRegisteredOf<TRegAnimal>(kinds, c.name);
        if (c.made) {
            ASSERT_NE(made, nullptr);
            EXPECT_STREQ(made->className(), c.made);
        } else {
            EXPECT_EQ(made, nullptr);
        }
    }
}

TEST(ClassRegistry, AncestryFollowsParents) {
    TRegPuppy p;
    EXPECT_TRUE(p.isClass(TRegPuppy::classInfo()));
    EXPECT_TRUE(p.isClass(TRegDog::classInfo()));
    EXPECT_TRUE(p.isClass(TRegAnimal::classInfo()));
    EXPECT_TRUE(p.isClass(TObject::classInfo()));
    TRegDog d;
    EXPECT_FALSE(d.isClass(TRegPuppy::classInfo()));
    EXPECT_FALSE(d.isClass(nullptr));
}

TEST(ClassRegistry, DuplicateNameIsRefused) {
    // Static because the registry would keep this pointer beyond the test if add() ever accepted
    // it.
    static const TClassInfo other{"TRegDog", TObject::classInfo(), nullptr};
    EXPECT_FALSE(TClassRegistry::instance().add(&other));
    EXPECT_EQ(TClassRegistry::instance().find("TRegDog"), TRegDog::classInfo());
}

} // namespace vx
