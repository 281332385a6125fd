/*
 * Turns text keys and text numbers into user texts and keeps two process-wide pointers through
 * which higher layers plug in image services and a parameter reader. The text functions end in one
 * look-up, which prefers the published table and otherwise searches a small constant array,
 * filling parameters by a different route in each case. The pointers start as null and are handed
 * out as they are, so callers test them before use.
 */
#include "resources/UResourceHooks.h"

#include <type_traits>
#include <vector>

#include "resources/UApplication.h"
#include "resources/UResourceBitmap.h"
#include "resources/UStringResource.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// An entry is found by key or, when its key is empty, by number; keyed entries carry the number 0,
// which takes no part in their look-up.
struct TBuiltInText {
    std::string_view key;
    int32_t number;
    std::string_view text;
};

// Texts that work before the program's table is published (tests of the lower libraries,
// the first lines of a run). Each is in data/texts/engine_texts.txt as well; these use "|"
// marks for their parameters.
constexpr TBuiltInText BUILT_IN[] = {
    {"", TEXT_FOLDER_STREAMS, "Streams"},
    {"", TEXT_FOLDER_STRING_TABLES, "String tables"},
    {"", TEXT_FOLDER_BITMAPS, "Bitmaps"},
    {"", TEXT_FOLDER_TEXTURES, "Textures"},
    {"", TEXT_FOLDER_XML, "XML documents"},
    {"", TEXT_FOLDER_OTHER, "Other entries"},
    {"", TEXT_FOLDER_OBJECTS, "Objects"},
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

// Both pointers are borrowed and set without locking, so a registered object has to outlive its
// registration.
TResourceImageServices* g_imageServices = nullptr;
TResourceObjectParameters* g_objectParameters = nullptr;

std::string builtIn(std::string_view Akey, int32_t Anumber) {
    // The test for an empty entry key matters for the number 0: without it, 0 would match the
    // first keyed entry and give "Dump".
    for (const TBuiltInText& entry : BUILT_IN)
        if (Akey.empty() ? entry.key.empty() && entry.number == Anumber : entry.key == Akey)
            return std::string(entry.text);
    return Akey.empty() ? std::to_string(Anumber) : std::string(Akey);
}

// The table's look-up with as many parameters as given (the interface has one form for
// each count).
template <typename Tid>
std::string fromTable(TStringResourceInterface& Atable, Tid Aid,
                      std::initializer_list<std::string_view> Aparameters) {
    const std::vector<std::string> p(Aparameters.begin(), Aparameters.end());
    // The count is known only at run time, so each case picks the matching overload.
    switch (p.size()) {
    case 0:
        return Atable.getString(Aid);
    case 1:
        return Atable.getStringParameter(Aid, p[0]);
    case 2:
        return Atable.getStringParameter(Aid, p[0], p[1]);
    case 3:
        return Atable.getStringParameter(Aid, p[0], p[1], p[2]);
    case 4:
        return Atable.getStringParameter(Aid, p[0], p[1], p[2], p[3]);
    case 5:
        return Atable.getStringParameter(Aid, p[0], p[1], p[2], p[3], p[4]);
    // The choice is made at compile time because the list form is called with numbers only; with a
    // key, parameters after the fifth are dropped.
    default:
        // Only numbered texts take longer lists.
        if constexpr (std::is_same_v<Tid, int32_t>)
            return Atable.getStringParameter(Aid, p);
        else
            return Atable.getStringParameter(Aid, p[0], p[1], p[2], p[3], p[4]);
    }
}

template <typename Tid>
std::string lookUp(Tid Aid, std::string_view Akey, int32_t Anumber,
                   std::initializer_list<std::string_view> Aparameters) {
    // The table is asked for on each call, so a table published later takes effect from the next
    // look-up.
    if (TStringResourceInterface* table = getStringResource())
        return fromTable(*table, Aid, Aparameters);
    return TIDSString::getString(builtIn(Akey, Anumber), Aparameters);
}

} // namespace

std::string resourceText(std::string_view Akey) {
    return resourceText(Akey, {});
}

std::string resourceText(int32_t Anumber) {
    return resourceText(Anumber, {});
}

std::string resourceText(std::string_view Akey, std::initializer_list<std::string_view> Aparameters) {
    // An empty key has to stop here: builtIn reads it as "search by number" and would answer "0".
    return Akey.empty() ? std::string() : lookUp(Akey, Akey, 0, Aparameters);
}

std::string resourceText(int32_t Anumber, std::initializer_list<std::string_view> Aparameters) {
    // The empty key passed along makes builtIn search by number.
    return lookUp(Anumber, {}, Anumber, Aparameters);
}

TProcessLogInterface* resourceProcessLog() {
    return application().processLog;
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
