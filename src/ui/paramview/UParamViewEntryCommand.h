#pragma once

#include "core/UDBObject.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace vx {

class TButtonOwn;
class TParamViewOwn;

// A command button a grid row carries at the right end of its value.
class TParamViewEntryCommand : public TObject {
public:
    TParamViewEntryCommand(int32_t Acommand, const std::string& Atext) : m_command(Acommand), m_text(Atext) {}
    ~TParamViewEntryCommand() override;

    int32_t command() const { return m_command; }
    const std::string& text() const { return m_text; }
    TButtonOwn* control() const;
    bool hasControl() const { return control() != nullptr; }
    // The button on Aowner, captioned with the text in the owner's font without styles.
    void makeControl(QWidget* Aowner, const std::function<void(QObject*)>& AonClick);

private:
    int32_t m_command;
    std::string m_text;
    QPointer<QWidget> m_control;
};

// The commands of a row, 1-based; the list owns them and each command its button.
class TParamViewEntryCommands : public TDBObjectBase {
public:
    explicit TParamViewEntryCommands(int32_t Aautoinc = 4) : TDBObjectBase(Aautoinc) {}

    int32_t add(std::unique_ptr<TParamViewEntryCommand> Acommand) {
        return TDBObjectBase::add(Acommand.release());
    }
    TParamViewEntryCommand* getCommand(int32_t Aind) const {
        return static_cast<TParamViewEntryCommand*>(getObject(Aind));
    }
    // True for an empty list, else when some command has its button.
    bool hasControls() const;
    TParamViewEntryCommand* searchByControl(const QObject* Acontrol) const;
    void makeControls(TParamViewOwn* Aowner, int32_t Ay, const std::function<void(QObject*)>& AonClick);
    // Places the buttons right-aligned at the end of the row at Ay, 4 pixels apart.
    void updateControls(TParamViewOwn* Aowner, int32_t Ay);

    // The commands of a documents row: open and remove when Aedit, and always show.
    static std::unique_ptr<TParamViewEntryCommands> getDocumentsCommands(bool Aedit);

private:
    using TDBObjectBase::add;
};

} // namespace vx
