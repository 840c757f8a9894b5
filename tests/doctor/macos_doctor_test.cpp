// The doctor's macOS checks, from port lists and registry snapshots made up
// here (IOKit itself is only read on a Mac), and the one finding the window
// shows.

#include <gtest/gtest.h>

#include "fake_tree.h"

namespace tovexa::app::doctor::testing {
namespace {

PortEntry tovex_on(const std::string& node) {
    return {node, PortKind::Usb, 0x1A86, 0x7523, "5A7B", "wch.cn", "TOVEX Programmer"};
}

UsbDevice ch340_in_registry(std::optional<std::string> serial = "5A7B") {
    UsbDevice device;
    device.location = "0x14200000";
    device.vendor_id = 0x1A86;
    device.product_id = 0x7523;
    device.serial_number = std::move(serial);
    return device;
}

struct MacCase {
    const char* why;
    std::vector<PortEntry> ports;
    std::vector<UsbDevice> registry;
    std::vector<std::string> expected;
};
void PrintTo(const MacCase& c, std::ostream* os) {
    *os << c.why;
}

class MacDoctor : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacDoctor, FindsWhatKeepsTheTovexFromWorking) {
    SystemSnapshot snapshot;
    snapshot.platform = Platform::MacOs;
    snapshot.ports = GetParam().ports;
    snapshot.usb_devices = GetParam().registry;
    EXPECT_TRUE(shows(lines_of(diagnose(snapshot)), GetParam().expected)) << GetParam().why;
}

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
                {ch340_in_registry(std::nullopt)},
                {"PROBLÈME : Aucun TOVEX identifié parmi les ports USB : /dev/cu.usbserial-1410 "
                 "[VID 1A86 PID 7523 prod=Some(\"USB Serial\") série=None] — aucune de leurs "
                 "chaînes USB ne contient « ravelle » ni « tove » (produit, fabricant) ni "
                 "« TOVEX » (numéro de série)."}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Headline, IsTheFirstProblemElseTheFirstNotice) {
    const Finding ok{Severity::Ok, "a"};
    const Finding notice{Severity::Notice, "b"};
    const Finding problem{Severity::Problem, "c"};
    const Finding later_problem{Severity::Problem, "d"};
    EXPECT_EQ(headline({notice, ok, problem, later_problem}), problem);
    EXPECT_EQ(headline({ok, notice, Finding{Severity::Notice, "e"}}), notice);
    EXPECT_EQ(headline({ok}), std::nullopt);
}

}  // namespace
}  // namespace tovexa::app::doctor::testing
