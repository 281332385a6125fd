#include "render/UoglInteractives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeViewportTools.h"
#include "core/UDBObject.h"

namespace vx {
namespace {

using test::TFakeInteractive;
using test::TFakeInteractives;

// The selection walk over lists of handles, each selected or not: the selected handles in
// index order, and whether two or more are selected, each flag read under its handle's lock.
TEST(Interactives, SelectionWalk) {
    struct TCase {
        std::string selected; // one character per handle, 'x' selected
        std::vector<int32_t> indices;
    };
    const std::vector<TCase> cases = {
        {"", {}},           {"-", {}},        {"x", {1}},          {"---x", {4}},
        {"x---", {1}},      {"x--x", {1, 4}}, {"-xx-", {2, 3}},    {"xxxxx", {1, 2, 3, 4, 5}},
        {"--x-x-", {3, 5}}, {"-----x", {6}},  {"x-----x", {1, 7}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.selected);
        TFakeInteractives interactives(nullptr);
        for (char flag : c.selected)
            interactives.add()->m_selected = flag == 'x';
        std::unique_ptr<TDBObject> selected = interactives.getSelectedInteractives();
        ASSERT_EQ(selected->maxind(), static_cast<int32_t>(c.indices.size()));
        EXPECT_FALSE(selected->freeobject());
        for (size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(selected->getObject(static_cast<int32_t>(i) + 1),
                      interactives.m_items[static_cast<size_t>(c.indices[i] - 1)].get());
        EXPECT_EQ(interactives.hasMultiselection(), c.indices.size() >= 2);
        for (const auto& item : interactives.m_items) {
            EXPECT_FALSE(item->m_readUnlocked);
            EXPECT_FALSE(item->isReading());
        }
    }
}

// A handle is active only when its projection lies strictly inside the view; update tags it.
TEST(Interactives, UpdateActivatesInsideTheView) {
    struct TCase {
        double x, y;
        bool active;
    };
    const std::vector<TCase> cases = {
        {1, 1, true},     {0.5, 0.5, true},   {399.9, 299.9, true}, {200, 150, true},
        {0, 150, false},  {200, 0, false},    {400, 150, false},    {200, 300, false},
        {-1, 150, false}, {200, -0.1, false}, {401, 301, false},    {0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TFakeInteractive interactive;
        interactive.m_active = !c.active;
        interactive.project(TFloat3d{c.x, c.y, 0.5});
        interactive.update(400, 300);
        EXPECT_EQ(interactive.isActive(), c.active);
        EXPECT_EQ(interactive.getTag(), 1);
    }
}

// Deleting the hot handle lets go of it; deleting another keeps it.
TEST(Interactives, DeletingTheHotOneClearsIt) {
    TFakeInteractives interactives(nullptr);
    interactives.add();
    TFakeInteractive* hot = interactives.add();
    interactives.add();
    interactives.setHotInteractive(hot);
    interactives.deleteInteractive(3);
    EXPECT_EQ(interactives.hotInteractive(), hot);
    interactives.deleteInteractive(1);
    EXPECT_EQ(interactives.hotInteractive(), hot);
    interactives.deleteInteractive(1);
    EXPECT_EQ(interactives.hotInteractive(), nullptr);
    EXPECT_EQ(interactives.getInteractiveCount(), 0);
}

// A new collection keeps its context, has no hot handle and fires no event; each event names
// the collection once set; search starts at the first handle; the construction mode is the
// viewport's.
TEST(Interactives, CollectionEventsAndSearch) {
    TObject context;
    TObject data;
    TFakeInteractives interactives(&context);
    EXPECT_EQ(interactives.context(), &context);
    EXPECT_EQ(interactives.hotInteractive(), nullptr);
    EXPECT_EQ(interactives.getVPControl(), nullptr);
    interactives.changed();
    interactives.updateInteractivesSelectEvent();
    interactives.interactiveActionEvent();
    interactives.afterInteractivesEvent();
    interactives.afterInteractivesMouseUpEvent();

    std::vector<std::string> fired;
    auto record = [&](const char* Aname) {
        return [&fired, &interactives, Aname](TObject* Asender) {
            EXPECT_EQ(Asender, &interactives);
            fired.emplace_back(Aname);
        };
    };
    interactives.setOnChanged([&](TInteractivesInterface* Asender) {
        EXPECT_EQ(Asender, &interactives);
        fired.emplace_back("changed");
    });
    interactives.setOnUpdateInteractivesSelect(record("select"));
    interactives.setOnInteractiveAction(record("action"));
    interactives.setOnAfterInteractives(record("after"));
    interactives.setOnAfterInteractivesMouseUp(record("mouseup"));
    interactives.afterInteractivesMouseUpEvent();
    interactives.changed();
    interactives.interactiveActionEvent();
    interactives.updateInteractivesSelectEvent();
    interactives.afterInteractivesEvent();
    EXPECT_EQ(fired, (std::vector<std::string>{"mouseup", "changed", "action", "select", "after"}));

    interactives.add();
    TFakeInteractive* first = interactives.add();
    first->m_data = &data;
    interactives.add()->m_data = &data;
    EXPECT_EQ(interactives.search(TInteractiveInterface::classInfo(), &data), first);
    EXPECT_EQ(interactives.search(TInteractiveInterface::classInfo(), &context), nullptr);
    EXPECT_EQ(interactives.getSelectedAllowedConstructionActions(), 40);
}

} // namespace
} // namespace vx
