#pragma once

// Publishing a set of output files as a whole. A run writes its files into a hidden folder
// of its own beside the outputs; only when they are complete do they replace the earlier
// set: the earlier outputs move aside (the definition, which names the others, first), the
// new ones move in (the definition last). A move that fails puts the earlier set back, and
// a run killed part-way is undone by the next publisher of the same set before it does
// anything else, so the folder never keeps a mixed set. Every step works on names, never
// through links: a link in place of the run's folder or of a folder in it is removed as it
// is, and an output replaces a link of its name rather than the file the link points to.

#include <functional>
#include <string>
#include <vector>

namespace vx {

// Called before each rename of a publishing, so that tests can stop a run between two of
// them. Sets the hook (null for none) and returns the previous one.
using TPublishHook = void (*)();
TPublishHook setPublishHook(TPublishHook Ahook);

class TOutputPublisher {
public:
    using TIsOutput = std::function<bool(const std::string&)>;

    // The set of the single file Afilename.
    explicit TOutputPublisher(const std::string& Afilename);
    // The set in the folder Afolder (empty for the current one, else with its trailing
    // separator) whose files AisOutput knows by name; the run's folder is ".<Aname>.staging";
    // Adefinition (a name of the set, or empty) goes aside first and comes in last.
    TOutputPublisher(std::string Afolder, const std::string& Aname, TIsOutput AisOutput,
                     std::string Adefinition);
    // Removes the run's folder, unless earlier outputs that could not go back are in it.
    ~TOutputPublisher();
    TOutputPublisher(const TOutputPublisher&) = delete;
    TOutputPublisher& operator=(const TOutputPublisher&) = delete;

    // Undoes what a killed run left, removes anything else of the run folder's name as it
    // is and makes the folder anew; false, with failed() and reason(), when that fails.
    bool prepare();
    // The run's folder with its trailing separator (empty before prepare succeeded).
    const std::string& stagingPath() const { return m_stagingPath; }
    // Moves the files of the set from the run's folder into place; false, with failed() and
    // reason(), when a move failed: the earlier set is then back in place, as far as its
    // moves work.
    bool publish();

    // The file, by the name it has or would have in the output folder, and the reason of
    // the first failure.
    const std::string& failed() const { return m_failed; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_folder;
    std::string m_staging;
    std::string m_stagingPath;
    TIsOutput m_isOutput;
    std::string m_definition;
    std::string m_failed;
    std::string m_reason;

    // Renames Afrom to Ato; otherwise false with the failure kept.
    bool move(const std::string& Afrom, const std::string& Ato);
    // The names of the set in Afolder (with its trailing separator), the definition first.
    std::vector<std::string> outputsIn(const std::string& Afolder) const;
    // Puts back the earlier outputs a publishing moved aside and takes away the new ones it
    // moved in; false, with the first failure kept, when one cannot go back (the others
    // still go).
    bool restoreEarlier();
    void fail(const std::string& Afilename, const std::string& Areason);
};

// Writes the single file Afilename through a publisher: Awrite writes the new file at the
// path it is given. Whether it was written and took the earlier file's place.
bool publishFile(const std::string& Afilename, const std::function<bool(const std::string&)>& Awrite);

} // namespace vx
