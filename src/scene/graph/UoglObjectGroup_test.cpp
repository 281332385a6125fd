/*
 * Builds entity groups in memory or from XML text, saves them to tags or a file, and checks what
 * comes back. fullGroup is the shared sample: a light-point entity at index 1 and a hidden
 * reference at index 2, and the tests that use it rely on those one-based positions and cast
 * accordingly. Equality leaves ids out, so tests that care about ids look at them separately. The
 * ToglObjectGroupXML tests look up groups by id in a document and follow the references between
 * them. The round-trip test also needs the xmllint command.
 */
#include "scene/graph/UoglObjectGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "ObjectGroupTestDocuments.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglObjectGroupEyes.h"

namespace vx {
namespace {

using test::parseXml;

// Each case saves the same entity twice, before and after one change, so the attribute's
// appearance can only come from that change.
TEST(ToglObjectGroupEntities, SavingLeavesOutEveryValueAtItsDefault) {
    struct TCase {
        const char* name;
        void (*change)(ToglObjectGroupEntityResource&);
        const char* attribute; // written only after the change
    } cases[] = {
        {"info", [](ToglObjectGroupEntityResource& e) { e.setInfo("arm"); }, "info"},
        {"alpha", [](ToglObjectGroupEntityResource& e) { e.setAlpha(0.25); }, "alpha"},
        {"pos",
         [](ToglObjectGroupEntityResource& e) {
             // Only z leaves its default. One component away from 0 is enough for the whole
             // position to be written.
             e.setPos({{{0, 0, 2}}});
         },
         "pos"},
        {"scale",
         [](ToglObjectGroupEntityResource& e) {
             // Scale rests at 1 on each axis, not at 0, so 1.5 on z alone makes it differ.
             e.setScale({{{1, 1, 1.5}}});
         },
         "scale"},
        {"visible", [](ToglObjectGroupEntityResource& e) { e.setVisible(false); }, "visible"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglObjectGroupEntities group("post");
        // The group takes over the entity and hands back a pointer of a more general type. The
        // cast holds because the object was made as a resource entity in this very statement.
        auto* entity = static_cast<ToglObjectGroupEntityResource*>(
            group.addEntity(std::make_unique<ToglObjectGroupEntityResource>(&group)));
        entity->setRid("LAMP");
        TXMLTag plain("model");
        group.save(plain);
        const TXMLTag* element = plain.findChild("list")->findChild("entity");
        EXPECT_FALSE(element->hasParam(c.attribute));
        // Colour is stored as a child element and not as an attribute, so it needs its own check.
        // None of the cases touches it.
        EXPECT_FALSE(element->hasChild("color"));
        c.change(*entity);
        // A fresh tag keeps the output of the first save out of this check.
        TXMLTag changed("model");
        group.save(changed);
        EXPECT_TRUE(changed.findChild("list")->findChild("entity")->hasParam(c.attribute));
    }
    // The group's own values: no "np" at the origin, no "info" when empty.
    ToglObjectGroupEntities group("post");
    TXMLTag plain("model");
    group.save(plain);
    EXPECT_FALSE(plain.hasParam("np"));
    EXPECT_FALSE(plain.hasParam("info"));
    // A group without entities still writes its list element, with the type filled in.
    EXPECT_EQ(plain.findChild("list")->getParam("type"), "entity");
    group.setZero({{{0, 0, 1}}});
    TXMLTag shifted("model");
    group.save(shifted);
    // One component away from 0 brings out all three, joined by a semicolon and a space.
    EXPECT_EQ(shifted.getParam("np"), "0; 0; 1");
}

// Seven children go in and four entities come out. The entity typed as None, the one with nothing
// but an info text and the element not called entity are dropped, so the last entity lands at
// index 4 and not 7.
TEST(ToglObjectGroupEntities, ReadingTellsKindsByTypeOrByTheirAttributes) {
    // Both ids are in braces and upper case, the form guidToStr gives back, so they can be
    // compared as text.
    const std::string id = "{11111111-2222-3333-4444-555555555555}";
    const std::string ref = "{AAAAAAAA-2222-3333-4444-555555555555}";
    auto root = parseXml("<model id=\"" + ref +
                         "\" name=\"mast\" np=\"1; 2; 3\"><list type=\"entity\">"
                         "<entity refrid=\"LAMP\" eye=\"0; 0; 5\" id=\"" +
                         id +
                         "\" x=\"4\" sz=\"2\"/>"
                         "<entity refrid=\"ARM\" alpha=\"0.5\" visible=\"false\"><color r=\"1\"/></entity>"
                         "<entity refgrp=\"" +
                         ref +
                         "\"/>"
                         "<entity type=\"ToglObjectGroupEntityNone\" refrid=\"X\"/>"
                         "<entity info=\"nothing to place\"/>"
                         "<other refrid=\"SKIPPED\"/>"
                         "<entity type=\"ToglObjectGroupEntityResource\" refrid=\"" +
                         std::string(200, 'R') +
                         "\" pos=\"1; 1; 1\" x=\"9\"/>"
                         "</list></model>");
    ToglObjectGroupEntities group;
    group.load(*root);
    EXPECT_EQ(guidToStr(group.getId()), ref);
    EXPECT_EQ(group.getName(), "mast");
    EXPECT_TRUE(group.getZero().isEqual({{{1, 2, 3}}}));
    // The checks below fetch entities 1 to 4, so a wrong count has to stop the test here.
    ASSERT_EQ(group.getEntityCount(), 4);

    // This tag has no type; its eye attribute is what makes it a light-point entity.
    auto* eye = dynamic_cast<ToglObjectGroupEntityEyeResource*>(group.getEntity(1));
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(eye->isEye());
    EXPECT_EQ(guidToStr(eye->getId()), id);
    // The single id attribute fills both the entity's own id and the id of its light point.
    EXPECT_EQ(guidToStr(eye->getEyeId()), id);
    EXPECT_TRUE(eye->getEye().isEqual({{{0, 0, 5}}}));
    // Only x was given for the position and only sz for the scale. The axes left out keep their
    // defaults, 0 for position and 1 for scale.
    EXPECT_TRUE(eye->getPos().isEqual({{{4, 0, 0}}}));
    EXPECT_TRUE(eye->getScale().isEqual({{{1, 1, 2}}}));

    auto* arm = group.getEntity(2);
    // Comparing the class itself is stricter than a dynamic_cast, which would also accept a
    // derived kind.
    EXPECT_EQ(arm->classType(), ToglObjectGroupEntityResource::classInfo());
    EXPECT_DOUBLE_EQ(arm->getAlpha(), 0.5);
    EXPECT_FALSE(arm->getVisible());
    EXPECT_FLOAT_EQ(arm->getColor().r, 1.0f);
    // A colour element that names only r leaves the other channels at 0, alpha included.
    EXPECT_FLOAT_EQ(arm->getColor().g, 0.0f);
    EXPECT_FLOAT_EQ(arm->getColor().a, 0.0f);

    auto* reference = dynamic_cast<ToglObjectGroupEntityReference*>(group.getEntity(3));
    ASSERT_NE(reference, nullptr);
    // The reference names the very group that holds it. Loading just keeps the id and does not
    // follow it, so this is no endless loop.
    EXPECT_EQ(guidToStr(reference->getRef()), ref);
    EXPECT_EQ(reference->getName(), "ref");

    auto* typed = dynamic_cast<ToglObjectGroupEntityResource*>(group.getEntity(4));
    ASSERT_NE(typed, nullptr);
    // The name is cut to its first 128 characters on reading; the entity is kept all the same.
    EXPECT_EQ(typed->getRid(), std::string(128, 'R'));
    EXPECT_TRUE(typed->getPos().isEqual({{{1, 1, 1}}})) << "pos wins over x";
}

// A group with one entity of every kind and every value away from its default.
std::unique_ptr<ToglObjectGroupEntities> fullGroup() {
    auto group = std::make_unique<ToglObjectGroupEntities>("gantry");
    group->setInfo("two signs");
    group->setZero({{{0.5, -1, 2}}});
    // The entity is given its owner as a raw pointer first and is then moved into that same group,
    // which keeps the two in agreement.
    auto eye = std::make_unique<ToglObjectGroupEntityEyeResource>(group.get());
    eye->setRid("LAMP");
    eye->setIsEye(true);
    // Values such as 0.25, 1.25 and 0.5 are exact in binary and short in decimal, so they suit a
    // trip through text.
    eye->setEye({{{0, 0.25, 5}}});
    eye->setAlpha(1.25);
    eye->setPos({{{3, 4, 5}}});
    eye->setScale({{{2, 1, 0.5}}});
    ToglColor red{};
    red.initf(1, 0, 0, 0.5f, false);
    eye->setColor(red);
    group->addEntity(std::move(eye));
    auto reference = std::make_unique<ToglObjectGroupEntityReference>(group.get());
    TGUID target{};
    // The target is a new id on every call and belongs to no group in the sample.
    createGuid(target);
    reference->setRef(target);
    reference->setVisible(false);
    reference->setInfo("sign");
    group->addEntity(std::move(reference));
    return group;
}

TEST(ToglObjectGroupEntities, SavedGroupsReadBackEqualAndPassXmllint) {
    std::unique_ptr<ToglObjectGroupEntities> group = fullGroup();
    auto root = std::make_unique<TXMLTag>("groups");
    TXMLTag* list = root->newChild("list");
    // A list of type "model" with model elements inside is one of the two layouts in which
    // ToglObjectGroupXML finds groups.
    list->setParam("type", "model");
    group->save(*list->newChild("model"));
    test::TTempDir dir;
    const std::string file = dir.file("groups.xml");
    TXMLFile document;
    // The document owns the tree from here on, and root is empty after the move.
    document.setRoot(std::move(root));
    // Writing reports 0 for success, whereas load further down returns true.
    ASSERT_EQ(document.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
    // Starting at -1 keeps a command that never ran from passing as exit code 0.
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
    EXPECT_EQ(exitCode, 0) << test::readFile(file);
    // Light point id replaces the entity id in the file, the colour is a child element.
    const auto* eye = static_cast<ToglObjectGroupEntityEyeResource*>(group->getEntity(1));
    // XPath counts from 1 as getEntity does, so entity[1] is the light point. The tool ends its
    // output with a newline, which the expected text has to include.
    EXPECT_EQ(test::runCommand("xmllint --xpath 'string(//entity[1]/@id)' " + test::shellQuote(file)),
              guidToStr(eye->getEyeId()) + "\n");
    EXPECT_EQ(test::runCommand("xmllint --xpath 'string(//entity[1]/color/@a)' " + test::shellQuote(file)),
              "0.5\n");

    TXMLFile reread;
    ASSERT_TRUE(reread.load(file, DECODING_UTF8, ENCODING_WESTERN));
    // The connector works on the tree held by reread, so reread has to outlive it.
    ToglObjectGroupXML connector(reread.getRoot());
    ToglObjectGroupEntitiesInterface* loaded = connector.search(group->getId());
    ASSERT_NE(loaded, nullptr);
    // Equality is asked from both sides, since each object runs its own comparison.
    EXPECT_TRUE(loaded->isEqual(*group));
    EXPECT_TRUE(group->isEqual(*loaded));
}

TEST(ToglObjectGroupEntities, EqualityToleratesOnlyTinyDifferences) {
    struct TCase {
        const char* name;
        void (*change)(ToglObjectGroupEntityEyeResource&);
        // The expected answer of isEqual after the change, the same in both directions.
        bool equal;
    } cases[] = {
        {"alpha below 1e-8", [](auto& e) { e.setAlpha(e.getAlpha() + 5e-9); }, true},
        {"alpha", [](auto& e) { e.setAlpha(e.getAlpha() + 2e-8); }, false},
        {"pos",
         [](auto& e) {
             // Only z moves, by 2e-8: one axis out of tolerance is enough to break equality.
             e.setPos({{{3, 4, 5 + 2e-8}}});
         },
         false},
        {"scale",
         [](auto& e) {
             e.setScale({{{2, 1, 0.6}}});
         },
         false},
        {"eye",
         [](auto& e) {
             e.setEye({{{0, 0.25, 5.1}}});
         },
         false},
        {"no eye", [](auto& e) { e.setIsEye(false); }, false},
        {"rid", [](auto& e) { e.setRid("LAMP2"); }, false},
        {"visible", [](auto& e) { e.setVisible(false); }, false},
        {"colour within 0.001",
         [](auto& e) {
             ToglColor c = e.getColor();
             // Green is 0 in the sample. A step of 0.0005 still counts as equal, while the 0.002
             // in the next case does not.
             c.g += 0.0005f;
             e.setColor(c);
         },
         true},
        {"colour",
         [](auto& e) {
             ToglColor c = e.getColor();
             c.g += 0.002f;
             e.setColor(c);
         },
         false},
        {"alpha of colour",
         [](auto& e) {
             ToglColor c = e.getColor();
             // The sample's colour alpha is 0.5, so this is a large step, and equality still
             // holds: the comparison does not weigh this channel.
             c.a = 1;
             e.setColor(c);
         },
         true},
        {"ids",
         [](auto& e) {
             // Copies get ids of their own, so if ids counted, no copy would equal its source.
             TGUID id{};
             createGuid(id);
             e.setId(id);
             e.setEyeId(id);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ToglObjectGroupEntities> a = fullGroup();
        ToglObjectGroupEntities b;
        b.assign(*a);
        // Checked before the change, so that an inequality afterwards can only come from the
        // change.
        EXPECT_TRUE(b.isEqual(*a));
        c.change(*static_cast<ToglObjectGroupEntityEyeResource*>(b.getEntity(1)));
        EXPECT_EQ(b.isEqual(*a), c.equal);
        EXPECT_EQ(a->isEqual(b), c.equal);
    }
    // A plain resource never equals a light-point resource of the same values.
    ToglObjectGroupEntities owner;
    // These two name an owner but are never added to it, so they stay local objects of the test.
    ToglObjectGroupEntityResource plain(&owner);
    ToglObjectGroupEntityEyeResource eye(&owner);
    EXPECT_FALSE(plain.isEqual(eye));
    EXPECT_FALSE(eye.isEqual(plain));
}

TEST(ToglObjectGroupEntities, ClonesCopyValuesAndAnimatorButNeverIds) {
    std::unique_ptr<ToglObjectGroupEntities> source = fullGroup();
    source->getEntity(1)->setAnimator(std::make_unique<ToglAnimatorRotateYZ>());
    ToglObjectGroupEntities copy;
    copy.assign(*source);
    ASSERT_EQ(copy.getEntityCount(), 2);
    // assign carries values over but leaves the copy with its own group id.
    EXPECT_NE(copy.getId(), source->getId());
    for (int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        // A clone has to point at the group that now holds it; a pointer to the source group would
        // dangle once that is gone.
        EXPECT_EQ(copy.getEntity(i)->getOwner(), &copy);
        EXPECT_NE(copy.getEntity(i)->getId(), source->getEntity(i)->getId());
        EXPECT_EQ(copy.getEntity(i)->classType(), source->getEntity(i)->classType());
    }
    const auto* eye = static_cast<ToglObjectGroupEntityEyeResource*>(copy.getEntity(1));
    EXPECT_NE(eye->getEyeId(),
              static_cast<ToglObjectGroupEntityEyeResource*>(source->getEntity(1))->getEyeId());
    ASSERT_NE(eye->getAnimator(), nullptr);
    // Each entity owns its animator, so the copy needs a second object and not a shared pointer.
    EXPECT_NE(eye->getAnimator(), source->getEntity(1)->getAnimator());
    EXPECT_EQ(copy.getEntity(2)->getAnimator(), nullptr);
    // Renaming touches references only.
    const TGUID old = static_cast<ToglObjectGroupEntityReference*>(copy.getEntity(2))->getRef();
    TGUID renamed{};
    createGuid(renamed);
    copy.renameReference(old, renamed);
    EXPECT_EQ(static_cast<ToglObjectGroupEntityReference*>(copy.getEntity(2))->getRef(), renamed);
    // After the first call no reference holds the old id any more, so this one finds nothing to
    // replace and the null id does not get in.
    copy.renameReference(old, GUID_NULL);
    EXPECT_EQ(static_cast<ToglObjectGroupEntityReference*>(copy.getEntity(2))->getRef(), renamed);
    EXPECT_EQ(copy.search(copy.getEntity(2)->getId()), copy.getEntity(2));
    // search goes by the id of the entity itself. The target of a reference is not a match.
    EXPECT_EQ(copy.search(renamed), nullptr);
}

// An animator type that is not known costs the entity its animator but not its place in the group:
// both entities are loaded.
TEST(ToglObjectGroupEntities, AnAnimatorElementGivesTheEntityItsAnimator) {
    auto root = parseXml("<model><list type=\"entity\">"
                         "<entity refrid=\"FAN\"><animator type=\"ToglAnimatorRotateYZ\"/></entity>"
                         "<entity refrid=\"FAN\"><animator type=\"ToglAnimatorUnknown\"/></entity>"
                         "</list></model>");
    ToglObjectGroupEntities group;
    group.load(*root);
    ASSERT_EQ(group.getEntityCount(), 2);
    ASSERT_NE(group.getEntity(1)->getAnimator(), nullptr);
    EXPECT_EQ(group.getEntity(1)->getAnimator()->classType(), ToglAnimatorRotateYZ::classInfo());
    EXPECT_EQ(group.getEntity(2)->getAnimator(), nullptr);
}

TEST(ToglObjectGroupEntities, PlacesScaledTurnedAndMoved) {
    ToglObjectGroupEntities group;
    auto* entity = group.addEntity(std::make_unique<ToglObjectGroupEntityResource>(&group));
    entity->setPos({{{2, 0, 0}}});
    entity->setAlpha(std::numbers::pi / 2);
    TMatrix ident;
    TMatrixHelper::ident(ident);
    // A quarter turn sends the x axis to (0, 1, 0) and the y axis to (-1, 0, 0), stored at 0 to 2
    // and 4 to 6. The position (2, 0, 0) sits unturned at 12 to 14, so the move comes after the
    // turn. The cosine of the rounded angle is not exactly 0, hence the tolerance.
    const TMatrix m = entity->getMatrix(ident);
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-7) << i;
    // The zero point moves the origin along the placed axes.
    ToglObjectGroupEntities shifted;
    shifted.setZero({{{1, 0, 0}}});
    // addZero changes the matrix it is given, so it works on a copy.
    TMatrix placed = m;
    shifted.addZero(placed);
    // The zero point (1, 0, 0) runs along the turned x axis (0, 1, 0). Added to the origin (2, 0,
    // 0) that gives (2, 1, 0).
    EXPECT_NEAR(placed[12], 2, 1e-6);
    EXPECT_NEAR(placed[13], 1, 1e-6);
}

TEST(ToglObjectGroupXML, LoadsGroupsOnceBySearchAndTheModelOnEveryCall) {
    const std::string a = "{A0000000-0000-0000-0000-000000000001}";
    const std::string b = "{B0000000-0000-0000-0000-000000000002}";
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "inside a list of models" : "models at the root");
        const std::string models =
            "<model id=\"" + a + "\" name=\"main\"/><model id=\"" + b + "\" name=\"sub\"/>";
        auto root = parseXml(wrapped ? "<doc><list type=\"model\">" + models + "</list></doc>"
                                     : "<doc>" + models + "</doc>");
        ToglObjectGroupXML connector(root.get());
        ToglObjectGroupEntitiesInterface* first = connector.getModel();
        ToglObjectGroupEntitiesInterface* second = connector.getModel();
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->getName(), "main");
        ToglObjectGroupEntitiesInterface* sub = connector.search(strToGuid(b));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(connector.search(strToGuid(b)), sub);
        EXPECT_EQ(connector.getName(strToGuid(b)), "sub");
        // An id that no model carries yields a fixed display text.
        EXPECT_EQ(connector.getName(GUID_NULL), "(unbekannte Bauteilgruppe)");
        // Two groups come from the two getModel calls and one from the first search. The repeated
        // search and the name look-ups add none.
        EXPECT_EQ(connector.groups().maxind(), 3);
    }
    auto empty = parseXml("<doc><other/></doc>");
    ToglObjectGroupXML connector(empty.get());
    EXPECT_EQ(connector.getModel(), nullptr);
}

// Of the six references only the visible ones count, and each group reached is listed once, ahead
// of the groups first met through it. The starting group itself is not in the list.
TEST(ToglObjectGroupXML, ListsReferencedGroupsOnceThroughCyclesAndRepeats) {
    // main -> A twice, A -> B, B -> A (cycle) and B -> C; a hidden reference to D.
    test::TGroupDocument document;
    const int main = document.addGroup("main");
    const int a = document.addGroup("A");
    const int b = document.addGroup("B");
    const int c = document.addGroup("C");
    const int d = document.addGroup("D");
    document.addReference(main, a);
    document.addReference(main, a);
    // The last argument hides this reference, which is why D is missing from the result.
    document.addReference(main, d, false);
    document.addReference(a, b);
    document.addReference(b, a);
    document.addReference(b, c);
    auto root = document.xml();
    ToglObjectGroupXML connector(root.get());
    ToglObjectGroupEntitiesInterface* model = connector.getModel();
    TDBObject listed(false);
    connector.addReferences(*model, listed);
    ASSERT_EQ(listed.maxind(), 3);
    EXPECT_EQ(static_cast<ToglObjectGroupEntitiesInterface*>(listed.getObject(1))->getName(), "A");
    EXPECT_EQ(static_cast<ToglObjectGroupEntitiesInterface*>(listed.getObject(2))->getName(), "B");
    EXPECT_EQ(static_cast<ToglObjectGroupEntitiesInterface*>(listed.getObject(3))->getName(), "C");
}

// A resource entity prefers its info text, then its resource name, then a default text. A
// reference is called "ref" whatever its info says.
TEST(ToglObjectGroupEntities, NamesComeFromInfoResourceOrTheDefaultText) {
    ToglObjectGroupEntities group;
    ToglObjectGroupEntityResource resource(&group);
    ToglObjectGroupEntityReference reference(&group);
    const std::string fallback = resource.getName();
    EXPECT_FALSE(fallback.empty());
    resource.setRid("LAMP_7");
    EXPECT_EQ(resource.getName(), "LAMP_7") << "no resource manager describes it";
    resource.setInfo("head");
    EXPECT_EQ(resource.getName(), "head");
    EXPECT_EQ(reference.getName(), "ref");
    reference.setInfo("sign");
    EXPECT_EQ(reference.getName(), "ref");
}

} // namespace
} // namespace vx
