/*
 * Declares the text table that callers use through TStringResourceInterface, without touching the
 * engine's own types. Requests come in three groups: by text number, by text key and with the
 * pattern given directly. Within a group the overloads differ by how many parameters they put into
 * the text. The engine has to be running before the first request that reaches it.
 */
#pragma once

#include "resources/UStringResource.h"

namespace vx {

// The program's text table. The engine keeps every language's texts and knows its own
// parameter marks, so each request is passed straight through to it.
class TStringResourceLoca : public TStringResourceInterface {
    // VX_REGISTER_CLASS in the .cpp names this class again together with its base, so a rename or
    // a new base has to be carried over there.
    VX_CLASS(TStringResourceLoca)
public:
    // There is no table to load or hand in, so an instance can be made on the spot, as the tests
    // do.
    TStringResourceLoca() = default;

    // Number 1, for instance, gives "OK".
    std::string getString(int32_t Aid) override;
    // The parameter is put into the text: 100 with a.txt gives: The file "a.txt" cannot be opened.
    std::string getStringParameter(int32_t Aid, const std::string& Aparameter1) override;
    std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2) override;
    std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2, const std::string& Aparameter3) override;
    std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2, const std::string& Aparameter3,
                                   const std::string& Aparameter4) override;
    std::string getStringParameter(int32_t Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2, const std::string& Aparameter3,
                                   const std::string& Aparameter4, const std::string& Aparameter5) override;
    // For a parameter count that is known at run time. One element gives the same as the overload
    // with one parameter, so 100 with a list holding b.txt names that file in the same sentence.
    std::string getStringParameter(int32_t Aid, const std::vector<std::string>& AArgs) override;

    // An empty key gives an empty text without asking the engine.
    std::string getString(std::string_view Aid) override;
    std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1) override;
    // The key IDS_app_pelko_err_open with the parameters c and why gives: The file "c" cannot be
    // opened: why
    std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2) override;
    std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2, const std::string& Aparameter3) override;
    std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2, const std::string& Aparameter3,
                                   const std::string& Aparameter4) override;
    std::string getStringParameter(std::string_view Aid, const std::string& Aparameter1,
                                   const std::string& Aparameter2, const std::string& Aparameter3,
                                   const std::string& Aparameter4, const std::string& Aparameter5) override;

    // For texts that are already at hand. The marks in Atranslation carry the number of their
    // parameter, %1 for the first and %2 for the second, so a translation may put them in another
    // order.
    std::string concatenateStringParameter(const std::string& Atranslation,
                                           const std::string& Aparameter1) override;
    std::string concatenateStringParameter(const std::string& Atranslation, const std::string& Aparameter1,
                                           const std::string& Aparameter2) override;
    std::string concatenateStringParameter(const std::string& Atranslation, const std::string& Aparameter1,
                                           const std::string& Aparameter2,
                                           const std::string& Aparameter3) override;
    std::string concatenateStringParameter(const std::string& Atranslation, const std::string& Aparameter1,
                                           const std::string& Aparameter2, const std::string& Aparameter3,
                                           const std::string& Aparameter4) override;
    std::string concatenateStringParameter(const std::string& Atranslation, const std::string& Aparameter1,
                                           const std::string& Aparameter2, const std::string& Aparameter3,
                                           const std::string& Aparameter4,
                                           const std::string& Aparameter5) override;
};

} // namespace vx
