/*
 * Gives tests a viewport's handles and measurement tool without any drawing or picking. A test
 * puts handles into the collection with add(), sets their public fields directly, and the code
 * under test then reaches them through the interface by index, counted from 1. The collection owns
 * its handles, so a pointer to one is good only until that handle is deleted or the list is reset.
 * Selection lives in the single handle; the collection's own selection queries give fixed answers
 * and do not look at it.
 */
#pragma once

// Stand-ins for what a viewport drives: handles and their collection over a plain list, and
// a measurement tool that does nothing. Tests override what they watch.

#include <memory>
#include <vector>

#include "render/UoglInteractives.h"
#include "render/UoglMeasurement.h"

namespace vx::test {

// A handle whose projection the test sets; it records whether its lock was held while its
// selection was read.
class TFakeInteractive : public TInteractiveInterface {
public:
    using TInteractiveInterface::project;
    ToglPerspectiveProject* getPerspective() override { return nullptr; }
    int32_t getConstructionMode() override { return 2; }
    void draw(bool) override {}
    // Matches by address, so a handle whose m_data is still null matches a null Adata.
    bool isInteractive(const TObject* Adata) override { return Adata == m_data; }
    // Succeeds without touching m_projection, so the point a test has set survives a reprojection.
    bool project() override { return true; }
    void project(double Ax, double Ay, double Az) override { m_projection = {Ax, Ay, Az}; }
    TFloat3d* getOrigin() override { return &m_origin; }
    TFloat3d* getProjection() override { return &m_projection; }
    bool isValid() override { return true; }
    void setActive(bool Aactive) override { m_active = Aactive; }
    bool isActive() override { return m_active; }
    void setSelected(bool Aselected) override { m_selected = Aselected; }
    bool isSelected() override {
        // Sticky: one read outside a read lock sets the flag, and later locked reads do not clear
        // it. A test that wants to check a second phase has to reset it itself.
        m_readUnlocked = m_readUnlocked || !isReading();
        return m_selected;
    }
    void setTag(int32_t Atag) override { m_tag = Atag; }
    int32_t getTag() override { return m_tag; }

    TObject* m_data = nullptr;
    TFloat3d m_origin{};
    TFloat3d m_projection{};
    bool m_active = false;
    bool m_selected = false;
    bool m_readUnlocked = false;
    int32_t m_tag = 0;
};

// A collection over a plain list of fake handles.
class TFakeInteractives : public TInteractivesInterface {
public:
    using TInteractivesInterface::getSelectedAllowedConstructionActions;
    using TInteractivesInterface::search;
    using TInteractivesInterface::TInteractivesInterface;

    ToglPerspectiveProject* getPerspective() override { return nullptr; }
    int32_t getConstructionMode() override { return 4; }
    // Destroys the handles directly, without going through deleteInteractive.
    void reset() override { m_items.clear(); }
    bool select(int32_t, int32_t, bool, bool, bool&) override { return false; }
    bool select(TInteractiveInterface*) override { return false; }
    bool deselect() override { return false; }
    bool checkUniqueActions() override { return false; }
    void addInteractive(TInteractiveInterface*, int32_t) override {}
    void deleteInteractive(int32_t Aind) override {
        // The base class runs while the handle is still in the list; the erase then destroys it
        // and moves each later handle down by one index.
        TInteractivesInterface::deleteInteractive(Aind);
        m_items.erase(m_items.begin() + (Aind - 1));
    }
    int32_t getInteractiveCount() override { return static_cast<int32_t>(m_items.size()); }
    TInteractiveInterface* getInteractive(int32_t Aind) override { return m_items[Aind - 1].get(); }
    TInteractiveInterface* search(TInteractiveClass AinteractiveClass, const TObject* Adata,
                                  int32_t& index) override {
        // The index is both start and result, and must be at least 1 on entry. A hit at 2 leaves
        // it at 2, so the caller passes 3 to find the next match.
        for (; index <= getInteractiveCount(); ++index) {
            TInteractiveInterface* item = getInteractive(index);
            if (item->isClass(AinteractiveClass) && item->isInteractive(Adata))
                return item;
        }
        // A miss leaves 0, which is no valid start: set the index back to 1 before searching
        // again.
        index = 0;
        return nullptr;
    }
    bool hasSelection() override { return false; }
    TInteractiveInterface* getSelectedInteractiveUnique() override { return nullptr; }
    bool validate() override { return true; }
    void update(int32_t, int32_t, int32_t, int32_t) override {}
    TFloat3d getUnProjection(double, double, double) override { return {}; }
    TFloat3d getProjection(double, double, double) override { return {}; }
    void draw() override {}
    void resetMouseAction() override {}
    int32_t getSelectedAllowedConstructionActions(int32_t AconstructionMode) override {
        // The result reveals the mode passed in: the collection's own mode 4 gives 40, a handle's
        // mode 2 gives 20.
        return 10 * AconstructionMode;
    }
    bool clicked(TShiftState) override { return false; }
    bool moved(const ToglPickRay&, int32_t, int32_t, TShiftState) override { return false; }
    bool keypressed(uint16_t, TShiftState) override { return false; }
    void updateEvent(TObject*) override {}
    void notifySelectedEvent(TObject*) override {}
    void notifyChangedEvent(TObject*) override {}

    TFakeInteractive* add() {
        // The list holds pointers, so the returned handle stays at its address when the list
        // grows.
        m_items.push_back(std::make_unique<TFakeInteractive>());
        return m_items.back().get();
    }

    std::vector<std::unique_ptr<TFakeInteractive>> m_items;
};

// A tool that only counts what the viewport asks of it.
class TCountingTool : public ToglMeasurementInterface {
public:
    bool hasMeasurements() override { return false; }
    void newMeasurements() override {}
    int32_t getMeasurementCount() override { return 0; }
    // Null for every index, in keeping with the count of 0.
    ToglMeasurementDBData* getMeasurement(int32_t) override { return nullptr; }
    void add() override {}
    void addToContent(ToglContentInterface*) override {}
    void copyToClipboard() override {}
    bool canNewPoly() override { return false; }
    void newLine() override {}
    bool isPicking() override { return false; }
    bool pick(int32_t, int32_t) override { return false; }
    bool cancelActiveMeasurement() override { return false; }
    bool evaluateKey(uint16_t) override { return false; }
    void draw() override {}
};

} // namespace vx::test
