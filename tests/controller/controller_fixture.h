#pragma once
// The controller on a bare contract object, with operations that record
// their calls and can be held until the test lets them finish.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/app_controller.h"
#include "app/controller/operations.h"
#include "app/controller/sound_output.h"
#include "qt_support.h"
#include "ui/main_window.h"

namespace tovexa::app::testing {

using tovexa::testing::ByWhy;
using tovexa::testing::PrintTo;
using tovexa::testing::q;
using QtEnvironment = tovexa::testing::QtAppEnvironment<QGuiApplication>;
using tovexa::testing::pump_until;

// Holds a worker until the test opens it.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

// Counts, when its thread ends, the workers that have ended: a worker posts
// its result before it ends, so once counted its work is queued on the UI
// thread.
struct CountAtThreadEnd {
    std::shared_ptr<std::atomic<int>> count;
    ~CountAtThreadEnd() {
        if (count)
            ++*count;
    }
};

// The audio output: whether there is one, and what it was asked to play.
// UI thread only.
struct FakeSpeaker {
    bool present = false;
    Status play_result;
    std::vector<std::vector<std::int16_t>> played;
    std::function<void()> ended;  // while playing: ends the playback
    int stops = 0;
};

class FakeOutput final : public SoundOutput {
public:
    explicit FakeOutput(std::shared_ptr<FakeSpeaker> speaker) : speaker_(std::move(speaker)) {}
    bool available() const override { return speaker_->present; }
    Status play(std::span<const std::int16_t> samples, std::function<void()> ended) override {
        if (!speaker_->play_result)
            return speaker_->play_result;
        speaker_->played.emplace_back(samples.begin(), samples.end());
        speaker_->ended = std::move(ended);
        return {};
    }
    void stop() override {
        ++speaker_->stops;
        speaker_->ended = nullptr;
    }

private:
    std::shared_ptr<FakeSpeaker> speaker_;
};

// One call of the analysis, as the worker made it.
struct AnalysisCall {
    std::string path;
    audio::ConversionOptions options;
    std::optional<board::BoardInfo> record;
};

// What the fake operations saw and what they answer; shared with workers.
struct FakeBoard {
    std::mutex mutex;
    std::vector<std::string> calls;  // "read /dev/x", "upload /dev/x a.wav", ...
    int list_ports_calls = 0;
    std::set<std::string> environment;
    Result<std::vector<PortEntry>> ports = std::vector<PortEntry>{};
    Result<board::BoardInfo> info = board::BoardInfo{};
    Status job_result;
    board::BoardInfo confirmed;                 // what a write or a format gives when it succeeds
    std::vector<unsigned> progress_steps;       // write: percentages; flash: done of 9
    std::shared_ptr<Gate> gate;                 // when set, jobs wait on it after their progress
    std::shared_ptr<Gate> read_gate;            // when set, readings wait on it
    std::vector<doctor::Finding> findings;      // what the doctor finds
    std::shared_ptr<Gate> diagnose_gate;        // when set, the doctor waits on it
    std::vector<std::thread::id> diagnosed_on;  // one per diagnosis, under the mutex
    std::shared_ptr<std::atomic<int>> diagnoses_ended = std::make_shared<std::atomic<int>>(0);
    std::optional<std::string> chosen_file;
    std::optional<std::string> chosen_firmware;
    std::optional<std::string> flash_notice;  // given by the flash before its progress
    std::string standin = "remplacement";
    std::vector<std::string> opened_urls;
    std::atomic<int> finished = 0;  // jobs whose operation has returned
    // The analysis, call after call: what the n-th call decodes (the last
    // answer again once they run out), the gate it waits on when there is
    // one, and the calls made.
    std::vector<Result<std::vector<std::int16_t>>> decoded;
    std::vector<std::shared_ptr<Gate>> analysis_gates;
    std::vector<AnalysisCall> analyses;  // under the mutex
    std::shared_ptr<std::atomic<int>> analyses_ended = std::make_shared<std::atomic<int>>(0);
    // What the write was given beyond the port and the path.
    std::optional<AnalysisCall> upload_inputs;  // under the mutex
    std::shared_ptr<FakeSpeaker> speaker = std::make_shared<FakeSpeaker>();
    // The journal's answer on each record read (none: the operation is
    // left empty), and the changes asked of it, with what they give.
    std::optional<JournalView> view;
    std::vector<std::pair<std::string, SoundChange>> changes;  // under the mutex
    Result<board::BoardInfo> change_result = board::BoardInfo{};

    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    Result<board::BoardInfo> confirmed_or_failure() const {
        if (!job_result)
            return fail(job_result.error());
        return confirmed;
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

inline Operations fake_operations(const std::shared_ptr<FakeBoard>& board) {
    Operations ops;
    ops.list_ports = [board] {
        ++board->list_ports_calls;
        return board->ports;
    };
    ops.diagnose = [board](const std::vector<PortEntry>&) {
        thread_local CountAtThreadEnd at_end;
        at_end.count = board->diagnoses_ended;
        {
            std::lock_guard lock(board->mutex);
            board->diagnosed_on.push_back(std::this_thread::get_id());
        }
        if (board->diagnose_gate)
            board->diagnose_gate->wait();
        return board->findings;
    };
    ops.read_board_info = [board](const std::string& port) {
        board->record("read " + port);
        if (board->read_gate)
            board->read_gate->wait();
        return board->info;
    };
    ops.analyse_sound =
        [board](
            const std::string& path, const audio::ConversionOptions& options,
            const std::optional<board::BoardInfo>& record) -> Result<std::vector<std::int16_t>> {
        thread_local CountAtThreadEnd at_end;
        at_end.count = board->analyses_ended;
        std::shared_ptr<Gate> gate;
        Result<std::vector<std::int16_t>> result = fail("pas de son prévu");
        {
            std::lock_guard lock(board->mutex);
            const std::size_t call = board->analyses.size();
            board->analyses.push_back({path, options, record});
            if (call < board->analysis_gates.size())
                gate = board->analysis_gates[call];
            if (!board->decoded.empty())
                result = board->decoded[std::min(call, board->decoded.size() - 1)];
        }
        if (gate)
            gate->wait();
        return result;
    };
    ops.upload_sound = [board](const std::string& port, const std::string& path,
                               const audio::ConversionOptions& options,
                               const std::optional<board::BoardInfo>& record,
                               std::function<void(std::uint8_t)> progress,
                               std::function<void(const std::string&)>) {
        board->record("upload " + port + " " + path);
        {
            std::lock_guard lock(board->mutex);
            board->upload_inputs = AnalysisCall{path, options, record};
        }
        for (unsigned step : board->progress_steps)
            progress(static_cast<std::uint8_t>(step));
        if (board->gate)
            board->gate->wait();
        ++board->finished;
        return board->confirmed_or_failure();
    };
    ops.format_board = [board](const std::string& port, std::function<void(const std::string&)>) {
        board->record("format " + port);
        if (board->gate)
            board->gate->wait();
        ++board->finished;
        return board->confirmed_or_failure();
    };
    ops.flash_firmware = [board](const std::string& port,
                                 const std::optional<std::string>& firmware_file,
                                 std::function<void(unsigned, unsigned)> progress,
                                 std::function<void(const std::string&)> notice) {
        board->record("flash " + port + " " + firmware_file.value_or("intégré"));
        if (board->flash_notice)
            notice(*board->flash_notice);
        for (unsigned step : board->progress_steps)
            progress(step, 9);
        if (board->gate)
            board->gate->wait();
        ++board->finished;
        return board->job_result;
    };
    if (board->view) {
        ops.view_journal = [board](const board::BoardInfo&) {
            std::lock_guard lock(board->mutex);
            return *board->view;
        };
    }
    ops.change_sounds = [board](const std::string& port, const SoundChange& change,
                                const ChangeSteps& steps) {
        board->record("change " + port);
        {
            std::lock_guard lock(board->mutex);
            board->changes.emplace_back(port, change);
        }
        if (steps.step)
            steps.step("Son 1/1 « a.wav »…");
        ++board->finished;
        return board->change_result;
    };
    ops.choose_audio_file = [board] { return board->chosen_file; };
    ops.choose_firmware_file = [board] { return board->chosen_firmware; };
    ops.describe_firmware = [](const std::optional<std::string>& file) {
        return "décrit " + file.value_or("intégré");
    };
    ops.standin_notice = [board] { return board->standin; };
    ops.open_url = [board](const std::string& url) { board->opened_urls.push_back(url); };
    ops.env_is_set = [board](const char* name) { return board->environment.count(name) > 0; };
    ops.sound_output = [board] { return std::make_unique<FakeOutput>(board->speaker); };
    return ops;
}

// Every property notification, in order, by property name.
class ChangeLog {
public:
    explicit ChangeLog(ui::MainWindow& window) {
        using W = ui::MainWindow;
        const std::pair<const char*, void (W::*)()> notifiers[] = {
            {"busy", &W::busy_changed},
            {"device_connected", &W::device_connected_changed},
            {"device_status", &W::device_status_changed},
            {"driver_missing", &W::driver_missing_changed},
            {"driver_url", &W::driver_url_changed},
            {"info_ready", &W::info_ready_changed},
            {"formatting", &W::formatting_changed},
            {"memory_fraction", &W::memory_fraction_changed},
            {"memory_text", &W::memory_text_changed},
            {"port_name", &W::port_name_changed},
            {"progress", &W::progress_changed},
            {"sound_count", &W::sound_count_changed},
            {"sounds", &W::sounds_changed},
            {"status_kind", &W::status_kind_changed},
            {"status_text", &W::status_text_changed},
            {"audio_path", &W::audio_path_changed},
            {"firmware_path", &W::firmware_path_changed},
            {"firmware_line", &W::firmware_line_changed},
            {"standin_notice", &W::standin_notice_changed},
            {"normalize", &W::normalize_changed},
            {"trim_silence", &W::trim_silence_changed},
            {"analysis_text", &W::analysis_text_changed},
            {"analysis_tone", &W::analysis_tone_changed},
            {"sound_fits", &W::sound_fits_changed},
            {"can_listen", &W::can_listen_changed},
            {"listening", &W::listening_changed},
            {"listen_hint", &W::listen_hint_changed},
            {"reading", &W::reading_changed},
            {"flashing", &W::flashing_changed},
            {"flash_progress", &W::flash_progress_changed},
        };
        for (const auto& [name, signal] : notifiers)
            QObject::connect(&window, signal,
                             [this, name = std::string(name)] { names.push_back(name); });
    }
    std::vector<std::string> names;
};

inline PortEntry usb_port(std::string name, std::uint16_t vid, std::uint16_t pid,
                          std::optional<std::string> product,
                          std::optional<std::string> manufacturer = std::nullopt,
                          std::optional<std::string> serial = std::nullopt) {
    PortEntry entry;
    entry.port_name = std::move(name);
    entry.kind = PortKind::Usb;
    entry.vendor_id = vid;
    entry.product_id = pid;
    entry.product = std::move(product);
    entry.manufacturer = std::move(manufacturer);
    entry.serial_number = std::move(serial);
    return entry;
}

class ControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeBoard> board = std::make_shared<FakeBoard>();
    ui::MainWindow window;
    std::unique_ptr<AppController> controller =
        std::make_unique<AppController>(window, fake_operations(board));
};

}  // namespace tovexa::app::testing
