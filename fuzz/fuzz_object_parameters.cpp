// Reads arbitrary bytes as the "parameters" element of an object-library entry and asks it
// what the resource manager asks: the loaded sets, and each set's parameters tested and
// read without loading. The stored form must answer as the loaded list does, and a list
// that is saved and loaded again must hold the same sets.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geometry/UOLibraryObjectParameters.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), 0);
    vx::TXMLFile document;
    if (!document.load(in, vx::DECODING_UTF8, vx::ENCODING_WESTERN) || !document.getRoot())
        return 0;
    vx::TXMLTag& root = *document.getRoot();
    vx::TOLibraryObjectParameters sets;
    sets.load(root);
    // The elements that became sets, in the list's order.
    std::vector<const vx::TXMLTag*> loaded;
    for (int32_t c = 0; c < root.getChildCount(); ++c)
        if (root.getChildAt(c)->m_tagid == "parameterset" &&
            vx::TOLibraryObjectParameterSet::isSound(*root.getChildAt(c)) == 0)
            loaded.push_back(root.getChildAt(c));
    check(static_cast<int32_t>(loaded.size()) == sets.maxind());

    for (int32_t i = 1; i <= sets.maxind(); ++i) {
        const std::string& setName = sets.getParameterSet(i)->name();
        // Both answer from the first set of that name.
        const vx::TOLibraryObjectParameterSet* first = sets.search(setName);
        const vx::TDBParameters& parameters = first->parameters();
        // Parameters sharing a name are one in the list, the last one read; the stored
        // form answers with the first, so only distinct names can be compared.
        const bool distinct = loaded[static_cast<size_t>(sets.getIndex(first) - 1)]->getChildCount(
                                  "parameter") == parameters.maxind();
        for (int32_t p = 1; p <= parameters.maxind(); ++p) {
            const vx::TDBParameterData& parameter = *parameters.getItemData(p);
            const std::string name(parameter.getName());
            const std::string value = parameter.getString();
            const bool stored = vx::TOLibraryObjectParameters::isSatisfy(root, setName, name, value);
            double number = 0;
            const bool hasNumber = vx::TOLibraryObjectParameters::getValue(root, setName, name, number);
            if (distinct) {
                check(stored == sets.isSatisfy(setName, name, value));
                check(hasNumber == (parameter.m_type == vx::PARAMETER_FLOAT));
            }
        }
    }

    vx::TXMLTag saved("parameters");
    sets.save(saved);
    vx::TOLibraryObjectParameters again;
    again.load(saved);
    check(again.maxind() == sets.maxind());
    for (int32_t i = 1; i <= sets.maxind(); ++i) {
        check(again.getParameterSet(i)->id() == sets.getParameterSet(i)->id());
        check(again.getParameterSet(i)->name() == sets.getParameterSet(i)->name());
        check(again.getParameterSet(i)->source() == sets.getParameterSet(i)->source());
        check(again.getParameterSet(i)->active() == sets.getParameterSet(i)->active());
    }
    return 0;
}
