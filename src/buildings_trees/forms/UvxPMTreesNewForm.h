#pragma once

// The dialog that creates tree sources in a tree group: an empty drawn source (single trees or
// forest polygons) under a name, or one import per chosen file in one of the six file formats.

#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TFileNameControl;
class TvxPMTreesAbstract;
class TvxPMTreesGroup;

// Format numbers of the dialog's list.
inline constexpr int32_t TREES_FORMAT_BAA = 1;
inline constexpr int32_t TREES_FORMAT_XYHT = 2;
inline constexpr int32_t TREES_FORMAT_DXF = 3;
inline constexpr int32_t TREES_FORMAT_CONSTRUCT = 4;
inline constexpr int32_t TREES_FORMAT_POLY_OUTLINE = 5;
inline constexpr int32_t TREES_FORMAT_POLY_TXTLR = 6;
inline constexpr int32_t TREES_FORMAT_POLY_SHAPE = 7;
inline constexpr int32_t TREES_FORMAT_POLY_CONSTRUCT = 8;

struct TvxPMTreesNewFormat {
    int32_t itemindex = -1; // the entry's index in the format list
    int32_t formatid = 0;
    bool load = false;         // the format reads files
    std::string filter;        // file patterns, ";"-separated
    bool poly = false;         // the outline options apply
    bool shape = false;        // the shape options apply
    const char* importer = ""; // the format of its imports in the format registry
};

class TvxPMTreesNewForm : public TFormIni {
public:
    explicit TvxPMTreesNewForm(QWidget* Aowner);
    ~TvxPMTreesNewForm() override;

    QComboBox* CBformat;
    TFileNameControl* Ffile;
    QLabel* STname;
    QLineEdit* Sname;
    QCheckBox* CBNoOrientate;
    QCheckBox* CBSortHolesUp;
    QLabel* STShapeFilter;
    QLineEdit* SShapeFilter;
    QLabel* STShapeEndHeight;
    QLineEdit* SShapeEndHeight;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    const std::vector<TvxPMTreesNewFormat>& formats() const { return m_formats; }
    // Shows the controls the chosen format uses; chooses the first format when none is.
    void frmUpdate();
    // Adds the new sources to Atreesgroup: true when a file import added one; a drawn source
    // is added too, but answers false since it holds nothing yet.
    bool generateNewTrees(TvxPMTreesGroup& Atreesgroup);
    // The import of Afilename in the chosen format, read at once; null, with the file and the
    // reason in the process log, when it cannot be read.
    std::unique_ptr<TvxPMTreesAbstract> createImportSource(const std::string& Afilename,
                                                           TvxPMTreesGroup& Agroup);

private:
    std::vector<TvxPMTreesNewFormat> m_formats;

    const TvxPMTreesNewFormat* chosen() const;
    // Reads the new forest-polygon import Asource from Afilename with the dialog's options,
    // given through its stored form; the read's code.
    int32_t loadPolyImport(TvxPMTreesAbstract& Asource, const std::string& Afilename);
};

} // namespace vx
