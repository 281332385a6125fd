#pragma once

#include "ui/UForm.h"
#include "ui/UFormIni.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"

#include <functional>
#include <string>
#include <vector>

class QLineEdit;

namespace vx {

class TButtonBarOwn;

enum TFileNameControlTyp { fncTypFile = 0, fncTypFileShow = 1, fncTypFileFiles = 2, fncTypFilePath = 3 };

// The input of forms that need one or more file names or a folder: a line edit beside a
// browse button (and, for fncTypFileShow, a button opening the file in the editor), with an
// optional caption above. Names set or typed by hand are corrected to an extension the filter
// allows; a typed one once the user leaves the field or presses Enter.
class TFileNameControl : public TPanelOwn, public TTranslatableInterface, public TFormStateValueInterface {
public:
    explicit TFileNameControl(QWidget* Aowner);
    ~TFileNameControl() override;

    std::function<void(QObject*)> OnChoice;
    std::function<void(QObject*)> OnShow;
    std::function<void(QObject*)> OnChange;
    // Encoding the editor reads the shown file in, and whether it shows it read-only.
    int32_t decoding = 3;
    bool showreadonly = true;
    bool changeFileExtander = true;
    std::string Caption;

    TFileNameControlTyp typ() const { return m_type; }
    void Settyp(TFileNameControlTyp Avalue);
    const std::string& FileFilterStr() const { return m_fileFilterStr; }
    void SetFileFilterStr(const std::string& Avalue);
    void SetEnabled(bool Avalue);

    // The first name, relative to the current folder where possible.
    std::string FileName() const { return getName(0); }
    std::string PathName() const { return getName(0); }
    virtual void SetFileName(const std::string& Avalue);
    // The Aindex-th name: the edit text split at ";" outside quotes, trimmed, without its
    // quotes, relative to the current folder where possible; empty when missing.
    virtual std::string getName(int32_t Aindex) const;
    // The edit text as it stands.
    std::string getFileNames() const;
    // Every non-empty name of the edit text.
    std::vector<std::string> getFileNamesList() const;
    void checkFileExtension();
    void fileshow();
    // Runs the button of Acommand: 1 browse, 2 show.
    void buttonClick(int32_t Acommand);

    QLineEdit* efile() const { return m_efile; }
    TButtonBarOwn* buttons() const { return m_buttons; }

    // The caption (when there is one) above a row of the edit and its buttons: a layout gives
    // the control that height, or it would show nothing to type in or click.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void translateTexts() override;
    std::string iniAttribute() const override { return "filename"; }
    std::string getIniValue() const override { return getFileNames(); }
    void setIniValue(const std::string& Avalue) override { SetFileName(Avalue); }

protected:
    void Paint() override;
    void changeEvent(QEvent* Aevent) override;

private:
    TFileNameControlTyp m_type = fncTypFileShow;
    std::string m_fileFilterStr;
    TImageList m_images;
    TButtonBarOwn* m_buttons = nullptr;
    QLineEdit* m_efile = nullptr;

    void editChanged();
    // The height of the caption above the row; 0 without a caption.
    int32_t captionHeight() const;
    std::vector<std::string> fields() const;
};

} // namespace vx
