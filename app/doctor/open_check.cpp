#include "app/doctor/open_check.h"

#include <algorithm>
#include <cctype>

#include "app/board_reading.h"
#include "app/discovery.h"
#include "common/utf8.h"
#include "serial/serial_link.h"

namespace tovexa::app::doctor {
namespace {

// The separator that the port's failures put before their short hint, and
// the pointer to the doctor that ends most hints: pointless in the doctor.
constexpr std::string_view HINT_SEPARATOR = " — ";
constexpr std::string_view SEE_DOCTOR = " (tovexa doctor)";

// Whether `text` names `port` itself, not a port whose name goes on
// ("/dev/ttyUSB1" is not named in "/dev/ttyUSB10").
bool names_port(const std::string& text, const std::string& port) {
    for (std::size_t at = text.find(port); at != std::string::npos; at = text.find(port, at + 1)) {
        const std::size_t end = at + port.size();
        if (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end])))
            return true;
    }
    return false;
}

// "ouverture {port} échouée: {system's text}" and, in place of the hint,
// a pointer to the problems found above with the port when there are some.
std::string opening_failure(const std::string& failure, const std::string& port,
                            const std::vector<Finding>& diagnosis) {
    const std::string prefix = "ouverture " + port + " échouée: ";
    std::string text = failure;
    std::string hint;
    if (failure.starts_with(prefix)) {
        if (const std::size_t at = failure.find(HINT_SEPARATOR, prefix.size());
            at != std::string::npos) {
            text = failure.substr(0, at);
            hint = failure.substr(at + HINT_SEPARATOR.size());
        }
    }
    const bool found_above =
        std::any_of(diagnosis.begin(), diagnosis.end(), [&](const Finding& finding) {
            return finding.severity == Severity::Problem && names_port(finding.text, port);
        });
    if (found_above)
        return text + std::string(HINT_SEPARATOR) + "voir plus haut";
    if (hint.ends_with(SEE_DOCTOR))
        hint.resize(hint.size() - SEE_DOCTOR.size());
    return hint.empty() ? text : text + std::string(HINT_SEPARATOR) + hint;
}

}  // namespace

std::vector<std::string> tovex_ports(const std::vector<PortEntry>& ports) {
    std::vector<std::string> names;
    for (const ProgrammerPort& port : discover_all(ports))
        names.push_back(port.port_name);
    return names;
}

std::vector<Finding> check_board(const serial::Connector& connector, const std::string& port,
                                 bool several, const FirmwareProbe& awaits_firmware,
                                 const std::vector<Finding>& diagnosis) {
    std::vector<Finding> found;
    {
        auto link = serial::open_link(connector, port, serial::BOARD_BAUD);
        if (!link)
            return {{Severity::Problem,
                     with_controls_escaped(opening_failure(link.error(), port, diagnosis))}};
    }
    found.push_back({Severity::Ok, with_controls_escaped("Ouverture de " + port +
                                                         " réussie : Tovexa peut s'en servir.")});
    // The port works; the board behind it may still have no code to run.
    if (awaits_firmware(port)) {
        const std::string waiting = awaits_firmware_text(flash_remedy(port, several));
        const std::string text = several ? port + " : " + waiting : waiting;
        found.push_back({Severity::Problem, with_controls_escaped(text)});
    }
    return found;
}

}  // namespace tovexa::app::doctor
