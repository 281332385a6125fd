#pragma once

// The noise constants shared by the whole program, the colour scales of levels, differences
// and violations, the immission limits, and the texts of their lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UDBArrays.h"
#include "core/UDBObject.h"
#include "core/UDBSortFloat.h"
#include "platform/Guid.h"

namespace vx {

class TColor4;
class TDBSonicEmissions;
class TDBSonicImmissions;
class TDBSonicResults;
class TSonicConstants;
class TSonicEmissionInterface;
class TSonicImmissionInterface;
class TSonicImmissionPointInterface;
class TSonicModelInterface;

// One entry of a colour scale: it applies from its edge up to the next entry's edge.
struct TDBSonicColorData {
    double m_value;
    int32_t m_color; // 0xRRGGBB
    char* m_optPin;  // an owned copy of the pin's resource name, or null

    void init(double Avalue, int32_t Acolor, const char* AoptPin);
    void done();
    // TEXT_SONIC_LEVEL_NAME or TEXT_SONIC_DIFF_NAME with the edge value.
    std::string getName() const;
    std::string getDiffName() const;
    bool hasPin() const { return m_optPin && *m_optPin; }
};

// The pin of values without a level or without a pin of their own.
inline constexpr const char* SONIC_DEFAULT_PIN = "O_PIN1_INTERROGATION_WHITE";

class TDBSonicColors : public TDBAbstractSortFloat {
    VX_CLASS(TDBSonicColors)
public:
    TDBSonicColors();
    ~TDBSonicColors() override;

    // The colour of values below the first edge.
    int32_t m_defaultColor = 0;

    void resetItem(void* Aitem) override;
    TDBSonicColorData* getItemData(int32_t Aind) { return static_cast<TDBSonicColorData*>(getItem(Aind)); }
    const TDBSonicColorData* getItemData(int32_t Aind) const {
        return static_cast<const TDBSonicColorData*>(getItem(Aind));
    }
    // Adds an entry in edge order, behind entries of the same edge.
    void add(double Avalue, int32_t Acolor, const char* AoptPin);

    // Colour group Aid (from 1) of the constants; an unknown group logs an error and adds nothing.
    void loadDefaults(int32_t Aid);
    void loadDiffDefaults();
    void loadViolationDefaults();

    // 0 below the first edge, else the first entry of the largest edge at or below Avalue.
    int32_t getColorIndex(double Avalue) const;
    int32_t getColor(double Avalue) const;
    std::string getColorPinResID(double Avalue) const;

private:
    // Entries 0 to Acount - 1 of a scale of the constants; a negative edge sets the default
    // colour. Without Apin the entries have no pins.
    void loadColors(int32_t Acount, const std::function<double(int32_t)>& Aedge,
                    const std::function<std::unique_ptr<TColor4>(int32_t)>& Acolor,
                    const std::function<std::string(int32_t)>& Apin);
};

struct TSonicLimitData {
    double m_value = 0.0;
    int32_t m_color = 0;
    int32_t m_name = 0; // the guide's name in the constants; 0 or less for none
    std::string m_info;
    TGUID m_id{};

    void zero() { *this = TSonicLimitData{}; }
    void load(double Avalue, int32_t Acolor, int32_t Aguide, const std::string& Alabel, const TGUID& Aid);
    std::string getGuideName() const;
    // "guide: label, Grenzwert 59 dB", or the label alone without a guide.
    std::string getCompleteInfo() const;
};

// The calculation of one receiver object is spread over calculators of these ranges.
struct TSonicCalculatorRange {
    std::string name;
    int32_t start;
    int32_t end;
};

// The noise calculation: the world model, the sources and the receiver objects, and the
// levels of every receiver by one of the guides of getGuides. The class services work over
// the shared constants.
class TSonic : public TObject {
    VX_CLASS(TSonic)
public:
    // Progress of a calculation: the task name and the percentage done.
    using TProgress = std::function<void(const std::string&, int32_t)>;

    explicit TSonic(std::unique_ptr<TSonicModelInterface> Amodel);
    // Frees the receivers and the sources, then the model.
    ~TSonic() override;

    TSonicModelInterface* model() const { return m_model.get(); }
    // The calculation owns what is added from then on.
    void addEmission(std::unique_ptr<TSonicEmissionInterface> Aemission);
    void addImmission(std::unique_ptr<TSonicImmissionInterface> Aimmission);
    int32_t getEmissionCount() const;
    // 1-based.
    TSonicEmissionInterface* getEmission(int32_t Aind) const;
    int32_t getImmissionCount() const;
    TSonicImmissionInterface* getImmission(int32_t Aind) const;

    // The processors the calculators are spread over; 0 (the default) asks the machine.
    void setProcessorCount(int32_t Acount) { m_processorCount = Acount; }
    // One thread fewer than processors when that gives each more than four receivers, else
    // one calculator "calc" over all of them.
    static std::vector<TSonicCalculatorRange> calculatorRanges(int32_t Acount, int32_t Aprocessors);

    // Calculates every receiver object in order, the receivers of each on calculator
    // threads, appending progress lines to Alogfilename. A guide other than the three logs
    // an error and calculates nothing.
    void calc(const std::string& AtaskName, const std::string& Aguide, const std::string& Alogfilename,
              const TProgress& Aprogress = nullptr);
    // The level of one point, calculated on the calling thread; 0 for an unknown guide.
    double calcSingleImmission(const std::string& Aguide, TSonicImmissionPointInterface& AimmissionPoint);
    // The result of each receiver object in order; an empty one where an object has none.
    std::unique_ptr<TDBSonicResults> createResults();

    // The constants, loaded from the resource "XML_SONIC" on first use, once for every
    // thread; null (with a warning in the process log) while they cannot be loaded, and the
    // next call tries again.
    static TSonicConstants* getSonicConstants();
    // Frees the shared constants; the engine's shutdown does so once they were loaded.
    static void freeSonicConstants();

    // Aseparator is a separator code as getDelimiterChar reads it.
    static std::string getResolutions(std::unique_ptr<TDBInt>& names, uint16_t Aseparator);
    static std::string getLimits(uint16_t Aseparator);
    // The number of the last limit (limits are numbered from 1), 0 without constants.
    static int32_t getLastLimit();
    // Limits are numbered from 1; an unknown number logs a warning.
    static bool getLimit(int32_t Alimit, bool Aday, TSonicLimitData& data);
    static bool getLimit(const TGUID& Alimit, bool Aday, TSonicLimitData& data);
    static std::string getDay(bool Aday) { return Aday ? "Tag" : "Nacht"; }
    // Afrom, Afrom + Astep, ... up to Ato and every limit value between them; null when
    // Ato <= Afrom or Astep < 0.1.
    static std::unique_ptr<TDBFloat> createValues(bool Aday, double Afrom, double Ato, double Astep);
    static std::string getGuides() { return "BImSchV\nRLS90\nRLS19"; }
    static std::string getColorDefinitions();
    static std::unique_ptr<TDBSonicColors> createColors();
    static std::unique_ptr<TDBSonicColors> createDiffColors();
    static std::unique_ptr<TDBSonicColors> createViolationColors();

private:
    // Whether the guide is one of the three; logs an error when not.
    static bool knownGuide(const std::string& Aguide);
    void calcImmissions(TSonicImmissionInterface& Aimmissions, const std::string& AtaskName,
                        const std::string& Aguide, const std::string& Alogfilename,
                        const TProgress& Aprogress);

    std::unique_ptr<TSonicModelInterface> m_model;
    std::unique_ptr<TDBSonicEmissions> m_emissions;
    std::unique_ptr<TDBSonicImmissions> m_immissions;
    int32_t m_processorCount = 0;
};

} // namespace vx
