#pragma once
// The window's contract with the controller: the whole application state as
// properties, and the user's requests as signals. The QML window binds to it;
// the controller writes it and listens to it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tovexa::ui {

inline constexpr const char* INITIAL_DEVICE_STATUS =
    "Aucun appareil détecté. Branchez le bruiteur, puis cliquez sur Détecter.";
inline constexpr const char* INITIAL_MEMORY_TEXT = "Mémoire : —";
inline constexpr const char* INITIAL_STATUS_TEXT = "Prêt.";

enum StatusKind : int {
    STATUS_NEUTRAL = 0,
    STATUS_WORKING = 1,
    STATUS_SUCCESS = 2,
    STATUS_ERROR = 3
};

// The colour of the line under the file row.
enum AnalysisTone : int {
    ANALYSIS_STANDARD = 0,  // the standard text colour: the sound fits, or is being analysed
    ANALYSIS_WARNING = 1,   // amber: it cannot be written
    ANALYSIS_ERROR = 2      // the error colour: the file cannot be decoded
};

class MainWindow : public QObject {
    Q_OBJECT
    // clang-format off
    Q_PROPERTY(bool busy READ busy WRITE set_busy NOTIFY busy_changed)
    Q_PROPERTY(bool device_connected READ device_connected WRITE set_device_connected NOTIFY device_connected_changed)
    Q_PROPERTY(QString device_status READ device_status WRITE set_device_status NOTIFY device_status_changed)
    Q_PROPERTY(bool driver_missing READ driver_missing WRITE set_driver_missing NOTIFY driver_missing_changed)
    Q_PROPERTY(QString driver_url READ driver_url WRITE set_driver_url NOTIFY driver_url_changed)
    Q_PROPERTY(bool info_ready READ info_ready WRITE set_info_ready NOTIFY info_ready_changed)
    Q_PROPERTY(bool formatting READ formatting WRITE set_formatting NOTIFY formatting_changed)
    Q_PROPERTY(float memory_fraction READ memory_fraction WRITE set_memory_fraction NOTIFY memory_fraction_changed)
    Q_PROPERTY(QString memory_text READ memory_text WRITE set_memory_text NOTIFY memory_text_changed)
    Q_PROPERTY(QString port_name READ port_name WRITE set_port_name NOTIFY port_name_changed)
    Q_PROPERTY(float progress READ progress WRITE set_progress NOTIFY progress_changed)
    Q_PROPERTY(int sound_count READ sound_count WRITE set_sound_count NOTIFY sound_count_changed)
    Q_PROPERTY(QStringList sounds READ sounds WRITE set_sounds NOTIFY sounds_changed)
    Q_PROPERTY(int status_kind READ status_kind WRITE set_status_kind NOTIFY status_kind_changed)
    Q_PROPERTY(QString status_text READ status_text WRITE set_status_text NOTIFY status_text_changed)
    Q_PROPERTY(QString audio_path READ audio_path WRITE set_audio_path NOTIFY audio_path_changed)
    // Every TOVEX found, the one shown being `port_name`; with more than one
    // the window offers the choice. `board_serials` runs alongside: each
    // board's serial number once read, empty before.
    Q_PROPERTY(QStringList board_ports READ board_ports WRITE set_board_ports NOTIFY board_ports_changed)
    Q_PROPERTY(QStringList board_serials READ board_serials WRITE set_board_serials NOTIFY board_serials_changed)
    Q_PROPERTY(bool sound_fits READ sound_fits WRITE set_sound_fits NOTIFY sound_fits_changed)
    Q_PROPERTY(QString firmware_path READ firmware_path WRITE set_firmware_path NOTIFY firmware_path_changed)
    Q_PROPERTY(QString firmware_line READ firmware_line WRITE set_firmware_line NOTIFY firmware_line_changed)
    Q_PROPERTY(QString standin_notice READ standin_notice WRITE set_standin_notice NOTIFY standin_notice_changed)
    Q_PROPERTY(bool normalize READ normalize WRITE set_normalize NOTIFY normalize_changed)
    Q_PROPERTY(bool trim_silence READ trim_silence WRITE set_trim_silence NOTIFY trim_silence_changed)
    Q_PROPERTY(QString analysis_text READ analysis_text WRITE set_analysis_text NOTIFY analysis_text_changed)
    Q_PROPERTY(int analysis_tone READ analysis_tone WRITE set_analysis_tone NOTIFY analysis_tone_changed)
    Q_PROPERTY(bool can_listen READ can_listen WRITE set_can_listen NOTIFY can_listen_changed)
    Q_PROPERTY(bool listening READ listening WRITE set_listening NOTIFY listening_changed)
    Q_PROPERTY(QString listen_hint READ listen_hint WRITE set_listen_hint NOTIFY listen_hint_changed)
    Q_PROPERTY(bool reading READ reading WRITE set_reading NOTIFY reading_changed)
    Q_PROPERTY(bool flashing READ flashing WRITE set_flashing NOTIFY flashing_changed)
    Q_PROPERTY(float flash_progress READ flash_progress WRITE set_flash_progress NOTIFY flash_progress_changed)
    // The chosen sound once analysed, and the part of it to write.
    Q_PROPERTY(double sound_seconds READ sound_seconds WRITE set_sound_seconds NOTIFY sound_seconds_changed)
    Q_PROPERTY(QByteArray waveform READ waveform WRITE set_waveform NOTIFY waveform_changed)
    Q_PROPERTY(double fit_end READ fit_end WRITE set_fit_end NOTIFY fit_end_changed)
    Q_PROPERTY(double selection_start READ selection_start WRITE set_selection_start NOTIFY selection_start_changed)
    Q_PROPERTY(double selection_end READ selection_end WRITE set_selection_end NOTIFY selection_end_changed)
    Q_PROPERTY(double fade_in READ fade_in WRITE set_fade_in NOTIFY fade_in_changed)
    Q_PROPERTY(double fade_out READ fade_out WRITE set_fade_out NOTIFY fade_out_changed)
    Q_PROPERTY(bool cut_fades READ cut_fades WRITE set_cut_fades NOTIFY cut_fades_changed)
    Q_PROPERTY(double selection_listed_end READ selection_listed_end WRITE set_selection_listed_end NOTIFY selection_listed_end_changed)
    Q_PROPERTY(QString selection_notice READ selection_notice WRITE set_selection_notice NOTIFY selection_notice_changed)
    Q_PROPERTY(bool analysing READ analysing WRITE set_analysing NOTIFY analysing_changed)
    // The journal of the sounds written, for the board shown.
    Q_PROPERTY(bool journal_ready READ journal_ready WRITE set_journal_ready NOTIFY journal_ready_changed)
    Q_PROPERTY(QString journal_problem READ journal_problem WRITE set_journal_problem NOTIFY journal_problem_changed)
    Q_PROPERTY(QList<bool> sounds_kept READ sounds_kept WRITE set_sounds_kept NOTIFY sounds_kept_changed)
    Q_PROPERTY(QStringList remove_reasons READ remove_reasons WRITE set_remove_reasons NOTIFY remove_reasons_changed)
    Q_PROPERTY(QStringList remove_messages READ remove_messages WRITE set_remove_messages NOTIFY remove_messages_changed)
    Q_PROPERTY(bool restore_offered READ restore_offered WRITE set_restore_offered NOTIFY restore_offered_changed)
    Q_PROPERTY(QString restore_label READ restore_label WRITE set_restore_label NOTIFY restore_label_changed)
    Q_PROPERTY(QString restore_note READ restore_note WRITE set_restore_note NOTIFY restore_note_changed)
    Q_PROPERTY(QString restore_reason READ restore_reason WRITE set_restore_reason NOTIFY restore_reason_changed)
    Q_PROPERTY(QString restore_message READ restore_message WRITE set_restore_message NOTIFY restore_message_changed)
    Q_PROPERTY(QString copy_reason READ copy_reason WRITE set_copy_reason NOTIFY copy_reason_changed)
    Q_PROPERTY(QString copy_message READ copy_message WRITE set_copy_message NOTIFY copy_message_changed)
    // clang-format on

public:
    explicit MainWindow(QObject* parent = nullptr);

    bool busy() const { return busy_; }
    bool device_connected() const { return device_connected_; }
    QString device_status() const { return device_status_; }
    bool driver_missing() const { return driver_missing_; }
    QString driver_url() const { return driver_url_; }
    bool info_ready() const { return info_ready_; }
    bool formatting() const { return formatting_; }
    float memory_fraction() const { return memory_fraction_; }
    QString memory_text() const { return memory_text_; }
    QString port_name() const { return port_name_; }
    float progress() const { return progress_; }
    int sound_count() const { return sound_count_; }
    QStringList sounds() const { return sounds_; }
    int status_kind() const { return status_kind_; }
    QString status_text() const { return status_text_; }
    QString audio_path() const { return audio_path_; }
    QStringList board_ports() const { return board_ports_; }
    QStringList board_serials() const { return board_serials_; }
    // False while the chosen sound is known not to fit the board (too long,
    // three sounds already, or not decodable): "Écrire le son" then says
    // why and stays disabled.
    bool sound_fits() const { return sound_fits_; }
    // The maker's file to flash; empty for the built-in image. Not displayed.
    QString firmware_path() const { return firmware_path_; }
    // Which image a flash would write, with its size and CRC-32.
    QString firmware_line() const { return firmware_line_; }
    // Why the built-in image must not reach a real board; empty when it may.
    QString standin_notice() const { return standin_notice_; }
    // The conversion options; their check boxes write them (two-way).
    bool normalize() const { return normalize_; }
    bool trim_silence() const { return trim_silence_; }
    // The line under the file row: the chosen sound against the free memory.
    QString analysis_text() const { return analysis_text_; }
    int analysis_tone() const { return analysis_tone_; }
    // "Écouter" may be pressed: to start, or to stop what plays.
    bool can_listen() const { return can_listen_; }
    bool listening() const { return listening_; }
    // Why nothing can be heard on this computer; empty when it can.
    QString listen_hint() const { return listen_hint_; }
    // The board shown (`port_name`) is being read: nothing may act on it
    // until the reading ends, whose opening of the port would refuse it.
    bool reading() const { return reading_; }
    // A flash runs (with `busy`). The "Firmware" tab follows the flash
    // alone: its button text, and its bar through `flash_progress`, while
    // `progress` belongs to the sound write of the "Sons" tab.
    bool flashing() const { return flashing_; }
    float flash_progress() const { return flash_progress_; }
    // The analysed sound's length in seconds; 0 while there is none.
    double sound_seconds() const { return sound_seconds_; }
    // The waveform: for each run of samples in order, its lowest then its
    // highest sample, as native 16-bit integers.
    QByteArray waveform() const { return waveform_; }
    // Where the free memory ends, in seconds of the sound counted from its
    // start: past it the waveform is shaded. Negative while no record is shown.
    double fit_end() const { return fit_end_; }
    // The part to write, in seconds of the sound: the handles and the fields
    // write them (two-way), the controller keeps them in order and in the sound.
    double selection_start() const { return selection_start_; }
    double selection_end() const { return selection_end_; }
    // « Fondu d'entrée », « Fondu de sortie », in seconds (two-way).
    double fade_in() const { return fade_in_; }
    double fade_out() const { return fade_out_; }
    // A 5 ms fade where the part cuts the sound off silence (two-way).
    bool cut_fades() const { return cut_fades_; }
    // What the « Fin » field shows (two-way): « Début » plus the part's
    // length as the board will list it, in tenths, so that Fin − Début is
    // the figure of the line and of the list. The end handle stays at the
    // part's last sample, `selection_end`; the two part by the board's
    // count of 0.0617 s a block, at most 0.35 % of the length.
    double selection_listed_end() const { return selection_listed_end_; }
    // What the window refused of the part's times and fades, and why;
    // empty when it refused nothing.
    QString selection_notice() const { return selection_notice_; }
    // The chosen file is being analysed: there is no part to write yet.
    bool analysing() const { return analysing_; }

    // The journal answered the last reading of the board shown: the marks,
    // « Retirer » and the offers below hold. While it has not, they are not
    // shown, or say why: `journal_problem` when the journal failed (empty
    // while it has not answered yet).
    bool journal_ready() const { return journal_ready_; }
    QString journal_problem() const { return journal_problem_; }
    // Alongside `sounds`, line by line: whether the journal keeps the sound
    // (it can be written back); why its « Retirer » cannot act (empty when
    // it can, or for a sound not kept, which has none); and what the
    // confirmation of its removal says.
    QList<bool> sounds_kept() const { return sounds_kept_; }
    QStringList remove_reasons() const { return remove_reasons_; }
    QStringList remove_messages() const { return remove_messages_; }
    // The board holds less than the set the journal knows it last held (or,
    // a board new to the journal, than another board's): « Restaurer les
    // sons » is offered, under `restore_label`, with the line that tells
    // why, the reason it cannot act (empty when it can) and what its
    // confirmation says.
    bool restore_offered() const { return restore_offered_; }
    QString restore_label() const { return restore_label_; }
    QString restore_note() const { return restore_note_; }
    QString restore_reason() const { return restore_reason_; }
    QString restore_message() const { return restore_message_; }
    // « Copier ces sons sur… », offered while several boards are found: why
    // it cannot act (empty when it can), and what its confirmation says of
    // the sounds written on each board chosen.
    QString copy_reason() const { return copy_reason_; }
    QString copy_message() const { return copy_message_; }

    void set_busy(bool value);
    void set_device_connected(bool value);
    void set_device_status(const QString& value);
    void set_driver_missing(bool value);
    void set_driver_url(const QString& value);
    void set_info_ready(bool value);
    void set_formatting(bool value);
    void set_memory_fraction(float value);
    void set_memory_text(const QString& value);
    void set_port_name(const QString& value);
    void set_progress(float value);
    void set_sound_count(int value);
    void set_sounds(const QStringList& value);
    void set_status_kind(int value);
    void set_status_text(const QString& value);
    void set_audio_path(const QString& value);
    void set_board_ports(const QStringList& value);
    void set_board_serials(const QStringList& value);
    void set_sound_fits(bool value);
    void set_firmware_path(const QString& value);
    void set_firmware_line(const QString& value);
    void set_standin_notice(const QString& value);
    void set_normalize(bool value);
    void set_trim_silence(bool value);
    void set_analysis_text(const QString& value);
    void set_analysis_tone(int value);
    void set_can_listen(bool value);
    void set_listening(bool value);
    void set_listen_hint(const QString& value);
    void set_reading(bool value);
    void set_flashing(bool value);
    void set_flash_progress(float value);
    void set_sound_seconds(double value);
    void set_waveform(const QByteArray& value);
    void set_fit_end(double value);
    void set_selection_start(double value);
    void set_selection_end(double value);
    void set_fade_in(double value);
    void set_fade_out(double value);
    void set_cut_fades(bool value);
    void set_selection_listed_end(double value);
    void set_selection_notice(const QString& value);
    void set_analysing(bool value);
    void set_journal_ready(bool value);
    void set_journal_problem(const QString& value);
    void set_sounds_kept(const QList<bool>& value);
    void set_remove_reasons(const QStringList& value);
    void set_remove_messages(const QStringList& value);
    void set_restore_offered(bool value);
    void set_restore_label(const QString& value);
    void set_restore_note(const QString& value);
    void set_restore_reason(const QString& value);
    void set_restore_message(const QString& value);
    void set_copy_reason(const QString& value);
    void set_copy_message(const QString& value);

signals:
    // The user's requests; QML emits them, the controller handles them.
    void detect();
    void browse_audio();
    void write_sound();
    void format_memory();
    void flash_firmware();
    void download_driver();
    // The user picked the board at `index` of `board_ports`.
    void choose_board(int index);
    // Files dropped on the window, as the drop gives them.
    void drop_audio(const QList<QUrl>& urls);
    void browse_firmware();
    // "Écouter": starts playing the chosen sound, or stops it.
    void listen();
    // Confirmed by the user: the sound at `index` of `sounds` removed (the
    // board formatted, the others written back from the journal); the set
    // offered written back; the board shown's set copied onto the boards
    // of `ports` (names from `board_ports`).
    void remove_sound(int index);
    void restore_sounds();
    void copy_sounds(const QStringList& ports);

    void busy_changed();
    void device_connected_changed();
    void device_status_changed();
    void driver_missing_changed();
    void driver_url_changed();
    void info_ready_changed();
    void formatting_changed();
    void memory_fraction_changed();
    void memory_text_changed();
    void port_name_changed();
    void progress_changed();
    void sound_count_changed();
    void sounds_changed();
    void status_kind_changed();
    void status_text_changed();
    void audio_path_changed();
    void board_ports_changed();
    void board_serials_changed();
    void sound_fits_changed();
    void firmware_path_changed();
    void firmware_line_changed();
    void standin_notice_changed();
    void normalize_changed();
    void trim_silence_changed();
    void analysis_text_changed();
    void analysis_tone_changed();
    void can_listen_changed();
    void listening_changed();
    void listen_hint_changed();
    void reading_changed();
    void flashing_changed();
    void flash_progress_changed();
    void sound_seconds_changed();
    void waveform_changed();
    void fit_end_changed();
    void selection_start_changed();
    void selection_end_changed();
    void fade_in_changed();
    void fade_out_changed();
    void cut_fades_changed();
    void selection_listed_end_changed();
    void selection_notice_changed();
    void analysing_changed();
    void journal_ready_changed();
    void journal_problem_changed();
    void sounds_kept_changed();
    void remove_reasons_changed();
    void remove_messages_changed();
    void restore_offered_changed();
    void restore_label_changed();
    void restore_note_changed();
    void restore_reason_changed();
    void restore_message_changed();
    void copy_reason_changed();
    void copy_message_changed();

private:
    bool busy_ = false;
    bool device_connected_ = false;
    QString device_status_ = QString::fromUtf8(INITIAL_DEVICE_STATUS);
    bool driver_missing_ = false;
    QString driver_url_;
    bool info_ready_ = false;
    bool formatting_ = false;
    float memory_fraction_ = 0.0f;
    QString memory_text_ = QString::fromUtf8(INITIAL_MEMORY_TEXT);
    QString port_name_;
    float progress_ = 0.0f;
    int sound_count_ = 0;
    QStringList sounds_;
    int status_kind_ = STATUS_NEUTRAL;
    QString status_text_ = QString::fromUtf8(INITIAL_STATUS_TEXT);
    QString audio_path_;
    QStringList board_ports_;
    QStringList board_serials_;
    bool sound_fits_ = true;
    QString firmware_path_;
    QString firmware_line_;
    QString standin_notice_;
    bool normalize_ = false;
    bool trim_silence_ = false;
    QString analysis_text_;
    int analysis_tone_ = ANALYSIS_STANDARD;
    bool can_listen_ = false;
    bool listening_ = false;
    QString listen_hint_;
    bool reading_ = false;
    bool flashing_ = false;
    float flash_progress_ = 0.0f;
    double sound_seconds_ = 0.0;
    QByteArray waveform_;
    double fit_end_ = -1.0;
    double selection_start_ = 0.0;
    double selection_end_ = 0.0;
    double fade_in_ = 0.0;
    double fade_out_ = 0.0;
    bool cut_fades_ = true;
    double selection_listed_end_ = 0.0;
    QString selection_notice_;
    bool analysing_ = false;
    bool journal_ready_ = false;
    QString journal_problem_;
    QList<bool> sounds_kept_;
    QStringList remove_reasons_;
    QStringList remove_messages_;
    bool restore_offered_ = false;
    QString restore_label_;
    QString restore_note_;
    QString restore_reason_;
    QString restore_message_;
    QString copy_reason_;
    QString copy_message_;
};

}  // namespace tovexa::ui
