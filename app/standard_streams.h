#pragma once
// The three standard streams as every run of the program needs them.

namespace tovexa::app {

// After "Erreur : ", when what a run printed could not all reach standard
// output: the run then fails, whatever it was.
inline constexpr const char* TEXT_STANDARD_OUTPUT_LOST =
    "la sortie standard n'a pas pu être écrite entièrement";

// First thing in main. A stream the program was started without (`>&-`)
// gets a placeholder that refuses what it is used for, so that the next file
// opened (a trace, the board's state, a port) cannot take its number and
// receive what was meant for the stream; writing to it still fails, as it
// would have. With `ignore_broken_pipes`, a reader gone away makes writes
// fail instead of killing the program: a verb is never stopped half-way
// through a board's flash because `| head` stopped reading its progress.
void prepare_standard_streams(bool ignore_broken_pipes);

}  // namespace tovexa::app
