import QtQml

// Why each action of the window cannot run now: the first reason that
// applies, or the empty text when it can run. The enabling of each control
// is derived from here, so the reason shown and the rule cannot drift apart.
//
// Order: an operation running first (everything waits for it), then no
// board (nothing else can be fixed without one), then the board's reading
// (for what acts on the board), then what the board holds,
// then what the user chose. A reason that the user can only clear after an
// earlier one is never shown before it: with three sounds stored, choosing a
// file would not help, so "3 sons" comes before "no file".
QtObject {
    required property QtObject contract

    readonly property string busy_text: "Une opération est en cours : attendez qu'elle se termine."
    readonly property string no_board_text: "Aucun bruiteur connecté : branchez-le, puis cliquez sur Détecter."
    readonly property string full_text: "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."
    readonly property string no_file_text: "Choisissez d'abord un fichier audio (Ouvrir… ou glisser-déposer sur la fenêtre)."
    readonly property string too_long_text: "Ce son est trop long pour la mémoire libre du bruiteur."
    readonly property string unread_text: "Les informations du bruiteur ne sont pas lues : cliquez sur Détecter."
    readonly property string no_sound_text: "Rien à écouter : le fichier n'est pas encore analysé, ou n'a donné aucun son."
    readonly property string reading_text: "Lecture du bruiteur en cours : attendez qu'elle se termine."
    readonly property string analysing_text: "Analyse du fichier en cours : attendez qu'elle se termine."
    readonly property string journal_wait_text: "Le carnet n'a pas encore répondu pour ce bruiteur."

    readonly property string detect: contract.busy ? busy_text : ""
    readonly property string board_action: detect !== "" ? detect
                                          : !contract.device_connected ? no_board_text : ""
    // What acts on the board: not while it is read, whose hold on the port
    // would refuse it.
    readonly property string board_job: board_action !== "" ? board_action
                                       : contract.reading ? reading_text : ""
    // The file field, "Ouvrir…" and the two options (and a drop on the window).
    readonly property string choose_file: board_action
    readonly property string write: board_job !== "" ? board_job
                                   : contract.sound_count >= 3 ? full_text
                                   : contract.audio_path.length === 0 ? no_file_text
                                   : contract.analysing ? analysing_text
                                   : !contract.sound_fits
                                     ? (contract.analysis_text !== "" ? contract.analysis_text : too_long_text)
                                   : ""
    readonly property string format: board_job !== "" ? board_job
                                    : !contract.info_ready ? unread_text : ""
    // What writes back from the journal: the board read, and the journal's
    // answer on it.
    readonly property string change: board_job !== "" ? board_job
                                    : !contract.info_ready ? unread_text
                                    : !contract.journal_ready
                                      ? (contract.journal_problem !== "" ? contract.journal_problem
                                                                         : journal_wait_text)
                                    : ""
    function remove(index) {
        return change !== "" ? change : (contract.remove_reasons[index] ?? "")
    }
    readonly property string restore: change !== "" ? change : contract.restore_reason
    readonly property string copy: change !== "" ? change : contract.copy_reason
    readonly property string flash: board_job
    readonly property string choose_firmware: board_action
    // What plays can always be stopped; the controller tells when nothing
    // can be heard on this computer at all.
    readonly property string listen: contract.can_listen ? ""
                                    : contract.listen_hint !== "" ? contract.listen_hint
                                    : contract.audio_path.length === 0 ? no_file_text
                                    : !contract.info_ready ? unread_text
                                    : no_sound_text
}
