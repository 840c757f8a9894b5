// What the window shows of the journal for a board just read: the marks of
// the sounds it keeps, what each « Retirer » would do, and the offers to
// restore and to copy, each planned as the change itself will plan it.

#include "app/window_journal.h"

#include <algorithm>

#include "app/journal_ops/change_plan.h"
#include "app/journal_ops/change_time.h"
#include "app/journal_ops/recorded_board.h"
#include "app/journal_ops/restore_offer.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

// The journal's texts start in lower case, to follow a prefix; the window
// shows them as sentences of their own.
std::string sentence(std::string said) {
    // Only an ASCII lowercase first byte is raised: "le carnet n'est pas ouvert" becomes "Le
    // carnet n'est pas ouvert", while a text opening with "é" or a digit is left as it is.
    if (!said.empty() && said[0] >= 'a' && said[0] <= 'z')
        said[0] = static_cast<char>(said[0] - 'a' + 'A');
    return said;
}

// The name goes through with_controls_escaped before it is wrapped in guillemets with spaces
// inside.
std::string quoted(const std::string& name) {
    return "« " + with_controls_escaped(name) + " »";
}

// Singular only for 0 and 1: "1 son", "0 son", but "3 sons".
std::string sounds_count(std::size_t count) {
    return std::to_string(count) + (count > 1 ? " sons" : " son");
}

// The pointers point into set.sounds, so they hold only while that set is alive and unchanged.
std::vector<const journal::SoundRecord*> kept_of(const journal::BoardSet& set) {
    std::vector<const journal::SoundRecord*> kept;
    for (const journal::SoundRecord& sound : set.sounds) {
        if (sound.kept())
            kept.push_back(&sound);
    }
    return kept;
}

// restore_offer has three outcomes: an error, which becomes the view's problem; no offer, which
// leaves every restore field untouched; or an offer, which fills the label and note and is then
// planned.
void offer_restore(journal::Journal& journal, const board::BoardInfo& info, JournalView& view) {
    auto offer = restore_offer(journal, info);
    if (!offer) {
        view.problem = sentence(offer.error());
        return;
    }
    if (!*offer)
        return;
    const RestoreOffer& found = **offer;
    const std::size_t kept = kept_of(found.set).size();
    view.restore_offered = true;
    // restore_from is set only when the sounds come from another board, so the plan below is made
    // from that serial; otherwise it keeps the view's default.
    if (found.from_other(info)) {
        const std::string from = with_controls_escaped(found.from_serial);
        view.restore_from = found.from_serial;
        view.restore_label = "Restaurer les sons de " + from;
        view.restore_note = "Ce bruiteur est vide ; le carnet garde " + sounds_count(kept) +
                            " de " + from + ", le dernier bruiteur vu avec des sons.";
    } else {
        view.restore_label = "Restaurer les sons";
        // E.g. 3 kept and 2 missing: "Le carnet garde 3 sons de ce bruiteur ; il en manque 2."
        view.restore_note = "Le carnet garde " + sounds_count(kept) + " de ce bruiteur ; il " +
                            "en manque " +
                            std::to_string(found.missing) + ".";
    }
    // A plan that fails still leaves the offer shown, with its reason in restore_reason instead of
    // a message.
    auto plan = plan_restore(journal, info, view.restore_from);
    if (plan)
        view.restore_message = plan_summary(*plan);
    else
        view.restore_reason = sentence(plan.error());
}

void offer_copy(journal::Journal& journal, const board::BoardInfo& info, JournalView& view) {
    auto set = journal.last_known_set(info.serial);
    // A journal error stops the copy offer alone; the restore offer made before it stays.
    if (!set) {
        view.copy_reason = sentence(set.error());
        return;
    }
    // A board the journal has no set for is treated like one with no kept sound.
    const auto kept = *set ? kept_of(**set) : std::vector<const journal::SoundRecord*>{};
    if (kept.empty()) {
        view.copy_reason = "Le carnet ne garde aucun son de ce bruiteur.";
        return;
    }
    std::string names;
    std::vector<std::size_t> pages;
    for (const journal::SoundRecord* sound : kept) {
        // Names joined by ", ", in the set's order; each sound's page count feeds the duration
        // below.
        names += (names.empty() ? "" : ", ") + quoted(sound->stored_name);
        pages.push_back(sound->page_count);
    }
    // The duration is per board, from change_time over the kept sounds' page counts.
    view.copy_message = "Les " + sounds_count(kept.size()) + " que le carnet garde de ce " +
                        "bruiteur (" + names +
                        ") seront écrits sur chaque bruiteur choisi, après son formatage : ce "
                        "qu'il porte sera effacé — " +
                        duration_text(change_time(true, pages)) + " par bruiteur.";
}

}  // namespace

JournalView view_journal(journal::Journal* journal, const std::string& unavailable,
                         const board::BoardInfo& info) {
    JournalView view;
    // Without a journal only the problem is set, with a default text when `unavailable` is empty;
    // no marks or offers follow.
    if (journal == nullptr) {
        view.problem = sentence(unavailable.empty() ? "le carnet n'est pas ouvert" : unavailable);
        return view;
    }
    // The reading is noted before anything is planned; if that fails, the view holds nothing but
    // the problem.
    auto listed = journal->note_reading(info);
    if (!listed) {
        view.problem = sentence(listed.error());
        return view;
    }
    // One mark per listed sound, in the listed order, so view.sounds lines up with the board's
    // list; only kept sounds get a remove plan or reason.
    for (const journal::ListedSound& sound : *listed) {
        SoundMark mark;
        mark.kept = sound.kept();
        if (mark.kept) {
            auto plan = plan_remove(*journal, info, sound.place);
            if (plan)
                mark.remove_message = plan_summary(*plan);
            else
                mark.remove_reason = sentence(plan.error());
        }
        view.sounds.push_back(std::move(mark));
    }
    // Restore is offered before copy, both on the same journal after every mark is made.
    offer_restore(*journal, info, view);
    offer_copy(*journal, info, view);
    return view;
}

JournalView view_journal(const JournalOpener& open, const board::BoardInfo& info) {
    AppJournal opened = open();
    JournalView view = view_journal(opened.get(), opened.unavailable, info);
    // The opening's notice is added after the view is built, whatever the view holds.
    if (opened.notice)
        view.notice = sentence(*opened.notice);
    return view;
}

}  // namespace tovexa::app
