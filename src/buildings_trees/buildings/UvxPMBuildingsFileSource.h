#pragma once

// What a building list read from a file keeps in the project: the file name, which names
// the list, and the list's own coordinate transformation. The buildings themselves are read
// again from the file on every load, reload or change of the transformation, so they are
// never saved.

#include <memory>
#include <string>

#include "core/UStoredFileNames.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"

namespace vx {

class TBIMObject;
class TvxPMBuildingInterface;

// How a group reaches the transformation of its file lists, whatever kind of list they are.
class TvxPMBuildingsFileSourceInterface {
public:
    virtual ~TvxPMBuildingsFileSourceInterface() = default;
    // Takes the settings of Atransform; the file is not read again.
    virtual void setTransform(TvxPMTransform& Atransform) = 0;
    // Reads the file again under the changed transformation.
    virtual void updateTransform() = 0;
};

template <class Base>
class TvxPMBuildingsFileSource : public Base, public TvxPMBuildingsFileSourceInterface {
public:
    // No file yet; a copy of the owner's project's default source transformation.
    explicit TvxPMBuildingsFileSource(TvxPMBuildingInterface* Aowner)
        : Base(Aowner, false), m_transform(newSourceTransform(this->getProject())) {}

    // The list's own flag, else its transformation's.
    bool getChanged() const override { return Base::getChanged() || m_transform->getChanged(); }
    // Also forgets the file name.
    void reset() override {
        Base::reset();
        m_filename.clear();
    }
    // The file name names the list.
    std::string getName() const override { return m_filename; }
    void setName(const std::string&) override {}
    // Adds the source file and the transformation.
    void writeBIMObject(TBIMObject& AbimObject) override {
        Base::writeBIMObject(AbimObject);
        bimAddSourceFamily(AbimObject);
        bimSetSourceAttributes(AbimObject, m_filename);
        m_transform->writeToBIM(AbimObject);
    }
    // The node attributes, child "transform" and the file as "name"; not the buildings.
    void save(TXMLTag& Axmltag) override {
        Base::save(Axmltag);
        saveTransformChild(Axmltag, *m_transform);
        Axmltag.setParam("name", storedFileName(m_filename));
        this->setUnChanged();
    }

    const std::string& getFilename() const { return m_filename; }
    TvxPMTransform& getTransform() const { return *m_transform; }

    void setTransform(TvxPMTransform& Atransform) override {
        TWriteGuard guard(*m_transform);
        m_transform->assign(Atransform);
    }
    void updateTransform() override { reload(); }
    void setProject(TvxPMProjectInterface* Aproject) override {
        Base::setProject(Aproject);
        m_transform = newSourceTransform(Aproject);
    }
    // Empties the list and reads the file again; nothing is logged.
    virtual void reload() = 0;

protected:
    // The node attributes and the transformation; the file name as the node gives it.
    void loadSource(const TXMLTag& Axmltag) {
        Base::load(Axmltag);
        loadTransformChild(Axmltag, *m_transform);
        m_filename = Axmltag.getParam("name");
    }

    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
};

} // namespace vx
