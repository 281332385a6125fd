#pragma once

// Parameter sets written into inventory entries in the program reader's form, for tests of
// libraries that link the geometry layer.

#include <string>

#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "geometry/UOLibraryObjectParameters.h"

namespace vx::test {

// Adds the parameter Aname of the set Aset (made when missing) to the entry's "parameters"
// element: numbers as floats, anything else as text. Fits TLibraryParameterWriter.
inline void writeSetParameter(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aname,
                              const std::string& Avalue) {
    TOLibraryObjectParameters sets;
    sets.load(Aparameters);
    TOLibraryObjectParameterSet* set = sets.getAddParameterSet(Aset);
    double number = 0;
    if (tryStrToFloat(Avalue, number))
        set->parameters().addSetParameterFloat(Aname, number, 2, 0, true, true, 0);
    else
        set->parameters().addSetParameterText(Aname, Avalue, 0, true, true, 0);
    Aparameters.deleteChilds();
    sets.save(Aparameters);
}

} // namespace vx::test
