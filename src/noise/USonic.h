#pragma once

// The noise constants shared by the whole program, the colour scales of levels, differences
// and violations, the immission limits, and the texts of their lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UDBArrays.h"
#include "core/UDBSortFloat.h"
#include "platform/Guid.h"

namespace vx {

class TColor4;
class TSonicConstants;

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

// Class services over the shared constants.
class TSonic {
public:
    TSonic() = delete;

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
};

} // namespace vx
