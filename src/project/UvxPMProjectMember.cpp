#include "project/UvxPMProjectMember.h"

#include <map>

#include "engine/bim/UMorvexBIM.h"

namespace vx {

namespace {
std::map<std::string, TvxPMProjectMemberFactory>& factories() {
    static std::map<std::string, TvxPMProjectMemberFactory> registered;
    return registered;
}
} // namespace

const TXMLTag* findContainer(const TXMLTag& Aparent, const std::string& Aname) {
    for (int32_t i = 0; i < Aparent.getChildCount(); ++i) {
        const TXMLTag& child = *Aparent.getChildAt(i);
        if (child.m_tagid == "container" && child.getParam("name") == Aname)
            return &child;
    }
    return nullptr;
}

void registerProjectMember(const std::string& AcontainerName, TvxPMProjectMemberFactory Afactory) {
    factories()[AcontainerName] = std::move(Afactory);
}

std::unique_ptr<TvxPMProjectMember> createProjectMember(const std::string& AcontainerName,
                                                        TvxPMProjectInterface& Aproject) {
    auto found = factories().find(AcontainerName);
    if (found != factories().end() && found->second)
        if (auto member = found->second(Aproject))
            return member;
    return std::make_unique<TvxPMKeptMember>();
}

VX_REGISTER_ABSTRACT_CLASS(TvxPMProjectMember, TvxPMObjectBIM)

std::vector<std::unique_ptr<TBIMObject>> TvxPMProjectMember::getCoveringBIMObjects(const TFloat2d&,
                                                                                   const TFloat2d&) const {
    return {};
}
VX_REGISTER_CLASS(TvxPMKeptMember, TvxPMProjectMember)

void TvxPMKeptMember::reset() {
    TvxPMProjectMember::reset();
    m_container.clear();
}

void TvxPMKeptMember::load(const TXMLTag& Acontainer) {
    m_container.keep(Acontainer);
    setUnChanged();
}

void TvxPMKeptMember::save(TXMLTag& Acontainer) {
    m_container.writeBack(Acontainer);
    setUnChanged();
}

// A member kind that takes no contract sources is never handed any (the contract is refused
// first); these answers are for kinds that take only some of them.
bool TvxPMProjectMember::addContractSource(const TvxPMContractSource&, TvxPMTransform&) {
    return false;
}

bool TvxPMProjectMember::importContractRules(const std::string&) {
    return false;
}

void TvxPMProjectMember::setContractRange(const TFloat2d&, const TFloat2d&) {}

void TvxPMProjectMember::setContractRootActive(bool) {}

// A kind without output of its own writes nothing: a console contract with its data fails
// rather than leaving its part out.
bool TvxPMProjectMember::generate(const std::string&, const TCancelThread*) {
    return false;
}

} // namespace vx
