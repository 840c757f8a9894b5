/*
 * Turns a Linux system snapshot into findings about the USB serial adapters and the services that
 * can get in their way. check_linux_usb_devices walks the snapshot's USB devices and keeps those
 * that wch_serial_chip recognises. Each TOVEX gets a finding from device_finding, which falls back
 * to unbound_cause when no interface has a driver; any other adapter is only named, through
 * other_adapter_finding. check_linux_services weighs ModemManager against the installed udev rule,
 * then appends rule_finding. The helpers only read the snapshot, and findings are appended to the
 * caller's vector in the order they are checked.
 */
#include <algorithm>

#include "app/doctor/checks.h"
#include "app/ports/port_text.h"

namespace tovexa::app::doctor {
namespace {

// Appended to every remedy that takes effect only once the TOVEX is plugged in again; it starts
// with a comma so that it follows the remedy directly.
constexpr const char* REPLUG = ", puis rebranchez le TOVEX.";

// Matches the process name exactly, and any process listed in the snapshot counts, whoever runs
// it.
bool is_running(const SystemSnapshot& snapshot, const std::string& name) {
    return std::any_of(snapshot.processes.begin(), snapshot.processes.end(),
                       [&](const serial::ProcessFiles& p) { return p.name == name; });
}

// Returns a pointer into snapshot.modules, which stays valid as long as the snapshot lives;
// nullptr when no module of that name was read, and unbound_cause treats that as not installed.
const KernelModule* module_named(const SystemSnapshot& snapshot, const std::string& name) {
    for (const KernelModule& module : snapshot.modules) {
        if (module.name == name)
            return &module;
    }
    return nullptr;
}

// brltty's rule file, when udev reads it; with a product id, only when its
// rules match that chip.
const UdevRuleFile* brltty_rule(const SystemSnapshot& snapshot,
                                std::optional<std::uint16_t> product_id = std::nullopt) {
    // Only the files that rules_in_effect yields are considered, and "brltty" is searched for
    // anywhere in the whole path.
    for (const UdevRuleFile* rule : rules_in_effect(snapshot)) {
        const auto& named = rule->wch_product_ids;
        // Without a product id, any brltty rule file qualifies; with one, the file's listed
        // product ids must contain it.
        if (rule->path.find("brltty") != std::string::npos &&
            (!product_id || std::find(named.begin(), named.end(), *product_id) != named.end()))
            return rule;
    }
    return nullptr;
}

// Why the device has no driver, and the way to give it one.
std::string unbound_cause(const SystemSnapshot& snapshot, const UsbDevice& device,
                          const UsbSerialChip& chip) {
    const std::string module_name = chip.module;
    const KernelModule* module = module_named(snapshot, module_name);
    // The order of the tests matters: a missing module returns first, and every later test
    // dereferences `module` on the strength of that return.
    if (module == nullptr || !module->installed)
        return "aucun pilote : le module " + module_name +
               " manque au noyau — installez les modules supplémentaires du noyau (sur Ubuntu : "
               "sudo apt install linux-modules-extra-$(uname -r))" +
               REPLUG;
    // A blacklist counts only while the module is not loaded; a loaded module that is blacklisted
    // somewhere falls through to the later cases.
    if (!module->loaded && !module->blacklisted_in.empty())
        return "aucun pilote : le module " + module_name + " est mis en liste noire dans " +
               joined(module->blacklisted_in) + " — retirez-y la ligne « blacklist " + module_name +
               " » et lancez sudo modprobe " + module_name + REPLUG;
    // brltty, started by its rule when the device appears, takes it from the
    // driver and leaves it driverless when it exits: replugging only repeats that.
    if (const UdevRuleFile* rule = brltty_rule(snapshot, device.product_id))
        return "aucun pilote : brltty, le service des afficheurs braille, l'a sans doute pris puis "
               "relâché en s'arrêtant : sa règle udev " +
               rule->path + " reconnaît ce " + chip.name +
               " — désinstallez brltty (sudo apt remove brltty) ou désactivez cette règle" + REPLUG;
    // Reached when the module exists and no brltty rule names this product id; a module built into
    // the kernel gets a replug remedy instead of modprobe.
    if (module->builtin)
        return "le pilote " + module_name + ", intégré au noyau, ne s'est pas lié au TOVEX — " +
               "débranchez le TOVEX, attendez deux secondes et rebranchez-le.";
    if (!module->loaded)
        return "aucun pilote : le module " + module_name + " n'est pas chargé — sudo modprobe " +
               module_name + REPLUG;
    // Here the module is installed, loaded and not builtin, and no brltty rule matches.
    return "le module " + module_name + " est chargé mais ne s'est pas lié au TOVEX — " +
           "débranchez le TOVEX, attendez deux secondes et rebranchez-le.";
}

Finding device_finding(const SystemSnapshot& snapshot, const UsbDevice& device,
                       const UsbSerialChip& chip) {
    const std::string label = chip_label(device, chip) + " : ";
    // The first interface that has a tty node settles the case as Ok, whatever the other
    // interfaces hold; an interface without a driver name shows "?".
    for (const UsbInterface& interface : device.interfaces) {
        if (!interface.tty_nodes.empty())
            return {Severity::Ok, label + "pilote " + interface.driver.value_or("?") + ", port " +
                                      joined(interface.tty_nodes) + "."};
    }
    // Only the first interface that has a driver is used. For example, interfaces with no driver,
    // then usbfs, then another driver yield usbfs.
    const auto bound = std::find_if(device.interfaces.begin(), device.interfaces.end(),
                                    [](const UsbInterface& i) { return i.driver.has_value(); });
    const std::optional<std::string> driver =
        bound == device.interfaces.end() ? std::nullopt : bound->driver;
    // usbfs as the driver means a user-space program claimed the interface through the device's
    // usbfs node; an empty optional compared with a string gives false.
    const bool claimed = driver == "usbfs";
    // brltty takes CH340 ids for braille displays: it holds the device, or
    // has left it without a driver. It runs as another user, so its name is
    // what can be seen, not its descriptors.
    if ((claimed || !driver) && is_running(snapshot, "brltty")) {
        // No product id is passed here, so any brltty rule in effect is named; when none is found,
        // the path is left out of the text.
        const UdevRuleFile* rule = brltty_rule(snapshot);
        return {Severity::Problem,
                label +
                    "brltty, le service des afficheurs braille, s'en est emparé à la place "
                    "du pilote " +
                    chip.module +
                    " — désinstallez-le (sudo apt remove brltty) ou désactivez sa règle udev" +
                    (rule == nullptr ? "" : " " + rule->path) + REPLUG};
    }
    // Empty when no visible process has the usbfs node open; the text then says "un programme".
    const std::string holders = serial::describe_holders(snapshot.processes, device.usbfs_node);
    if (claimed)
        return {Severity::Problem, label + (holders.empty() ? "un programme" : holders) +
                                       " s'en sert directement, à la place du pilote " +
                                       chip.module + " — fermez ce programme" + REPLUG};
    // A driver other than usbfs is bound, yet no interface got a tty node, so the remedy unloads
    // that driver.
    if (driver)
        return {Severity::Problem, label + "le pilote " + *driver +
                                       " le tient sans créer de port série — sudo modprobe -r " +
                                       *driver + REPLUG};
    // No interface has any driver, so the cause depends on the module's state and on brltty's
    // rules.
    return {Severity::Problem, label + unbound_cause(snapshot, device, chip)};
}

}  // namespace

// Formats the chip name, then vendor and product as hex_id gives them, then device.location; for
// example, "NAME (vvvv:pppp) en 1-2".
std::string chip_label(const UsbDevice& device, const UsbSerialChip& chip) {
    return std::string(chip.name) + " (" + hex_id(device.vendor_id) + ":" +
           hex_id(device.product_id) + ") en " + device.location;
}

// The TOVEX gets what is wrong with it and the way out; another adapter is
// only named, for a remedy aimed at the TOVEX would send the user astray.
void check_linux_usb_devices(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    bool tovex = false;
    bool others = false;
    for (const UsbDevice& device : snapshot.usb_devices) {
        const UsbSerialChip* chip = wch_serial_chip(device.vendor_id, device.product_id);
        // Devices with no recognised serial chip produce no finding at all.
        if (chip == nullptr)
            continue;
        if (!is_tovex_device(device)) {
            out.push_back(other_adapter_finding(device, *chip));
            others = true;
            continue;
        }
        out.push_back(device_finding(snapshot, device, *chip));
        tovex = true;
    }
    // The absence finding is added only when no TOVEX device was seen and the port list identifies
    // none either; `others` lets it mention the other adapters.
    if (!tovex && identified_ports(snapshot.ports).empty())
        out.push_back(absent_finding(others));
}

void check_linux_services(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    // Empty when no udev rule for the TOVEX is installed; otherwise it holds the name quoted in
    // the findings.
    const std::string rule = installed_rule(snapshot);
    const std::string keeps_it_off = std::string("installez la règle udev ") + RULE_FILE_NAME +
                                     ", qui lui fait ignorer le TOVEX "
                                     "(ENV{ID_MM_DEVICE_IGNORE}=\"1\").";
    const bool running = is_running(snapshot, "ModemManager");
    // ModemManager runs as root: under hidepid, not seeing it says nothing.
    const bool unseen = !running && others_hidden(snapshot);
    // The five branches are: unseen with the rule, unseen without it, not running, running with
    // the rule, and running without it. Only the last is a Problem.
    if (unseen && !rule.empty())
        out.push_back({Severity::Ok, "ModemManager, s'il tourne, ignore le TOVEX : la règle " +
                                         rule + " le lui demande."});
    else if (unseen)
        out.push_back({Severity::Notice, std::string("ModemManager : impossible de savoir s'il "
                                                     "tourne, ") +
                                             HIDDEN_PROCESSES + " — " + keeps_it_off});
    else if (!running)
        out.push_back({Severity::Ok, "ModemManager ne tourne pas."});
    else if (!rule.empty())
        out.push_back({Severity::Ok, "ModemManager tourne, mais la règle " + rule +
                                         " lui fait ignorer le TOVEX."});
    else
        out.push_back({Severity::Problem,
                       "ModemManager tourne : il sonde chaque nouveau port série et peut envoyer "
                       "des octets au bruiteur — " +
                           keeps_it_off});
    // Appended after the ModemManager finding in every case.
    out.push_back(rule_finding(snapshot));
}

}  // namespace tovexa::app::doctor
