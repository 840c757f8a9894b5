#pragma once
// How the simulated TOVEX boxes show themselves among the system's ports:
// one unless TOVEXA_SIMULATOR_BOARDS asks for more, each with its own port,
// USB serial string, board serial number and state file.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovexa::sim {

// Environment variable that switches the simulated TOVEX on. Its value names
// the file that keeps the simulated board's memory between runs; empty keeps
// it in memory only.
inline constexpr const char* SIMULATOR_ENV = "TOVEXA_SIMULATOR";
// How many simulated TOVEX there are, with TOVEXA_SIMULATOR set.
inline constexpr const char* SIMULATOR_BOARDS_ENV = "TOVEXA_SIMULATOR_BOARDS";
// A bench of boards, not a stress test: a larger number gives this many.
inline constexpr std::size_t MAX_SIMULATED_BOARDS = 16;

inline constexpr const char* SIMULATED_PORT_NAME = "/dev/cu.wchusbserial-tovexa-simulated";
inline constexpr unsigned SIMULATED_VENDOR_ID = 0x1A86;   // WCH
inline constexpr unsigned SIMULATED_PRODUCT_ID = 0x7523;  // CH340
inline constexpr const char* SIMULATED_MANUFACTURER = "wch.cn";
inline constexpr const char* SIMULATED_PRODUCT = "TOVEX Programmer (simulé)";
inline constexpr const char* SIMULATED_BOARD_SERIAL = "KXV-A4611C98";

// The value of TOVEXA_SIMULATOR_BOARDS as a count: absent, empty, 0 or not a
// whole decimal number gives 1; more than MAX_SIMULATED_BOARDS gives that.
inline std::size_t simulated_board_count(const char* value) {
    if (value == nullptr)
        return 1;
    const std::string_view text(value);
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (end != text.data() + text.size() || text.empty())
        return 1;
    if (error == std::errc::result_out_of_range || count > MAX_SIMULATED_BOARDS)
        return MAX_SIMULATED_BOARDS;
    if (error != std::errc() || count == 0)
        return 1;
    return count;
}

// The first keeps the names that the documentation shows; the others count
// on from 2.
inline std::string simulated_port_name(std::size_t index) {
    if (index == 0)
        return SIMULATED_PORT_NAME;
    return std::string(SIMULATED_PORT_NAME) + "-" + std::to_string(index + 1);
}

// Whether `port` is one of the simulated ports, however many there are.
inline bool is_simulated_port_name(const std::string& port) {
    for (std::size_t index = 0; index < MAX_SIMULATED_BOARDS; ++index) {
        if (port == simulated_port_name(index))
            return true;
    }
    return false;
}

inline std::string simulated_usb_serial(std::size_t index) {
    char text[32];
    std::snprintf(text, sizeof text, "TOVEX-SIM-%04zu", index + 1);
    return text;
}

inline std::string simulated_board_serial(std::size_t index) {
    if (index == 0)
        return SIMULATED_BOARD_SERIAL;
    char text[32];
    std::snprintf(text, sizeof text, "KXV-A46%05zX", 0x11C98 + index);
    return text;
}

// The first board keeps the file named; board k (from 2) uses the same name
// with "-k" before its extension, in the same folder.
inline std::string simulated_state_path(const std::string& named, std::size_t index) {
    if (index == 0 || named.empty())
        return named;
    std::filesystem::path path(named);
    std::string name = path.stem().string();
    name += "-";
    name += std::to_string(index + 1);
    name += path.extension().string();
    path.replace_filename(name);
    return path.string();
}

}  // namespace tovexa::sim
