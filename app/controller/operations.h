#pragma once
// Everything the controller asks of the board, the system and the user,
// gathered so that tests can stand in for any of it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/journal_view.h"
#include "app/controller/sound_output.h"
#include "app/doctor/findings.h"
#include "app/port_entry.h"
#include "audio/conversion_options.h"
#include "board/board_info.h"
#include "common/result.h"

namespace tovexa::app {

struct Operations {
    std::function<Result<std::vector<PortEntry>>()> list_ports;
    // Called on a worker thread: what the doctor finds on the machine, given
    // the ports that discovery saw.
    std::function<std::vector<doctor::Finding>(const std::vector<PortEntry>& ports)> diagnose;
    // Called on a worker thread.
    std::function<Result<board::BoardInfo>(const std::string& port)> read_board_info;
    // Called on a worker thread: the chosen file decoded as a write decodes
    // it, with the options and against the record given (the window's
    // analysis gives none and no option but `abandoned`, so as to have the
    // whole sound to choose a part from); mono samples at the board's rate,
    // not yet reduced to 12 bits.
    std::function<Result<std::vector<std::int16_t>>(const std::string& audio_path,
                                                    const audio::ConversionOptions& options,
                                                    const std::optional<board::BoardInfo>& record)>
        analyse_sound;
    // Called on a worker thread with the same inputs; `progress` takes whole
    // percentages, `notice` what the owner must hear that stops nothing (the
    // sound not recorded in the journal, and why). Gives the record read
    // after the write confirmed it.
    std::function<Result<board::BoardInfo>(const std::string& port, const std::string& audio_path,
                                           const audio::ConversionOptions& options,
                                           const std::optional<board::BoardInfo>& record,
                                           std::function<void(std::uint8_t percent)> progress,
                                           std::function<void(const std::string& text)> notice)>
        upload_sound;
    // Called on a worker thread. Gives the record read after the format
    // confirmed it; `notice` as the write's.
    std::function<Result<board::BoardInfo>(const std::string& port,
                                           std::function<void(const std::string& text)> notice)>
        format_board;
    // Called on a worker thread after every record read (a reading's, or the
    // one a job ends with): the reading noted in the journal and what the
    // window shows of it. Left empty, the window shows no journal.
    std::function<JournalView(const board::BoardInfo& record)> view_journal;
    // Called on a worker thread: a remove, a restore or a copy onto the
    // board on `port`, from the journal. Gives the record read after its
    // last step; a failure once the board is touched names the remedy.
    std::function<Result<board::BoardInfo>(const std::string& port, const SoundChange& change,
                                           const ChangeSteps& steps)>
        change_sounds;
    // Called on a worker thread with the maker's file to write, nothing for
    // the built-in image; `progress` takes units done and in all, `notice` a
    // text to keep in view while the job runs.
    std::function<Status(const std::string& port, const std::optional<std::string>& firmware_file,
                         std::function<void(unsigned done, unsigned total)> progress,
                         std::function<void(const std::string& text)> notice)>
        flash_firmware;
    // Called on the UI thread; nothing when the user cancels.
    std::function<std::optional<std::string>()> choose_audio_file;
    std::function<std::optional<std::string>()> choose_firmware_file;
    // Called on the UI thread: the line naming the image a flash would write
    // (the built-in one for nothing), and why the built-in image must not
    // reach a real board (empty when it may).
    std::function<std::string(const std::optional<std::string>& firmware_file)> describe_firmware;
    std::function<std::string()> standin_notice;
    std::function<void(const std::string& url)> open_url;
    // Called once, on the UI thread, when the controller starts: where the
    // chosen sound is heard. Nothing means no output at all.
    std::function<std::unique_ptr<SoundOutput>()> sound_output;
    // Presence only: a variable set to the empty value counts as set.
    std::function<bool(const char* name)> env_is_set;
};

}  // namespace tovexa::app
