// A board's set in a file of its own: a small journal of the same schema,
// written whole beside its name and renamed onto it; and read back.

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/temporary_file.h"
#include "journal/journal.h"
#include "journal/rows.h"
#include "journal/schema.h"

namespace tovexa::journal {
namespace {

std::string export_failed_text(const std::string& file, const std::string& why) {
    // Every export failure is worded through this, naming the target file.
    return "l'export vers " + file + " a échoué : " + why;
}

// Removed unless kept: a failed export leaves nothing behind.
class TemporaryName {
public:
    explicit TemporaryName(std::string path) : path_(std::move(path)) {}
    ~TemporaryName() {
        // An empty path marks a file that was kept.
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const std::string& path() const { return path_; }
    // Called only once the file has been renamed onto its final name.
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// "(4, 9, 12)": ids are integers, safe to write into the statement.
std::string id_list(const BoardSet& set) {
    std::string list = "(";
    for (const SoundRecord& sound : set.sounds)
        list += (list.size() > 1 ? ", " : "") + std::to_string(sound.id);
    return list + ")";
}

// The rows, copied by the journal's own connection with the file attached:
// the pages go across as they are stored, never inflated. Every sound of the
// set is the set's board's there, a copy from another board included.
Status copy_rows(Database& db, const BoardSet& set) {
    // Every copy runs in one transaction on the journal's connection, so the attached file gets
    // all the rows or none.
    auto transaction = Transaction::begin(db);
    if (!transaction)
        return std::move(transaction).take_error();
    auto board = rows::board_id(db, set.serial);
    if (!board)
        return std::move(board).take_error();
    if (!*board)
        return fail("le bruiteur " + set.serial + " n'est pas dans le carnet");
    const std::string ids = id_list(set);
    const std::string board_id = std::to_string(**board);
    // The board goes first, then the contents its sounds point at, then the sounds. The named
    // column list lets the sounds copy put the set's board id in board_id and leave rewrite_of
    // NULL.
    const std::string statements[] = {
        "INSERT INTO export.boards SELECT * FROM main.boards WHERE id = " + board_id,
        "INSERT INTO export.contents SELECT * FROM main.contents WHERE id IN "
        "(SELECT content_id FROM main.sounds WHERE id IN " +
            ids + ")",
        "INSERT INTO export.sounds (id, board_id, state, place, sent_name, stored_name, size, "
        "kind, day, month, year, hour, content_id, source_path, source_sha256, range_start, "
        "range_end, fade_in, fade_out, normalize, trim_silence, rewrite_of, written_at, "
        "confirmed_at, program_version) "
        "SELECT id, " +
            board_id +
            ", state, place, sent_name, stored_name, size, kind, day, "
            "month, year, hour, content_id, source_path, source_sha256, range_start, range_end, "
            "fade_in, fade_out, normalize, trim_silence, NULL, written_at, confirmed_at, "
            "program_version FROM main.sounds WHERE id IN " +
            ids,
    };
    for (const std::string& statement : statements) {
        if (auto done = db.execute(statement); !done)
            return done;
    }
    // The set is written as a plain set, aim 0, keeping its id, reason and time.
    auto add = db.prepare(
        "INSERT INTO export.sets (id, board_id, reason, made_at, aim) VALUES (?1, ?2, ?3, ?4, 0)");
    if (!add)
        return std::move(add).take_error();
    add->bind(1, set.id).bind(2, **board).bind(3, rows::code_of(set.reason)).bind(4, set.made_at);
    if (auto done = add->run(); !done)
        return done;
    auto member = db.prepare(
        "INSERT INTO export.set_sounds (set_id, position, sound_id) VALUES (?1, ?2, ?3)");
    if (!member)
        return std::move(member).take_error();
    // Positions count from 1 in the order of set.sounds. reset clears the previous row's bindings
    // before each sound is bound.
    for (std::size_t i = 0; i < set.sounds.size(); ++i) {
        member->reset();
        member->bind(1, set.id).bind(2, static_cast<std::int64_t>(i + 1)).bind(3, set.sounds[i].id);
        if (auto done = member->run(); !done)
            return done;
    }
    return transaction->commit();
}

}  // namespace

Status Journal::export_set(const BoardSet& set, const std::string& file) {
    auto temporary = create_temporary_beside(file);
    if (!temporary)
        return fail(export_failed_text(file, temporary.error()));
    ::close(temporary->fd);
    // From here on, any early return removes the temporary file.
    TemporaryName name(temporary->path);
    {
        // A single file, in the rollback mode: nothing beside it to copy.
        auto target = Database::open(name.path(), SQLITE_OPEN_READWRITE, options_.busy_timeout);
        if (!target)
            return fail(export_failed_text(file, target.error()));
        // migrate lays the journal's schema into the empty file. The target connection closes at
        // the end of this block, before the journal attaches the file.
        if (auto made = migrate(*target, journal_migrations(), name.path()); !made)
            return fail(export_failed_text(file, made.error()));
    }
    auto attach = db_.prepare("ATTACH DATABASE ?1 AS export");
    if (!attach)
        return fail(export_failed_text(file, attach.error()));
    // The path is bound as a parameter, so it needs no quoting in the SQL.
    attach->bind(1, name.path());
    if (auto attached = attach->run(); !attached)
        return fail(export_failed_text(file, attached.error()));
    // By the time copy_rows returns, its transaction has been committed or rolled back, so the
    // file is detached in either case. The detach's own result is ignored.
    const Status copied = copy_rows(db_, set);
    (void)db_.execute("DETACH DATABASE export");
    if (!copied) {
        // The journal's own failure (damaged, busy) is told as the journal's.
        if (db_.trouble() != Trouble::None)
            return fail(export_failed_text(file, reading_failed(Error{copied.error()}).text));
        return fail(export_failed_text(file, copied.error()));
    }
    // The rename puts the finished file onto the target name. On failure, errno gives the system's
    // text and the temporary file is removed.
    if (std::rename(name.path().c_str(), file.c_str()) != 0)
        return fail(export_failed_text(file, std::generic_category().message(errno)));
    name.keep();
    return {};
}

Result<ExportedSet> read_set_file(const std::string& file) {
    auto journal = open_set_file(file);
    if (!journal)
        return std::move(journal).take_error();
    auto boards = journal->boards();
    if (!boards)
        return std::move(boards).take_error();
    // A set file must hold exactly one board.
    if (boards->size() != 1)
        return fail("le fichier " + file + " ne tient pas les sons d'un seul bruiteur");
    auto history = journal->history(boards->front().serial);
    if (!history)
        return std::move(history).take_error();
    if (!*history || (*history)->sets.empty())
        return fail("le fichier " + file + " ne tient aucun ensemble de sons");
    // The set the file was made for: its last.
    ExportedSet exported;
    // The id of the last set in the history. The loop that follows picks its entry.
    const std::int64_t id = (*history)->sets.back().id;
    for (const SetChange& change : (*history)->sets) {
        if (change.id != id)
            continue;
        exported.set.id = id;
        exported.set.serial = boards->front().serial;
        exported.set.reason = change.reason;
        exported.set.made_at = change.made_at;
        // Every sound of the set must be in the file. A sound no longer kept gets an empty list of
        // pages, so pages stays aligned with set.sounds, index for index.
        for (std::int64_t sound : change.sounds) {
            auto record = journal->sound(sound);
            if (!record)
                return std::move(record).take_error();
            if (!*record)
                return fail("le fichier " + file + " est incomplet : le son " +
                            std::to_string(sound) + " manque");
            std::vector<audio::SoundPage> pages;
            if ((*record)->kept()) {
                auto read = journal->pages(sound);
                if (!read)
                    return std::move(read).take_error();
                pages = std::move(*read);
            }
            exported.set.sounds.push_back(std::move(**record));
            exported.pages.push_back(std::move(pages));
        }
    }
    return exported;
}

}  // namespace tovexa::journal
