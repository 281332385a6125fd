#pragma once

// The dialog of the picture builder: how the area is divided into tiles, the resolution,
// the output name, file kind and geo-reference file. OK runs the builder as a job on a
// worker thread, its progress shown, and closes the dialog once every tile was written;
// otherwise the dialog stays open and says how many tiles failed.

#include "pictures/UvxPMPicBuilderGenerator.h"
#include "ui/UFormIni.h"

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace vx {

class TButtonOwn;
class TProgressBarOwn;
class TvxPMProject;

// Division modes of the dialog's list.
inline constexpr int32_t PICBUILDER_MODE_SECTORS = 0;
inline constexpr int32_t PICBUILDER_MODE_COUNTS = 1;
inline constexpr int32_t PICBUILDER_MODE_SIZES = 2;
inline constexpr int32_t PICBUILDER_MODE_AREA_COUNTS = 3;
inline constexpr int32_t PICBUILDER_MODE_AREA_SIZES = 4;

class TvxPMPicBuilderForm : public TFormIni {
public:
    // Makes the generator of one run on the job's thread (the project's builder unless
    // replaced).
    using TGeneratorMaker =
        std::function<std::unique_ptr<TvxPMPicBuilderGenerator>(TvxPMPicBuilderGenerator::TProgress)>;

    TvxPMPicBuilderForm(QWidget* Aowner, TvxPMProject& Aproject);
    ~TvxPMPicBuilderForm() override;

    QComboBox* CBParts;
    QLabel* STParts;
    QLabel* STPartsN;
    QLineEdit* SPartsNX;
    QLineEdit* SPartsNY;
    QLabel* STPartsB;
    QLineEdit* SPartsBX;
    QLineEdit* SPartsBY;
    QLabel* STAreaMin;
    QLineEdit* SAreaMinX;
    QLineEdit* SAreaMinY;
    QLabel* STAreaMax;
    QLineEdit* SAreaMaxX;
    QLineEdit* SAreaMaxY;
    QLabel* STAuflP;
    QComboBox* CBAuflRes;
    QLabel* STAufl;
    QComboBox* CBAuflX;
    QComboBox* CBAuflY;
    QLabel* STFile;
    QLineEdit* Sfilename;
    QLabel* STtfw;
    QComboBox* CBtfw;
    QLabel* STFormat;
    QComboBox* CBFormat;
    TProgressBarOwn* Progress;
    // Says why the last run did not close the dialog.
    QLabel* STResult;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    void setGeneratorMaker(TGeneratorMaker Amaker) { m_makeGenerator = std::move(Amaker); }

    // Enables the controls the mode and resolution use and OK when the input is valid; with
    // Asender BOK and valid input, runs the builder (the event loop stays live meanwhile).
    void frmAktionen(QObject* Asender);
    bool isValid() const;

private:
    TGeneratorMaker m_makeGenerator;
    bool m_running = false;

    // The list's entry whose text is typed in the box; -1 for none.
    static int32_t typedIndex(const QComboBox* Abox);
    // The pixel count a box gives: 0 for its first entry ("not given").
    static int32_t pixelCount(const QComboBox* Abox);
    // The length of a pixel typed, when the resolution is not by pixel counts.
    bool pixelLength(double& Avalue) const;
    void run();
};

} // namespace vx
