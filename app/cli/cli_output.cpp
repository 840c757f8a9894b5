/*
 * Provides print helpers for the headless verbs. Every line is flushed as soon as it is written,
 * and failures go to standard error and give EXIT_FAILED. PlainReport routes one board's steps,
 * notices and percentages to standard error and its results to standard output.
 */
#include "app/cli/cli_output.h"

#include <unistd.h>

#include "app/cli/headless.h"

namespace tovexa::app {
namespace {

// A bar on a terminal, one line per percentage when standard error is a
// file or a pipe.
void show_percent(std::uint8_t percent) {
    if (isatty(STDERR_FILENO)) {
        constexpr int width = 30;
        // Integer scaling to 30 cells: 50 % gives 15 '#' and 15 spaces, and 33 % gives 9.
        const int filled = percent * width / 100;
        // The leading \r returns to the start of the line, so each call redraws the bar over the
        // previous one.
        std::fprintf(stderr, "\rÉcriture du son [%s%s] %3u %%", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), percent);
        // The final line feed leaves the finished bar on screen and moves later output below it.
        if (percent == 100)
            std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "%u %%\n", percent);
    }
    std::fflush(stderr);
}

}  // namespace

void print(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int failed(const std::string& text) {
    print(stderr, "Erreur : " + text);
    return EXIT_FAILED;
}

void PlainReport::progress(const std::string& text) { print(stderr, text); }

void PlainReport::percent(std::uint8_t percent) { show_percent(percent); }

void PlainReport::notice(const std::string& text) { print(stderr, text); }

void PlainReport::result(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        print(stdout, line);
}

}  // namespace tovexa::app
