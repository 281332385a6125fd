#pragma once

// A small reader and writer of STEP exchange files (clear-text encoding), enough for the IFC
// subset the library reads and writes (docs/ifc-subset.md). The reader indexes every instance
// of the data section by its id and parses an instance's arguments only when asked; nothing it
// reads can make it recurse or allocate beyond bounds that the input size fixes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx::morvex {

// One argument of an instance: unset ($), derived (*), a number, a text, an enumeration
// (.NAME.), a reference (#id), a list, or a typed value such as IFCLABEL('x').
struct TStepArg {
    enum TKind : uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed };
    TKind kind = Null;
    int64_t integer = 0; // Integer value, or the id of a Ref
    double real = 0;
    std::string text;            // String (decoded UTF-8), Enum name, Typed type name
    std::vector<TStepArg> items; // List items, or the one value of a Typed

    bool isNumber() const { return kind == Integer || kind == Real; }
    double number() const { return kind == Integer ? double(integer) : kind == Real ? real : 0.0; }
};

// An entity instance as found in the data section: its upper-case type name and the text of
// its arguments, parsed on request.
struct TStepInstance {
    std::string_view type;
    std::string_view args; // between the outer parentheses
};

class TStepFile {
public:
    // Reads Atext (kept by the caller for the file's lifetime). False, with Aerror set, when
    // the text has no readable header or data section; single broken instances are skipped
    // and counted.
    bool parse(std::string_view Atext, std::string& Aerror);

    // The schema named in the header, upper case ("IFC2X3", "IFC4", ...).
    const std::string& schema() const { return m_schema; }
    size_t instanceCount() const { return m_instances.size(); }
    // Instances that could not be indexed (bad id, duplicate id, no type).
    size_t brokenCount() const { return m_broken; }

    // Null when no instance has that id.
    const TStepInstance* find(int64_t Aid) const;
    // Parsed arguments of instance Aid; empty when unknown or malformed.
    std::optional<std::vector<TStepArg>> args(int64_t Aid) const;
    // Every id of an instance of type Atype (upper case), in file order.
    std::vector<int64_t> idsOfType(std::string_view Atype) const;
    // Ids of all instances in file order.
    const std::vector<int64_t>& ids() const { return m_order; }

private:
    std::string m_schema;
    std::unordered_map<int64_t, TStepInstance> m_instances;
    std::vector<int64_t> m_order;
    size_t m_broken = 0;
};

// Parses an argument list text (without its outer parentheses); nullopt when malformed or
// nested deeper than the reader allows.
std::optional<std::vector<TStepArg>> parseStepArgs(std::string_view Atext);

// Writing helpers.
// A text literal with quotes, apostrophes doubled, backslashes doubled and every character
// beyond ASCII or below the space in the \X2\ encoding.
std::string stepString(std::string_view Autf8);
// A real number with "." as decimal separator whatever the locale, always with a point.
std::string stepReal(double Avalue);
// The 22-character IFC text form of a 128-bit id (16 bytes, first byte most significant).
std::string ifcGlobalId(const uint8_t Abytes[16]);
// Whether Atext is a well-formed 22-character IFC id.
bool isIfcGlobalId(std::string_view Atext);

} // namespace vx::morvex
