// Node operations that add object groups as one nested content.

#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglNode.h"

namespace vx {

namespace {

ToglContentInterface* addFilledGroup(ToglContents& Acontents, std::unique_ptr<ToglContentGroup> Agroup) {
    // addContentCheck takes a reference to a pointer of the interface type, so the group pointer
    // is converted into a named one first.
    std::unique_ptr<ToglContentInterface> content = std::move(Agroup);
    return Acontents.addContentCheck(content);
}

} // namespace

ToglContentInterface* ToglNode::addGroup(const ToglObjectGroupEntities& Aentities, const TMatrix& Amatrix,
                                         ToglObjectGroupConnectorInterface* Agroups, bool Asingles) {
    auto group = std::make_unique<ToglContentGroup>();
    // The group is filled before it is added, since an empty one would be refused and the caller
    // would get null.
    group->group()->loadFromGroup(m_objects, Aentities, Amatrix, Agroups, Asingles);
    return addFilledGroup(*m_contents, std::move(group));
}

ToglContentInterface* ToglNode::addGroup(TXMLTag& Axmltag, const TMatrix& Amatrix, bool Asingles) {
    auto group = std::make_unique<ToglContentGroup>();
    // Same order as above, with the group's components taken from the XML tag.
    group->group()->loadFromGroup(m_objects, Axmltag, Amatrix, Asingles);
    return addFilledGroup(*m_contents, std::move(group));
}

ToglContentInterface* ToglNode::addGroup(TXMLTag& Axmltag, bool Asingles) {
    // The identity matrix leaves the group where its own data places it.
    TMatrix identity{};
    TMatrixHelper::ident(identity);
    return addGroup(Axmltag, identity, Asingles);
}

} // namespace vx
