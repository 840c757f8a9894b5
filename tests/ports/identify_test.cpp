// Recognising the programmer and listing the USB ports seen.

#include <gtest/gtest.h>

#include "app/discovery.h"
#include "app/ports/identify.h"

namespace tovexa::app {
namespace {

// Checks how ports are picked and described, using hand-built port lists. The usb and other
// helpers turn a Strings triple into a PortEntry, and three parameterised suites pass those lists
// to find_programmer_port, discover_all and describe_usb_ports. Each case carries its reason in
// why; PrintTo shows it in test listings, and every assertion appends it to failure messages. The
// selection test also ties the two search functions together: discover_all must be empty whenever
// no port is expected, and otherwise must start with the port that find_programmer_port chose.
struct Strings {
    std::optional<std::string> product;
    std::optional<std::string> manufacturer;
    std::optional<std::string> serial;
};

// Builds a USB entry whose vendor and product ids default to 0x1A86 and 0x7523. The brace list
// follows PortEntry's member order, so serial comes first, then manufacturer, then product, which
// is the reverse of the Strings order.
PortEntry usb(std::string name, Strings strings, std::uint16_t vid = 0x1A86,
              std::uint16_t pid = 0x7523) {
    return {std::move(name),      PortKind::Usb,  vid, pid, strings.serial,
            strings.manufacturer, strings.product};
}

// Reuses usb for the ids and strings and changes only the kind. A non-USB entry made from TOVEX
// therefore carries the same keys as a candidate, which leaves its kind as the only reason it can
// be rejected.
PortEntry other(std::string name, PortKind kind, Strings strings) {
    PortEntry port = usb(std::move(name), std::move(strings));
    port.kind = kind;
    return port;
}

// Product, manufacturer and serial, in Strings order. The product holds the programmer's name, so
// any USB port built from this triple is a candidate.
const Strings TOVEX{"TOVEX Programmer", "wch.cn", "0001"};
// No string holds a key and the serial is absent, so a port built from this triple is never a
// candidate, whatever its node name.
const Strings PLAIN_CH340{"USB Serial", "wch.cn", std::nullopt};

// chosen is the port name that find_programmer_port must return, or nullopt when no port may be
// picked.
struct IdentifyCase {
    const char* why;
    std::vector<PortEntry> ports;
    std::optional<std::string> chosen;
};

// Names the case by its reason in test listings.
void PrintTo(const IdentifyCase& c, std::ostream* os) {
    *os << c.why;
}

class FindProgrammerTest : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(FindProgrammerTest, PicksTheExpectedPort) {
    const auto found = find_programmer_port(GetParam().ports);
    const auto all = discover_all(GetParam().ports);
    if (!GetParam().chosen) {
        // gtest evaluates the streamed message only when the expectation fails, so found is
        // dereferenced only when it unexpectedly holds a port.
        EXPECT_FALSE(found) << GetParam().why << ": chose " << found->port_name;
        EXPECT_TRUE(all.empty()) << GetParam().why;
        return;
    }
    // ASSERT rather than EXPECT, because the next line dereferences found.
    ASSERT_TRUE(found) << GetParam().why;
    EXPECT_EQ(found->port_name, *GetParam().chosen) << GetParam().why;
    // Every board at once starts from the same pick.
    ASSERT_FALSE(all.empty()) << GetParam().why;
    EXPECT_EQ(all.front().port_name, *GetParam().chosen) << GetParam().why;
}

// found lists the expected port names in the order discover_all returns them.
struct AllCase {
    const char* why;
    std::vector<PortEntry> ports;
    std::vector<std::string> found;
};

void PrintTo(const AllCase& c, std::ostream* os) {
    *os << c.why;
}

class DiscoverAllTest : public ::testing::TestWithParam<AllCase> {};

TEST_P(DiscoverAllTest, ListsEveryProgrammerInTheOrderOfPreference) {
    std::vector<std::string> names;
    // Only the names are compared, which checks both the order of the result and which duplicate
    // nodes were dropped.
    for (const ProgrammerPort& port : discover_all(GetParam().ports))
        names.push_back(port.port_name);
    EXPECT_EQ(names, GetParam().found) << GetParam().why;
}

// In the first case, the two nodes with wch in their names come first, in listing order, so B
// comes before A. The remaining TOVEX ports follow in listing order: ttyUSB0, then ttyUSB1. The
// usbserial-9 port drops out because none of its strings holds a key. In the last case, the two
// nodes sit at different numbers, 1420 and 1430, so they stay separate entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoverAllTest,
    ::testing::Values(
        AllCase{"wch nodes first, then the others, each in enumeration order",
                {usb("/dev/ttyUSB0", TOVEX), usb("/dev/cu.usbserial-9", PLAIN_CH340),
                 usb("/dev/cu.wchusbserialB", TOVEX), usb("/dev/ttyUSB1", TOVEX),
                 usb("/dev/cu.wchusbserialA", TOVEX)},
                {"/dev/cu.wchusbserialB", "/dev/cu.wchusbserialA", "/dev/ttyUSB0", "/dev/ttyUSB1"}},
        AllCase{"each device once, under the node listed first",
                {usb("/dev/cu.wchusbserial1", TOVEX), usb("/dev/tty.wchusbserial1", TOVEX),
                 usb("/dev/tty.wchusbserial2", TOVEX), usb("/dev/cu.wchusbserial2", TOVEX)},
                {"/dev/cu.wchusbserial1", "/dev/tty.wchusbserial2"}},
        AllCase{"names that only look alike stay apart",
                {usb("/dev/cu.wchusbserial1", TOVEX), usb("/dev/cu.wchusbserial10", TOVEX),
                 usb("/dev/ttyUSB.wchusbserial1", TOVEX)},
                {"/dev/cu.wchusbserial1", "/dev/cu.wchusbserial10", "/dev/ttyUSB.wchusbserial1"}},
        // macOS with both drivers: one box behind Apple's node and WCH's.
        AllCase{"one device served by Apple's driver and WCH's counts once, as WCH's",
                {usb("/dev/cu.usbserial-1420", TOVEX), usb("/dev/tty.usbserial-1420", TOVEX),
                 usb("/dev/cu.wchusbserial1420", TOVEX), usb("/dev/tty.wchusbserial1420", TOVEX)},
                {"/dev/cu.wchusbserial1420"}},
        AllCase{"two boxes, each at its own location, stay two",
                {usb("/dev/cu.usbserial-1420", TOVEX), usb("/dev/cu.wchusbserial1430", TOVEX)},
                {"/dev/cu.wchusbserial1430", "/dev/cu.usbserial-1420"}}));

// These cases show which keys count. The maker's name or the programmer's name counts in the
// product or the manufacturer, in any ASCII case. The serial counts only through the programmer's
// name, never the maker's. Accented letters are not folded, a key in the node name alone is not
// enough, and only USB ports qualify. Among candidates, a node with wch in its name, in any case,
// beats an earlier one without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindProgrammerTest,
    ::testing::Values(
        IdentifyCase{"no port at all", {}, std::nullopt},
        IdentifyCase{
            "call-out node listed before dial-in node",
            {usb("/dev/cu.wchusbserial110", TOVEX), usb("/dev/tty.wchusbserial110", TOVEX)},
            "/dev/cu.wchusbserial110"},
        IdentifyCase{"a later programmer behind a wch node beats an earlier one",
                     {usb("/dev/cu.usbserial-1", TOVEX), usb("/dev/cu.wchusbserial2", TOVEX)},
                     "/dev/cu.wchusbserial2"},
        IdentifyCase{"two behind wch nodes: the first",
                     {usb("/dev/cu.wchusbserialA", TOVEX), usb("/dev/cu.wchusbserialB", TOVEX)},
                     "/dev/cu.wchusbserialA"},
        IdentifyCase{"wch in capitals in the node name counts",
                     {usb("/dev/cu.usbserial-1", TOVEX), usb("/dev/cu.WCHserial", TOVEX)},
                     "/dev/cu.WCHserial"},
        IdentifyCase{"no candidate behind wch: the first candidate",
                     {usb("/dev/cu.usbserial-1", PLAIN_CH340), usb("/dev/cu.usbserial-2", TOVEX),
                      usb("/dev/cu.usbserial-3", TOVEX)},
                     "/dev/cu.usbserial-2"},
        IdentifyCase{"a wch node that is not a candidate never wins",
                     {usb("/dev/cu.wchusbserial1", PLAIN_CH340), usb("/dev/cu.usbserial-2", TOVEX)},
                     "/dev/cu.usbserial-2"},
        IdentifyCase{"plain CH340 without any key",
                     {usb("/dev/cu.wchusbserial1", PLAIN_CH340)},
                     std::nullopt},
        IdentifyCase{"maker's name in capitals in the manufacturer",
                     {usb("/dev/a", {"USB Serial", "RAVELLE SAS", std::nullopt})},
                     "/dev/a"},
        IdentifyCase{
            "maker's name in the product", {usb("/dev/a", {"Ravelle box", "x", "1"})}, "/dev/a"},
        IdentifyCase{"programmer's name in the manufacturer",
                     {usb("/dev/a", {std::nullopt, "Tovex Inc", std::nullopt})},
                     "/dev/a"},
        IdentifyCase{"serial number holding tovex in lower case",
                     {usb("/dev/a", {"USB Serial", "wch.cn", "sn-tovex-42"})},
                     "/dev/a"},
        IdentifyCase{"serial number holding only the maker's name is no key",
                     {usb("/dev/a", {"USB Serial", "wch.cn", "RAVELLE-1"})},
                     std::nullopt},
        IdentifyCase{"serial number holding tove without the x is no key",
                     {usb("/dev/a", {std::nullopt, std::nullopt, "TOVE-1"})},
                     std::nullopt},
        IdentifyCase{"accented letters are not folded",
                     {usb("/dev/a", {"RAVÉLLE TÖVE", "Ravéllé", "TÖVEX"})},
                     std::nullopt},
        IdentifyCase{"the key in the node name alone is not enough",
                     {usb("/dev/cu.tovex-ravelle", {std::nullopt, std::nullopt, std::nullopt})},
                     std::nullopt},
        IdentifyCase{"Bluetooth and PCI ports are never candidates",
                     {other("/dev/cu.wchBT", PortKind::Bluetooth, TOVEX),
                      other("/dev/cu.wchPCI", PortKind::Pci, TOVEX),
                      other("/dev/cu.wchX", PortKind::Unknown, TOVEX)},
                     std::nullopt}));

// expected is the whole text that describe_usb_ports returns; it is empty when no USB port is
// listed.
struct DescribeCase {
    const char* why;
    std::vector<PortEntry> ports;
    std::string expected;
};

// Names the case by its reason in test listings.
void PrintTo(const DescribeCase& c, std::ostream* os) {
    *os << c.why;
}

class DescribeUsbPortsTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeUsbPortsTest, ListsUsbPortsOnly) {
    EXPECT_EQ(describe_usb_ports(GetParam().ports), GetParam().expected) << GetParam().why;
}

// In the second case, the ids 0x3F and 0xabcd print as four upper-case hex digits, 003F and ABCD.
// In the third case, a quote in the serial is escaped and a middle dot (U+00B7) separates the
// entries. The Bluetooth port between them is skipped, and both /dev/cu.a and /dev/tty.a appear,
// so describing does not merge nodes the way discover_all does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeUsbPortsTest,
    ::testing::Values(
        DescribeCase{"no USB port gives the empty text",
                     {other("/dev/ttyS0", PortKind::Pci, TOVEX),
                      other("/dev/cu.BT", PortKind::Bluetooth, TOVEX)},
                     ""},
        DescribeCase{"one port: no joiner, manufacturer not shown, absent serial is None",
                     {usb("/dev/cu.usbserial-1", PLAIN_CH340, 0x3F, 0xabcd)},
                     "/dev/cu.usbserial-1 [VID 003F PID ABCD prod=Some(\"USB Serial\") "
                     "série=None]"},
        DescribeCase{"nodes joined by a middle dot, other kinds skipped",
                     {usb("/dev/cu.a", {std::nullopt, "m", "S\"1"}),
                      other("/dev/cu.BT", PortKind::Bluetooth, TOVEX),
                      usb("/dev/tty.a", {std::nullopt, "m", "S\"1"})},
                     "/dev/cu.a [VID 1A86 PID 7523 prod=None série=Some(\"S\\\"1\")] \u00B7 "
                     "/dev/tty.a [VID 1A86 PID 7523 prod=None série=Some(\"S\\\"1\")]"}));

}  // namespace
}  // namespace tovexa::app
