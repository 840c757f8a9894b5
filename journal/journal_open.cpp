// Opening the journal: the place made private, the connection set up for
// sharing (write-ahead log, busy time-out), the schema checked before
// anything is written and brought up to date; a damaged file set aside.

#include <sqlite3.h>

#include "journal/journal.h"
#include "journal/schema.h"
#include "journal/set_aside.h"
#include "journal/time_text.h"

namespace tovexa::journal {
namespace {

std::string open_failed_text(const std::string& path, const std::string& why) {
    return "le carnet " + path + " ne peut pas être ouvert : " + why;
}

// A connection ready for use, or why not; `trouble` tells a damaged file
// from the rest, `identity` which file was found so.
struct Connection {
    std::optional<Database> db;
    std::string failure;
    std::string reason;  // SQLite's or the system's words alone
    Trouble trouble = Trouble::None;
    FileIdentity identity;
};

Connection refused(Connection c, std::string text, Trouble trouble = Trouble::Other,
                   std::string reason = {}) {
    c.db.reset();
    c.failure = std::move(text);
    c.reason = std::move(reason);
    c.trouble = trouble;
    return c;
}

Connection connect(const JournalPlace& place, const JournalOptions& options) {
    Connection c;
    if (auto prepared = prepare_place(place); !prepared)
        return refused(std::move(c), open_failed_text(place.path, prepared.error()));
    auto db = Database::open(place.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             options.busy_timeout);
    if (!db)
        return refused(std::move(c), open_failed_text(place.path, db.error()));
    c.db.emplace(std::move(*db));
    Database& d = *c.db;
    if (auto identity = identity_of(place.path))
        c.identity = *identity;
    const auto broken = [&](const Error& e) {
        const Trouble trouble = d.trouble();
        return refused(std::move(c), open_failed_text(place.path, e.text), trouble, e.text);
    };
    // Read before anything is written: a later Tovexa's journal, or some
    // other program's database, is left exactly as it was found. Both in one
    // statement, so in one snapshot: read apart, a migration another process
    // commits in between would show its tables beside the old version 0.
    std::int64_t version = 0;
    std::int64_t tables = 0;
    {
        auto found = d.prepare(
            "SELECT user_version, (SELECT count(*) FROM sqlite_master) FROM pragma_user_version");
        if (!found)
            return broken(std::move(found).take_error());
        auto row = found->step();
        if (!row)
            return broken(std::move(row).take_error());
        if (*row) {
            version = found->integer(0);
            tables = found->integer(1);
        }
    }
    if (version > JOURNAL_SCHEMA_VERSION) {
        return refused(std::move(c), newer_schema_text(place.path, static_cast<int>(version),
                                                       JOURNAL_SCHEMA_VERSION));
    }
    if (version == 0 && tables > 0)
        return refused(std::move(c), foreign_file_text(place.path));
    // A folder where the log cannot be shared (some network file systems)
    // keeps the rollback journal: slower to share, as safe.
    if (auto wal = d.execute("PRAGMA journal_mode = WAL"); !wal)
        return broken(std::move(wal).take_error());
    // The pending record is on disk before the sound's first byte leaves.
    if (auto set = d.execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"); !set)
        return broken(std::move(set).take_error());
    if (auto migrated = migrate(d, journal_migrations(), place.path); !migrated) {
        const Trouble trouble = d.trouble();
        if (trouble == Trouble::None)  // refused by the migration itself
            return refused(std::move(c), migrated.error());
        return refused(std::move(c), open_failed_text(place.path, migrated.error()), trouble,
                       migrated.error());
    }
    return c;
}

}  // namespace

Journal::Journal(JournalPlace place, Database db, JournalOptions options, bool read_only)
    : place_(std::move(place)),
      db_(std::move(db)),
      options_(std::move(options)),
      read_only_(read_only) {}

Journal::Journal(Journal&&) noexcept = default;
Journal& Journal::operator=(Journal&&) noexcept = default;
Journal::~Journal() = default;

std::string Journal::now_text() const {
    return utc_text(options_.now());
}

Error Journal::reading_failed(Error error) {
    return failed(std::move(error), "lu");
}

Error Journal::writing_failed(Error error) {
    return failed(std::move(error), "écrit");
}

Error Journal::failed(Error error, const char* what) {
    const Trouble trouble = db_.trouble();
    db_.forget_trouble();
    switch (trouble) {
        case Trouble::Damaged: {
            if (read_only_)
                break;
            // Never written over: the file goes aside, a new one takes its
            // name, and this failure is where the owner hears of it.
            auto identity = identity_of(place_.path);
            db_.close();
            auto aside = identity ? set_aside(place_.path, *identity, options_.now())
                                  : Result<std::string>(std::string());
            Connection fresh = connect(place_, options_);
            if (fresh.db)
                db_ = std::move(*fresh.db);
            if (!aside) {
                return fail("le carnet " + place_.path + " est endommagé (" + error.text +
                            ") et n'a pas pu être mis de côté : " + aside.error());
            }
            if (aside->empty())  // another process set it aside first
                return fail("le carnet " + place_.path + " était endommagé (" + error.text +
                            ") : un autre programme l'a remplacé");
            return fail(set_aside_text(place_.path, *aside, error.text));
        }
        case Trouble::Full:
            error.text = "disque plein (" + error.text + ")";
            break;
        case Trouble::Busy:
            error.text = "occupé trop longtemps par un autre programme";
            break;
        case Trouble::None:
        case Trouble::Other:
            break;
    }
    return fail("le carnet " + place_.path + " ne peut pas être " + what + " : " + error.text);
}

OpenedJournal open_journal(const JournalOptions& options) {
    auto place = journal_place_from_environment();
    if (!place)
        return {fail("le carnet ne peut pas être ouvert : " + place.error()), std::nullopt};
    return open_journal_at(*place, options);
}

OpenedJournal open_journal_at(const JournalPlace& place, const JournalOptions& options) {
    Connection first = connect(place, options);
    if (first.db)
        return {Journal(place, std::move(*first.db), options, false), std::nullopt};
    if (first.trouble != Trouble::Damaged)
        return {fail(first.failure), std::nullopt};
    auto aside = set_aside(place.path, first.identity, options.now());
    if (!aside) {
        return {fail(first.failure + " ; il n'a pas pu être mis de côté : " + aside.error()),
                std::nullopt};
    }
    Connection fresh = connect(place, options);
    if (!fresh.db)
        return {fail(fresh.failure), std::nullopt};
    std::optional<std::string> notice;
    if (!aside->empty())
        notice = set_aside_text(place.path, *aside, first.reason);
    return {Journal(place, std::move(*fresh.db), options, false), std::move(notice)};
}

Result<Journal> open_set_file(const std::string& file) {
    auto db = Database::open(file, SQLITE_OPEN_READONLY, JournalOptions{}.busy_timeout);
    if (!db)
        return fail("le fichier " + file + " ne peut pas être lu : " + db.error());
    auto version = schema_version(*db);
    if (!version)
        return fail("le fichier " + file + " ne peut pas être lu : " + version.error());
    if (*version > JOURNAL_SCHEMA_VERSION)
        return fail(newer_schema_text(file, *version, JOURNAL_SCHEMA_VERSION));
    // Exports began with the first schema: any other is not one of ours.
    if (*version < 1)
        return fail(foreign_file_text(file));
    if (auto keys = db->execute("PRAGMA foreign_keys = ON"); !keys)
        return fail("le fichier " + file + " ne peut pas être lu : " + keys.error());
    return Journal(JournalPlace{file, false}, std::move(*db), JournalOptions{}, true);
}

}  // namespace tovexa::journal
