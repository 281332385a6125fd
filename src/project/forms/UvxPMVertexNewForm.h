#pragma once

// The dialogs that add height-point sources to the project: one asks for a file format and
// one or more files and makes a source of each file that gives points; the other shows the
// geometry of an elevation tile so that the user can correct it before the tile is read.

#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TFileNameControl;
class TvxPMVertexAbstract;
class TvxPMVertexImportHGT;
class TvxPMProject;

// Format numbers of the new-source dialog's list.
inline constexpr int32_t VERTEX_FORMAT_XY = 1;  // point files, x before y
inline constexpr int32_t VERTEX_FORMAT_YX = 2;  // point files, y before x
inline constexpr int32_t VERTEX_FORMAT_HGT = 3; // elevation tiles

// The point and ground-model files the readers know, as a file-dialog pattern list.
inline constexpr const char* VERTEX_FILE_PATTERNS =
    "*.zip;*.laz;*.las;*.e57;*.ras;*.txt;*.xyz;*.1m;*.5m;*.10m;*.asc;*.pol;*.reb;*.gel;*.d45;*.landxml;*.xml;"
    "*.dre;*.stl;*.dgm;*.cpixml";
inline constexpr const char* HGT_FILE_PATTERNS = "*.hgt";

struct TvxPMVertexNewFormat {
    int32_t itemindex = -1; // the entry's index in the format list
    int32_t formatid = 0;
    std::string filter; // file patterns, ";"-separated
};
using TvxPMVertexNewFormatArray = std::vector<TvxPMVertexNewFormat>;

class TvxPMVertexNewForm : public TFormIni {
public:
    // Aproject: the project the new sources are read for and added to.
    TvxPMVertexNewForm(QWidget* Aowner, TvxPMProject& Aproject);
    ~TvxPMVertexNewForm() override;

    QComboBox* CBformat;
    TFileNameControl* Ffile;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    const TvxPMVertexNewFormatArray& formats() const { return m_formats; }
    // Gives Ffile the patterns of the chosen format; OK only with a format chosen.
    void frmUpdate();
    // Appends a source for every chosen file that gives points to the project's sources;
    // true when at least one was added.
    bool generateNewVertex();
    // The source read from Afilename in the chosen format; null when it gives no points or,
    // for a tile, when the tile dialog was cancelled or the file is missing.
    std::unique_ptr<TvxPMVertexAbstract> createVertex(const std::string& Afilename);
    // Appends Avertex to the project's sources; false for none.
    bool addVertexToProject(std::unique_ptr<TvxPMVertexAbstract> Avertex);

private:
    TvxPMProject& m_project;
    TvxPMVertexNewFormatArray m_formats;

    const TvxPMVertexNewFormat* chosen() const;
};

class TvxPMLoadHGTPropertyForm : public TFormIni {
public:
    explicit TvxPMLoadHGTPropertyForm(QWidget* Aowner);
    ~TvxPMLoadHGTPropertyForm() override;

    QLabel* Itop;
    QCheckBox* CBborderbf;
    QCheckBox* CBborderbl;
    QCheckBox* CBborderlf;
    QCheckBox* CBborderll;
    QGroupBox* PGB1;
    QLabel* STzero;
    QLabel* STsize;
    QLabel* STres;
    // Pairs of latitude (ending b) and longitude (ending l) values.
    QLineEdit* Szerob;
    QLineEdit* Szerol;
    QLineEdit* Ssizeb;
    QLineEdit* Ssizel;
    QLineEdit* Sresb;
    QLineEdit* Sresl;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // Shows the tile's spacing, extent, corner and kept edges.
    void setParameters(TvxPMVertexImportHGT& Avertex);
    // Gives the tile what the dialog shows; typed numbers take either decimal separator,
    // and an empty or unreadable one counts as 0.
    void makeParameters(TvxPMVertexImportHGT& Avertex) const;
};

} // namespace vx
