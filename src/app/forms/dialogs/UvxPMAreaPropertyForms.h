#pragma once

// The property dialogs of areas: the rectangle dialog (name, corners and the override
// settings) works on a private copy and writes it back only in makeParameters, so Cancel
// discards everything; the outline dialog works on the area itself, so what a sub-dialog
// changed is in the area at once, and from then on the dialog cannot be cancelled.

#include "core/UUtils2d.h"
#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TvxPMAreaAbstract;
class TvxPMAreaRectangle;
class TvxPMProject;
class TvxPMSectors;

// The override block both dialogs show: partial sectors, own geometry mode, own cell size,
// texture size and sector combination, the last three edited in sub-dialogs on area().
class TvxPMAreaPropertyBlockForm : public TFormIni {
public:
    QGroupBox* P2;
    QCheckBox* CBRPPartial;
    QCheckBox* CBPGeo;
    QComboBox* CBPGeoMode;
    QCheckBox* CBPCells;
    TButtonOwn* BRPCells;
    QCheckBox* CBPTexs;
    TButtonOwn* BRPTexs;
    QCheckBox* CBPComb;
    TButtonOwn* BRPComb;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    bool changed() const { return m_changed; }

protected:
    // Akeys is the dialog's text-key prefix ("IDS_FvxPMRP_"); Aproject the project the area
    // belongs to, null for none.
    TvxPMAreaPropertyBlockForm(QWidget* Aowner, const char* Aname, const std::string& Akeys,
                               TvxPMProject* Aproject);

    TvxPMProject* m_project;

    // Set when a sub-dialog was confirmed.
    bool m_changed = false;
    // While above 0 the event handler does nothing.
    int32_t m_inhibitupdate = 0;

    // The area the sub-dialogs change.
    virtual TvxPMAreaAbstract& area() const = 0;
    // Shows the settings of Aarea; the caller holds its read lock.
    void showSettings(const TvxPMAreaAbstract& Aarea);
    // Stores the settings into Aarea; the caller holds its write lock.
    void storeSettings(TvxPMAreaAbstract& Aarea) const;
    // The sub-dialogs and the enabling; the rest of the event handler is the dialog's own.
    void blockActions(QObject* Asender);
    // Lays out the block and then OK and Cancel below Aabove.
    void finishLayout(QWidget* Aabove, const std::string& Akeys);

private:
    std::string m_keys;

    // The sectors whose default sizes the sub-dialogs name; null without a project.
    TvxPMSectors* sectors() const;
};

class TvxPMRectanglePropertyForm : public TvxPMAreaPropertyBlockForm {
public:
    TvxPMRectanglePropertyForm(QWidget* Aowner, TvxPMProject* Aproject);
    ~TvxPMRectanglePropertyForm() override;

    QGroupBox* P1;
    QLabel* STRPmin;
    QLabel* STRPmax;
    QLineEdit* SRPminx;
    QLineEdit* SRPminy;
    QLineEdit* SRPmaxx;
    QLineEdit* SRPmaxy;
    TButtonOwn* BRPPoints;
    TButtonOwn* BRPPics;
    QLabel* STRPName;
    QLineEdit* SRPName;

    const TvxPMAreaRectangle& copy() const { return *m_area; }
    void setParameters(TvxPMAreaRectangle& Aarea);
    // Swapped corners are put right.
    void makeParameters(TvxPMAreaRectangle& Aarea);
    void frmAktionen(QObject* Asender);

protected:
    TvxPMAreaAbstract& area() const override;

private:
    std::unique_ptr<TvxPMAreaRectangle> m_area;

    void showCorners(const TFloat2d& Agmin, const TFloat2d& Agmax);
};

class TvxPMOutlinePropertyForm : public TvxPMAreaPropertyBlockForm {
public:
    TvxPMOutlinePropertyForm(QWidget* Aowner, TvxPMProject* Aproject);
    ~TvxPMOutlinePropertyForm() override;

    // Aarea is not owned and must outlive the dialog's use.
    void setParameters(TvxPMAreaAbstract& Aarea);
    void makeParameters();
    void frmActions(QObject* Asender);

protected:
    TvxPMAreaAbstract& area() const override { return *m_area; }
    // Neither Escape nor closing cancels once the area was changed.
    void keyPressEvent(QKeyEvent* Aevent) override;
    void closeEvent(QCloseEvent* Aevent) override;

private:
    TvxPMAreaAbstract* m_area = nullptr;
};

} // namespace vx
