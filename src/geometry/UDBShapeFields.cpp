/*
 * Keeps a table by columns: a text, integer or float column holds its own list of values, and a
 * record is what the columns hold at one index, counted from 1. Values come in from CSV, from a
 * stream or from a table of the same layout, and go out as CSV, stream, parameters, IFC properties
 * or joined text. The columns grow separately, so their lengths can differ until finishLine pads
 * the shorter ones; lookups by name therefore check the index first. The formula functions build
 * on these lookups and add up or insert column values.
 */
#include "geometry/UDBShapeFields.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UScript.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOrder.h"
#include "core/UTextOutput.h"
#include "core/UUtils.h"
#include "engine/binding/ifc.h"
#include "geometry/UDBParameters.h"
#include "platform/CodePage.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBShapeFieldInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TDBShapeFieldString, TDBShapeFieldInterface)
VX_REGISTER_ABSTRACT_CLASS(TDBShapeFieldInteger, TDBShapeFieldInterface)
VX_REGISTER_ABSTRACT_CLASS(TDBShapeFieldFloat, TDBShapeFieldInterface)
VX_REGISTER_CLASS(TDBShapeFields, TDBObjectBase)

namespace {

// Used wherever a float column turns into text, so it also limits what reaches the CSV file and
// the formula results. Parameters get their own, lower setting below.
constexpr int32_t FLOAT_DIGITS = 8;
constexpr int32_t PARAMETER_FLOAT_DIGITS = 5;

// One comparison for the three column kinds. Integers and floats are compared directly; texts come
// in as the result of a three-way comparison and are held against 0.
template <class T>
bool compareRule(const T& Aa, int32_t Aoperator, const T& Ab) {
    switch (Aoperator) {
    case SHAPE_RULE_EQUAL:
        return Aa == Ab;
    case SHAPE_RULE_NOT_EQUAL:
        return Aa != Ab;
    case SHAPE_RULE_LESS:
        return Aa < Ab;
    case SHAPE_RULE_GREATER:
        return Aa > Ab;
    case SHAPE_RULE_LESS_EQUAL:
        return Aa <= Ab;
    case SHAPE_RULE_GREATER_EQUAL:
        return Aa >= Ab;
    // An operator not listed here matches no record, rather than matching all of them.
    default:
        return false;
    }
}

// A CSV field as written: in double quotes, inner quotes doubled.
std::string quoteCSV(std::string_view Atext) {
    // Quotes are put around any value, even an empty one, so separators inside need no further
    // care. The text a"b becomes "a""b", which unquoteCSV turns back.
    std::string out = "\"";
    for (char c : Atext) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The next field of a CSV line, cut at a ";" outside double quotes, single quotes and round
// brackets; Aline keeps the rest. Inside a quoted stretch only its own quote counts, so an
// apostrophe or a bracket in a quoted value does not swallow the separators after it.
std::string cutCSVField(std::string& Aline) {
    // From the line "x;y";5 this cuts "x;y" with its quotes and leaves 5, since the first
    // semicolon is inside quotes. A doubled quote closes the stretch and opens it again at once,
    // so it needs no case of its own. If a quote or bracket stays open, the rest of the line
    // becomes one field.
    char quote = 0;
    int32_t depth = 0;
    for (size_t i = 0; i < Aline.size(); ++i) {
        const char c = Aline[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            // A closing bracket without an opening one is ignored; a negative depth would keep the
            // following semicolons from separating.
            --depth;
        } else if (c == ';' && depth == 0) {
            std::string field = Aline.substr(0, i);
            Aline.erase(0, i + 1);
            return field;
        }
    }
    // The last field takes what is left and empties Aline, which is what ends the header loop in
    // loadCSV. For the same reason a semicolon at the very end of the header adds no further
    // column.
    return std::exchange(Aline, std::string());
}

// A trimmed CSV field: one enclosing pair of double quotes removed and doubled quotes
// inside made single again; anything else as it stands.
std::string unquoteCSV(const std::string& Atoken) {
    std::string token = trimName(Atoken);
    // The length is tested first because a single quote character is front and back at once, but
    // no pair.
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return token;
    std::string out;
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        out += token[i];
        // The last condition keeps the closing quote out of the pairing. For "a""b" the loop takes
        // a, then one quote while skipping the second, then b, and gives a"b.
        if (token[i] == '"' && token[i + 1] == '"' && i + 2 < token.size())
            ++i;
    }
    return out;
}

} // namespace

// --- columns ---------------------------------------------------------------------------

TDBShapeFieldInterface::TDBShapeFieldInterface(const TGUID& Aid, const std::string& Aname) : m_id(Aid) {
    setName(Aname);
}

// The upper-case form is kept next to the name because tryGetField compares against it. Names must
// be changed through here, or lookups would still find the old one.
void TDBShapeFieldInterface::setName(const std::string& Aname) {
    m_name = Aname;
    m_uppername = upperCaseText(Aname);
}

// Width of the longest value in UTF-16 units, 0 for an empty column. It is worked out anew from
// the text of each record, so the cost grows with the column.
int32_t TDBShapeFieldInterface::getColumnSize() const {
    int32_t size = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        size = std::max(size, static_cast<int32_t>(utf8ToUtf16(getDataString(i)).size()));
    return size;
}

int32_t TDBShapeFieldInterface::search(const std::string&) const {
    // Indexes start at 1, so 0 means that nothing was found. Column kinds without a search of
    // their own keep this answer.
    return 0;
}

// Lengthens the column and never shortens it. The loop relies on addDefault adding one value per
// call.
void TDBShapeFieldInterface::fillUp(int32_t Aindex) {
    while (maxind() < Aindex)
        addDefault();
}

// Reads the name and the values. The class name and the id come before them in the stream, and the
// table has already taken those to create the column.
void TDBShapeFieldInterface::loadFromStream(TDataStreamInterface& Astream) {
    std::string name;
    Astream.readWideStr(name);
    setName(name);
    valueList().loadFromStream(Astream);
}

void TDBShapeFieldInterface::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_name);
    getValueList().writeToStream(Astream);
}

// Appends one value of another column. The cast is unchecked, so Afield must be of the same class;
// addLine compares the class types before it calls this.
void TDBShapeFieldString::copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) {
    m_strings.add(static_cast<const TDBShapeFieldString&>(Afield).m_strings.getString(Aind));
}

// Reports success whatever the text holds, so with text that is no number a formula goes on with
// whatever strToFloat returns.
bool TDBShapeFieldString::getDataFloat(int32_t Aind, double& value) const {
    value = strToFloat(m_strings.getString(Aind));
    return true;
}

bool TDBShapeFieldString::evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const {
    // Texts order as their UTF-16 forms do, unit by unit, like the rules' texts always have.
    return compareRule(compareUtf16Order(m_strings.getString(Aind), Avalue), Aoperator, 0);
}

void TDBShapeFieldString::copyTo(int32_t Aind, TDBParameters& Aparameters) const {
    Aparameters.addSetParameterText(name(), m_strings.getString(Aind), 0, true, true, 0);
}

void TDBShapeFieldInteger::copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) {
    m_ints.add(static_cast<const TDBShapeFieldInteger&>(Afield).getInteger(Aind));
}

std::string TDBShapeFieldInteger::getDataString(int32_t Aind) const {
    return std::to_string(getInteger(Aind));
}

bool TDBShapeFieldInteger::getDataFloat(int32_t Aind, double& value) const {
    value = getInteger(Aind);
    return true;
}

// Parses the rule's value on each call. Code that tests many records can parse it once and use the
// overload taking an integer.
bool TDBShapeFieldInteger::evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const {
    return evaluate(Aind, Aoperator, strToInt(Avalue));
}

bool TDBShapeFieldInteger::evaluate(int32_t Aind, int32_t Aoperator, int32_t Avalue) const {
    return compareRule(getInteger(Aind), Aoperator, Avalue);
}

void TDBShapeFieldInteger::copyTo(int32_t Aind, TDBParameters& Aparameters) const {
    Aparameters.addSetParameterInt(name(), getInteger(Aind), 0, true, true, 0);
}

void TDBShapeFieldFloat::copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) {
    m_floats.add(static_cast<const TDBShapeFieldFloat&>(Afield).getFloat(Aind));
}

// The text may hold fewer digits than the stored value, so calculations should take getDataFloat
// or getFloat instead.
std::string TDBShapeFieldFloat::getDataString(int32_t Aind) const {
    return floatToStr(getFloat(Aind), FLOAT_DIGITS);
}

bool TDBShapeFieldFloat::getDataFloat(int32_t Aind, double& value) const {
    value = getFloat(Aind);
    return true;
}

bool TDBShapeFieldFloat::evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const {
    return evaluate(Aind, Aoperator, strToFloat(Avalue));
}

// Compares without a tolerance: a stored result of 0.1 + 0.2 is not equal to a rule value of 0.3,
// although the two look alike when written with few digits.
bool TDBShapeFieldFloat::evaluate(int32_t Aind, int32_t Aoperator, double Avalue) const {
    return compareRule(getFloat(Aind), Aoperator, Avalue);
}

void TDBShapeFieldFloat::copyTo(int32_t Aind, TDBParameters& Aparameters) const {
    Aparameters.addSetParameterFloat(name(), getFloat(Aind), PARAMETER_FLOAT_DIGITS, 0, true, true, 0);
}

// --- the table -------------------------------------------------------------------------

TDBShapeFields::TDBShapeFields() : TDBObjectBase(4) {}

// Makes an unnamed column; the caller names it through setName or by loading it. The names
// compared here must agree with className(), because writeToStream stores that and loadFromStream
// passes it back in. Changing one would make existing streams unreadable.
std::unique_ptr<TDBShapeFieldInterface> TDBShapeFields::createField(const TGUID& Aid,
                                                                    const std::string& AclassName) const {
    if (AclassName == "TDBShapeFieldString")
        return std::make_unique<TDBShapeFieldString>(Aid, "");
    if (AclassName == "TDBShapeFieldInteger")
        return std::make_unique<TDBShapeFieldInteger>(Aid, "");
    if (AclassName == "TDBShapeFieldFloat")
        return std::make_unique<TDBShapeFieldFloat>(Aid, "");
    return nullptr;
}

// Ignores case by comparing upper-case forms. If two columns differ just in case, the first one is
// found.
TDBShapeFieldInterface* TDBShapeFields::tryGetField(const std::string& Aname) const {
    const std::string upper = upperCaseText(Aname);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getField(i)->uppername() == upper)
            return getField(i);
    return nullptr;
}

// Takes over the layout of another table without its values. The new columns get ids of their own
// and are added behind those already present, so start with an empty table if addLine is to accept
// records from Afields.
void TDBShapeFields::initFields(const TDBShapeFields& Afields) {
    for (int32_t i = 1; i <= Afields.maxind(); ++i) {
        auto field = createField(newGuid(), Afields.getField(i)->className());
        if (!field)
            continue;
        field->setName(Afields.getField(i)->name());
        addField(std::move(field));
    }
}

// Adds the names the list lacks and keeps its order, so calling it for several tables in turn
// collects their names in one list.
void TDBShapeFields::mergeFields(TDBStrings& Afields) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (!Afields.hasString(getField(i)->name()))
            Afields.add(getField(i)->name());
}

int32_t TDBShapeFields::addLine(const TDBShapeFields& Afields, int32_t Aind) {
    // Only a table of the same layout can hand over its values column by column.
    if (!Afields.hasData() || Afields.maxind() != maxind())
        return getRecordsCount();
    // All columns are checked before the first value is copied, so a refused record does not leave
    // some columns one value longer. The caller can tell a refusal by the unchanged record count.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getField(i)->classType() != Afields.getField(i)->classType() ||
            !Afields.getField(i)->checkIndex(Aind))
            return getRecordsCount();
    for (int32_t i = 1; i <= maxind(); ++i)
        getField(i)->copyData(*Afields.getField(i), Aind);
    return getRecordsCount();
}

// Drops the values and keeps the columns, so the table can be filled again with the same layout.
void TDBShapeFields::clearLines() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getField(i)->clear();
}

// Brings the columns to one length after a record has been filled in part: lengths of 3, 2 and 3
// become 3, 3 and 3. Without this, checkLineIndex would reject the last record because one column
// lacks it.
void TDBShapeFields::finishLine() {
    int32_t longest = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        longest = std::max(longest, getField(i)->maxind());
    for (int32_t i = 1; i <= maxind(); ++i)
        getField(i)->fillUp(longest);
}

bool TDBShapeFields::checkLineIndex(int32_t Aind) const {
    // With no columns the loop below would accept any index, and the loop in writeCSV would not
    // end.
    if (!hasData())
        return false;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (!getField(i)->checkIndex(Aind))
            return false;
    return true;
}

std::string TDBShapeFields::getValues(int32_t Aind, bool AfieldNames) const {
    std::string values;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBShapeFieldInterface* field = getField(i);
        if (!field->checkIndex(Aind))
            continue;
        const std::string text = field->getDataString(Aind);
        if (text.empty())
            continue;
        // Asks whether text has been written rather than whether this is the first column, since
        // leading columns may have been skipped as empty or too short.
        if (!values.empty())
            values += ", ";
        values += AfieldNames ? field->name() + "=\"" + text + "\"" : text;
    }
    return values;
}

// On failure the value is left as the caller passed it; tryGetCaption relies on this when it tries
// a second column.
bool TDBShapeFields::tryGetValue(int32_t Aind, const std::string& Aname, std::string& value) const {
    const TDBShapeFieldInterface* field = tryGetField(Aname);
    if (!field || !field->checkIndex(Aind))
        return false;
    value = field->getDataString(Aind);
    return true;
}

bool TDBShapeFields::tryGetValue(int32_t Aind, const std::string& Aname, double& value) const {
    const TDBShapeFieldInterface* field = tryGetField(Aname);
    return field && field->checkIndex(Aind) && field->getDataFloat(Aind, value);
}

// Adds and subtracts columns from left to right: with columns a = 10 and b = 4, a - b gives 6.
// Terms are looked up as column names, and so are plain numbers, which means a constant works just
// if a column has that name.
bool TDBShapeFields::tryGetFormularValue(int32_t Aind, const std::string& Aformular, double& value) const {
    value = 0;
    TScript script(Aformular);
    if (!script.setFirst())
        return false;
    // If the first column is missing, the sum goes on from 0, but the result stays false even when
    // the later terms are found.
    bool result = tryGetValue(Aind, script.getParam(), value);
    if (!result)
        value = 0;
    while (script.hasParam()) {
        const std::string op = script.getParam();
        double term = 0;
        // Stops at a missing column or another operator. The value then holds the sum up to that
        // term, so it should be used just when the result is true.
        if (!tryGetValue(Aind, script.getParam(), term) || (op != "+" && op != "-"))
            return false;
        value += op == "+" ? term : -term;
    }
    return result;
}

bool TDBShapeFields::tryGetFormularValue(int32_t Aind, const std::string& Aformular,
                                         std::string& value) const {
    value = Aformular;
    bool result = true;
    // Replaces each bracketed formula by its number. One that fails is replaced by nothing and
    // makes the result false, but the others are still worked out: A[x]B without a column x
    // becomes AB.
    for (size_t open = value.find('['); open != std::string::npos; open = value.find('[', open)) {
        const size_t close = value.find(']', open);
        // An opening bracket without a closing one ends the search, and the rest of the text stays
        // as it is.
        if (close == std::string::npos)
            break;
        double number = 0;
        std::string replacement;
        if (tryGetFormularValue(Aind, value.substr(open + 1, close - open - 1), number))
            replacement = floatToStr(number, FLOAT_DIGITS);
        else
            result = false;
        value.replace(open, close - open + 1, replacement);
        // Goes on behind the inserted text, so that it is not searched again. With an empty
        // replacement this is the character that followed the closing bracket.
        open += replacement.size();
    }
    return result;
}

std::string TDBShapeFields::tryGetCaption(int32_t Aind) const {
    std::string caption;
    // The second column is tried when the first is missing or has no such record. A name that is
    // present but empty is taken as it is, so the caption can be empty.
    if (!tryGetValue(Aind, "name", caption))
        tryGetValue(Aind, "gml_id", caption);
    return caption;
}

void TDBShapeFields::dumpValues(int32_t Aind) const {
    std::printf("%s\n", getValues(Aind, true).c_str());
}

void TDBShapeFields::copy(int32_t Aind, TDBParameters& Aparameters) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getField(i)->checkIndex(Aind))
            getField(i)->copyTo(Aind, Aparameters);
}

int32_t TDBShapeFields::loadCSV(const std::string& Afilename) {
    TParser parser(Afilename, DECODING_UTF8, ENCODING_WESTERN);
    // Copies the characters up to the line end without moving past it; the skipLine calls below do
    // that.
    const auto readLine = [&parser] { return std::string(parser.getToChars("\r\n")); };
    std::string header = readLine();
    // Columns already in the table stay in front and receive nothing from the file, so they can
    // end up shorter than the new ones. The record loop starts here, where each column is known to
    // be a text column and the cast holds.
    const int32_t first = maxind() + 1;
    while (!header.empty())
        addField(std::make_unique<TDBShapeFieldString>(newGuid(), unquoteCSV(cutCSVField(header))));
    parser.skipLine();
    while (!parser.atEnd()) {
        std::string line = readLine();
        parser.skipLine();
        // The parser closes every input with a line end of its own: an empty line right
        // before the end is that one, not a record.
        if (line.empty() && parser.atEnd())
            break;
        for (int32_t i = first; i <= maxind(); ++i)
            static_cast<TDBShapeFieldString*>(getField(i))
                ->addData(line.empty() ? "" : unquoteCSV(cutCSVField(line)));
    }
    // Judges the table as a whole, including columns that were there before the call.
    return hasData() ? 0 : 10;
}

bool TDBShapeFields::writeCSV(const std::string& Afilename) const {
    TTextOutputFile file(Afilename, DECODING_UTF8, false, true);
    file.setLineEnding(LINEENDING_CRLF);
    // The header goes out with the first record, so a table without a complete record gives a file
    // without a header. Writing stops at the first index that some column lacks; call finishLine
    // first if the columns differ in length.
    for (int32_t i = 1; checkLineIndex(i); ++i)
        writeToCSV(i, file, i == 1);
    return file.close();
}

// Does not check Aind itself: the record must exist in all columns, which writeCSV makes sure of.
// Numbers are quoted like texts, and as loadCSV makes text columns, the column kinds do not
// survive a round trip.
void TDBShapeFields::writeToCSV(int32_t Aind, TTextOutput& Atopf, bool Aheader) const {
    std::string line;
    if (Aheader) {
        for (int32_t i = 1; i <= maxind(); ++i)
            line += (i > 1 ? ";" : "") + quoteCSV(getField(i)->name());
        Atopf.writeln(line);
        line.clear();
    }
    for (int32_t i = 1; i <= maxind(); ++i)
        line += (i > 1 ? ";" : "") + quoteCSV(getField(i)->getDataString(Aind));
    Atopf.writeln(line);
}

void TDBShapeFields::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    // Streams before this version carry no column ids. Such columns get a new id at each load, so
    // their ids cannot be used to recognise them later.
    const bool withIds = Astream.version() >= STREAM_VERSION_FTRM;
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        std::string className;
        Astream.readShortStr(className);
        TGUID id{};
        if (withIds)
            Astream.readGuid(id);
        else
            id = newGuid();
        auto field = createField(id, className);
        // Tested before the missing column, so that a read error keeps its own code instead of
        // being replaced by the one for an unknown kind.
        if (Astream.error() != 0)
            break;
        if (!field) {
            // An unknown kind: what follows cannot be read, and whoever reads on after this
            // table must not take its remains for their own data.
            Astream.setError(RESULT_READ_SHORT);
            break;
        }
        field->loadFromStream(Astream);
        addField(std::move(field));
    }
}

// The order of class name, id, name and values is the one loadFromStream expects. The class name
// has to come first, as it decides which column reads the rest.
void TDBShapeFields::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        Astream.writeShortStr(getField(i)->className());
        Astream.writeGuid(getField(i)->id());
        getField(i)->writeToStream(Astream);
    }
}

std::unique_ptr<TIfcProperty> TDBShapeFieldString::getIFCProperty(int32_t Aind) const {
    return TIfcProperty::Factory::Get(name(), getString(Aind));
}

std::unique_ptr<TIfcProperty> TDBShapeFieldInteger::getIFCProperty(int32_t Aind) const {
    return TIfcProperty::Factory::Get(name(), getInteger(Aind));
}

// Passes the number itself and not its text, so the property is not limited to FLOAT_DIGITS. The
// caller owns the result.
std::unique_ptr<TIfcProperty> TDBShapeFieldFloat::getIFCProperty(int32_t Aind) const {
    return TIfcProperty::Factory::Get(name(), getFloat(Aind));
}

} // namespace vx
