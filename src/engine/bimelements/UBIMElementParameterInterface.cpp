/*
 * Supplies the neutral answers of an element without settings, and the forwarding of BIM calls to
 * a delegate. Each forwarding method calls getDelegate once to decide and, when there is one,
 * again to make the call; without a delegate it runs the inherited behaviour. An override of
 * getDelegate must therefore still return the element when asked again with false directly after a
 * successful lookup.
 */
#include "engine/bimelements/UBIMElementParameterInterface.h"

namespace vx {

VX_REGISTER_CLASS(TBIMElementParameterInterface, TBIMElementInterface)
VX_REGISTER_CLASS(TBIMElementParameterDelegateInterface, TBIMElementParameterInterface)

void TBIMElementParameterInterface::loadParameters(const TBIMElementLoadParameter&) {}
bool TBIMElementParameterInterface::allowElementParameters(const TBIMElementLoadParameter&) {
    return false;
}
void TBIMElementParameterInterface::setParameters(const TBIMElementLoadParameter&) {}
void TBIMElementParameterInterface::setParametersLogic(const TBIMElementLoadParameter&) {}
// False tells the caller that the change was not taken.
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

// Null sends all the forwarding methods below to the inherited behaviour, so a subclass has to
// override only this method to start delegating.
TBIMElementInterface* TBIMElementParameterDelegateInterface::getDelegate(bool) {
    return nullptr;
}

// The caller's flag counts for the first lookup only; the delegate itself is asked with false.
std::string TBIMElementParameterDelegateInterface::getBIMType(bool Aforce) {
    if (getDelegate(Aforce))
        return getDelegate(false)->getBIMType(false);
    return TBIMElementParameterInterface::getBIMType(Aforce);
}

bool TBIMElementParameterDelegateInterface::hasBIMObject(bool Aforce) {
    if (getDelegate(Aforce))
        return getDelegate(false)->hasBIMObject(false);
    return TBIMElementParameterInterface::hasBIMObject(Aforce);
}

// Here the caller's flag does reach the delegate, unlike in hasBIMObject.
std::unique_ptr<TBIMObject> TBIMElementParameterDelegateInterface::getBIMObject(bool Aforce) {
    if (getDelegate(Aforce))
        return getDelegate(false)->getBIMObject(Aforce);
    return TBIMElementParameterInterface::getBIMObject(Aforce);
}

// The pointer is handed on by reference, so the delegate works on the caller's own pointer. While
// the delegate stays the same, the object goes back to the element that getBIMObject got it from.
void TBIMElementParameterDelegateInterface::freeBIMObject(std::unique_ptr<TBIMObject>& bimObject,
                                                          bool Aforce) {
    if (getDelegate(Aforce))
        getDelegate(false)->freeBIMObject(bimObject, false);
    else
        TBIMElementParameterInterface::freeBIMObject(bimObject, Aforce);
}

// The delegate alone decides; this element's own permission is not asked as well.
bool TBIMElementParameterDelegateInterface::canChangeBIMObject(bool Aforce) {
    if (getDelegate(Aforce))
        return getDelegate(false)->canChangeBIMObject(false);
    return TBIMElementParameterInterface::canChangeBIMObject(Aforce);
}

std::unique_ptr<TBIMObject> TBIMElementParameterDelegateInterface::createBIMObject(bool Aforce) {
    if (getDelegate(Aforce))
        return getDelegate(false)->createBIMObject(Aforce);
    return TBIMElementParameterInterface::createBIMObject(Aforce);
}

// There is no flag to pass on, so both lookups use false.
int32_t TBIMElementParameterDelegateInterface::replaceAutoBIMProperty(int32_t Aproperty) {
    if (getDelegate(false))
        return getDelegate(false)->replaceAutoBIMProperty(Aproperty);
    return TBIMElementParameterInterface::replaceAutoBIMProperty(Aproperty);
}

// The delegate's answer is final: when it returns false, the inherited lookup is not tried
// afterwards.
bool TBIMElementParameterDelegateInterface::getBIMProperty(int32_t Aproperty, double& value) {
    if (getDelegate(false))
        return getDelegate(false)->getBIMProperty(Aproperty, value);
    return TBIMElementParameterInterface::getBIMProperty(Aproperty, value);
}

// Id and classifier are text properties too, so with a delegate they are the delegate's answers,
// not this element's.
bool TBIMElementParameterDelegateInterface::getBIMProperty(int32_t Aproperty, std::string& value) {
    if (getDelegate(false))
        return getDelegate(false)->getBIMProperty(Aproperty, value);
    return TBIMElementParameterInterface::getBIMProperty(Aproperty, value);
}

} // namespace vx
