#pragma once

#include <cstdint>
#include <memory>

#include "forms/resources/UApplicationFloatingForm.h"
#include "resources/UApplicationReceivers.h"
#include "ui/UPalette.h"

namespace vx {

class TButtonBarOwn;
class TConnectConfigInterface;
class TParamViewOwn;
class TscCombobox;

// Shows one connection in a property grid and tells the other windows when the user
// edited it.
class TConnectConfigParameter : public TApplicationReceiverInterface {
    VX_CLASS(TConnectConfigParameter)
public:
    TParamViewOwn* m_pv;                         // not owned
    TConnectConfigInterface* m_config = nullptr; // not owned
    bool m_inhibitUpdate = false;

    explicit TConnectConfigParameter(TParamViewOwn* Apv);
    ~TConnectConfigParameter() override;
    TConnectConfigParameter(const TConnectConfigParameter&) = delete;
    TConnectConfigParameter& operator=(const TConnectConfigParameter&) = delete;

    TConnectConfigInterface* config() const { return m_config; }
    // Empties the grid and fills it with Aconfig's rows; null leaves it empty.
    void setConfig(TConnectConfigInterface* Aconfig);
    int32_t command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) override;

private:
    void changedData();
};

// The dialog that adds, deletes and edits the program's server connections.
class TConnectConfigForm : public TApplicationFloatingForm {
public:
    // Commands of the button bar.
    static constexpr int32_t commandAdd = 1;
    static constexpr int32_t commandDelete = 2;

    TscCombobox* CBConfigs;
    TButtonBarOwn* buttonsconfig;
    TParamViewOwn* PVConfig;
    TImageList IL1;

    explicit TConnectConfigForm(QWidget* Aowner);
    ~TConnectConfigForm() override;

    // Shows the dialog modally and releases it.
    static void doSetup(QWidget* Aowner);

    TConnectConfigParameter* parameters() const { return m_parameters.get(); }
    void frmSelect();
    void frmButton(int32_t Acommand);
    int32_t command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) override;

private:
    std::unique_ptr<TConnectConfigParameter> m_parameters;

    // The connection chosen in the combo box, null when none.
    TConnectConfigInterface* selectedConfig() const;
    // Refills the combo box without announcing a selection and selects Aconfig (the first
    // connection when null).
    void reloadCombo(const TConnectConfigInterface* Aconfig);
};

} // namespace vx
