#include "resources/UResourceHooks.h"

#include <mutex>
#include <utility>

#include "resources/UResourceBitmap.h"

namespace vx {

namespace {

struct TBuiltInText {
    std::string_view key;
    int32_t number;
    std::string_view text;
};

// Texts that work without the engine's table. Wording is ours.
constexpr TBuiltInText BUILT_IN[] = {
    {"", 197591390, "Streams"},
    {"", 197591391, "String tables"},
    {"", 197591392, "Bitmaps"},
    {"", 197591393, "Textures"},
    {"", 197591394, "XML documents"},
    {"", 197591395, "Other entries"},
    {"", 197591397, "Objects"},
    {"IDS_log_cls1", 0, "Dump"},
    {"IDS_log_cls2", 0, "Message"},
    {"IDS_log_cls4", 0, "Hint"},
    {"IDS_log_cls8", 0, "Warning"},
    {"IDS_log_cls16", 0, "Error"},
    {"IDS_log_new", 0, "Log started "},
    {"IDS_log_done", 0, "Log finished "},
    {"IDS_app_wrn_res", 0, "The resource file | cannot be opened: |"},
    {"IDS_app_err_res", 0, "The resource file | cannot be read: |"},
    {"IDS_app_double_res", 0, "The resource | is in | and again in |"},
    {"IDS_err_11", 0, "The file cannot be opened"},
    {"IDS_err_12", 0, "The file cannot be created"},
    {"IDS_err_13", 0, "The file has a bad or missing header"},
    {"IDS_err_14", 0, "The file has an unknown or damaged format"},
    {"IDS_err_21", 0, "The file ends too early"},
    {"IDS_err_22", 0, "The file cannot be written"},
    {"IDS_err_30", 0, "The operation is not supported"},
    {"IDS_err_34", 0, "The file is open already"},
};

std::mutex g_providerMutex;
TResourceTextProvider g_provider;
TProcessLogInterface* g_processLog = nullptr;
TResourceImageServices* g_imageServices = nullptr;
TResourceObjectParameters* g_objectParameters = nullptr;

std::string ask(std::string_view Akey, int32_t Anumber) {
    TResourceTextProvider provider;
    {
        std::lock_guard lock(g_providerMutex);
        provider = g_provider;
    }
    if (provider) {
        std::string text = provider(Akey, Anumber);
        if (!text.empty())
            return text;
    }
    for (const TBuiltInText& entry : BUILT_IN)
        if (Akey.empty() ? entry.key.empty() && entry.number == Anumber : entry.key == Akey)
            return std::string(entry.text);
    return Akey.empty() ? std::to_string(Anumber) : std::string(Akey);
}

} // namespace

void setResourceTextProvider(TResourceTextProvider Aprovider) {
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(Aprovider);
}

std::string resourceText(std::string_view Akey) {
    return Akey.empty() ? std::string() : ask(Akey, 0);
}

std::string resourceText(int32_t Anumber) {
    return ask({}, Anumber);
}

std::string resourceText(std::string_view Akey, std::initializer_list<std::string_view> Aparameters) {
    std::string source = resourceText(Akey);
    std::string target;
    for (const std::string_view parameter : Aparameters) {
        const size_t mark = source.find('|');
        if (mark == std::string::npos) {
            target += source;
            source.clear();
        } else {
            target += source.substr(0, mark);
            source.erase(0, mark + 1);
        }
        target += parameter;
    }
    return target + source;
}

std::string resourceErrorText(int32_t Acode) {
    const std::string key = "IDS_err_" + std::to_string(Acode);
    const std::string text = resourceText(key);
    return text == key ? "Error: " + std::to_string(Acode) : text;
}

TProcessLogInterface* resourceProcessLog() {
    return g_processLog;
}

void setResourceProcessLog(TProcessLogInterface* Alog) {
    g_processLog = Alog;
}

TResourceImageServices* resourceImageServices() {
    return g_imageServices;
}

void setResourceImageServices(TResourceImageServices* Aservices) {
    g_imageServices = Aservices;
}

TResourceObjectParameters* resourceObjectParameters() {
    return g_objectParameters;
}

void setResourceObjectParameters(TResourceObjectParameters* Aparameters) {
    g_objectParameters = Aparameters;
}

} // namespace vx
