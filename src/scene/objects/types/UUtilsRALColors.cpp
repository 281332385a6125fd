/*
 * Answers colour requests by RAL number from a sorted table that is filled from a text resource. A
 * static initialiser hands lookupRALColor to the core colour code; a request then goes through
 * getRALColors, whose first call builds and loads the table, to getColor. Loading runs from
 * loadFromResource through loadFromStream to addColor, and every record owns a copy of its name
 * that resetItem frees.
 */
#include "scene/objects/types/UUtilsRALColors.h"

#include <memory>

#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UoglColor.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(TUtilsRALColors, TDBAbstractSortInt)

namespace {

// Only upper-case hexadecimal digits belong to a number of the table.
constexpr std::string_view RAL_NUMBER_CHARS = "$+-0123456789ABCDEF";

// Colour definitions in core reach the table through this; a number the table lacks is
// reported as a warning.
bool lookupRALColor(int32_t Acode, int32_t& Acolor) {
    if (TUtilsRALColors::getRALColors().getColor(Acode, Acolor))
        return true;
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(resourceText("IDS_app_color_code", {int32ToStr(Acode), "RAL"}));
    return false;
}

// The variable exists for its initialiser, which runs during static initialisation. It passes on
// just a function pointer, so the table itself still waits for the first lookup.
[[maybe_unused]] const bool g_lookupInstalled = [] {
    setRALColorLookup(&lookupRALColor);
    return true;
}();

} // namespace

// The base is told the record size because addColor hands it the address of a local record.
TUtilsRALColors::TUtilsRALColors() : TDBAbstractSortInt(sizeof(TUtilsRALColorsData), 64) {}

TUtilsRALColors::~TUtilsRALColors() {
    // This must happen here: once the base destructor runs, virtual calls no longer reach this
    // class's resetItem and the names would leak.
    reset();
}

TUtilsRALColors& TUtilsRALColors::getRALColors() {
    // A local static is initialised once, even when several threads make the first call together.
    // The resource manager must be ready by then, since an empty result is kept as well.
    static const std::unique_ptr<TUtilsRALColors> table = [] {
        auto created = std::make_unique<TUtilsRALColors>();
        created->loadFromResource();
        return created;
    }();
    return *table;
}

bool TUtilsRALColors::getColor(int32_t Acode, int32_t& Acolor) const {
    // Item indices start at 1, which leaves 0 free to mean that the number is absent.
    const int32_t ind = searchIndex(Acode);
    if (ind == 0)
        return false;
    Acolor = static_cast<const TUtilsRALColorsData*>(getItem(ind))->color;
    return true;
}

void TUtilsRALColors::loadFromResource() {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    std::unique_ptr<TResourceStream> stream = manager->getStream("RALCOLORS", RES_TYPE_STREAM);
    if (stream)
        loadFromStream(*stream);
}

void TUtilsRALColors::loadFromStream(TDataStreamInterface& Astream) {
    TParser parser(Astream, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
    try {
        while (!parser.atEnd()) {
            parser.skipSpace();
            const int32_t code = strToInt(parser.getChars(RAL_NUMBER_CHARS));
            parser.skipChar();
            parser.skipSpace();
            const int32_t color = strToInt(parser.getChars(RAL_NUMBER_CHARS));
            parser.skipChar();
            // The name is whatever is left of the line, so it may itself contain tabs and blanks.
            const std::string name = parser.getToChars("\r\n");
            parser.skiptoChars("\n");
            // Taking the whole run of line feeds keeps empty lines from being read as further
            // records.
            parser.skipChars("\n");
            addColor(code, color, name);
        }
    } catch (const EParserError&) {
        // The input ended inside a line: what came before is kept.
    }
}

void TUtilsRALColors::addColor(int32_t Acode, int32_t Acolor, std::string_view Aname) {
    TUtilsRALColorsData data{Acode, Acolor, newTextCopy(Aname)};
    // A refused duplicate releases the copy through resetItem.
    addItem(&data);
}

void TUtilsRALColors::resetItem(void* Aitem) {
    freeTextCopy(static_cast<TUtilsRALColorsData*>(Aitem)->name);
}

} // namespace vx
