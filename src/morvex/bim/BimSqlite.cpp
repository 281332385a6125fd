#include "morvex/bim/BimSqlite.h"

#include <sqlite3.h>

#include <cstring>

namespace vx::morvex {

SqlDatabase::~SqlDatabase() {
    close();
}

bool SqlDatabase::open(const std::string& Apath, bool Acreate) {
    close();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (Acreate) {
        flags |= SQLITE_OPEN_CREATE;
    }
    if (sqlite3_open_v2(Apath.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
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
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

void SqlDatabase::close() {
    m_statements.clear();
    if (m_db != nullptr) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool SqlDatabase::exec(const char* Asql) {
    if (sqlite3_exec(m_db, Asql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("statement failed");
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
    const int rc = sqlite3_step(m_statement.handle());
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        m_failed = true;
        m_statement.database().fail("query failed");
    }
    return false;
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
