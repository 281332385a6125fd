#pragma once

// A folder of environments made by the user (the tree's root is one too). Children are
// stored by class name and rebuilt through the class registry, so kinds from other
// libraries load without this one knowing them.

#include <string>

#include "core/UXMLTag.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"

namespace vx {

class TvxPMEnvironmentGroup : public TvxPMEnvironmentGroupAbstract {
    VX_CLASS(TvxPMEnvironmentGroup)
public:
    // A non-empty Aname is held: reset keeps it and the XML neither writes nor reads it.
    explicit TvxPMEnvironmentGroup(TvxPMEnvironmentInterface* Aowner = nullptr,
                                   const std::string& Aname = "");

    void reset() override;
    std::string getName() const override { return m_name; }
    void setName(const std::string& Aname) override { changeValue(m_name, Aname); }
    // User groups work in project coordinates.
    TFloat2d getZero() const override { return TFloat2d{}; }
    void setZero(const TFloat2d&) override {}
    bool hasZero() const override { return true; }
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    void setTransform(TvxPMTransform& Atransform) override;
    void updateTransform() override;
    void reload() override;

private:
    std::string m_name;
    bool m_holdname;
    // Child elements of a kind this build cannot make, written back unchanged on saving so
    // that a save loses none of the project's environments.
    TXMLTag m_kept;
};

} // namespace vx
