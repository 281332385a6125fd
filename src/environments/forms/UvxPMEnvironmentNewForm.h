#pragma once

// The dialog that adds environments to the project: an empty user group under a name, or
// imports of chosen shape or ADV files.

#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TFileNameControl;
class TvxPMEnvironmentInterface;

// Format numbers of the dialog's list.
inline constexpr int32_t ENV_FORMAT_USER_GROUP = 1;
inline constexpr int32_t ENV_FORMAT_SHAPE_GROUP = 2;
inline constexpr int32_t ENV_FORMAT_ADV_GROUP = 3;
inline constexpr int32_t ENV_FORMAT_SHAPE = 4;
inline constexpr int32_t ENV_FORMAT_ADV_GROUPS = 5;

struct TvxPMEnvironmentNewFormat {
    int32_t itemindex = -1; // the entry's index in the format list
    int32_t formatid = 0;
    bool load = false;  // the file control is shown
    bool named = false; // the name field is shown
    std::string filter; // file patterns, ";"-separated
};
using TvxPMEnvironmentNewFormatArray = std::vector<TvxPMEnvironmentNewFormat>;

class TvxPMEnvironmentNewForm : public TFormIni {
public:
    explicit TvxPMEnvironmentNewForm(QWidget* Aowner);
    ~TvxPMEnvironmentNewForm() override;

    QComboBox* CBformat;
    QLabel* STname;
    QLineEdit* Sname;
    TFileNameControl* Ffile;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    const TvxPMEnvironmentNewFormatArray& formats() const { return m_formats; }
    // The dialog itself never asks for a rebuild of the tree.
    bool needreload() const { return m_needreload; }
    // Shows the controls of the chosen format; OK only while one is chosen.
    void frmUpdate();
    // The chosen format's number, -1 when none is chosen.
    int32_t getFormatId() const;
    // Adds the new environments below Aowner (into it when it is a user group, else into
    // the root); true when at least one was added.
    bool generateNewEnvironment(TvxPMEnvironmentInterface* Aowner);
    // The import of Afilenames (";"-separated) in the chosen format, read at once and
    // reported in the process log; null for a format that reads no files.
    std::unique_ptr<TvxPMEnvironmentInterface> createEnvironment(const std::string& Afilenames,
                                                                 TvxPMEnvironmentInterface* Aowner);
    // Into the environments of the project its owner belongs to, under their write lock.
    static void addToProject(std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment);

private:
    TvxPMEnvironmentNewFormatArray m_formats;
    bool m_needreload = false;

    const TvxPMEnvironmentNewFormat* chosen() const;
};

} // namespace vx
