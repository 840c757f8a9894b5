/*
 * Tests the text side of the ISP protocol with table-driven GoogleTest cases. parse_return_code
 * gets raw lines, and each command builder is compared with its exact wire text. send_command,
 * send_data_block and verify_unit each run against a ScriptedReader whose scripted state gets the
 * device's whole input in advance. Each test then checks two things: the Status text that comes
 * back, and the bytes that were written to the port.
 */
#include "firmware/isp_commands.h"

#include <gtest/gtest.h>

#include "firmware/isp_session.h"
#include "scripted_device.h"
#include "serial/serial_link.h"

namespace tovexa::firmware {
namespace {

// One line of device input and what it should parse to, with std::nullopt meaning the line is
// rejected as a return code.
struct CodeCase {
    const char* why;
    std::string line;
    std::optional<std::int32_t> code;
    // PrintTo lets a failing case show its why text instead of a raw dump of the struct's bytes.
    friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.why; }
};

class ReturnCodeTable : public ::testing::TestWithParam<CodeCase> {};

// By the table below, a line parses only when it is one whole decimal number in int32 range, with
// at most one sign and white space around it. One past either bound, hexadecimal or any trailing
// text gives std::nullopt.
TEST_P(ReturnCodeTable, ReadsOnlyWholeSigned32BitNumbers) {
    EXPECT_EQ(parse_return_code(GetParam().line), GetParam().code) << GetParam().why;
}

// Instances are named "case" plus their index because the why texts hold spaces and punctuation
// that GoogleTest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnCodeTable,
    ::testing::Values(
        CodeCase{"success", "0", 0}, CodeCase{"white space around is trimmed", " \t15 \r", 15},
        CodeCase{"a plus sign is allowed", "+7", 7}, CodeCase{"a minus sign is allowed", "-3", -3},
        CodeCase{"largest int32", "2147483647", 2147483647},
        CodeCase{"smallest int32", "-2147483648", INT32_MIN},
        CodeCase{"past int32", "2147483648", std::nullopt},
        CodeCase{"far past any integer", std::string(40, '9'), std::nullopt},
        CodeCase{"empty", "", std::nullopt}, CodeCase{"a sign alone", "+", std::nullopt},
        CodeCase{"two signs", "+-5", std::nullopt},
        CodeCase{"trailing letters", "1a", std::nullopt},
        CodeCase{"two numbers", "1 2", std::nullopt}, CodeCase{"hexadecimal", "0x10", std::nullopt},
        CodeCase{"a data block answer", "RESEND", std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Every command ends in a lone CR with no LF. The unlock text keeps a space before its CR, and the
// echo cases below depend on that exact text.
TEST(IspCommands, WireTextsAreDecimalAndEndWithCrAlone) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {handshake_command(), "Synchronized\r"},
        {crystal_command(), "12000\r"},
        {identify_command(), "J\r"},
        {unlock_command(), "U 23130 \r"},
        {prepare_command(), "P 0 7\r"},
        {erase_command(), "E 0 7\r"},
        {echo_command(false), "A 0\r"},
        {echo_command(true), "A 1\r"},
        {write_ram_command(RAM_BUFFER_FIRST), "W 268435968 512\r"},
        {write_ram_command(RAM_BUFFER_SECOND), "W 268436480 512\r"},
        {copy_command(8192), "C 8192 268435968 1024\r"},
        {compare_command(512, RAM_BUFFER_SECOND, 512), "M 512 268436480 512\r"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

// One exchange against input given in advance.
struct ExchangeCase {
    const char* why;
    std::string command;
    std::string input;
    // Compared with outcome() below, so an empty text stands for a Status that succeeded.
    std::string error;  // empty: success
    friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.why; }
};

// Members are built in declaration order, so clock and state exist before the connector that link
// is opened with uses them. reader comes last because it is built on link.
struct ScriptedReader {
    serial::ManualClock clock;
    testing::ScriptedState state;
    // The link is opened at serial::ISP_BAUD on a scripted connector bound to this reader's own
    // state and clock.
    serial::SerialLink link = std::move(
        *serial::open_link(testing::scripted_connector(state, clock), "/dev/x", serial::ISP_BAUD));
    serial::ReplyReader reader{link};
};

// Turns a Status into one comparable string: empty on success, otherwise its error text.
std::string outcome(const Status& status) {
    return status ? "" : status.error();
}

class SendCommandTable : public ::testing::TestWithParam<ExchangeCase> {};

// Skips at most one echo line, equal to the command without its CR. A second copy of the echo is
// taken as the reply and fails as non-numeric. The written bytes must be the command alone.
TEST_P(SendCommandTable, SkipsOneEchoAndReadsTheCode) {
    ScriptedReader device;
    device.state.feed(GetParam().input);
    EXPECT_EQ(outcome(send_command(device.reader, GetParam().command)), GetParam().error)
        << GetParam().why;
    EXPECT_EQ(device.state.written, GetParam().command);
}

// Expected when input runs out before a reply line, whether nothing came at all or only the echo
// did.
const std::string kTimeout = "timeout ISP: aucune réponse";

// The refusal text quotes the command without its CR and without trailing spaces, so "U 23130 \r"
// appears as 'U 23130'. A negative code counts as a refusal, the same as a positive one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendCommandTable,
    ::testing::Values(
        ExchangeCase{"code right after the echo's CR", "P 0 7\r", "P 0 7\r0\r\n", ""},
        ExchangeCase{"echo and code each with CR LF", "P 0 7\r", "P 0 7\r\n0\r\n", ""},
        ExchangeCase{"echo off: the code alone", "W 268435968 512\r", "0\r\n", ""},
        ExchangeCase{"the unlock echo keeps its space", "U 23130 \r", "U 23130 \r0\r\n", ""},
        ExchangeCase{"an echo without that space is not the echo", "U 23130 \r", "U 23130\r0\r\n",
                     "réponse ISP non numérique: 'U 23130'"},
        ExchangeCase{"only one echo is skipped", "A 0\r", "A 0\rA 0\r0\r\n",
                     "réponse ISP non numérique: 'A 0'"},
        ExchangeCase{"a code padded with spaces", "E 0 7\r", " 0 \r\n", ""},
        ExchangeCase{"a refusal names the command without CR", "P 0 7\r", "P 0 7\r9\r\n",
                     "commande 'P 0 7' refusée (code 9)"},
        ExchangeCase{"a refused unlock loses its trailing space in the text", "U 23130 \r",
                     "16\r\n", "commande 'U 23130' refusée (code 16)"},
        ExchangeCase{"a negative code is a refusal too", "C 0 268435968 1024\r", "-1\r\n",
                     "commande 'C 0 268435968 1024' refusée (code -1)"},
        ExchangeCase{"a word instead of a code", "E 0 7\r", "E 0 7\rRESEND\r\n",
                     "réponse ISP non numérique: 'RESEND'"},
        ExchangeCase{"an empty line after the echo", "P 0 7\r", "P 0 7\r\r\n",
                     "réponse ISP non numérique: ''"},
        ExchangeCase{"silence", "P 0 7\r", "", kTimeout},
        ExchangeCase{"silence after the echo", "P 0 7\r", "P 0 7\r", kTimeout}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class SendDataBlockTable : public ::testing::TestWithParam<ExchangeCase> {};

// Only a line exactly equal to OK is accepted. Unlike return codes it is not trimmed, so " OK"
// fails, and RESEND is reported rather than sent again.
TEST_P(SendDataBlockTable, TakesOnlyOk) {
    ScriptedReader device;
    device.state.feed(GetParam().input);
    EXPECT_EQ(outcome(send_data_block(device.reader, GetParam().command)), GetParam().error)
        << GetParam().why;
    EXPECT_EQ(device.state.written, GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendDataBlockTable,
    ::testing::Values(ExchangeCase{"accepted", "M`\r0\r", "OK\r\n", ""},
                      ExchangeCase{"a resend request is not retried", "M`\r0\r", "RESEND\r\n",
                                   "bloc de données refusé: réponse 'RESEND'"},
                      ExchangeCase{"OK must be the whole line", "M`\r0\r", " OK\r\n",
                                   "bloc de données refusé: réponse ' OK'"},
                      ExchangeCase{"silence", "M`\r0\r", "", kTimeout}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// unit is the flash address of the unit being checked, and command is the compare text expected on
// the wire for it.
struct VerifyCase {
    const char* why;
    std::uint32_t unit;
    std::string command;
    std::string input;
    std::string error;  // empty: success
    friend void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.why; }
};

class VerifyUnitTable : public ::testing::TestWithParam<VerifyCase> {};

// After the compare command, a reply of code 10 makes verify_unit read a second line as the offset
// of the difference. Any other nonzero code is a plain refusal.
TEST_P(VerifyUnitTable, ComparesTheUnitWithItsRamBuffer) {
    ScriptedReader device;
    device.state.feed(GetParam().input);
    EXPECT_EQ(outcome(verify_unit(device.reader, GetParam().unit)), GetParam().error)
        << GetParam().why;
    EXPECT_EQ(device.state.written, GetParam().command);
}

// The address appended after this prefix is the compare's start plus the offset that was read.
const std::string kDiffers = "vérification échouée : la mémoire flash diffère à l'adresse ";

// Worked cases: unit 2048 with offset 100 reports 2148. Unit 0 is compared from 512 for 512 bytes
// against the second RAM buffer, so an offset of 4 reports 516. Silence where the offset belongs
// ends in the time-out text.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyUnitTable,
    ::testing::Values(VerifyCase{"the same bytes, after the echo", 2048, "M 2048 268435968 1024\r",
                                 "M 2048 268435968 1024\r0\r\n", ""},
                      VerifyCase{"the unit at 0 from past the ROM shadow", 0,
                                 "M 512 268436480 512\r", "M 512 268436480 512\r0\r\n", ""},
                      VerifyCase{"a difference is named by its flash address", 2048,
                                 "M 2048 268435968 1024\r", "M 2048 268435968 1024\r10\r\n100\r\n",
                                 kDiffers + "2148 — relancez la programmation"},
                      VerifyCase{"at 0 the offset counts from 512", 0, "M 512 268436480 512\r",
                                 "M 512 268436480 512\r10\r\n4\r\n",
                                 kDiffers + "516 — relancez la programmation"},
                      VerifyCase{"another code is a refusal", 2048, "M 2048 268435968 1024\r",
                                 "19\r\n", "commande 'M 2048 268435968 1024' refusée (code 19)"},
                      VerifyCase{"an offset that is not a number", 2048, "M 2048 268435968 1024\r",
                                 "10\r\nxyz\r\n", "réponse ISP non numérique: 'xyz'"},
                      VerifyCase{"silence where the offset belongs", 2048,
                                 "M 2048 268435968 1024\r", "10\r\n", kTimeout}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::firmware
