/*
 * Checks saving, loading and state restoring of the tree helper on small trees built in memory.
 * Most tests start from TSample, save it below a "state" element and then inspect the elements or
 * load them into another tree. The first test goes through a real file and reads it with xmllint,
 * so that an error shared by the project's own writer and reader cannot hide. The others work on
 * the elements directly and cover the four matching keys, filters and handlers, and the overloads
 * that take a control.
 */
#include "ui/trees/UTreeViewOwnHelper.h"

#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "ui/trees/UTreeViewOwn.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Every bit with a built-in attribute; tvhUser is missing because only handlers react to it.
constexpr int32_t allBits = tvhId | tvhUserId | tvhFolderName | tvhEntryName | tvhType | tvhTag | tvhStyle |
                            tvhColor | tvhFolderFlags | tvhEntryFlags | tvhEntryExpanded | tvhFolderExpanded;

// Hands over ownership: addChild takes the pointer and returns a plain one, which the tests keep
// for later access.
std::unique_ptr<TTreeViewEntry> entry(int32_t Atyp, const std::string& Atext, int32_t Atag = 0) {
    return std::make_unique<TTreeViewEntry>(Atyp, Atext, Atag, nullptr);
}

// Text "x" gives "u-x"; an empty text gives an empty id, for which no userid attribute is written.
const TTreeViewEntryGetUserIdFunc userId = [](const TTreeViewEntry* Ae) {
    return Ae->text.empty() ? std::string() : "u-" + Ae->text;
};

// root: folder "Plans <&> \"quoted\" 'single' Äußere" (expanded, bold + underline,
// flags 3) holding entry "Grün" (type 4, tag 7, colour 255, flags 5) and folder "Empty";
// folder "Second" (collapsed) holding entry "x".
struct TSample {
    std::unique_ptr<TTreeViewEntry> root = entry(0, "");
    // Plain pointers into the tree owned by root, valid as long as the sample lives.
    TTreeViewEntry* plans;
    TTreeViewEntry* gruen;
    TTreeViewEntry* empty;
    TTreeViewEntry* second;
    TTreeViewEntry* x;

    TSample() {
        plans = root->addChild(entry(0, "Plans <&> \"quoted\" 'single' Äußere"));
        plans->expanded = true;
        plans->style = fsBold | fsUnderline;
        plans->flags = 3;
        // The tags differ between siblings, so tvhTag can serve as an unambiguous key in the
        // matching test.
        plans->tag = 11;
        gruen = plans->addChild(entry(4, "Grün", 7));
        gruen->color = 255;
        gruen->flags = 5;
        empty = plans->addChild(entry(0, "Empty", 12));
        // Expanded but childless on purpose: the state must not show up in the file.
        empty->expanded = true;
        second = root->addChild(entry(0, "Second", 13));
        x = second->addChild(entry(1, "x", 14));
    }
};

// Takes over the element tree and returns the path of the file, which lies in Adir.
std::string writeXml(const test::TTempDir& Adir, std::unique_ptr<TXMLTag> Aroot) {
    const std::string file = Adir.file("tree.xml");
    TXMLFile doc;
    doc.setRoot(std::move(Aroot));
    // EXPECT rather than ASSERT, since a googletest ASSERT can only be used in functions returning
    // void.
    EXPECT_EQ(doc.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
    return file;
}

// Evaluates the expression with xmllint, outside the project's own XML code. Trailing newlines are
// removed so the result compares equal to the bare value.
std::string xpath(const std::string& Afile, const std::string& Aexpression) {
    std::string out =
        test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " + test::shellQuote(Afile));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Needs xmllint on the path of the shell.
TEST(TTreeViewOwnHelper, SavedStateIsWellFormedAndReadsBackThroughXPath) {
    TSample sample;
    test::TTempDir dir;
    auto top = std::make_unique<TXMLTag>("state");
    TTreeViewOwnHelper helper(allBits, false, userId);
    helper.version = "2.1";
    helper.save(sample.root.get(), top.get(), "project");
    // Saves a second "treeview" next to the first under the same element, which is why the
    // expressions below select by name.
    TTreeViewOwnHelper params(tvhFolderName | tvhFolderExpanded, true);
    params.saveParameter(sample.root.get(), top.get(), "folders");
    const std::string file = writeXml(dir, std::move(top));
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
    // Stops here on malformed XML, because every query after it would fail as well; the message
    // shows the file.
    ASSERT_EQ(exitCode, 0) << test::readFile(file);

    const std::string tree = "//treeview[@name='project']";
    // Attributes that must be absent are tested with count, since string would give the same empty
    // text for a missing and an empty one. In "folders" only Plans counts as expanded: Second is
    // collapsed and Empty has no children. The last query yields Plans because string takes the
    // first node in document order.
    const struct {
        std::string expression, value;
    } cases[] = {
        {"string(" + tree + "/@version)", "2.1"},
        {"count(" + tree + "/folder)", "2"},
        {"string(" + tree + "/folder[1]/@name)", sample.plans->text},
        {"string(" + tree + "/folder[1]/@style)", "bold, underline"},
        {"string(" + tree + "/folder[1]/@flags)", "3"},
        {"string(" + tree + "/folder[1]/@expanded)", "true"},
        {"string(" + tree + "/folder[1]/@userid)", "u-" + sample.plans->text},
        {"string(" + tree + "/folder[1]/@type)", "0"},
        {"string(" + tree + "/folder[1]/entry/@name)", "Grün"},
        {"string(" + tree + "/folder[1]/entry/@tag)", "7"},
        {"string(" + tree + "/folder[1]/entry/@type)", "4"},
        {"string(" + tree + "/folder[1]/entry/@color)", "255"},
        {"string(" + tree + "/folder[1]/entry/@flags)", "5"},
        {"count(" + tree + "/folder[1]/entry/@expanded)", "0"},
        {"count(" + tree + "/folder[1]/folder[@name='Empty']/@expanded)", "0"},
        {"count(" + tree + "/folder[2]/@expanded)", "0"},
        {"count(//treeview[@name='folders']//entry)", "0"},
        {"count(//treeview[@name='folders']/folder)", "2"},
        {"count(//treeview[@name='folders']//folder[@expanded='true'])", "1"},
        {"string(//treeview[@name='folders']/folder/@name)", sample.plans->text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xpath(file, c.expression), c.value) << c.expression;
    // Ids in braces, as the entries carry them.
    const std::string id = xpath(file, "string(" + tree + "/folder[2]/entry/@id)");
    // Lets setParamGuid format the expected id, so the comparison does not repeat the notation;
    // only the opening brace is checked on its own.
    TXMLTag probe("p");
    probe.setParamGuid("id", sample.x->tagid());
    EXPECT_EQ(id, probe.getParam("id"));
    EXPECT_EQ(id.front(), '{');
}

TEST(TTreeViewOwnHelper, LoadRebuildsTheSavedTree) {
    TSample sample;
    TXMLTag top("state");
    TTreeViewOwnHelper helper(allBits, false, userId);
    helper.version = "7";
    helper.save(sample.root.get(), &top, "t");

    auto rebuilt = entry(0, "");
    // Must be gone after the load, which replaces the children instead of adding to them.
    rebuilt->addChild(entry(1, "old child"));
    TTreeViewOwnHelper reader(allBits, false, userId);
    reader.load(rebuilt.get(), &top, "t");
    // The reader was given no version, so this value came from the element.
    EXPECT_EQ(reader.version, "7");
    ASSERT_EQ(rebuilt->childCount(), 2);
    const TTreeViewEntry* plans = rebuilt->child(0);
    EXPECT_EQ(plans->text, sample.plans->text);
    EXPECT_EQ(plans->tagid(), sample.plans->tagid());
    EXPECT_EQ(plans->style, fsBold | fsUnderline);
    EXPECT_TRUE(plans->expanded);
    EXPECT_EQ(plans->flags, 3);
    EXPECT_EQ(plans->tag, 11);
    const TTreeViewEntry* gruen = plans->child(0);
    EXPECT_EQ(gruen->typ, 4);
    // The entry is built from the element name with type 1 and becomes type 4 only when its
    // attributes are read, so this shows that the image index follows the type.
    EXPECT_EQ(gruen->imageindex, 6);
    EXPECT_EQ(gruen->text, "Grün");
    EXPECT_EQ(gruen->color, 255);
    EXPECT_EQ(gruen->flags, 5);
    EXPECT_EQ(gruen->tag, 7);
    EXPECT_EQ(rebuilt->getAllChildCount(), sample.root->getAllChildCount());
    // Found by its saved id below Second, not among the direct children of the root.
    EXPECT_EQ(rebuilt->search(sample.x->tagid(), true)->text, "x");

    // A type 1 entry saved with type and name only comes back as type 1 with its text.
    auto one = entry(0, "");
    one->addChild(entry(1, "plain"));
    TXMLTag small("s");
    TTreeViewOwnHelper typeName(tvhType | tvhEntryName, false);
    // Type 1 is the default and is not written, so the element carries just the name and the load
    // has to fill in the type.
    typeName.save(one.get(), &small);
    auto back = entry(0, "");
    typeName.load(back.get(), &small);
    ASSERT_EQ(back->childCount(), 1);
    EXPECT_EQ(back->child(0)->typ, 1);
    EXPECT_EQ(back->child(0)->text, "plain");

    // A missing tree view leaves the tree alone.
    reader.load(back.get(), &top, "missing");
    // The child loaded before is still there.
    EXPECT_EQ(back->childCount(), 1);
}

// Runs the same restore once for each key loadParameter accepts, then looks closer at names that
// are missing or doubled.
TEST(TTreeViewOwnHelper, LoadParameterRestoresStateByEachKey) {
    for (int32_t key : {tvhId, tvhUserId, tvhEntryName, tvhTag}) {
        TSample saved;
        saved.second->expanded = true;
        saved.x->flags = 9;
        TXMLTag top("state");
        // Both name bits are always written, so matching by name works for folders and entries;
        // the other keys add their own bit just in their round.
        const int32_t bits = tvhFolderExpanded | tvhEntryFlags | tvhFolderName | tvhEntryName |
                             (key == tvhId ? tvhId : 0) | (key == tvhUserId ? tvhUserId : 0) |
                             (key == tvhTag ? tvhTag : 0);
        TTreeViewOwnHelper writer(bits, false, userId);
        writer.save(saved.root.get(), &top, "t");

        // The same tree built anew: same ids, texts and tags, nothing expanded or flagged.
        TSample fresh;
        // Each sample gets its own ids, so they are copied over; otherwise matching by tvhId would
        // find nothing.
        for (auto [from, to] : {std::pair{saved.plans, fresh.plans},
                                {saved.gruen, fresh.gruen},
                                {saved.empty, fresh.empty},
                                {saved.second, fresh.second},
                                {saved.x, fresh.x}})
            to->setTagId(from->tagid());
        // The sample starts with Plans expanded, so it is collapsed here to make the restored
        // state visible.
        fresh.plans->expanded = false;
        fresh.x->flags = 0;
        // Only the state bits are read, so names of the saved file change nothing.
        TTreeViewOwnHelper reader(tvhFolderExpanded | tvhEntryFlags, false, userId);
        reader.loadParameter(fresh.root.get(), &top, "t", key);
        EXPECT_TRUE(fresh.plans->expanded) << "key " << key;
        EXPECT_TRUE(fresh.second->expanded) << "key " << key;
        EXPECT_EQ(fresh.x->flags, 9) << "key " << key;
        // Both samples start with 5, so this checks that loading does not lose the value.
        EXPECT_EQ(fresh.gruen->flags, 5) << "key " << key;
    }

    // By name: vanished folders are ignored; two saved folders of one name both land on
    // the first of that name.
    auto saved = entry(0, "");
    TTreeViewEntry* a = saved->addChild(entry(0, "A"));
    // The expanded state is saved only for folders with children, hence a leaf in each one. The
    // leaves themselves are not written, because the writer saves only folders.
    a->addChild(entry(1, "leaf"));
    a->flags = 1;
    TTreeViewEntry* a2 = saved->addChild(entry(0, "A"));
    a2->addChild(entry(1, "leaf"));
    a2->expanded = true;
    TTreeViewEntry* gone = saved->addChild(entry(0, "Gone"));
    gone->addChild(entry(1, "leaf"));
    gone->expanded = true;
    TXMLTag top("s");
    TTreeViewOwnHelper writer(tvhFolderName | tvhFolderExpanded | tvhFolderFlags, true);
    writer.save(saved.get(), &top);
    auto fresh = entry(0, "");
    TTreeViewEntry* fa = fresh->addChild(entry(0, "A"));
    fa->addChild(entry(1, "leaf"));
    TTreeViewEntry* fa2 = fresh->addChild(entry(0, "A"));
    // The first "A" element sets flags 1 on fa and leaves it collapsed. The second has no flags
    // attribute, so it puts flags back to 0, and it sets expanded.
    writer.loadParameter(fresh.get(), &top, tvhEntryName);
    EXPECT_TRUE(fa->expanded);
    EXPECT_EQ(fa->flags, 0) << "the second element wrote after the first";
    EXPECT_FALSE(fa2->expanded);
    // "Gone" found no partner and was not added to the tree.
    EXPECT_EQ(fresh->childCount(), 2);
    // Neither 4 (tvhFolderName) nor 99 is an accepted key, so both calls return without doing
    // anything.
    writer.loadParameter(fresh.get(), &top, 4);
    writer.loadParameter(fresh.get(), &top, 99);
}

TEST(TTreeViewOwnHelper, FiltersHandlersAndWhatIsLeftOut) {
    TSample sample;
    TXMLTag top("state");
    // Attributes of the target element survive a save, while its child elements are replaced.
    top.setParam("keep", "me");
    top.newChild("stale");
    // A collapsed folder, or an expanded one without children, has nothing to write.
    TTreeViewOwnHelper expandedOnly(tvhFolderExpanded, true);
    expandedOnly.save(sample.root.get(), &top);
    EXPECT_EQ(top.getParam("keep"), "me");
    ASSERT_EQ(top.getChildCount(), 1) << "stale child replaced; Second collapsed";
    EXPECT_EQ(top.getChildAt(0)->getChildCount(), 0) << "Empty has no children";

    // With only folders, entries are neither written nor descended into.
    TTreeViewOwnHelper folders(tvhFolderName | tvhEntryName, true);
    // Saves into the same element again; the folders have names now, so Second and Empty appear
    // too.
    folders.save(sample.root.get(), &top);
    EXPECT_EQ(top.getChildCount(), 2);
    EXPECT_EQ(top.getChildAt(0)->getChildCount(), 1);
    EXPECT_EQ(top.getChildAt(0)->getChildAt(0)->getParam("name"), "Empty");

    // The filter drops a subtree, a write handler replaces one attribute, the root flag
    // writes the given entry's own attributes.
    TTreeViewOwnHelper handled(tvhFolderName | tvhEntryName | tvhUser, false);
    // Makes the sample's root write its own attributes into top itself.
    handled.root = true;
    sample.root->text = "Root";
    handled.onFilterEntrySave = [&](TTreeViewEntry* Ae) { return Ae != sample.second; };
    // Answers true only for entry names, which are therefore left out. For tvhUser it adds an
    // attribute of its own and answers false, which is harmless as that bit has no built-in write.
    handled.onWriteEntryData = [](TTreeViewEntry* Ae, TXMLTag* At, int32_t Abit, const std::string&) {
        if (Abit == tvhUser)
            At->setParamInt("len", static_cast<int32_t>(Ae->text.size()));
        return Abit == tvhEntryName;
    };
    handled.save(sample.root.get(), &top);
    EXPECT_EQ(top.getParam("name"), "Root");
    // "Root" has 4 characters, so the handler was called for the root as well.
    EXPECT_EQ(top.getParamInt("len", 0), 4);
    ASSERT_EQ(top.getChildCount(), 1);
    // This is the entry below Plans; its len attribute keeps the element from being dropped as
    // empty.
    EXPECT_FALSE(top.getChildAt(0)->getChildAt(0)->hasParam("name")) << "handled, so not written";

    std::vector<int32_t> offered;
    handled.onReadEntryData = [&](TTreeViewEntry*, TXMLTag*, int32_t Abit, const std::string&) {
        offered.push_back(Abit);
        // Claims every parameter, so no built-in read takes place.
        return true;
    };
    auto back = entry(0, "");
    handled.load(back.get(), &top);
    EXPECT_EQ(back->text, "") << "the handler took the name";
    // Of the selected bits, tvhUser is offered before the name.
    EXPECT_EQ(offered.front(), tvhUser);
    // Plans with its two children: the structure comes from the elements, even if a handler takes
    // all attributes.
    EXPECT_EQ(back->getAllChildCount(), 3);
}

// Runs the overloads taking a control, which pass its root on, through save, restore and load.
TEST(TTreeViewOwnHelper, WorksOnAControlsRoot) {
    TTreeViewOwn tv(nullptr);
    tv.root()->addChild(entry(0, "F"))->addChild(entry(1, "e"));
    tv.root()->child(0)->expanded = true;
    TXMLTag top("s");
    TTreeViewOwnHelper helper(tvhFolderName | tvhFolderExpanded, true);
    helper.save(tv, &top, "tv");
    // Collapsed after saving, so only the restore can expand it again.
    tv.root()->child(0)->expanded = false;
    // The key is tvhEntryName although "F" is a folder; the name saved through tvhFolderName is
    // what it matches.
    helper.loadParameter(tv, &top, "tv", tvhEntryName);
    EXPECT_TRUE(tv.root()->child(0)->expanded);
    TTreeViewOwn other(nullptr);
    helper.load(other, &top, "tv");
    ASSERT_EQ(other.root()->childCount(), 1);
    EXPECT_EQ(other.root()->child(0)->text, "F");
}

} // namespace
} // namespace vx
