/*
 * Keeps positions along an axis, each defined by an internal value, an external value or a
 * reference to a named station, and derives one internal position from that definition.
 * updateInternal does the deriving, through a converter for external values and the use-counted
 * name registry for references; setting a new value or reference drops the result. The geometry
 * edits work on the derived position and write the defined value back through updateExternal, so
 * updateInternal has to run before them. A range applies each step to both of its ends. Converters
 * can cache results in both directions, and the description helpers turn them into text.
 */
#include "geodesy/stationing/UStation.h"

#include <cmath>

#include "core/UDBSortFloat.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/binding/stations.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "resources/UResourceHooks.h"

namespace vx {

// Registered as abstract because both classes have pure virtual methods and cannot be instantiated
// themselves.
VX_REGISTER_ABSTRACT_CLASS(TStationNamesInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TStationConvertInterface, TObject)

namespace {

// Only values that a number text can carry are stations: anything else would be written
// as "nan", "inf" or "sup" and come back as a reference of that name, or as 0.
bool isStationValue(double Astation) {
    // A NaN fails every comparison, so this one test rejects it along with the infinities.
    return std::fabs(Astation) < MAX_VALID;
}

std::string notation(double Astation, bool Aexternal) {
    return stationToStr(Astation, Aexternal, 3);
}

} // namespace

TProcessLogInterface* getStationLog() {
    return resourceProcessLog();
}

// --- TStationNamesInterface ----------------------------------------------------------------

void TStationNamesInterface::use(TStationNamesInterface* Anames) {
    if (Anames)
        Anames->use();
}

// The count drops first and is tested afterwards, so the caller that brings it to 0 deletes the
// registry. Anames is nulled only in that case; while other users remain, it still points to the
// living registry.
void TStationNamesInterface::unuse(TStationNamesInterface*& Anames) {
    if (!Anames)
        return;
    Anames->unuse();
    if (Anames->m_use == 0) {
        delete Anames;
        Anames = nullptr;
    }
}

// A result of 0 is ambiguous: the id may be unknown or its station may really lie at 0. Callers
// that must tell these apart need the overload returning bool.
double TStationNamesInterface::getStation(const TGUID& Aid) {
    double station = 0.0;
    return getStation(Aid, station) ? station : 0.0;
}

// --- TStationReference ---------------------------------------------------------------------

void TStationReference::init(TStationNamesInterface* Anames, const std::string& Aname) {
    id = Anames ? Anames->getId(Aname) : TGUID{};
}

std::string TStationReference::getName(TStationNamesInterface* Anames) const {
    return Anames ? Anames->getName(id) : "?";
}

// Without a registry the call fails before touching Astation, so the caller's value stays as it
// was.
bool TStationReference::getStation(TStationNamesInterface* Anames, double& Astation) const {
    return Anames && Anames->getStation(id, Astation);
}

// --- TStation ------------------------------------------------------------------------------

TStation::TStation() = default;

// The members already hold their header defaults here, so assign finds no earlier registry to
// release and simply adds a use of the source's.
TStation::TStation(const TStation& Astation) {
    assign(Astation);
}

TStation& TStation::operator=(const TStation& Astation) {
    assign(Astation);
    return *this;
}

// Without this release the registry's count would never reach 0 and the registry would outlive its
// last station.
TStation::~TStation() {
    done();
}

// Defined here rather than in the header because destroying the item needs the complete
// TStationItem, which the header only declares.
void TStation::resetDynamicStation() {
    m_dynamicStation.reset();
}

void TStation::init(TStationNamesInterface* Anames) {
    setNames(nullptr);
    setNames(Anames);
    resetDynamicStation();
    setStation(0.0, false);
}

// The plain init runs first, so a value that setStation refuses leaves an internal station at 0
// instead of the previous definition.
void TStation::init(TStationNamesInterface* Anames, double Astation) {
    init(Anames);
    setStation(Astation, false);
}

// The station is not valid afterwards: the reference is only stored, and updateInternal has to
// look it up.
void TStation::init(TStationNamesInterface* Anames, const TStationReference& Areference) {
    init(Anames);
    setReference(Areference);
}

// Definition and derived position survive this call. A second call does nothing more, since the
// item and the registry pointer are both null by then.
void TStation::done() {
    resetDynamicStation();
    setNames(nullptr);
}

void TStation::assign(const TStation& Astation) {
    if (&Astation == this)
        return;
    setNames(Astation.m_names);
    // Copied field by field instead of through setStation or setReference, which would clear the
    // derived position and its valid flag.
    m_station = Astation.m_station;
    m_validStation = Astation.m_validStation;
    m_internalStation = Astation.m_internalStation;
    if (Astation.m_dynamicStation)
        m_dynamicStation = Astation.m_dynamicStation->ShallowCopy();
}

void TStation::setNames(TStationNamesInterface* Anames) {
    // Needed for more than speed: if this station were the only user, unuse would free the
    // registry before use could count it again.
    if (Anames == m_names)
        return;
    TStationNamesInterface::unuse(m_names);
    m_names = Anames;
    TStationNamesInterface::use(m_names);
}

void TStation::setStation(double Astation, bool AexternalStation) {
    // Tested here as well as in the overload below, because the kind and the flag are written
    // first. Without this check a refused NaN would still turn a reference into a value.
    if (!isStationValue(Astation))
        return;
    m_station.typ = STATION_VALUE;
    m_station.externalStation = AexternalStation;
    setStation(Astation);
}

void TStation::setStation(double Astation) {
    if (!isStationValue(Astation))
        return;
    m_station.station = Astation;
    // The old position belonged to the old value; it stays invalid until updateInternal or
    // setInternalStation supplies a new one.
    m_internalStation = 0.0;
    m_validStation = false;
}

// Reinterprets the number without converting it: an internal 100 becomes an external 100, whose
// internal position must then be derived again. References are left alone.
void TStation::setExternalStation(bool AexternalStation) {
    if (!isStation())
        return;
    m_station.externalStation = AexternalStation;
    if (AexternalStation)
        m_validStation = false;
}

void TStation::setReference(const TStationReference& Areference) {
    m_station.typ = STATION_REFERENCE;
    m_station.referenz = Areference;
    m_internalStation = 0.0;
    m_validStation = false;
}

void TStation::setReference(const TGUID& Aid) {
    TStationReference reference;
    reference.init(Aid);
    setReference(reference);
}

// The name is turned into an id at once and only the id is kept, so the registry must be set
// before this call.
void TStation::setReference(const std::string& Aname) {
    TStationReference reference;
    reference.init(m_names, Aname);
    setReference(reference);
}

// Leaves the definition untouched. Callers that move the position and want the defined value to
// follow call updateExternal next.
void TStation::setInternalStation(double Astation) {
    m_internalStation = Astation;
    m_validStation = true;
}

// The comparison of values is strict, so Aeps must be above 0: two identical values differ by 0,
// and 0 < 0 is false. A value and a reference never match, even if they resolve to the same place.
bool TStation::isEqualDefinition(const TStation& Astation, double Aeps) const {
    if (isStation() && Astation.isStation())
        return std::abs(getStation() - Astation.getStation()) < Aeps &&
               m_station.externalStation == Astation.m_station.externalStation;
    if (isReference() && Astation.isReference())
        return getReference().isEqual(Astation.getReference());
    return false;
}

// An external value is returned as defined, without conversion. Only a reference can fail here,
// when there is no registry or it does not know the id.
bool TStation::getValue(double& Astation) const {
    if (isStation()) {
        Astation = getStation();
        return true;
    }
    return getReference().getStation(m_names, Astation);
}

void TStation::setDynamicStation(std::unique_ptr<TStationItem> AdynamicStation) {
    m_dynamicStation = std::move(AdynamicStation);
}

// Does nothing until a position has been derived. Without Aconvert, an external station or a
// reference keeps its definition and the item is not updated.
void TStation::updateDynamic(bool Aconvert) {
    if (!m_dynamicStation || !m_validStation)
        return;
    if (!isInternalStation()) {
        if (!Aconvert)
            return;
        // Saved in a local because setStation resets m_internalStation to 0 and clears the valid
        // flag; setInternalStation then restores both.
        const double internal = m_internalStation;
        setStation(internal, false);
        setInternalStation(internal);
    }
    m_dynamicStation->SetStation(m_internalStation);
}

// The item's station counts as an internal one, so taking it over turns an external value or a
// reference into an internal value. Differences of up to EPS are ignored, which keeps rounding
// from being reported as a move.
bool TStation::updateStationDynamic() {
    if (!m_dynamicStation || !m_validStation)
        return false;
    const double station = m_dynamicStation->GetStation();
    if (std::abs(station - getStation()) <= EPS)
        return false;
    setStation(station, false);
    setInternalStation(station);
    return true;
}

// Derives the position from the definition: an internal value is taken as it is, an external one
// goes through the converter, and a reference is looked up in the registry. A registry station
// counts as internal and is not converted.
void TStation::updateInternal(TStationConvertInterface* Aconverter) {
    if (isInternalStation()) {
        setInternalStation(getStation());
        return;
    }
    if (isExternalStation()) {
        double internal = 0.0;
        if (Aconverter && Aconverter->getInternalStation(getStation(), internal)) {
            setInternalStation(internal);
        } else {
            // The unconverted number is kept as a position, but the station is marked invalid, so
            // callers have to check isValid before relying on it.
            m_internalStation = getStation();
            m_validStation = false;
        }
        return;
    }
    double station = 0.0;
    if (getReference().getStation(m_names, station)) {
        setInternalStation(station);
        return;
    }
    // The warning needs a registry, which also supplies the name shown in it. A reference without
    // any registry ends up invalid silently.
    if (TProcessLogInterface* log = m_names ? getStationLog() : nullptr)
        log->addWarning(resourceText("IDS_station_unresolved", {getReference().getName(m_names)}));
    m_internalStation = 0.0;
    m_validStation = false;
}

// Writes the field directly, since setStation would throw away the internal position this value
// comes from. The external flag stays as it is.
void TStation::updateExternal(TStationConvertInterface* Aconverter) {
    if (!isStation())
        return;
    double value = m_internalStation;
    // A failed conversion may have altered value, so it is set back to the internal position.
    if (isExternalStation() && Aconverter && !Aconverter->getExternalStation(m_internalStation, value))
        value = m_internalStation;
    m_station.station = value;
}

// Mirrors the position on an axis of length Alength: with length 100, internal 30 becomes 70.
// References are skipped because their place belongs to the registry.
void TStation::invert(double Alength, TStationConvertInterface* Aconverter) {
    if (!isStation())
        return;
    setInternalStation(Alength - m_internalStation);
    updateExternal(Aconverter);
}

// Maps linearly from the old interval to the new one: with 0 to 100 mapped onto 200 to 400,
// internal 25 becomes 200 + 25 * 200 / 100 = 250. Positions outside the old interval are
// extrapolated, not clamped. Aend must differ from Astart, as their difference is the divisor.
void TStation::remap(double Astart, double Aend, double AnewStart, double AnewEnd,
                     TStationConvertInterface* Aconverter) {
    if (!isStation())
        return;
    setInternalStation(AnewStart + (m_internalStation - Astart) * (AnewEnd - AnewStart) / (Aend - Astart));
    updateExternal(Aconverter);
}

// Shifts only what lies at or after Astart: with Astart 50 and Adelta 10, a station at 50 moves to
// 60 and one at 40 stays. The EPS margin lets a station that rounding put just before Astart move
// too.
void TStation::pan(double Astart, double Adelta, TStationConvertInterface* Aconverter) {
    if (!isStation())
        return;
    if (m_internalStation > Astart - EPS)
        setInternalStation(m_internalStation + Adelta);
    // Also runs for a station that did not move, because the converter may now give another
    // external value for the same position.
    updateExternal(Aconverter);
}

// Both borders belong to the interval. The valid flag is not consulted, so the position must have
// been derived beforehand.
void TStation::addStationsTo(const TFloat2d& Ainterval, TDBSortFloat& Astations) const {
    if (Ainterval.x <= m_internalStation && m_internalStation <= Ainterval.y)
        Astations.add(m_internalStation);
}

// The forms are tried in order: "@12.5" is external 12.5, "[12]" refers to a station named 12, and
// a bare "12" is the internal value 12. Text that is no number becomes a reference by name.
void TStation::setEditText(const std::string& Atext) {
    if (!Atext.empty() && Atext.front() == '@') {
        setStation(strToFloatNoPlus(std::string_view(Atext).substr(1)), true);
        return;
    }
    // The length check keeps a lone "[", which is both first and last character candidate, from
    // reaching the size - 2 below.
    if (Atext.size() >= 2 && Atext.front() == '[' && Atext.back() == ']') {
        setReference(Atext.substr(1, Atext.size() - 2));
        return;
    }
    double value = 0.0;
    if (tryStrToFloatNoPlus(Atext, value))
        setStation(value, false);
    else
        setReference(Atext);
}

// The brackets keep a numeric name a reference when the text is read back; without them a station
// named 12 would return as the value 12.
std::string TStation::getEditText() const {
    if (isReference())
        return "[" + getReference().getName(m_names) + "]";
    return (m_station.externalStation ? "@" : "") + floatToStr(getStation(), 8);
}

std::string TStation::getText() const {
    if (isReference())
        return getReference().getName(m_names);
    return notation(getStation(), m_station.externalStation);
}

// Only the definition is written. The derived position is not, so a loaded station needs
// updateInternal before it is valid.
void TStation::save(const std::string& Aprefix, TXMLTag& Axmltag) const {
    if (isStation()) {
        Axmltag.setParamFloat("station" + Aprefix, getStation());
        Axmltag.setParamBool("external" + Aprefix, m_station.externalStation);
    } else {
        Axmltag.setParamGuid("reference" + Aprefix, getReference().id);
    }
}

// A station attribute wins over a reference if both are present; with neither, the station becomes
// internal 0. Registry and dynamic item are not changed.
void TStation::load(const std::string& Aprefix, const TXMLTag& Axmltag) {
    if (!Axmltag.getParam("station" + Aprefix).empty())
        setStation(Axmltag.getParamFloat("station" + Aprefix, 0.0),
                   Axmltag.getParamBool("external" + Aprefix, false));
    else if (!Axmltag.getParam("reference" + Aprefix).empty())
        setReference(Axmltag.getParamGuid("reference" + Aprefix));
    else
        setStation(0.0, false);
}

// --- TStationRange -------------------------------------------------------------------------

void TStationRange::init(TStationNamesInterface* Anames) {
    init(Anames, 0.0, 0.0);
}

void TStationRange::init(TStationNamesInterface* Anames, double Amin, double Amax) {
    min.init(Anames, Amin);
    max.init(Anames, Amax);
}

void TStationRange::init(const TStation& Amin, const TStation& Amax) {
    min.assign(Amin);
    max.assign(Amax);
}

void TStationRange::done() {
    min.done();
    max.done();
}

void TStationRange::assign(const TStationRange& Arange) {
    init(Arange.min, Arange.max);
}

void TStationRange::setNames(TStationNamesInterface* Anames) {
    min.setNames(Anames);
    max.setNames(Anames);
}

// Each end keeps its kind, so an external end reads its number as an external value.
void TStationRange::setStations(const TFloat2d& Adefb) {
    min.setStation(Adefb.x);
    max.setStation(Adefb.y);
}

bool TStationRange::isEqualDefinition(const TStationRange& Arange, double Aeps) const {
    return min.isEqualDefinition(Arange.min, Aeps) && max.isEqualDefinition(Arange.max, Aeps);
}

void TStationRange::updateInternal(TStationConvertInterface* Aconverter) {
    min.updateInternal(Aconverter);
    max.updateInternal(Aconverter);
}

void TStationRange::updateDynamic(bool Aconvert) {
    min.updateDynamic(Aconvert);
    max.updateDynamic(Aconvert);
}

// Both ends are updated before the results are combined; calling them inside the || would skip max
// whenever min had moved.
bool TStationRange::updateStationDynamic() {
    const bool a = min.updateStationDynamic();
    const bool b = max.updateStationDynamic();
    return a || b;
}

void TStationRange::setExternalStation(bool AexternalStation) {
    min.setExternalStation(AexternalStation);
    max.setExternalStation(AexternalStation);
}

// The ends are not swapped: with length 100, a range from 10 to 30 becomes min 90 and max 70, and
// getDiam turns from 20 to -20.
void TStationRange::invert(double Alength, TStationConvertInterface* Aconverter) {
    min.invert(Alength, Aconverter);
    max.invert(Alength, Aconverter);
}

void TStationRange::remap(double Astart, double Aend, double AnewStart, double AnewEnd,
                          TStationConvertInterface* Aconverter) {
    min.remap(Astart, Aend, AnewStart, AnewEnd, Aconverter);
    max.remap(Astart, Aend, AnewStart, AnewEnd, Aconverter);
}

// Each end is judged by itself, so a range across Astart changes its length: 40 to 60 with Astart
// 50 and Adelta 10 becomes 40 to 70.
void TStationRange::pan(double Astart, double Adelta, TStationConvertInterface* Aconverter) {
    min.pan(Astart, Adelta, Aconverter);
    max.pan(Astart, Adelta, Aconverter);
}

void TStationRange::addStationsTo(const TFloat2d& Ainterval, TDBSortFloat& Astations) const {
    min.addStationsTo(Ainterval, Astations);
    max.addStationsTo(Ainterval, Astations);
}

void TStationRange::setEditText(const std::string& Atext) {
    setEditText(getToken(Atext, 0, ','), getToken(Atext, 1, ','));
}

void TStationRange::setEditText(const std::string& Aaa, const std::string& Abb) {
    // Trimming matters because getEditText puts a blank after the comma, and setEditText
    // recognizes "@" and "[" only as the first character.
    min.setEditText(std::string(trimView(Aaa)));
    max.setEditText(std::string(trimView(Abb)));
}

std::string TStationRange::getEditText() const {
    return min.getEditText() + ", " + max.getEditText();
}

std::string TStationRange::getText() const {
    return min.getText() + ", " + max.getText();
}

void TStationRange::save(const std::string& Aprefix, TXMLTag& Axmltag) const {
    // Without a prefix this gives "stationmin", "externalmax" and so on.
    min.save("min" + Aprefix, Axmltag);
    max.save("max" + Aprefix, Axmltag);
}

void TStationRange::load(const std::string& Aprefix, const TXMLTag& Axmltag) {
    min.load("min" + Aprefix, Axmltag);
    max.load("max" + Aprefix, Axmltag);
}

// Returns the positions as they stand, even invalid ones, so updateInternal should have run and
// isValid tells whether they can be relied on.
TFloat2d TStationRange::getInternalStations() const {
    TFloat2d stations;
    stations.init(min.m_internalStation, max.m_internalStation);
    return stations;
}

// Selects the whole range or one half: for 0 to 10, mode 2 gives 0 to 5 and mode 3 gives 5 to 10.
TFloat2d TStationRange::getInternalStations(int32_t Amode) const {
    TFloat2d stations = getInternalStations();
    const double middle = (stations.x + stations.y) * 0.5;
    if (Amode == 2)
        stations.y = middle;
    else if (Amode == 3)
        stations.x = middle;
    return stations;
}

// --- TInternExternStation ------------------------------------------------------------------

void TInternExternStation::init(const TStation& Astation) {
    // Expects an up-to-date station: the first number is the derived position, the second the
    // defined value, which for an internal station is the same after updateInternal.
    init(Astation.m_internalStation, Astation.getStation());
}

void TInternExternStation::init(double AinternalStation, double AexternalStation) {
    m_internalStation = AinternalStation;
    m_externalStation = AexternalStation;
}

std::string TInternExternStation::getText() const {
    return TStationConvertInterface::getStationDescriptionPair(m_internalStation, m_externalStation);
}

void TInternExternStation::save(TXMLTag& Axmltag) const {
    Axmltag.setParamFloat("internalstation", m_internalStation);
    Axmltag.setParamFloat("externalstation", m_externalStation);
}

void TInternExternStation::load(const TXMLTag& Axmltag) {
    m_internalStation = Axmltag.getParamFloat("internalstation", 0.0);
    m_externalStation = Axmltag.getParamFloat("externalstation", 0.0);
}

// The stream carries two bare doubles without names, so loadFromStream must read them in this same
// order.
void TInternExternStation::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeDouble(m_internalStation);
    Astream.writeDouble(m_externalStation);
}

void TInternExternStation::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readDouble(m_internalStation);
    Astream.readDouble(m_externalStation);
}

// --- TStationConvertInterface --------------------------------------------------------------

TStationConvertInterface::TStationConvertInterface(bool Amru) {
    // Without Amru both caches stay null, and cached then calculates every request afresh.
    if (Amru) {
        m_mruIntExt = std::make_unique<TDBSortFloat2d>(256, DATAMODEL_LINEAR);
        m_mruExtInt = std::make_unique<TDBSortFloat2d>(256, DATAMODEL_LINEAR);
    }
}

// Defined here because destroying the caches needs the complete TDBSortFloat2d, which the header
// only declares.
TStationConvertInterface::~TStationConvertInterface() = default;

// Has to be called when the conversion itself changes, since cached answers a known station
// without calculating again.
void TStationConvertInterface::clear() {
    if (m_mruIntExt)
        m_mruIntExt->clear();
    if (m_mruExtInt)
        m_mruExtInt->clear();
}

// Looks Astation up in the cache and calls Acalc only on a miss. A hit within EPS returns the
// stored neighbour's result. Failures are not stored, so a station that cannot be converted is
// tried again each time. Once MRU_LIMIT is reached, the next new result empties the cache and
// becomes its first entry.
template <class Calc>
bool TStationConvertInterface::cached(TDBSortFloat2d* Acache, double Astation, double& Aresult,
                                      const Calc& Acalc) {
    if (!Acache)
        return Acalc(Astation, Aresult);
    const int32_t hit = Acache->searchIndexEps(Astation, EPS);
    if (hit > 0) {
        Aresult = Acache->getItemFloat2d(hit)->y;
        return true;
    }
    if (!Acalc(Astation, Aresult))
        return false;
    // Emptied wholesale when full: cheaper than tracking which entry is oldest.
    if (Acache->maxind() >= MRU_LIMIT)
        Acache->clear();
    Acache->add(Astation, Aresult);
    return true;
}

bool TStationConvertInterface::getInternalStation(double Astation, double& AinternalStation) {
    // The keys of this cache are external stations and y holds the internal result; the other
    // cache works the opposite way round.
    return cached(m_mruIntExt.get(), Astation, AinternalStation,
                  [this](double Ain, double& Aout) { return calcInternalStation(Ain, Aout); });
}

bool TStationConvertInterface::getExternalStation(double Astation, double& AexternalStation) {
    return cached(m_mruExtInt.get(), Astation, AexternalStation,
                  [this](double Ain, double& Aout) { return calcExternalStation(Ain, Aout); });
}

// The flag is false both when the conversion fails and when it gives the same station within EPS,
// so the return value is needed to tell these cases apart.
bool TStationConvertInterface::getExternalStation(double Astation, double& AexternalStation,
                                                  bool& AisExternalStation) {
    const bool ok = getExternalStation(Astation, AexternalStation);
    AisExternalStation = ok && std::abs(AexternalStation - Astation) > EPS;
    return ok;
}

bool TStationConvertInterface::isContext(const TObject*) {
    return false;
}

// Shared path of the description methods that take a converter. Apair is called only when the
// external station really differs; without a converter, or with equal stations, the plain internal
// notation is returned, and a failed conversion gives "invalid".
template <class Pair>
std::string TStationConvertInterface::describe(double Astation, TStationConvertInterface* AoptConverter,
                                               const Pair& Apair) {
    if (AoptConverter) {
        double external = 0.0;
        bool isExternal = false;
        if (!AoptConverter->getExternalStation(Astation, external, isExternal))
            return "invalid";
        if (isExternal)
            return Apair(external);
    }
    return notation(Astation, false);
}

std::string TStationConvertInterface::getStationDescriptionSingle(double Astation,
                                                                  TStationConvertInterface* AoptConverter) {
    return describe(Astation, AoptConverter, [](double Aexternal) { return notation(Aexternal, true); });
}

std::string TStationConvertInterface::getStationDescriptionPair(double Astation,
                                                                TStationConvertInterface* AoptConverter) {
    return describe(Astation, AoptConverter,
                    [Astation](double Aexternal) { return getStationDescriptionPair(Astation, Aexternal); });
}

std::string TStationConvertInterface::getStationDescriptionPair(double Astation, bool Aintern, bool Aextern,
                                                                TStationConvertInterface* AoptConverter) {
    return describe(Astation, AoptConverter, [=](double Aexternal) {
        return getStationDescriptionPair(Astation, Aexternal, Aintern, Aextern);
    });
}

std::string TStationConvertInterface::getStationDescriptionPair(double AinternalStation,
                                                                double AexternalStation) {
    return getStationDescriptionPair(AinternalStation, AexternalStation, true, true);
}

// Stations equal within EPS are shown once, as internal, whatever the flags say. Otherwise both
// flags give the external station followed by the internal one in parentheses, and with neither
// flag set the internal station is still shown, so the text is not left blank.
std::string TStationConvertInterface::getStationDescriptionPair(double AinternalStation,
                                                                double AexternalStation, bool Aintern,
                                                                bool Aextern) {
    if (std::abs(AinternalStation - AexternalStation) <= EPS)
        return notation(AinternalStation, false);
    if (Aintern && Aextern)
        return notation(AexternalStation, true) + " (" + notation(AinternalStation, false) + ")";
    if (Aextern)
        return notation(AexternalStation, true);
    return notation(AinternalStation, false);
}

} // namespace vx
