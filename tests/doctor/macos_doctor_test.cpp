// The doctor's macOS checks, from port lists and registry snapshots made up
// here (IOKit itself is only read on a Mac), and the one finding the window
// shows.

#include <gtest/gtest.h>

#include "fake_tree.h"

namespace tovexa::app::doctor::testing {
namespace {

// Builds a USB port entry whose ids, serial and product string match what ch340_in_registry gives
// by default, so node and registry device describe the same TOVEX. Only the node path varies,
// which lets a case put one device behind two nodes.
PortEntry tovex_on(const std::string& node) {
    return {node, PortKind::Usb, 0x1A86, 0x7523, "5A7B", "wch.cn", "TOVEX Programmer"};
}

// The defaults match tovex_on. Passing std::nullopt stands for a device that reports no such
// string. The location tells two devices on the bus apart, and the expected lines name each device
// by it, as 0x14300000 names the second adapter in the last case.
UsbDevice ch340_in_registry(std::optional<std::string> serial = "5A7B",
                            std::optional<std::string> product = "TOVEX Programmer",
                            std::string location = "0x14200000") {
    UsbDevice device;
    device.location = std::move(location);
    device.vendor_id = 0x1A86;
    device.product_id = 0x7523;
    device.serial_number = std::move(serial);
    device.product = std::move(product);
    return device;
}

// One macOS scenario: the serial nodes listed, the devices in the registry snapshot, and the lines
// the diagnosis must show. `why` names the case when it fails.
struct MacCase {
    const char* why;
    std::vector<PortEntry> ports;
    std::vector<UsbDevice> registry;
    // Passed to shows together with the diagnosis lines; each entry is a whole line as the doctor
    // words it.
    std::vector<std::string> expected;
};
// GoogleTest finds this overload by argument-dependent lookup to print a parameter, so a failing
// case is named by its `why` instead of a dump of its bytes.
void PrintTo(const MacCase& c, std::ostream* os) {
    *os << c.why;
}

class MacDoctor : public ::testing::TestWithParam<MacCase> {};

// The snapshot holds only the platform, ports and registry devices of the case; every other field
// keeps its default.
TEST_P(MacDoctor, FindsWhatKeepsTheTovexFromWorking) {
    SystemSnapshot snapshot;
    snapshot.platform = Platform::MacOs;
    snapshot.ports = GetParam().ports;
    snapshot.usb_devices = GetParam().registry;
    // Runs the scenario end to end: diagnose, then lines_of to turn the findings into text, then
    // shows to check the expected lines against them. `why` is streamed as the failure message.
    EXPECT_TRUE(shows(lines_of(diagnose(snapshot)), GetParam().expected)) << GetParam().why;
}

// The name generator numbers the cases case0 to case4, because a `why` holds spaces and
// punctuation that GoogleTest does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(
    Systems, MacDoctor,
    ::testing::Values(
        MacCase{"Apple's and WCH's drivers both serve the TOVEX: one device, WCH's node used",
                {tovex_on("/dev/cu.usbserial-1420"), tovex_on("/dev/cu.wchusbserial1420")},
                {ch340_in_registry()},
                {"OK : CH340 (1A86:7523) en 0x14200000 : port /dev/cu.usbserial-1420, "
                 "/dev/cu.wchusbserial1420.",
                 "OK : TOVEX identifié(s) : 1 — Tovexa utilisera /dev/cu.wchusbserial1420.",
                 "OK : Deux pilotes servent le même TOVEX : Tovexa utilise "
                 "/dev/cu.wchusbserial1420 (pilote de WCH) ; /dev/cu.usbserial-1420 (pilote "
                 "d'Apple) peut être laissé tel quel."}},
        MacCase{"two TOVEX, each behind one driver, are two devices",
                {tovex_on("/dev/cu.usbserial-1420"), tovex_on("/dev/cu.wchusbserial1430")},
                {ch340_in_registry()},
                {"OK : TOVEX identifié(s) : 2 — Tovexa utilisera /dev/cu.wchusbserial1430."}},
        MacCase{"a WCH device on the bus without any node: the driver is missing",
                {},
                {ch340_in_registry()},
                {"PROBLÈME : CH340 (1A86:7523) en 0x14200000 : branché, mais sans port série, "
                 "car le pilote manque — installez le pilote CH34x de WCH "
                 "(https://www.wch-ic.com/downloads/CH34XSER_MAC_ZIP.html), puis rebranchez le "
                 "TOVEX.",
                 "NOTE : Aucun TOVEX identifié : aucun port série USB."}},
        MacCase{"a CH340 whose strings carry none of the keys",
                {{"/dev/cu.usbserial-1410", PortKind::Usb, 0x1A86, 0x7523, std::nullopt,
                  std::nullopt, "USB Serial"}},
                {ch340_in_registry(std::nullopt, "USB Serial")},
                {"OK : CH340 (1A86:7523) en 0x14200000 : un autre adaptateur que le TOVEX (sans "
                 "fabricant, produit USB Serial, sans numéro de série) — Tovexa le laisse de "
                 "côté.",
                 "NOTE : Aucun TOVEX branché : les puces WCH CH34x du bus USB sont d'autres "
                 "adaptateurs — branchez le TOVEX sur un port USB de l'ordinateur.",
                 "NOTE : Aucun TOVEX identifié parmi les ports USB : /dev/cu.usbserial-1410 (VID "
                 "1A86 PID 7523, sans fabricant, produit USB Serial, sans numéro de série) — "
                 "aucune de leurs chaînes USB ne contient « ravelle » ni « tove » (produit, "
                 "fabricant) ni « TOVEX » (numéro de série) : ce sont d'autres adaptateurs ; "
                 "branchez le TOVEX."}},
        MacCase{"another CH340 without its driver beside a working TOVEX is left alone",
                {tovex_on("/dev/cu.wchusbserial1420")},
                {ch340_in_registry(), ch340_in_registry("X1", "USB Serial", "0x14300000")},
                {"OK : CH340 (1A86:7523) en 0x14300000 : un autre adaptateur que le TOVEX (sans "
                 "fabricant, produit USB Serial, série X1) — Tovexa le laisse de côté.",
                 "OK : TOVEX identifié(s) : 1 — Tovexa utilisera /dev/cu.wchusbserial1420."}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Nothing else matters until there is a TOVEX to use.
TEST(Headline, IsThatNoTovexIsPluggedInBeforeAnyProblem) {
    // Listed first, so the check proves that an absence notice still outranks an earlier problem.
    const Finding problem{Severity::Problem, "ModemManager tourne."};
    // Each absence text is tried on its own, and the text is streamed with any failure.
    for (const char* absent : {NOTHING_PLUGGED_IN, ONLY_OTHER_ADAPTERS}) {
        const Finding notice{Severity::Notice, absent};
        // The absence notice comes last and after another notice "b", so headline must pick it
        // even though it is neither the first finding nor the first notice.
        EXPECT_EQ(headline({problem, Finding{Severity::Notice, "b"}, notice}), notice) << absent;
    }
}

TEST(Headline, IsTheFirstProblemElseTheFirstNotice) {
    const Finding ok{Severity::Ok, "a"};
    const Finding notice{Severity::Notice, "b"};
    const Finding problem{Severity::Problem, "c"};
    const Finding later_problem{Severity::Problem, "d"};
    // Problem "c" wins over the notice before it and over the later problem "d".
    EXPECT_EQ(headline({notice, ok, problem, later_problem}), problem);
    EXPECT_EQ(headline({ok, notice, Finding{Severity::Notice, "e"}}), notice);
    // With only Ok findings there is nothing to headline.
    EXPECT_EQ(headline({ok}), std::nullopt);
}

}  // namespace
}  // namespace tovexa::app::doctor::testing
