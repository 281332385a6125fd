/*
 * Calculates noise levels for receiver objects on several threads and reads the colour scales and
 * immission limits that go with them. calc checks the guide, validates the bounds of the shared
 * scenes and takes the receiver objects one after another: calcImmissions splits the receivers of
 * one into ranges, starts a calculator for each range and polls their counts until they add up.
 * Scales and limits come from one set of constants, which getSonicConstants loads under a lock and
 * freeSonicConstants drops, so pointers to it must not be used after that. The constants number
 * their entries from 0, the lists here from 1.
 */
#include "noise/USonic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/UCharSet.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/UApplicationStartup.h"
#include "engine/UMorvexEvents.h"
#include "engine/UResourceManagerMorvex.h"
#include "engine/binding/noise.h"
#include "engine/binding/values.h"
#include "noise/UDBSonicResult.h"
#include "noise/USonicCalculator.h"
#include "noise/USonicEmission.h"
#include "noise/USonicImmission.h"
#include "noise/USonicModelInterface.h"
#include "platform/UTickClock.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

VX_REGISTER_CLASS(TDBSonicColors, TDBAbstractSortFloat)
VX_REGISTER_ABSTRACT_CLASS(TSonic, TObject)

namespace {

constexpr double kEps = 1e-8;
constexpr const char* kNoColorGroup = "Immission color group index not found in sonic constants.";
constexpr const char* kNoLimit = "Immission limit not found in sonic constants.";
// The monitor looks at the calculators once in this time, and logs a standing figure again
// after the long one.
constexpr uint32_t kPollMs = 1000;
constexpr uint32_t kStandingMs = 1800000;

void logLine(int32_t Aflag, const std::string& Aline) {
    if (TProcessLogInterface* log = application().processLog)
        log->addLine(Aflag, Aline);
}

// Packs the three bytes into 0xRRGGBB: 255, 128 and 0 give 0xFF8000. A missing colour gives 0,
// which is also black.
int32_t rgbOf(const std::unique_ptr<TColor4>& Acolor) {
    if (!Acolor)
        return 0;
    return (Acolor->GetRedByte() << 16) | (Acolor->GetGreenByte() << 8) | Acolor->GetBlueByte();
}

std::string separatorText(uint16_t Aseparator) {
    return std::string(1, getDelimiterChar(Aseparator));
}

struct TSharedConstants {
    std::mutex lock;
    std::unique_ptr<TSonicConstants> constants;
};

// A local static is built on the first call, and C++ lets a single thread build it, so the lock
// exists before anyone can take it.
TSharedConstants& shared() {
    static TSharedConstants instance;
    return instance;
}

// The number of limits, 0 without constants.
int32_t limitCount(TSonicConstants* Aconstants) {
    return Aconstants ? Aconstants->GetNumImmissionLimits() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TDBSonicColorData

void TDBSonicColorData::init(double Avalue, int32_t Acolor, const char* AoptPin) {
    // Meant for a fresh entry or one after done: the old m_optPin is overwritten below without
    // being freed.
    m_value = Avalue;
    m_color = Acolor;
    m_optPin = nullptr;
    if (AoptPin) {
        m_optPin = new char[std::strlen(AoptPin) + 1];
        std::strcpy(m_optPin, AoptPin);
    }
}

void TDBSonicColorData::done() {
    delete[] m_optPin;
    // The null pointer makes a second done harmless and lets hasPin answer false.
    m_optPin = nullptr;
}

std::string TDBSonicColorData::getName() const {
    return resourceText(TEXT_SONIC_LEVEL_NAME, {floatToStr(m_value, 8)});
}

std::string TDBSonicColorData::getDiffName() const {
    return resourceText(TEXT_SONIC_DIFF_NAME, {floatToStr(m_value, 8)});
}

// ---------------------------------------------------------------------------------------
// TDBSonicColors

TDBSonicColors::TDBSonicColors() : TDBAbstractSortFloat(sizeof(TDBSonicColorData), 16) {
    // Two entries may share an edge; getColorIndex then settles on the first of them.
    setAllowdouble(true);
}

TDBSonicColors::~TDBSonicColors() {
    // Called here because virtual calls no longer reach the resetItem of this class once the base
    // destructor runs, and resetItem is what frees the pin copies.
    reset();
}

void TDBSonicColors::resetItem(void* Aitem) {
    static_cast<TDBSonicColorData*>(Aitem)->done();
}

void TDBSonicColors::add(double Avalue, int32_t Acolor, const char* AoptPin) {
    TDBSonicColorData data{};
    data.init(Avalue, Acolor, AoptPin);
    // data has no destructor, so leaving add does not free the pin copy; it passes to the list
    // with the item. No separate key is handed over: the edge travels inside the item as its first
    // member.
    addItem(&data);
}

void TDBSonicColors::loadDefaults(int32_t Aid) {
    TSonicConstants* constants = TSonic::getSonicConstants();
    if (!constants)
        return;
    // Aid counts from 1 and the groups of the constants from 0, so Aid 1 reads group 0. An Aid out
    // of range leaves the scale as it was.
    if (Aid < 1 || Aid > constants->GetNumImmissionColorGroups()) {
        logLine(PROCESSLOG_ERROR, kNoColorGroup);
        return;
    }
    const int32_t group = Aid - 1;
    loadColors(
        constants->GetNumImmissionColorsForColorGroup(group),
        [&](int32_t i) { return constants->GetImmissionColorEdgeValueAt(group, i); },
        [&](int32_t i) { return constants->GetImmissionColorAt(group, i); },
        [&](int32_t i) { return constants->GetImmissionColorPinAt(group, i); });
}

// The null pin function reaches loadColors as an empty std::function, so these entries get no pins
// and getColorPinResID answers SONIC_DEFAULT_PIN for them.
void TDBSonicColors::loadDiffDefaults() {
    if (TSonicConstants* constants = TSonic::getSonicConstants())
        loadColors(
            constants->GetNumDiffColors(), [&](int32_t i) { return constants->GetDiffColorEdgeValueAt(i); },
            [&](int32_t i) { return constants->GetDiffColorAt(i); }, nullptr);
}

void TDBSonicColors::loadViolationDefaults() {
    if (TSonicConstants* constants = TSonic::getSonicConstants())
        loadColors(
            constants->GetNumViolationColors(),
            [&](int32_t i) { return constants->GetViolationColorEdgeValueAt(i); },
            [&](int32_t i) { return constants->GetViolationColorAt(i); }, nullptr);
}

void TDBSonicColors::loadColors(int32_t Acount, const std::function<double(int32_t)>& Aedge,
                                const std::function<std::unique_ptr<TColor4>(int32_t)>& Acolor,
                                const std::function<std::string(int32_t)>& Apin) {
    // Entries join what the scale already holds; nothing is cleared first. An edge of 0 is a
    // normal entry, and of several negative edges the last one sets m_defaultColor.
    for (int32_t i = 0; i < Acount; ++i) {
        const double edge = Aedge(i);
        const int32_t color = rgbOf(Acolor(i));
        if (edge < 0)
            m_defaultColor = color;
        else
            add(edge, color, Apin ? Apin(i).c_str() : nullptr);
    }
}

// The search may end above the last entry or on the last of several equal edges, so the result is
// first capped to maxind and then walked back. With edges 50, 55, 55 and 60 the value 57 ends at
// entry 2, 99 at entry 4, and 45 gives 0.
int32_t TDBSonicColors::getColorIndex(double Avalue) const {
    if (!hasData() || Avalue < keyAt(1))
        return 0;
    int32_t ind = searchIndexMode(Avalue, SEARCH_MODE_LAST_EQUAL);
    if (ind == SEARCH_ABOVE_LAST || ind > maxind())
        ind = maxind();
    while (ind > 1 && keyAt(ind - 1) == keyAt(ind))
        --ind;
    return ind;
}

int32_t TDBSonicColors::getColor(double Avalue) const {
    const int32_t ind = getColorIndex(Avalue);
    return ind > 0 ? getItemData(ind)->m_color : m_defaultColor;
}

// A level above kEps but below the first edge takes the pin of entry 1, although getColor gives it
// the default colour. Levels up to kEps, an empty scale and entries without a pin give the default
// pin.
std::string TDBSonicColors::getColorPinResID(double Avalue) const {
    if (Avalue > kEps && hasData()) {
        const TDBSonicColorData* data = getItemData(std::max(getColorIndex(Avalue), 1));
        if (data->hasPin())
            return data->m_optPin;
    }
    return SONIC_DEFAULT_PIN;
}

// ---------------------------------------------------------------------------------------
// TSonicLimitData

void TSonicLimitData::load(double Avalue, int32_t Acolor, int32_t Aguide, const std::string& Alabel,
                           const TGUID& Aid) {
    m_value = Avalue;
    m_color = Acolor;
    m_name = Aguide;
    m_info = Alabel;
    m_id = Aid;
}

std::string TSonicLimitData::getGuideName() const {
    TSonicConstants* constants = TSonic::getSonicConstants();
    return m_name > 0 && constants ? constants->GetLimitGuideLabelAt(m_name) : std::string();
}

std::string TSonicLimitData::getCompleteInfo() const {
    if (m_name <= 0)
        return m_info;
    return getGuideName() + ": " + m_info + ", Grenzwert " + floatToStr(m_value, 0) + " dB";
}

namespace {

// Validates the lazy bounds of a scene the calculators share, so that no calculator
// thread computes them while another one reads them.
void validateSharedBound(ToglSceneNode* Ascene) {
    if (Ascene)
        Ascene->validateBound();
}

// The receivers finished by all calculators.
int32_t calcedOf(const std::vector<std::unique_ptr<TSonicCalculatorAbstract>>& Acalculators) {
    // Read while the calculators run, so getCalced must be callable from a thread other than the
    // one that counts.
    int32_t done = 0;
    for (const auto& calculator : Acalculators)
        done += calculator->getCalced();
    return done;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TSonic: the calculation

TSonic::TSonic(std::unique_ptr<TSonicModelInterface> Amodel)
    : m_model(std::move(Amodel)), m_emissions(std::make_unique<TDBSonicEmissions>(4)),
      m_immissions(std::make_unique<TDBSonicImmissions>(4)) {}

TSonic::~TSonic() {
    // Written out, this order holds even if the members are later declared in another one.
    m_immissions.reset();
    m_emissions.reset();
    m_model.reset();
}

void TSonic::addEmission(std::unique_ptr<TSonicEmissionInterface> Aemission) {
    m_emissions->add(Aemission.release());
}

void TSonic::addImmission(std::unique_ptr<TSonicImmissionInterface> Aimmission) {
    m_immissions->add(Aimmission.release());
}

int32_t TSonic::getEmissionCount() const {
    return m_emissions->maxind();
}

TSonicEmissionInterface* TSonic::getEmission(int32_t Aind) const {
    return m_emissions->getEmission(Aind);
}

int32_t TSonic::getImmissionCount() const {
    return m_immissions->maxind();
}

TSonicImmissionInterface* TSonic::getImmission(int32_t Aind) const {
    return m_immissions->getImmission(Aind);
}

// Both ends belong to a range, and together the ranges cover 1 to Acount without gap or overlap.
// With 100 receivers and 8 processors t is 7: six ranges of 15 run from 1-15 to 76-90, and calc_7
// takes 91-100. A processor count of 0, which hardware_concurrency may report, gives one range.
std::vector<TSonicCalculatorRange> TSonic::calculatorRanges(int32_t Acount, int32_t Aprocessors) {
    std::vector<TSonicCalculatorRange> ranges;
    if (Acount <= 0)
        return ranges;
    const int32_t t = Aprocessors > 1 ? Aprocessors - 1 : std::max(Aprocessors, 1);
    if (t <= 1 || Acount <= 4 * t) {
        ranges.push_back({"calc", 1, Acount});
        return ranges;
    }
    int32_t s = 1;
    for (int32_t i = 1; i < t; ++i) {
        // As end is inclusive, a range holds Acount / t + 1 receivers, which can use them up
        // early: 29 receivers with t = 7 give five ranges of 5 and a sixth of 26-29, and no
        // seventh is made.
        const int32_t end = std::min(Acount, s + Acount / t);
        if (s <= end) {
            ranges.push_back({"calc_" + std::to_string(i), s, end});
            s = end + 1;
        }
    }
    if (s <= Acount)
        ranges.push_back({"calc_" + std::to_string(t), s, Acount});
    return ranges;
}

// The comparison is exact, case included. The names have to agree with getGuides, and
// createSonicCalculator gets the same text, so a new guide concerns all three places.
bool TSonic::knownGuide(const std::string& Aguide) {
    if (Aguide == "BImSchV" || Aguide == "RLS90" || Aguide == "RLS19")
        return true;
    logLine(PROCESSLOG_ERROR, resourceText("IDS_noise_guide_unknown", {Aguide}));
    return false;
}

void TSonic::calc(const std::string& AtaskName, const std::string& Aguide, const std::string& Alogfilename,
                  const TProgress& Aprogress) {
    if (!knownGuide(Aguide))
        return;
    // The calculators only read the shared scenes; their lazy bounds are made here first.
    validateSharedBound(m_model->getScene());
    for (int32_t i = 1; i <= m_model->getVirtualModelCount(); ++i) {
        TSonicVirtualModelInterface* virtualModel = m_model->getVirtualModel(i);
        validateSharedBound(virtualModel->getPlanningScene());
        validateSharedBound(virtualModel->getGroundScene());
    }
    // calcImmissions joins its threads before it returns, so the objects do not overlap in time,
    // and the progress starts again at 0 for each object that has receivers.
    for (int32_t i = 1; i <= getImmissionCount(); ++i)
        calcImmissions(*getImmission(i), AtaskName, Aguide, Alogfilename, Aprogress);
}

void TSonic::calcImmissions(TSonicImmissionInterface& Aimmissions, const std::string& AtaskName,
                            const std::string& Aguide, const std::string& Alogfilename,
                            const TProgress& Aprogress) {
    const int32_t n = Aimmissions.getImmissionsCount();
    if (n <= 0)
        return;
    const int32_t processors =
        m_processorCount > 0 ? m_processorCount : static_cast<int32_t>(std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<TSonicCalculatorAbstract>> calculators;
    for (const TSonicCalculatorRange& range : calculatorRanges(n, processors)) {
        calculators.push_back(createSonicCalculator(Aguide, range.name, *this, Aimmissions));
        calculators.back()->setRange(range.start, range.end);
    }
    for (const auto& calculator : calculators)
        calculator->start();
    if (Aprogress)
        Aprogress(AtaskName, 0);
    // Far enough below 0 that the first look writes a line even at 0 percent.
    int32_t last = -100;
    uint32_t t0 = getTickCount();
    // Ends when the counts add up to n, so the calculators must count every receiver of their
    // ranges, or this loop would not end.
    for (int32_t done = 0; done < n;) {
        // Wait one poll period, but no longer than the calculators need.
        for (uint32_t waited = 0; waited < kPollMs && calcedOf(calculators) < n; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        done = calcedOf(calculators);
        // 100.0 makes the division floating, and the result is rounded, not cut: 1 of 150 gives
        // 0.67 and so 1 percent.
        const auto p = static_cast<int32_t>(std::nearbyint(100.0 * done / n));
        if (p - last < 1 && getTickCount() - t0 <= kStandingMs)
            continue;
        std::string line = dateTimeToStr(processLogNow(), 1) + ": " + std::to_string(done) + "/" +
                           std::to_string(n) + " (" + std::to_string(p) + " %) [ ";
        for (const auto& calculator : calculators)
            line += std::to_string(calculator->getCalced()) + " ";
        appendTextLine(Alogfilename, line + "]");
        if (Aprogress)
            Aprogress(AtaskName, p);
        t0 = getTickCount();
        last = p;
    }
    // Every receiver is counted; the threads end right after their last count.
    for (const auto& calculator : calculators)
        calculator->join();
}

double TSonic::calcSingleImmission(const std::string& Aguide,
                                   TSonicImmissionPointInterface& AimmissionPoint) {
    if (!knownGuide(Aguide))
        return 0.0;
    std::unique_ptr<TSonicCalculatorAbstract> calculator =
        createSonicCalculator(Aguide, "calculator", *this, AimmissionPoint);
    // A single point counts as one receiver, number 1. execute is called directly instead of
    // start, so there is no thread to poll or join.
    calculator->setRange(1, 1);
    calculator->execute();
    return AimmissionPoint.getImmission(1);
}

std::unique_ptr<TDBSonicResults> TSonic::createResults() {
    auto results = std::make_unique<TDBSonicResults>(64);
    for (int32_t i = 1; i <= getImmissionCount(); ++i) {
        std::unique_ptr<TDBSonicResult> result = getImmission(i)->createResult(m_model.get());
        // The empty result keeps the i-th result with the i-th receiver object.
        results->add(result ? result.release() : new TDBSonicResult());
    }
    return results;
}

// ---------------------------------------------------------------------------------------
// TSonic: class services

TSonicConstants* TSonic::getSonicConstants() {
    TSharedConstants& s = shared();
    // Held through the whole load, so threads that arrive together share one set. std::mutex is
    // not recursive: nothing called below, the process log included, may come back into
    // getSonicConstants or freeSonicConstants.
    std::lock_guard guard(s.lock);
    if (s.constants)
        return s.constants.get();
    TResourceManager* manager = getResourceManager();
    std::unique_ptr<TStream> stream =
        manager ? TResourceManagerMorvex::createMorvexStream(*manager, "XML_SONIC", RES_TYPE_XML) : nullptr;
    if (!stream) {
        logLine(PROCESSLOG_WARNING, resourceText(TEXT_SONIC_NO_CONSTANTS));
        return nullptr;
    }
    s.constants = TSonicConstants::Factory::TryLoad(stream.get());
    if (!s.constants) {
        logLine(PROCESSLOG_WARNING, resourceText(TEXT_SONIC_BAD_CONSTANTS));
        return nullptr;
    }
    // Registered after a successful load. A reload after freeing registers it again, which does no
    // harm, as resetting an empty pointer does nothing.
    addBindingShutdownHook(&TSonic::freeSonicConstants);
    return s.constants.get();
}

void TSonic::freeSonicConstants() {
    TSharedConstants& s = shared();
    std::lock_guard guard(s.lock);
    s.constants.reset();
}

std::string TSonic::getResolutions(std::unique_ptr<TDBInt>& names, uint16_t Aseparator) {
    TSonicConstants* constants = getSonicConstants();
    if (!constants)
        return {};
    // Replaces what the caller passed; without constants the return above leaves it alone. Labels
    // and names are added in step, so the n-th label belongs to the n-th name.
    names = std::make_unique<TDBInt>();
    std::string text;
    for (int32_t i = 0; i < constants->GetNumResolutions(); ++i) {
        if (i > 0)
            text += separatorText(Aseparator);
        text += constants->GetResolutionLabelAt(i);
        names->add(constants->GetResolutionNameAt(i));
    }
    return text;
}

std::string TSonic::getLimits(uint16_t Aseparator) {
    TSonicConstants* constants = getSonicConstants();
    std::string text;
    // Entry 0 is listed too, so the number of a limit is its position in the text counted from 0.
    for (int32_t i = 0; i < limitCount(constants); ++i) {
        if (i > 0)
            text += separatorText(Aseparator);
        const std::string guide = constants->GetImmissionLimitGuideLabelAt(i);
        if (!guide.empty())
            text += guide + ": ";
        text += constants->GetImmissionLimitLabelAt(i);
    }
    return text;
}

int32_t TSonic::getLastLimit() {
    // Entry 0 is not a numbered limit: 5 entries give 4 as the last number. max turns the -1 of
    // missing constants into 0.
    return std::max(limitCount(getSonicConstants()) - 1, 0);
}

bool TSonic::getLimit(int32_t Alimit, bool Aday, TSonicLimitData& data) {
    TSonicConstants* constants = getSonicConstants();
    if (!constants)
        return false;
    // With 5 entries the numbers 1 to 4 pass. On failure data keeps its old content.
    if (Alimit < 1 || Alimit > limitCount(constants) - 1) {
        logLine(PROCESSLOG_WARNING, kNoLimit);
        return false;
    }
    const double value = Aday ? constants->GetImmissionLimitValueDayAt(Alimit)
                              : constants->GetImmissionLimitValueNightAt(Alimit);
    data.load(value, rgbOf(constants->GetImmissionLimitColorAt(Alimit)),
              constants->GetImmissionLimitGuideNameAt(Alimit), constants->GetImmissionLimitLabelAt(Alimit),
              strToGuid(constants->GetImmissionLimitIDAt(Alimit)));
    return true;
}

bool TSonic::getLimit(const TGUID& Alimit, bool Aday, TSonicLimitData& data) {
    TSonicConstants* constants = getSonicConstants();
    // Ids are compared as GUIDs, so that every accepted text form of an id is found.
    for (int32_t i = 0; i < limitCount(constants); ++i)
        if (strToGuid(constants->GetImmissionLimitIDAt(i)) == Alimit)
            return getLimit(i, Aday, data);
    return false;
}

std::unique_ptr<TDBFloat> TSonic::createValues(bool Aday, double Afrom, double Ato, double Astep) {
    // The floor of 0.1 bounds the number of values and rules out a step that does not advance.
    if (Ato <= Afrom || Astep < 0.1)
        return nullptr;
    TDBSortFloat values;
    // Multiplying instead of adding up keeps rounding errors from growing. kEps saves the last
    // value: from 0 to 0.3 in steps of 0.1, 3 * 0.1 comes out slightly above 0.3 and would
    // otherwise be lost.
    for (int32_t k = 0; Afrom + k * Astep < Ato + kEps; ++k)
        values.addEps(Afrom + k * Astep, kEps);
    // The limits that exist, so that no export logs a missing one.
    TSonicLimitData limit;
    // From 50 to 60 in steps of 5, a limit of 59 joins 50, 55 and 60.
    for (int32_t n = 1; n <= getLastLimit(); ++n)
        if (getLimit(n, Aday, limit) && limit.m_value > Afrom - kEps && limit.m_value < Ato + kEps)
            values.addEps(limit.m_value, kEps);
    auto result = std::make_unique<TDBFloat>();
    for (int32_t i = 1; i <= values.maxind(); ++i)
        result->add(values.keyAt(i));
    return result;
}

std::string TSonic::getColorDefinitions() {
    TSonicConstants* constants = getSonicConstants();
    std::string text;
    // Testing constants in the loop condition leaves the text empty without them. Line n, counted
    // from 1, names the group that loadDefaults(n) loads.
    for (int32_t i = 0; constants && i < constants->GetNumImmissionColorGroups(); ++i) {
        if (i > 0)
            text += "\n";
        text += constants->GetImmissionColorGroupName(i);
    }
    return text;
}

std::unique_ptr<TDBSonicColors> TSonic::createColors() {
    // Without constants the scale comes back empty, not null, and getColor then answers
    // m_defaultColor, which is 0.
    auto colors = std::make_unique<TDBSonicColors>();
    colors->loadDefaults(1);
    return colors;
}

std::unique_ptr<TDBSonicColors> TSonic::createDiffColors() {
    auto colors = std::make_unique<TDBSonicColors>();
    colors->loadDiffDefaults();
    return colors;
}

std::unique_ptr<TDBSonicColors> TSonic::createViolationColors() {
    auto colors = std::make_unique<TDBSonicColors>();
    colors->loadViolationDefaults();
    return colors;
}

} // namespace vx
