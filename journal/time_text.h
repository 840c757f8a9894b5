#pragma once
// Times as the journal writes them: UTC, to the second.

#include <chrono>
#include <string>

namespace tovexa::journal {

// "2026-12-15T10:00:00Z": sorts as it reads.
std::string utc_text(std::chrono::system_clock::time_point when);
// "2026-12-15T10-00-00": the same, fit for a file name on any system.
std::string file_date_text(std::chrono::system_clock::time_point when);

}  // namespace tovexa::journal
