// The inputs of the gradient generator of a cable route and the results of its crossings.

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "morvex/Values.h"
#include "morvex/bim/BimStore.h"
#include "morvex/bim/BimVocabulary.h"
#include "morvex/bim/MorvexBim.h"
#include "morvex/catalogue/routemodels_services.h"
#include "morvex/catalogue/routemodels_tags.h"
#include "morvex/route/Alignment.h"

namespace vx::morvex {

namespace {

// A crossing: its stations, optional pits and its setting, each held by a reference.
struct TCrossing {
    // Both are alignment stations. generatorAddCrossing takes them as given once they are finite.
    double start = 0, end = 0;
    // The order is start pit, end pit, crossing setting. A pit that was not given stays a null
    // entry.
    std::array<MvxRef, 3> refs{};
};

// The generator owns one count on each non-null reference in m_crossings. TCrossing is plain data
// whose copies count nothing, so a crossing may leave the list only through clearCrossings;
// erasing an entry directly would leak its references.
class TMvxGenerator : public TMvxGenericObject {
public:
    TMvxGenerator() : TMvxGenericObject(MVX_CLASS_TGradienteGenerator) {}
    ~TMvxGenerator() override { clearCrossings(); }
    void clearCrossings() {
        for (const TCrossing& c : m_crossings)
            for (MvxRef ref : c.refs)
                mvx_Release(ref);
        // The list is emptied right after the releases, so a later call or the destructor cannot
        // release the same references again.
        m_crossings.clear();
    }

    // Station, height and incline.
    std::array<double, 3> m_start{}, m_end{};
    // Each entry holds start station, end station, t value and minimum distance, in the order in
    // which generatorConstraintAt hands them out.
    std::vector<std::array<double, 4>> m_constraints;
    std::vector<TCrossing> m_crossings;
};

// The cast gives null for an object of another class, so every service below tests the result
// before it touches a field.
std::shared_ptr<TMvxGenerator> generatorOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxGenerator>(genericOf(Aref));
}

// Writes consecutive values to the given addresses and skips null ones. Avalues must hold at least
// as many numbers as there are addresses.
void putAll(std::initializer_list<double*> Aaims, const double* Avalues) {
    for (double* aim : Aaims) {
        if (aim)
            *aim = *Avalues;
        // The source advances for a skipped address too, so the values keep their places: with
        // {null, &h, &i} the second value still goes to h.
        ++Avalues;
    }
}

// Guards the setters as a whole: one NaN or infinity among the arguments and nothing is stored, so
// a start or end is never half replaced.
bool finite(std::initializer_list<double> Avalues) {
    for (double v : Avalues)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The BIM attribute of each length kind, in the order of TCrossingLengthType. The vocabulary
// has no attribute for the influence lengths: they join the crossing family under ids of
// their own.
constexpr std::array<std::string_view, 4> LENGTH_ATTRIBUTES = {
    "CABLECROSSING_EINFLUSSLAENGE_2D", "CABLECROSSING_EINFLUSSLAENGE_3D", "CABLECROSSING_BOHRUNGSLAENGE_2D",
    "CABLECROSSING_BOHRUNGSLAENGE_3D"};
// Counts the leading entries of LENGTH_ATTRIBUTES that crossingWriteBIMObject must add to the
// family itself. The two influence lengths therefore have to stay in front.
constexpr size_t OWN_LENGTH_ATTRIBUTES = 2;

// The vocabulary lists a start and an end station attribute for each range kind, pair after
// pair in the order of TRangeType.
constexpr uint32_t FIRST_RANGE_ATTRIBUTE =
    static_cast<uint32_t>(BimAttributeOrdinal::CABLECROSSING_STARTSTATION_BAUGRUBE_ANFANG);
constexpr uint32_t RANGE_KINDS = 8;
// Eight pairs take sixteen consecutive ordinals, so the last one lies 15 after the first. The
// build stops here if the vocabulary gains, loses or moves an entry such that the pair arithmetic
// no longer ends on the right attribute.
static_assert(FIRST_RANGE_ATTRIBUTE + 2 * RANGE_KINDS - 1 ==
              static_cast<uint32_t>(BimAttributeOrdinal::CABLECROSSING_ENDSTATION_GRADIENTENEINFLUSSBEREICH));

// Writes Avalue under the attribute Aid of the BIM object when Aset, else removes what an
// earlier write left there.
void writeOrRemove(MvxRef AbimObject, std::string_view Aid, bool Aset, double Avalue) {
    // The id text is a handle made for this one call and released below on both paths.
    const MvxRef id = newText16(std::string(Aid));
    if (Aset)
        mvx_BIMObject_SetFloat64(AbimObject, MVX_BIM_NO_ENUM, id, Avalue, 0);
    else
        mvx_BIMObject_TryRemoveValue(AbimObject, MVX_BIM_NO_ENUM, id);
    mvx_Release(id);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeGradienteGenerator() {
    return std::make_shared<TMvxGenerator>();
}

void generatorStart(MvxRef Aself, double* aimStartStation, double* aimStartHeight, double* aimStartIncline) {
    auto self = generatorOf(Aself);
    // An object that is no generator answers with three zeros, so the caller's variables are set
    // in any case.
    const std::array<double, 3> v = self ? self->m_start : std::array<double, 3>{};
    putAll({aimStartStation, aimStartHeight, aimStartIncline}, v.data());
}

void generatorSetStart(MvxRef Aself, double AstartStation, double AstartHeight, double AstartIncline) {
    auto self = generatorOf(Aself);
    if (self && finite({AstartStation, AstartHeight, AstartIncline}))
        self->m_start = {AstartStation, AstartHeight, AstartIncline};
}

void generatorEnd(MvxRef Aself, double* aimEndStation, double* aimEndHeight, double* aimEndIncline) {
    auto self = generatorOf(Aself);
    const std::array<double, 3> v = self ? self->m_end : std::array<double, 3>{};
    putAll({aimEndStation, aimEndHeight, aimEndIncline}, v.data());
}

void generatorSetEnd(MvxRef Aself, double AendStation, double AendHeight, double AendIncline) {
    auto self = generatorOf(Aself);
    if (self && finite({AendStation, AendHeight, AendIncline}))
        self->m_end = {AendStation, AendHeight, AendIncline};
}

int32_t generatorNumConstraints(MvxRef Aself) {
    auto self = generatorOf(Aself);
    return self ? static_cast<int32_t>(self->m_constraints.size()) : 0;
}

// An index outside the list gives four zeros, which a stored constraint of zeros would give as
// well; generatorNumConstraints tells the two apart.
void generatorConstraintAt(MvxRef Aself, double* aimStartStation, double* aimEndStation, double* aimTValue,
                           double* aimMinDistance, int32_t Aindex) {
    auto self = generatorOf(Aself);
    const bool inside = self && Aindex >= 0 && Aindex < static_cast<int32_t>(self->m_constraints.size());
    const std::array<double, 4> v = inside ? self->m_constraints[Aindex] : std::array<double, 4>{};
    putAll({aimStartStation, aimEndStation, aimTValue, aimMinDistance}, v.data());
}

void generatorClearConstraints(MvxRef Aself) {
    if (auto self = generatorOf(Aself))
        self->m_constraints.clear();
}

void generatorAddConstraint(MvxRef Aself, double AstartStation, double AendStation, double AtValue,
                            double AminDistance) {
    auto self = generatorOf(Aself);
    // Constraints keep the order in which they were added, and that order is the index used for
    // reading them.
    if (self && finite({AstartStation, AendStation, AtValue, AminDistance}))
        self->m_constraints.push_back({AstartStation, AendStation, AtValue, AminDistance});
}

int32_t generatorNumCrossings(MvxRef Aself) {
    auto self = generatorOf(Aself);
    return self ? static_cast<int32_t>(self->m_crossings.size()) : 0;
}

// The crossing setting is required and the pits are optional, but a pit that is given must have
// the pit class. Every test comes before the first mvx_AddRef, so a refused call has nothing to
// undo.
void generatorAddCrossing(MvxRef Aself, double AstartStation, double AendStation, MvxRef AoptStartPit,
                          MvxRef AoptEndPit, MvxRef Acrossing) {
    auto self = generatorOf(Aself);
    auto isPit = [](MvxRef Ar) { return !Ar || mvx_IsType(Ar, MVX_CLASS_TPitSetting); };
    if (!self || !finite({AstartStation, AendStation}) || !Acrossing ||
        !mvx_IsType(Acrossing, MVX_CLASS_TCableSystemCrossingSetting) || !isPit(AoptStartPit) ||
        !isPit(AoptEndPit))
        return;
    TCrossing c{AstartStation, AendStation, {AoptStartPit, AoptEndPit, Acrossing}};
    // One count for each filled entry, even when the same pit stands at both ends: clearCrossings
    // releases entry by entry and needs the counts to match.
    for (MvxRef ref : c.refs)
        if (ref)
            mvx_AddRef(ref);
    self->m_crossings.push_back(c);
}

void generatorClearCrossings(MvxRef Aself) {
    if (auto self = generatorOf(Aself))
        self->clearCrossings();
}

// Only the two stations are tested against the alignment; heights, inclines, constraints and
// crossings play no part in the answer.
int32_t generatorIsValid(MvxRef Aself) {
    auto self = generatorOf(Aself);
    if (!self)
        return 0;
    const MvxRef ref = self->getRef("Alignment");
    auto alignment = alignmentOf(ref);
    // Released before the first return that follows, so each path gives back the reference that
    // getRef handed out.
    mvx_Release(ref);
    if (!alignment || !alignment->hasPlan())
        return 0;
    const double a = self->m_start[0], b = self->m_end[0];
    // The bounds are inclusive and start may equal end. On an alignment from 0 to 500, a start of
    // 20 and an end of 480 give 1, while 480 and 20 give 0.
    return a >= alignment->startStation() && a <= b && b <= alignment->endStation() ? 1 : 0;
}

// The length is kept as an attribute named by its number, so type 2 reads "Length2". The return
// value tells an unset length from a stored 0.
int32_t crossingLength(MvxRef Aself, double* aimLength, int32_t AlengthType) {
    auto self = genericOf(Aself);
    const std::string key = "Length" + std::to_string(AlengthType);
    const bool set = self && self->hasAttribute(key);
    if (aimLength)
        *aimLength = set ? self->getDouble(key) : 0.0;
    return set ? 1 : 0;
}

int32_t crossingRange(MvxRef Aself, double* aimStart, double* aimEnd, int32_t Arange) {
    auto self = genericOf(Aself);
    const std::string n = std::to_string(Arange);
    // A range counts only as a pair: with "RangeStart3" present and "RangeEnd3" absent, both
    // outputs are 0 and the result is 0.
    const bool set = self && self->hasAttribute("RangeStart" + n) && self->hasAttribute("RangeEnd" + n);
    if (aimStart)
        *aimStart = set ? self->getDouble("RangeStart" + n) : 0.0;
    if (aimEnd)
        *aimEnd = set ? self->getDouble("RangeEnd" + n) : 0.0;
    return set ? 1 : 0;
}

void crossingWriteBIMObject(MvxRef Aself, MvxRef AbimObject) {
    auto self = genericOf(Aself);
    if (!self || mvx_ClassOf(AbimObject) != MVX_CLASS_TBIMObject)
        return;
    const MvxRef family =
        mvx_BIMObject_AddAndGetFamily(AbimObject, static_cast<uint32_t>(BimFamilyOrdinal::CABLECROSSING));
    // These definitions are added before any value is written under their ids further down.
    for (size_t i = 0; i < OWN_LENGTH_ATTRIBUTES; ++i) {
        const MvxRef id = newText16(std::string(LENGTH_ATTRIBUTES[i]));
        mvx_BIMFamily_TryAddAttribute(family, id, BIM_TYPE_FLOAT64, 0);
        mvx_Release(id);
    }
    mvx_Release(family);
    // Each kind through the same reading as TryGetLength and TryGetRange, so the object holds
    // exactly what the result answers: a kind unset leaves no value behind.
    for (size_t kind = 0; kind < LENGTH_ATTRIBUTES.size(); ++kind) {
        double length = 0;
        // The position in LENGTH_ATTRIBUTES serves as the length type, so reordering that array
        // would write lengths under the wrong ids.
        const bool set = crossingLength(Aself, &length, static_cast<int32_t>(kind)) != 0;
        writeOrRemove(AbimObject, LENGTH_ATTRIBUTES[kind], set, length);
    }
    for (uint32_t kind = 0; kind < RANGE_KINDS; ++kind) {
        double start = 0, end = 0;
        const bool set = crossingRange(Aself, &start, &end, static_cast<int32_t>(kind)) != 0;
        // Start and end alternate in the vocabulary: kind 3 uses the ordinals 6 and 7 after the
        // first, and the last kind, 7, uses 14 and 15.
        writeOrRemove(AbimObject, bimAttribute(FIRST_RANGE_ATTRIBUTE + 2 * kind).id, set, start);
        writeOrRemove(AbimObject, bimAttribute(FIRST_RANGE_ATTRIBUTE + 2 * kind + 1).id, set, end);
    }
}

} // namespace vx::morvex
