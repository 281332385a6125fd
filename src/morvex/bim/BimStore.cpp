/*
 * Keeps building objects, their families, attributes and typed values in one SQLite database,
 * either a file or one in memory. A store works inside a transaction that begins right after
 * opening: changes go into it, a save commits it and begins the next, and closing without a save
 * drops them. Opening checks a file that is already there before writing to it, and a failure
 * handler on the connection decides whether a failed statement is retried, counted as refused, or
 * ends in a fresh transaction. Attribute and family definitions are cached by key and row, and the
 * cache is emptied when definitions are changed or removed or a transaction is lost. Objects,
 * families and attributes are named by row ids, with 0 standing for none or failure, while values
 * refer to other objects by GUID.
 */
#include "morvex/bim/BimStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "morvex/Log.h"
#include "morvex/bim/BimVocabulary.h"
#include "platform/CodePage.h"

namespace vx::morvex {

namespace {

// "VXBS" in the file header: tells our storages from any other SQLite file.
constexpr int64_t APPLICATION_ID = 0x56584253;
// Raised whenever the schema changes; a file of a later version is refused, not guessed at.
constexpr int64_t SCHEMA_VERSION = 1;
// The type a table attribute (a list of referring objects, not a value) is given.
constexpr uint32_t BIM_TYPE_TABLE = 5100;

// The schema. "data" has no declared type on purpose: a column without one converts
// nothing, so a text that looks like a number stays a text.
constexpr const char* SCHEMA = R"(
CREATE TABLE family(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  system INTEGER NOT NULL);
CREATE TABLE attribute(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  family INTEGER REFERENCES family(id) ON DELETE SET NULL,
  value_type INTEGER NOT NULL,
  value_format INTEGER NOT NULL,
  system INTEGER NOT NULL);
CREATE TABLE object(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  guid BLOB NOT NULL UNIQUE,
  foreign_id BLOB UNIQUE,
  name TEXT NOT NULL);
CREATE TABLE object_family(
  object INTEGER NOT NULL REFERENCES object(id) ON DELETE CASCADE,
  family INTEGER NOT NULL REFERENCES family(id) ON DELETE CASCADE,
  PRIMARY KEY(object, family)) WITHOUT ROWID;
CREATE INDEX object_family_by_family ON object_family(family, object);
CREATE TABLE value(
  object INTEGER NOT NULL REFERENCES object(id) ON DELETE CASCADE,
  attribute INTEGER NOT NULL REFERENCES attribute(id) ON DELETE CASCADE,
  data,
  PRIMARY KEY(object, attribute)) WITHOUT ROWID;
CREATE INDEX value_by_attribute ON value(attribute, data);
CREATE TABLE object_table(
  object INTEGER NOT NULL REFERENCES object(id) ON DELETE CASCADE,
  attribute INTEGER NOT NULL REFERENCES attribute(id) ON DELETE CASCADE,
  reference INTEGER NOT NULL REFERENCES attribute(id) ON DELETE CASCADE,
  PRIMARY KEY(object, attribute)) WITHOUT ROWID;
)";

// SQLite keeps the text of a CREATE statement largely as it was written, and checkSchema compares
// that text. Even a change of spacing inside a SCHEMA statement therefore makes existing files
// count as foreign. The fixed order lets two lists be compared row by row.
constexpr const char* SCHEMA_LIST = "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name";

// What SCHEMA_LIST gives for our own schema. It is the same for every storage, so it is read
// once per process from a database made with the schema, not again for every file opened.
struct OwnSchema {
    // Each row holds type, name, tbl_name and sql, in the column order of SCHEMA_LIST.
    std::vector<std::array<std::string, 4>> rows;
    std::string error; // why SQLite could not build it, empty when it could
};

const OwnSchema& ownSchema() {
    // A function-local static is built once, under a lock, by the first caller. An error is kept
    // just like a success, so a failed build is not tried again while the process runs.
    static const OwnSchema own = [] {
        OwnSchema result;
        SqlDatabase reference;
        if (!reference.open(":memory:", true) || !reference.exec(SCHEMA)) {
            result.error = reference.lastError();
            return result;
        }
        // Declared after the database, so it is destroyed first and lets go of its statement
        // before the connection closes.
        SqlQuery query(reference, SCHEMA_LIST);
        while (query.next()) {
            result.rows.push_back({query.getText(0), query.getText(1), query.getText(2), query.getText(3)});
        }
        // next() returns false both at the end and on a failure, so the loop alone cannot tell a
        // complete list from a broken one. A partial list is dropped, because comparing with it
        // would reject good files.
        if (query.failed() || result.rows.empty()) {
            result.error = query.failed() ? reference.lastError() : "no tables";
            result.rows.clear();
        }
        return result;
    }();
    return own;
}

// Every table with its columns, in an order that satisfies the references between them.
struct TableCopy {
    const char* select;
    const char* insert;
    // Must equal both the number of selected columns and the number of question marks in the
    // insert, since saveExternal binds columns 0 to columns - 1 in turn.
    int columns;
};
// The inserts name no columns, so each select must list them in the order of its CREATE TABLE. Row
// ids are copied as they are, which keeps the references between the tables valid in the copy. A
// new table or column in the schema needs its entry here, or saveExternal leaves it out or fails.
constexpr TableCopy TABLE_COPIES[] = {
    {"SELECT id, key, name, system FROM family", "INSERT INTO family VALUES(?, ?, ?, ?)", 4},
    {"SELECT id, key, name, family, value_type, value_format, system FROM attribute",
     "INSERT INTO attribute VALUES(?, ?, ?, ?, ?, ?, ?)", 7},
    {"SELECT id, guid, foreign_id, name FROM object", "INSERT INTO object VALUES(?, ?, ?, ?)", 4},
    {"SELECT object, family FROM object_family", "INSERT INTO object_family VALUES(?, ?)", 2},
    {"SELECT object, attribute, data FROM value", "INSERT INTO value VALUES(?, ?, ?)", 3},
    {"SELECT object, attribute, reference FROM object_table", "INSERT INTO object_table VALUES(?, ?, ?)", 3},
};

// Both stamps live in the database header and are covered by a transaction like the tables. init()
// and saveExternal() call this between BEGIN and COMMIT, so a file gets its tables and its stamp
// together or not at all.
bool createSchemaIn(SqlDatabase& Adb) {
    const std::string stamp = "PRAGMA application_id=" + std::to_string(APPLICATION_ID) +
                              "; PRAGMA user_version=" + std::to_string(SCHEMA_VERSION);
    return Adb.exec(SCHEMA) && Adb.exec(stamp.c_str());
}

bool isTextType(uint32_t Atype) {
    return Atype == BIM_TYPE_USTRING || Atype == BIM_TYPE_LOCATION;
}
bool isIntType(uint32_t Atype) {
    return Atype == BIM_TYPE_INT32 || Atype == BIM_TYPE_INT64 || Atype == BIM_TYPE_BOOL;
}
bool isFloatType(uint32_t Atype) {
    return Atype == BIM_TYPE_FLOAT32 || Atype == BIM_TYPE_FLOAT64;
}

// Date-times are kept as their eight words, little-endian, so that they read back unchanged.
std::array<uint8_t, 16> packTime(const BimSystemTime& Atime) {
    // unpackTime fills the structure by position, so this order and the one there must stay the
    // same; files already written depend on it too.
    const uint16_t words[8] = {Atime.year, Atime.month,  Atime.dayOfWeek, Atime.day,
                               Atime.hour, Atime.minute, Atime.second,    Atime.milliseconds};
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        // The low byte goes first whatever the machine's own byte order: the year 2024 is 0x07E8
        // and becomes E8 07, which unpackTime joins again as 0xE8 | 0x07 << 8.
        bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    return bytes;
}

BimSystemTime unpackTime(const std::array<uint8_t, 16>& Abytes) {
    uint16_t words[8];
    for (int i = 0; i < 8; ++i) {
        words[i] = static_cast<uint16_t>(Abytes[2 * i] | (Abytes[2 * i + 1] << 8));
    }
    return {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
}

// The query takes texts and blobs without a copy, so both Avalue and Ascratch must live until the
// query has run. The type must be a value type, as the last branch takes whatever remains for a
// reference. std::get throws when the data does not fit the type, whereas the as... accessors
// would bind a zero.
void bindValue(SqlQuery& Aquery, const BimValue& Avalue, std::array<uint8_t, 16>& Ascratch) {
    if (isIntType(Avalue.type)) {
        Aquery.bind(Avalue.asInt());
    } else if (isFloatType(Avalue.type)) {
        Aquery.bind(Avalue.asDouble());
    } else if (isTextType(Avalue.type)) {
        Aquery.bind(std::string_view(std::get<std::string>(Avalue.data)));
    } else if (Avalue.type == BIM_TYPE_DATETIME) {
        Ascratch = packTime(Avalue.asTime());
        Aquery.bindBlob(Ascratch.data(), Ascratch.size());
    } else {
        const TGUID& guid = std::get<TGUID>(Avalue.data);
        Aquery.bindBlob(&guid, sizeof(guid));
    }
}

// Reads column Acolumn as a value of Atype; data of another kind (only a hand-edited file has
// that) reads as the default.
BimValue readValue(const SqlQuery& Aquery, int Acolumn, uint32_t Atype) {
    // Starting from the default means that each branch below that does not match simply leaves it
    // in place, with the type the caller asked for.
    BimValue value = BimValue::defaultOf(Atype);
    const int stored = Aquery.columnType(Acolumn);
    if (isIntType(Atype) && stored == SQLITE_INTEGER) {
        const int64_t raw = Aquery.getInt(Acolumn);
        // The database holds 64-bit integers, so the value is brought back into the range of its
        // type: for INT32 a stored 4294967297 reads as 1, and for BOOL a stored 7 reads as 1.
        value.data = Atype == BIM_TYPE_INT32  ? int64_t(static_cast<int32_t>(raw))
                     : Atype == BIM_TYPE_BOOL ? int64_t(raw != 0)
                                              : raw;
    } else if (isFloatType(Atype) && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)) {
        const double raw = Aquery.getDouble(Acolumn);
        // Going through float gives the number a FLOAT32 can hold, so a double such as 0.1 written
        // into the file reads as the float nearest to it.
        value.data = Atype == BIM_TYPE_FLOAT32 ? double(static_cast<float>(raw)) : raw;
    } else if (isTextType(Atype) && stored == SQLITE_TEXT) {
        value.data = Aquery.getText(Acolumn);
    } else if (Atype == BIM_TYPE_DATETIME) {
        std::array<uint8_t, 16> bytes{};
        if (Aquery.getBlob(Acolumn, bytes.data(), bytes.size())) {
            value.data = unpackTime(bytes);
        }
    } else if (Atype == BIM_TYPE_REFERENCE) {
        TGUID guid = GUID_NULL;
        if (Aquery.getBlob(Acolumn, &guid, sizeof(guid))) {
            value.data = guid;
        }
    }
    return value;
}

// Gives one line more than there are line feeds: "a\n\nb" gives "a", "" and "b", "a\n" gives "a"
// and "", and an empty text gives one empty line. The result is thus never empty, and joining the
// lines with line feeds gives the text back.
std::vector<std::string> splitLines(const std::string& Atext) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = Atext.find('\n', start);
        // Without a further line feed, end is npos and the length is larger than the rest of the
        // text; substr then stops at the text's end.
        lines.push_back(Atext.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// Atext as XML 1.0 can carry it: a character it does not allow (control characters other
// than tab, line feed and carriage return, U+FFFE, U+FFFF, bytes that are no UTF-8)
// becomes U+FFFD and is counted in aimReplaced.
std::string xmlText(std::string_view Atext, int64_t& aimReplaced) {
    std::string out;
    out.reserve(Atext.size());
    const char* position = Atext.data();
    const char* const end = position + Atext.size();
    while (position < end) {
        const char* const start = position;
        // The call moves position past the character it read, which is what brings the loop to its
        // end. start keeps the beginning, so that the original bytes can be copied or inspected.
        const char32_t code = decodeUtf8(position, end);
        const bool allowed =
            code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xFFFE) || code >= 0x10000;
        // The decoder reports bad bytes as U+FFFD, the same code a real U+FFFD in the text has.
        // The bytes tell them apart: a real one is EF BF BD, and it is copied without being
        // counted as replaced.
        const bool invalid =
            code == REPLACEMENT_CHARACTER && std::string_view(start, position - start) != "\xEF\xBF\xBD";
        if (allowed && !invalid) {
            out.append(start, position);
        } else {
            appendUtf8(out, REPLACEMENT_CHARACTER);
            ++aimReplaced;
        }
    }
    return out;
}

// Whether this process may change the file Apath, journal included: the file itself and
// its folder, where SQLite keeps the journal, must both be writable.
bool canWrite(const std::string& Apath) {
    // A bare file name such as "a.db" has an empty parent path, so the current folder is tested in
    // its place.
    const std::filesystem::path folder = std::filesystem::path(Apath).parent_path();
    return ::access(Apath.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// Removes a database file together with the journal files SQLite keeps beside it.
void removeDatabaseFiles(const std::string& Apath) {
    // The error is deliberately not looked at: a file that is not there is the usual case for the
    // three journal names. Callers close their connection to the file first, since SQLite must not
    // lose its journal while it works.
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(Apath + suffix, error);
    }
}

} // namespace

// Untyped attributes (BIM_TYPE_NONE) and tables are not value types. setValue, getValue and the
// defining methods use this as their gate, so a new type must be added here and also in bindValue,
// readValue and defaultOf.
bool bimIsValueType(uint32_t Atype) {
    return isIntType(Atype) || isFloatType(Atype) || isTextType(Atype) || Atype == BIM_TYPE_DATETIME ||
           Atype == BIM_TYPE_REFERENCE;
}

BimValue BimValue::defaultOf(uint32_t Atype) {
    if (isFloatType(Atype)) {
        return {Atype, 0.0};
    }
    if (isTextType(Atype)) {
        return {Atype, std::string()};
    }
    if (Atype == BIM_TYPE_DATETIME) {
        return {Atype, BimSystemTime{}};
    }
    if (Atype == BIM_TYPE_REFERENCE) {
        return {Atype, GUID_NULL};
    }
    // Integers and booleans end here, and so does a type that holds no value, such as
    // BIM_TYPE_NONE. getValue relies on that when the attribute is unknown.
    return {Atype, int64_t(0)};
}

// Like the other accessors below, this looks at the kind of data held and converts nothing: a
// value holding the double 2.5 gives 0 here, and one holding the integer 2 gives 0.0 from
// asDouble().
int64_t BimValue::asInt() const {
    if (const auto* value = std::get_if<int64_t>(&data)) {
        return *value;
    }
    return 0;
}

double BimValue::asDouble() const {
    if (const auto* value = std::get_if<double>(&data)) {
        return *value;
    }
    return 0.0;
}

std::string BimValue::asText() const {
    if (const auto* value = std::get_if<std::string>(&data)) {
        return *value;
    }
    return {};
}

TGUID BimValue::asGuid() const {
    if (const auto* value = std::get_if<TGUID>(&data)) {
        return *value;
    }
    return GUID_NULL;
}

BimSystemTime BimValue::asTime() const {
    if (const auto* value = std::get_if<BimSystemTime>(&data)) {
        return *value;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Opening, saving, closing

BimStore::~BimStore() {
    // Closing the connection rolls back what was not saved.
    m_db.close();
}

std::unique_ptr<BimStore> BimStore::open(const std::string& Apath, bool& aimFileExisted,
                                         std::string& aimError) {
    aimFileExisted = false;
    std::unique_ptr<BimStore> store(new BimStore());
    // init() takes an empty path as the wish for a database in memory, so an empty file name has
    // to be turned away here before it gets there.
    if (Apath.empty() || !store->init(Apath, true, aimFileExisted)) {
        aimError = "BIM storage \"" + Apath + "\": " + (Apath.empty() ? "no file name" : store->lastError());
        return nullptr;
    }
    if (store->isReadOnly()) {
        logMessage(5, "BIM storage \"" + Apath +
                          "\" opened read-only: the file or its folder may not be written");
    }
    return store;
}

std::unique_ptr<BimStore> BimStore::openTemporary(std::string& aimError) {
    std::unique_ptr<BimStore> store(new BimStore());
    bool existed = false;
    // The empty path makes init() use ":memory:". Such a storage has a transaction like any other,
    // but save() refuses it; saveExternal(), map() and saveAsXml() are the ways to get its content
    // into a file.
    if (!store->init({}, true, existed)) {
        aimError = "temporary BIM storage: " + store->lastError();
        return nullptr;
    }
    return store;
}

// Sets the store up from nothing for open, openTemporary, map and reset; the last two close the
// old connection before they call it. On success a transaction is open and the store is ready for
// changes. Keeping m_working false until begin() makes afterFailure() stay out of failures during
// the setup.
bool BimStore::init(const std::string& Apath, bool Acreate, bool& aimFileExisted) {
    m_working = false;
    m_refused = 0;
    forgetDefinitions();
    m_path = Apath;
    std::error_code error;
    const bool temporary = Apath.empty();
    aimFileExisted = !temporary && std::filesystem::exists(Apath, error);
    if (aimFileExisted && !std::filesystem::is_regular_file(Apath, error)) {
        return m_db.failWith("not a file");
    }
    if (!aimFileExisted && !Acreate) {
        return m_db.failWith("the file does not exist");
    }
    // A file that may not be written is still opened, for reading. A file that does not exist yet
    // is not tested here; if its folder cannot be written, creating it fails in open().
    m_readOnly = aimFileExisted && !canWrite(Apath);
    if (!m_db.open(temporary ? ":memory:" : Apath, !aimFileExisted, m_readOnly)) {
        return false;
    }
    m_db.setFailureHandler([this](int Acode) { return afterFailure(Acode); });
    bool fresh = !aimFileExisted;
    if (aimFileExisted) {
        // Everything about a file that is there is checked before anything is written to it.
        int64_t applicationId = 0;
        int64_t version = 0;
        int64_t schemaEntries = 0;
        {
            // One row answers all three questions. The block ends this query before the journal
            // mode is set further down, because SQLite refuses to switch to the log mode while a
            // read is still under way on the connection.
            SqlQuery query(m_db, "SELECT (SELECT application_id FROM pragma_application_id), "
                                 "(SELECT user_version FROM pragma_user_version), "
                                 "(SELECT count(*) FROM sqlite_schema)");
            if (!query.next()) {
                return m_db.fail("damaged or unreadable");
            }
            applicationId = query.getInt(0);
            version = query.getInt(1);
            schemaEntries = query.getInt(2);
        }
        // No application id and no schema entry means that nobody has put anything into the file,
        // so it can take our schema. A database with tables but without an id falls through to the
        // next test and is refused.
        if (applicationId == 0 && schemaEntries == 0) {
            fresh = true; // an empty file, or an empty database: nothing to lose
        } else if (applicationId != APPLICATION_ID) {
            return m_db.failWith("not a BIM storage (a database of another kind)");
        } else if (version > SCHEMA_VERSION) {
            return m_db.failWith("written by a newer program (storage version " + std::to_string(version) +
                                 ")");
        } else {
            SqlQuery check(m_db, "PRAGMA quick_check");
            std::string verdict;
            // quick_check answers with the single row "ok" for a sound file and with one row per
            // problem otherwise. The rows are joined with "; ", so any verdict other than exactly
            // "ok" means damage and can be shown as it is.
            while (check.next()) {
                verdict += (verdict.empty() ? "" : "; ") + check.getText(0);
            }
            if (check.failed()) {
                return m_db.fail("damaged");
            }
            if (verdict != "ok") {
                return m_db.failWith("damaged: " + verdict);
            }
            if (!checkSchema()) {
                return false;
            }
        }
    }
    if (fresh && m_readOnly) {
        return m_db.failWith("an empty file that may not be written");
    }
    // The journal mode can be changed only outside a transaction, so this must come before
    // begin(). A database in memory has no file for a log, and switching a read-only file would
    // have to write to it.
    if (!temporary && !m_readOnly && !m_db.exec("PRAGMA journal_mode=WAL")) {
        return false;
    }
    // Inside a transaction SQLite silently ignores a change of foreign_keys, so this too must stay
    // ahead of any BEGIN. Without it the ON DELETE rules of the schema do nothing, and removing an
    // object would leave its values, families and tables behind.
    if (!m_db.exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON")) {
        return false;
    }
    if (fresh) {
        // A new storage is saved at once, so that its file is a valid empty storage.
        if (!m_db.exec("BEGIN IMMEDIATE") || !createSchema() || !m_db.exec("COMMIT")) {
            return false;
        }
    }
    return begin();
}

// A file with our header must also have exactly our tables and indexes: anything else
// (an added trigger, a changed column) could make our statements do other things.
bool BimStore::checkSchema() {
    const OwnSchema& own = ownSchema();
    if (!own.error.empty()) {
        return m_db.failWith("cannot build the reference schema: " + own.error);
    }
    SqlQuery actual(m_db, SCHEMA_LIST);
    // Both lists are sorted the same way, so they are walked side by side and the first difference
    // ends the check. SQLite's own entries, such as the automatic indexes and sqlite_sequence, are
    // in both lists and are compared as well.
    for (const std::array<std::string, 4>& expected : own.rows) {
        const bool hasActual = actual.next();
        if (actual.failed()) {
            return m_db.fail("damaged");
        }
        if (!hasActual) {
            return m_db.failWith("not a BIM storage of this program (its tables differ)");
        }
        for (int column = 0; column < 4; ++column) {
            if (expected[column] != actual.getText(column)) {
                return m_db.failWith("not a BIM storage of this program (its tables differ)");
            }
        }
    }
    // After the expected entries have matched, one more row means an additional table, index,
    // trigger or view. A failure has to be told apart from the end of the list first, as both make
    // next() return false.
    const bool more = actual.next();
    if (actual.failed()) {
        return m_db.fail("damaged");
    }
    return !more || m_db.failWith("not a BIM storage of this program (its tables differ)");
}

bool BimStore::createSchema() {
    return createSchemaIn(m_db);
}

bool BimStore::begin() {
    // A plain BEGIN takes no lock yet: the first read fixes the state of the file this store sees,
    // and the first change takes the write lock. An idle store therefore does not keep other
    // processes from saving.
    m_working = m_db.exec("BEGIN");
    return m_working;
}

bool BimStore::afterFailure(int Acode) {
    // Outside normal work the caller deals with the failure itself: save() and saveWhole() clear
    // m_working around their COMMIT. m_recovering keeps a statement that fails during the recovery
    // from starting another one.
    if (!m_working || m_recovering) {
        return false;
    }
    m_recovering = true;
    bool retry = false;
    // Copied now, because the statements run below may record errors of their own.
    const std::string reason = lastError();
    // A non-zero result means that no transaction is open on the connection. As this store keeps
    // one open while it works, SQLite must have ended it by rolling back.
    if (sqlite3_get_autocommit(m_db.handle()) != 0) {
        // SQLite gave up the transaction (a full disk, a file-size limit, an I/O error) and
        // undid every unsaved change. The cached rows may name undone rows, and without a
        // new transaction later changes would reach the file unsaved.
        forgetDefinitions();
        const std::string message = "BIM storage \"" + m_path + "\": a change failed (" + reason +
                                    "); the changes since the last save are lost, the storage goes on from "
                                    "its last saved state";
        logMessage(5, message);
        begin();
        m_db.failWith(message);
    } else if (Acode == SQLITE_BUSY_SNAPSHOT) {
        // Another process saved since this storage last read. With unsaved changes it would
        // hold the file's write lock, so there are none: it moves on to the newest state.
        forgetDefinitions();
        // The statement is run again only if the old transaction ended and a new one began; it
        // then sees what the other process saved. This branch must come before the next one, whose
        // test is also true for this code.
        retry = m_db.exec("ROLLBACK") && begin();
    } else if ((Acode & 0xFF) == SQLITE_BUSY) {
        ++m_refused;
        logMessage(5, "BIM storage \"" + m_path + "\": another process held the file for more than " +
                          std::to_string(SQL_BUSY_WAIT_MS / 1000) + " s; a change was refused (" + reason +
                          ")");
    }
    m_recovering = false;
    return retry;
}

bool BimStore::save() {
    if (isTemporary()) {
        return m_db.failWith("a temporary storage has no file");
    }
    if (m_readOnly) {
        return m_db.failWith("opened read-only, nothing can be saved");
    }
    // Keeps afterFailure() from treating a failed COMMIT as a failed change; what follows decides
    // that case itself.
    m_working = false;
    const bool committed = m_db.exec("COMMIT");
    // A failed commit leaves the transaction open, with the changes, for a later try; only
    // where SQLite ended it (and undid them) is a new one begun.
    if (sqlite3_get_autocommit(m_db.handle()) != 0) {
        const std::string reason = lastError();
        if (!committed) {
            forgetDefinitions();
        }
        if (!begin()) {
            return false;
        }
        if (!committed) {
            m_db.failWith(reason + "; the changes since the last save are lost");
        }
    }
    // begin() has already set this where it ran; it is needed for a failed commit that left its
    // transaction open.
    m_working = true;
    if (!committed) {
        return false;
    }
    // The commit itself has succeeded here, so the other changes are in the file. False tells the
    // caller that the file lacks some of what was asked for; the counter then starts again, so the
    // next save is not blamed for the same changes.
    if (m_refused > 0) {
        m_db.failWith(std::to_string(m_refused) +
                      " change(s) since the last save were refused (another process held the file) and "
                      "are not in it");
        m_refused = 0;
        return false;
    }
    return true;
}

// Leaves everything in the one database file, with no journal beside it, and then reads that file
// back. The store stays usable afterwards, in a new transaction.
bool BimStore::saveWhole() {
    if (!save()) {
        return false;
    }
    // Out of the transaction save() begins anew: a checkpoint and a change of journal mode
    // need the file to themselves.
    m_working = false;
    // save() has just begun a transaction with no changes in it, so this COMMIT merely ends it. If
    // the commit fails, the checkpoint is skipped, the transaction stays open, and the next line
    // begins none.
    const bool whole = m_db.exec("COMMIT") && checkpointWhole();
    if (sqlite3_get_autocommit(m_db.handle()) != 0 && !begin()) {
        return false;
    }
    m_working = true;
    // The transaction begun above has not touched the file yet, so it has made no journal that
    // checkFile() would trip over.
    return whole && checkFile();
}

bool BimStore::checkpointWhole() {
    {
        // The log goes into the file; "busy" (another reader) leaves part of it in the log.
        SqlQuery checkpoint(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
        if (!checkpoint.next() || checkpoint.failed()) {
            return m_db.fail("the write-ahead log cannot be written into the file");
        }
        if (checkpoint.getInt(0) != 0) {
            return m_db.failWith(
                "the write-ahead log cannot be written into the file: another process reads it");
        }
    }
    // Without the log mode SQLite removes the log and its index; the next open returns to it.
    SqlQuery mode(m_db, "PRAGMA journal_mode=DELETE");
    if (!mode.next() || mode.failed() || mode.getText(0) != "delete") {
        return m_db.fail("the write-ahead log cannot be ended");
    }
    return true;
}

bool BimStore::checkFile() {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code error;
        if (std::filesystem::exists(m_path + suffix, error)) {
            return m_db.failWith(std::string("a journal file (\"") + suffix + "\") is left beside the file");
        }
    }
    // A second, read-only connection opens the file anew and so does not depend on the pages this
    // store's own connection has cached.
    SqlDatabase reader;
    if (!reader.open(m_path, false, true)) {
        return m_db.failWith("the file cannot be read back: " + reader.lastError());
    }
    SqlQuery check(reader, "PRAGMA quick_check");
    std::string verdict;
    while (check.next()) {
        verdict += (verdict.empty() ? "" : "; ") + check.getText(0);
    }
    if (check.failed() || verdict != "ok") {
        return m_db.failWith("the file read back is damaged: " +
                             (check.failed() ? reader.lastError() : verdict));
    }
    return true;
}

bool BimStore::isOwnFile(const std::string& Apath) const {
    // Comparing device and inode finds the same file behind different spellings, for example
    // "a.db" and "./a.db", a symbolic link or a hard link. A target that does not exist yet makes
    // stat fail and so counts as another file.
    struct stat own {};
    struct stat other {};
    return !isTemporary() && ::stat(m_path.c_str(), &own) == 0 && ::stat(Apath.c_str(), &other) == 0 &&
           own.st_dev == other.st_dev && own.st_ino == other.st_ino;
}

bool BimStore::saveExternal(const std::string& Apath) {
    if (Apath.empty()) {
        return m_db.failWith("no file to save to");
    }
    // Replacing the own file by a copy would delete the live database under this storage.
    if (Apath == m_path || isOwnFile(Apath)) {
        return save();
    }
    // The unsaved changes are visible only through this connection, so the rows are copied
    // through it. The copy is written beside the target and moved over it when complete,
    // so that a failure never leaves a half-written storage under the target's name.
    const std::string part = Apath + ".part";
    removeDatabaseFiles(part);
    {
        SqlDatabase target;
        // One transaction holds the schema and every copied row, so the rows need no commit of
        // their own and an early return leaves nothing of the copy in force.
        if (!target.open(part, true) || !target.exec("BEGIN") || !createSchemaIn(target)) {
            const std::string reason = target.lastError();
            target.close();
            removeDatabaseFiles(part);
            return m_db.failWith("cannot write \"" + part + "\": " + reason);
        }
        for (const auto& [select, insert, columns] : TABLE_COPIES) {
            SqlQuery rows(m_db, select);
            bool written = true;
            // The loop stops at the end of the table, at a failed read or at a failed write; the
            // test after it tells the three apart. Each row is written and its insert cleared
            // before rows moves on, as the data of a row is valid only until the next step.
            while (written && rows.next()) {
                SqlQuery copy(target, insert);
                for (int column = 0; column < columns; ++column) {
                    copy.bindColumn(rows, column);
                }
                written = copy.run();
            }
            if (rows.failed() || !written) {
                const std::string reason = rows.failed() ? m_db.lastError() : target.lastError();
                target.close();
                removeDatabaseFiles(part);
                return m_db.failWith("cannot copy the storage: " + reason);
            }
        }
        if (!target.exec("COMMIT")) {
            const std::string reason = target.lastError();
            target.close();
            removeDatabaseFiles(part);
            return m_db.failWith("cannot write \"" + part + "\": " + reason);
        }
    }
    // The target connection was closed at the end of the block, so the copy is complete in its
    // file. Journal files of the previous target have to go with it: SQLite would take a leftover
    // log or journal as belonging to the new file of that name.
    removeDatabaseFiles(Apath);
    std::error_code error;
    std::filesystem::rename(part, Apath, error);
    if (error) {
        return m_db.failWith("cannot move the copy to \"" + Apath + "\": " + error.message());
    }
    return true;
}

// Moves the store to another file: the content, unsaved changes included, is copied to Apath, and
// the store then works on that copy. The file it leaves keeps its last saved state, because
// closing the connection drops the open transaction.
bool BimStore::map(const std::string& Apath) {
    if (isOwnFile(Apath)) {
        return save();
    }
    if (!saveExternal(Apath)) {
        return false;
    }
    m_db.close();
    bool existed = false;
    return init(Apath, false, existed);
}

bool BimStore::reset(bool AremoveFiles) {
    // With the files removed, an empty storage is created and saved at once. Otherwise the rows
    // are deleted within the open transaction, so the file keeps its content until the next
    // save().
    if (AremoveFiles && !isTemporary()) {
        m_db.close();
        removeDatabaseFiles(m_path);
        bool existed = false;
        return init(m_path, true, existed);
    }
    forgetDefinitions();
    // Rows that refer to others are deleted first, so the cascades of the foreign keys find
    // nothing left to do.
    return m_db.exec(
        "DELETE FROM object_table; DELETE FROM value; DELETE FROM object_family; DELETE FROM object; "
        "DELETE FROM attribute; DELETE FROM family");
}

// Writes the state this connection sees, unsaved changes included. Each object carries its GUIDs,
// name, families and values; the assignments in object_table are not written.
bool BimStore::saveAsXml(const std::string& Apath) {
    int64_t replaced = 0;
    const auto text = [&replaced](std::string_view Atext) { return xmlText(Atext, replaced); };
    auto root = std::make_unique<TXMLTag>("bimstorage");
    SqlQuery objects(m_db, "SELECT id, guid, foreign_id, name FROM object ORDER BY id");
    while (objects.next()) {
        const int64_t object = objects.getInt(0);
        TXMLTag* tag = root->newChild("object");
        TGUID guid = GUID_NULL;
        objects.getBlob(1, &guid, sizeof(guid));
        tag->setParam("id", guidToStr(guid));
        // The foreign id is optional. For a NULL column getBlob returns false, as there are no 16
        // bytes to read, and the parameter is left out.
        if (objects.getBlob(2, &guid, sizeof(guid))) {
            tag->setParam("foreignid", guidToStr(guid));
        }
        tag->setParam("name", text(genericName(object)));
        for (int64_t family : objectFamilies(object)) {
            tag->newChild("family")->setParam("id", text(familyInfo(family).id));
        }
        for (int64_t attribute : assignedAttributes(object)) {
            const BimAttributeInfo* info = attributeInfo(attribute);
            BimValue value;
            if (info == nullptr || !getValue(object, attribute, value)) {
                continue;
            }
            TXMLTag* entry = tag->newChild("value");
            entry->setParam("attribute", text(info->id));
            entry->setParam("type", std::to_string(info->valueType));
            switch (value.type) {
            case BIM_TYPE_FLOAT32:
            case BIM_TYPE_FLOAT64:
                entry->setParamFloat("value", value.asDouble(), 15);
                break;
            case BIM_TYPE_USTRING:
            case BIM_TYPE_LOCATION:
                // Texts go into the content of the element, where line breaks survive; in a
                // parameter an XML reader would turn a plain line break into a space.
                entry->m_plaintext = text(value.asText());
                break;
            case BIM_TYPE_REFERENCE:
                entry->setParam("value", guidToStr(value.asGuid()));
                break;
            case BIM_TYPE_DATETIME: {
                const BimSystemTime t = value.asTime();
                char text[64];
                // Written from the separate fields with leading zeros, for example
                // 2024-03-05T07:08:09.010. The day of the week is left out, as it follows from the
                // date.
                std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u.%03u", t.year, t.month,
                              t.day, t.hour, t.minute, t.second, t.milliseconds);
                entry->setParam("value", text);
                break;
            }
            default:
                entry->setParam("value", std::to_string(value.asInt()));
            }
        }
    }
    if (objects.failed()) {
        return false;
    }
    TXMLFile file;
    file.setRoot(std::move(root));
    if (const int32_t code = file.write(Apath, 3, 0); code != 0) {
        return m_db.failWith("cannot write \"" + Apath + "\" (error " + std::to_string(code) + ")");
    }
    if (replaced > 0) {
        logMessage(5, "BIM storage exported to \"" + Apath + "\": " + std::to_string(replaced) +
                          " character(s) that XML cannot hold were written as U+FFFD");
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Definitions

void BimStore::forgetDefinitions() {
    // This map holds pointers into m_attributes, so the two must be emptied together. Pointers
    // handed out by cachedAttribute() and attributeInfo() are invalid after this call; callers
    // copy or bind what they still need before it.
    m_attributesByRow.clear();
    m_attributes.clear();
    m_families.clear();
}

std::vector<int64_t> BimStore::rows(const char* Asql, int64_t Aparameter) {
    // The ids are collected before anything is returned, so callers may run other statements, even
    // ones that change the same tables, while they go through the list. There is one prepared
    // statement per literal, and it can serve only one running query at a time.
    std::vector<int64_t> result;
    SqlQuery query(m_db, Asql);
    query.bind(Aparameter);
    while (query.next()) {
        result.push_back(query.getInt(0));
    }
    return result;
}

// Looks in the cache, then in the table, and only with Acreate inserts a new family. Row ids given
// by SQLite start at 1, which leaves 0 free for "none".
int64_t BimStore::familyRow(std::string_view Aid, bool Acreate) {
    if (Aid.empty()) {
        return 0;
    }
    if (auto it = m_families.find(Aid); it != m_families.end()) {
        return it->second;
    }
    {
        SqlQuery query(m_db, "SELECT id FROM family WHERE key = ?");
        query.bind(Aid);
        if (query.next()) {
            return m_families[std::string(Aid)] = query.getInt(0);
        }
    }
    if (!Acreate) {
        return 0;
    }
    const int32_t ordinal = bimFamilyOrdinal(Aid);
    {
        SqlQuery insert(m_db, "INSERT INTO family(key, name, system) VALUES(?, ?, ?)");
        insert.bind(Aid).bind(Aid).bind(int64_t(ordinal != BIM_NO_ORDINAL));
        if (!insert.run()) {
            return 0;
        }
    }
    // Must be read before the attributes are inserted below, as each insert replaces the
    // connection's last row id.
    const int64_t row = sqlite3_last_insert_rowid(m_db.handle());
    m_families[std::string(Aid)] = row;
    if (ordinal != BIM_NO_ORDINAL) {
        // A predefined family comes with its attributes, untyped until first used.
        for (uint32_t i = 0; i < BIM_ATTRIBUTE_COUNT; ++i) {
            const BimPredefinedAttribute& attribute = bimAttribute(i);
            if (attribute.family == ordinal &&
                insertAttribute(attribute.id, attribute.name, row, BIM_TYPE_NONE, attribute.valueFormat,
                                true) == 0) {
                return 0;
            }
        }
    }
    return row;
}

BimFamilyInfo BimStore::familyInfo(int64_t Afamily) {
    SqlQuery query(m_db, "SELECT key, name, system FROM family WHERE id = ?");
    query.bind(Afamily);
    if (!query.next()) {
        return {};
    }
    return {query.getText(0), query.getText(1), query.getInt(2) != 0};
}

std::vector<int64_t> BimStore::allFamilies() {
    std::vector<int64_t> result;
    SqlQuery query(m_db, "SELECT id FROM family ORDER BY id");
    while (query.next()) {
        result.push_back(query.getInt(0));
    }
    return result;
}

// The schema decides what goes with the family: its assignments to objects are deleted, while its
// attributes stay, with their values, and belong to no family from then on.
bool BimStore::removeFamily(std::string_view Aid) {
    forgetDefinitions();
    SqlQuery query(m_db, "DELETE FROM family WHERE key = ?");
    query.bind(Aid);
    // sqlite3_changes counts the rows the statement deleted itself and not those removed by the
    // foreign keys, so it is 0 exactly when there was no such family.
    return query.run() && sqlite3_changes(m_db.handle()) > 0;
}

bool BimStore::registerAllFamilies() {
    for (uint32_t i = 0; i < BIM_FAMILY_COUNT; ++i) {
        if (familyRow(bimFamilyId(i), true) == 0) {
            return false;
        }
    }
    return true;
}

std::vector<int64_t> BimStore::familyAttributes(int64_t Afamily) {
    return rows("SELECT id FROM attribute WHERE family = ? ORDER BY id", Afamily);
}

// An unknown attribute is created inside the family. A known one must agree in type, or be untyped
// and take this one, and it joins the family only if it has none yet; an attribute is never moved
// from one family to another.
bool BimStore::addFamilyAttribute(int64_t Afamily, std::string_view Aid, uint32_t Atype, uint32_t Aformat) {
    if (Afamily == 0 || Aid.empty() || !bimIsValueType(Atype)) {
        return false;
    }
    const int64_t row = attributeRow(Aid);
    if (row == 0) {
        return insertAttribute(Aid, Aid, Afamily, Atype, Aformat, false) != 0;
    }
    if (defineAttribute(Aid, Atype, Aformat) == 0) {
        return false;
    }
    // Fetched only now, because defineAttribute() may have emptied the cache.
    const BimAttributeInfo* info = attributeInfo(row);
    if (info->family == Afamily) {
        return true;
    }
    if (info->family != 0) {
        return m_db.failWith("attribute \"" + std::string(Aid) + "\" belongs to another family");
    }
    SqlQuery update(m_db, "UPDATE attribute SET family = ? WHERE id = ?");
    update.bind(Afamily).bind(row);
    forgetDefinitions();
    return update.run();
}

// Finds an attribute without creating it; null means unknown or a failed read. Only hits are
// cached, so an attribute added later is found by the next call. The pointer holds until
// forgetDefinitions().
const BimAttributeInfo* BimStore::cachedAttribute(std::string_view Aid) {
    if (auto it = m_attributes.find(Aid); it != m_attributes.end()) {
        return &it->second;
    }
    SqlQuery query(m_db, "SELECT id, key, name, family, value_type, value_format, system FROM attribute "
                         "WHERE key = ?");
    query.bind(Aid);
    if (!query.next()) {
        return nullptr;
    }
    BimAttributeInfo info{query.getInt(0),
                          query.getText(1),
                          query.getText(2),
                          query.getInt(3),
                          static_cast<uint32_t>(query.getInt(4)),
                          static_cast<uint32_t>(query.getInt(5)),
                          query.getInt(6) != 0};
    auto [it, added] = m_attributes.emplace(info.id, std::move(info));
    // The address of the stored element is shared between both maps, so m_attributes has to be a
    // container that does not move its elements when it grows.
    m_attributesByRow[it->second.row] = &it->second;
    return &it->second;
}

// An attribute whose key exists already is left as it is and its row is returned, so a result
// other than 0 does not prove that type, format or family are the ones passed in.
int64_t BimStore::insertAttribute(std::string_view Aid, std::string_view Aname, int64_t Afamily,
                                  uint32_t Atype, uint32_t Aformat, bool Asystem) {
    SqlQuery insert(m_db, "INSERT INTO attribute(key, name, family, value_type, value_format, system) "
                          "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(key) DO NOTHING");
    insert.bind(Aid).bind(Aname);
    if (Afamily != 0) {
        insert.bind(Afamily);
    } else {
        // NULL means no family. A 0 would be taken as a reference to family row 0, which does not
        // exist, and the foreign key would refuse it.
        insert.bindNull();
    }
    insert.bind(int64_t(Atype)).bind(int64_t(Aformat)).bind(int64_t(Asystem));
    if (!insert.run()) {
        return 0;
    }
    // The row is looked up by key because an insert skipped by the conflict clause leaves the last
    // row id at that of some earlier insert.
    const BimAttributeInfo* info = cachedAttribute(Aid);
    return info == nullptr ? 0 : info->row;
}

int64_t BimStore::enterPredefinedAttribute(int32_t Aordinal) {
    const BimPredefinedAttribute& attribute = bimAttribute(static_cast<uint32_t>(Aordinal));
    if (attribute.family != BIM_NO_ORDINAL) {
        // Entering the family brings all its predefined attributes along, this one among them, so
        // it only has to be looked up afterwards.
        familyRow(bimFamilyId(static_cast<uint32_t>(attribute.family)), true);
        const BimAttributeInfo* info = cachedAttribute(attribute.id);
        return info == nullptr ? 0 : info->row;
    }
    return insertAttribute(attribute.id, attribute.name, 0, BIM_TYPE_NONE, attribute.valueFormat, true);
}

// Unlike cachedAttribute(), this may write: a predefined attribute that the storage does not have
// yet is entered, together with its family.
int64_t BimStore::attributeRow(std::string_view Aid) {
    if (const BimAttributeInfo* info = cachedAttribute(Aid)) {
        return info->row;
    }
    const int32_t ordinal = bimAttributeOrdinal(Aid);
    return ordinal == BIM_NO_ORDINAL ? 0 : enterPredefinedAttribute(ordinal);
}

// Gives the row of an attribute that has the type Atype, creating it if needed. An untyped
// attribute takes the first type it is asked for, and from then on another type is refused. For an
// attribute that already has the type, Aformat is ignored.
int64_t BimStore::defineAttribute(std::string_view Aid, uint32_t Atype, uint32_t Aformat) {
    if (Aid.empty() || (!bimIsValueType(Atype) && Atype != BIM_TYPE_TABLE)) {
        m_db.failWith("attribute \"" + std::string(Aid) + "\": no id or no valid value type");
        return 0;
    }
    if (const int64_t row = attributeRow(Aid); row != 0) {
        const BimAttributeInfo* info = attributeInfo(row);
        if (info->valueType == Atype) {
            return row;
        }
        if (info->valueType != BIM_TYPE_NONE) {
            m_db.failWith("attribute \"" + std::string(Aid) + "\" holds values of type " +
                          std::to_string(info->valueType) + ", not " + std::to_string(Atype));
            return 0;
        }
        SqlQuery update(m_db, "UPDATE attribute SET value_type = ?, value_format = ? WHERE id = ?");
        // A format of 0 means "not given" and keeps the present one. The values are bound before
        // the cache is emptied, because info points into it.
        update.bind(int64_t(Atype)).bind(int64_t(Aformat != 0 ? Aformat : info->valueFormat)).bind(row);
        forgetDefinitions();
        return update.run() ? row : 0;
    }
    // A numbered id ("<predefined id> <n>") joins the family of its base attribute.
    int32_t base = BIM_NO_ORDINAL;
    uint32_t number = 0;
    if (bimSplitNumberedId(Aid, base, number)) {
        const BimPredefinedAttribute& predefined = bimAttribute(static_cast<uint32_t>(base));
        const int64_t family = predefined.family == BIM_NO_ORDINAL
                                   ? 0
                                   : familyRow(bimFamilyId(static_cast<uint32_t>(predefined.family)), true);
        // The number is appended to the name of the base attribute, so a base named "Width" with
        // number 2 is shown as "Width 2", while the key stays exactly as given.
        return insertAttribute(Aid, std::string(predefined.name) + ' ' + std::to_string(number), family,
                               Atype, Aformat != 0 ? Aformat : predefined.valueFormat, false);
    }
    return insertAttribute(Aid, Aid, 0, Atype, Aformat, false);
}

const BimAttributeInfo* BimStore::attributeInfo(int64_t Aattribute) {
    if (auto it = m_attributesByRow.find(Aattribute); it != m_attributesByRow.end()) {
        return it->second;
    }
    // The key is copied out and the query ended before cachedAttribute() loads the full
    // definition, which enters it in both maps.
    std::string id;
    {
        SqlQuery query(m_db, "SELECT key FROM attribute WHERE id = ?");
        query.bind(Aattribute);
        if (!query.next()) {
            return nullptr;
        }
        id = query.getText(0);
    }
    return cachedAttribute(id);
}

bool BimStore::removeAttribute(std::string_view Aid) {
    forgetDefinitions();
    // The foreign keys also delete the values of the attribute and the table rows that use it,
    // either as the table or as the reference.
    SqlQuery query(m_db, "DELETE FROM attribute WHERE key = ?");
    query.bind(Aid);
    return query.run() && sqlite3_changes(m_db.handle()) > 0;
}

bool BimStore::canAddAttribute(std::string_view Aid, uint32_t Atype, const uint32_t* Aformat) {
    if (Aid.empty() || !bimIsValueType(Atype)) {
        return false;
    }
    // Only looks and enters nothing: an attribute that is unknown or still untyped can take any
    // value type. A null Aformat means that the format does not matter.
    const BimAttributeInfo* info = cachedAttribute(Aid);
    if (info == nullptr || info->valueType == BIM_TYPE_NONE) {
        return true;
    }
    return info->valueType == Atype && (Aformat == nullptr || info->valueFormat == *Aformat);
}

bool BimStore::hasSettableAttribute(int64_t Aobject, std::string_view Aid) {
    if (const BimAttributeInfo* info = cachedAttribute(Aid)) {
        // An attribute without a family can be set on any object; otherwise the object must have
        // the attribute's family. The part after this block applies the same rule to predefined
        // attributes the storage does not have yet, without entering them.
        if (info->family == 0) {
            return true;
        }
        SqlQuery query(m_db, "SELECT 1 FROM object_family WHERE object = ? AND family = ?");
        query.bind(Aobject).bind(info->family);
        return query.next();
    }
    const int32_t ordinal = bimAttributeOrdinal(Aid);
    if (ordinal == BIM_NO_ORDINAL) {
        return false;
    }
    const int32_t family = bimAttribute(static_cast<uint32_t>(ordinal)).family;
    return family == BIM_NO_ORDINAL || hasFamily(Aobject, bimFamilyId(static_cast<uint32_t>(family)));
}

// ---------------------------------------------------------------------------------------
// Objects

int64_t BimStore::createObject(std::string_view Aname, const TGUID* AforeignId) {
    if (AforeignId != nullptr) {
        // One object per program object: a second create hands back the first.
        if (const int64_t existing = objectByForeignId(*AforeignId); existing != 0) {
            return existing;
        }
    }
    TGUID guid;
    if (!createGuid(guid)) {
        m_db.failWith("no random source for a new GUID");
        return 0;
    }
    SqlQuery insert(m_db, "INSERT INTO object(guid, foreign_id, name) VALUES(?, ?, ?)");
    insert.bindBlob(&guid, sizeof(guid));
    if (AforeignId != nullptr) {
        insert.bindBlob(AforeignId, sizeof(TGUID));
    } else {
        insert.bindNull();
    }
    insert.bind(Aname);
    return insert.run() ? sqlite3_last_insert_rowid(m_db.handle()) : 0;
}

int64_t BimStore::objectByGuid(const TGUID& Aguid) {
    SqlQuery query(m_db, "SELECT id FROM object WHERE guid = ?");
    query.bindBlob(&Aguid, sizeof(Aguid));
    return query.next() ? query.getInt(0) : 0;
}

int64_t BimStore::objectByForeignId(const TGUID& AforeignId) {
    SqlQuery query(m_db, "SELECT id FROM object WHERE foreign_id = ?");
    query.bindBlob(&AforeignId, sizeof(AforeignId));
    return query.next() ? query.getInt(0) : 0;
}

int64_t BimStore::objectByFamilyAndName(std::string_view Afamily, std::string_view Aname) {
    const int64_t family = familyRow(Afamily, false);
    if (family == 0) {
        return 0;
    }
    const BimAttributeInfo* baseName =
        cachedAttribute(bimAttribute(uint32_t(BimAttributeOrdinal::BASE_NAME)).id);
    // An object's name is its BASE_NAME value if it has one and the name column otherwise, the
    // same rule as in genericName(). If BASE_NAME is not in the storage yet, 0 is bound, which
    // matches no attribute row, and the name column decides. Among several matches the lowest id
    // wins.
    SqlQuery query(m_db, "SELECT o.id FROM object_family f JOIN object o ON o.id = f.object "
                         "LEFT JOIN value v ON v.object = o.id AND v.attribute = ?2 "
                         "WHERE f.family = ?1 AND coalesce(v.data, o.name) = ?3 ORDER BY o.id LIMIT 1");
    query.bind(family).bind(baseName == nullptr ? int64_t(0) : baseName->row).bind(Aname);
    return query.next() ? query.getInt(0) : 0;
}

std::vector<int64_t> BimStore::objectsByFamily(std::string_view Afamily) {
    const int64_t family = familyRow(Afamily, false);
    if (family == 0) {
        return {};
    }
    return rows("SELECT object FROM object_family WHERE family = ? ORDER BY object", family);
}

// Families, values and tables of the object go with it through the foreign keys. References to it
// in other objects are stored as plain GUIDs and stay; referencedObject() then gives 0 for them.
bool BimStore::removeObject(int64_t Aobject) {
    SqlQuery query(m_db, "DELETE FROM object WHERE id = ?");
    query.bind(Aobject);
    return query.run() && sqlite3_changes(m_db.handle()) > 0;
}

TGUID BimStore::objectGuid(int64_t Aobject) {
    SqlQuery query(m_db, "SELECT guid FROM object WHERE id = ?");
    query.bind(Aobject);
    TGUID guid = GUID_NULL;
    if (query.next()) {
        query.getBlob(0, &guid, sizeof(guid));
    }
    return guid;
}

std::string BimStore::genericName(int64_t Aobject) {
    const BimAttributeInfo* baseName =
        cachedAttribute(bimAttribute(uint32_t(BimAttributeOrdinal::BASE_NAME)).id);
    SqlQuery query(m_db,
                   "SELECT coalesce((SELECT data FROM value WHERE object = ?1 AND attribute = ?2), name) "
                   "FROM object WHERE id = ?1");
    query.bind(Aobject).bind(baseName == nullptr ? int64_t(0) : baseName->row);
    return query.next() ? query.getText(0) : std::string();
}

// The copy keeps its GUID but gets a new row id in this storage. An object here with the same GUID
// is removed first, with its values, so the result is a replacement and not a merge.
int64_t BimStore::copyObject(BimStore& Asource, int64_t Aobject) {
    TGUID guid = GUID_NULL;
    TGUID foreignId = GUID_NULL;
    bool hasForeignId = false;
    std::string name;
    {
        SqlQuery query(Asource.m_db, "SELECT guid, foreign_id, name FROM object WHERE id = ?");
        query.bind(Aobject);
        if (!query.next() || !query.getBlob(0, &guid, sizeof(guid))) {
            m_db.failWith("no object to copy");
            return 0;
        }
        hasForeignId = query.getBlob(1, &foreignId, sizeof(foreignId));
        name = query.getText(2);
    }
    if (const int64_t existing = objectByGuid(guid); existing != 0) {
        removeObject(existing);
    }
    int64_t copy = 0;
    {
        SqlQuery insert(m_db, "INSERT INTO object(guid, foreign_id, name) VALUES(?, ?, ?)");
        insert.bindBlob(&guid, sizeof(guid));
        // A foreign id is unique too, so the insert fails when an object with a different GUID
        // already has it.
        if (hasForeignId) {
            insert.bindBlob(&foreignId, sizeof(foreignId));
        } else {
            insert.bindNull();
        }
        insert.bind(std::string_view(name));
        if (!insert.run()) {
            return 0;
        }
        copy = sqlite3_last_insert_rowid(m_db.handle());
    }
    for (int64_t family : Asource.objectFamilies(Aobject)) {
        // Families and attributes are carried over by key, because row ids differ between
        // storages: a family in row 3 there may be in row 7 here.
        if (!addFamily(copy, Asource.familyInfo(family).id)) {
            return 0;
        }
    }
    for (int64_t attribute : Asource.assignedAttributes(Aobject)) {
        const BimAttributeInfo* sourceInfo = Asource.attributeInfo(attribute);
        if (sourceInfo == nullptr) {
            return 0;
        }
        // A copy, because the pointer leads into the cache of the source and would not survive
        // that cache being emptied by the calls below.
        const BimAttributeInfo source = *sourceInfo;
        // Applies to an attribute that belongs to a family in the source and that this storage
        // neither has nor knows as predefined. It is created in the family of the same key;
        // otherwise defineAttribute() below would create it without one.
        if (source.family != 0 && attributeRow(source.id) == 0 &&
            !addFamilyAttribute(familyRow(Asource.familyInfo(source.family).id, true), source.id,
                                source.valueType, source.valueFormat)) {
            return 0;
        }
        BimValue value;
        Asource.getValue(Aobject, attribute, value);
        if (defineAttribute(source.id, source.valueType, source.valueFormat) == 0 ||
            !setValue(copy, source.id, value)) {
            return 0;
        }
    }
    SqlQuery tables(Asource.m_db,
                    "SELECT a.key, r.key FROM object_table t JOIN attribute a ON a.id = t.attribute "
                    "JOIN attribute r ON r.id = t.reference WHERE t.object = ?");
    tables.bind(Aobject);
    while (tables.next()) {
        if (!setTable(copy, tables.getText(0), tables.getText(1))) {
            return 0;
        }
    }
    return tables.failed() ? 0 : copy;
}

int64_t BimStore::applicationObject(std::string_view Aname, std::string_view Achangeset) {
    const std::string_view family = bimFamilyId(uint32_t(BimFamilyOrdinal::APPLICATIONSPECIFIC));
    const std::string_view changeset =
        bimAttribute(uint32_t(BimAttributeOrdinal::APPLICATIONSPECIFIC_CHANGESET)).id;
    // The name and the change set together identify the object, so the first one that matches both
    // is returned and a new one is made only when there is none.
    for (int64_t object : objectsByFamily(family)) {
        BimValue value;
        if (genericName(object) == Aname && getValue(object, changeset, value) &&
            value.asText() == Achangeset) {
            return object;
        }
    }
    const int64_t object = createObject(Aname);
    if (object == 0 || !addFamily(object, family) ||
        !setValue(object, changeset, BimValue::text(std::string(Achangeset)))) {
        return 0;
    }
    return object;
}

int64_t BimStore::projectRangeObject(double Afrom, double Ato) {
    const std::string_view family = bimFamilyId(uint32_t(BimFamilyOrdinal::PROJECTRANGE));
    const std::string_view from = bimAttribute(uint32_t(BimAttributeOrdinal::PROJECTRANGE_FROM)).id;
    const std::string_view to = bimAttribute(uint32_t(BimAttributeOrdinal::PROJECTRANGE_TO)).id;
    for (int64_t object : objectsByFamily(family)) {
        BimValue start;
        BimValue end;
        // The comparison is exact, which works because doubles are stored unrounded: 0.3 finds a
        // range saved with 0.3, but the sum 0.1 + 0.2 is another double and gets a new object.
        if (getValue(object, from, start) && getValue(object, to, end) && start.asDouble() == Afrom &&
            end.asDouble() == Ato) {
            return object;
        }
    }
    const int64_t object = createObject();
    if (object == 0 || !addFamily(object, family) || !setValue(object, from, BimValue::float64(Afrom)) ||
        !setValue(object, to, BimValue::float64(Ato))) {
        return 0;
    }
    return object;
}

// ---------------------------------------------------------------------------------------
// Families of objects

bool BimStore::hasFamily(int64_t Aobject, std::string_view Afamily) {
    const int64_t family = familyRow(Afamily, false);
    if (family == 0) {
        return false;
    }
    SqlQuery query(m_db, "SELECT 1 FROM object_family WHERE object = ? AND family = ?");
    query.bind(Aobject).bind(family);
    return query.next();
}

bool BimStore::addFamily(int64_t Aobject, std::string_view Afamily) {
    const int64_t family = familyRow(Afamily, true);
    if (family == 0) {
        return false;
    }
    // Adding a family twice succeeds without a second row. OR IGNORE does not cover foreign keys,
    // so an object id that does not exist still fails.
    SqlQuery insert(m_db, "INSERT OR IGNORE INTO object_family(object, family) VALUES(?, ?)");
    insert.bind(Aobject).bind(family);
    return insert.run();
}

bool BimStore::removeObjectFamily(int64_t Aobject, std::string_view Afamily, bool AremoveValues) {
    const int64_t family = familyRow(Afamily, false);
    if (family == 0) {
        return false;
    }
    // The values go first, so a failure there leaves the family assigned. Without AremoveValues
    // they stay on the object, and assignedAttributesWithoutFamily() then lists their attributes.
    if (AremoveValues && !removeFamilyValues(Aobject, Afamily)) {
        return false;
    }
    SqlQuery query(m_db, "DELETE FROM object_family WHERE object = ? AND family = ?");
    query.bind(Aobject).bind(family);
    return query.run() && sqlite3_changes(m_db.handle()) > 0;
}

bool BimStore::removeFamilyValues(int64_t Aobject, std::string_view Afamily) {
    const int64_t family = familyRow(Afamily, false);
    if (family == 0) {
        return false;
    }
    SqlQuery query(m_db, "DELETE FROM value WHERE object = ?1 AND attribute IN "
                         "(SELECT id FROM attribute WHERE family = ?2)");
    query.bind(Aobject).bind(family);
    return query.run();
}

std::vector<int64_t> BimStore::objectFamilies(int64_t Aobject) {
    return rows("SELECT family FROM object_family WHERE object = ? ORDER BY family", Aobject);
}

// ---------------------------------------------------------------------------------------
// Values

bool BimStore::setValue(int64_t Aobject, std::string_view Aid, const BimValue& Avalue) {
    if (!bimIsValueType(Avalue.type)) {
        return m_db.failWith("not a value type: " + std::to_string(Avalue.type));
    }
    if (Avalue.type == BIM_TYPE_REFERENCE && Avalue.asGuid() == GUID_NULL) {
        // A reference to nothing is no reference.
        return removeValue(Aobject, Aid);
    }
    const BimAttributeInfo* info = cachedAttribute(Aid);
    // The quick way for an attribute that is already known with this type. In the other cases
    // defineAttribute() enters it, gives it its type, or refuses because it has another one.
    int64_t attribute = info != nullptr && info->valueType == Avalue.type ? info->row : 0;
    if (attribute == 0 && (attribute = defineAttribute(Aid, Avalue.type, 0)) == 0) {
        return false;
    }
    SqlQuery upsert(m_db, "INSERT INTO value(object, attribute, data) VALUES(?, ?, ?) "
                          "ON CONFLICT(object, attribute) DO UPDATE SET data = excluded.data");
    // Holds the packed form of a date-time until run() has read it, as the blob is bound without a
    // copy.
    std::array<uint8_t, 16> scratch;
    upsert.bind(Aobject).bind(attribute);
    bindValue(upsert, Avalue, scratch);
    return upsert.run();
}

// Saves rows for values that say nothing: setting an integer to 0 deletes its row, and getValue()
// then returns false but still delivers a 0. An attribute that is not in the storage is not
// created for this.
bool BimStore::setOrRemoveIfDefault(int64_t Aobject, std::string_view Aid, const BimValue& Avalue) {
    if (Avalue.isDefault()) {
        const BimAttributeInfo* info = cachedAttribute(Aid);
        // The removal is refused like the write would be for an attribute of another type.
        if (info != nullptr && info->valueType != BIM_TYPE_NONE && info->valueType != Avalue.type) {
            return m_db.failWith("attribute \"" + std::string(Aid) + "\" is of another type");
        }
        return info == nullptr || removeValue(Aobject, info->row);
    }
    return setValue(Aobject, Aid, Avalue);
}

bool BimStore::getValue(int64_t Aobject, std::string_view Aid, BimValue& aimValue) {
    const BimAttributeInfo* info = cachedAttribute(Aid);
    if (info == nullptr) {
        aimValue = BimValue();
        return false;
    }
    return getValue(Aobject, info->row, aimValue);
}

bool BimStore::getValue(int64_t Aobject, int64_t Aattribute, BimValue& aimValue) {
    const BimAttributeInfo* info = attributeInfo(Aattribute);
    // aimValue is set in every case, so callers that do not mind the difference can use it without
    // looking at the result. The result tells whether a value is stored.
    aimValue = BimValue::defaultOf(info == nullptr ? BIM_TYPE_NONE : info->valueType);
    if (info == nullptr || !bimIsValueType(info->valueType)) {
        return false;
    }
    SqlQuery query(m_db, "SELECT data FROM value WHERE object = ? AND attribute = ?");
    query.bind(Aobject).bind(Aattribute);
    if (!query.next()) {
        return false;
    }
    aimValue = readValue(query, 0, info->valueType);
    return true;
}

bool BimStore::hasValue(int64_t Aobject, std::string_view Aid) {
    const BimAttributeInfo* info = cachedAttribute(Aid);
    if (info == nullptr) {
        return false;
    }
    SqlQuery query(m_db, "SELECT 1 FROM value WHERE object = ? AND attribute = ?");
    query.bind(Aobject).bind(info->row);
    return query.next();
}

bool BimStore::removeValue(int64_t Aobject, std::string_view Aid) {
    const BimAttributeInfo* info = cachedAttribute(Aid);
    return info == nullptr || removeValue(Aobject, info->row);
}

bool BimStore::removeValue(int64_t Aobject, int64_t Aattribute) {
    SqlQuery query(m_db, "DELETE FROM value WHERE object = ? AND attribute = ?");
    query.bind(Aobject).bind(Aattribute);
    return query.run();
}

bool BimStore::removeAllValues(int64_t Aobject) {
    SqlQuery query(m_db, "DELETE FROM value WHERE object = ?");
    query.bind(Aobject);
    return query.run();
}

std::vector<int64_t> BimStore::assignedAttributes(int64_t Aobject) {
    return rows("SELECT attribute FROM value WHERE object = ? ORDER BY attribute", Aobject);
}

// Finds values whose attribute belongs to no family, or to one the object does not have. The NULL
// test is needed because NULL NOT IN (a list) is not true in SQL, so attributes without a family
// would drop out whenever the object has a family.
std::vector<int64_t> BimStore::assignedAttributesWithoutFamily(int64_t Aobject) {
    return rows(
        "SELECT v.attribute FROM value v JOIN attribute a ON a.id = v.attribute WHERE v.object = ?1 AND "
        "(a.family IS NULL OR a.family NOT IN (SELECT family FROM object_family WHERE object = ?1)) "
        "ORDER BY v.attribute",
        Aobject);
}

std::vector<int64_t> BimStore::assignedAttributesOfFamily(int64_t Aobject, int64_t Afamily) {
    std::vector<int64_t> result;
    SqlQuery query(m_db, "SELECT v.attribute FROM value v JOIN attribute a ON a.id = v.attribute "
                         "WHERE v.object = ? AND a.family = ? ORDER BY v.attribute");
    query.bind(Aobject).bind(Afamily);
    while (query.next()) {
        result.push_back(query.getInt(0));
    }
    return result;
}

int64_t BimStore::referencedObject(int64_t Aobject, std::string_view Aid) {
    const BimAttributeInfo* info = cachedAttribute(Aid);
    return info == nullptr ? 0 : referencedObject(Aobject, info->row);
}

// Gives 0 for a missing value, for an attribute of another type, and for a GUID that no object in
// this storage has.
int64_t BimStore::referencedObject(int64_t Aobject, int64_t Aattribute) {
    BimValue value;
    if (!getValue(Aobject, Aattribute, value) || value.type != BIM_TYPE_REFERENCE) {
        return 0;
    }
    return objectByGuid(value.asGuid());
}

// ---------------------------------------------------------------------------------------
// Tables and multi-line texts

bool BimStore::setTable(int64_t Aowner, std::string_view Aid, std::string_view AreferenceId) {
    // Only the attribute through which members point back is recorded, not the members themselves.
    // The reference is defined first, so when its key is already taken by another type the table
    // attribute is not created.
    const int64_t reference = defineAttribute(AreferenceId, BIM_TYPE_REFERENCE, 0);
    const int64_t table = reference == 0 ? 0 : defineAttribute(Aid, BIM_TYPE_TABLE, 0);
    if (table == 0) {
        return false;
    }
    SqlQuery upsert(m_db, "INSERT INTO object_table(object, attribute, reference) VALUES(?, ?, ?) "
                          "ON CONFLICT(object, attribute) DO UPDATE SET reference = excluded.reference");
    upsert.bind(Aowner).bind(table).bind(reference);
    return upsert.run();
}

std::vector<int64_t> BimStore::tableMembers(int64_t Aowner, std::string_view Aid) {
    const BimAttributeInfo* info = cachedAttribute(Aid);
    if (info == nullptr) {
        return {};
    }
    int64_t reference = 0;
    {
        SqlQuery query(m_db, "SELECT reference FROM object_table WHERE object = ? AND attribute = ?");
        query.bind(Aowner).bind(info->row);
        if (!query.next()) {
            return {};
        }
        reference = query.getInt(0);
    }
    const TGUID owner = objectGuid(Aowner);
    std::vector<int64_t> result;
    // The members are the objects whose reference attribute holds the owner's GUID, so setting or
    // removing that value on an object is what adds it to the table or takes it out. The index on
    // attribute and data serves this search. For an owner that does not exist the GUID is null,
    // which setValue() does not store, so nothing matches.
    SqlQuery query(m_db, "SELECT object FROM value WHERE attribute = ? AND data = ? ORDER BY object");
    query.bind(reference).bindBlob(&owner, sizeof(owner));
    while (query.next()) {
        result.push_back(query.getInt(0));
    }
    return result;
}

bool BimStore::multiLine(int64_t Aobject, std::string_view Aid, std::vector<std::string>& aimLines) {
    aimLines.clear();
    BimValue value;
    // Of the text types only USTRING is split into lines; a LOCATION is refused. A stored empty
    // text gives true with one empty line.
    if (!getValue(Aobject, Aid, value) || value.type != BIM_TYPE_USTRING) {
        return false;
    }
    aimLines = splitLines(value.asText());
    return true;
}

bool BimStore::addLine(int64_t Aobject, std::string_view Aid, std::string_view Aline,
                       std::vector<std::string>& aimLines) {
    BimValue value;
    // The line feed is added only if there is a value already: adding "b" to "a" stores "a\nb",
    // and the first line added stands alone. A stored empty text counts as a first, empty line, so
    // adding "b" to it gives "" and "b".
    std::string text = getValue(Aobject, Aid, value) ? value.asText() + '\n' : std::string();
    text += Aline;
    if (!setValue(Aobject, Aid, BimValue::text(text))) {
        aimLines.clear();
        return false;
    }
    aimLines = splitLines(text);
    return true;
}

} // namespace vx::morvex
