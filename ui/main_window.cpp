/*
 * Implements the write side of MainWindow's properties, which QML bindings and the controller
 * share. Every setter goes through one helper that stores the new value and then emits that
 * property's notify signal, but does nothing when the value equals the stored one. The controller
 * can therefore push its whole state again after each step, and only properties that really
 * changed wake their bindings. The constructor only passes the parent on, because each field takes
 * its starting value from its initializer in the header.
 */
#include "ui/main_window.h"

namespace tovexa::ui {
namespace {

// Bindings re-evaluate on every notification, so only real changes notify.
template <typename T>
void assign(MainWindow* window, T& field, const T& value, void (MainWindow::*changed)()) {
    // Uses T's own operator==: for QString, QStringList, QByteArray and QList<bool> the contents
    // are compared, so re-sending an equal list emits nothing. For example, set_progress(0.5f)
    // called twice stores and notifies once, and the second call returns here.
    if (field == value)
        return;
    // Stores before notifying so that any binding or slot that reads the getter during the signal
    // already sees the new value.
    field = value;
    (window->*changed)();
}

}  // namespace

// With a parent, QObject ownership deletes this object with it. Initial values such as fit_end_ =
// -1 and sound_fits_ = true come from the field initializers, not from here.
MainWindow::MainWindow(QObject* parent) : QObject(parent) {}

void MainWindow::set_busy(bool value) {
    assign(this, busy_, value, &MainWindow::busy_changed);
}
void MainWindow::set_device_connected(bool value) {
    assign(this, device_connected_, value, &MainWindow::device_connected_changed);
}
void MainWindow::set_device_status(const QString& value) {
    assign(this, device_status_, value, &MainWindow::device_status_changed);
}
void MainWindow::set_driver_missing(bool value) {
    assign(this, driver_missing_, value, &MainWindow::driver_missing_changed);
}
void MainWindow::set_driver_url(const QString& value) {
    assign(this, driver_url_, value, &MainWindow::driver_url_changed);
}
void MainWindow::set_info_ready(bool value) {
    assign(this, info_ready_, value, &MainWindow::info_ready_changed);
}
void MainWindow::set_formatting(bool value) {
    assign(this, formatting_, value, &MainWindow::formatting_changed);
}
void MainWindow::set_memory_fraction(float value) {
    assign(this, memory_fraction_, value, &MainWindow::memory_fraction_changed);
}
void MainWindow::set_memory_text(const QString& value) {
    assign(this, memory_text_, value, &MainWindow::memory_text_changed);
}
void MainWindow::set_port_name(const QString& value) {
    assign(this, port_name_, value, &MainWindow::port_name_changed);
}
void MainWindow::set_progress(float value) {
    assign(this, progress_, value, &MainWindow::progress_changed);
}
void MainWindow::set_sound_count(int value) {
    assign(this, sound_count_, value, &MainWindow::sound_count_changed);
}
// Each setter notifies as soon as it is called. When the controller updates sounds, sounds_kept,
// remove_reasons and remove_messages one after another, a binding that runs on sounds_changed
// still reads the older parallel lists, so their lengths can briefly differ.
void MainWindow::set_sounds(const QStringList& value) {
    assign(this, sounds_, value, &MainWindow::sounds_changed);
}
// Any int is stored as given; nothing here checks it against StatusKind, and the same holds for
// analysis_tone.
void MainWindow::set_status_kind(int value) {
    assign(this, status_kind_, value, &MainWindow::status_kind_changed);
}
void MainWindow::set_status_text(const QString& value) {
    assign(this, status_text_, value, &MainWindow::status_text_changed);
}
void MainWindow::set_audio_path(const QString& value) {
    assign(this, audio_path_, value, &MainWindow::audio_path_changed);
}
void MainWindow::set_board_ports(const QStringList& value) {
    assign(this, board_ports_, value, &MainWindow::board_ports_changed);
}
void MainWindow::set_board_serials(const QStringList& value) {
    assign(this, board_serials_, value, &MainWindow::board_serials_changed);
}
void MainWindow::set_sound_fits(bool value) {
    assign(this, sound_fits_, value, &MainWindow::sound_fits_changed);
}
void MainWindow::set_firmware_path(const QString& value) {
    assign(this, firmware_path_, value, &MainWindow::firmware_path_changed);
}
void MainWindow::set_firmware_line(const QString& value) {
    assign(this, firmware_line_, value, &MainWindow::firmware_line_changed);
}
void MainWindow::set_standin_notice(const QString& value) {
    assign(this, standin_notice_, value, &MainWindow::standin_notice_changed);
}
// Also reached when the check box writes the property back. If the value is the same, no signal is
// emitted, so the two-way binding does not loop.
void MainWindow::set_normalize(bool value) {
    assign(this, normalize_, value, &MainWindow::normalize_changed);
}
void MainWindow::set_trim_silence(bool value) {
    assign(this, trim_silence_, value, &MainWindow::trim_silence_changed);
}
void MainWindow::set_analysis_text(const QString& value) {
    assign(this, analysis_text_, value, &MainWindow::analysis_text_changed);
}
void MainWindow::set_analysis_tone(int value) {
    assign(this, analysis_tone_, value, &MainWindow::analysis_tone_changed);
}
void MainWindow::set_can_listen(bool value) {
    assign(this, can_listen_, value, &MainWindow::can_listen_changed);
}
void MainWindow::set_listening(bool value) {
    assign(this, listening_, value, &MainWindow::listening_changed);
}
void MainWindow::set_listen_hint(const QString& value) {
    assign(this, listen_hint_, value, &MainWindow::listen_hint_changed);
}
void MainWindow::set_reading(bool value) {
    assign(this, reading_, value, &MainWindow::reading_changed);
}
void MainWindow::set_flashing(bool value) {
    assign(this, flashing_, value, &MainWindow::flashing_changed);
}
// Kept apart from progress so that a flash and a sound write each drive their own bar.
void MainWindow::set_flash_progress(float value) {
    assign(this, flash_progress_, value, &MainWindow::flash_progress_changed);
}
void MainWindow::set_sound_seconds(double value) {
    assign(this, sound_seconds_, value, &MainWindow::sound_seconds_changed);
}
// Compared byte by byte, so an identical waveform sent again does not make the view redraw.
void MainWindow::set_waveform(const QByteArray& value) {
    assign(this, waveform_, value, &MainWindow::waveform_changed);
}
void MainWindow::set_fit_end(double value) {
    assign(this, fit_end_, value, &MainWindow::fit_end_changed);
}
// Stores the value as given, with no check against selection_end or sound_seconds. Until the
// controller corrects the values, start can exceed end.
void MainWindow::set_selection_start(double value) {
    assign(this, selection_start_, value, &MainWindow::selection_start_changed);
}
void MainWindow::set_selection_end(double value) {
    assign(this, selection_end_, value, &MainWindow::selection_end_changed);
}
void MainWindow::set_fade_in(double value) {
    assign(this, fade_in_, value, &MainWindow::fade_in_changed);
}
void MainWindow::set_fade_out(double value) {
    assign(this, fade_out_, value, &MainWindow::fade_out_changed);
}
void MainWindow::set_cut_fades(bool value) {
    assign(this, cut_fades_, value, &MainWindow::cut_fades_changed);
}
// Kept apart from selection_end, so writing one never changes or notifies the other.
void MainWindow::set_selection_listed_end(double value) {
    assign(this, selection_listed_end_, value, &MainWindow::selection_listed_end_changed);
}
void MainWindow::set_selection_notice(const QString& value) {
    assign(this, selection_notice_, value, &MainWindow::selection_notice_changed);
}
void MainWindow::set_analysing(bool value) {
    assign(this, analysing_, value, &MainWindow::analysing_changed);
}
void MainWindow::set_journal_ready(bool value) {
    assign(this, journal_ready_, value, &MainWindow::journal_ready_changed);
}
void MainWindow::set_journal_problem(const QString& value) {
    assign(this, journal_problem_, value, &MainWindow::journal_problem_changed);
}
void MainWindow::set_sounds_kept(const QList<bool>& value) {
    assign(this, sounds_kept_, value, &MainWindow::sounds_kept_changed);
}
void MainWindow::set_remove_reasons(const QStringList& value) {
    assign(this, remove_reasons_, value, &MainWindow::remove_reasons_changed);
}
void MainWindow::set_remove_messages(const QStringList& value) {
    assign(this, remove_messages_, value, &MainWindow::remove_messages_changed);
}
// Only the flag is notified here; the label, note, reason and message each notify through their
// own setters, in whatever order the controller calls them.
void MainWindow::set_restore_offered(bool value) {
    assign(this, restore_offered_, value, &MainWindow::restore_offered_changed);
}
void MainWindow::set_restore_label(const QString& value) {
    assign(this, restore_label_, value, &MainWindow::restore_label_changed);
}
void MainWindow::set_restore_note(const QString& value) {
    assign(this, restore_note_, value, &MainWindow::restore_note_changed);
}
void MainWindow::set_restore_reason(const QString& value) {
    assign(this, restore_reason_, value, &MainWindow::restore_reason_changed);
}
void MainWindow::set_restore_message(const QString& value) {
    assign(this, restore_message_, value, &MainWindow::restore_message_changed);
}
void MainWindow::set_copy_reason(const QString& value) {
    assign(this, copy_reason_, value, &MainWindow::copy_reason_changed);
}
// Like the other text setters, an empty string is a normal value: setting it over a non-empty one
// notifies, and setting it again does not.
void MainWindow::set_copy_message(const QString& value) {
    assign(this, copy_message_, value, &MainWindow::copy_message_changed);
}

}  // namespace tovexa::ui
