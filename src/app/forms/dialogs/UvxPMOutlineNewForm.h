#pragma once

// The dialog that asks for an outline file and its coordinate order, and makes from it a new
// imported outline area; the class operation add hands a new area to the project.

#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;

namespace vx {

class TButtonOwn;
class TFileNameControl;
class TvxPMAreaAbstract;
class TvxPMAreaOutlineAbstract;
class TvxPMProject;

struct TvxPMOutlineNewFormat {
    int32_t itemindex = -1; // the entry's index in the format list
    int32_t formatid = 0;   // 1: the file gives x before y, 2: y before x
    std::string filter;     // file patterns, ";"-separated
};
using TvxPMOutlineNewFormatArray = std::vector<TvxPMOutlineNewFormat>;

class TvxPMOutlineNewForm : public TFormIni {
public:
    // Aproject: the project the new area is read for.
    TvxPMOutlineNewForm(QWidget* Aowner, TvxPMProject& Aproject);
    ~TvxPMOutlineNewForm() override;

    QComboBox* CBformat;
    TFileNameControl* Ffile;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    const TvxPMOutlineNewFormatArray& formats() const { return m_formats; }
    // Gives Ffile the patterns of the chosen format; OK only with a format chosen.
    void frmUpdate();
    // The area read from the chosen file, or null when it holds no usable outline. Only a
    // new area leaves a message naming the file in the process log (its reader's).
    std::unique_ptr<TvxPMAreaOutlineAbstract> generateNewOutline();
    // Appends Aarea to Aproject's areas.
    static void add(TvxPMProject& Aproject, std::unique_ptr<TvxPMAreaAbstract> Aarea);

private:
    TvxPMProject& m_project;
    TvxPMOutlineNewFormatArray m_formats;
};

} // namespace vx
