/*
 * Builds the --list-ports report, one line per enumerated port. USB ports show their IDs and
 * quoted descriptor strings, and other ports show only a kind name. The run writes the report file
 * first and then standard output. Only a failed write to standard output changes the exit status.
 */
#include "app/ports/ports_report.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "app/ports/list_ports.h"
#include "app/ports/port_text.h"
#include "app/ports/report_file.h"
#include "app/standard_streams.h"

namespace tovexa::app {
namespace {

// report_line never passes Usb here, and Unknown falls through to "Unknown". PortKind::Pci is
// never produced by list_ports.
const char* kind_name(PortKind kind) {
    switch (kind) {
        case PortKind::Pci:
            return "PciPort";
        case PortKind::Bluetooth:
            return "BluetoothPort";
        case PortKind::Usb:
        case PortKind::Unknown:
            break;
    }
    return "Unknown";
}

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}

}  // namespace

std::string report_line(const PortEntry& port) {
    if (port.kind != PortKind::Usb)
        return port.port_name + " | " + kind_name(port.kind) + "\n";
    return port.port_name + " | USB VID=" + hex_id(port.vendor_id) +
           " PID=" + hex_id(port.product_id) + " product=" + optional_form(port.product) +
           " manufacturer=" + optional_form(port.manufacturer) +
           " serial=" + optional_form(port.serial_number) + "\n";
}

std::string build_ports_report(const std::vector<PortEntry>& ports) {
    std::string report;
    for (const PortEntry& port : ports)
        report += report_line(port);
    return report;
}

int run_ports_report() {
    auto ports = list_ports();
    const std::string report = ports ? build_ports_report(*ports) : std::string();
    // An unset TMPDIR becomes nullopt, and an empty one stays an empty view, which makes the path
    // the bare file name.
    const std::string path = report_file_path(environment("TMPDIR"));
    const Status written = write_report_file(path, report);
    // A reader gone away makes the write fail with EPIPE, said below,
    // instead of killing the process before it can say so.
    std::signal(SIGPIPE, SIG_IGN);
    const bool printed = write_all(STDOUT_FILENO, report);
    if (!written)
        (void)write_all(STDERR_FILENO,
                        "Rapport des ports non écrit dans " + path + " : " + written.error() + "\n");
    // The file error, if any, is already on standard error before this exit, so both problems are
    // reported.
    if (!printed) {
        (void)write_all(STDERR_FILENO, std::string("Erreur : ") + TEXT_STANDARD_OUTPUT_LOST + "\n");
        return EXIT_FAILURE;
    }
    // The report was given: a file that could not be written does not fail
    // the run.
    return EXIT_SUCCESS;
}

}  // namespace tovexa::app
