#pragma once
// The `--list-ports` report: one line per enumerated port, written to a file
// in the user's temporary directory and to standard output.

#include <string>
#include <vector>

#include "app/port_entry.h"

namespace tovexa::app {

// One line, line feed included.
std::string report_line(const PortEntry& port);
std::string build_ports_report(const std::vector<PortEntry>& ports);

// Enumerates, writes the file, prints. An enumeration failure gives an
// empty report, and a file that could not be written is only said on
// standard error; a report that standard output could not take whole fails
// the run, as it fails every verb. Gives the exit status.
int run_ports_report();

}  // namespace tovexa::app
