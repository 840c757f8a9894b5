#pragma once
// What every verb prints: lines flushed as they go, "Erreur : …" failures,
// and a single board's report.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/many_boards.h"

namespace tovexa::app {

// `line` and a line feed, flushed at once: a verb's lines must reach a pipe
// while it runs, not when it ends.
void print(std::FILE* stream, const std::string& line);

// "Erreur : {text}" on standard error; gives EXIT_FAILED.
int failed(const std::string& text);

// One board, printed as the single-board commands always did: steps and
// progress on standard error, results on standard output.
class PlainReport final : public BoardReport {
public:
    void progress(const std::string& text) override;
    void percent(std::uint8_t percent) override;
    void notice(const std::string& text) override;
    void result(const std::vector<std::string>& lines) override;
    void name_board(const std::string&) override {}
};

}  // namespace tovexa::app
