#pragma once
// The simulated boards' misbehaviours by name: one table, which the tests
// and TOVEXA_SIMULATOR_FAULTS read alike, so that anyone can try the program
// against a misbehaving board by hand.
//
// Syntax: items separated by commas, each `name`, `name=value`, with
// `@k` at the end for the k-th simulated board only (from 1); an item
// without `@k` applies to every board. Blanks around items are ignored.
//   TOVEXA_SIMULATOR_FAULTS="silence=2,hangup=listing@2,echo@3"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "sim/faults.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_board.h"

namespace tovexa::sim {

inline constexpr const char* SIMULATOR_FAULTS_ENV = "TOVEXA_SIMULATOR_FAULTS";

// What one board is switched into: its application's faults and those its
// bootloader starts with.
struct BoardFaults {
    Faults board;
    IspFaults bootloader;
};

// The faults of each of `boards` boards; a French text naming the item at
// fault otherwise ("TOVEXA_SIMULATOR_FAULTS : défaut inconnu « … » …").
Result<std::vector<BoardFaults>> parse_faults(std::string_view text, std::size_t boards);

// The boards TOVEXA_SIMULATOR switches on, each with the ISP bootloader and
// the faults TOVEXA_SIMULATOR_FAULTS gives it; none without TOVEXA_SIMULATOR.
// Refuses the faults without a simulator to apply them to.
Result<SimulatedBoards> faulty_boards_from_environment();

}  // namespace tovexa::sim
