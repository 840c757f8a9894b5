#pragma once
// How the simulated TOVEX shows itself among the system's ports.

namespace tovexa::sim {

// Environment variable that switches the simulated TOVEX on. Its value names
// the file that keeps the simulated board's memory between runs; empty keeps
// it in memory only.
inline constexpr const char* SIMULATOR_ENV = "TOVEXA_SIMULATOR";

inline constexpr const char* SIMULATED_PORT_NAME = "/dev/cu.wchusbserial-tovexa-simulated";
inline constexpr unsigned SIMULATED_VENDOR_ID = 0x1A86;   // WCH
inline constexpr unsigned SIMULATED_PRODUCT_ID = 0x7523;  // CH340
inline constexpr const char* SIMULATED_MANUFACTURER = "wch.cn";
inline constexpr const char* SIMULATED_PRODUCT = "TOVEX Programmer (simulé)";
inline constexpr const char* SIMULATED_SERIAL = "TOVEX-SIM-0001";

}  // namespace tovexa::sim
