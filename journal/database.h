#pragma once
// One SQLite connection and its statements, owned so that every path closes
// them, with failures as values: the text says what SQLite or the system
// said, and the kind of trouble is kept for whoever must act on it (a
// damaged file is set aside, a busy one is not).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovexa::journal {

enum class Trouble {
    None,
    Damaged,  // not a database, or a database whose pages do not hold together
    Full,     // no room left on the disk
    Busy,     // another connection held it past the busy time-out
    Other,
};

class Database;

inline constexpr const char* NOT_OPEN_TEXT = "le carnet n'est pas ouvert";

class Statement {
public:
    Statement(Database& db, sqlite3_stmt* statement) : db_(&db), statement_(statement) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Parameters count from 1, as SQLite's do.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind_blob(int index, std::span<const std::uint8_t> bytes);
    Statement& bind_null(int index);
    template <typename T>
    Statement& bind_optional(int index, const std::optional<T>& value) {
        return value ? bind(index, static_cast<std::int64_t>(*value)) : bind_null(index);
    }

    // True while it gives a row; false once done. A failure carries
    // SQLite's text; the connection keeps its kind (Database::trouble).
    Result<bool> step();
    // Runs it to its end, rows ignored.
    Status run();
    // Ready to run again with new parameters.
    void reset();

    // Columns count from 0.
    bool is_null(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    Database* db_;
    sqlite3_stmt* statement_;
};

class Database {
public:
    // `flags` as sqlite3_open_v2 takes them. The busy time-out makes a
    // connection wait for another's transaction rather than fail at once.
    static Result<Database> open(const std::string& path, int flags,
                                 std::chrono::milliseconds busy_timeout);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Result<Statement> prepare(std::string_view sql);
    // One or more statements without parameters or rows.
    Status execute(std::string_view sql);
    // The first column of the first row of a query that gives one integer.
    Result<std::int64_t> integer(std::string_view sql);
    std::int64_t last_insert_id() const;
    // Rows the last INSERT, UPDATE or DELETE changed.
    std::int64_t changes() const;
    // Closes the connection; every later call fails with NOT_OPEN_TEXT.
    void close();

    // The kind of the last failure since forget_trouble, kept through the
    // rollback that follows it.
    Trouble trouble() const { return trouble_; }
    void forget_trouble() { trouble_ = Trouble::None; }
    // Takes note of the failure SQLite just reported and gives its text.
    Error failed();

    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
    Trouble trouble_ = Trouble::None;
};

// The text of the connection's last failure: the system's description when
// a system call failed, else SQLite's own words.
std::string failure_text(sqlite3* db);

// BEGIN IMMEDIATE: the write lock is taken at once, so that two writers
// queue on the busy time-out instead of one failing at its first write.
// Rolled back unless committed.
class Transaction {
public:
    static Result<Transaction> begin(Database& db);
    ~Transaction();
    Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction& operator=(Transaction&&) = delete;

    Status commit();

private:
    explicit Transaction(Database& db) : db_(&db) {}
    Database* db_;
};

}  // namespace tovexa::journal
