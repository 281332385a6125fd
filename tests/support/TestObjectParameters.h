#pragma once

#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "resources/UResourceHooks.h"

namespace vx::test {

// Reads parameter sets the way the object library stores them: "parameterset" children
// named after the set, holding "parameter" children with a name and a value.
// Registered for its lifetime.
class TTestObjectParameters : public TResourceObjectParameters {
public:
    TTestObjectParameters() { setResourceObjectParameters(this); }
    ~TTestObjectParameters() override { setResourceObjectParameters(nullptr); }

    std::unique_ptr<TDBObjectBase> load(TXMLTag& Aparameters) override {
        auto sets = std::make_unique<TDBObjectBase>();
        for (int32_t i = 0; i < Aparameters.getChildCount(); ++i)
            if (Aparameters.getChildAt(i)->m_tagid == "parameterset")
                sets->add(new TObject);
        return sets;
    }
    bool isSatisfy(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                   const std::string& Avalue) override {
        const TXMLTag* parameter = find(Aparameters, Aset, Aparameter);
        return parameter && parameter->getParam("value") == Avalue;
    }
    bool getValue(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                  double& Avalue) override {
        const TXMLTag* parameter = find(Aparameters, Aset, Aparameter);
        if (!parameter)
            return false;
        Avalue = strToFloat(parameter->getParam("value"));
        return true;
    }
    // Its sets are bare objects with nothing to write.
    void writeToBIMObject(const TDBObjectBase&, TBIMObject&) override {}

private:
    static const TXMLTag* find(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter) {
        TXMLTag* set = Aparameters.getChildName("parameterset", Aset, false);
        return set ? set->getChildName("parameter", Aparameter, false) : nullptr;
    }
};

} // namespace vx::test
