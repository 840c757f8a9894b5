/*
 * Tracks each port being read and whether a request came during that reading. `end` either keeps
 * the entry for the new reading or erases it.
 */
#include "app/controller/port_readings.h"

namespace tovexa::app {

bool PortReadings::request(const std::string& port) {
    const auto [entry, inserted] = running_.try_emplace(port, false);
    if (!inserted)
        entry->second = true;
    return inserted;
}

bool PortReadings::end(const std::string& port) {
    const auto entry = running_.find(port);
    if (entry == running_.end())
        return false;
    if (entry->second) {
        // The flag is cleared rather than the entry erased, so the new reading counts as running
        // and a later request can make it stale too.
        entry->second = false;
        return true;
    }
    running_.erase(entry);
    return false;
}

void PortReadings::abandon(const std::string& port) {
    running_.erase(port);
}

bool PortReadings::running(const std::string& port) const {
    return running_.count(port) > 0;
}

}  // namespace tovexa::app
