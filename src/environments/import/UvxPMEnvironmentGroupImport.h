#pragma once

// A group whose children are made by importing files and splitting what they hold by a
// rule tree: all objects that end in the same property group share one child. Children
// are never stored; every load, reload and change of transformation makes them anew.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"

namespace vx {

class TvxPMEnvironmentRuleInterface;
class TvxPMTransform;

// Walks a list of file names joined by ";".
struct TvxPMEnvironmentGroupImportFilenameIterator {
    std::string m_filenames;
    std::string m_filename;

    void init() {}
    void done() {}
    // At the first name; false for a list without any.
    bool setFirst(const std::string& Afilenames);
    // At the next name; false past the last one.
    bool getNext();
};

class TvxPMEnvironmentGroupImportAbstract : public TvxPMEnvironmentGroupAbstract {
    VX_CLASS(TvxPMEnvironmentGroupImportAbstract)
public:
    // The transformation is a copy of the owner's project's default one for sources; adding and
    // removing children does not mark the group changed.
    explicit TvxPMEnvironmentGroupImportAbstract(TvxPMEnvironmentInterface* Aowner = nullptr,
                                                 const std::string& Aname = "");
    ~TvxPMEnvironmentGroupImportAbstract() override;

    // The group, a child or the transformation changed.
    bool getChanged() const override;
    // Children, file names, name and rule root go; the transformation stays.
    void reset() override;

    const std::string& getFilenames() const { return m_filenames; }
    TvxPMTransform& getTransform() const { return *m_transform; }
    // Where the import's routing starts: the group's chosen rule if it has one, otherwise the
    // rules of the whole project (null when there is no project).
    TvxPMEnvironmentRuleInterface* getRuleroot() const;
    void setRuleroot(TvxPMEnvironmentRuleInterface* Avalue) { changeValue(m_ruleroot, Avalue); }

    void checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule) override;
    std::string getNameProperty() const override { return m_name; }
    // The user's name, else the file names.
    std::string getName() const override;
    std::string getExportName() const override;
    void setName(const std::string& Aname) override { changeValue(m_name, Aname); }

    // Imports Afilenames, logging a failure; the group is marked changed either way.
    void load(const std::string& Afilenames);
    // Takes the settings over; nothing is imported again.
    void setTransform(TvxPMTransform& Atransform) override;
    // Notes the re-import in the process log and imports again.
    void updateTransform() override;
    // Deletes every child and imports again; the caller reports the code.
    void reload() override;
    void setProject(TvxPMProjectInterface* Aproject) override;

    // Reads the files into children; 0 or an import error code.
    virtual int32_t importFile() = 0;
    // Every polygon as a POL file; false when no complete file was written.
    virtual bool savePolygons(const std::string& Afilename) const = 0;

    template <class V>
    static void fields(V& Av);
    void save(TXMLTag& Axmltag) override;
    // Reads the attributes; the concrete group imports after reading its own.
    void load(const TXMLTag& Axmltag) override;

protected:
    // Imports and logs a failure as loading from file names does.
    void importLogged();

    std::string m_filenames;
    std::string m_name;
    std::unique_ptr<TvxPMTransform> m_transform;
    TvxPMEnvironmentRuleInterface* m_ruleroot = nullptr;
};

// A group whose children keep their GUIDs from one import to the next: "childids" holds each
// child's GUID under a key the subclass chooses (a property group's id, a type name), in a
// Map of that key.
template <class Map>
class TvxPMEnvironmentGroupImportChildIds : public TvxPMEnvironmentGroupImportAbstract {
public:
    using TvxPMEnvironmentGroupImportAbstract::TvxPMEnvironmentGroupImportAbstract;

    const Map& getChildIds() const { return m_childIds; }

    void save(TXMLTag& Axmltag) override {
        TvxPMEnvironmentGroupImportAbstract::save(Axmltag);
        if (m_childIds.maxind() > 0)
            m_childIds.save(*Axmltag.newChild("childids"));
    }
    // Reads the element and "childids", then imports, logging a failure.
    void load(const TXMLTag& Axmltag) override {
        TvxPMEnvironmentGroupImportAbstract::load(Axmltag);
        if (const TXMLTag* childIds = Axmltag.findChild("childids"))
            m_childIds.load(*childIds);
        importLogged();
    }
    using TvxPMEnvironmentGroupImportAbstract::load;

protected:
    // Adds a new child, of the property group Agroup when there is one, under Akey: it takes
    // the GUID recorded there, or records its own.
    template <class Child, class Key>
    TvxPMEnvironmentInterface* addChild(std::unique_ptr<Child> Achild, const Key& Akey,
                                        TvxPMEnvironmentPropertyGroup* Agroup) {
        {
            TWriteGuard guard(*Achild);
            TGUID id{};
            if (m_childIds.get(Akey, id))
                Achild->setId(id);
            else
                m_childIds.add(Akey, Achild->getId());
            if (Agroup)
                Achild->setGroupProperties(Agroup);
            Achild->setUnChanged();
        }
        TvxPMEnvironmentInterface* made = Achild.get();
        addEnvironment(std::move(Achild));
        return made;
    }

private:
    Map m_childIds{8};
};

} // namespace vx
