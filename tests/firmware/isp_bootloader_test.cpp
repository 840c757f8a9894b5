/*
 * Drives the simulated ISP bootloader directly through IspBootloader::receive, with no port
 * between. The Bootloader helper owns a SimulatedBoard and a peer built over it, and say() joins
 * the reply bytes for one input. Tests cover the autobaud handshake and echo, a table of error
 * codes for bad commands, erase timing, writing uuencoded halves to RAM and copying them into
 * flash, block checksum resend, compares including the boot ROM view of the first unit and code
 * read protection, and injected faults. Most tests synchronize first and turn echo off with "A 0",
 * so replies hold only the answer.
 */
#include "sim/isp_bootloader.h"

#include <gtest/gtest.h>

#include <array>

#include "firmware/flash_blocks.h"

namespace tovexa::sim {
namespace {

using namespace std::chrono_literals;

// crp goes little-endian into the four flash bytes from ISP_CRP_WORD.
void write_crp(SimulatedBoard& board, std::uint32_t crp) {
    board.edit_flash([&](Bytes& flash) {
        for (int b = 0; b < 4; ++b)
            flash[ISP_CRP_WORD + b] = static_cast<std::uint8_t>(crp >> (8 * b));
    });
}

// `crp` in flash before the part starts, when given.
SimulatedBoard& started_with(SimulatedBoard& board, std::optional<std::uint32_t> crp) {
    // Called as the peer's constructor argument, so the word is in flash before the bootloader
    // starts and reads it.
    if (crp)
        write_crp(board, *crp);
    return board;
}

// The bootloader spoken to directly, bytes in and replies out.
struct Bootloader {
    // Declared before peer, so it is built first and is ready when the initializer list hands it
    // to peer.
    SimulatedBoard board;
    IspBootloader peer;

    explicit Bootloader(IspFaults faults = {}, std::optional<std::uint32_t> crp = {})
        : peer(started_with(board, crp), std::move(faults)) {}

    // Each Reply also carries a delay; say() ignores it and keeps only the bytes, in order.
    std::string say(std::string_view text) {
        std::string out;
        for (const Reply& reply : peer.receive(
                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
            out.append(reply.bytes.begin(), reply.bytes.end());
        }
        return out;
    }
    // The same three lines the handshake test checks; their replies are dropped.
    void synchronize() {
        say("?");
        say("Synchronized\r");
        say("12000\r");
    }
};

TEST(IspBootloader, HandshakeThenEchoesEachCommandLineWithItsCr) {
    Bootloader isp;
    EXPECT_EQ(isp.say("?"), "Synchronized\r\n");
    EXPECT_EQ(isp.say("Synchronized\r"), "Synchronized\rOK\r\n");
    EXPECT_EQ(isp.say("12000\r"), "12000\rOK\r\n");
    EXPECT_EQ(isp.say("J\r"), "J\r0\r\n624955435\r\n");
    // "A 0" is still echoed because echo stops only after it is answered; the next "P" comes back
    // with no echo, and "A 1" turns echo on again, itself unechoed.
    EXPECT_EQ(isp.say("A 0\r"), "A 0\r0\r\n") << "echo was still on when it arrived";
    EXPECT_EQ(isp.say("P 0 7\r"), "0\r\n");
    EXPECT_EQ(isp.say("A 1\r"), "0\r\n");
    EXPECT_EQ(isp.say("P 0 7\r"), "P 0 7\r0\r\n");
}

TEST(IspBootloader, AWrongHandshakeAnswerSendsItBackToAutobaud) {
    Bootloader isp;
    isp.say("?");
    // A wrong answer is echoed with no OK, and the next '?' starts the handshake over.
    EXPECT_EQ(isp.say("Synchronised\r"), "Synchronised\r");
    EXPECT_EQ(isp.say("?"), "Synchronized\r\n");
}

struct RuleCase {
    const char* why;
    std::vector<std::string> commands;  // after the handshake, echo off
    std::string last_reply;
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.why; }
};

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

// Only the reply to the last command is checked; the ones before it just set up the lock and
// prepare state.
TEST_P(RuleTable, AnswersLikeAnLpcBootRom) {
    Bootloader isp;
    isp.synchronize();
    isp.say("A 0\r");
    std::string reply;
    for (const std::string& command : GetParam().commands)
        reply = isp.say(command + "\r");
    EXPECT_EQ(reply, GetParam().last_reply) << GetParam().why;
}

// Addresses are decimal: 268435968 is 0x10000000 + 512 and 268436480 is 0x10000000 + 1024, the two
// RAM halves write_unit uses; 512 bytes fit at the second, 1024 do not, so the buffer ends at
// 0x10000000 + 1536; 268435456, 0x10000000 itself, lies outside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleTable,
    ::testing::Values(
        RuleCase{"the unlock code", {"U 23130"}, "0\r\n"},
        RuleCase{"a wrong unlock code", {"U 1234"}, "16\r\n"},
        RuleCase{"erase while locked", {"P 0 7", "E 0 7"}, "15\r\n"},
        RuleCase{"erase without prepare", {"U 23130", "E 0 7"}, "9\r\n"},
        RuleCase{"erase beyond the prepared sectors", {"U 23130", "P 0 3", "E 0 7"}, "9\r\n"},
        RuleCase{"an erase consumes the prepare", {"U 23130", "P 0 7", "E 0 7", "E 0 7"}, "9\r\n"},
        RuleCase{"a sector past 7", {"P 0 8"}, "7\r\n"},
        RuleCase{"sectors in reverse", {"P 5 2"}, "7\r\n"},
        RuleCase{"copy while locked", {"P 0 7", "C 0 268435968 1024"}, "15\r\n"},
        RuleCase{"copy without prepare", {"U 23130", "C 0 268435968 1024"}, "9\r\n"},
        RuleCase{"copy past the flash", {"U 23130", "P 0 7", "C 32768 268435968 1024"}, "5\r\n"},
        RuleCase{
            "copy to an unaligned offset", {"U 23130", "P 0 7", "C 100 268435968 1024"}, "3\r\n"},
        RuleCase{"copy of an odd size", {"U 23130", "P 0 7", "C 0 268435968 1000"}, "6\r\n"},
        RuleCase{"copy from outside the RAM buffer",
                 {"U 23130", "P 0 7", "C 0 268435456 1024"},
                 "2\r\n"},
        RuleCase{"write to RAM outside the buffer", {"W 268435456 512"}, "13\r\n"},
        RuleCase{"write to RAM running past the buffer", {"W 268436480 1024"}, "13\r\n"},
        RuleCase{"compare from an unaligned address", {"M 514 268435968 4"}, "13\r\n"},
        RuleCase{"compare a count that is not a multiple of 4", {"M 1024 268435968 6"}, "6\r\n"},
        RuleCase{"compare past the flash", {"M 32768 268435968 4"}, "14\r\n"},
        RuleCase{"compare RAM outside the buffer", {"M 1024 268435456 4"}, "14\r\n"},
        RuleCase{"compare with a missing argument", {"M 0 268435968"}, "12\r\n"},
        RuleCase{"a missing argument", {"P 0"}, "12\r\n"},
        RuleCase{"an argument that is not a number", {"P 0 x"}, "12\r\n"},
        RuleCase{"an unknown command", {"Z 1"}, "1\r\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(IspBootloader, EraseAnswersAfterTheSectorsTime) {
    Bootloader isp;
    isp.synchronize();
    isp.say("U 23130\r");
    isp.say("P 0 7\r");
    const std::string erase = "E 0 7\r";
    // receive is called directly to see the delays: the echo and the status come as two replies,
    // so only the status waits for the erase.
    const auto replies = isp.peer.receive(
        std::span(reinterpret_cast<const std::uint8_t*>(erase.data()), erase.size()));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].delay, 0ms) << "the echo leaves at once";
    // 800 ms for sectors 0..7; afterwards every flash byte is 0xFF.
    EXPECT_EQ(replies[1].delay, 800ms);
    EXPECT_EQ(isp.board.flash(), Bytes(SIM_FLASH_SIZE, 0xFF));
}

using Block = std::array<std::uint8_t, firmware::BLOCK_SIZE>;

// A unit written to RAM in two halves, then copied to `offset`.
std::string write_unit(Bootloader& isp, const Block& first, const Block& second,
                       std::uint32_t offset) {
    // Each W takes 512 bytes, one uuencoded block per half; P comes again before C because a copy
    // needs prepared sectors and an earlier erase consumes the prepare.
    std::string replies = isp.say("W 268435968 512\r");
    replies += isp.say(firmware::uuencode_block(first));
    replies += isp.say("W 268436480 512\r");
    replies += isp.say(firmware::uuencode_block(second));
    replies += isp.say("P 0 7\r");
    replies += isp.say("C " + std::to_string(offset) + " 268435968 1024\r");
    return replies;
}

Block pattern(std::uint8_t seed) {
    Block block;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(seed + i * 7);
    return block;
}

TEST(IspBootloader, CopiesDecodedBlocksIntoAnErasedUnit) {
    Bootloader isp;
    isp.synchronize();
    isp.say("A 0\r");
    isp.say("U 23130\r");
    isp.say("P 0 7\r");
    isp.say("E 0 7\r");
    const Block first = pattern(1);
    const Block second = pattern(200);
    // With echo off: W "0", block "OK", W "0", block "OK", P "0", C "0".
    EXPECT_EQ(write_unit(isp, first, second, 3072), "0\r\nOK\r\n0\r\nOK\r\n0\r\n0\r\n");

    const Bytes flash = isp.board.flash();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), flash.begin() + 3072));
    // The second half lands at 3072 + 512 = 3584; bytes 3071 and 4096, just outside the unit, stay
    // erased.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), flash.begin() + 3584));
    EXPECT_EQ(flash[3071], 0xFF);
    EXPECT_EQ(flash[4096], 0xFF);
}

TEST(IspBootloader, ProgrammingWithoutEraseOnlyClearsBits) {
    Bootloader isp;
    // No erase: bytes 1024..2047 start at 0xF0, and programming 0x3C can only clear bits, leaving
    // 0xF0 & 0x3C = 0x30.
    isp.board.edit_flash([](Bytes& flash) { std::fill_n(flash.begin() + 1024, 1024, 0xF0); });
    isp.synchronize();
    isp.say("A 0\r");
    isp.say("U 23130\r");
    Block block;
    block.fill(0x3C);
    write_unit(isp, block, block, 1024);
    EXPECT_EQ(isp.board.flash()[1024], 0x30);
    EXPECT_EQ(isp.board.flash()[2047], 0x30);
}

TEST(IspBootloader, AWrongBlockChecksumAsksForTheBlockAgain) {
    Bootloader isp;
    isp.synchronize();
    isp.say("A 0\r");
    isp.say("W 268435968 512\r");
    std::string block = firmware::uuencode_block(pattern(9));
    // The sum line is the last: step past the CR before the final one, then replace the sum with
    // 1, which a pattern block never sums to (always 65280).
    const std::size_t sum_line = block.rfind('\r', block.size() - 2) + 1;
    const std::string bad = block.substr(0, sum_line) + "1\r";
    EXPECT_EQ(isp.say(bad), "RESEND\r\n");
    EXPECT_EQ(isp.say(block), "OK\r\n");
    // After RESEND the same block is taken again, and commands are read only once the whole count
    // has arrived.
    EXPECT_EQ(isp.say("P 0 7\r"), "0\r\n") << "back to commands after the whole count";
}

struct CompareCase {
    const char* why;
    std::uint32_t unit;                // where the unit is copied, after an erase
    std::optional<std::uint32_t> crp;  // protection word in flash when the part started
    std::optional<std::uint32_t> corrupt_copy_at;
    std::string compare;
    std::string reply;
    friend void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.why; }
};

class CompareTable : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTable, ComparesFlashAsTheBootloaderSeesItWithRam) {
    const CompareCase& c = GetParam();
    IspFaults faults;
    faults.corrupt_copy_at = c.corrupt_copy_at;
    Bootloader isp(faults, c.crp);
    isp.synchronize();
    isp.say("A 0\r");
    isp.say("U 23130\r");
    isp.say("P 0 7\r");
    isp.say("E 0 7\r");
    // The unit holds pattern(1) then pattern(200), and RAM still holds them when the compare runs.
    write_unit(isp, pattern(1), pattern(200), c.unit);
    EXPECT_EQ(isp.say(c.compare + "\r"), c.reply) << c.why;
}

// Code 10 is followed by the offset of the first difference from the compare's start: a fault at
// 3500 in a compare from 3072 gives 3500 − 3072 = 428; the unit at 0 differs at once since its
// first 512 bytes read as the boot ROM, while from 512 on they match.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTable,
    ::testing::Values(
        CompareCase{
            "a copied unit matches its RAM", 3072, {}, {}, "M 3072 268435968 1024", "0\r\n"},
        CompareCase{"the second half against its own RAM half",
                    3072,
                    {},
                    {},
                    "M 3584 268436480 512",
                    "0\r\n"},
        CompareCase{
            "erased flash differs at once", 3072, {}, {}, "M 2048 268435968 1024", "10\r\n0\r\n"},
        CompareCase{
            "the unit at 0 reads as the boot ROM", 0, {}, {}, "M 0 268435968 1024", "10\r\n0\r\n"},
        CompareCase{"past the shadow the unit at 0 is its flash",
                    0,
                    {},
                    {},
                    "M 512 268436480 512",
                    "0\r\n"},
        CompareCase{"a corrupted copy: the offset from the compare's start",
                    3072,
                    {},
                    3500,
                    "M 3072 268435968 1024",
                    "10\r\n428\r\n"},
        CompareCase{"CRP1 in flash refuses the compare",
                    3072,
                    0x12345678u,
                    {},
                    "M 3072 268435968 1024",
                    "19\r\n"},
        CompareCase{"CRP2 as well", 3072, 0x87654321u, {}, "M 3072 268435968 1024", "19\r\n"},
        CompareCase{"any other word there protects nothing",
                    3072,
                    0x12345679u,
                    {},
                    "M 3072 268435968 1024",
                    "0\r\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The boot ROM reads the protection word as the part starts: erasing it, or
// writing it, changes nothing until the next restart.
TEST(IspBootloader, TheProtectionHoldsFromOneRestartToTheNext) {
    // The word read at start holds: the erase is allowed, but RAM writes below 0x10000300 are
    // refused; 268435968 is 0x10000200 and 268436224 is 0x10000300.
    Bootloader isp({}, 0x12345678u);
    isp.synchronize();
    isp.say("A 0\r");
    isp.say("U 23130\r");
    isp.say("P 0 7\r");
    EXPECT_EQ(isp.say("E 0 7\r"), "0\r\n");
    EXPECT_EQ(isp.say("W 268435968 512\r"), "19\r\n") << "below 0x10000300, after the erase";
    EXPECT_EQ(isp.say("W 268436224 256\r"), "0\r\n") << "from 0x10000300 on";

    // A new peer over the same board reads the protection word again, from the flash the erase
    // just blanked.
    IspBootloader restarted(isp.board);  // the flash it starts with is blank
    const auto say = [&restarted](std::string_view text) {
        std::string out;
        for (const Reply& reply : restarted.receive(
                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
            out.append(reply.bytes.begin(), reply.bytes.end());
        return out;
    };
    say("?");
    say("Synchronized\r");
    say("12000\r");
    say("A 0\r");
    EXPECT_EQ(say("W 268435968 512\r"), "0\r\n");

    // A word written now waits for the next restart too.
    write_crp(isp.board, 0x87654321u);
    say(firmware::uuencode_block(pattern(3)));
    // The flash at 1024 is erased while RAM holds pattern(3), so the compare gives 10 and offset 0
    // rather than the refusal code 19.
    EXPECT_EQ(say("M 1024 268435968 4\r"), "10\r\n0\r\n") << "compared, not refused";
}

TEST(IspBootloader, FaultsChangeOnlyTheirAnswer) {
    IspFaults faults;
    // Only the 'P' status becomes "9" and J's first answer 1; "U", not named, keeps its usual 0.
    faults.command_answer = IspFaults::CommandAnswer{'P', "9"};
    faults.identification_code = 1;
    Bootloader isp(faults);
    isp.synchronize();
    EXPECT_EQ(isp.say("J\r"), "J\r1\r\n624955435\r\n");
    EXPECT_EQ(isp.say("P 0 7\r"), "P 0 7\r9\r\n");
    EXPECT_EQ(isp.say("U 23130\r"), "U 23130\r0\r\n");
}

}  // namespace
}  // namespace tovexa::sim
