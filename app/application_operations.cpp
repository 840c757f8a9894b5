/*
 * Builds the Operations table the window calls, starting from system_operations() and replacing
 * its board, sound, journal and firmware entries with lambdas. Each lambda captures the serial
 * connector, the journal opener, or both, by value, so the table keeps working after this function
 * returns. Optional board records are turned into a pointer before they reach the board and
 * journal helpers. That pointer is null when no record is known.
 */
#include "app/application_operations.h"

#include "app/board_reading.h"
#include "app/controller/run_application.h"
#include "app/doctor/read_snapshot.h"
#include "app/ports/list_ports.h"
#include "board/operations.h"
#include "board/upload_sound.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_job.h"
#include "firmware/firmware_summary.h"

namespace tovexa::app {

Operations application_operations(serial::Connector connector, JournalOpener open_journal) {
    // Entries not assigned below keep whatever system_operations() put in them.
    Operations operations = system_operations();
    operations.list_ports = list_ports;
    operations.diagnose = [](const std::vector<PortEntry>& ports) {
        return doctor::diagnose(doctor::read_system_snapshot(ports));
    };
    // read_board is called with its defaults: Listing::MayFail, and the command-line remedy
    // "tovexa flash" in the awaiting-firmware message.
    operations.read_board_info = [connector](const std::string& port) {
        return read_board(connector, port);
    };
    operations.analyse_sound = [](const std::string& path, const audio::ConversionOptions& options,
                                  const std::optional<board::BoardInfo>& record) {
        // `&*record` points into the caller's optional and is only valid during this call. An
        // empty optional becomes nullptr, meaning no board record is known.
        return board::decode_for_board(path, options, record ? &*record : nullptr);
    };
    operations.upload_sound = [connector, open_journal](
                                  const std::string& port, const std::string& path,
                                  const audio::ConversionOptions& options,
                                  const std::optional<board::BoardInfo>& record,
                                  std::function<void(std::uint8_t)> progress,
                                  std::function<void(const std::string&)> notice) {
        // The same optional-to-pointer conversion as analyse_sound. The progress and notice
        // callbacks are passed on as they came.
        return upload_recorded(connector, open_journal, port, path, options,
                               record ? &*record : nullptr, progress, notice);
    };
    operations.format_board = [connector, open_journal](
                                  const std::string& port,
                                  std::function<void(const std::string&)> notice) {
        return format_in_journal(connector, open_journal, port, notice);
    };
    operations.view_journal = [open_journal](const board::BoardInfo& record) {
        return view_journal(open_journal, record);
    };
    operations.change_sounds = [connector, open_journal](const std::string& port,
                                                         const SoundChange& change,
                                                         const ChangeSteps& steps) {
        return change_in_journal(connector, open_journal, port, change, steps);
    };
    operations.flash_firmware = [connector](const std::string& port,
                                            const std::optional<std::string>& firmware_file,
                                            std::function<void(unsigned, unsigned)> progress,
                                            std::function<void(const std::string&)> notice) {
        // The argument order differs from the lambda's own: progress comes before the firmware
        // file here.
        return firmware::run_firmware_job(connector, port, progress, firmware_file, notice);
    };
    operations.describe_firmware = [](const firmware::ImageFile& file) {
        return firmware::firmware_line(file);
    };
    operations.standin_notice = [] {
        return firmware::firmware_is_standin() ? std::string(firmware::TEXT_STANDIN)
                                               : std::string();
    };
    return operations;
}

}  // namespace tovexa::app
