/*
 * Wraps the SQLite C API. Database owns the connection handle and Statement owns one prepared
 * statement holding a raw pointer back to its Database, so a Statement must not outlive it. Every
 * failure goes through Database::failed, which records the Trouble kind from the extended error
 * code and builds its text with failure_text. Transaction issues BEGIN IMMEDIATE and rolls back in
 * its destructor unless commit succeeded.
 */
#include "journal/database.h"

#include <sqlite3.h>

#include <system_error>

namespace tovexa::journal {
namespace {

Trouble trouble_of(int code) {
    // Extended codes keep the primary code in their low byte, so the mask maps SQLITE_IOERR_WRITE
    // onto SQLITE_IOERR and SQLITE_BUSY_SNAPSHOT onto SQLITE_BUSY. Any code not listed is Other.
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Trouble::Damaged;
        case SQLITE_FULL:
            return Trouble::Full;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Trouble::Busy;
        default:
            return Trouble::Other;
    }
}

}  // namespace

std::string failure_text(sqlite3* db) {
    // sqlite3_open_v2 leaves the handle null only when it could not allocate it, hence this text.
    if (db == nullptr)
        return "mémoire insuffisante";
    const int code = sqlite3_extended_errcode(db);
    // A failed system call says more than SQLite's "disk I/O error": "File
    // too large", "Permission denied". SQLite keeps its number only for these
    // two kinds, and keeps it after: for any other the number may be stale.
    const int primary = code & 0xFF;
    if (const int err = sqlite3_system_errno(db);
        err != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN))
        return std::generic_category().message(err);
    return sqlite3_errmsg(db);
}

Statement::~Statement() {
    // Finalizing a null handle does nothing, which covers a moved-from statement.
    sqlite3_finalize(statement_);
}

// Only the handle is taken from the source. Its Database pointer stays, but is unused once the
// handle is null.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), statement_(other.statement_) {
    other.statement_ = nullptr;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before the statement runs.
    // The size is passed, so the text needs no terminator.
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
    // A null pointer would bind NULL, not an empty blob.
    static const std::uint8_t nothing = 0;
    sqlite3_bind_blob64(statement_, index, bytes.empty() ? &nothing : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind_null(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

Result<bool> Statement::step() {
    // Any code other than ROW or DONE goes to the Database, which records its Trouble and words
    // the connection's last error.
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    return db_->failed();
}

Status Statement::run() {
    // Steps until SQLITE_DONE, stepping past any rows the statement gives.
    for (;;) {
        auto row = step();
        if (!row)
            return std::move(row).take_error();
        if (!*row)
            return {};
    }
}

void Statement::reset() {
    // sqlite3_reset alone keeps the parameters. Clearing them means any parameter not bound again
    // is NULL on the next run.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::text(int column) const {
    // The text pointer is taken before the byte count, so the count is that of the text as
    // converted. A NULL column gives an empty string, the same as empty text.
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
}

std::vector<std::uint8_t> Statement::blob(int column) const {
    // A NULL column and a zero-length blob both give an empty vector, since SQLite returns a null
    // pointer for either.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr)
        return {};
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

Result<Database> Database::open(const std::string& path, int flags,
                                std::chrono::milliseconds busy_timeout) {
    sqlite3* db = nullptr;
    // The handle is wrapped at once, even when opening failed, so the destructor closes it on
    // every path and failed() can still read its error first.
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Database database(db);
    if (code != SQLITE_OK)
        return database.failed();
    // Extended codes are switched on so that trouble_of and failure_text see the detailed kinds.
    // The time-out is narrowed to an int of milliseconds.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(busy_timeout.count()));
    return database;
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept : db_(other.db_), trouble_(other.trouble_) {
    other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The handle this object held is closed before it takes over the other's.
        sqlite3_close_v2(db_);
        db_ = other.db_;
        trouble_ = other.trouble_;
        other.db_ = nullptr;
    }
    return *this;
}

void Database::close() {
    // After this, prepare and execute fail through failed() with NOT_OPEN_TEXT.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

Error Database::failed() {
    if (db_ == nullptr) {
        trouble_ = Trouble::Other;
        return fail(NOT_OPEN_TEXT);
    }
    trouble_ = trouble_of(sqlite3_extended_errcode(db_));
    return fail(failure_text(db_));
}

Result<Statement> Database::prepare(std::string_view sql) {
    if (db_ == nullptr)
        return failed();
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so the SQL needs no terminator. Only its first statement is compiled.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return failed();
    }
    return Statement(*this, statement);
}

Status Database::execute(std::string_view sql) {
    if (db_ == nullptr)
        return failed();
    // sqlite3_exec needs a terminated string, hence the copy. It runs every statement in the text.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    return {};
}

Result<std::int64_t> Database::integer(std::string_view sql) {
    auto statement = prepare(sql);
    if (!statement)
        return std::move(statement).take_error();
    auto row = statement->step();
    if (!row)
        return std::move(row).take_error();
    // A query that gives no row yields 0, the same as a row holding 0.
    return *row ? statement->integer(0) : 0;
}

std::int64_t Database::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(db_);
}

Result<Transaction> Transaction::begin(Database& db) {
    if (auto begun = db.execute("BEGIN IMMEDIATE"); !begun)
        return std::move(begun).take_error();
    return Transaction(db);
}

Transaction::~Transaction() {
    // sqlite3_exec is called directly rather than through execute, so a failing ROLLBACK never
    // calls failed() and the trouble of the failure that led here is kept.
    if (db_ != nullptr)
        sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit() {
    if (auto committed = db_->execute("COMMIT"); !committed)
        return committed;
    // Only a successful COMMIT disarms the destructor. After a failed one, the rollback still runs
    // when the Transaction is destroyed.
    db_ = nullptr;
    return {};
}

}  // namespace tovexa::journal
