#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morvex/bim/BimSqlite.h"
#include "platform/Guid.h"

namespace vx::morvex {

// Value type codes of attributes and values.
inline constexpr uint32_t BIM_TYPE_NONE = 0; // a predefined attribute not yet given a type
inline constexpr uint32_t BIM_TYPE_INT32 = 10;
inline constexpr uint32_t BIM_TYPE_INT64 = 20;
inline constexpr uint32_t BIM_TYPE_FLOAT32 = 100;
inline constexpr uint32_t BIM_TYPE_FLOAT64 = 200;
inline constexpr uint32_t BIM_TYPE_USTRING = 1000;
inline constexpr uint32_t BIM_TYPE_LOCATION = 1001;
inline constexpr uint32_t BIM_TYPE_BOOL = 2000;
inline constexpr uint32_t BIM_TYPE_DATETIME = 3000;
inline constexpr uint32_t BIM_TYPE_REFERENCE = 5000;

bool bimIsValueType(uint32_t Atype);

// The operating system's date-and-time record, kept word for word.
struct BimSystemTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    friend bool operator==(const BimSystemTime&, const BimSystemTime&) = default;
};

// One typed value. Integers and Booleans travel as int64, both float types as double, texts
// and locations as UTF-8, references as the referenced object's GUID (the nil GUID for
// none).
struct BimValue {
    uint32_t type = BIM_TYPE_NONE;
    std::variant<int64_t, double, std::string, TGUID, BimSystemTime> data{int64_t(0)};

    static BimValue int32(int32_t Avalue) { return {BIM_TYPE_INT32, int64_t(Avalue)}; }
    static BimValue int64(int64_t Avalue) { return {BIM_TYPE_INT64, Avalue}; }
    static BimValue float32(float Avalue) { return {BIM_TYPE_FLOAT32, double(Avalue)}; }
    static BimValue float64(double Avalue) { return {BIM_TYPE_FLOAT64, Avalue}; }
    static BimValue text(std::string Avalue) { return {BIM_TYPE_USTRING, std::move(Avalue)}; }
    static BimValue location(std::string Avalue) { return {BIM_TYPE_LOCATION, std::move(Avalue)}; }
    static BimValue boolean(bool Avalue) { return {BIM_TYPE_BOOL, int64_t(Avalue ? 1 : 0)}; }
    static BimValue dateTime(const BimSystemTime& Avalue) { return {BIM_TYPE_DATETIME, Avalue}; }
    static BimValue reference(const TGUID& Aobject) { return {BIM_TYPE_REFERENCE, Aobject}; }
    // The value a missing one reads as: 0, "", false, the zeroed record, no reference.
    static BimValue defaultOf(uint32_t Atype);

    int64_t asInt() const;
    double asDouble() const;
    std::string asText() const;
    TGUID asGuid() const;
    BimSystemTime asTime() const;
    bool isDefault() const { return *this == defaultOf(type); }
    friend bool operator==(const BimValue&, const BimValue&) = default;
};

struct BimFamilyInfo {
    std::string id;
    std::string name;
    bool system = false;
};

struct BimAttributeInfo {
    int64_t row = 0;
    std::string id;
    std::string name;
    int64_t family = 0; // family row, 0 for none
    uint32_t valueType = BIM_TYPE_NONE;
    uint32_t valueFormat = 0;
    bool system = false;
};

// One BIM storage: objects with their own GUID, optional foreign (program object) id and
// name; families they carry; attribute definitions; typed values; tables of referring
// objects. Kept in SQLite: a storage bound to a file works inside one open transaction, so
// that changes are visible at once to this storage and reach the file only on save(); a
// killed process leaves the file as it was last saved.
//
// Objects, families and attributes are addressed by row number (0 = none). Attributes and
// families are named by their id text; a predefined one (see BimVocabulary.h) is entered
// into the storage the first time it is used.
class BimStore {
public:
    ~BimStore();
    BimStore(const BimStore&) = delete;
    BimStore& operator=(const BimStore&) = delete;

    // Opens the storage file Apath, or creates it where there is none (aimFileExisted tells
    // which). Null, with the reason in aimError, for a file that is not a storage of ours,
    // is damaged, was written by a newer program or cannot be opened; such a file is never
    // changed.
    static std::unique_ptr<BimStore> open(const std::string& Apath, bool& aimFileExisted,
                                          std::string& aimError);
    // A storage in memory without a file.
    static std::unique_ptr<BimStore> openTemporary(std::string& aimError);

    const std::string& path() const { return m_path; }
    bool isTemporary() const { return m_path.empty(); }
    // A file this process may not write (or whose folder it may not write, where the
    // journal would go) is opened for reading only: every change is refused.
    bool isReadOnly() const { return m_readOnly; }
    const std::string& lastError() const { return m_db.lastError(); }

    // Writes every change since the last save to the file; false for a temporary or
    // read-only storage. Also false, after writing what it has, when changes were refused
    // since the last save (another process held the file): lastError() says how many.
    bool save();
    // save, then writes the whole storage into its own file, with no write-ahead log or
    // journal left beside it, and reads the file back to check it: what a copy or a move of
    // the file alone may take. False (lastError() says why) where any of it fails, as when
    // the disk has room for the log but not for the file's growth. The storage goes on.
    bool saveWhole();
    // Writes the current state (saved or not) to another file, replacing it. A name that
    // reaches this storage's own file (another spelling, a link) is a plain save.
    bool saveExternal(const std::string& Apath);
    // Texts are written as XML 1.0 can carry them: characters it forbids (most control
    // characters, bytes that are no UTF-8) become U+FFFD, and the log says how many.
    bool saveAsXml(const std::string& Apath);
    // Makes Apath this storage's file: the current state is written there and later saves
    // go there; the old file keeps its last saved state. Onto its own file, a plain save.
    bool map(const std::string& Apath);
    // Empties the storage. With AremoveFiles the storage's file is deleted and made anew,
    // so that the empty state is saved at once.
    bool reset(bool AremoveFiles);

    // Objects.
    int64_t createObject(std::string_view Aname = {}, const TGUID* AforeignId = nullptr);
    int64_t objectByGuid(const TGUID& Aguid);
    int64_t objectByForeignId(const TGUID& AforeignId);
    // The first object of the family whose generic name is Aname.
    int64_t objectByFamilyAndName(std::string_view Afamily, std::string_view Aname);
    std::vector<int64_t> objectsByFamily(std::string_view Afamily);
    bool removeObject(int64_t Aobject);
    TGUID objectGuid(int64_t Aobject);
    // The object's name: its BASE_NAME text where it has one, else the name it was created with.
    std::string genericName(int64_t Aobject);
    // Copies an object of another storage here (same GUID, foreign id, name, families and
    // values); an object of that GUID already here is replaced. The new row, 0 on failure.
    int64_t copyObject(BimStore& Asource, int64_t Aobject);
    // The object that stands for a writing application and build, found or created.
    int64_t applicationObject(std::string_view Aname, std::string_view Achangeset);
    // The earliest range object whose ends equal Afrom and Ato exactly; made when there is none.
    int64_t projectRangeObject(double Afrom, double Ato);

    // Families.
    int64_t familyRow(std::string_view Aid, bool Acreate);
    BimFamilyInfo familyInfo(int64_t Afamily);
    std::vector<int64_t> allFamilies();
    bool removeFamily(std::string_view Aid);
    // Enters every predefined family with its attributes.
    bool registerAllFamilies();
    std::vector<int64_t> familyAttributes(int64_t Afamily);
    // Defines a program attribute in a family; false where the id exists with another type.
    bool addFamilyAttribute(int64_t Afamily, std::string_view Aid, uint32_t Atype, uint32_t Aformat);

    bool hasFamily(int64_t Aobject, std::string_view Afamily);
    bool addFamily(int64_t Aobject, std::string_view Afamily);
    bool removeObjectFamily(int64_t Aobject, std::string_view Afamily, bool AremoveValues);
    bool removeFamilyValues(int64_t Aobject, std::string_view Afamily);
    std::vector<int64_t> objectFamilies(int64_t Aobject);

    // Attributes. attributeRow finds a defined attribute or enters a predefined one; 0 for
    // an unknown id. defineAttribute also creates a program attribute and gives an untyped
    // predefined one its type; 0 where the id exists with another type.
    int64_t attributeRow(std::string_view Aid);
    int64_t defineAttribute(std::string_view Aid, uint32_t Atype, uint32_t Aformat);
    const BimAttributeInfo* attributeInfo(int64_t Aattribute);
    bool removeAttribute(std::string_view Aid);
    // True for an unknown id (a setter would define it), an untyped predefined one, or one
    // of type Atype (and Aformat where given).
    bool canAddAttribute(std::string_view Aid, uint32_t Atype, const uint32_t* Aformat = nullptr);
    // Known, and of no family or of one the object carries.
    bool hasSettableAttribute(int64_t Aobject, std::string_view Aid);

    // Values. setValue defines the attribute where needed (format 0) and refuses a value
    // whose type differs from the attribute's.
    bool setValue(int64_t Aobject, std::string_view Aid, const BimValue& Avalue);
    // Stores the value, or removes it where it equals the type's default.
    bool setOrRemoveIfDefault(int64_t Aobject, std::string_view Aid, const BimValue& Avalue);
    // False where the object has no value for the attribute (aimValue is then the default).
    bool getValue(int64_t Aobject, std::string_view Aid, BimValue& aimValue);
    bool getValue(int64_t Aobject, int64_t Aattribute, BimValue& aimValue);
    bool hasValue(int64_t Aobject, std::string_view Aid);
    bool removeValue(int64_t Aobject, std::string_view Aid);
    bool removeValue(int64_t Aobject, int64_t Aattribute);
    bool removeAllValues(int64_t Aobject);
    // Attribute rows of the object's values, in the order they were defined.
    std::vector<int64_t> assignedAttributes(int64_t Aobject);
    std::vector<int64_t> assignedAttributesWithoutFamily(int64_t Aobject);
    std::vector<int64_t> assignedAttributesOfFamily(int64_t Aobject, int64_t Afamily);

    // References: the referred object's row, 0 where there is no value or it is gone.
    int64_t referencedObject(int64_t Aobject, std::string_view Aid);
    int64_t referencedObject(int64_t Aobject, int64_t Aattribute);

    // Tables: Aid on Aowner lists every object whose reference attribute AreferenceId
    // points to Aowner.
    bool setTable(int64_t Aowner, std::string_view Aid, std::string_view AreferenceId);
    std::vector<int64_t> tableMembers(int64_t Aowner, std::string_view Aid);

    // Multi-line texts are kept as one text whose lines are joined by line feeds.
    bool multiLine(int64_t Aobject, std::string_view Aid, std::vector<std::string>& aimLines);
    bool addLine(int64_t Aobject, std::string_view Aid, std::string_view Aline,
                 std::vector<std::string>& aimLines);

private:
    BimStore() = default;
    bool init(const std::string& Apath, bool Acreate, bool& aimFileExisted);
    bool checkSchema();
    // The two halves of saveWhole: the log into the file, then the file read back.
    bool checkpointWhole();
    bool checkFile();
    bool createSchema();
    bool begin();
    bool isOwnFile(const std::string& Apath) const;
    bool afterFailure(int Acode);
    const BimAttributeInfo* cachedAttribute(std::string_view Aid);
    int64_t enterPredefinedAttribute(int32_t Aordinal);
    int64_t insertAttribute(std::string_view Aid, std::string_view Aname, int64_t Afamily, uint32_t Atype,
                            uint32_t Aformat, bool Asystem);
    void forgetDefinitions();
    std::vector<int64_t> rows(const char* Asql, int64_t Aparameter);

    // Id texts are looked up on every value access, so the caches take views without a copy.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view Atext) const { return std::hash<std::string_view>()(Atext); }
    };
    template <class T>
    using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

    SqlDatabase m_db;
    std::string m_path;
    bool m_readOnly = false;
    // Inside the transaction that collects the unsaved changes; failures outside it (while
    // opening, while saving) are handled where they happen.
    bool m_working = false;
    bool m_recovering = false;
    // Changes refused since the last save because another process held the file.
    int64_t m_refused = 0;
    TextMap<BimAttributeInfo> m_attributes;
    std::unordered_map<int64_t, const BimAttributeInfo*> m_attributesByRow;
    TextMap<int64_t> m_families;
};

} // namespace vx::morvex
