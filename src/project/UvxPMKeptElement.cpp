#include "project/UvxPMKeptElement.h"

#include <string>
#include <utility>
#include <vector>

namespace vx {

void TvxPMKeptElement::keep(const TXMLTag& Aelement) {
    m_holder.deleteChilds();
    m_holder.copyChild(Aelement);
}

void TvxPMKeptElement::writeBack(TXMLTag& Atarget) const {
    const TXMLTag* kept = getElement();
    if (!kept)
        return;
    // An attribute the writer has already set (a container's name) takes the kept value in
    // its place instead of a second copy. Everything else goes back as it was read, repeated
    // and empty attributes included: merging them would change which one the next read sees.
    std::vector<std::pair<std::string, std::string>> params;
    for (int32_t i = 0; i < Atarget.getParamCount(); ++i)
        params.emplace_back(Atarget.getParamIdAt(i), Atarget.getParamValueAt(i));
    std::vector<bool> replaced(params.size(), false);
    for (int32_t i = 0; i < kept->getParamCount(); ++i) {
        const std::string& id = kept->getParamIdAt(i);
        size_t j = 0;
        while (j < replaced.size() && (replaced[j] || params[j].first != id))
            ++j;
        if (j < replaced.size()) {
            params[j].second = kept->getParamValueAt(i);
            replaced[j] = true;
        } else {
            params.emplace_back(id, kept->getParamValueAt(i));
        }
    }
    Atarget.deleteParams();
    for (const auto& [id, value] : params)
        Atarget.addParam(id, value);
    Atarget.m_plaintext = kept->m_plaintext;
    for (int32_t i = 0; i < kept->getChildCount(); ++i)
        Atarget.copyChild(*kept->getChildAt(i));
}

} // namespace vx
