/*
 * Answers text requests by handing them to the engine's TT functions. A text is named by number or
 * by key, while the concatenate methods receive the text pattern itself and look nothing up.
 * Parameters are passed on in the order given, and the fixed overloads differ in their count
 * alone, from one to five. The methods keep nothing between calls.
 */
#include "engine/UStringResourceLoca.h"

#include "engine/UMorvexLog.h"
#include "engine/binding/values.h"

namespace vx {

VX_REGISTER_CLASS(TStringResourceLoca, TStringResourceInterface)

using S = const std::string&;

std::string TStringResourceLoca::getString(int32_t Aid) {
    return TT::Get(Aid);
}
std::string TStringResourceLoca::getStringParameter(int32_t Aid, S A1) {
    return TT::Get(Aid, A1);
}
std::string TStringResourceLoca::getStringParameter(int32_t Aid, S A1, S A2) {
    return TT::Get(Aid, A1, A2);
}
std::string TStringResourceLoca::getStringParameter(int32_t Aid, S A1, S A2, S A3) {
    return TT::Get(Aid, A1, A2, A3);
}
std::string TStringResourceLoca::getStringParameter(int32_t Aid, S A1, S A2, S A3, S A4) {
    return TT::Get(Aid, A1, A2, A3, A4);
}
std::string TStringResourceLoca::getStringParameter(int32_t Aid, S A1, S A2, S A3, S A4, S A5) {
    return TT::Get(Aid, A1, A2, A3, A4, A5);
}
std::string TStringResourceLoca::getStringParameter(int32_t Aid, const std::vector<std::string>& AArgs) {
    // GetByArgsArray takes the engine's own array type, so the strings are added one by one in the
    // order of AArgs: AArgs[0] becomes the first parameter. The array is a local and has to last
    // until the text has been returned.
    TArray_UString args;
    for (const std::string& arg : AArgs) {
        args.Add(arg);
    }
    return TT::GetByArgsArray(Aid, &args);
}

// An unknown key comes back inside a visible text, so an empty answer is not the sign of a missing
// entry.
std::string TStringResourceLoca::getString(std::string_view Aid) {
    return Aid.empty() ? std::string() : TT::Get(Aid);
}
// The overloads with parameters have no test for an empty key; it goes on to the engine like any
// other.
std::string TStringResourceLoca::getStringParameter(std::string_view Aid, S A1) {
    return TT::Get(Aid, A1);
}
std::string TStringResourceLoca::getStringParameter(std::string_view Aid, S A1, S A2) {
    return TT::Get(Aid, A1, A2);
}
std::string TStringResourceLoca::getStringParameter(std::string_view Aid, S A1, S A2, S A3) {
    return TT::Get(Aid, A1, A2, A3);
}
std::string TStringResourceLoca::getStringParameter(std::string_view Aid, S A1, S A2, S A3, S A4) {
    return TT::Get(Aid, A1, A2, A3, A4);
}
std::string TStringResourceLoca::getStringParameter(std::string_view Aid, S A1, S A2, S A3, S A4, S A5) {
    return TT::Get(Aid, A1, A2, A3, A4, A5);
}

// Atranslation is the pattern, not its key, so a text fetched earlier can be filled in here.
std::string TStringResourceLoca::concatenateStringParameter(S Atranslation, S A1) {
    return TT::Concatenate(Atranslation, A1);
}
std::string TStringResourceLoca::concatenateStringParameter(S Atranslation, S A1, S A2) {
    return TT::Concatenate(Atranslation, A1, A2);
}
std::string TStringResourceLoca::concatenateStringParameter(S Atranslation, S A1, S A2, S A3) {
    return TT::Concatenate(Atranslation, A1, A2, A3);
}
std::string TStringResourceLoca::concatenateStringParameter(S Atranslation, S A1, S A2, S A3, S A4) {
    return TT::Concatenate(Atranslation, A1, A2, A3, A4);
}
std::string TStringResourceLoca::concatenateStringParameter(S Atranslation, S A1, S A2, S A3, S A4, S A5) {
    return TT::Concatenate(Atranslation, A1, A2, A3, A4, A5);
}

} // namespace vx
