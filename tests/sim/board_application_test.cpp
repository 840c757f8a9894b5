/*
 * Drives a simulated board's application over a serial link through SimFixture, covering uploads,
 * listing, format, the information reply and the start-up output. A parametrised suite spoils one
 * reply with a fault. Tests check both what the host side reads back and the board's state,
 * through board->sounds(), used_blocks() and format_date(). upload wraps the order of requests the
 * board expects: begin, then data pages, then end. Each fault case is a table row whose setter
 * fills a Faults value before the link opens.
 */
#include "sim/board_application.h"
#include "board/records.h"
#include "sim_fixture.h"

namespace tovexa::sim::testing {
namespace {

using namespace std::chrono_literals;

// The header is the byte 0x21, four date bytes, the name and a terminating zero. In the listing
// test, the third date byte, 26, comes back as the year 2026.
Bytes header(std::string_view name, std::array<std::uint8_t, 4> date = {5, 6, 26, 17}) {
    Bytes h = {0x21, 0x00, date[0], date[1], date[2], date[3]};
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(0x00);
    return h;
}

// Each page its own bytes, so that pages swapped or dropped show.
Bytes page(std::size_t i) {
    // Page i is 255 bytes of 0x80 + i: page 0 is all 0x80 and page 2 all 0x82. The cast wraps past
    // i = 127.
    return Bytes(255, static_cast<std::uint8_t>(0x80 + i));
}

struct ApplicationTest : SimFixture {
    // Header, blank page, `pages` data pages of 255 bytes, end request.
    Result<board::BoardFrame> upload(serial::SerialLink& link, std::string_view name,
                                     std::size_t pages) {
        // A failed begin exchange is returned at once and no data is sent. A refusal that arrives
        // as a well-formed reply passes this check.
        if (auto begun = ask(link, board::CMD_SOUND_BEGIN, header(name)); !begun)
            return begun;
        // No reply is read after a data request; only the end request is asked. The blank page is
        // 256 bytes of 0xFF and each data page is 255 bytes.
        EXPECT_TRUE(board::send_request(link, board::CMD_SOUND_DATA, Bytes(256, 0xFF)));
        for (std::size_t i = 0; i < pages; ++i) {
            EXPECT_TRUE(board::send_request(link, board::CMD_SOUND_DATA, page(i)));
        }
        // The end reply carries the board's verdict, with the error code when the sound is
        // refused.
        return ask(link, board::CMD_SOUND_END, {0x00});
    }
};

TEST_F(ApplicationTest, StoresAnUploadedSoundAndListsIt) {
    auto link = open_application();
    auto end = upload(link, "A_very_long_sound_name.wav", 3);
    ASSERT_TRUE(end) << end.error();
    EXPECT_NE(end->code, ERROR_REPLY_CODE);

    // Name cut to the record's 16 bytes; every data byte counts, the blank
    // page's too, and is kept as it came.
    Bytes data(256, 0xFF);
    // Rebuilds the expected data as the blank page plus three data pages: 256 + 3 × 255 = 1021
    // bytes.
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes p = page(i);
        data.insert(data.end(), p.begin(), p.end());
    }
    // The size of 1021 includes the blank page, and the first sound starts at 0.
    EXPECT_EQ(board->sounds(), (std::vector<StoredSound>{{"A_very_long_soun", 256 + 3 * 255, 0,
                                                          0x21, 5, 6, 26, 17, data}}));
    // 1021 bytes fit in a single block.
    EXPECT_EQ(board->used_blocks(), 1u);

    auto listed = board::list_sounds(link);
    ASSERT_TRUE(listed) << listed.error();
    // The listing gives back the truncated name and the size, with the date reordered and the year
    // given in full.
    EXPECT_EQ(*listed, (std::vector<board::SoundEntry>{
                           {"A_very_long_soun", 256 + 3 * 255, 2026, 0x21, 5, 6, 17}}));
}

TEST_F(ApplicationTest, EachSoundStartsAfterTheBlocksOfThePreviousOnes) {
    // 4097 bytes spill one byte into a second 4096-byte block. The uploaded sound therefore starts
    // at 2 × 4096 and takes a third block.
    ASSERT_TRUE(board->store_sound({"first", 4097}));
    auto link = open_application();
    ASSERT_TRUE(upload(link, "second", 1));
    ASSERT_EQ(board->sounds().size(), 2u);
    EXPECT_EQ(board->sounds()[1].start, 2u * 4096);
    EXPECT_EQ(board->used_blocks(), 3u);
}

TEST_F(ApplicationTest, ASoundThatDoesNotFitIsRefusedAndNotStored) {
    // Fills every block but one, leaving room for at most SIM_BLOCK_BYTES more.
    ASSERT_TRUE(board->store_sound({"big", (SIM_TOTAL_BLOCKS - 1) * SIM_BLOCK_BYTES}));
    auto link = open_application();
    auto end = upload(link, "more", 17);  // 4335 bytes: two blocks
    ASSERT_TRUE(end) << end.error();
    // The refusal comes as a well-formed reply with the error code, not as a link failure.
    EXPECT_EQ(end->code, ERROR_REPLY_CODE);
    EXPECT_EQ(board->sounds().size(), 1u);
}

TEST_F(ApplicationTest, FormatNeedsTheGuardAndAnswersAfterTheErase) {
    ASSERT_TRUE(board->store_sound({"kept", 10}));
    auto link = open_application();
    // The format reply comes only after the erase delay, so the link needs the long time-out.
    link.set_timeout(serial::LONG_TIMEOUT);

    // A payload that does not begin with FORMAT_GUARD is refused, and nothing is erased.
    auto refused = ask(link, board::CMD_FORMAT, {0x00, 0x00, 1, 1, 26, 0, 9, 9, 9, 9});
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(refused->code, ERROR_REPLY_CODE);
    EXPECT_EQ(board->sounds().size(), 1u);

    const auto before = clock.now();
    Bytes payload(board::FORMAT_GUARD.begin(), board::FORMAT_GUARD.end());
    // After the guard, the bytes 31, 12, 26, 23 come back as the format date "31/12/2026 23h".
    payload.insert(payload.end(), {31, 12, 26, 23, 1, 2, 3, 4});
    auto done = ask(link, board::CMD_FORMAT, payload);
    ASSERT_TRUE(done) << done.error();
    EXPECT_NE(done->code, ERROR_REPLY_CODE);
    // The manual clock advances by exactly ERASE_DELAY, which shows that the reply waits for the
    // erase.
    EXPECT_EQ(clock.now() - before, ERASE_DELAY);
    EXPECT_TRUE(board->sounds().empty());
    EXPECT_EQ(board->used_blocks(), 0u);
    EXPECT_EQ(board->format_date(), "31/12/2026 23h");
}

TEST_F(ApplicationTest, AnsweredInformationCarriesTheBlocksInHex) {
    // Fills 0x68 blocks, so the blocks field of the answer reads "68".
    ASSERT_TRUE(board->store_sound({"s", 0x68 * SIM_BLOCK_BYTES}));
    auto link = open_application();
    auto reply = ask(link, board::CMD_INFO, {});
    ASSERT_TRUE(reply) << reply.error();
    std::string expected;
    // The fields are joined by single NUL bytes, with none before the first or after the last.
    for (const char* field : {"Bruiteur Ravelle 24 V", "HW 2.1 / FW 1.07", "12/03/2024 14h",
                              "W25Q64 8 Mo", "KXV-A4611C98", "68", "7FA"}) {
        if (!expected.empty())
            expected.push_back('\0');
        expected += field;
    }
    EXPECT_EQ(std::string(reply->payload.begin(), reply->payload.end()), expected);
}

TEST_F(ApplicationTest, TheStartUpOutputHasNoReplyButAReadyFrame) {
    // A host that skips the drain would read this frame first.
    auto link = serial::open_link(connector, SIMULATED_PORT_NAME, serial::BOARD_BAUD);
    ASSERT_TRUE(link);
    ASSERT_TRUE(serial::reset_to_application(*link));
    auto first = board::read_reply(*link);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(std::string(first->payload.begin(), first->payload.end()), "READY");
}

// Each error text is a prefix that the reader's failure message must start with.
const std::string NO_MAGIC = "fin de flux avant l'entête (magic C> non trouvé)";
const std::string CUT = "fin de flux: lecture au-delà des données disponibles";

struct FaultCase {
    const char* why;
    void (*set)(Faults&);
    std::string error;  // the failure text starts with it; empty: the reply reads well
    std::uint8_t code = board::CMD_INFO;  // the code of a reply that reads well
};

class ReplyFaults : public SimFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReplyFaults, SpoilOneReplyThenRunOut) {
    const auto& c = GetParam();
    Faults faults;
    // The setter writes the chosen fault counts into a fresh Faults.
    c.set(faults);
    board->set_faults(faults);
    Result<board::BoardFrame> spoiled = fail("not asked");
    {
        // The link lives in an inner scope, so it is closed before the second open below.
        auto link = open_application();
        spoiled = ask(link, board::CMD_INFO, {});
    }
    if (c.error.empty()) {
        ASSERT_TRUE(spoiled) << c.why << ": " << spoiled.error();
        EXPECT_EQ(spoiled->code, c.code) << c.why;
    } else {
        ASSERT_FALSE(spoiled) << c.why;
        // Only the prefix is compared, so the received values in a checksum error are not pinned.
        EXPECT_EQ(spoiled.error().substr(0, c.error.size()), c.error) << c.why;
    }

    // The fault count of 1 was spent on the first reply, so a new link must get a good answer.
    // This shows that the fault runs out and the board answers normally again.
    auto next = open_application();
    EXPECT_TRUE(ask(next, board::CMD_INFO, {})) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyFaults,
    ::testing::Values(FaultCase{"silence", [](Faults& f) { f.silence = 1; }, NO_MAGIC},
                      FaultCase{"stray bytes with C C > are skipped",
                                [](Faults& f) { f.stray_prefix = 1; }, "", board::CMD_INFO},
                      FaultCase{"bad checksum", [](Faults& f) { f.bad_checksum = 1; },
                                "checksum KXVSerial: reçu 0x"},
                      FaultCase{"oversize length", [](Faults& f) { f.oversize_length = 1; },
                                "payload trop grand: 4097 > 4096"},
                      FaultCase{"cut mid-payload", [](Faults& f) { f.cut_mid_payload = 1; }, CUT},
                      FaultCase{"slower than the time-out", [](Faults& f) { f.slow = 1; },
                                NO_MAGIC},
                      FaultCase{"a refused command is still a well-formed frame",
                                [](Faults& f) {
                                    // Refusal is limited to CMD_INFO, the command the test asks.
                                    f.refuse = 1;
                                    f.refused_command = board::CMD_INFO;
                                },
                                "", ERROR_REPLY_CODE}));

}  // namespace
}  // namespace tovexa::sim::testing
