#pragma once

// A batch: an ordered list of steps over project files (generate the terrain, generate one
// kind of content into a file, set the sectors' zero point, save and close), stored in a
// ".vxbatch" file and run one step after the other. A step for another project file loads
// that file first, so one batch can work through several projects overnight.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UTrustee.h"
#include "core/UUtils3d.h"
#include "platform/Guid.h"

namespace vx {

class TStringResourceInterface;
class TXMLTag;
class TvxPMProject;

inline constexpr const char* BATCH_FILE_EXTENSION = ".vxbatch";
// The registry value under which a run stores the folder of the project it works on.
inline constexpr const char* BATCH_WORK_DIRECTORY_VALUE = "projectBuilder";
// What a generate step writes.
inline constexpr int32_t BATCH_CONTENT_NONE = 0;
inline constexpr int32_t BATCH_CONTENT_TREES = 1;
inline constexpr int32_t BATCH_CONTENT_BUILDINGS = 2;
inline constexpr int32_t BATCH_CONTENT_ENVIRONMENTS = 3;

// The list side of a batch, as its steps see it.
class TvxPMBatchCommandsInterface : public TTrustee {
    VX_CLASS(TvxPMBatchCommandsInterface)
public:
    TStringResourceInterface* getStrres() const { return m_strRes; }
    // The progress of a step's generation run; the status line shows it already.
    void updateStatus(int32_t, int32_t) {}

protected:
    TStringResourceInterface* m_strRes = nullptr;
};

// One step of a batch. Setters mark the step changed whether or not the value differs;
// load and save leave it unchanged.
class TvxPMBatchCommandInterface : public TTrustee {
    VX_CLASS(TvxPMBatchCommandInterface)
public:
    explicit TvxPMBatchCommandInterface(TvxPMBatchCommandsInterface* Aowner = nullptr,
                                        const std::string& Aname = std::string());

    TvxPMBatchCommandsInterface* getOwner() const { return m_owner; }
    const TGUID& getId() const { return m_id; }
    bool getChanged() const { return m_changed; }
    bool getActive() const { return m_active; }
    const std::string& getName() const { return m_name; }
    const std::string& getVxpm() const { return m_vxpm; }
    void setActive(bool Avalue);
    void setName(const std::string& Avalue);
    void setVxpm(const std::string& Avalue);

    // Takes over the source's flag, name and project file (and, between steps of one kind,
    // the kind's own values).
    virtual void assign(const TvxPMBatchCommandInterface& Asource);
    // A new step of the same kind and owner, without a name, holding the same values.
    virtual std::unique_ptr<TvxPMBatchCommandInterface> clone() const = 0;
    // The step can run: its project file is set (and the kind's own values allow it).
    virtual bool isValid() const;
    // The text the step shows in a list.
    virtual std::string getInfo() const;
    // Why the step is not valid; empty when it is.
    virtual std::string getValidateMessage() const;
    // Acts on Aproject; true when the step did what it should, false (with the reason in the
    // process log) when not.
    virtual bool execute(TvxPMProject& Aproject) = 0;
    // The "command" element. A missing or unreadable id gives the step a new one, so that
    // no two steps of a list share the nil id.
    virtual void load(const TXMLTag& Axmltag);
    virtual void save(TXMLTag& Axmltag);
    // The element as save writes it, leaving the changed flag alone.
    virtual void write(TXMLTag& Axmltag) const;
    // Marks the step as it was loaded or saved.
    void setUnchanged() { m_changed = false; }

protected:
    TvxPMBatchCommandsInterface* m_owner;
    TGUID m_id;
    bool m_changed = false;
    bool m_active = true;
    std::string m_name;
    std::string m_vxpm;

    // A new step of the class of this one, with the same owner, taking over its values.
    template <class T>
    std::unique_ptr<TvxPMBatchCommandInterface> cloneAs() const {
        auto copy = std::make_unique<T>(m_owner);
        TWriteGuard guard(*copy);
        copy->assign(*this);
        return copy;
    }

private:
    friend class TvxPMBatchCommands;
    void setOwner(TvxPMBatchCommandsInterface* Aowner) { m_owner = Aowner; }
};

// Computes the project's sectors and generates the viewer's data set.
class TvxPMBatchCommandGenerateDGM : public TvxPMBatchCommandInterface {
    VX_CLASS(TvxPMBatchCommandGenerateDGM)
public:
    using TvxPMBatchCommandInterface::TvxPMBatchCommandInterface;
    std::unique_ptr<TvxPMBatchCommandInterface> clone() const override;
    std::string getInfo() const override;
    bool execute(TvxPMProject& Aproject) override;
};

// Generates the project's trees, buildings or land use into a file.
class TvxPMBatchCommandGenerate : public TvxPMBatchCommandInterface {
    VX_CLASS(TvxPMBatchCommandGenerate)
public:
    using TvxPMBatchCommandInterface::TvxPMBatchCommandInterface;
    int32_t getContent() const { return m_content; }
    const std::string& getTarget() const { return m_target; }
    void setContent(int32_t Avalue);
    void setTarget(const std::string& Avalue);

    void assign(const TvxPMBatchCommandInterface& Asource) override;
    std::unique_ptr<TvxPMBatchCommandInterface> clone() const override;
    bool isValid() const override;
    std::string getInfo() const override;
    std::string getValidateMessage() const override;
    // A content whose kind is not part of this program fails, logged.
    bool execute(TvxPMProject& Aproject) override;
    void load(const TXMLTag& Axmltag) override;
    void write(TXMLTag& Axmltag) const override;

private:
    int32_t m_content = BATCH_CONTENT_NONE;
    std::string m_target;
};

// Sets the zero point of the project's sectors.
class TvxPMBatchCommandZero : public TvxPMBatchCommandInterface {
    VX_CLASS(TvxPMBatchCommandZero)
public:
    using TvxPMBatchCommandInterface::TvxPMBatchCommandInterface;
    const TFloat3d& getZero() const { return m_zero; }
    void setZero(const TFloat3d& Avalue);

    void assign(const TvxPMBatchCommandInterface& Asource) override;
    std::unique_ptr<TvxPMBatchCommandInterface> clone() const override;
    std::string getInfo() const override;
    bool execute(TvxPMProject& Aproject) override;
    void load(const TXMLTag& Axmltag) override;
    void write(TXMLTag& Axmltag) const override;

private:
    TFloat3d m_zero{};
};

// Saves the project when asked to, then empties it.
class TvxPMBatchCommandClose : public TvxPMBatchCommandInterface {
    VX_CLASS(TvxPMBatchCommandClose)
public:
    using TvxPMBatchCommandInterface::TvxPMBatchCommandInterface;
    bool getFsave() const { return m_save; }
    void setFsave(bool Avalue);

    void assign(const TvxPMBatchCommandInterface& Asource) override;
    std::unique_ptr<TvxPMBatchCommandInterface> clone() const override;
    std::string getInfo() const override;
    // False when the save failed; the project is emptied all the same.
    bool execute(TvxPMProject& Aproject) override;
    void load(const TXMLTag& Axmltag) override;
    void write(TXMLTag& Axmltag) const override;

private:
    bool m_save = false;
};

// The steps of a batch in run order; the list owns them.
class TvxPMBatchCommands : public TvxPMBatchCommandsInterface {
    VX_CLASS(TvxPMBatchCommands)
public:
    TvxPMBatchCommands();
    ~TvxPMBatchCommands() override;

    // A new step of the kind named Aclassname with this list as owner; null when the name
    // names no kind of step.
    std::unique_ptr<TvxPMBatchCommandInterface> createCommand(const std::string& Aclassname);

    // Frees every step; the list is unchanged.
    void reset();
    // A step was added since the list was loaded or saved, or a step is changed.
    bool getChanged() const;
    int32_t getCommandsCount() const { return m_commands.maxind(); }
    // The step at the 1-based index.
    TvxPMBatchCommandInterface* getCommand(int32_t Aind) const;
    // Appends the step, which the list then owns, and marks the list changed.
    void addCommand(std::unique_ptr<TvxPMBatchCommandInterface> Acommand);
    // Removes and frees the step; the list is changed.
    void deleteCommand(TvxPMBatchCommandInterface* Acommand);
    // The step with that id, or null.
    TvxPMBatchCommandInterface* search(const TGUID& Aid) const;
    // The 1-based index of the step, 0 when it is not in the list.
    int32_t getIndex(const TvxPMBatchCommandInterface* Acommand) const;
    // Swap the step with the one before or after it and mark the list changed; nothing
    // for the first (moveUp) or last (moveDown) step.
    void moveUp(TvxPMBatchCommandInterface* Acommand);
    void moveDown(TvxPMBatchCommandInterface* Acommand);

    // Runs the active and valid steps in order on Aproject, which loads each step's project
    // file; the caller holds the list's read lock. A step whose project cannot be loaded is
    // not executed. True when every step that should run did run and succeed; failures are
    // in the process log with their step.
    bool run(TvxPMProject& Aproject);

    // Appends the steps of the "batch" element; steps of unknown kinds are logged and
    // skipped. The list is unchanged afterwards. False when there were steps and none of
    // them could be read.
    bool load(const TXMLTag& Axmltag);
    // The steps as "command" children of Axmltag; the list and its steps are then unchanged.
    void save(TXMLTag& Axmltag);
    // Appends the steps of the batch file. False, logged with the file, when the file cannot
    // be read, is damaged or cut short (then nothing is appended), or holds no batch.
    bool load(const std::string& Afilename);
    // Replaces the batch file in one step. Only once it is written are the list and its steps
    // unchanged; false, logged, when it could not be, and the old file stays as it was.
    bool save(const std::string& Afilename);

private:
    TDBObjectBase m_commands{64};
    bool m_changed = false;

    // The "command" children without touching the changed flags.
    void write(TXMLTag& Axmltag) const;
    void setUnchanged();
};

} // namespace vx
