#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vx::morvex {

// A thin RAII layer over SQLite for the BIM storage. Every value reaches a statement as a
// bound parameter; statement texts are fixed literals of this library.

class SqlStatement;

// How long a statement waits for a lock that another connection holds before it fails.
inline constexpr int SQL_BUSY_WAIT_MS = 5000;

class SqlDatabase {
public:
    SqlDatabase() = default;
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens Apath (":memory:" for a database without a file), creating it only when
    // Acreate, for reading only when AreadOnly. False with the reason in lastError()
    // otherwise.
    bool open(const std::string& Apath, bool Acreate, bool AreadOnly = false);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // Runs fixed statements that take no parameters.
    bool exec(const char* Asql);
    // The prepared statement of a fixed text, made once and kept until close. The text's
    // address is the key, so callers pass literals.
    SqlStatement& statement(const char* Asql);

    // Called after a statement failed, with SQLite's extended result code, once the failure
    // is recorded; true when the statement is to be run once more (the handler has made
    // that possible). The owner of the connection decides what a failure means for its
    // transaction.
    using FailureHandler = std::function<bool(int Acode)>;
    void setFailureHandler(FailureHandler Ahandler) { m_onFailure = std::move(Ahandler); }
    bool afterFailure(int Acode) { return m_onFailure && m_onFailure(Acode); }

    // Records a failure from SQLite (with Acontext in front) and returns false.
    bool fail(std::string_view Acontext);
    bool failWith(std::string Amessage);
    const std::string& lastError() const { return m_lastError; }

private:
    sqlite3* m_db = nullptr;
    // The file's folder, held open while a file in a deep folder is reached through it.
    int m_folder = -1;
    std::unordered_map<const char*, std::unique_ptr<SqlStatement>> m_statements;
    std::string m_lastError;
    FailureHandler m_onFailure;
};

// One prepared statement. Use it through SqlQuery, which clears it after the use.
class SqlStatement {
public:
    SqlStatement(SqlDatabase& Adb, const char* Asql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt* handle() const { return m_stmt; }
    SqlDatabase& database() const { return m_db; }

private:
    SqlDatabase& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One execution of a statement: binds parameters (1-based, in order), steps through the
// rows and resets the statement when it goes out of scope. Texts and blobs are bound
// without a copy, so they must outlive the query.
class SqlQuery {
public:
    explicit SqlQuery(SqlStatement& Astatement);
    SqlQuery(SqlDatabase& Adb, const char* Asql) : SqlQuery(Adb.statement(Asql)) {}
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    SqlQuery& bindNull();
    SqlQuery& bind(int64_t Avalue);
    SqlQuery& bind(double Avalue);
    SqlQuery& bind(std::string_view Atext);
    SqlQuery& bindBlob(const void* Adata, size_t Asize);
    // Binds the value of a column of another query's current row, whatever its kind.
    SqlQuery& bindColumn(const SqlQuery& Asource, int Acolumn);

    // True while a row is there; false at the end and on failure (then failed() is true and
    // the database's lastError says why).
    bool next();
    // Runs a statement that returns no rows.
    bool run();
    bool failed() const { return m_failed; }

    bool isNull(int Acolumn) const;
    int64_t getInt(int Acolumn) const;
    double getDouble(int Acolumn) const;
    std::string getText(int Acolumn) const;
    // The blob's bytes when it has exactly Asize of them; false otherwise.
    bool getBlob(int Acolumn, void* aimData, size_t Asize) const;
    // SQLite's storage class of the column (SQLITE_INTEGER and so on).
    int columnType(int Acolumn) const;

private:
    SqlStatement& m_statement;
    int m_nextParameter = 1;
    bool m_failed = false;
};

} // namespace vx::morvex
