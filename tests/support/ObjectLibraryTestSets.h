#pragma once

// Parameter sets written into inventory entries in the program reader's form, for tests of
// libraries that link the geometry layer.

#include <string>

#include "ObjectLibraryFilterCases.h"
#include "TestSupport.h"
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

// A resource file "library.res" in Adir with one entry "LAMP": the set "General" (Kind Lamp,
// Height 4.5) and the set "Hidden" (Note internal), which is kept out of exports. Its path.
inline std::string writeLampLibrary(const TTempDir& Adir) {
    return writeObjectLibrary(Adir, "library.res", 3,
                              {{"LAMP", {"General/Kind=Lamp", "General/Height=4.5", "Hidden/Note=internal"}}},
                              [](TXMLTag& Aparameters, const std::string& Aset, const std::string& Aname,
                                 const std::string& Avalue) {
                                  writeSetParameter(Aparameters, Aset, Aname, Avalue);
                                  if (TXMLTag* hidden =
                                          Aparameters.getChildName("parameterset", "Hidden", false))
                                      hidden->setParamInt("source", PARAMETERSET_SOURCE_NO_EXPORT);
                              });
}

} // namespace vx::test
