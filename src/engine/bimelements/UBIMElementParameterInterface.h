#pragma once

#include <string>

#include "engine/bimelements/UBIMElementInterface.h"
#include "engine/bimelements/UParameters.h"

namespace vx {

// An element that shows and edits its settings in the property grid. The defaults add no
// rows and take no change, for elements without settings of their own.
class TBIMElementParameterInterface : public TBIMElementInterface {
    VX_CLASS(TBIMElementParameterInterface)
public:
    virtual void loadParameters(const TBIMElementLoadParameter& Aparameter);
    virtual bool allowElementParameters(const TBIMElementLoadParameter& Aparameter);
    virtual void setParameters(const TBIMElementLoadParameter& Aparameter);
    virtual void setParametersLogic(const TBIMElementLoadParameter& Aparameter);
    virtual bool setParameter(TBIMElementSetParameter& parameter);
    virtual bool setParameterReturn(TBIMElementSetParameter& parameter);
    virtual bool setParameterExtend(TBIMElementSetParameter& parameter);
    virtual bool setParameterDraged(const TObject* Adata, TBIMElementSetParameter& parameter);
    virtual bool trySetParameter(const std::string& Aparameter, const std::string& Avalue);
};

// An element whose BIM object belongs to another element (say, a content that stands for
// the node holding it): the BIM calls go to that element while it exists, else to the
// element's own base behaviour. Forwarded calls ask the delegate not to create anything it
// lacks, except where a created object is what the caller wants back.
class TBIMElementParameterDelegateInterface : public TBIMElementParameterInterface {
    VX_CLASS(TBIMElementParameterDelegateInterface)
public:
    // The element that answers for this one; none here.
    virtual TBIMElementInterface* getDelegate(bool Aforce);

    std::string getBIMType(bool Aforce) override;
    bool hasBIMObject(bool Aforce) override;
    std::unique_ptr<TBIMObject> getBIMObject(bool Aforce) override;
    void freeBIMObject(std::unique_ptr<TBIMObject>& bimObject, bool Aforce) override;
    bool canChangeBIMObject(bool Aforce) override;
    std::unique_ptr<TBIMObject> createBIMObject(bool Aforce) override;
    int32_t replaceAutoBIMProperty(int32_t Aproperty) override;
    bool getBIMProperty(int32_t Aproperty, double& value) override;
    bool getBIMProperty(int32_t Aproperty, std::string& value) override;
    using TBIMElementInterface::getBIMProperty;
};

} // namespace vx
