#pragma once

// The dialog that adds to a building group: an empty group or drawn list under a name, or
// one import per chosen file in one of the three building file formats. A POL file's import
// settings are asked for file by file before it is read.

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
class TvxPMBuildingInterface;
class TvxPMBuildingsGroup;

// Format numbers of the dialog's list.
inline constexpr int32_t BUILDINGS_FORMAT_GROUP = 0;
inline constexpr int32_t BUILDINGS_FORMAT_POL = 1;
inline constexpr int32_t BUILDINGS_FORMAT_CONSTRUCT = 2;
inline constexpr int32_t BUILDINGS_FORMAT_CITYGML = 3;
inline constexpr int32_t BUILDINGS_FORMAT_BFX = 4;

struct TvxPMBuildingsNewFormat {
    int32_t itemindex = -1; // the entry's index in the format list
    int32_t formatid = 0;
    bool load = false;         // the format reads files
    std::string filter;        // file patterns, ";"-separated
    const char* importer = ""; // the format of its imports in the format registry
};

class TvxPMBuildingsNewForm : public TFormIni {
public:
    explicit TvxPMBuildingsNewForm(QWidget* Aowner);
    ~TvxPMBuildingsNewForm() override;

    QComboBox* CBformat;
    TFileNameControl* Ffile;
    QLabel* STname;
    QLineEdit* Sname;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    const std::vector<TvxPMBuildingsNewFormat>& formats() const { return m_formats; }
    // Shows the controls the chosen format uses.
    void frmUpdate();
    // Adds what the dialog chose to Abuildingsgroup: true when an import of a file was added;
    // a new group or drawn list is added too, but answers false since it holds nothing yet.
    bool generateNewBuildings(TvxPMBuildingsGroup& Abuildingsgroup);
    // The import of Afilename in the chosen format for Aowner's project, read at once; null
    // when the POL settings were cancelled or the file gave no buildings.
    std::unique_ptr<TvxPMBuildingInterface> createImport(const std::string& Afilename,
                                                         TvxPMBuildingsGroup& Aowner);

private:
    std::vector<TvxPMBuildingsNewFormat> m_formats;

    const TvxPMBuildingsNewFormat* chosen() const;
};

} // namespace vx
