/*
 * Holds a plane mapping as a mode and up to three point pairs, Q being the source and Z the
 * target, and turns it into a TTransform2d on request. usedPairs() limits what is compared,
 * written as text or XML, and sent to BIM, while assign, setData and load handle all three pairs.
 * Nothing is computed when points are stored; getTransform builds a new object from the current
 * mode and points at each call.
 */
#include "geodesy/transform/UMap.h"

#include <cmath>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "geodesy/transform/UTransform2d.h"

namespace vx {

VX_REGISTER_CLASS(TMap, TObject)
VX_REGISTER_CLASS(THeightTransformer, THeightTransformerInterface)

namespace {
// Each axis is checked by itself, and a difference of exactly 1e-8 already counts as unequal.
bool near(const TFloat2d& Aa, const TFloat2d& Ab) {
    return std::fabs(Aa.x - Ab.x) < 1e-8 && std::fabs(Aa.y - Ab.y) < 1e-8;
}

const char* const Q_NAMES[] = {"qa", "qb", "qc"};
const char* const Z_NAMES[] = {"za", "zb", "zc"};
} // namespace

TMap::TMap() : m_id(newGuid()) {}

// The identity is not copied, so a clone keeps the one its constructor created.
void TMap::assign(const TMap& Asource) {
    m_mode = Asource.m_mode;
    for (int i = 0; i < 3; ++i) {
        m_q[i] = Asource.m_q[i];
        m_z[i] = Asource.m_z[i];
    }
}

std::unique_ptr<TMap> TMap::clone() const {
    auto copy = std::make_unique<TMap>();
    copy->assign(*this);
    return copy;
}

// The identity survives; with MAP_NONE stored, getTransform returns null from then on.
void TMap::reset() {
    const TFloat2d zero{};
    setData(MAP_NONE, zero, zero, zero, zero, zero, zero);
}

// The points are stored one after another, so the arguments must not be this map's own points in
// swapped places. Passing m_z[0] as Aq1 and m_q[0] as Az1 would leave both equal to the old
// m_z[0].
void TMap::setData(int32_t Amode, const TFloat2d& Aq1, const TFloat2d& Aq2, const TFloat2d& Aq3,
                   const TFloat2d& Az1, const TFloat2d& Az2, const TFloat2d& Az3) {
    m_mode = Amode;
    m_q[0] = Aq1;
    m_q[1] = Aq2;
    m_q[2] = Aq3;
    m_z[0] = Az1;
    m_z[1] = Az2;
    m_z[2] = Az3;
}

void TMap::setTranslation(const TFloat2d& Afrom, const TFloat2d& Ato) {
    const TFloat2d zero{};
    setData(MAP_SHIFT, Afrom, zero, zero, Ato, zero, zero);
}

bool TMap::isEqual(int32_t Amode, const TFloat2d& Aq1, const TFloat2d& Aq2, const TFloat2d& Aq3,
                   const TFloat2d& Az1, const TFloat2d& Az2, const TFloat2d& Az3) const {
    if (m_mode != Amode)
        return false;
    const TFloat2d* q[] = {&Aq1, &Aq2, &Aq3};
    const TFloat2d* z[] = {&Az1, &Az2, &Az3};
    // Leftover points beyond the used pairs are ignored, so maps that differ only there are equal.
    for (int i = 0; i < usedPairs(); ++i)
        if (!near(m_q[i], *q[i]) || !near(m_z[i], *z[i]))
            return false;
    return true;
}

bool TMap::isEqual(const TMap& Amap) const {
    return isEqual(Amap.m_mode, Amap.m_q[0], Amap.m_q[1], Amap.m_q[2], Amap.m_z[0], Amap.m_z[1], Amap.m_z[2]);
}

std::string TMap::getDefinition() const {
    std::string text = std::to_string(m_mode);
    for (int i = 0; i < usedPairs(); ++i)
        for (double value : {m_q[i].x, m_q[i].y, m_z[i].x, m_z[i].y})
            text += ", " + floatToStr(value, 8);
    return text;
}

void TMap::setDefinition(const std::string& Adefinition) {
    int token = 0;
    // Every call consumes one token. The reads below stand in separate statements because their
    // order decides which coordinate gets which number: Q x, Q y, Z x, Z y, as getDefinition
    // writes them.
    auto next = [&]() { return std::string(trimView(getToken(Adefinition, token++, ','))); };
    // Stored before usedPairs() is asked, so the loop sees the new mode. Pairs it does not reach
    // keep their former points.
    m_mode = strToInt(next());
    for (int i = 0; i < usedPairs(); ++i) {
        m_q[i].x = strToFloat(next());
        m_q[i].y = strToFloat(next());
        m_z[i].x = strToFloat(next());
        m_z[i].y = strToFloat(next());
    }
}

void TMap::load(const TXMLTag& Axmltag) {
    // A tag without an id leaves the present identity in place.
    if (Axmltag.hasParam("id"))
        m_id = Axmltag.getParamGuid("id");
    m_mode = Axmltag.getParamInt("mode", MAP_NONE);
    for (int i = 0; i < 3; ++i) {
        m_q[i] = Axmltag.getParamFloat2d(Q_NAMES[i]);
        m_z[i] = Axmltag.getParamFloat2d(Z_NAMES[i]);
    }
}

void TMap::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParamInt("mode", m_mode);
    for (int i = 0; i < usedPairs(); ++i) {
        Axmltag.setParamFloat2d(Q_NAMES[i], m_q[i]);
        Axmltag.setParamFloat2d(Z_NAMES[i], m_z[i]);
    }
}

// The caller owns the result and must be ready for null, which stands for no mapping.
std::unique_ptr<TTransform2d> TMap::getTransform() const {
    if (m_mode == MAP_NONE)
        return nullptr;
    auto transform = std::make_unique<TTransform2d>();
    switch (m_mode) {
    case MAP_SHIFT:
        transform->setTransform(m_q[0], m_z[0]);
        break;
    case MAP_SIMILARITY:
        // Two point pairs give four equations for the four unknowns of a similarity; the affine
        // case needs three pairs for its six.
        transform->setTransform(m_q[0], m_q[1], m_z[0], m_z[1]);
        break;
    case MAP_AFFINE:
        transform->setTransform(m_q[0], m_q[1], m_q[2], m_z[0], m_z[1], m_z[2]);
        break;
    // An unlisted mode still yields an object, so null remains reserved for MAP_NONE.
    default:
        transform->setTransform();
        break;
    }
    return transform;
}

void TMap::writeToBIM(TBIMObject& AbimObject) const {
    // Per pair: Q x, Q y, Z x, Z y.
    static constexpr TBIM_ATTRIBUTE ATTRIBUTES[3][4] = {
        {TBIM_ATTRIBUTE_AFFINMAP_Q1_X, TBIM_ATTRIBUTE_AFFINMAP_Q1_Y, TBIM_ATTRIBUTE_AFFINMAP_Z1_X,
         TBIM_ATTRIBUTE_AFFINMAP_Z1_Y},
        {TBIM_ATTRIBUTE_AFFINMAP_Q2_X, TBIM_ATTRIBUTE_AFFINMAP_Q2_Y, TBIM_ATTRIBUTE_AFFINMAP_Z2_X,
         TBIM_ATTRIBUTE_AFFINMAP_Z2_Y},
        {TBIM_ATTRIBUTE_AFFINMAP_Q3_X, TBIM_ATTRIBUTE_AFFINMAP_Q3_Y, TBIM_ATTRIBUTE_AFFINMAP_Z3_X,
         TBIM_ATTRIBUTE_AFFINMAP_Z3_Y}};
    AbimObject.AddFamily(TBIM_FAMILY_AFFINMAP);
    // The row is the pair index and the columns must keep the order of the four calls below.
    for (int32_t i = 0; i < usedPairs(); ++i) {
        AbimObject.SetFloat64(ATTRIBUTES[i][0], m_q[i].x);
        AbimObject.SetFloat64(ATTRIBUTES[i][1], m_q[i].y);
        AbimObject.SetFloat64(ATTRIBUTES[i][2], m_z[i].x);
        AbimObject.SetFloat64(ATTRIBUTES[i][3], m_z[i].y);
    }
}

} // namespace vx
