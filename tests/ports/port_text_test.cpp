// Report lines and the optional form of descriptor strings.

#include <gtest/gtest.h>

#include "app/ports/port_text.h"
#include "app/ports/ports_report.h"

namespace tovexa::app {
namespace {

// Pins the exact text used in ports reports: how optional_form quotes and escapes descriptor
// strings, how report_line lays out each port kind, and how build_ports_report joins the lines.
// Each suite is a table of inputs and exact expected text, and PrintTo names each case by its why.
// The escaping cases cover absent versus empty strings, quotes and backslashes, named escapes, and
// code-point escapes for control, format, combining and private-use characters. They also cover
// decoding a four-byte character whole and replacing invalid UTF-8 bytes.
struct OptionalCase {
    const char* why;
    std::optional<std::string> text;
    std::string expected;
};

// Names the case by its reason in test listings.
void PrintTo(const OptionalCase& c, std::ostream* os) {
    *os << c.why;
}

class OptionalFormTest : public ::testing::TestWithParam<OptionalCase> {};

TEST_P(OptionalFormTest, EscapesWhatWouldBreakOrHideTheLine) {
    EXPECT_EQ(optional_form(GetParam().text), GetParam().expected) << GetParam().why;
}

using namespace std::string_literals;

// The std::string literal suffix in the NUL case keeps the bytes after the embedded \0, which a
// plain const char* would cut off. In the last case, 0xff and a lone 0xc3 lead byte each become
// one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Strings, OptionalFormTest,
    ::testing::Values(
        OptionalCase{"absent string", std::nullopt, "None"},
        OptionalCase{"present but empty is not absent", "", "Some(\"\")"},
        OptionalCase{"quote and backslash", "a\"b\\c", "Some(\"a\\\"b\\\\c\")"},
        OptionalCase{"line breaks, tab and NUL keep the port on one line", "l1\nl2\rt\tz\0e"s,
                     "Some(\"l1\\nl2\\rt\\tz\\0e\")"},
        OptionalCase{"other C0 and DEL as code points, lower-case hex, no leading zero",
                     "\x01\x1b\x7f", "Some(\"\\u{1}\\u{1b}\\u{7f}\")"},
        OptionalCase{"C1 control (U+0085)", "x\u0085y", "Some(\"x\\u{85}y\")"},
        OptionalCase{"single quote, space and non-ASCII letters unchanged", "l'été Ω",
                     "Some(\"l'été Ω\")"},
        OptionalCase{"combining acute accent after a letter", "e\u0301", "Some(\"e\\u{301}\")"},
        OptionalCase{"zero-width space and soft hyphen are format characters", "a\u200Bb\u00ADc",
                     "Some(\"a\\u{200b}b\\u{ad}c\")"},
        OptionalCase{"private use is not printable", "\uE000", "Some(\"\\u{e000}\")"},
        OptionalCase{"four-byte character decoded whole", "\U0001F600", "Some(\"\U0001F600\")"},
        OptionalCase{"invalid UTF-8 decoded lossily", "a\xff\xc3z", "Some(\"a\uFFFD\uFFFDz\")"}));

struct LineCase {
    const char* why;
    PortEntry port;
    std::string expected;
};

// Names the case by its reason in test listings.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.why;
}

class ReportLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReportLineTest, MatchesTheReportLayout) {
    EXPECT_EQ(report_line(GetParam().port), GetParam().expected) << GetParam().why;
}

// Takes the strings in product, manufacturer, serial order, as the report prints them, and
// reorders them into PortEntry's serial-first member order.
PortEntry usb(std::string name, std::uint16_t vid, std::uint16_t pid,
              std::optional<std::string> product, std::optional<std::string> manufacturer,
              std::optional<std::string> serial) {
    return {std::move(name),         PortKind::Usb,     vid, pid, std::move(serial),
            std::move(manufacturer), std::move(product)};
}

// Fills the ids and all three strings, so that the non-USB lines, which show only the kind, prove
// those fields are left out.
PortEntry of_kind(std::string name, PortKind kind) {
    PortEntry port{std::move(name), kind, 0x1234, 0x5678, "S", "M", "P"};
    return port;
}

// USB lines print each id as four zero-padded upper-case hex digits, so 0x00ab gives 00AB,
// followed by the three strings in optional form. Other kinds print a single kind word. Every line
// ends in a newline.
INSTANTIATE_TEST_SUITE_P(
    Ports, ReportLineTest,
    ::testing::Values(
        LineCase{"USB with all three strings, in product-manufacturer-serial order",
                 usb("/dev/cu.wchusbserial110", 0x1A86, 0x7523, "USB Serial", "wch.cn", "0001"),
                 "/dev/cu.wchusbserial110 | USB VID=1A86 PID=7523 product=Some(\"USB Serial\") "
                 "manufacturer=Some(\"wch.cn\") serial=Some(\"0001\")\n"},
        LineCase{"USB without strings; ids zero-padded with upper-case letters",
                 usb("/dev/ttyUSB0", 0x003F, 0x00ab, std::nullopt, std::nullopt, std::nullopt),
                 "/dev/ttyUSB0 | USB VID=003F PID=00AB product=None manufacturer=None "
                 "serial=None\n"},
        LineCase{"a line feed in a string stays escaped",
                 usb("/dev/x", 0, 0xFFFF, "two\nlines", std::nullopt, "a\"b"),
                 "/dev/x | USB VID=0000 PID=FFFF product=Some(\"two\\nlines\") manufacturer=None "
                 "serial=Some(\"a\\\"b\")\n"},
        LineCase{"PCI shows its kind only", of_kind("/dev/ttyS0", PortKind::Pci),
                 "/dev/ttyS0 | PciPort\n"},
        LineCase{"Bluetooth shows its kind only",
                 of_kind("/dev/cu.Bluetooth-Incoming-Port", PortKind::Bluetooth),
                 "/dev/cu.Bluetooth-Incoming-Port | BluetoothPort\n"},
        LineCase{"unknown kind", of_kind("/dev/cu.debug-console", PortKind::Unknown),
                 "/dev/cu.debug-console | Unknown\n"}));

TEST(PortsReportTest, OneLinePerPortInEnumerationOrderAndNothingElse) {
    const std::vector<PortEntry> ports = {of_kind("/dev/b", PortKind::Unknown),
                                          of_kind("/dev/a", PortKind::Pci)};
    // Lines keep the input order, so /dev/b comes before /dev/a, with no header and no sorting.
    EXPECT_EQ(build_ports_report(ports), "/dev/b | Unknown\n/dev/a | PciPort\n");
    // An empty port list gives the empty string.
    EXPECT_EQ(build_ports_report({}), "");
}

}  // namespace
}  // namespace tovexa::app
