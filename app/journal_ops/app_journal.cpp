/*
 * Opens the application's journal, at its default place or at a given path, with the program's
 * version line, and folds the outcome into an AppJournal.
 */
#include "app/journal_ops/app_journal.h"

#include "app/version.h"

namespace tovexa::app {

journal::JournalOptions app_journal_options() {
    journal::JournalOptions options;
    options.program_version = std::string(version_line());
    return options;
}

namespace {

AppJournal app_journal_of(journal::OpenedJournal opened) {
    AppJournal result;
    result.notice = std::move(opened.notice);
    // On success the journal moves into the result, and on failure its error goes to unavailable;
    // the notice carries over either way.
    if (opened.journal)
        result.journal.emplace(std::move(*opened.journal));
    else
        result.unavailable = opened.journal.error();
    return result;
}

}  // namespace

AppJournal open_app_journal() {
    return app_journal_of(journal::open_journal(app_journal_options()));
}

AppJournal open_app_journal_at(const std::string& path) {
    return app_journal_of(journal::open_journal_at({.path = path}, app_journal_options()));
}

}  // namespace tovexa::app
