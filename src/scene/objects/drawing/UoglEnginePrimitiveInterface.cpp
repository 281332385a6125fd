/*
 * Turns colours into materials of the current render engine and selects them. The integer and
 * float forms all end in the ToglColor form, which asks the engine for a matching material and
 * passes it to the virtual setMaterial, so an override sees colour choices too. The engine is
 * looked up anew on each call.
 */
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"

#include "core/UoglColor.h"
#include "scene/objects/UoglEngineInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglEnginePrimitiveInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(ToglEnginePrimitiveInterface2D, ToglEnginePrimitiveInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglEnginePrimitiveInterface3D, ToglEnginePrimitiveInterface)

void ToglEnginePrimitiveInterface::setMaterial(ToglMaterial* Amaterial) {
    if (ToglEngineInterface* engine = getOglEngine())
        engine->setMaterial(Amaterial, 0, -1);
}

void ToglEnginePrimitiveInterface::setColor(int32_t Acolor, bool Areverseorder, uint16_t Aflags) {
    ToglColor color;
    color.initi(Acolor, Areverseorder);
    setColor(color, Aflags);
}

void ToglEnginePrimitiveInterface::setColorAlpha(int32_t Acolor, float Aalpha, bool Areverseorder,
                                                 uint16_t Aflags) {
    ToglColor color;
    color.initi(Acolor, Aalpha, Areverseorder);
    setColor(color, Aflags);
}

void ToglEnginePrimitiveInterface::setColor(float Ared, float Agreen, float Ablue, uint16_t Aflags) {
    // Alpha is 0 here as well, as in the integer form without an alpha; use setColorAlpha where it
    // matters.
    setColorAlpha(Ared, Agreen, Ablue, 0, Aflags);
}

void ToglEnginePrimitiveInterface::setColorAlpha(float Ared, float Agreen, float Ablue, float Aalpha,
                                                 uint16_t Aflags) {
    setColor(ToglColor{Ared, Agreen, Ablue, Aalpha}, Aflags);
}

void ToglEnginePrimitiveInterface::setColor(const ToglColor& Acolor, uint16_t Aflags) {
    if (ToglEngineInterface* engine = getOglEngine())
        setMaterial(engine->getColorMaterial(Acolor, Aflags, 1.0f));
}

void ToglEnginePrimitiveInterface::setPointMaterial(const ToglColor& Acolor, int32_t Atype) {
    if (ToglEngineInterface* engine = getOglEngine())
        setMaterial(engine->getPointMaterial(Acolor, Atype));
}

bool ToglEnginePrimitiveInterface2D::getIntersection(const TFloat2d& Aa, const TFloat2d& Ab,
                                                     const TFloat2d& Ac, const TFloat2d& Ad, TFloat2d& f2d) {
    // Interior means that touching ends do not count: (0,0)-(2,2) and (2,2)-(4,0) return false,
    // yet f2d becomes (2,2). A written point alone is therefore no sign of a crossing.
    return getSegmentIntersection2d(Aa, Ab, Ac, Ad, SEGMENT_INTERIOR, f2d);
}

} // namespace vx
