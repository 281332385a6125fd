/*
 * Lets the user add, delete and edit server connections, with a combo box to choose one and a grid
 * to edit it. The two halves meet through broadcasts: choosing an entry sends a selected message,
 * on which the parameter object fills the grid, and an edit in the grid sends an edited message,
 * on which the form refills the combo box. The connections belong to the global list, and both
 * halves hold plain pointers to them. A deleting message therefore has to go out before a
 * connection is freed.
 */
#include "forms/resources/UConnectConfigForm.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "engine/bimelements/UParameters.h"
#include "forms/resources/UConnectConfigs.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UscCombobox.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TConnectConfigParameter, TApplicationReceiverInterface)

// --- TConnectConfigParameter ---------------------------------------------------------------

TConnectConfigParameter::TConnectConfigParameter(TParamViewOwn* Apv) : m_pv(Apv) {
    m_pv->OnChangedData = [this](QObject*) { changedData(); };
    applicationReceivers().addReceiver(this);
}

TConnectConfigParameter::~TConnectConfigParameter() {
    applicationReceivers().removeReceiver(this, false);
    // The grid outlives this object, and the callback captured `this`, so leaving it set would let
    // a later edit call into a destroyed object.
    m_pv->OnChangedData = nullptr;
}

void TConnectConfigParameter::setConfig(TConnectConfigInterface* Aconfig) {
    // The old rows go first in every case, because their tagdata points at the previous
    // connection, which may be about to be deleted.
    m_pv->reset(true);
    m_config = Aconfig;
    if (Aconfig) {
        TParameters parameters(nullptr, m_pv, Aconfig);
        TBIMElementLoadParameter load;
        load.init(&parameters, m_pv->root(), nullptr, true);
        // The connection describes itself: it creates its rows, then fills in values, then applies
        // the logic between them. changedData() repeats just the middle step when the rows can
        // stay.
        Aconfig->loadParameters(load);
        Aconfig->setParameters(load);
        Aconfig->setParametersLogic(load);
    }
    m_pv->update();
}

int32_t TConnectConfigParameter::command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) {
    if (Amessageid != RECEIVER_MSG_CONNECTIONS)
        return 0;
    // Data that is no connection casts to null, which empties the grid.
    if (Acommand == RECEIVER_CMD_CONNECTION_SELECTED)
        setConfig(dynamic_cast<TConnectConfigInterface*>(Adata));
    else if (Acommand == RECEIVER_CMD_CONNECTION_DELETING && Adata && Adata == m_config)
        setConfig(nullptr);
    return 0;
}

void TConnectConfigParameter::changedData() {
    // The edited connection is taken from the selected row, not from m_config; without a row or
    // without a connection behind it there is nothing to store.
    TParamViewEntry* row = m_pv->selected();
    auto* config = row ? dynamic_cast<TConnectConfigInterface*>(row->tagdata) : nullptr;
    if (!config)
        return;
    TParameters parameters(nullptr, m_pv, config);
    TBIMElementSetParameter change;
    change.init(&parameters, row);
    config->setParameter(change);
    // The connection reports through `change` how far its edit reaches: a full rebuild, fresh
    // values in the existing rows, or neither, in which case the grid is left alone here.
    if (change.m_needLoadParameter || change.m_needLogic) {
        setConfig(config);
    } else if (change.m_needCaption || change.m_needSetParameter) {
        m_pv->hideControl();
        TBIMElementLoadParameter load;
        load.init(&parameters, m_pv->root(), nullptr, true);
        config->setParameters(load);
    }
    m_inhibitUpdate = true;
    // This object receives the message as well but does not react to edits, so the grid is not
    // rebuilt under the user's cursor.
    applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_EDITED, config);
    m_inhibitUpdate = false;
}

// --- TConnectConfigForm --------------------------------------------------------------------

TConnectConfigForm::TConnectConfigForm(QWidget* Aowner) : TApplicationFloatingForm(Aowner) {
    setObjectName("ConnectConfigForm");
    setWindowTitle(QString::fromStdString(resourceText("IDS_connectconfig_C")));
    resize(apGetDPIScaled(360), apGetDPIScaled(300));
    CBConfigs = new TscCombobox(this);
    CBConfigs->setObjectName("CBConfigs");
    buttonsconfig = new TButtonBarOwn(this);
    buttonsconfig->setObjectName("buttonsconfig");
    PVConfig = new TParamViewOwn(this);
    PVConfig->setObjectName("PVConfig");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->addWidget(CBConfigs);
    layout->addWidget(buttonsconfig);
    layout->addWidget(PVConfig, 1);
    buttonsconfig->setFixedHeight(apGetDPIScaled(26));

    setTranslation();
    loadSymbols(IL1, 1, true);
    buttonsconfig->SetImages(&IL1);
    buttonsconfig->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
        commandAdd, 27, resourceText(TEXT_CONNECT_NEW), "", "", 0, -1, 0));
    buttonsconfig->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
        commandDelete, 28, resourceText(TEXT_CONNECT_DELETE), "", "", 0, -1, 0));
    buttonsconfig->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButton(Acommand); };
    // Has to exist before the first frmSelect() below, since it receives the selection as a
    // broadcast.
    m_parameters = std::make_unique<TConnectConfigParameter>(PVConfig);
    setDark();
    connectConfigs().loadCombo(*CBConfigs);
    // Connected after the combo box is filled, so loading announces nothing; the call that follows
    // announces the initial choice once.
    QObject::connect(CBConfigs, &QComboBox::currentIndexChanged, this, [this](int) { frmSelect(); });
    frmSelect();
    // The form state belongs with the user's other settings, never into whatever folder
    // the user works in; without a settings folder nothing is kept.
    if (!application().userDataFolder.empty())
        m_inifile = application().userDataFolder + "dlgparam.xml";
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TConnectConfigForm::~TConnectConfigForm() {
    // Out of the broadcast before the grid and its parameter object go.
    disconnect();
    m_parameters.reset();
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

void TConnectConfigForm::doSetup(QWidget* Aowner) {
    TConnectConfigForm form(Aowner);
    form.exec();
}

TConnectConfigInterface* TConnectConfigForm::selectedConfig() const {
    const int index = CBConfigs->currentIndex();
    if (index < 0)
        return nullptr;
    // The item data is a bare void*, so it must have been stored from a TConnectConfigInterface
    // pointer; one to another base class could hold a different address.
    return static_cast<TConnectConfigInterface*>(CBConfigs->itemData(index).value<void*>());
}

void TConnectConfigForm::frmSelect() {
    // With nothing chosen no message goes out, and the grid keeps its state. After the last
    // connection is deleted that is harmless, as the deleting message has already emptied it.
    if (TConnectConfigInterface* config = selectedConfig())
        applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_SELECTED,
                                           config);
}

void TConnectConfigForm::reloadCombo(const TConnectConfigInterface* Aconfig) {
    // Refilling changes the current index, which would otherwise call frmSelect() and rebuild the
    // grid in the middle of an edit.
    const QSignalBlocker quiet(CBConfigs);
    connectConfigs().loadCombo(*CBConfigs);
    // A connection that is not in the list gives index -1, which leaves the combo box without a
    // choice.
    if (Aconfig)
        CBConfigs->setCurrentIndex(
            CBConfigs->findData(QVariant::fromValue(const_cast<void*>(static_cast<const void*>(Aconfig)))));
}

void TConnectConfigForm::frmButton(int32_t Acommand) {
    if (Acommand == commandAdd) {
        std::unique_ptr<TConnectConfigInterface> config = TConnectConfigs::createConnectConfig(1);
        config->setName(resourceText(TEXT_CONNECT_NEW_NAME));
        // Kept because release() hands the object to the list on the next line, while the combo
        // box still has to find it.
        TConnectConfigInterface* added = config.get();
        connectConfigs().add(config.release());
        reloadCombo(added);
        // reloadCombo() is silent, so the new choice must be announced explicitly to reach the
        // grid.
        frmSelect();
    } else if (Acommand == commandDelete) {
        // Deletes what the grid shows, as the parameter object knows it, and not what the combo
        // box points at.
        TConnectConfigInterface* shown = m_parameters->config();
        if (!shown)
            return;
        // Sent while the object still exists, so that receivers holding its pointer can let go of
        // it; the grid empties itself on this message.
        applicationReceivers().sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_DELETING, shown);
        connectConfigs().deleteObject(shown);
        reloadCombo(nullptr);
        frmSelect();
    }
}

int32_t TConnectConfigForm::command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) {
    // The edit may have changed the name in the combo box. The edited connection stays selected,
    // and because the refill is silent the open editor is not disturbed.
    if (Amessageid == RECEIVER_MSG_CONNECTIONS && Acommand == RECEIVER_CMD_CONNECTION_EDITED && Adata)
        reloadCombo(dynamic_cast<TConnectConfigInterface*>(Adata));
    return 0;
}

} // namespace vx
