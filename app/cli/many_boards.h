#pragma once
// One operation on several boards at once: a worker thread per board, each
// owning its port; every line names its board; a summary ends the run. The
// runner knows nothing of the operations: each is a function of a port and
// a report that gives a result.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "serial/clock.h"

namespace tovexa::app {

// At most one progress line per board in this time, so that several boards
// do not flood a terminal.
inline constexpr serial::Duration PROGRESS_LINE_INTERVAL = std::chrono::seconds(1);

// What an operation on one board tells as it goes, from its own thread.
class BoardReport {
public:
    virtual ~BoardReport() = default;
    // A step ("Écriture du son…"); with several boards it may be left out
    // when the board's last progress line is recent.
    virtual void progress(const std::string& text) = 0;
    // Whole percentages of a long step, as progress.
    virtual void percent(std::uint8_t percent) = 0;
    // What the user must know, never left out.
    virtual void notice(const std::string& text) = 0;
    // The outcome's lines, printed together.
    virtual void result(const std::vector<std::string>& lines) = 0;
    // The board's serial number, once read: later lines start with it.
    virtual void name_board(const std::string& serial) = 0;
};

// An operation on one port; a failure is its text.
using BoardTask = std::function<Status(const std::string& port, BoardReport& report)>;

struct BoardOutcome {
    std::string label;  // the port, or the serial number once read
    Status status;
};

struct BoardOutput {
    std::FILE* out;  // results
    std::FILE* err;  // progress and failures as they happen
    serial::Clock* clock;
};

// Runs `task` on every port at once and waits for all of them; gives each
// board's outcome in the order of `ports`. One board's failure never stops
// the others.
std::vector<BoardOutcome> run_on_boards(const std::vector<std::string>& ports,
                                        const BoardTask& task, const BoardOutput& output);

// "3 bruiteurs : 2 réussis, 1 échoué", then "{label} : {text}" for each
// failure, each line ended.
std::string boards_summary(const std::vector<BoardOutcome>& outcomes);

}  // namespace tovexa::app
