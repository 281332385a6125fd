/*
 * Shows a shared object at a placement that moves over time, either through one animator or
 * through a numbered set of instances. An update advances the animation first and then recomputes
 * the bounds; drawing and culling afterwards read the matrices as they stand. Culling of a set
 * also relies on the spheres that calcBound stored per instance, so bounds must be computed before
 * the set is handed to the engine. The single form extends its stream record with its animator,
 * while the set adds nothing to the record of its base class.
 */
#include "scene/graph/UoglContentAnimated.h"

#include "core/UDataStream.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglStoredFields.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

VX_REGISTER_CLASS(ToglContentAnimated, ToglContentRefObjInterface)
VX_REGISTER_CLASS(ToglContentMultiAnimated, ToglContentRefObjInterface)

namespace {

const detail::TContentClassRegistrar kinds[] = {
    {"ToglContentAnimated", ToglContentAnimated::classInfo()},
    {"ToglContentMultiAnimated", ToglContentMultiAnimated::classInfo(), false},
    {"ToglNodeContentAnimated", ToglContentAnimated::classInfo()},
    {"ToglNodeContentMultiAnimated", ToglContentMultiAnimated::classInfo(), false},
};

} // namespace

// An animator is stored as its class name and its parameters; an empty name stands for no
// animator and nothing after it.
void readStored(TDataStreamInterface& Astream, std::unique_ptr<ToglAnimatorInterface>& animator,
                TStreamForm) {
    std::string name;
    Astream.readShortStr(name);
    // Both ways out leave the passed animator alone, so a newly built content stays without one.
    if (Astream.error() != 0 || name.empty())
        return;
    animator = ToglAnimatorInterface::createAnimator(name);
    if (!animator) {
        // Its parameters have a length only their own class knows.
        Astream.setError(RESULT_BAD_FORM);
        return;
    }
    animator->loadFromStream(Astream);
}

// Writes in the order readStored reads: the name has to come first, because only the object built
// from it can tell how many parameters follow.
void writeStored(TDataStreamInterface& Astream, const std::unique_ptr<ToglAnimatorInterface>& Aanimator,
                 TStreamForm) {
    Astream.writeShortStr(Aanimator ? Aanimator->className() : "");
    if (Aanimator)
        Aanimator->writeToStream(Astream);
}

// --- one animated placement --------------------------------------------------------------

ToglContentAnimated::ToglContentAnimated(ToglObject* Arefobj,
                                         std::unique_ptr<ToglAnimatorInterface> Aanimator)
    : ToglContentRefObjInterface(Arefobj), m_animator(std::move(Aanimator)) {
    // calcBound leaves the box alone while the object or the animator is missing, so it needs a
    // defined value from the start.
    m_boundbox.zero();
}

ToglContentAnimated::~ToglContentAnimated() = default;

// One list of members drives copying, reading and writing alike. The bounds are not on it, as
// calcBound derives them from the object and the matrix.
template <class V>
void ToglContentAnimated::fields(V& Av) {
    Av(&ToglContentAnimated::m_animator, TStoredField<std::unique_ptr<ToglAnimatorInterface>>{});
}

void ToglContentAnimated::render(int32_t Alayer) {
    render(Alayer, nullptr);
}

void ToglContentAnimated::render(int32_t Alayer, ToglMaterial* Amaterial) {
    if (m_animator)
        drawObject(Alayer, m_refobj, m_animator->getMatrix(), Amaterial);
}

void ToglContentAnimated::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                 int32_t Amode) {
    ToglContentRefObjInterface::assign(Aobjects, Asource, AcopyId, Amode);
    // A source of another class passes on only the values the base class knows, and the animator
    // held here stays.
    if (const auto* source = dynamic_cast<const ToglContentAnimated*>(Asource))
        assignFields(*this, *source);
}

std::unique_ptr<ToglContentInterface> ToglContentAnimated::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                 bool AcopyId) {
    auto copy = std::make_unique<ToglContentAnimated>();
    copy->assign(Aobjects, this, AcopyId, Amode);
    return copy;
}

void ToglContentAnimated::calcBound() {
    // The previous bounds stay in place here, whereas the set falls back to a zero box.
    if (!m_refobj || !m_animator)
        return;
    m_boundbox.init(m_refobj->getBoundBox(), *m_animator->getMatrix());
    m_boundsphere.init(m_boundbox);
}

bool ToglContentAnimated::hasData() {
    return m_animator && ToglContentRefObjInterface::hasData();
}

bool ToglContentAnimated::updateAnimation(uint32_t Adtime) {
    if (m_animator)
        m_animator->update(Adtime);
    // Has to follow the update, since it places the box by the matrix the animator has just moved
    // to.
    calcBound();
    return true;
}

void ToglContentAnimated::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                         TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::loadFromStream(Aobjects, Astream, Acontainer);
    readFields(*this, Astream);
}

void ToglContentAnimated::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                        TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::writeToStream(Aobjects, Astream, Acontainer);
    writeFields(*this, Astream);
}

void ToglContentAnimated::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_refobj && m_animator)
        Aculling.add(m_refobj, *m_animator->getMatrix());
}

// --- a set of animated placements --------------------------------------------------------

ToglContentMultiAnimated::ToglContentMultiAnimated(ToglObject* Arefobj,
                                                   std::unique_ptr<ToglInstanzAnimatedInterface> Aanimators)
    : ToglContentRefObjInterface(Arefobj), m_animators(std::move(Aanimators)) {
    m_boundbox.zero();
}

ToglContentMultiAnimated::~ToglContentMultiAnimated() = default;

void ToglContentMultiAnimated::render(int32_t Alayer) {
    render(Alayer, nullptr);
}

void ToglContentMultiAnimated::render(int32_t Alayer, ToglMaterial* Amaterial) {
    if (!m_animators)
        return;
    // Instances are numbered from 1 up to and including getCount(), in the loops below as well.
    for (int32_t i = 1; i <= m_animators->getCount(); ++i)
        drawObject(Alayer, m_refobj, m_animators->getMatrix(i), Amaterial);
}

void ToglContentMultiAnimated::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                      int32_t Amode) {
    ToglContentRefObjInterface::assign(Aobjects, Asource, AcopyId, Amode);
    // A source set without animators clears this one; a source of another class leaves it as it
    // is.
    if (auto* source = dynamic_cast<ToglContentMultiAnimated*>(Asource))
        m_animators = source->m_animators ? source->m_animators->clone() : nullptr;
}

std::unique_ptr<ToglContentInterface> ToglContentMultiAnimated::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                      bool AcopyId) {
    auto copy = std::make_unique<ToglContentMultiAnimated>();
    copy->assign(Aobjects, this, AcopyId, Amode);
    return copy;
}

void ToglContentMultiAnimated::calcBound() {
    // The total starts from the first visible box rather than from zero. With a unit cube shown
    // only at x = 20, the box runs from 20 to 21; starting from a zero box would stretch it back
    // to 0.
    bool first = true;
    if (m_animators && m_refobj) {
        const TBBox3d& box = m_refobj->getBoundBox();
        for (int32_t i = 1; i <= m_animators->getCount(); ++i) {
            if (!m_animators->getVisible(i))
                continue;
            // Written straight into the set, where addToEngine later finds the sphere. A hidden
            // instance keeps its old bounds.
            TBBox3d& placed = *m_animators->getBoundBox(i);
            placed.init(box, *m_animators->getMatrix(i));
            m_animators->getBoundSphere(i)->init(placed);
            if (first) {
                m_boundbox = placed;
                first = false;
            } else {
                // Two opposite corners are enough to take in an axis-aligned box.
                m_boundbox.add(placed.min.x, placed.min.y, placed.min.z);
                m_boundbox.add(placed.max.x, placed.max.y, placed.max.z);
            }
        }
    }
    if (first)
        m_boundbox.zero();
    m_boundsphere.init(m_boundbox);
}

bool ToglContentMultiAnimated::hasData() {
    return m_animators && ToglContentRefObjInterface::hasData() && m_animators->hasData();
}

bool ToglContentMultiAnimated::updateAnimation(uint32_t Adtime) {
    if (m_animators)
        m_animators->update(Adtime);
    calcBound();
    return true;
}

int32_t ToglContentMultiAnimated::getCount(int32_t Acount, bool Aexpand) {
    const int32_t count = m_refobj ? m_refobj->getCount(Acount) : 0;
    if (!Aexpand)
        return count;
    // Hidden instances count too: an object count of 12 and three instances give 36, whatever
    // their visibility.
    return m_animators ? count * m_animators->getCount() : 0;
}

void ToglContentMultiAnimated::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (!m_animators || !m_refobj)
        return;
    const ToglEngineFrustum& frustum = *Aculling.getFrustum();
    // Visibility is checked first, so the outdated sphere of a hidden instance is never tested.
    for (int32_t i = 1; i <= m_animators->getCount(); ++i)
        if (m_animators->getVisible(i) && frustum.isVisible(*m_animators->getBoundSphere(i)))
            Aculling.add(m_refobj, *m_animators->getMatrix(i));
}

void ToglContentMultiAnimated::getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count) {
    // Objects match by oid, not by address. The result is added to the caller's count: three
    // instances add 3, or 1 when a set counts as one.
    if (m_refobj && Arefobj && m_refobj->oid() == Arefobj->oid())
        count += AcountMultisAs1 ? 1 : (m_animators ? m_animators->getCount() : 0);
}

} // namespace vx
