// Reads arbitrary bytes as an attribute mapping file and maps an element that answers some
// computed properties. The rules must be numbered in file order, name a set and a property,
// and a second load must append the same rules again; every parameter made must belong to a
// rule whose target names it.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UDBSort.h"
#include "engine/bimelements/UBIMElementInterface.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "exchange/export/UBIMAttributeMapping.h"
#include "geometry/UDBParameters.h"

using vx::fuzz::check;

namespace {

// Answers a length as a number and a colour as text.
class TFuzzElement : public vx::TBIMElementInterface {
public:
    bool getBIMProperty(int32_t Aproperty, double& value) override {
        value = 2.5;
        return Aproperty == vx::BIM_PROPERTY_LENGTH;
    }
    bool getBIMProperty(int32_t Aproperty, std::string& value) override {
        value = "ja";
        return Aproperty == vx::BIM_PROPERTY_COLOR;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("mapping.xml", Adata, Asize);
    vx::TBIMAttributeMappingInterface mapping;
    const bool loaded = mapping.loadOutMapping(path);
    const vx::TDBBIMAttributeMapping& rules = mapping.mappings();
    const int32_t count = rules.maxind();
    check(loaded || count == 0);

    std::set<std::string> targets;
    int32_t previous = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const vx::TDBBIMAttributeMappingData& rule = *rules.getItemData(i);
        check(rule.m_number >= previous && rule.m_number >= 1);
        check(rule.m_type >= vx::BIM_MAPPING_UNKNOWN && rule.m_type <= vx::BIM_MAPPING_STRING);
        // At most three sources per output property.
        check(i < 4 || rules.getItemData(i - 3)->m_number < rule.m_number);
        previous = rule.m_number;
        check(rule.toAttribute().find('.') != std::string_view::npos);
        std::string name, setName;
        rule.getAttributeNameAndPath(name, setName);
        check(!setName.empty());
        targets.insert(setName + "\n" + name);
    }

    TFuzzElement element;
    std::unique_ptr<vx::TDBSortStringObjectMap> sets = rules.getParameterSets(nullptr, &element);
    check(count > 0 || !sets);
    for (int32_t s = 1; sets && s <= sets->maxind(); ++s) {
        const auto* parameters = static_cast<const vx::TDBParameters*>(sets->getItemData(s)->data);
        for (int32_t p = 1; p <= parameters->maxind(); ++p)
            check(targets.count(std::string(sets->getItemData(s)->source) + "\n" +
                                std::string(parameters->getItemData(p)->getName())) == 1);
    }

    // Loading again appends the same rules.
    check(mapping.loadOutMapping(path) == loaded);
    check(rules.maxind() == 2 * count);
    for (int32_t i = 1; i <= count; ++i) {
        check(rules.getItemData(i)->m_number == rules.getItemData(count + i)->m_number);
        check(rules.getItemData(i)->fromAttribute() == rules.getItemData(count + i)->fromAttribute());
        check(rules.getItemData(i)->toAttribute() == rules.getItemData(count + i)->toAttribute());
    }
    return 0;
}
