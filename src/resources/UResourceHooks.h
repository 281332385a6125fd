#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

class TDBObjectBase;
class TProcessLogInterface;
class TXMLTag;

// Texts shown to the user come from the engine's text table, which this library cannot
// reach. The start-up registers a provider that answers text keys and text numbers; until
// then, and for anything the provider leaves empty, the texts built in here answer (the
// default folder names of inventories, the class words and run texts of the process log,
// the error texts). A key or number without a built-in text answers with itself.
using TResourceTextProvider = std::function<std::string(std::string_view Akey, int32_t Anumber)>;
void setResourceTextProvider(TResourceTextProvider Aprovider);
// The text of a key ("IDS_...").
std::string resourceText(std::string_view Akey);
// The text of a text number.
std::string resourceText(int32_t Anumber);
// The key's text with "|" marks filled by the parameters in order; a text without marks
// gets the parameters appended.
std::string resourceText(std::string_view Akey, std::initializer_list<std::string_view> Aparameters);

// The text of an error code ("IDS_err_<code>"); "Error: <code>" when there is none.
std::string resourceErrorText(int32_t Acode);

// The process log that resource operations report to (not owned); null while no window
// has created one, and then their lines are dropped.
TProcessLogInterface* resourceProcessLog();
void setResourceProcessLog(TProcessLogInterface* Alog);

// The parameter sets of object-library entries are the engine layer's: it registers how
// they are read from the "parameters" element of an entry's inventory element
// (setResourceObjectParameters). Until then entries have no parameters.
class TResourceObjectParameters {
public:
    virtual ~TResourceObjectParameters() = default;

    // A new list of the parameter sets that the element holds (empty when it holds none).
    virtual std::unique_ptr<TDBObjectBase> load(TXMLTag& Aparameters) = 0;
    // Whether the parameter Aparameter of the set named Aset meets Avalue; false when the
    // element has no such set.
    virtual bool isSatisfy(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                           const std::string& Avalue) = 0;
    // The number held by the parameter Aparameter of the set named Aset; false when there
    // is none.
    virtual bool getValue(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                          double& Avalue) = 0;
};

// The registered parameter reader (not owned), null before registration.
TResourceObjectParameters* resourceObjectParameters();
void setResourceObjectParameters(TResourceObjectParameters* Aparameters);

} // namespace vx
