#pragma once

// A set of animated instances for tests of the contents that show them: each placement
// moves up by one unit per update call, and the bounds are the content's to fill. Only for
// test programs that link the scene graph library.

#include <memory>
#include <vector>

#include "core/UBBox.h"
#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglAnimator.h"

namespace vx::test {

class TRisingInstances : public ToglInstanzAnimatedInterface {
    VX_CLASS(TRisingInstances)
public:
    struct TItem {
        bool visible;
        TMatrix matrix;
        TBBox3d box{};
        TBoundingSphere sphere{};
    };
    std::unique_ptr<ToglInstanzAnimatedInterface> clone() const override {
        return std::make_unique<TRisingInstances>(*this);
    }
    int32_t getCount() const override { return static_cast<int32_t>(items.size()); }
    bool getVisible(int32_t Aind) const override { return items[Aind - 1].visible; }
    TBoundingSphere* getBoundSphere(int32_t Aind) override { return &items[Aind - 1].sphere; }
    TBBox3d* getBoundBox(int32_t Aind) override { return &items[Aind - 1].box; }
    TMatrix* getMatrix(int32_t Aind) override { return &items[Aind - 1].matrix; }
    void update(uint32_t) override {
        for (TItem& item : items)
            item.matrix[14] += 1;
    }
    std::vector<TItem> items;
};

inline TObjectClass TRisingInstances::classInfo() {
    static const TClassInfo info{"TRisingInstances", ToglInstanzAnimatedInterface::classInfo(), nullptr};
    return &info;
}

} // namespace vx::test
