/*
 * Checks how an inventory tree grows from folder paths, how lookups by id and by alias behave, and
 * that the tree survives a trip through a resource file. Whole trees are flattened to one line
 * with outline and compared as text, so a stray attribute or child fails a test just as a missing
 * one does. The last test runs the full chain: write the inventory, find its entry, load the
 * bytes, parse the XML, build a second inventory from it and compare the two outlines.
 */
#include "resources/UResforgeInventory.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

// The element's tag, attributes and children as one line, for whole-tree comparisons.
std::string outline(const TXMLTag* Atag) {
    // A missing tree turns into text, so a comparison fails with a readable message instead of
    // crashing.
    if (!Atag)
        return "<null>";
    std::string out = Atag->m_tagid;
    for (int32_t i = 0; i < Atag->getParamCount(); ++i)
        out += " " + Atag->getParamIdAt(i) + "=" + Atag->getParamValueAt(i);
    // Text stands in quotes between the attributes and the bracketed children, as in "alias name=X
    // 'A,B'".
    if (!Atag->m_plaintext.empty())
        out += " '" + Atag->m_plaintext + "'";
    if (Atag->getChildCount() > 0) {
        out += " [";
        for (int32_t i = 0; i < Atag->getChildCount(); ++i)
            out += (i ? ", " : "") + outline(Atag->getChildAt(i));
        out += "]";
    }
    return out;
}

TEST(ResforgeInventory, EntriesAtFolderPaths) {
    TResforgeInventory inv;
    inv.newInventory("Lib", "  ");
    // The trailing separator makes every part a folder, so the entry gets no info. The blank info
    // passed to newInventory leaves no attribute either.
    inv.addEntry("T_1", "Texturen\\Sektoren\\", RES_TYPE_DDS);
    EXPECT_EQ(outline(inv.getRoot()),
              "inventory name=Lib [folder name=Texturen [folder name=Sektoren [entry name=T_1]]]");

    inv.newInventory("Lib", "Library");
    // Without a trailing separator the last part becomes the entry's info. Both entries share one
    // "Texturen" folder, and the quotes keep a\b together as a single folder name.
    inv.addEntry("T_1", "Texturen\\Erste Textur", RES_TYPE_DDS);
    inv.addEntry("T_2", "Texturen\\'a\\b'\\Zweite", RES_TYPE_DDS);
    EXPECT_EQ(outline(inv.getRoot()), "inventory name=Lib info=Library [folder name=Texturen [entry name=T_1 "
                                      "info=Erste Textur, folder name=a\\b [entry name=T_2 info=Zweite]]]");

    // A folder named by the last part becomes the entry and keeps its children; a path
    // through an entry descends into it.
    inv.newInventory("Lib", "");
    inv.addEntry("C", "Group\\Child", RES_TYPE_OBJECT);
    TXMLTag* group = inv.addEntry("G", "Group", RES_TYPE_OBJECTGROUP);
    inv.addEntry("D", "G\\Second", RES_TYPE_OBJECT);
    EXPECT_EQ(
        outline(inv.getRoot()),
        "inventory name=Lib [entry name=G info=Group [entry name=C info=Child, entry name=D info=Second]]");
    // The entry pointer returned for "G" is the element under which "D" was later placed.
    EXPECT_EQ(inv.search("D")->getOwner(), group);

    // Without a path: a folder named after the type, the entry shown as its id.
    inv.newInventory("Lib", "");
    inv.addEntry("X", "", RES_TYPE_XML);
    // A BMP32 entry is expected in the folder of the DDS type, not in one of its own.
    inv.addEntry("B", "", RES_TYPE_BMP32);
    EXPECT_EQ(outline(inv.getRoot()),
              "inventory name=Lib [folder name=" + TResforgeInventory::getTypeFolder(RES_TYPE_XML) +
                  " [entry name=X], folder name=" + TResforgeInventory::getTypeFolder(RES_TYPE_DDS) +
                  " [entry name=B]]");
    EXPECT_NE(TResforgeInventory::getTypeFolder(RES_TYPE_XML),
              TResforgeInventory::getTypeFolder(RES_TYPE_DDS));
}

TEST(ResforgeInventory, AliasesAndSearch) {
    TResforgeInventory inv;
    EXPECT_FALSE(inv.hasAliases());
    // Lookups must also work before newInventory, while there is no root yet.
    EXPECT_EQ(inv.search("X"), nullptr);
    EXPECT_EQ(inv.getRoot(), nullptr);
    TResourceId symbol;
    EXPECT_FALSE(inv.getSymbolFromAlias("A", symbol));

    inv.newInventory("Lib", "");
    inv.addAlias("X", "A");
    inv.addAlias("X", "B");
    inv.addAlias("Y", "C D");
    // An empty symbol or an empty alias adds nothing: neither E nor Z shows up in the outline
    // below.
    inv.addAlias("", "E");
    inv.addAlias("Z", "");
    EXPECT_TRUE(inv.hasAliases());
    EXPECT_EQ(outline(inv.getRoot()->findChild("aliases")),
              "aliases [alias name=X 'A,B', alias name=Y 'C D']");
    EXPECT_TRUE(inv.getSymbolFromAlias("B", symbol));
    EXPECT_EQ(symbol, "X");
    EXPECT_TRUE(inv.getSymbolFromAlias("C D", symbol));
    EXPECT_EQ(symbol, "Y");
    // An alias matches only as a whole and with its exact case, so neither "C" out of "C D" nor
    // "b" for "B" is found.
    EXPECT_FALSE(inv.getSymbolFromAlias("C", symbol));
    EXPECT_FALSE(inv.getSymbolFromAlias("b", symbol));

    inv.addEntry("first", "F\\one", RES_TYPE_STREAM);
    inv.addEntry("second", "G\\H\\", RES_TYPE_STREAM);
    EXPECT_EQ(inv.search("second")->getParam("name"), "second");
    EXPECT_EQ(inv.search("one"), nullptr); // display texts are not ids
    EXPECT_EQ(inv.search("Second"), nullptr);
}

// Stored in a resource file and read back, the inventory is the same document.
TEST(ResforgeInventory, WrittenIntoTheFileAndReadBack) {
    test::TTempDir dir;
    const std::string path = dir.file("inv.res");
    TResforgeInventory inv;
    inv.newInventory("Bäume", "Trees & more");
    // The umlaut, the ampersand and the angle brackets need correct encoding and escaping, and the
    // extra child shows that content below an entry is kept too.
    inv.addEntry("OB_1", "Laub\\Eiche <alt>", RES_TYPE_OBJECT)->newChild("parameters")->setParam("h", "12.5");
    inv.addAlias("OB_1", "oak");
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        writer.write("OB_1", "o", 1, RES_TYPE_OBJECT, 0, false);
        ASSERT_EQ(inv.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    const int32_t ind = reader.searchIndex(RES_INVENTORY_ID);
    // Stops the test here, because getItemData gives null for index 0 and the next lines
    // dereference it.
    ASSERT_NE(ind, 0);
    // The braces make a copy: typ is a field of a packed record, and the macro's reference
    // parameter cannot bind to it.
    EXPECT_EQ(uint16_t{reader.getItemData(ind)->typ}, RES_TYPE_XML);
    EXPECT_EQ(reader.getItemData(ind)->flags, 0);
    TResourceBlock block;
    ASSERT_EQ(reader.loadRes(ind, block), RES_TYPE_XML);
    // The block carries no terminator, so the length has to come from the record.
    const std::string text(reinterpret_cast<char*>(block.get()), reader.getItemData(ind)->sizeUnPack);
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF<?xml")) << text;
    EXPECT_NE(text.find("UTF-8"), std::string::npos);

    TDataStreamHeap stream(block.get(), reader.getItemData(ind)->sizeUnPack, 0);
    TXMLFile loaded;
    ASSERT_TRUE(loaded.load(stream, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
    EXPECT_EQ(loaded.getError(), 0);
    TResforgeInventory back;
    back.ownRoot(loaded);
    EXPECT_EQ(outline(back.getRoot()), outline(inv.getRoot()));
    TResourceId symbol;
    EXPECT_TRUE(back.getSymbolFromAlias("oak", symbol));
    EXPECT_EQ(symbol, "OB_1");
    EXPECT_EQ(back.search("OB_1")->findChild("parameters")->getParam("h"), "12.5");
    // An independent parser reads the same entry.
    const std::string file = dir.write("inv.xml", text);
    // The script expects the inventory as a child of the document's root element, and print puts
    // one blank between the two values.
    EXPECT_EQ(test::runPython("import xml.etree.ElementTree as E,sys\n"
                              "r=E.parse(sys.argv[1]).getroot().find('inventory')\n"
                              "print(r.get('name'), r.find('folder/entry').get('info'))",
                              {file}),
              "Bäume Eiche <alt>\n");
}

} // namespace
} // namespace vx
