#include "project/UvxPMSectorProperties.h"

namespace vx {

bool TvxPMSectorBaseGridProperty::operator==(const TvxPMSectorBaseGridProperty& Aother) const {
    if (typ != Aother.typ || cutToPics != Aother.cutToPics)
        return false;
    if (typ == 1)
        return scntx == Aother.scntx && scnty == Aother.scnty;
    if (typ == 2)
        return ssizex == Aother.ssizex && ssizey == Aother.ssizey;
    return true;
}

void TvxPMCombProperty::setDefault() {
    constraints =
        COMB_CONSTRAINT_SIZE | COMB_CONSTRAINT_TEXTURE | COMB_CONSTRAINT_SAMECELLS | COMB_CONSTRAINT_SAMETEX;
    constrsizex = 4000.0;
    constrsizey = 4000.0;
    constrtexx = 4096;
    constrtexy = 4096;
    geoaction = 3;
    texaction = 3;
    texmode = COMB_TEXMODE_LARGESTPOWER2;
}

} // namespace vx
