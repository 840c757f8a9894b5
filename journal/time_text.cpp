/*
 * Truncates a system_clock time, which counts from the UTC epoch, to whole seconds. It splits the
 * result into a calendar date and a time of day, then prints them with one of two patterns that
 * differ only in separators.
 */
#include "journal/time_text.h"

#include <cstdio>

namespace tovexa::journal {
namespace {

std::string formatted(std::chrono::system_clock::time_point when, const char* format) {
    using namespace std::chrono;
    // Flooring drops the fraction: 10:00:00.9 prints as 10:00:00.
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    // Time since that midnight, always under 24 hours, so the hours run from 0 to 23.
    const hh_mm_ss time{seconds - day};
    // "2026-12-15T10:00:00Z" is 20 characters plus the NUL, well within 32.
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace

std::string utc_text(std::chrono::system_clock::time_point when) {
    return formatted(when, "%04d-%02u-%02uT%02d:%02d:%02dZ");
}

std::string file_date_text(std::chrono::system_clock::time_point when) {
    return formatted(when, "%04d-%02u-%02uT%02d-%02d-%02d");
}

}  // namespace tovexa::journal
