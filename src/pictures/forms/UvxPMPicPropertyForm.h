#pragma once

// The dialog that edits one picture: its transparency level, whether it counts for the
// project extent, and its transparent colour with a tolerance; it also shows the picture's
// geo-reference file. A caller creates it, fills it with setParameters, runs it with exec
// and, when it ends with OK, calls makeParameters, the only step that changes the picture.

#include "ui/UFormIni.h"
#include "ui/canvas/UCanvas.h"

#include <cstdint>
#include <functional>

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;

namespace vx {

class TButtonOwn;
class TvxPMPictureAbstract;
class TvxPMProject;

// A panel filled with one colour; a click on it calls OnClick.
class TvxPMPicColorPanel : public QWidget {
public:
    explicit TvxPMPicColorPanel(QWidget* Aowner);

    TColor color() const { return m_color; }
    void setColor(TColor Acolor);

    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;

private:
    TColor m_color = clBlack;
};

class TvxPMPicPropertyForm : public TFormIni {
public:
    // Both track bars run from 0 to this.
    static constexpr int32_t TRACK_MAXIMUM = 100;

    // Aproject: the project the picture belongs to, whose map previews a change drops.
    TvxPMPicPropertyForm(QWidget* Aowner, TvxPMProject& Aproject);
    ~TvxPMPicPropertyForm() override;

    TButtonOwn* BOK;
    TButtonOwn* BCancel;
    TButtonOwn* Btfw;
    QGroupBox* Pt;
    QLabel* STt;
    QLabel* STt0;
    QLabel* STt100;
    QSlider* TBtransparency;
    QCheckBox* CBccinclude;
    QGroupBox* Pcol;
    QCheckBox* CBColTrs;
    QLabel* STColTrsTol;
    TvxPMPicColorPanel* PColTrs;
    QLabel* STt0tc;
    QLabel* STt100tc;
    QSlider* TBColTrsTol;

    // Shows Apicture (not owned; it must outlive the dialog) and keeps it for makeParameters.
    void setParameters(TvxPMPictureAbstract& Apicture);
    // Writes the dialog's values into the picture and drops the map previews it covers.
    void makeParameters();
    // Null when run by the dialog itself; a control when that control was used.
    void frmAktionen(QObject* Asender);

private:
    TvxPMProject& m_project;
    TvxPMPictureAbstract* m_picture = nullptr; // not owned
};

} // namespace vx
