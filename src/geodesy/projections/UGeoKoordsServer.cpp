/*
 * Answers look-ups in one XML catalogue of geodetic reference data and turns its entries into
 * display texts, choice lists and EPSG matches. The server object is built on the first
 * getGeoKoordsServer call with the loader installed at that moment, so setLoader has to come
 * before it or be followed by shutDown. Look-ups by name go through getEntry, which finds the list
 * below the root, then the child, and logs a miss if asked. The choice methods fill a text and a
 * parallel vector of entries, and the static helpers convert between line numbers and that vector.
 */
#include "geodesy/projections/UGeoKoordsServer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGeoKoordsServer, TObject)

namespace {

// The hooks and the instance. Set up by the application at start-up and used from the
// main thread only.
struct TGeoKoordsGlobals {
    // Null until the first getGeoKoordsServer call and again after shutDown.
    std::unique_ptr<TGeoKoordsServer> instance;
    // Stays in place across shutDown, so the next first use runs it again.
    TGeoKoordsServer::TLoader loader;
};

// The static is constructed on the first call, so the order in which source files initialise their
// globals does not matter.
TGeoKoordsGlobals& globals() {
    static TGeoKoordsGlobals g;
    return g;
}

// The entry on a 0-based line, null outside the list.
const TXMLTag* entryAt(const TGeoKoordsEntries& Aentries, int32_t Aindex) {
    if (Aindex < 0 || static_cast<size_t>(Aindex) >= Aentries.size())
        return nullptr;
    // Null is possible inside the list too: the "none" line of addHelmertPresetsTo holds a null
    // entry. Callers therefore test the pointer, not the index.
    return Aentries[static_cast<size_t>(Aindex)];
}

// Angles of the EPSG table match within 1e-8 degrees. The bound is inclusive also for values
// typed exactly 1e-8 apart, whose difference the binary fractions leave a few units of the
// last place above or below it.
bool sameAngle(double Aa, double Ab) {
    // For 9 and 9 + 1e-8 the slack is about 8e-15, enough to absorb rounding but far too small to
    // let 9 + 2e-8 through. It grows with the larger angle because the spacing of doubles does.
    const double slack = 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(Aa), std::fabs(Ab));
    return std::fabs(Aa - Ab) <= 1e-8 + slack;
}

// Accepts null so that the name forms below can pass on the result of a failed look-up unchecked.
std::string translationOf(const TXMLTag* Aentry) {
    return Aentry ? resourceText(Aentry->getParam("translation")) : std::string();
}

} // namespace

TGeoKoordsServer::TGeoKoordsServer(std::unique_ptr<TXMLFile> Ageokoords)
    : m_geokoords(std::move(Ageokoords)) {}

// Defined here because the header only forward-declares TXMLFile, and unique_ptr needs the
// complete type to delete it.
TGeoKoordsServer::~TGeoKoordsServer() = default;

TGeoKoordsServer* TGeoKoordsServer::getGeoKoordsServer() {
    TGeoKoordsGlobals& g = globals();
    // A missing loader, or one that returns null, still produces an instance. The failed load is
    // thus remembered and not repeated on each call; only shutDown allows another attempt.
    if (!g.instance)
        g.instance = std::make_unique<TGeoKoordsServer>(g.loader ? g.loader() : nullptr);
    return g.instance.get();
}

// Destroys the document as well, so server pointers, entries and choice vectors obtained earlier
// dangle afterwards.
void TGeoKoordsServer::shutDown() {
    globals().instance.reset();
}

void TGeoKoordsServer::setLoader(TLoader Aloader) {
    globals().loader = std::move(Aloader);
}

TProcessLogInterface* TGeoKoordsServer::getProcessLog() {
    return resourceProcessLog();
}

// The root check here is what allows getList to use getRoot() without a test of its own.
bool TGeoKoordsServer::isValid() const {
    return m_geokoords && m_geokoords->hasRoot();
}

TXMLTag* TGeoKoordsServer::getList(const char* Alist) const {
    return isValid() ? m_geokoords->getRoot()->findChild(Alist) : nullptr;
}

TXMLTag* TGeoKoordsServer::getEntry(const char* Alist, const char* Aentry, const std::string& Aname,
                                    int32_t AerrorText, bool AshowError) const {
    // Leaves before the log step, so one failed load does not turn into an error for every name
    // asked for.
    if (!isValid())
        return nullptr;
    // A list absent from a valid document counts as a missing entry and is logged like one.
    TXMLTag* list = getList(Alist);
    TXMLTag* entry = list ? list->getChildName(Aentry, Aname, false) : nullptr;
    if (!entry && AshowError) {
        if (TProcessLogInterface* log = getProcessLog())
            log->addError(resourceText(AerrorText, {Aname}));
    }
    return entry;
}

TXMLTag* TGeoKoordsServer::getPlanSystems() const {
    return getList("plansystems");
}

TXMLTag* TGeoKoordsServer::getPlanSystem(const std::string& Aplansystem, bool AshowError) const {
    return getEntry("plansystems", "plansystem", Aplansystem, TEXT_MISSING_PLANSYSTEM, AshowError);
}

TXMLTag* TGeoKoordsServer::getPlansystemAliases() const {
    return getList("aliases");
}

// Aliases are not searched by getPlanSystem. Resolving one takes two steps: read the alias entry's
// "target" attribute, then pass that name to getPlanSystem. The text number 0 is never used, as
// AshowError is false.
TXMLTag* TGeoKoordsServer::getPlansystemAlias(const std::string& Aplansystem) const {
    return getEntry("aliases", "alias", Aplansystem, 0, false);
}

TXMLTag* TGeoKoordsServer::getProjections() const {
    return getList("projections");
}

TXMLTag* TGeoKoordsServer::getProjection(const std::string& Aprojection, bool AshowError) const {
    return getEntry("projections", "projection", Aprojection, TEXT_MISSING_PROJECTION, AshowError);
}

TXMLTag* TGeoKoordsServer::getHelmertPresets() const {
    return getList("helmerts");
}

TXMLTag* TGeoKoordsServer::getHelmertPreset(const std::string& Apreset, bool AshowError) const {
    return getEntry("helmerts", "helmert", Apreset, TEXT_MISSING_HELMERT, AshowError);
}

TXMLTag* TGeoKoordsServer::getEllipsoids() const {
    return getList("ellipsoids");
}

TXMLTag* TGeoKoordsServer::getEllipsoid(const std::string& Aellipsoid, bool AshowError) const {
    return getEntry("ellipsoids", "ellipsoid", Aellipsoid, TEXT_MISSING_ELLIPSOID, AshowError);
}

TXMLTag* TGeoKoordsServer::getDatums() const {
    return getList("datums");
}

TXMLTag* TGeoKoordsServer::getDatum(const std::string& Adatum, bool AshowError) const {
    return getEntry("datums", "datum", Adatum, TEXT_MISSING_DATUM, AshowError);
}

TXMLTag* TGeoKoordsServer::getEPSGs() const {
    return getList("epsgs");
}

std::string TGeoKoordsServer::getPlanSystemInfo(const TXMLTag* Aentry) const {
    return translationOf(Aentry);
}

std::string TGeoKoordsServer::getPlanSystemInfo(const std::string& Aplansystem) const {
    return translationOf(getPlanSystem(Aplansystem, true));
}

std::string TGeoKoordsServer::getProjectionInfo(const TXMLTag* Aentry) const {
    return translationOf(Aentry);
}

std::string TGeoKoordsServer::getProjectionInfo(const std::string& Aprojection) const {
    return translationOf(getProjection(Aprojection, true));
}

std::string TGeoKoordsServer::getHelmertPresetInfo(const TXMLTag* Aentry) const {
    return translationOf(Aentry);
}

std::string TGeoKoordsServer::getHelmertPresetInfo(const std::string& Apreset) const {
    return translationOf(getHelmertPreset(Apreset, true));
}

std::string TGeoKoordsServer::getDatumInfo(const TXMLTag* Aentry) const {
    return translationOf(Aentry);
}

std::string TGeoKoordsServer::getDatumInfo(const std::string& Adatum) const {
    return translationOf(getDatum(Adatum, true));
}

// Scans in document order and stops at the first match. On false, code and info keep the caller's
// values.
bool TGeoKoordsServer::getEPSGCode(const std::string& Aplansystem, double Alh, double Abh, int32_t& code,
                                   std::string& info) const {
    const TXMLTag* list = getEPSGs();
    if (!list)
        return false;
    for (int32_t i = 0; i < list->getChildCount(); ++i) {
        const TXMLTag* entry = list->getChildAt(i);
        if (entry->m_tagid != "epsg" || entry->getParam("plansystem") != Aplansystem)
            continue;
        // A missing attribute reads as 0, so an entry without "bh" matches a latitude of origin of
        // 0.
        if (sameAngle(entry->getParamFloat("lh", 0), Alh) && sameAngle(entry->getParamFloat("bh", 0), Abh)) {
            code = entry->getParamInt("code", 0);
            // The name is handed out as stored, without going through the text table as the
            // translations do.
            info = entry->getParam("name");
            return true;
        }
    }
    return false;
}

// The reverse of getEPSGCode. The three outputs are written together and only on a hit.
bool TGeoKoordsServer::getEPSGSystem(int32_t Acode, std::string& plansystem, double& lh, double& bh) const {
    const TXMLTag* list = getEPSGs();
    if (!list)
        return false;
    for (int32_t i = 0; i < list->getChildCount(); ++i) {
        const TXMLTag* entry = list->getChildAt(i);
        if (entry->m_tagid == "epsg" && entry->getParamInt("code", 0) == Acode) {
            plansystem = entry->getParam("plansystem");
            lh = entry->getParamFloat("lh", 0);
            bh = entry->getParamFloat("bh", 0);
            return true;
        }
    }
    return false;
}

void TGeoKoordsServer::addPlanSystemsTo(std::string& choices, TGeoKoordsEntries& choicesdata,
                                        bool AtargetsOnly) const {
    // Cleared before the list is looked up, so an invalid catalogue gives empty results instead of
    // leftovers.
    choices.clear();
    choicesdata.clear();
    const TXMLTag* list = getPlanSystems();
    if (!list)
        return;
    for (int32_t i = 0; i < list->getChildCount(); ++i) {
        TXMLTag* entry = list->getChildAt(i);
        if (entry->m_tagid != "plansystem" || (AtargetsOnly && !entry->getParamBool("target", true)))
            continue;
        // Tests the entries and not the text: if the first translation is empty, the second line
        // still needs its break, or lines and entries would no longer correspond.
        if (!choicesdata.empty())
            choices += '\n';
        choices += getPlanSystemInfo(entry);
        choicesdata.push_back(entry);
    }
}

int32_t TGeoKoordsServer::getPlanSystemIndex(const TGeoKoordsEntries& Achoicesdata,
                                             const std::string& Aplansystem) {
    for (size_t i = 0; i < Achoicesdata.size(); ++i)
        if (Achoicesdata[i] && Achoicesdata[i]->getParam("name") == Aplansystem)
            return static_cast<int32_t>(i);
    // The same answer as for a match on the first line, so the result alone cannot tell the two
    // apart.
    return 0;
}

std::string TGeoKoordsServer::tryGetPlanSystemDatum(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex) {
    const TXMLTag* entry = entryAt(Achoicesdata, Aindex);
    return entry ? entry->getParam("datum") : std::string();
}

std::string TGeoKoordsServer::tryGetPlanSystemName(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex) {
    const TXMLTag* entry = entryAt(Achoicesdata, Aindex);
    return entry ? entry->getParam("name") : std::string();
}

// Gives 0 both for a line outside the list and for an entry without "lh_default".
double TGeoKoordsServer::tryGetPlanSystemLH(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex) {
    const TXMLTag* entry = entryAt(Achoicesdata, Aindex);
    return entry ? entry->getParamFloat("lh_default", 0) : 0;
}

double TGeoKoordsServer::tryGetPlanSystemBH(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex) {
    const TXMLTag* entry = entryAt(Achoicesdata, Aindex);
    return entry ? entry->getParamFloat("bh_default", 0) : 0;
}

void TGeoKoordsServer::addHelmertPresetsTo(const std::string& Asourcedatum, std::string& choices,
                                           TGeoKoordsEntries& choicesdata) const {
    choices = resourceText(TEXT_HELMERT_NONE);
    // The null entry stands for the "none" text, keeping both outputs parallel. This line is
    // present even when the catalogue is invalid.
    choicesdata.assign(1, nullptr);
    const TXMLTag* list = getHelmertPresets();
    if (!list)
        return;
    for (int32_t i = 0; i < list->getChildCount(); ++i) {
        TXMLTag* entry = list->getChildAt(i);
        if (entry->m_tagid != "helmert" || entry->getParam("datumsource") != Asourcedatum)
            continue;
        const std::string& target = entry->getParam("datumtarget");
        if (target != "ETRS89" && target != "WGS84")
            continue;
        // No first-line test as in addPlanSystemsTo, because the "none" line always comes before.
        choices += '\n';
        choices +=
            resourceText(TEXT_HELMERT_CHOICE, {getHelmertPresetInfo(entry), entry->getParam("accuracy")});
        choicesdata.push_back(entry);
    }
}

// With the entries {null, toWGS, toETRS}, toETRS is found at i = 2 and gives 3. The shift by one
// keeps 0 free for "missing", unlike getPlanSystemIndex.
int32_t TGeoKoordsServer::getHelmertPresetIndex(const TGeoKoordsEntries& Achoicesdata,
                                                const std::string& Apreset) {
    for (size_t i = 0; i < Achoicesdata.size(); ++i)
        if (Achoicesdata[i] && Achoicesdata[i]->getParam("name") == Apreset)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

std::string TGeoKoordsServer::tryGetHelmertPresetName(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex) {
    // Undoes the shift of getHelmertPresetIndex: 3 reads entry 2. Position 0 becomes -1, which
    // entryAt rejects, and position 1 reaches the null entry, so both give "".
    const TXMLTag* entry = entryAt(Achoicesdata, Aindex - 1);
    return entry ? entry->getParam("name") : std::string();
}

} // namespace vx
