/*
 * Moves the process's one set of render settings to and from the user settings. The suffix picks
 * the plain value names or those ending in vrv, but both fill the same struct, so the last setup
 * called decides what is in force.
 */
#include "scene/objects/drawing/UoglContextInterface.h"

#include <string>

#include "core/UStrNumbers.h"
#include "platform/URegistry.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglContextInterface, TObject)

namespace {

// A missing value keeps the setting's current value.
void readSetting(const std::string& Aname, int32_t& Avalue) {
    std::string text;
    if (accessApplicationRegistry("", Aname, text, REG_MODE_READ))
        Avalue = strToInt(text);
}

void readSetting(const std::string& Aname, bool& Avalue) {
    std::string text;
    if (accessApplicationRegistry("", Aname, text, REG_MODE_READ))
        Avalue = strToBool(text);
}

// The text is taken by value because the access function reads and writes through the same
// modifiable argument.
void writeSetting(const std::string& Aname, std::string Atext) {
    accessApplicationRegistry("", Aname, Atext, REG_MODE_WRITE);
}

void setupWith(const std::string& Asuffix) {
    ToglContextSettings& settings = ToglContextInterface::settings();
    // Starting from the defaults keeps a missing value from inheriting the other engine's: an
    // antialias of 4 with nothing stored becomes 0.
    settings = ToglContextSettings{};
    readSetting("antialias" + Asuffix, settings.antialias);
    readSetting("shadows" + Asuffix, settings.shadows);
    readSetting("fogdistance" + Asuffix, settings.fogdistance);
}

void savesetupWith(const std::string& Asuffix) {
    const ToglContextSettings& settings = ToglContextInterface::settings();
    writeSetting("antialias" + Asuffix, intToStr(settings.antialias));
    // Written as words because strToBool does not take "1" for true.
    writeSetting("shadows" + Asuffix, settings.shadows ? "true" : "false");
    writeSetting("fogdistance" + Asuffix, intToStr(settings.fogdistance));
}

} // namespace

ToglContextSettings& ToglContextInterface::settings() {
    // Main thread only, as the render engines are.
    static ToglContextSettings s_settings;
    return s_settings;
}

void ToglContextInterface::setup() {
    setupWith("");
}

void ToglContextInterface::savesetup() {
    savesetupWith("");
}

void ToglContextInterface::setupvrv() {
    setupWith("vrv");
}

void ToglContextInterface::savesetupvrv() {
    savesetupWith("vrv");
}

} // namespace vx
