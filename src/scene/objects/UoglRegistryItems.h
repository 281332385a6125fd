#pragma once

#include <memory>
#include <vector>

#include "core/UDBAbstract.h"

namespace vx {

// Takes every object whose use count is exactly 0 out of a registry array of owned object
// pointers in one pass (the survivors slide down in order) and hands them back to be freed
// once the array no longer holds them.
template <class T>
std::vector<std::unique_ptr<T>> takeUnusedItems(TDBAbstract& Aitems) {
    std::vector<std::unique_ptr<T>> unused;
    int32_t kept = 0;
    for (int32_t i = 1; i <= Aitems.maxind(); ++i) {
        T* item = *static_cast<T**>(Aitems.getItem(i));
        if (item->usecount() == 0)
            unused.emplace_back(item);
        else
            *static_cast<T**>(Aitems.getItem(++kept)) = item;
    }
    Aitems.setMaxind(kept);
    return unused;
}

} // namespace vx
