#include "engine/bimelements/UBIMElementParameterInterface.h"

namespace vx {

VX_REGISTER_CLASS(TBIMElementParameterInterface, TBIMElementInterface)

void TBIMElementParameterInterface::loadParameters(const TBIMElementLoadParameter&) {}
bool TBIMElementParameterInterface::allowElementParameters(const TBIMElementLoadParameter&) {
    return false;
}
void TBIMElementParameterInterface::setParameters(const TBIMElementLoadParameter&) {}
void TBIMElementParameterInterface::setParametersLogic(const TBIMElementLoadParameter&) {}
bool TBIMElementParameterInterface::setParameter(TBIMElementSetParameter&) {
    return false;
}
bool TBIMElementParameterInterface::setParameterReturn(TBIMElementSetParameter&) {
    return false;
}
bool TBIMElementParameterInterface::setParameterExtend(TBIMElementSetParameter&) {
    return false;
}
bool TBIMElementParameterInterface::setParameterDraged(const TObject*, TBIMElementSetParameter&) {
    return false;
}
bool TBIMElementParameterInterface::trySetParameter(const std::string&, const std::string&) {
    return false;
}

} // namespace vx
