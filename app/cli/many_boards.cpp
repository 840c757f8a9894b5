/*
 * Runs one task on several ports at once, one thread per port. Each thread reports through its own
 * `LabelledReport`, which puts the board's label before its lines and writes them through a single
 * `SharedOutput`. That shared output's mutex keeps the lines of any one call together. Progress
 * lines are throttled per board, while notices, results and failures always print. Once every
 * thread has been joined, each board's final label and status become its outcome, and
 * `boards_summary` counts them.
 */
#include "app/cli/many_boards.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/utf8.h"

namespace tovexa::app {
namespace {

// Lines of different boards never mix within a line or within one result.
class SharedOutput {
public:
    // The streams and clock are borrowed from the caller, which must keep them valid for the whole
    // run.
    explicit SharedOutput(const BoardOutput& output) : output_(output) {}

    void print(std::FILE* stream, const std::vector<std::string>& lines) {
        // The lock is held over every line and the flush, so one call's lines stay together and
        // show at once even on a buffered stream.
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines) {
            std::fputs(line.c_str(), stream);
            std::fputc('\n', stream);
        }
        std::fflush(stream);
    }
    const BoardOutput& output() const { return output_; }

private:
    BoardOutput output_;
    std::mutex mutex_;
};

class LabelledReport final : public BoardReport {
public:
    LabelledReport(std::string port, SharedOutput& shared)
        : label_(std::move(port)), shared_(&shared) {}

    void progress(const std::string& text) override {
        const serial::TimePoint now = shared_->output().clock->now();
        // The first progress line always prints. A later one is dropped when less than
        // `PROGRESS_LINE_INTERVAL` has passed since the last printed one: printed at 0 s, dropped
        // at 0.4 s, printed at 1.0 s. Dropped lines leave `last_progress_` unchanged.
        if (last_progress_ && now - *last_progress_ < PROGRESS_LINE_INTERVAL)
            return;
        last_progress_ = now;
        shared_->print(shared_->output().err, {label_ + " : " + text});
    }
    // Goes through `progress`, so percentages are throttled the same way ("42 %").
    void percent(std::uint8_t percent) override { progress(std::to_string(percent) + " %"); }
    void notice(const std::string& text) override {
        shared_->print(shared_->output().err, {label_ + " : " + text});
    }
    // The whole result goes out in one `print`, on the results stream and not the progress stream.
    void result(const std::vector<std::string>& lines) override {
        std::vector<std::string> labelled;
        for (const std::string& line : lines)
            labelled.push_back(label_ + " : " + line);
        shared_->print(shared_->output().out, labelled);
    }
    void name_board(const std::string& serial) override {
        // From the board: it must not break the line it starts.
        if (!serial.empty())
            label_ = with_controls_escaped(serial);
    }
    void fail_with(const std::string& text) {
        shared_->print(shared_->output().err, {label_ + " : Erreur : " + text});
    }
    const std::string& label() const { return label_; }

private:
    std::string label_;
    SharedOutput* shared_;
    std::optional<serial::TimePoint> last_progress_;
};

// "1 réussi", "2 réussis", "0 échoué": the plural from two on.
std::string counted(std::size_t n, const std::string& word) {
    // Counts of 0 and 1 keep the singular.
    return std::to_string(n) + " " + word + (n >= 2 ? "s" : "");
}

}  // namespace

std::vector<BoardOutcome> run_on_boards(const std::vector<std::string>& ports,
                                        const BoardTask& task, const BoardOutput& output) {
    SharedOutput shared(output);
    // Every report is built before any thread starts, and each thread uses only `reports[i]` and
    // `statuses[i]`.
    std::vector<LabelledReport> reports;
    reports.reserve(ports.size());
    for (const std::string& port : ports)
        reports.emplace_back(port, shared);
    // Each slot is written only by its own thread and read only after the joins, so it needs no
    // lock.
    std::vector<Status> statuses(ports.size());

    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        try {
            // Captures by reference are valid because every worker is joined before this function
            // returns.
            workers.emplace_back([&, i] {
                statuses[i] = task(ports[i], reports[i]);
                if (!statuses[i])
                    reports[i].fail_with(statuses[i].error());
            });
        } catch (const std::system_error& error) {
            statuses[i] = fail(std::string("démarrage de la tâche impossible: ") + error.what());
            reports[i].fail_with(statuses[i].error());
        }
    }
    for (std::thread& worker : workers)
        worker.join();

    std::vector<BoardOutcome> outcomes;
    for (std::size_t i = 0; i < ports.size(); ++i)
        outcomes.push_back({reports[i].label(), std::move(statuses[i])});
    return outcomes;
}

std::string boards_summary(const std::vector<BoardOutcome>& outcomes) {
    const auto succeeded = static_cast<std::size_t>(std::count_if(
        outcomes.begin(), outcomes.end(), [](const BoardOutcome& o) { return o.status.ok(); }));
    // With 3 outcomes and 2 successes this gives "3 bruiteurs : 2 réussis, 1 échoué", followed by
    // one line for each failed board.
    std::string text = counted(outcomes.size(), "bruiteur") + " : " + counted(succeeded, "réussi") +
                       ", " + counted(outcomes.size() - succeeded, "échoué") + "\n";
    for (const BoardOutcome& outcome : outcomes) {
        if (!outcome.status)
            text += outcome.label + " : " + outcome.status.error() + "\n";
    }
    return text;
}

}  // namespace tovexa::app
