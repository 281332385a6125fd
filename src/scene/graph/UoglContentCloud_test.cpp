/*
 * Runs the cloud content through the lists, nodes and scene nodes that carry it, and checks its
 * streams, bounds, drawing and XML. newCloudContent leaves each cloud with the fixture and gives
 * the content only a view on it, so clouds[0] belongs to the first content a test made. The stream
 * tests choose a container for writing and one for reading, and that pair decides whether the view
 * is found again. The copy tests expect the opposite of a round trip: null from clone, nothing
 * changed by assign, and lists that come out one content shorter.
 */
#include "scene/graph/UoglContentCloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CloudTestObjects.h"
#include "RecordingOglEngine.h"
#include "SceneTestContent.h"
#include "SceneTestPlacements.h"
#include "core/UDataStream.h"
#include "core/UUtils.h"
#include "core/UUtilsMatrix.h"
#include "core/UXMLTag.h"
#include "engine/UProjectDomainObjects.h"
#include "engine/binding/domain_objects.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

// The box runs from (100, 200, 30) to (104, 206, 42). Its upper corner is no point of the scan: x
// and z come from the second point, y from the third, so bounds taken from a single point would
// not pass. The edges 4, 6 and 12 give a whole diagonal of 14.
const std::vector<TFloat3d> SCAN = {{100, 200, 30}, {104, 203, 42}, {101, 206, 35}};

class oglContentCloud : public ::testing::Test {
protected:
    // Reading a cloud content adds to a list that belongs to the process, not to the test. Without
    // this the count of 1 expected below would depend on which tests ran before. It runs before
    // the fixture's clouds are destroyed.
    void TearDown() override { TProjectDomainObjects::finalize(); }

    // A content viewing a fresh cloud over SCAN, named Aname.
    std::unique_ptr<ToglContentCloud> newCloudContent(const std::string& Aname) {
        // The view gets a plain pointer, so the cloud is stored first. Growth of the vector moves
        // the owning pointers and not the clouds, which keeps the views made earlier valid.
        clouds.push_back(makeTestCloud(SCAN));
        return std::make_unique<ToglContentCloud>(makeTestCloudAccess(clouds.back().get(), Aname));
    }

    // Acontents written as a list with Acontainer and read back with AreadContainer.
    std::unique_ptr<ToglContents> roundTrip(ToglContents& Acontents, TVireoContainer* Acontainer,
                                            TVireoContainer* AreadContainer) {
        // Both streams need the same header flag, and out has to live until in is done, since in
        // is built on its buffer.
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        Acontents.writeToStream(nullptr, out, Acontainer);
        EXPECT_EQ(out.error(), 0);
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        auto read = std::make_unique<ToglContents>();
        read->loadFromStream(nullptr, in, AreadContainer);
        EXPECT_EQ(in.error(), 0);
        // Nothing may be left over: the reader takes exactly what the writer put down, even where
        // no view is found for the content.
        EXPECT_EQ(in.getRemaining(), 0);
        return read;
    }

    // Owns the clouds for the whole test. Contents are locals of the test bodies and go first, so
    // no view outlives its cloud.
    std::vector<std::unique_ptr<TCloud>> clouds;
};

TEST_F(oglContentCloud, ACloudStreamedThroughTheContainerIsFoundAgain) {
    auto container = makeTestContainer();
    ToglContents list;
    std::unique_ptr<ToglContentInterface> owned = newCloudContent("Bridge scan");
    // Taken before the list gets the content, because owned can't be relied on after
    // addContentCheck.
    auto* content = static_cast<ToglContentCloud*>(owned.get());
    content->setLayer(5);
    ASSERT_NE(list.addContentCheck(owned), nullptr);
    // The project holds the cloud itself; the content registers its view when written.
    container->RegisterObject(clouds[0]->AsType_DomainObject().get());
    EXPECT_EQ(content->getId(), content->cloudview()->GetGuid());

    // Written directly and not through the list, so the record ends with the content's own last
    // field. That is the cloud's GUID, 16 bytes long, behind the base record.
    TDataStreamHeap record(STREAM_FLAG_HEADER);
    content->writeToStream(nullptr, record, nullptr);
    // Guards the copy below, which would otherwise start before the buffer on a shorter record.
    ASSERT_GE(record.getSize(), 16);
    TGUID stored{};
    std::memcpy(&stored, record.stream() + record.getSize() - 16, 16);
    EXPECT_EQ(stored, clouds[0]->GetGuid());

    auto read = roundTrip(list, container.get(), container.get());
    ASSERT_EQ(read->getContentCount(), 1);
    // Contents are numbered from 1, so this is the first and only one.
    auto* back = dynamic_cast<ToglContentCloud*>(read->getContent(1));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->cloudview(), nullptr);
    EXPECT_TRUE(back->cloudview()->IsEqualTo(content->cloudview()->m_classID));
    EXPECT_EQ(back->getId(), content->getId());
    EXPECT_EQ(back->layer(), 5);
    EXPECT_TRUE(back->hasData());
    EXPECT_EQ(back->tryGetCaption(0), "Bridge scan");
    // The cloud's domain object is kept for the process from then on.
    TProjectDomainObjects* kept = TProjectDomainObjects::getProjectDomainObjects(false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count(), 1);
    EXPECT_NE(kept->getCloudOwn(clouds[0]->GetGuid(), nullptr), nullptr);
}

TEST_F(oglContentCloud, WithoutTheContainersObjectNoViewIsFound) {
    // Two separate containers: the writer gets the view registered on writing, the stranger is
    // only ever read from.
    auto writer = makeTestContainer();
    auto stranger = makeTestContainer();
    ToglContents list;
    std::unique_ptr<ToglContentInterface> owned = newCloudContent("scan");
    list.addContentCheck(owned);
    const struct {
        const char* name;
        TVireoContainer* write;
        TVireoContainer* read;
    } cases[] = {
        {"no container at all", nullptr, nullptr},
        {"written with one, read without", writer.get(), nullptr},
        {"read with a container that never saw it", writer.get(), stranger.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list refuses a content without data.
        EXPECT_EQ(roundTrip(list, c.write, c.read)->getContentCount(), 0);

        // The list drops a content without a view, so the single record is written and read
        // outside a list to look at the content itself.
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        ToglContents::saveContentToStream(list.getContent(1), nullptr, out, c.write);
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        auto alone = ToglContents::loadContentFromStream(nullptr, in, c.read);
        ASSERT_NE(alone, nullptr);
        // The record is used up although no view was found, so whatever follows it in a longer
        // stream would still be read from the right place.
        EXPECT_EQ(in.getRemaining(), 0);
        EXPECT_EQ(static_cast<ToglContentCloud*>(alone.get())->cloudview(), nullptr);
        EXPECT_FALSE(alone->hasData());
        // With no view to take a GUID from, the id can only have come from the base record.
        EXPECT_EQ(alone->getId(), list.getContent(1)->getId());
    }

    // A content that already has a view keeps it when the container does not know the id.
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list.getContent(1)->writeToStream(nullptr, out, writer.get());
    auto keeper = newCloudContent("kept");
    // The address is kept, not just the name, to show that the very same view stays and is not
    // replaced by an equal one.
    TCloudAccess* view = keeper->cloudview();
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    keeper->loadFromStream(nullptr, in, stranger.get());
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(keeper->cloudview(), view);
    EXPECT_EQ(keeper->tryGetCaption(0), "kept");
}

TEST_F(oglContentCloud, IsNeverCopiedAndAssignChangesNothing) {
    auto content = newCloudContent("original");
    content->setLayer(2);
    // Layer 2 and tag 9 are set so that a copied value would show: the sources below carry the
    // layers 7 and 8.
    content->setTag(9);
    const TGUID id = content->getId();
    EXPECT_EQ(content->clone(nullptr, 0, true), nullptr);
    EXPECT_EQ(ToglContents::clone(nullptr, content.get(), true, 0, nullptr), nullptr);
    const TMatrix shift = test::translation(1, 2, 3);
    // The same request with a matrix to move the copy by, which must also end in null and not in a
    // moved content.
    EXPECT_EQ(ToglContents::clone(nullptr, content.get(), true, 0, &shift), nullptr);

    auto other = newCloudContent("other");
    other->setLayer(7);
    auto box = test::makeTestContent({0, 0, 0}, {1, 1, 1});
    box->setLayer(8);
    // One source of the same class and one of another, as assign could treat them differently. The
    // casts give both list entries one pointer type.
    for (ToglContentInterface* source :
         {static_cast<ToglContentInterface*>(other.get()), static_cast<ToglContentInterface*>(box.get())}) {
        // Asks for the id to be copied too. A changed id would part the content from its view,
        // which the container knows by that GUID.
        content->assign(nullptr, source, true, 0);
        EXPECT_EQ(content->getId(), id);
        EXPECT_EQ(content->layer(), 2);
        EXPECT_EQ(content->tag(), 9);
        EXPECT_EQ(content->tryGetCaption(0), "original");
    }
}

// Every way lists, node data and scene nodes copy their contents, each given a list of a
// box, a cloud and a box: the copy holds the two boxes and nothing else.
TEST_F(oglContentCloud, EveryCopyPathSkipsTheCloud) {
    // The cloud sits between the boxes on purpose: a copy loop that stopped at the null clone
    // would lose the last box and return 1 instead of 2.
    auto fill = [&](ToglContents& Alist) {
        std::unique_ptr<ToglContentInterface> first = test::makeTestContent({0, 0, 0}, {1, 1, 1});
        std::unique_ptr<ToglContentInterface> cloud = newCloudContent("skipped");
        std::unique_ptr<ToglContentInterface> last = test::makeTestContent({5, 5, 5}, {6, 6, 6});
        Alist.addContentCheck(first);
        Alist.addContentCheck(cloud);
        Alist.addContentCheck(last);
        // This assertion leaves only the lambda when it fails, and it needs the lambda to return
        // void.
        ASSERT_EQ(Alist.getContentCount(), 3);
    };
    const TMatrix shift = test::translation(10, 0, 0);
    using TCopy = std::function<int32_t(ToglContents & Asource)>;
    // Each entry copies the given list its own way and returns how many contents arrived, which
    // has to be 2.
    const struct {
        const char* name;
        TCopy copy;
    } paths[] = {
        {"list assign",
         [](ToglContents& Asource) {
             ToglContents copy;
             copy.assign(nullptr, Asource, true, 0);
             return copy.getContentCount();
         }},
        {"addContents",
         [](ToglContents& Asource) {
             ToglContents copy;
             copy.addContents(nullptr, Asource, false, 0);
             return copy.getContentCount();
         }},
        {"addContents moved",
         [&](ToglContents& Asource) {
             ToglContents copy;
             copy.addContents(&shift, nullptr, Asource, false, 0);
             return copy.getContentCount();
         }},
        {"addContents of a scope",
         [](ToglContents& Asource) {
             ToglContents copy;
             copy.addContents(GUID_NULL, nullptr, Asource, false, 0);
             return copy.getContentCount();
         }},
        {"copyFrom",
         [](ToglContents& Asource) {
             ToglContents copy;
             copy.copyFrom(nullptr, Asource, true, 0, nullptr);
             return copy.getContentCount();
         }},
        {"copyFrom one content",
         [](ToglContents& Asource) {
             ToglContents copy;
             // Hands the contents over one at a time, from 1 up to and including the count, so the
             // cloud is passed by itself as number 2.
             for (int32_t i = 1; i <= Asource.getContentCount(); ++i)
                 copy.copyFrom(nullptr, Asource.getContent(i), true, 0, nullptr);
             return copy.getContentCount();
         }},
        {"node data assign and clone",
         [](ToglContents& Asource) {
             // The node is filled twice, by addContents and by copyFrom, with two boxes each time.
             // Assigning and cloning keep all four, and 4 / 2 gives the 2 that the other paths
             // return.
             ToglNode node(nullptr);
             node.contents()->addContents(nullptr, Asource, true, 0);
             node.contents()->copyFrom(nullptr, Asource, true, 0, nullptr);
             ToglNode assigned(nullptr);
             assigned.assign(node, true);
             return assigned.clone(true)->contents()->getContentCount() / 2;
         }},
        {"node data copyFrom moved",
         [&](ToglContents& Asource) {
             ToglNode from(nullptr);
             from.contents()->copyFrom(nullptr, Asource, true, 0, nullptr);
             ToglNode to(nullptr);
             to.copyFrom(from, false, 0, &shift);
             return to.contents()->getContentCount();
         }},
        {"scene node clone and merge",
         [&](ToglContents& Asource) {
             ToglSceneNode root;
             auto owned = std::make_unique<ToglSceneNode>(nullptr, "child", 1);
             // Fetched before the move into root, which leaves owned empty.
             ToglSceneNode* child = owned.get();
             root.addChild(std::move(owned));
             child->getNode()->contents()->copyFrom(nullptr, Asource, true, 0, nullptr);
             auto copy = root.clone(true);
             ToglSceneNode merged;
             // Merges the cloned tree, moved by shift, into an empty one. The boxes hang on a
             // child, so they arrive only if the children are copied as well.
             merged.copyNodesFrom(static_cast<ToglSceneNode&>(*copy), false, &shift);
             ToglContents flat;
             // Gathers the contents of the child nodes in one flat list, where they can be
             // counted.
             merged.copyChildsTo(flat, false, nullptr);
             return flat.getContentCount();
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        // A new list for every path, so that no path sees what an earlier one did to its source.
        ToglContents source;
        fill(source);
        EXPECT_EQ(path.copy(source), 2);
        // Copying must not take anything out of the source: the cloud is skipped, not removed.
        EXPECT_EQ(source.getContentCount(), 3);
    }
}

TEST_F(oglContentCloud, BoundsCaptionAndDrawingComeFromTheView) {
    auto content = newCloudContent("Pier 3");
    // Nothing is computed before calcBound.
    EXPECT_TRUE(content->getBoundBox()->min.isEqual({0, 0, 0}, 1e-12));
    EXPECT_DOUBLE_EQ(content->getBoundSphere()->radius, 0);
    content->calcBound();
    EXPECT_TRUE(content->getBoundBox()->min.isEqual({100, 200, 30}, 1e-12));
    EXPECT_TRUE(content->getBoundBox()->max.isEqual({104, 206, 42}, 1e-12));
    EXPECT_TRUE(content->getBoundSphere()->center.isEqual({102, 203, 36}, 1e-12));
    // The sphere goes round the box: sqrt(16 + 36 + 144) / 2 = 14 / 2 = 7, about the box's middle
    // (102, 203, 36).
    EXPECT_DOUBLE_EQ(content->getBoundSphere()->radius, std::sqrt(4.0 * 4 + 6 * 6 + 12 * 12) / 2);
    EXPECT_EQ(content->tryGetCaption(1), "Pier 3");
    EXPECT_TRUE(content->hasData());

    // A view on a cloud without points, and no view: bounded by the origin, no data.
    auto hollow = std::make_unique<ToglContentCloud>(makeTestCloudAccess(nullptr, "hollow"));
    ToglContentCloud none;
    for (ToglContentCloud* c : {hollow.get(), &none}) {
        c->calcBound();
        EXPECT_TRUE(c->getBoundBox()->max.isEqual({0, 0, 0}, 1e-12));
        // The bound is a real box of size zero at the origin, which differs from an empty box that
        // encloses nothing.
        EXPECT_FALSE(c->getBoundBox()->IsEmpty());
        EXPECT_DOUBLE_EQ(c->getBoundSphere()->radius, 0);
        EXPECT_FALSE(c->hasData());
    }

    content->render(4); // no engine: nothing to draw on
    {
        // While this object lives, render finds it as the engine; no call here passes it on.
        test::TRecordingOglEngine engine;
        content->render(4);
        content->render(6, nullptr);
        // A content without a view still reaches the engine, with a null cloud, which makes the
        // third recorded draw.
        none.render(1);
        ASSERT_EQ(engine.clouds.size(), 3u);
        EXPECT_EQ(engine.clouds[0].layer, 4);
        EXPECT_EQ(engine.clouds[0].cloud, content->cloudview());
        EXPECT_EQ(engine.clouds[1].layer, 6);
        EXPECT_EQ(engine.clouds[1].cloud, content->cloudview());
        EXPECT_EQ(engine.clouds[2].cloud, nullptr);
    }
}

TEST_F(oglContentCloud, XmlHoldsNothingOfIt) {
    auto content = newCloudContent("scan");
    const TGUID id = content->getId();
    TXMLTag written("content");
    content->writeToXML(nullptr, written);
    EXPECT_EQ(written.getParamCount(), 0);
    EXPECT_EQ(written.getChildCount(), 0);

    // An element with an id and flags, as another kind of content might have. Taking the id over
    // would cut the content off from its view.
    TXMLTag foreign("content");
    foreign.setParamGuid("id", newGuid());
    foreign.setParamInt("flags", 3);
    content->loadFromXML(nullptr, foreign);
    EXPECT_EQ(content->getId(), id);
    EXPECT_EQ(content->getFlags(), 0);

    // Lists write its element, and reading it back makes no content.
    ToglContents list;
    std::unique_ptr<ToglContentInterface> owned = std::move(content);
    list.addContentCheck(owned);
    TXMLTag scene("contents");
    list.writeToXML(nullptr, scene);
    // The element itself is written although it holds nothing of the cloud.
    ASSERT_EQ(scene.getChildCount(), 1);
    ToglContents read;
    read.loadFromXML(nullptr, scene);
    EXPECT_EQ(read.getContentCount(), 0);
}

} // namespace
} // namespace vx
