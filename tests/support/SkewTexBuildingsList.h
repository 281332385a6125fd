#pragma once

// The modeller's building iterator over buildings the caller fills in.

#include "buildings_trees/buildings/USkewTexModeller.h"

#include <memory>
#include <vector>

namespace vx::test {

class TSkewTexBuildingsList : public TSkewTexBuildingsAbstractIterator {
public:
    bool setFirst() override {
        m_current = 0;
        return !buildings.empty();
    }
    bool getNext() override { return ++m_current < buildings.size(); }
    TBuilding* getBuilding() override { return buildings[m_current].get(); }

    std::vector<std::unique_ptr<TBuilding>> buildings;

private:
    size_t m_current = 0;
};

} // namespace vx::test
