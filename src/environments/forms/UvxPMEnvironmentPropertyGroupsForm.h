#pragma once

// The editor of the project's property groups: the folder tree on one side, the style grid
// of the selected group on the other. The grid edits a working copy that reaches the group
// when another entry is selected, a rename is reported, a copy is made or the dialog closes.

#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <functional>
#include <memory>

class QLineEdit;
class QSplitter;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TPanelOwn;
class TParamViewOwn;
class TTreeViewEntry;
class TTreeViewOwn;
class TvxPMEnvironmentPropertyGroup;
class TvxPMEnvironmentPropertyGroupTree;

// What the editor needs of the style grid of one property group.
class TvxPMEnvironmentPropertyGroupGridInterface {
public:
    virtual ~TvxPMEnvironmentPropertyGroupGridInterface() = default;
    // Shows the group's rows in the grid, or nothing for null; edits go into that group.
    virtual void showGroup(TvxPMEnvironmentPropertyGroup* Agroup) = 0;
    // The grid reported a changed value: write it into the shown group.
    virtual void changed() = 0;
    // The name row was changed since the last reset.
    virtual bool renamed() const = 0;
    virtual void resetRenamed() = 0;
    // A value that decides how the environments are split was changed.
    virtual bool needreload() const = 0;
    // The shown group's range becomes the extent of the project's sectors.
    virtual void setExtends() = 0;
};

using TvxPMEnvironmentPropertyGroupGridFactory =
    std::function<std::unique_ptr<TvxPMEnvironmentPropertyGroupGridInterface>(TParamViewOwn& Agrid)>;
// Installs what makes the grid controller of new editors; returns the previous maker. Until
// another is installed, editors get the group page over their grid.
TvxPMEnvironmentPropertyGroupGridFactory
setPropertyGroupGridFactory(TvxPMEnvironmentPropertyGroupGridFactory Amaker);

// Commands of the two button bars.
inline constexpr int32_t PGROUPS_SEARCH = 1;
inline constexpr int32_t PGROUPS_NEW = 2;
inline constexpr int32_t PGROUPS_COPY = 3;
inline constexpr int32_t PGROUPS_DELETE = 4;
inline constexpr int32_t PGROUPS_RANGE = 5;
inline constexpr int32_t PGROUPS_CLEAR = 6;

class TvxPMEnvironmentPropertyGroupsForm : public TFormIni {
public:
    explicit TvxPMEnvironmentPropertyGroupsForm(QWidget* Aowner);
    ~TvxPMEnvironmentPropertyGroupsForm() override;

    TImageList IL1;
    TPanelOwn* Pdata;
    QSplitter* Sman;
    TPanelOwn* Pprop;
    TParamViewOwn* PV;
    TButtonBarOwn* buttonspv;
    TPanelOwn* Pman;
    TButtonBarOwn* buttonsman;
    QLineEdit* SProjectSearch;
    TTreeViewOwn* TVman;
    TPanelOwn* Pbuttons;
    TButtonOwn* BOK;

    // Groups were added, copied, deleted, renamed or switched on or off.
    bool updategroups() const { return m_updategroups; }
    // A change written into a group alters how the environments are split.
    bool needreload() const { return m_needreload; }
    TvxPMEnvironmentPropertyGroupTree& tree() const { return *m_tree; }
    TvxPMEnvironmentPropertyGroup& workingCopy() const { return *m_property; }

    // The modal run; afterwards the working copy goes into the selected group.
    int32_t ShowModal();
    void frmButtons(int32_t Acommand);
    void frmUpdate();
    void frmChanged();
    void frmCheck(TTreeViewEntry* Aentry);

protected:
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;
    void showEvent(QShowEvent* Aevent) override;

private:
    bool m_updategroups = false;
    bool m_needreload = false;
    bool m_shown = false;
    // The stored width of the tree panel, given to it once the splitter has its size.
    int32_t m_pmanwidth = 0;
    std::unique_ptr<TvxPMEnvironmentPropertyGroup> m_property;
    std::unique_ptr<TvxPMEnvironmentPropertyGroupGridInterface> m_params;
    std::unique_ptr<TvxPMEnvironmentPropertyGroupTree> m_tree;

    void storeWorkingCopy(TvxPMEnvironmentPropertyGroup* Agroup);
    void loadWorkingCopy(TvxPMEnvironmentPropertyGroup* Agroup);
    bool confirmed(const std::string& Aquestion);
    void deleteSelected();
    void deleteAll();
    void copySelected();
};

} // namespace vx
