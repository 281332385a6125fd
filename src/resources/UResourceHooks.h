#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

class TBIMObject;
class TDBObjectBase;
class TProcessLogInterface;
class TXMLTag;

// The one route to the program's user texts, by key ("IDS_...") or by text number
// (resources/UTextNumbers.h). Once the start-up has published the program's text table
// (getStringResource), every look-up asks it and its marks (%1, %2, ...) take the
// parameters. Before that, the few texts built in here answer (the default folder names of
// inventories, the class words and run texts of the process log, the error texts), their
// "|" marks taking the parameters; anything else answers with the key or number itself,
// the parameters appended.
std::string resourceText(std::string_view Akey);
std::string resourceText(int32_t Anumber);
// With up to five parameters; numbered texts take any number.
std::string resourceText(std::string_view Akey, std::initializer_list<std::string_view> Aparameters);
std::string resourceText(int32_t Anumber, std::initializer_list<std::string_view> Aparameters);

// The process log that resource operations report to: the program's one
// (application().processLog, not owned); null while none is set, and then their lines are
// dropped.
TProcessLogInterface* resourceProcessLog();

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
    // Writes the sets that load gave into a BIM object.
    virtual void writeToBIMObject(const TDBObjectBase& Asets, TBIMObject& AbimObject) = 0;
};

// The registered parameter reader (not owned), null before registration.
TResourceObjectParameters* resourceObjectParameters();
void setResourceObjectParameters(TResourceObjectParameters* Aparameters);

} // namespace vx
