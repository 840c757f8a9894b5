#include "serial/clock.h"

#include <thread>

namespace tovexa::serial {

void SteadyClock::sleep_for(Duration d) {
    // sleep_until resumes after signals until the deadline has passed.
    const auto deadline = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_until(deadline);
}

Clock& steady_clock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace tovexa::serial
