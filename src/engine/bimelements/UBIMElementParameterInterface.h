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

} // namespace vx
