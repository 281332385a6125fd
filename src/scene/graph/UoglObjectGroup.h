#pragma once

// Object groups: components that are always set up together (a mast with its arms and
// lamps) kept once as an XML document and placed as a whole. A group lists entities, each
// placing a component from a resource, a lamp component with its light point, or another
// group of the document reached through a connector.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UDBObject.h"
#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "platform/Guid.h"

namespace vx {

class TXMLTag;
class TBIMObject;
class TBIMStorage;
class ToglObject;
class ToglObjects;
class ToglAnimatorInterface;
class ToglObjectGroupEntityInterface;
class ToglObjectGroupConnectorInterface;
class ToglObjectGroupEyes;
class ToglObjectGroupMatrices;
class ToglObjectGroupWalk;

// The most visible entities one expansion or one walk of a group visits, references
// included. References fan out: a group that references another twice, n levels deep,
// places 2^n copies, so a small document can ask for more placements than memory and time
// allow. A walk stops at this bound and logs the cut once.
inline constexpr int64_t OBJECTGROUP_MAX_PLACEMENTS = 100000;

// The placement of an entity in its group's frame: scale, turn about z by Aalpha, move.
TMatrix objectGroupLocalMatrix(double Aalpha, const TFloat3d& Apos, const TFloat3d& Ascale);
// Aa * Ab with each element summed in single precision, as placements are accumulated.
TMatrix objectGroupMultiply(const TMatrix& Aa, const TMatrix& Ab);

// One group: an owning list of entities (1-based) with an id, a name, an info text and a
// zero point in group coordinates.
class ToglObjectGroupEntitiesInterface : public TDBObjectBase {
    VX_CLASS(ToglObjectGroupEntitiesInterface)
public:
    explicit ToglObjectGroupEntitiesInterface(const std::string& Aname);

    // Copies name, info and zero point (never the id).
    virtual void assign(const ToglObjectGroupEntitiesInterface& Asource);
    virtual bool isEqual(const ToglObjectGroupEntitiesInterface& Aentities) const;
    // Writes the assembly's own families and attributes into its BIM object.
    virtual void writeToBIMObject(TBIMObject& AbimObject) const;
    virtual void save(TXMLTag& Axmltag) const;
    virtual void load(const TXMLTag& Axmltag);

    const TGUID& getId() const { return m_id; }
    void setId(const TGUID& Aid) { m_id = Aid; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& Aname) { m_name = Aname; }
    const std::string& getInfo() const { return m_info; }
    void setInfo(const std::string& Ainfo) { m_info = Ainfo; }
    const TFloat3d& getZero() const { return m_zero; }
    void setZero(const TFloat3d& Azero) { m_zero = Azero; }

    // Moves the origin of Amatrix to the zero point: matrix := matrix * T(zero).
    void addZero(TMatrix& matrix) const;

    // The group's BIM object in any open storage of the BIM database manager (null when
    // none, or without a manager); the second form makes it in the default storage.
    std::unique_ptr<TBIMObject> getBIMObject() const;
    std::unique_ptr<TBIMObject> tryGetOrCreateBIMObject() const;

protected:
    TGUID m_id{};
    std::string m_name;
    std::string m_info;
    TFloat3d m_zero{};
};

// The class every group is made as.
class ToglObjectGroupEntities : public ToglObjectGroupEntitiesInterface {
    VX_CLASS(ToglObjectGroupEntities)
public:
    explicit ToglObjectGroupEntities(const std::string& Aname = "");

    // Name, info and zero point, then a clone of each of Asource's entities.
    void assign(const ToglObjectGroupEntitiesInterface& Asource) override;
    bool isEqual(const ToglObjectGroupEntitiesInterface& Aentities) const override;
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

    // A new entity of the stored class name Atype; null for any other name.
    static std::unique_ptr<ToglObjectGroupEntityInterface>
    createEntity(const std::string& Atype, ToglObjectGroupEntitiesInterface* Aowner);

    // Appends Aentity (the group owns it); returns it.
    ToglObjectGroupEntityInterface* addEntity(std::unique_ptr<ToglObjectGroupEntityInterface> Aentity);
    int32_t getEntityCount() const { return maxind(); }
    ToglObjectGroupEntityInterface* getEntity(int32_t Aind) const;
    ToglObjectGroupEntityInterface* search(const TGUID& Aid) const;
    void renameReference(const TGUID& Aold, const TGUID& Anew);

    // The light points of the group's lamps around the plan location Aloc, mirrored in
    // plan when Anegative (new list, the caller's).
    std::unique_ptr<ToglObjectGroupEyes> getEyes(const TFloat2d& Aloc, bool Anegative,
                                                 ToglObjectGroupConnectorInterface* Agroups) const;
    // One row per visible entity, references included (new table, the caller's).
    std::unique_ptr<ToglObjectGroupMatrices> getMatrices(ToglObjectGroupConnectorInterface* Agroups) const;
    // The group as a BIM assembly with one element per visible entity; null without a
    // BIM database manager. Astorage is not used: elements go to the assembly's storage.
    std::unique_ptr<TBIMObject> writeAssemblyToBIM(TBIMStorage* Astorage, bool Aclear,
                                                   ToglObjectGroupConnectorInterface* Agroups) const;
    void writeAssemblyToBIM(std::unique_ptr<TBIMObject>& assembly, bool Aclear,
                            ToglObjectGroupConnectorInterface* Agroups) const;

private:
    // Awritten lists the groups whose assemblies this write has made already: a group placed
    // many times, or through a cycle, is written once and then only referred to.
    void writeAssemblyToBIM(std::unique_ptr<TBIMObject>& assembly, bool Aclear,
                            ToglObjectGroupConnectorInterface* Agroups, ToglObjectGroupWalk& Awalk,
                            std::vector<TGUID>& Awritten) const;
};

// One entity: a placement (angle about z, position, scale), visibility, colour and an
// optional owned animator.
class ToglObjectGroupEntityInterface : public TObject {
    VX_CLASS(ToglObjectGroupEntityInterface)
public:
    explicit ToglObjectGroupEntityInterface(ToglObjectGroupEntitiesInterface* Aowner);
    ~ToglObjectGroupEntityInterface() override;
    ToglObjectGroupEntityInterface(const ToglObjectGroupEntityInterface&) = delete;
    ToglObjectGroupEntityInterface& operator=(const ToglObjectGroupEntityInterface&) = delete;

    // Copies everything but the ids; the animator as a clone.
    virtual void assign(const ToglObjectGroupEntityInterface& Asource);
    // A new entity of the same kind owned by Aowner, assigned from this one.
    virtual std::unique_ptr<ToglObjectGroupEntityInterface>
    clone(ToglObjectGroupEntitiesInterface* Aowner) const = 0;
    virtual std::string getName() const;
    virtual std::string getInfo() const { return m_info; }
    // The shared object the entity places, taken from Aobjects; false when it has none.
    virtual bool getModel(ToglObjects* Aobjects, ToglObject*& obj) const;
    virtual bool isEqual(const ToglObjectGroupEntityInterface& Aentry) const;
    virtual void save(TXMLTag& Axmltag) const;
    virtual void load(const TXMLTag& Axmltag);
    // A new assembly element of Aassembly in Astorage (the caller's).
    virtual std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage, const TBIMObject& Aassembly) const;

    // Amatrix * L, L placing the entity in its group's frame.
    TMatrix getMatrix(const TMatrix& Amatrix) const;
    ToglAnimatorInterface* getAnimator() const { return m_animator.get(); }
    // Takes Aanimator over; the previous one is freed.
    void setAnimator(std::unique_ptr<ToglAnimatorInterface> Aanimator);

    const TGUID& getId() const { return m_id; }
    void setId(const TGUID& Aid) { m_id = Aid; }
    ToglObjectGroupEntitiesInterface* getOwner() const { return m_owner; }
    void setInfo(const std::string& Ainfo) { m_info = Ainfo; }
    double getAlpha() const { return m_alpha; }
    void setAlpha(double Aalpha) { m_alpha = Aalpha; }
    const TFloat3d& getPos() const { return m_pos; }
    void setPos(const TFloat3d& Apos) { m_pos = Apos; }
    const TFloat3d& getScale() const { return m_scale; }
    void setScale(const TFloat3d& Ascale) { m_scale = Ascale; }
    bool getVisible() const { return m_visible; }
    void setVisible(bool Avisible) { m_visible = Avisible; }
    const ToglColor& getColor() const { return m_color; }
    void setColor(const ToglColor& Acolor) { m_color = Acolor; }

protected:
    TGUID m_id{};
    ToglObjectGroupEntitiesInterface* m_owner;
    std::string m_info;
    double m_alpha = 0.0;
    TFloat3d m_pos{};
    TFloat3d m_scale{};
    bool m_visible = true;
    ToglColor m_color{};
    std::unique_ptr<ToglAnimatorInterface> m_animator;
};

// Places another group of the same document, found by its id.
class ToglObjectGroupEntityReference : public ToglObjectGroupEntityInterface {
    VX_CLASS(ToglObjectGroupEntityReference)
public:
    explicit ToglObjectGroupEntityReference(ToglObjectGroupEntitiesInterface* Aowner = nullptr)
        : ToglObjectGroupEntityInterface(Aowner) {}

    void assign(const ToglObjectGroupEntityInterface& Asource) override;
    std::unique_ptr<ToglObjectGroupEntityInterface>
    clone(ToglObjectGroupEntitiesInterface* Aowner) const override;
    std::string getName() const override { return "ref"; }
    bool isEqual(const ToglObjectGroupEntityInterface& Aentry) const override;
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;
    using ToglObjectGroupEntityInterface::writeToBIM;
    // The element, referring to the placed group's assembly AsubAssembly (none when null).
    std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage, const TBIMObject& Aassembly,
                                           const TBIMObject* AsubAssembly) const;

    const TGUID& getRef() const { return m_ref; }
    void setRef(const TGUID& Aref) { m_ref = Aref; }
    void tryRename(const TGUID& Aold, const TGUID& Anew);

private:
    TGUID m_ref{};
};

// Places a component object loaded from a resource.
class ToglObjectGroupEntityResource : public ToglObjectGroupEntityInterface {
    VX_CLASS(ToglObjectGroupEntityResource)
public:
    // Resource ids are short strings of at most this many characters.
    static constexpr size_t MAX_RID = 128;

    explicit ToglObjectGroupEntityResource(ToglObjectGroupEntitiesInterface* Aowner = nullptr)
        : ToglObjectGroupEntityInterface(Aowner) {}

    void assign(const ToglObjectGroupEntityInterface& Asource) override;
    std::unique_ptr<ToglObjectGroupEntityInterface>
    clone(ToglObjectGroupEntitiesInterface* Aowner) const override;
    std::string getName() const override;
    bool getModel(ToglObjects* Aobjects, ToglObject*& obj) const override;
    bool isEqual(const ToglObjectGroupEntityInterface& Aentry) const override;
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;
    std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage, const TBIMObject& Aassembly) const override;

    const std::string& getRid() const { return m_rid; }
    void setRid(const std::string& Arid) { m_rid = Arid.substr(0, MAX_RID); }

protected:
    std::string m_rid;
};

// A component with a light point: the eye where a lamp emits light, in the entity's own
// coordinates, with an id of its own.
class ToglObjectGroupEntityEyeResource : public ToglObjectGroupEntityResource {
    VX_CLASS(ToglObjectGroupEntityEyeResource)
public:
    explicit ToglObjectGroupEntityEyeResource(ToglObjectGroupEntitiesInterface* Aowner = nullptr);

    void assign(const ToglObjectGroupEntityInterface& Asource) override;
    std::unique_ptr<ToglObjectGroupEntityInterface>
    clone(ToglObjectGroupEntitiesInterface* Aowner) const override;
    bool getModel(ToglObjects* Aobjects, ToglObject*& obj) const override;
    bool isEqual(const ToglObjectGroupEntityInterface& Aentry) const override;
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;
    std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage, const TBIMObject& Aassembly) const override;

    const TGUID& getEyeId() const { return m_eyeId; }
    void setEyeId(const TGUID& Aid) { m_eyeId = Aid; }
    bool isEye() const { return m_isEye; }
    void setIsEye(bool AisEye) { m_isEye = AisEye; }
    const TFloat3d& getEye() const { return m_eye; }
    void setEye(const TFloat3d& Aeye) { m_eye = Aeye; }

private:
    TGUID m_eyeId{};
    bool m_isEye = false;
    TFloat3d m_eye{};
};

// An owning list of groups.
class ToglObjectGroups : public TDBObjectBase {
    VX_CLASS(ToglObjectGroups)
public:
    ToglObjectGroups() : TDBObjectBase(64) {}

    ToglObjectGroupEntitiesInterface* getGroup(int32_t Aind) const;
    ToglObjectGroupEntitiesInterface* search(const TGUID& Aid) const;
};

// Finds the groups of one document by id, loading each at most once; the groups it hands
// out live as long as the connector.
class ToglObjectGroupConnectorInterface : public TObject {
    VX_CLASS(ToglObjectGroupConnectorInterface)
public:
    // The document's main group; null when it has none.
    virtual ToglObjectGroupEntitiesInterface* getModel() = 0;
    virtual ToglObjectGroupEntitiesInterface* search(const TGUID& AgroupId) = 0;

    std::string getName(const TGUID& AgroupId);
    // Appends to objects each group that Aassembly references through visible references,
    // directly or indirectly, once.
    void addReferences(const ToglObjectGroupEntitiesInterface& Aassembly, TDBObjectBase& objects);
};

// The connector over an XML document whose "model" elements are the groups.
class ToglObjectGroupXML : public ToglObjectGroupConnectorInterface {
    VX_CLASS(ToglObjectGroupXML)
public:
    // Aroot stays the caller's and must outlive the connector.
    explicit ToglObjectGroupXML(TXMLTag* Aroot);
    ~ToglObjectGroupXML() override;

    // Loads the first "model" element anew on every call.
    ToglObjectGroupEntitiesInterface* getModel() override;
    ToglObjectGroupEntitiesInterface* search(const TGUID& AgroupId) override;

    const ToglObjectGroups& groups() const { return *m_groups; }

private:
    ToglObjectGroupEntitiesInterface* loadGroup(const TXMLTag& Aelement);

    TXMLTag* m_root;
    std::unique_ptr<ToglObjectGroups> m_groups;
};

// Counts the entities one walk through a group and its references visits and remembers the
// path of groups being walked, so that cycles and fan-out stay bounded.
class ToglObjectGroupWalk {
public:
    explicit ToglObjectGroupWalk(int64_t Alimit = OBJECTGROUP_MAX_PLACEMENTS) : m_limit(Alimit) {}

    // Whether one more entity may be visited; counts it. After the first refusal (logged
    // once) every later call refuses too, so the whole walk winds up.
    bool place();
    bool isCut() const { return m_cut; }
    int64_t placed() const { return m_placed; }

    // Whether the group is already being walked on the current path.
    bool onPath(const TGUID& Aid) const;
    void enter(const TGUID& Aid) { m_path.push_back(Aid); }
    void leave() { m_path.pop_back(); }

    // Calls Avisit(entity) for each visible entity of Agroup in order, with Agroup on the
    // path meanwhile, as long as the bound allows.
    template <class TVisit>
    void visit(const ToglObjectGroupEntitiesInterface& Agroup, TVisit&& Avisit) {
        enter(Agroup.getId());
        for (int32_t i = 1; i <= Agroup.maxind(); ++i) {
            auto* entity = static_cast<ToglObjectGroupEntityInterface*>(Agroup.getObject(i));
            if (!entity->getVisible())
                continue;
            if (!place())
                break;
            Avisit(*entity);
        }
        leave();
    }
    // The group Aentity places when it is a reference that Agroups resolves and that group
    // is not on the path already; null otherwise.
    ToglObjectGroupEntitiesInterface* follow(const ToglObjectGroupEntityInterface& Aentity,
                                             ToglObjectGroupConnectorInterface* Agroups) const;

private:
    int64_t m_limit;
    int64_t m_placed = 0;
    bool m_cut = false;
    std::vector<TGUID> m_path;
};

} // namespace vx
