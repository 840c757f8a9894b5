// Names read from the system, made safe to print on one line.

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace tovexa {
namespace {

// One escaping case: the raw bytes, the expected printable text, and the reason shown when it
// fails.
struct EscapeCase {
    const char* why;
    std::string bytes;
    std::string printed;
};

// Makes gtest print a parameter as its reason instead of a byte dump.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.why;
}

class ControlsEscaped : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ControlsEscaped, LeaveNothingThatActsOnTheTerminal) {
    EXPECT_EQ(with_controls_escaped(GetParam().bytes), GetParam().printed) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlsEscaped,
    ::testing::Values(
        EscapeCase{"an escape sequence that would clear the screen", "a\x1b[2Jb", "a\\u{1b}[2Jb"},
        EscapeCase{"a line feed and a carriage return", "a\nb\r", "a\\u{a}b\\u{d}"},
        EscapeCase{"DEL", "a\x7f", "a\\u{7f}"},
        EscapeCase{"a C1 control, U+009B (CSI)", "a\xc2\x9b" "2J", "a\\u{9b}2J"},
        EscapeCase{"accented letters and U+00A0 stay", "été\xc2\xa0x", "été\xc2\xa0x"},
        EscapeCase{"invalid UTF-8 becomes U+FFFD", "a\xff", "a\xef\xbf\xbd"}));

}  // namespace
}  // namespace tovexa
