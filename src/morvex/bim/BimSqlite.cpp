#include "morvex/bim/BimSqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <cstring>
#include <filesystem>

namespace vx::morvex {

SqlDatabase::~SqlDatabase() {
    close();
}

namespace {

// The URI of a file opened for reading only. Where no write-ahead log lies beside it there
// is nothing uncommitted to read, and the file is opened as unchanging: SQLite then makes
// no journal files, which a reader may not be able to make or to remove again.
std::string readOnlyUri(const std::string& Apath) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : Apath) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || std::strchr("/._-~", c) != nullptr) {
            uri += c;
        } else {
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        }
    }
    struct stat wal {};
    return uri + (::stat((Apath + "-wal").c_str(), &wal) == 0 ? "?mode=ro" : "?mode=ro&immutable=1");
}

// SQLite's own file layer makes every name absolute, follows its links and refuses a result
// longer than its path limit (512 bytes), although the system takes far longer paths. A file
// in a deeper folder is opened as "/proc/self/fd/<folder>/<name>", through its folder held
// open; this layer keeps such a name as it is, so that the link is followed by the system
// at each open (of the file and of its journals) instead.
constexpr int SQLITE_PATH_LIMIT = 512;
constexpr const char* SHORT_NAME_VFS = "vx-short-names";

int keepName(sqlite3_vfs*, const char* Aname, int Asize, char* aimOut) {
    const size_t length = std::strlen(Aname);
    if (length >= static_cast<size_t>(Asize)) {
        return SQLITE_CANTOPEN;
    }
    std::memcpy(aimOut, Aname, length + 1);
    return SQLITE_OK;
}

const char* shortNameVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs own = *sqlite3_vfs_find(nullptr);
        own.zName = SHORT_NAME_VFS;
        own.xFullPathname = keepName;
        own.pNext = nullptr;
        return own;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? SHORT_NAME_VFS : nullptr;
}

} // namespace

bool SqlDatabase::open(const std::string& Apath, bool Acreate, bool AreadOnly) {
    close();
    int flags = SQLITE_OPEN_NOMUTEX;
    if (AreadOnly) {
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    } else {
        flags |= SQLITE_OPEN_READWRITE | (Acreate ? SQLITE_OPEN_CREATE : 0);
    }
    std::string path = Apath;
    const char* vfs = nullptr;
    std::error_code error;
    // The path as SQLite would make it, links followed, with room for the longest journal
    // suffix it adds.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(Apath, error);
    if (!error && absolute.string().size() + std::strlen("-journal") >= SQLITE_PATH_LIMIT) {
        m_folder = ::open(absolute.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        vfs = m_folder >= 0 ? shortNameVfs() : nullptr;
        if (vfs != nullptr) {
            path = "/proc/self/fd/" + std::to_string(m_folder) + "/" + absolute.filename().string();
        }
    }
    const std::string name = AreadOnly ? readOnlyUri(path) : path;
    if (sqlite3_open_v2(name.c_str(), &m_db, flags, vfs) != SQLITE_OK) {
        fail("cannot open");
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A file must not be able to make our statements do more than they say: no schema
    // objects may run code of their own, and the schema cannot be written directly.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(m_db, SQL_BUSY_WAIT_MS);
    return true;
}

void SqlDatabase::close() {
    m_statements.clear();
    if (m_db != nullptr) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

bool SqlDatabase::exec(const char* Asql) {
    if (const int code = sqlite3_exec(m_db, Asql, nullptr, nullptr, nullptr); code != SQLITE_OK) {
        fail("statement failed");
        afterFailure(sqlite3_extended_errcode(m_db));
        return false;
    }
    return true;
}

SqlStatement& SqlDatabase::statement(const char* Asql) {
    auto& slot = m_statements[Asql];
    if (!slot) {
        slot = std::make_unique<SqlStatement>(*this, Asql);
    }
    return *slot;
}

bool SqlDatabase::fail(std::string_view Acontext) {
    std::string message(Acontext);
    if (m_db != nullptr) {
        message += ": ";
        message += sqlite3_errmsg(m_db);
    }
    return failWith(std::move(message));
}

bool SqlDatabase::failWith(std::string Amessage) {
    m_lastError = std::move(Amessage);
    return false;
}

SqlStatement::SqlStatement(SqlDatabase& Adb, const char* Asql) : m_db(Adb) {
    if (sqlite3_prepare_v3(Adb.handle(), Asql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) !=
        SQLITE_OK) {
        Adb.fail("cannot prepare a statement");
        m_stmt = nullptr;
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(m_stmt);
}

SqlQuery::SqlQuery(SqlStatement& Astatement) : m_statement(Astatement), m_failed(!Astatement.isValid()) {}

SqlQuery::~SqlQuery() {
    if (m_statement.isValid()) {
        sqlite3_reset(m_statement.handle());
        sqlite3_clear_bindings(m_statement.handle());
    }
}

SqlQuery& SqlQuery::bindNull() {
    if (!m_failed) {
        sqlite3_bind_null(m_statement.handle(), m_nextParameter);
    }
    ++m_nextParameter;
    return *this;
}

SqlQuery& SqlQuery::bind(int64_t Avalue) {
    if (!m_failed) {
        sqlite3_bind_int64(m_statement.handle(), m_nextParameter, Avalue);
    }
    ++m_nextParameter;
    return *this;
}

SqlQuery& SqlQuery::bind(double Avalue) {
    if (!m_failed) {
        sqlite3_bind_double(m_statement.handle(), m_nextParameter, Avalue);
    }
    ++m_nextParameter;
    return *this;
}

SqlQuery& SqlQuery::bind(std::string_view Atext) {
    if (!m_failed) {
        // A non-null pointer even for the empty text, so that it binds '' and not NULL.
        sqlite3_bind_text64(m_statement.handle(), m_nextParameter, Atext.empty() ? "" : Atext.data(),
                            Atext.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    ++m_nextParameter;
    return *this;
}

SqlQuery& SqlQuery::bindBlob(const void* Adata, size_t Asize) {
    if (!m_failed) {
        sqlite3_bind_blob64(m_statement.handle(), m_nextParameter, Adata, Asize, SQLITE_STATIC);
    }
    ++m_nextParameter;
    return *this;
}

SqlQuery& SqlQuery::bindColumn(const SqlQuery& Asource, int Acolumn) {
    if (!m_failed) {
        sqlite3_bind_value(m_statement.handle(), m_nextParameter,
                           sqlite3_column_value(Asource.m_statement.handle(), Acolumn));
    }
    ++m_nextParameter;
    return *this;
}

bool SqlQuery::next() {
    if (m_failed) {
        return false;
    }
    SqlDatabase& db = m_statement.database();
    int rc = sqlite3_step(m_statement.handle());
    for (bool retried = false; rc != SQLITE_ROW && rc != SQLITE_DONE; retried = true) {
        db.fail("query failed");
        const int code = sqlite3_extended_errcode(db.handle());
        sqlite3_reset(m_statement.handle());
        // The handler runs with this statement reset, so that it may end the transaction.
        if (!db.afterFailure(code) || retried) {
            m_failed = true;
            return false;
        }
        rc = sqlite3_step(m_statement.handle());
    }
    return rc == SQLITE_ROW;
}

bool SqlQuery::run() {
    while (next()) {
    }
    return !m_failed;
}

bool SqlQuery::isNull(int Acolumn) const {
    return columnType(Acolumn) == SQLITE_NULL;
}

int64_t SqlQuery::getInt(int Acolumn) const {
    return sqlite3_column_int64(m_statement.handle(), Acolumn);
}

double SqlQuery::getDouble(int Acolumn) const {
    return sqlite3_column_double(m_statement.handle(), Acolumn);
}

std::string SqlQuery::getText(int Acolumn) const {
    const auto* text = sqlite3_column_text(m_statement.handle(), Acolumn);
    const int size = sqlite3_column_bytes(m_statement.handle(), Acolumn);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

bool SqlQuery::getBlob(int Acolumn, void* aimData, size_t Asize) const {
    if (columnType(Acolumn) != SQLITE_BLOB) {
        return false;
    }
    const void* data = sqlite3_column_blob(m_statement.handle(), Acolumn);
    if (static_cast<size_t>(sqlite3_column_bytes(m_statement.handle(), Acolumn)) != Asize) {
        return false;
    }
    std::memcpy(aimData, data, Asize);
    return true;
}

int SqlQuery::columnType(int Acolumn) const {
    return sqlite3_column_type(m_statement.handle(), Acolumn);
}

} // namespace vx::morvex
