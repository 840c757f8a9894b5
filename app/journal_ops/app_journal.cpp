#include "app/journal_ops/app_journal.h"

#include "app/version.h"

namespace tovexa::app {

journal::JournalOptions app_journal_options() {
    journal::JournalOptions options;
    options.program_version = std::string(version_line());
    return options;
}

AppJournal open_app_journal() {
    journal::OpenedJournal opened = journal::open_journal(app_journal_options());
    AppJournal result;
    result.notice = std::move(opened.notice);
    if (opened.journal)
        result.journal.emplace(std::move(*opened.journal));
    else
        result.unavailable = opened.journal.error();
    return result;
}

}  // namespace tovexa::app
