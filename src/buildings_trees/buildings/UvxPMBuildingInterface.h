#pragma once

// The nodes of the project's building tree: groups, building lists and single buildings
// share one base with an identity, an owner, an active flag and an optional texturing
// setting that children without their own inherit. Single buildings hand out their
// outlines through an iterator, so that drawing and generation never need their kind.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "project/UvxPMObject.h"

namespace vx {

class TXMLTag;
class ToglContentInterface;
class TvxPMBuildingsGenerateAbstract;
class TvxPMProjectInterface;

// Texture modes of a building setting, as stored and listed in the texturing dialog.
inline constexpr int32_t TEXTURE_MODE_NONE = 0;                  // no setting: as the owner
inline constexpr int32_t TEXTURE_MODE_DEFAULT = 1;               // the project's default textures
inline constexpr int32_t TEXTURE_MODE_FILE = 2;                  // the textures of the file
inline constexpr int32_t TEXTURE_MODE_DEFAULT_ROOF_PICTURES = 3; // default textures, roofs from orthophotos
inline constexpr int32_t TEXTURE_MODE_FILE_ROOF_PICTURES = 4;    // file textures, roofs from orthophotos

// How the buildings below a node are textured; mode 0 holds no setting.
class TvxPMBuildingsMaterial : public TvxPMObject {
    VX_CLASS(TvxPMBuildingsMaterial)
public:
    void reset() override;
    void assign(const TvxPMBuildingsMaterial& Amaterial) { setTextureMode(Amaterial.m_texuremode); }

    int32_t getTextureMode() const { return m_texuremode; }
    void setTextureMode(int32_t Atexuremode) { changeValue(m_texuremode, Atexuremode); }
    bool hasData() const { return m_texuremode != TEXTURE_MODE_NONE; }
    // The roofs are textured from the orthophotos.
    bool getRoofFromPictures() const {
        return m_texuremode == TEXTURE_MODE_DEFAULT_ROOF_PICTURES ||
               m_texuremode == TEXTURE_MODE_FILE_ROOF_PICTURES;
    }

    // The "materials" element: a child "texture" with "mode" (left out for 0).
    void save(TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag);

private:
    int32_t m_texuremode = 0;
};

class TvxPMBuildingInterface : public TvxPMObjectBIM {
    VX_CLASS(TvxPMBuildingInterface)
public:
    // A new identity, active, no setting of its own.
    explicit TvxPMBuildingInterface(TvxPMBuildingInterface* Aowner);
    ~TvxPMBuildingInterface() override;

    // The own flag, else the own setting's.
    bool getChanged() const override;
    // Frees the own setting.
    void reset() override;
    // Name, class, the building family and the reference to the holder's object.
    void writeBIMObject(TBIMObject& AbimObject) override;

    TvxPMBuildingInterface* getOwner() const { return m_owner; }
    void setOwner(TvxPMBuildingInterface* Aowner) { m_owner = Aowner; }
    // The project the tree belongs to: the one its root was given (null when none was).
    TvxPMProjectInterface* getProject() const { return m_owner ? m_owner->getProject() : m_project; }
    // A node made by its kind's name learns its project before it loads; file lists start
    // their transformation afresh from the project's default one.
    virtual void setProject(TvxPMProjectInterface* Aproject) { m_project = Aproject; }
    bool getActive() const { return m_active; }
    void setActive(bool Aactive) { changeValue(m_active, Aactive); }
    bool hasMaterial() const { return m_material != nullptr; }
    TvxPMBuildingsMaterial* getOwnMaterial() const { return m_material.get(); }
    // Takes Amaterial (null allowed) in place of the own setting.
    void setMaterial(std::unique_ptr<TvxPMBuildingsMaterial> Amaterial);
    // The own setting, else the nearest owner's (each owner asked under its read lock);
    // null when no node up to the root has one.
    TvxPMBuildingsMaterial* getMaterial();
    // The same without locks, for callers that hold the locks up the tree.
    TvxPMBuildingsMaterial* getMaterialInternal() const;
    // The root's plain name, below it each name after a backslash between double quotes.
    std::string getNamePath() const;

    virtual void setName(const std::string&) {}
    virtual std::string getName() const = 0;
    // The plan extent; false with both corners (0, 0) when the node has none.
    virtual bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) = 0;
    virtual bool hasData() = 0;
    // Applies the default textures the setting chooses; needReload when the node must be
    // read again.
    virtual void generateDefaultTexturing(bool& needReload) = 0;
    // "id", "active" (only when false) and the setting as child "materials" when it has data.
    template <class V>
    static void fields(V& Av);

    virtual void save(TXMLTag& Axmltag);
    virtual void load(const TXMLTag& Axmltag);

protected:
    // The corners of Abox, (0, 0) for an empty one; false for an empty one.
    static bool giveBox(const TBBox2d& Abox, TFloat2d& gmin, TFloat2d& gmax);
    // Widens Abox by the extent of Anode, asked under its read lock.
    static void uniteExtent(TBBox2d& Abox, TvxPMBuildingInterface& Anode);

    TvxPMBuildingInterface* m_owner;
    TvxPMProjectInterface* m_project = nullptr;
    std::unique_ptr<TvxPMBuildingsMaterial> m_material;
    bool m_active = true;
};

class TvxPMBuildingAbstract;

// Walks the ground outlines, roof ridge lines and eaves lines of one building, and the
// vertices of the current line. A vertex is valid only after a call that gave true.
class TvxPMBuildingAbstractIterator : public TObject {
    VX_CLASS(TvxPMBuildingAbstractIterator)
public:
    explicit TvxPMBuildingAbstractIterator(TvxPMBuildingAbstract* Abuilding) : m_building(Abuilding) {}

    virtual TFloat2d getVertex() const = 0;
    virtual bool setFirstGround() = 0;
    virtual bool getNextGround() = 0;
    virtual bool setFirstRoofRidge() = 0;
    virtual bool getNextRoofRidge() = 0;
    virtual bool setFirstRoofEaves() = 0;
    virtual bool getNextRoofEaves() = 0;
    virtual bool setFirstVertex() = 0;
    virtual bool getNextVertex() = 0;

protected:
    TvxPMBuildingAbstract* m_building;
};

// A single building of a building list.
class TvxPMBuildingAbstract : public TvxPMBuildingInterface {
    VX_CLASS(TvxPMBuildingAbstract)
public:
    using TvxPMBuildingInterface::TvxPMBuildingInterface;

    virtual std::unique_ptr<TvxPMBuildingAbstractIterator> getBuildingIterator() = 0;
    // The building made current on the generator, modelled and placed by a content; the
    // caller holds the building's read lock.
    virtual std::unique_ptr<ToglContentInterface> generate(TvxPMBuildingsGenerateAbstract& Agenerate) = 0;
};

} // namespace vx
