/*
 * Turns rules from an XML file into named parameter sets filled with property values.
 * loadOutMapping stores one rule per source attribute, and the rules of one output property share
 * a number and lie next to each other. getParameterSets walks them with a
 * TBIMAttributeMappingCursor, takes the first source that answers for each number and skips the
 * rest. A source is looked up first among the computed properties of the element, then as a
 * property path in the BIM object. Values travel as text together with a type and are parsed again
 * when they are added to a set.
 */
#include "exchange/export/UBIMAttributeMapping.h"

#include "core/UDBSort.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "engine/bimelements/UBIMElementInterface.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UDBParameters.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_CLASS(TDBBIMAttributeMapping, TDBAbstract)
VX_REGISTER_CLASS(TBIMAttributeMappingInterface, TObject)

namespace {

constexpr int32_t MAPPING_AUTOINC = 64;
constexpr int32_t NUMBER_DIGITS = 8;
constexpr int32_t FLOAT_PARAMETER_DIGITS = 5;
// The sources of one output property, in the order they are tried.
constexpr const char* SOURCE_ATTRIBUTES[] = {"inproperty", "inproperty1", "inproperty2"};

void warn(const std::string& Atext) {
    // Without a process log the warning is dropped silently.
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(Atext);
}

// Upper and lower case do not matter here. An unrecognised type is still stored with the rule, but
// addValue adds nothing for it.
int32_t typeOf(const std::string& Atype) {
    const std::string type = upperCaseText(Atype);
    if (type == "INT")
        return BIM_MAPPING_INT;
    if (type == "BOOL")
        return BIM_MAPPING_BOOL;
    if (type == "FLOAT")
        return BIM_MAPPING_FLOAT;
    if (type == "STRING")
        return BIM_MAPPING_STRING;
    return BIM_MAPPING_UNKNOWN;
}

bool isTrueText(std::string_view Atext) {
    // Compared exactly as written, so "True" does not match. The "true" that evaluate produces for
    // a boolean property does.
    return Atext == "true" || Atext == "TRUE" || Atext == "ja" || Atext == "JA" || Atext == "X";
}

void addValue(TDBParameters& Aset, const std::string& Aname, int32_t Atype, const std::string& Avalue) {
    switch (Atype) {
    case BIM_MAPPING_INT:
        Aset.addSetParameterInt(Aname, strToInt(Avalue), 0, true, true, 0);
        break;
    case BIM_MAPPING_BOOL:
        Aset.addSetParameterBool(Aname, isTrueText(Avalue), 0, true, true, 0);
        break;
    case BIM_MAPPING_FLOAT:
        // The value has already been through text in evaluate, so its precision was limited there
        // before FLOAT_PARAMETER_DIGITS comes into play.
        Aset.addSetParameterFloat(Aname, strToFloat(Avalue), FLOAT_PARAMETER_DIGITS, 0, true, true, 0);
        break;
    case BIM_MAPPING_STRING:
        Aset.addSetParameterText(Aname, Avalue, 0, true, true, 0);
        break;
    default:
        break;
    }
}

} // namespace

// --- rules ------------------------------------------------------------------------------

void TDBBIMAttributeMappingData::init(int32_t Anumber, int32_t Atype, std::string_view AfromAttribute,
                                      std::string_view AtoAttribute) {
    m_number = Anumber;
    m_type = Atype;
    // The rule owns these copies until done frees them. init does not release earlier texts, so it
    // belongs on a fresh item.
    m_fromAttribute = newTextCopy(AfromAttribute);
    m_toAttribute = newTextCopy(AtoAttribute);
}

void TDBBIMAttributeMappingData::done() {
    freeTextCopy(m_fromAttribute);
    freeTextCopy(m_toAttribute);
}

// Replaces each dot, not just the first: "Set.Width" with '/' becomes "Set/Width".
std::string TDBBIMAttributeMappingData::getAttributeTo(char ApathSeparator) const {
    std::string target(toAttribute());
    for (char& c : target)
        if (c == '.')
            c = ApathSeparator;
    return target;
}

// Splits the target at its first two dots: "Set.Width" gives path "Set" and name "Width", and of
// "A.B.C" the name is "B".
void TDBBIMAttributeMappingData::getAttributeNameAndPath(std::string& name, std::string& path) const {
    const std::string_view target = toAttribute();
    const size_t first = target.find('.');
    // Without a dot, first is npos and substr takes the whole text as the path.
    path = std::string(target.substr(0, first));
    if (first == std::string_view::npos) {
        name.clear();
    } else {
        const size_t second = target.find('.', first + 1);
        name = std::string(
            target.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
    }
    // A target with one part names the property, not the set: "Width" moves from path to name, and
    // the path then falls back to "Mapping". "Set." ends up the same way, with "Set" as the name.
    if (name.empty()) {
        name = path;
        path.clear();
    }
    if (path.empty())
        path = "Mapping";
}

TDBBIMAttributeMapping::TDBBIMAttributeMapping(int32_t Aautoinc)
    : TDBAbstract(sizeof(TDBBIMAttributeMappingData), Aautoinc) {}

TDBBIMAttributeMapping::~TDBBIMAttributeMapping() {
    // Has to happen in this destructor: once the base destructor runs, a virtual call no longer
    // reaches resetItem of this class, and the texts would not be freed.
    reset();
}

void TDBBIMAttributeMapping::resetItem(void* Aitem) {
    static_cast<TDBBIMAttributeMappingData*>(Aitem)->done();
}

int32_t TDBBIMAttributeMapping::add(int32_t Anumber, int32_t Atype, std::string_view AfromAttribute,
                                    std::string_view AtoAttribute) {
    // done is not called on this local item, because the stored row takes over its text pointers
    // and resetItem frees them later. Calling it here would leave the row with dangling texts.
    TDBBIMAttributeMappingData item{};
    item.init(Anumber, Atype, AfromAttribute, AtoAttribute);
    return addItem(&item);
}

std::unique_ptr<TDBSortStringObjectMap>
TDBBIMAttributeMapping::getParameterSets(const TBIMObject* AbimObject, TBIMElementInterface* Acontext) const {
    if (!hasData() || (!AbimObject && !Acontext))
        return nullptr;
    // Created with the first value found, so the caller gets null, not an empty map, when no rule
    // answers.
    std::unique_ptr<TDBSortStringObjectMap> sets;
    TBIMAttributeMappingCursor cursor;
    cursor.init(this, AbimObject, Acontext);
    for (bool more = cursor.first(); more; more = cursor.next()) {
        int32_t type = 0;
        std::string value;
        if (!cursor.evaluate(type, value, true))
            continue; // the next rule may be the next alternative
        std::string name, path;
        cursor.current()->getAttributeNameAndPath(name, path);
        if (!sets)
            sets = std::make_unique<TDBSortStringObjectMap>(true, MAPPING_AUTOINC);
        // Rules with the same path fill the same set, even if they come from different places in
        // the file.
        auto* set = static_cast<TDBParameters*>(sets->get(path));
        if (!set) {
            set = new TDBParameters(MAPPING_AUTOINC);
            sets->add(path, set);
        }
        addValue(*set, name, type, value);
        // The first source that answered wins.
        cursor.skipAlternatives();
    }
    cursor.done();
    return sets;
}

// --- cursor -----------------------------------------------------------------------------

void TBIMAttributeMappingCursor::init(const TDBBIMAttributeMapping* Amapping, const TBIMObject* AbimObject,
                                      TBIMElementInterface* Acontext) {
    // The cursor keeps plain pointers and owns nothing, so mapping, object and context must
    // outlive its use. Index 0 stands before the first row; first has to be called before current
    // or next.
    m_mapping = Amapping;
    m_bimObject = AbimObject;
    m_context = Acontext;
    m_index = 0;
}

void TBIMAttributeMappingCursor::done() {
    init(nullptr, nullptr, nullptr);
}

bool TBIMAttributeMappingCursor::first() {
    m_index = 1;
    return m_mapping && m_mapping->checkIndex(m_index);
}

const TDBBIMAttributeMappingData* TBIMAttributeMappingCursor::current() const {
    return m_mapping && m_mapping->checkIndex(m_index) ? m_mapping->getItemData(m_index) : nullptr;
}

bool TBIMAttributeMappingCursor::next() {
    ++m_index;
    return m_mapping && m_mapping->checkIndex(m_index);
}

// Stops on the last row with the same number, not behind it, because the caller's next takes one
// more step. With numbers 1, 1, 1, 2 and an answer in row 1, the index becomes 3 and next moves to
// row 4. This relies on rows of one number being adjacent.
void TBIMAttributeMappingCursor::skipAlternatives() {
    const TDBBIMAttributeMappingData* rule = current();
    if (!rule)
        return;
    while (m_mapping->checkIndex(m_index + 1) &&
           m_mapping->getItemData(m_index + 1)->m_number == rule->m_number)
        ++m_index;
}

// Fetches the value for the current rule as text. On false the caller may go on to the next
// alternative, and Avalue holds nothing to rely on.
bool TBIMAttributeMappingCursor::evaluate(int32_t& Atype, std::string& Avalue, bool Awarn) const {
    const TDBBIMAttributeMappingData* rule = current();
    if (!rule)
        return false;
    const std::string source(rule->fromAttribute());
    int32_t kind = 0;
    // The element comes first, so a computed property hides one of the same name in the object.
    // The type is the one declared in the rule.
    if (m_context && getBIMPropertyText(*m_context, source, Avalue, kind)) {
        Atype = rule->m_type;
        return true;
    }
    if (m_bimObject) {
        if (std::unique_ptr<TBIMProperty> property = bimResolvePropertyPath(*m_bimObject, source)) {
            // Here the type follows the stored value, not the rule: a rule declared as STRING that
            // meets an Int32 reports BIM_MAPPING_INT.
            switch (property->GetValueType()) {
            case 10:
                Avalue = int32ToStr(property->GetInt32());
                Atype = BIM_MAPPING_INT;
                return true;
            case 20:
                Avalue = std::to_string(property->GetInt64());
                Atype = BIM_MAPPING_INT;
                return true;
            case 100:
                Avalue = floatToStr(property->GetFloat32(), NUMBER_DIGITS);
                Atype = BIM_MAPPING_FLOAT;
                return true;
            case 200:
                Avalue = floatToStr(property->GetFloat64(), NUMBER_DIGITS);
                Atype = BIM_MAPPING_FLOAT;
                return true;
            case 1000:
                Avalue = property->GetUString();
                Atype = BIM_MAPPING_STRING;
                return true;
            case 2000:
                Avalue = property->GetBool() ? "true" : "false";
                Atype = BIM_MAPPING_BOOL;
                return true;
            default:
                return false; // a value that has no output type is not worth a warning
            }
        }
    }
    // Reached when neither the element nor the object knows the source. The object's name can only
    // be given when there is an object.
    if (Awarn)
        warn(m_bimObject ? "Attribut \"" + source + "\" im Objekt \"" + m_bimObject->GetGenericName() +
                               "\" nicht vorhanden. Es wird nicht gemappt."
                         : "Attribut \"" + source + "\" nicht vorhanden. Es wird nicht gemappt.");
    return false;
}

// --- mapping file -----------------------------------------------------------------------

TBIMAttributeMappingInterface::TBIMAttributeMappingInterface()
    : m_mappings(std::make_unique<TDBBIMAttributeMapping>(MAPPING_AUTOINC)) {}

TBIMAttributeMappingInterface::~TBIMAttributeMappingInterface() = default;

namespace {

// Rules keep their names as C strings, so a name read with a NUL character in it ends there;
// cutting it first keeps the separator between set and property.
std::string_view beforeNul(const std::string& Atext) {
    return std::string_view(Atext).substr(0, Atext.find('\0'));
}

} // namespace

bool TBIMAttributeMappingInterface::loadOutMapping(const std::string& Afilename) {
    TXMLFile document;
    const TXMLTag* mapping = nullptr;
    // A file cut short or broken would map only part of what it says: none of it is used.
    if (document.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) &&
        document.getError() == 0 && !document.getUnclosed())
        mapping = document.getRoot()->findChild("ifcoutmapping");
    // Still null after a failed load, a parse error, an unclosed document or a missing
    // ifcoutmapping tag, so one warning covers all four.
    if (!mapping) {
        warn(resourceText("IDS_app_bimmapping_load", {Afilename}));
        return false;
    }
    // Counts through the whole file and does not restart per outset; otherwise the last property
    // of one set and the first of the next could pass for alternatives.
    int32_t number = 0;
    for (int32_t s = 0; s < mapping->getChildCount(); ++s) {
        const TXMLTag& outset = *mapping->getChildAt(s);
        if (outset.m_tagid != "outset")
            continue;
        const std::string& setName = outset.getParam("name");
        for (int32_t p = 0; p < outset.getChildCount(); ++p) {
            const TXMLTag& outproperty = *outset.getChildAt(p);
            if (outproperty.m_tagid != "outproperty")
                continue;
            ++number;
            const int32_t type = typeOf(outproperty.getParam("type"));
            // Joined with the dot at which getAttributeNameAndPath separates set and property
            // again.
            const std::string target =
                std::string(beforeNul(setName)) + "." + std::string(beforeNul(outproperty.getParam("name")));
            // The array order becomes the row order and with it the priority. A property with
            // inproperty and inproperty2 gets two rows of the same number.
            for (const char* attribute : SOURCE_ATTRIBUTES)
                if (outproperty.hasParam(attribute))
                    m_mappings->add(number, type, outproperty.getParam(attribute), target);
        }
    }
    return true;
}

// --- computed element properties --------------------------------------------------------

int32_t getBIMPropertyValue(TBIMElementInterface& Aelement, std::string_view Aname, double& value,
                            std::string& text) {
    // Both outputs are cleared up front, so neither keeps an old value when the result is -1.
    value = 0;
    text.clear();
    const int32_t number = bimPropertyNumberFromName(std::string(Aname));
    if (number == 0)
        return -1;
    // The type of the second argument picks the overload: the number is asked for first, and the
    // text only if there is no number.
    if (Aelement.getBIMProperty(number, value))
        return bimPropertyValueKind(number);
    if (Aelement.getBIMProperty(number, text))
        return 2;
    return -1;
}

bool getBIMPropertyText(TBIMElementInterface& Aelement, std::string_view Aname, std::string& text,
                        int32_t& kind) {
    double value = 0;
    kind = getBIMPropertyValue(Aelement, Aname, value, text);
    if (kind == -1)
        return false;
    // Kind 2 already came as text. Other kinds are formatted here, so that evaluate can treat both
    // alike.
    if (kind != 2)
        text = floatToStr(value, NUMBER_DIGITS);
    return true;
}

} // namespace vx
