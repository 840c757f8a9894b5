#pragma once
// Every wait and time-out goes through a Clock so that tests of long retry
// loops run in milliseconds while the production code waits for real.

#include <chrono>
#include <mutex>

namespace tovexa::serial {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Waits at least `d`, resuming after interruptions.
    virtual void sleep_for(Duration d) = 0;
    void sleep_until(TimePoint t) {
        const TimePoint current = now();
        if (t > current)
            sleep_for(t - current);
    }
};

class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleep_for(Duration d) override;
};

// The process-wide real clock; it has no state of its own.
Clock& steady_clock();

// A clock whose sleeps advance time at once: what a test of a 12 s retry loop
// wants. Safe to share between threads.
class ManualClock final : public Clock {
public:
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void sleep_for(Duration d) override { advance(d); }
    void advance(Duration d) {
        std::lock_guard lock(mutex_);
        if (d > Duration::zero())
            now_ += d;
    }
    Duration elapsed() const { return now() - TimePoint{}; }

private:
    mutable std::mutex mutex_;
    TimePoint now_{};
};

}  // namespace tovexa::serial
