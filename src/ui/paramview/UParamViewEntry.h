#pragma once

#include "core/UDBAbstract.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "geodesy/stationing/UStation.h"
#include "platform/Guid.h"
#include "ui/canvas/UCanvas.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TDBSortUpperStringObjectMap;
class TObjectID;
class TPanelRegion;
class TParamViewEntryCommand;
class TParamViewEntryCommands;
class TParamViewOwn;
class TParamViewTable;
class TDBObjectBase;
class TDBInt;
class TDBGuid;

// Engine object ids offered by a choice row, owned by the list.
class TDBObjectIDs : public TDBAbstract {
public:
    explicit TDBObjectIDs(int32_t Aautoinc = 16);
    ~TDBObjectIDs() override;
    int32_t add(std::unique_ptr<TObjectID> Aid);
    const TObjectID* getId(int32_t Aind) const { return *static_cast<TObjectID* const*>(getItem(Aind)); }
    void resetItem(void* Aitem) override;
};

// The value kinds of a grid row.
inline constexpr int32_t pveGroup = 0;
inline constexpr int32_t pveText = 1;
inline constexpr int32_t pveFileFolder = 2;
inline constexpr int32_t pveFileName = 3;
inline constexpr int32_t pveFloat = 4;
inline constexpr int32_t pveStation = 5;
inline constexpr int32_t pveComplexStation = 6;
inline constexpr int32_t pveComplexStationRange = 7;
inline constexpr int32_t pveFunds = 8;
inline constexpr int32_t pveDateTime = 9;
inline constexpr int32_t pveDateTimeRange = 11;
inline constexpr int32_t pveInt = 12;
inline constexpr int32_t pveChoice = 13;
inline constexpr int32_t pveBool = 14;
inline constexpr int32_t pveColor = 15;
inline constexpr int32_t pveFloat2d = 16;
inline constexpr int32_t pveFloat3d = 17;
inline constexpr int32_t pveExtend = 18;
inline constexpr int32_t pveTable = 19;
inline constexpr int32_t pveScript = 20;
inline constexpr int32_t pveGuid = 21;

// The euro sign, the currency of new funds values.
inline constexpr const char* euroSign = "\xE2\x82\xAC";

// The editor the grid opens in place on a selected row.
enum class TParamViewEditor {
    // None: the row changes by clicks on its value (a check box, a colour) or not at all.
    none,
    // A line of text, which the row reads back with setAsText.
    line,
    // A button that opens the row's own chooser or editor.
    button,
    // A drop-down list of the row's choices.
    choice,
};

// Search modes of TParamViewEntry::search.
inline constexpr int32_t pveSearchEntry = 1;
inline constexpr int32_t pveSearchId = 2;
inline constexpr int32_t pveSearchTag = 3;
inline constexpr int32_t pveSearchTagId = 4;
inline constexpr int32_t pveSearchTagData = 5;
inline constexpr int32_t pveSearchText = 6;
inline constexpr int32_t pveSearchContains = 7;

// What a search compares: each mode reads its own member.
struct TParamViewSearchData {
    const void* entry = nullptr;
    int32_t number = 0;
    TGUID id{};
    std::string text;
};

// The typed value of a row. Which members are in use depends on the kind; a member that
// a kind does not use keeps its initial value.
struct TParamViewEntryData {
    TParamViewEntryData() = default;
    ~TParamViewEntryData();
    TParamViewEntryData(const TParamViewEntryData&) = delete;
    TParamViewEntryData& operator=(const TParamViewEntryData&) = delete;

    int32_t m_type = -1;
    // Caller data, freed with the value when owned.
    TObject* m_data = nullptr;
    bool m_owndata = false;

    // Text, folder, file name, extension text or script.
    std::string m_text;
    // File-type filter of a file name, or extension data.
    std::string m_text2;
    // Number, station number, amount or date-time.
    double m_float = 0.0;
    int32_t m_digits = 5;
    TStation m_station;
    TStationRange m_stationRange;
    std::string m_currency;
    // Point, or date-time range (from, to).
    TFloat2d m_float2d{};
    TFloat3d m_float3d{};
    // Dates shown day first.
    bool m_reverse = true;
    // Integer, colour, chosen display index or script editor.
    int32_t m_int = 0;
    bool m_bool = false;
    std::string m_choiceTexts;
    char m_choiceSeparator = ';';
    // A list parallel to the choices in their given order: objects, tokens, GUIDs or
    // object ids.
    TDBAbstract* m_choiceObjects = nullptr;
    bool m_choiceOwnObjects = false;
    int32_t m_choiceType = 0;
    bool m_choiceExtend = false;
    // Sorted choices: display text to given position (the tag).
    std::unique_ptr<TDBSortUpperStringObjectMap> m_choiceSort;
    // The table of a table row: one use held while the row shows it.
    TParamViewTable* m_table = nullptr;
    TGUID m_guid{};

    void setData(TObject* Adata, bool AownData);
    // Releases the current kind's members and gives Atype its initial value.
    void reset(int32_t Atype);
    void done() { reset(-1); }
};

class TParamViewEntry : public TObject {
public:
    TParamViewEntry(int32_t Aid, int32_t Atyp, const std::string& Atext, int32_t Atag, TObject* Atagdata);
    TParamViewEntry(int32_t Aid, int32_t Atyp, const std::string& Atext, TObject* Atagdata)
        : TParamViewEntry(Aid, Atyp, Atext, 0, Atagdata) {}
    TParamViewEntry(int32_t Aid, int32_t Atyp, const std::string& Atext, const TGUID& Atagid, int32_t Atag,
                    TObject* Atagdata);
    TParamViewEntry(int32_t Aid, int32_t Atyp, const std::string& Atext, const TGUID& Atagid,
                    TObject* Atagdata)
        : TParamViewEntry(Aid, Atyp, Atext, Atagid, 0, Atagdata) {}
    ~TParamViewEntry() override;
    TParamViewEntry(const TParamViewEntry&) = delete;
    TParamViewEntry& operator=(const TParamViewEntry&) = delete;

    // A choice row; the choice texts are joined by Aseparator.
    static std::unique_ptr<TParamViewEntry> createchoice(int32_t Aid, const std::string& Atext,
                                                         const std::string& Atextchoice, int32_t Atag,
                                                         TObject* Atagdata, bool Asorted,
                                                         char Aseparator = ';');
    // With a list parallel to the choices (objects, tokens, GUIDs or object ids).
    static std::unique_ptr<TParamViewEntry> createchoice(int32_t Aid, const std::string& Atext,
                                                         const std::string& Atextchoice,
                                                         TDBAbstract* Aobjects, bool AownObjects,
                                                         TObject* Atagdata, bool Asorted, int32_t AchoiceType,
                                                         char Aseparator = ';');

    TParamViewEntry* owner() const { return m_owner; }
    int32_t id = 0;
    std::string text;
    int32_t tag = 0;
    TObject* tagdata = nullptr;
    TGUID tagid{};
    std::string hint;
    TFontStyles textstyle = 0;
    TFontStyles paramstyle = 0;
    // Value text colour; 0 the grid's.
    TColor paramcolor = 0;
    // Every keystroke in the inline editor is written back at once.
    bool fullupdate = true;
    bool expanded = false;
    // Not shown; the children are shown one level higher.
    bool hide = false;
    bool enable = true;
    bool selected = false;
    // A password: shown masked, edited without echo and left out of clipboard copies.
    bool secret = false;
    // A file name row that names a file to write: its chooser asks for a new name (and
    // whether to replace a file of that name) instead of for an existing file.
    bool savesFile = false;
    // The values a number, station, amount, point or integer row takes; setAsText refuses
    // others as it refuses letters. By default what single precision holds, since typed
    // numbers end up in single-precision coordinates.
    double minimum = -std::numeric_limits<float>::max();
    double maximum = std::numeric_limits<float>::max();
    int32_t typ() const { return m_data.m_type; }
    TParamViewEntryData& data() { return m_data; }

    void define(int32_t Aid, TObject* Atagdata);
    void defineData(int32_t Atyp) { m_data.reset(Atyp); }
    void setData(TObject* Adata, bool AownData) { m_data.setData(Adata, AownData); }
    TObject* getData() const { return m_data.m_data; }
    // Clears the value, the children and the commands.
    void reset();

    // --- values; each setter stores only a changed value and answers whether it did ---
    bool setChoices(const std::string& Atexts, TDBAbstract* Aobjects, bool AownObjects, bool Aextend,
                    bool Asorted, int32_t AchoiceType, char Aseparator);
    const std::string& getChoices() const { return m_data.m_choiceTexts; }
    char getChoicesSeparator() const { return m_data.m_choiceSeparator; }
    bool getChoiceExtend() const { return m_data.m_choiceExtend; }
    int32_t getChoiceType() const { return m_data.m_choiceType; }
    // The choice texts in display order.
    std::vector<std::string> getChoiceList() const;

    bool setDataText(const std::string& Atext);
    bool setDataFilefolder(const std::string& Afolder);
    bool setDataFilename(const std::string& Afilename);
    bool setDataFileExtander(const std::string& Aextander);
    bool setDataFilename(const std::string& Afilename, const std::string& Aextander);
    bool setDataFloat(double Afloat, int32_t Adigits);
    bool setDataStation(double Astation, int32_t Adigits);
    bool setDataComplexStation(const TStation& Astation);
    bool setDataComplexStationRange(const TStationRange& AstationRange);
    bool setDataFunds(double Afunds, const std::string& Acurrency);
    bool setDataDateTime(double Atime, bool Areverse);
    bool setDataDateTime(const std::string& Atime);
    bool setDataDateTimeRange(const TFloat2d& Atime, bool Areverse);
    bool setDataDateTimeRange(const std::string& Atime);
    bool setDataInt(int32_t Aint);
    bool setDataChoice(int32_t Achoice, bool AoriginalOrder);
    bool setDataChoiceText(const std::string& AchoiceText);
    bool setDataChoiceText(double Avalue, bool Aascending);
    bool setDataChoiceObject(const TObject* AchoiceObject);
    bool setDataChoiceToken(int32_t Atoken);
    bool setDataChoiceGuid(const TGUID& Aguid);
    bool setDataChoiceObjectId(const TObjectID* AobjectId);
    bool setDataBool(bool Abool);
    bool setDataColor(TColor Acolor);
    bool setDataFloat2d(const TFloat2d& Afloat2d, int32_t Adigits);
    bool setDataFloat3d(const TFloat3d& Afloat3d, int32_t Adigits);
    bool setDataExtendText(const std::string& Atext);
    bool setDataExtendData(const std::string& Adata);
    // The row takes one use of Atable and releases the use of the table it held.
    bool setDataTable(TParamViewTable* Atable);
    bool setDataScript(const std::string& Ascript, int32_t AscriptEditor);
    bool setDataGuid(const TGUID& Aguid);

    const std::string& getDataText() const { return m_data.m_text; }
    const std::string& getDataScript() const { return m_data.m_text; }
    int32_t getDataScriptEditor() const { return m_data.m_int; }
    const std::string& getDataFilefolder() const { return m_data.m_text; }
    const std::string& getDataFilename() const { return m_data.m_text; }
    const std::string& getDataFileExtander() const { return m_data.m_text2; }
    double getDataFloat() const { return m_data.m_float; }
    int32_t getDataDigits() const;
    double getDataStation() const { return m_data.m_float; }
    const TStation& getDataComplexStation() const { return m_data.m_station; }
    const TStationRange& getDataComplexStationRange() const { return m_data.m_stationRange; }
    double getDataFunds() const { return m_data.m_float; }
    const std::string& getDataCurrency() const { return m_data.m_currency; }
    double getDataDateTime() const { return m_data.m_float; }
    bool getDataDateTimeReverse() const { return m_data.m_reverse; }
    const TFloat2d& getDataDateTimeRange() const { return m_data.m_float2d; }
    bool getDataDateTimeRangeReverse() const { return m_data.m_reverse; }
    int32_t getDataInt() const { return m_data.m_int; }
    int32_t getDataChoice(bool AoriginalOrder) const;
    std::string getDataChoiceText() const;
    // The element of the parallel list for the chosen text; none while nothing is chosen.
    TObject* getDataChoiceObject() const;
    int32_t getDataChoiceToken() const;
    TGUID getDataChoiceGuid() const;
    // The chosen object id (not owned), null when none is chosen.
    const TObjectID* getDataChoiceObjectId() const;
    bool hasDataChoiceObjects() const { return m_data.m_choiceObjects != nullptr; }
    TDBAbstract* getDataChoiceObjects() const { return m_data.m_choiceObjects; }
    TDBObjectBase* getDataChoiceObjectsAsObjects() const;
    TDBInt* getDataChoiceObjectsAsInt() const;
    TDBGuid* getDataChoiceObjectsAsGuid() const;
    TDBObjectIDs* getDataChoiceObjectsAsIds() const;
    bool getDataBool() const { return m_data.m_bool; }
    TColor getDataColor() const { return m_data.m_int; }
    const TFloat2d& getDataFloat2d() const { return m_data.m_float2d; }
    const TFloat3d& getDataFloat3d() const { return m_data.m_float3d; }
    const std::string& getDataExtendText() const { return m_data.m_text; }
    const std::string& getDataExtendData() const { return m_data.m_text2; }
    bool hasDataTable() const { return m_data.m_table != nullptr; }
    TParamViewTable* getDataTable() const { return m_data.m_table; }
    const TGUID& getDataGuid() const { return m_data.m_guid; }

    // --- text forms ---
    std::string ValueAsText() const;
    // The value as the grid shows it: a secret's is masked.
    std::string shownValue() const;
    // With AparamText the caption, "=" and the value (not for groups).
    std::string AsText(bool AparamText) const;
    // A group: its children's texts joined by CR LF; another row: AsText, empty when hidden
    // or secret.
    std::string AsTextGroup(bool AparamText) const;
    // Reads the value from a text; false (value unchanged) when the text does not read, gives
    // a number outside the row's range or gives the same value.
    bool setAsText(const std::string& Atext);
    // The editor the grid opens on the row; a line editor starts from AeditText, which
    // setAsText reads back to the same value.
    TParamViewEditor getEditor(std::string& AeditText) const;

    // --- tree (indices from 0) ---
    int32_t childcount() const { return static_cast<int32_t>(m_childs.size()); }
    TParamViewEntry* child(int32_t Aind) const { return m_childs.at(static_cast<size_t>(Aind)).get(); }
    bool hasChildren() const { return !m_childs.empty(); }
    bool hasVisibleChildren() const;
    TParamViewEntry* addChild(std::unique_ptr<TParamViewEntry> Achild);
    TParamViewEntry* insertChild(int32_t Aind, std::unique_ptr<TParamViewEntry> Achild);
    void setChild(int32_t Aind, std::unique_ptr<TParamViewEntry> Achild);
    void deleteChilds();
    // Removes the child; without Afree it is handed back.
    std::unique_ptr<TParamViewEntry> deleteChild(int32_t Aind, bool Afree);
    std::unique_ptr<TParamViewEntry> deleteChild(TParamViewEntry* Aentry, bool Afree);
    int32_t getChildIndex(const TParamViewEntry* Aentry) const;
    int32_t getOwnerIndex() const;
    void swap(int32_t Ainda, int32_t Aindb);
    // The nearest group among the row and its ancestors, else the topmost ancestor.
    TParamViewEntry* getFolder();
    // Set on the row and all its descendants.
    void setExpand(bool Aexpanded);
    void setEnable(bool Aenable);
    void setHide(bool Ahide);
    // Whether Aentry is this row or lies below it.
    bool isSelfOrAncestorOf(const TParamViewEntry* Aentry) const;

    // --- colours ---
    void setTextColor(TColor Acolor) { m_textcolor = Acolor; }
    void setBackColor(TColor Acolor) { m_backcolor = Acolor; }
    void setNotAssigned();
    void setAssigned();
    TColor getTextColor(bool Adark, TColor Adefault) const;
    TColor getTextColor(bool Adark) const;
    TColor getBackColor(bool Adark) const;

    // Folder rows along the path Apath ("\" between parts) below this row, made when
    // missing; the row reached.
    TParamViewEntry* makePathEntry(int32_t Aid, const std::string& Apath, TObject* Areference);
    // The same for all parts of Aname but the last; Aname becomes the last part.
    TParamViewEntry* makePathNameEntry(int32_t Aid, std::string& Aname, TObject* Areference);

    // --- search ---
    bool matches(const TParamViewSearchData& Adata, int32_t Amode) const;
    TParamViewEntry* search(const TParamViewSearchData& Adata, int32_t Amode, bool Arecursive) const;
    TParamViewEntry* search(const TParamViewSearchData& Adata1, const TParamViewSearchData& Adata2,
                            int32_t Amode1, int32_t Amode2, bool Arecursive) const;
    TParamViewEntry* search(int32_t Aid, bool Arecursive) const;
    TParamViewEntry* search(const TGUID& Atagid, bool Arecursive) const;
    TParamViewEntry* searchIdTag(int32_t Aid, int32_t Atag, bool Arecursive) const;
    // Find next: below Aselected, then after it, then from the start (wrapping round).
    TParamViewEntry* search(const std::string& Atext, TParamViewEntry* Aselected);
    TParamViewEntryCommand* searchCommand(const QObject* Acontrol, TParamViewEntry*& Aentry) const;
    bool hasCommands() const;
    TParamViewEntryCommands* commands() const { return m_commands.get(); }
    void setCommands(std::unique_ptr<TParamViewEntryCommands> Acommands);

    // --- selection ---
    bool hasMultiselect() const;
    void setDeselect();
    void setCleanSelection();
    void expandSelection();

    // --- layout for the grid ---
    int32_t getSplitRight(TCanvas& Acanvas, int32_t Aleft) const;
    int32_t getHeight(TCanvas& Acanvas, int32_t Adefault) const;
    void applyTextRect(TCanvas& Acanvas, TRect& Arect) const;
    bool setActiveRegion(int32_t Ax, int32_t Ay);
    TPanelRegion* getActiveRegion() const;
    void draw(TParamViewOwn* Aowner, TCanvas& Acanvas, const TRect& Arect, int32_t Aident, int32_t Asplit,
              int32_t Alineheight, TColor Abrushcolor, TColor Alinecolor, TColor Avaluecolor,
              TColor Avaluetextcolor);

private:
    TParamViewEntry* m_owner = nullptr;
    TParamViewEntryData m_data;
    TColor m_backcolor = -1;
    TColor m_textcolor = -1;
    std::unique_ptr<TParamViewEntryCommands> m_commands;
    std::vector<std::unique_ptr<TParamViewEntry>> m_childs;

    int32_t choiceCount() const;
    bool takes(double Avalue) const;
    void drawValue(TCanvas& Acanvas, const TRect& Aarea, TColor Acolor);
    static void collectNext(TParamViewEntry* Aentry, const std::string& Atext, TParamViewEntry*& Aresult);
};

// Walks a subtree in pre-order, the root first.
class TParamViewEntryIterator {
public:
    explicit TParamViewEntryIterator(TParamViewEntry* Aroot) : m_root(Aroot) {}
    virtual ~TParamViewEntryIterator() = default;
    TParamViewEntry* current() const { return m_current; }
    virtual bool setFirst();
    virtual bool getNext();

protected:
    TParamViewEntry* m_root;
    TParamViewEntry* m_current = nullptr;
    int32_t m_ind = -1;
    bool step();
};

// Visits only the selected rows, the root included.
class TParamViewEntrySelectionIterator : public TParamViewEntryIterator {
public:
    using TParamViewEntryIterator::TParamViewEntryIterator;
    bool setFirst() override;
    bool getNext() override;
};

} // namespace vx
