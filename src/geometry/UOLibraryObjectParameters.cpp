/*
 * Keeps the named parameter sets of a library component and moves them between XML, lists and
 * exports. Loading puts each element through isSound first, and the questions asked of stored XML
 * apply the same test and the same first-match rule, so both give one answer. The list owns its
 * sets and counts them from 1, whereas XML children count from 0. The list's data view and BIM
 * output pass over sets that cannot be exported, while saving writes them too. The reader at the
 * end offers loading, questions and BIM output to the resource manager once install has registered
 * it.
 */
#include "geometry/UOLibraryObjectParameters.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/binding/ifc.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TOLibraryObjectParameterSet, TObject)
VX_REGISTER_CLASS(TOLibraryObjectParameters, TDBObjectBase)

namespace {

// Shared by save, load and findSetTag, so that what is written is also what both readers look for.
constexpr const char* SET_TAG = "parameterset";
constexpr size_t LOG_NAME_MAX = 80;

// The text number of what makes a value unreadable: too large, or holding a NUL character,
// which the parameter list cannot keep in a name or text; 0 when it is readable.
int32_t valueDamage(const std::string& Avalue) {
    // The limit itself still passes: 1 << 20 is 1048576 bytes, and one byte more is refused.
    // Testing the size first spares an oversized value the search for a NUL.
    if (Avalue.size() > PARAMETERSET_MAX_VALUE)
        return TEXT_PARAMETERSET_VALUE_TOO_LARGE;
    return Avalue.find('\0') != std::string::npos ? TEXT_PARAMETERSET_VALUE_NOT_TEXT : 0;
}

// The text number of what damages Atag or an element below it, which may nest Adepth more
// levels; 0 when nothing does.
int32_t damage(const TXMLTag& Atag, int32_t Adepth) {
    // An element's own attributes and text are tested before its children, and the first reason
    // found ends the walk.
    for (int32_t i = 0; i < Atag.getParamCount(); ++i)
        if (const int32_t reason = valueDamage(Atag.getParamValueAt(i)))
            return reason;
    if (const int32_t reason = valueDamage(Atag.m_plaintext))
        return reason;
    // Adepth is what is left of the allowance. Starting from 4 at the set, an element four levels
    // below it arrives with 0 and passes only if it has no children. Testing this before the
    // recursion also bounds the recursion, however deep the XML nests.
    if (Atag.getChildCount() > 0 && Adepth == 0)
        return TEXT_PARAMETERSET_TOO_DEEP;
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        if (const int32_t reason = damage(*Atag.getChildAt(i), Adepth - 1))
            return reason;
    return 0;
}

// Names of different byte length are told apart without converting either one, which also means
// that two spellings of unequal length never match.
bool sameName(const std::string& Aa, const std::string& Ab) {
    return Aa.size() == Ab.size() && upperCaseText(Aa) == upperCaseText(Ab);
}

// The element that load turns into the first set named AsetName.
TXMLTag* findSetTag(const TXMLTag& Axmltag, const std::string& AsetName) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        TXMLTag* child = Axmltag.getChildAt(i);
        // The soundness test walks the whole element, so it comes last and is made only for a set
        // of the right name. A damaged match does not end the search: with a broken "General"
        // before a sound "GENERAL" the second one answers, just as it does after load has skipped
        // the first.
        if (child->m_tagid == SET_TAG && sameName(child->getParam("name"), AsetName) &&
            TOLibraryObjectParameterSet::isSound(*child) == 0)
            return child;
    }
    return nullptr;
}

} // namespace

// --- one set ---------------------------------------------------------------------------

TOLibraryObjectParameterSet::TOLibraryObjectParameterSet(const std::string& Aname)
    : m_id(newGuid()), m_name(Aname), m_parameters(std::make_unique<TDBParameters>(8)) {}

TOLibraryObjectParameterSet::~TOLibraryObjectParameterSet() = default;

void TOLibraryObjectParameterSet::assign(const TOLibraryObjectParameterSet& Asource) {
    // Copying a set onto itself would clear the very parameters that are about to be copied.
    if (&Asource == this)
        return;
    m_name = Asource.m_name;
    m_source = Asource.m_source;
    m_active = Asource.m_active;
    // The list object stays and only its contents are replaced, so a reference obtained from
    // parameters() remains valid.
    m_parameters->clear();
    m_parameters->assign(*Asource.m_parameters);
}

std::unique_ptr<TOLibraryObjectParameterSet> TOLibraryObjectParameterSet::clone() const {
    // The constructor draws a new GUID and assign leaves the id alone, which is how the copy gets
    // an id of its own.
    auto copy = std::make_unique<TOLibraryObjectParameterSet>();
    copy->assign(*this);
    return copy;
}

int32_t TOLibraryObjectParameterSet::isSound(const TXMLTag& Axmltag) {
    // A missing, malformed or all-zero id comes out as GUID_NULL in each case and gets the same
    // reason.
    if (strToGuid(Axmltag.getParam("id")) == GUID_NULL)
        return TEXT_PARAMETERSET_NO_ID;
    const std::string& type = Axmltag.getParam("type");
    // A set without a type is accepted. A type that is present is only checked here: load reads
    // into the list the constructor made, whichever class is named.
    if (!type.empty()) {
        const TObjectClass kind = TClassRegistry::instance().find(type);
        if (!kind || !kind->inheritsFrom(TDBParameters::classInfo()))
            return TEXT_PARAMETERSET_UNKNOWN_TYPE;
    }
    return damage(Axmltag, PARAMETERSET_MAX_DEPTH);
}

void TOLibraryObjectParameterSet::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
    m_name = Axmltag.getParam("name");
    m_source = Axmltag.getParamInt("source", 0);
    // A missing attribute means inactive, although a newly made set starts active. This matches
    // save, which writes the attribute only for an active set; changing one side alone would flip
    // flags on reading.
    m_active = Axmltag.getParamBool("active", false);
    m_parameters->load(Axmltag);
}

void TOLibraryObjectParameterSet::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParam("name", m_name);
    if (m_source > 0)
        Axmltag.setParamInt("source", m_source);
    if (m_active)
        Axmltag.setParamBool("active", true);
    // When the list saves, this replaces the set's class name written just before. isSound accepts
    // only a parameter list class here, so the order of the two writes matters.
    Axmltag.setParam("type", m_parameters->className());
    m_parameters->save(Axmltag);
}

void TOLibraryObjectParameterSet::generateToIFCPropertySets(
    std::vector<std::unique_ptr<TIfcPropertySet>>& sets) const {
    // Nothing here asks canExport, unlike the list's data view and BIM output; the caller decides
    // whether the set is passed on.
    m_parameters->generateToIFCPropertySets(m_name, sets);
}

void TOLibraryObjectParameterSet::generateDataViewEntry(TDataViewEntry& Aroot) const {
    TDataViewEntry* entry = Aroot.addChild(std::make_unique<TDataViewEntry>(0, DATAVIEW_HEADING, m_name, ""));
    entry->setExpanded(true);
    m_parameters->generateDataViewEntry(*entry);
}

void TOLibraryObjectParameterSet::writeToBIMObject(TBIMObject& AbimObject) const {
    m_parameters->writeToBIMObject(m_name, AbimObject);
}

// --- the list --------------------------------------------------------------------------

std::unique_ptr<TOLibraryObjectParameterSet>
TOLibraryObjectParameters::createParameterSet(const std::string& Aname) {
    return std::make_unique<TOLibraryObjectParameterSet>(Aname);
}

void TOLibraryObjectParameters::assign(const TDBAbstract& Asource) {
    const auto* source = dynamic_cast<const TOLibraryObjectParameters*>(&Asource);
    // Another kind of list is ignored. So is this list itself, because each added clone would
    // raise maxind and the loop below would never reach its end.
    if (!source || source == this)
        return;
    for (int32_t i = 1; i <= source->maxind(); ++i)
        add(source->getParameterSet(i)->clone().release());
}

TOLibraryObjectParameterSet* TOLibraryObjectParameters::getParameterSet(int32_t Aind) const {
    // The unchecked cast relies on the list holding nothing but parameter sets.
    return static_cast<TOLibraryObjectParameterSet*>(getObject(Aind));
}

TOLibraryObjectParameterSet* TOLibraryObjectParameters::search(const std::string& Aname) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (sameName(getParameterSet(i)->name(), Aname))
            return getParameterSet(i);
    return nullptr;
}

bool TOLibraryObjectParameters::search(const std::string& Aname,
                                       TOLibraryObjectParameterSet*& parameterset) const {
    parameterset = search(Aname);
    return parameterset != nullptr;
}

TOLibraryObjectParameterSet* TOLibraryObjectParameters::search(const TGUID& Aid) const {
    // The base class compares the id that the lambda takes from each object and answers with a
    // 1-based index, so 0 means that none matched.
    const int32_t ind = TDBObjectBase::search(
        Aid, [](TObject* Aobject) { return static_cast<TOLibraryObjectParameterSet*>(Aobject)->id(); });
    return ind > 0 ? getParameterSet(ind) : nullptr;
}

bool TOLibraryObjectParameters::search(const TGUID& Aid, TOLibraryObjectParameterSet*& parameterset) const {
    parameterset = search(Aid);
    return parameterset != nullptr;
}

TOLibraryObjectParameterSet* TOLibraryObjectParameters::getAddParameterSet(const TGUID& Aid) {
    // Only the id counts here: a set called "General" under another id is not found, and a second
    // "General" is appended.
    if (TOLibraryObjectParameterSet* found = search(Aid))
        return found;
    const char* name = Aid == PARAMETERSET_GENERAL    ? "General"
                       : Aid == PARAMETERSET_GEOMETRY ? "Geometry"
                                                      : "";
    TOLibraryObjectParameterSet* set = createParameterSet(name).release();
    // Replaces the random id from the constructor before the set joins the list, so that the next
    // call with this id finds it.
    set->setId(Aid);
    add(set);
    return set;
}

TOLibraryObjectParameterSet* TOLibraryObjectParameters::getAddParameterSet(const std::string& Aname) {
    if (TOLibraryObjectParameterSet* found = search(Aname))
        return found;
    // The new set keeps its random id. "General" first made by name is therefore not the set that
    // PARAMETERSET_GENERAL finds.
    TOLibraryObjectParameterSet* set = createParameterSet(Aname).release();
    add(set);
    return set;
}

bool TOLibraryObjectParameters::isSatisfy(const std::string& AsetName, const std::string& AparameterName,
                                          const std::string& Avalue) const {
    const TOLibraryObjectParameterSet* set = search(AsetName);
    return set && set->parameters().isSatisfy(AparameterName, Avalue);
}

bool TOLibraryObjectParameters::isSatisfy(TXMLTag& Axmltag, const std::string& AsetName,
                                          const std::string& AparameterName, const std::string& Avalue) {
    TXMLTag* set = findSetTag(Axmltag, AsetName);
    return set && TDBParameters::isSatisfy(*set, AparameterName, Avalue);
}

bool TOLibraryObjectParameters::getValue(TXMLTag& Axmltag, const std::string& AsetName,
                                         const std::string& AparameterName, double& value) {
    TXMLTag* set = findSetTag(Axmltag, AsetName);
    return set && TDBParameters::getValue(*set, AparameterName, value);
}

// The result is the index after which insert places the set, so 0 is the front. For a target at 3,
// before gives 2 and after gives 3.
int32_t TOLibraryObjectParameters::dropPosition(int32_t AtoInd, int32_t Adragmode) {
    switch (Adragmode) {
    case PARAMETERSET_DRAG_BEFORE:
        return AtoInd - 1;
    case PARAMETERSET_DRAG_AFTER:
        return AtoInd;
    default:
        return -1;
    }
}

void TOLibraryObjectParameters::moveParameterSet(TOLibraryObjectParameterSet* From,
                                                 TOLibraryObjectParameterSet* To, int32_t Adragmode) {
    // Taking From out when it is To itself would leave nothing to put it next to: the set
    // would be lost.
    const int32_t fromInd = getIndex(From);
    // The index 1 only serves to test the mode, since both known modes then give 0 or 1. Every
    // refusal must come before the set is taken out.
    if (From == To || fromInd == 0 || getIndex(To) == 0 || dropPosition(1, Adragmode) < 0)
        return;
    // Passing false takes the set out without freeing it, as it goes back in on the next line.
    deleteObject(fromInd, false);
    // The target's index is asked again because it drops by one when From stood before it. Moving
    // A after C in A B C D leaves B C D with C at 2, and inserting at 2 gives B C A D.
    insert(dropPosition(getIndex(To), Adragmode), From);
}

void TOLibraryObjectParameters::copyParameterSet(const TOLibraryObjectParameterSet* From,
                                                 TOLibraryObjectParameterSet* To, int32_t Adragmode) {
    const int32_t position = dropPosition(getIndex(To), Adragmode);
    // A missing target needs its own test: its index 0 with the after mode gives position 0, which
    // would pass as the front of the list. From may belong to another list.
    if (!From || getIndex(To) == 0 || position < 0)
        return;
    insert(position, From->clone().release());
}

void TOLibraryObjectParameters::moveParameter(const TDBParameterData& Aparameter,
                                              TOLibraryObjectParameterSet* From,
                                              TOLibraryObjectParameterSet* To) {
    // With From equal to To the copy would be the parameter itself, and deleting it would
    // leave none.
    if (!From || !To || From == To)
        return;
    // The parameter may be From's own, which the deletion frees.
    const std::string name(Aparameter.getName());
    copyParameter(Aparameter, To);
    From->parameters().deleteParameter(name);
}

void TOLibraryObjectParameters::copyParameter(const TDBParameterData& Aparameter,
                                              TOLibraryObjectParameterSet* To) {
    if (To)
        To->parameters().addParameter(Aparameter);
}

void TOLibraryObjectParameters::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid != SET_TAG)
            continue;
        if (const int32_t reason = TOLibraryObjectParameterSet::isSound(*child)) {
            // A damaged element may carry a name of megabytes: the log shows its start.
            if (TProcessLogInterface* log = resourceProcessLog())
                log->addWarning(resourceText(reason, {child->getParam("name").substr(0, LOG_NAME_MAX),
                                                      child->getParam("type").substr(0, LOG_NAME_MAX)}));
            continue;
        }
        std::unique_ptr<TOLibraryObjectParameterSet> set = createParameterSet("");
        set->load(*child);
        add(set.release());
    }
}

void TOLibraryObjectParameters::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TXMLTag* child = Axmltag.newChild(SET_TAG);
        child->setParam("type", getParameterSet(i)->className());
        getParameterSet(i)->save(*child);
    }
}

void TOLibraryObjectParameters::generateDataViewEntry(TDataViewEntry& Aroot) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getParameterSet(i)->canExport())
            getParameterSet(i)->generateDataViewEntry(Aroot);
}

void TOLibraryObjectParameters::writeToBIMObject(TBIMObject& AbimObject) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getParameterSet(i)->canExport())
            getParameterSet(i)->writeToBIMObject(AbimObject);
}

// --- the resource manager's reader -----------------------------------------------------

void TOLibraryObjectParametersReader::install() {
    // The static object lives until the program ends, so the registered pointer stays valid, and a
    // repeated call registers the same reader again.
    static TOLibraryObjectParametersReader reader;
    setResourceObjectParameters(&reader);
}

std::unique_ptr<TDBObjectBase> TOLibraryObjectParametersReader::load(TXMLTag& Aparameters) {
    // An element without sound sets gives an empty list and not null.
    auto sets = std::make_unique<TOLibraryObjectParameters>();
    sets->load(Aparameters);
    return sets;
}

bool TOLibraryObjectParametersReader::isSatisfy(TXMLTag& Aparameters, const std::string& Aset,
                                                const std::string& Aparameter, const std::string& Avalue) {
    return TOLibraryObjectParameters::isSatisfy(Aparameters, Aset, Aparameter, Avalue);
}

bool TOLibraryObjectParametersReader::getValue(TXMLTag& Aparameters, const std::string& Aset,
                                               const std::string& Aparameter, double& Avalue) {
    return TOLibraryObjectParameters::getValue(Aparameters, Aset, Aparameter, Avalue);
}

void TOLibraryObjectParametersReader::writeToBIMObject(const TDBObjectBase& Asets, TBIMObject& AbimObject) {
    if (const auto* sets = dynamic_cast<const TOLibraryObjectParameters*>(&Asets))
        sets->writeToBIMObject(AbimObject);
}

} // namespace vx
