#pragma once

// Files the object viewer's tests open: a resource file with one entry of each kind the
// viewer shows (and one it does not), and scene streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectGroupTestDocuments.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UUtilsMatrix.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResource.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx::test {

struct TObjviewerEntry {
    std::string id;
    uint16_t typ;
    std::string inventoryPath; // folders joined by "\"; empty: not in the inventory
    std::string bytes;
};

// A resource file of the entries with an inventory titled Ainfo.
inline std::string writeObjviewerRes(const std::string& Apath, const std::vector<TObjviewerEntry>& Aentries,
                                     const std::string& Ainfo) {
    TResourceWrite writer;
    writer.newFile(Apath, 0, 0);
    TResforgeInventory inventory;
    inventory.newInventory(Ainfo, Ainfo);
    for (const TObjviewerEntry& entry : Aentries) {
        EXPECT_EQ(writer.write(entry.id, entry.bytes.data(), static_cast<int32_t>(entry.bytes.size()),
                               entry.typ, 0, false),
                  0);
        if (!entry.inventoryPath.empty())
            inventory.addEntry(entry.id, entry.inventoryPath, entry.typ);
    }
    EXPECT_EQ(inventory.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
    EXPECT_EQ(writer.close(), 0);
    return Apath;
}

// The bytes a data stream with header holds after Awrite.
template <class TWrite>
std::string objviewerStreamBytes(const TWrite& Awrite) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Awrite(out);
    EXPECT_EQ(out.error(), 0);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// A scene tree of two cubes (12 triangles each, one of them 10 m east) on Aobjects.
inline std::unique_ptr<ToglSceneNode> makeObjviewerScene(ToglObjects& Aobjects, ToglObject* Acube) {
    auto scene = std::make_unique<ToglSceneNode>(&Aobjects, "Scene");
    auto part = std::make_unique<ToglSceneNode>(&Aobjects, "Part");
    TMatrix east;
    TMatrixHelper::ident(east);
    TMatrixHelper::translate(10, 0, 0, east);
    EXPECT_NE(part->getNode()->addStaticIdent(Acube), nullptr);
    EXPECT_NE(part->getNode()->addStaticSingle(Acube, east), nullptr);
    scene->addChild(std::move(part));
    return scene;
}

// "objects.res" with a cube "OBJ_CUBE" in folder "Bodies", and "lib.res" (titled
// "Library") with a node "NODE_N" and a scene "SCENE_S" placing the cube twice, a group
// "GROUP_G" placing it twice, a damaged node "NODE_BAD", and a bitmap "TEX_T" and an XML
// entry "XML_X" the viewer does not show. Afterwards the cube is registered in Aobjects.
inline void writeObjviewerResources(const TTempDir& Adir, ToglObjects& Aobjects,
                                    const std::function<void(const std::string&)>& Aopen) {
    const std::unique_ptr<ToglObject> cube = makeCube();
    Aopen(writeObjviewerRes(
        Adir.file("objects.res"),
        {{"OBJ_CUBE", RES_TYPE_OBJECT, "Bodies\\Cube",
          objviewerStreamBytes([&](TDataStreamInterface& Aout) { cube->writeToStream(Aout); })}},
        "Objects"));
    ToglObject* shared = Aobjects.loadItemFromResource("OBJ_CUBE");
    ASSERT_NE(shared, nullptr);
    const std::unique_ptr<ToglSceneNode> scene = makeObjviewerScene(Aobjects, shared);
    TGroupDocument group;
    const int lamp = group.addGroup("lamp");
    group.addResource(lamp, "OBJ_CUBE");
    group.addResource(lamp, "OBJ_CUBE", {{20, 0, 0}});
    const std::string sceneBytes =
        objviewerStreamBytes([&](TDataStreamInterface& Aout) { scene->writeToStream(Aout, nullptr); });
    const std::string nodeBytes = objviewerStreamBytes([&](TDataStreamInterface& Aout) {
        scene->getSceneChild(1)->getNode()->writeToStream(Aout, nullptr);
    });
    Aopen(writeObjviewerRes(
        Adir.file("lib.res"),
        {{"NODE_N", RES_TYPE_OBJECTNODE, "Nodes\\Node", nodeBytes},
         {"SCENE_S", RES_TYPE_SCENENODE, "Scenes\\Scene", sceneBytes},
         {"GROUP_G", RES_TYPE_OBJECTGROUP, "Groups\\Lamp", readFile(group.write(Adir, "g.xml"))},
         {"NODE_BAD", RES_TYPE_OBJECTNODE, "Nodes\\Damaged", "not a node"},
         {"TEX_T", RES_TYPE_BMP, "Textures\\Tex", "not shown"},
         {"XML_X", RES_TYPE_XML, "", "<x/>"}},
        "Library"));
}

} // namespace vx::test
