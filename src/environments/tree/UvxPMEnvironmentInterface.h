#pragma once

// The environment tree: groups hold child groups and leaves in a fixed order. Every node
// may carry style values of its own and refer to a named style (a property group); a value
// a node leaves open comes from the nearest owner that sets it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "platform/Guid.h"
#include "project/UvxPMObject.h"

namespace vx {

class TDBSortObjectIntMap;
class TDBStrings;
class TXMLTag;
class TvxPMEnvironmentRuleInterface;
class TvxPMTransform;
class TvxPMProjectInterface;
class TvxPMEnvironmentObjectGeneratorAbstract;
class ToglSceneNodeInterface;

class TvxPMEnvironmentInterface : public TvxPMObject {
    VX_CLASS(TvxPMEnvironmentInterface)
public:
    // A new GUID, active, no style of its own, no property group.
    explicit TvxPMEnvironmentInterface(TvxPMEnvironmentInterface* Aowner);
    ~TvxPMEnvironmentInterface() override;

    // The own flag, or that of the own style values.
    bool getChanged() const override;
    // Active again, no property group, own values freed; the GUID stays.
    void reset() override;

    const TGUID& getId() const { return m_id; }
    void setId(const TGUID& Aid) { changeValue(m_id, Aid); }
    bool getActive() const { return m_active; }
    virtual void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    TvxPMEnvironmentInterface* getOwner() const { return m_owner; }
    void setOwner(TvxPMEnvironmentInterface* Aowner) { m_owner = Aowner; }
    // The project the tree belongs to: the one its root was given (null when none was).
    TvxPMProjectInterface* getProject() const { return m_owner ? m_owner->getProject() : m_project; }
    // A node made by its kind's name learns its project before it loads; imports start their
    // transformation afresh from the project's default one.
    virtual void setProject(TvxPMProjectInterface* Aproject) { m_project = Aproject; }
    TvxPMEnvironmentProperty* getProperties() const { return m_properties.get(); }
    // Takes Avalue (null allowed) in place of the own values.
    void setProperties(std::unique_ptr<TvxPMEnvironmentProperty> Avalue);
    TvxPMEnvironmentPropertyGroup* getGroupProperties() const { return m_groupProperties; }
    void setGroupProperties(TvxPMEnvironmentPropertyGroup* Avalue) { changeValue(m_groupProperties, Avalue); }
    bool hasProperties() const { return m_properties != nullptr; }
    bool hasGroupProperties() const { return m_groupProperties != nullptr; }

    // One definition bit from the own values, else from the property group.
    bool getOwnProperty(int32_t Adefinition, int32_t& data) const;
    bool getOwnProperty(int32_t Adefinition, TvxPMRange& data) const;
    // The same from this node, then each owner up to the root; false, data untouched, when
    // no level defines it.
    bool getProperty(int32_t Adefinition, int32_t& data) const;
    bool getProperty(int32_t Adefinition, TvxPMRange& data) const;

    // Drops the reference to a property group that is being deleted.
    virtual void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup);
    // A rule or rule group goes away; nodes that keep one as their rule root drop it.
    virtual void checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface*) {}
    // The name the property dialog edits.
    virtual std::string getNameProperty() const { return getName(); }
    virtual std::string getName() const = 0;
    // The owners' names and this one's, each after a backslash between double quotes.
    std::string getNamePath() const;
    virtual std::string getExportName() const;
    virtual void setName(const std::string& Aname) = 0;
    virtual TFloat2d getZero() const = 0;
    virtual void setZero(const TFloat2d& Azero) = 0;
    virtual bool hasZero() const = 0;
    // The global box of the node's data; false with both corners (0, 0) when it has none.
    virtual bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) = 0;
    // Adds (leaf, shape id) for the shapes that hold the global point.
    virtual void searchShape(const TFloat2d& Aglobalvertex, TDBSortObjectIntMap& results) = 0;
    virtual bool hasData() = 0;
    virtual bool canDelete() const { return true; }
    virtual bool canHandleProperty() const { return true; }
    virtual bool canPreview() const { return canDelete(); }
    // Appends the attribute column names that Afieldnames lacks.
    virtual void mergeFields(TDBStrings& Afieldnames) = 0;
    template <class V>
    static void fields(V& Av);
    virtual void save(TXMLTag& Axmltag);
    virtual void load(const TXMLTag& Axmltag);

protected:
    template <class T>
    bool lookupOwn(int32_t Adefinition, T& data) const;
    // Widens Abox (empty at first) by a box.
    static void uniteBox(TBBox2d& Abox, const TFloat2d& Amin, const TFloat2d& Amax);
    // The corners of Abox, (0, 0) for an empty one; false for an empty one.
    static bool giveBox(const TBBox2d& Abox, TFloat2d& gmin, TFloat2d& gmax);

    TGUID m_id;
    std::unique_ptr<TvxPMEnvironmentProperty> m_properties;
    TvxPMEnvironmentPropertyGroup* m_groupProperties = nullptr;
    TvxPMEnvironmentInterface* m_owner;
    TvxPMProjectInterface* m_project = nullptr;
    bool m_active = true;
};

// A node holding children, 1-based, which it owns.
class TvxPMEnvironmentGroupAbstract : public TvxPMEnvironmentInterface {
    VX_CLASS(TvxPMEnvironmentGroupAbstract)
public:
    // With Achangemanage, adding, inserting and deleting children marks the group changed.
    TvxPMEnvironmentGroupAbstract(TvxPMEnvironmentInterface* Aowner, bool Achangemanage);

    bool getChanged() const override;
    void reset() override;
    void clear() { m_environments.clear(); }

    int32_t getEnvironmentCount() const { return m_environments.maxind(); }
    TvxPMEnvironmentInterface* getEnvironment(int32_t Aind) const {
        return static_cast<TvxPMEnvironmentInterface*>(m_environments.getObject(Aind));
    }
    int32_t getIndex(const TvxPMEnvironmentInterface* Aenvironment) const {
        return m_environments.getIndex(Aenvironment);
    }
    // Takes the child and becomes its owner.
    int32_t addEnvironment(std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment);
    // Directly after position Aind (0 = first; at or beyond the count appends).
    void insertEnvironment(int32_t Aind, std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment);
    // Clears the child's owner and removes it; without Afree the caller gets it back.
    std::unique_ptr<TvxPMEnvironmentInterface> deleteEnvironment(int32_t Aind, bool Afree);
    std::unique_ptr<TvxPMEnvironmentInterface> deleteEnvironment(const TGUID& Aid, bool Afree);
    // Anywhere below this group; false when no group below holds it. Without Afree the
    // node is handed to taken (when given).
    bool deleteEnvironment(TvxPMEnvironmentInterface* Aenvironment, bool Afree,
                           std::unique_ptr<TvxPMEnvironmentInterface>* taken = nullptr);
    void deleteAllEnvironments();
    void deleteEmptyEnvironments();
    bool contains(const TGUID& Aid) const;

    TvxPMEnvironmentInterface* searchRecursive(const TGUID& Aid);
    TvxPMEnvironmentInterface* searchRecursive(const std::string& Aname);
    // The first leaf, depth first, that refers to Agroup.
    TvxPMEnvironmentInterface* searchPropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup);

    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) override;
    void searchShape(const TFloat2d& Aglobalvertex, TDBSortObjectIntMap& results) override;
    bool hasData() override;
    void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) override;
    void checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule) override;
    void mergeFields(TDBStrings& Afieldnames) override;

    // The group's scene node through Agenerate (see generateEnvironments); null when empty.
    std::unique_ptr<ToglSceneNodeInterface> generate(TvxPMEnvironmentObjectGeneratorAbstract& Agenerate);

    virtual void setTransform(TvxPMTransform& Atransform) = 0;
    virtual void updateTransform() = 0;
    virtual void reload() = 0;

private:
    void changedChildren() {
        if (m_changemanage)
            m_changed = true;
    }

    bool m_changemanage;
    TDBObjectBase m_environments{64};
};

} // namespace vx
