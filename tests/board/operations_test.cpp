#include <gtest/gtest.h>

#include "board/frame.h"
#include "board/operations.h"
#include "board/records.h"
#include "board_tables.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::board {
namespace {

using namespace std::chrono_literals;
using serial::ManualClock;
using sim::ALWAYS;

const std::string PORT = sim::SIMULATED_PORT_NAME;

sim::StoredSound stored(std::string name, std::uint32_t size) {
    return sim::StoredSound{std::move(name), size, 0, 0x21, 14, 3, 24, 9};
}

struct BoardFixture : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    serial::Connector connector = sim::simulated_connector(board, clock, false);

    void set(void (*change)(sim::Faults&)) {
        sim::Faults faults;
        change(faults);
        board->set_faults(faults);
    }
    std::vector<sim::ReceivedRequest> requests(std::uint8_t code) const {
        std::vector<sim::ReceivedRequest> found;
        for (auto& r : board->received())
            if (r.code == code)
                found.push_back(r);
        return found;
    }
};

TEST_F(BoardFixture, ReadsTheRecordAndEverySound) {
    ASSERT_TRUE(board->store_sound(stored("FT0019_H14.wav", 57 * 4096 + 100)));
    ASSERT_TRUE(board->store_sound(stored("FT0020_H19.wav", 40 * 4096)));

    auto info = read_board_info(connector, PORT);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->serial, "KXV-A4611C98");
    EXPECT_EQ(info->product, board->identity().product);
    EXPECT_EQ(info->used_blocks, 58u + 40u);
    EXPECT_EQ(info->total_blocks, 0x7FAu);
    EXPECT_EQ(info->sound_entries,
              (std::vector<SoundEntry>{{"FT0019_H14.wav", 57 * 4096 + 100, 2024, 0x21, 14, 3, 9},
                                       {"FT0020_H19.wav", 40 * 4096, 2024, 0x21, 14, 3, 9}}));
    // One attempt: restart, settle, drain (start-up bytes, then one silent read).
    EXPECT_EQ(clock.elapsed(), 120ms + SETTLE_WAIT + serial::DRAIN_TIMEOUT);
}

TEST_F(BoardFixture, TheDrainSwallowsTheStartUpOutput) {
    // Without the drain, the board's unsolicited ready frame would be taken
    // for the reply to the information request.
    auto info = read_board_info(connector, PORT);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->serial, "KXV-A4611C98");
}

TEST_F(BoardFixture, AfterAFormatTheBoardListsNoSound) {
    ASSERT_TRUE(board->store_sound(stored("A", 5000)));
    BoardEnvironment environment{[] { return DateStamp{1, 2, 25, 23}; }, [] { return 7u; }};

    auto info = format_board(connector, PORT, environment);
    ASSERT_TRUE(info) << info.error();
    EXPECT_TRUE(info->sound_entries.empty());
    EXPECT_EQ(info->used_blocks, 0u);
    EXPECT_EQ(info->format_date, "01/02/2025 23h");
}

struct FormatCase {
    const char* why;
    void (*set)(sim::Faults&);
    std::string error;
};

class UnconfirmedFormats : public BoardFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(UnconfirmedFormats, FailOnceWithWhatWasSeen) {
    const auto& c = GetParam();
    ASSERT_TRUE(board->store_sound(stored("A", 5000)));
    ASSERT_TRUE(board->store_sound(stored("B", 5000)));
    sim::Faults faults;
    c.set(faults);
    board->set_faults(faults);

    auto info = format_board(connector, PORT);
    ASSERT_FALSE(info) << c.why;
    EXPECT_EQ(info.error(), c.error) << c.why;
    EXPECT_EQ(requests(CMD_FORMAT).size(), 1u) << c.why << ": not sent again";
}

const std::string NOT_APPLIED =
    "le formatage n'a pas été appliqué : le bruiteur liste encore 2 sons — garde de formatage "
    "refusée ?";

INSTANTIATE_TEST_SUITE_P(
    Board, UnconfirmedFormats,
    ::testing::Values(
        FormatCase{"acknowledged without erasing", [](sim::Faults& f) { f.skip_erase = 1; },
                   NOT_APPLIED},
        FormatCase{"a firmware that expects another guard",
                   [](sim::Faults& f) {
                       f.firmware_guard = std::array<std::uint8_t, 2>{
                           static_cast<std::uint8_t>(~FORMAT_GUARD[0]), FORMAT_GUARD[1]};
                   },
                   NOT_APPLIED},
        FormatCase{"the reading afterwards fails",
                   [](sim::Faults& f) {
                       f.silence = ALWAYS;
                       f.only_command = CMD_INFO;
                   },
                   "le formatage a été envoyé mais n'a pas pu être confirmé : " + NO_MAGIC},
        // An empty list the board never gave must not read as
        // "no sound left".
        FormatCase{"not erased, and the sounds cannot be listed afterwards",
                   [](sim::Faults& f) {
                       f.skip_erase = 1;
                       f.silence = ALWAYS;
                       f.only_command = CMD_SOUND_ENTRY;
                   },
                   "le formatage a été envoyé mais n'a pas pu être confirmé : " + NO_MAGIC},
        FormatCase{
            "not erased, and the listing refused afterwards",
            [](sim::Faults& f) {
                f.skip_erase = 1;
                f.refuse = ALWAYS;
                f.refused_command = CMD_SOUND_ENTRY;
            },
            "le formatage a été envoyé mais n'a pas pu être confirmé : " + REFUSED_LISTING}));

struct ListingCase {
    const char* why;
    void (*set)(sim::Faults&);
    std::string error;  // of a reading that needs the list
};

class UnlistedSounds : public BoardFixture, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(UnlistedSounds, FailOnlyAReadingThatNeedsTheList) {
    ASSERT_TRUE(board->store_sound(stored("A", 5000)));
    sim::Faults faults;
    GetParam().set(faults);
    board->set_faults(faults);
    auto shown = read_board_info(connector, PORT);
    ASSERT_TRUE(shown) << GetParam().why << ": " << shown.error();
    EXPECT_TRUE(shown->sound_entries.empty()) << GetParam().why;
    auto deciding = read_board_info(connector, PORT, Listing::Required);
    ASSERT_FALSE(deciding) << GetParam().why;
    EXPECT_EQ(deciding.error(), GetParam().error) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Board, UnlistedSounds,
                         ::testing::Values(ListingCase{"the listing goes unanswered",
                                                       [](sim::Faults& f) {
                                                           f.silence = ALWAYS;
                                                           f.only_command = CMD_SOUND_ENTRY;
                                                       },
                                                       NO_MAGIC},
                                           // A refusal is no end of the list.
                                           ListingCase{"the listing is refused",
                                                       [](sim::Faults& f) {
                                                           f.refuse = ALWAYS;
                                                           f.refused_command = CMD_SOUND_ENTRY;
                                                       },
                                                       REFUSED_LISTING}));

TEST_F(BoardFixture, ASilentBoardFailsFiveTimesAfterAboutTwelveAndAHalfSeconds) {
    set([](sim::Faults& f) { f.silence = ALWAYS; });
    auto info = read_board_info(connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), NO_MAGIC);
    EXPECT_EQ(requests(CMD_INFO).size(), 5u);
    // 5 × (restart 120 ms + settle 700 ms + drain 50 ms + time-out 1.5 s + pause 150 ms)
    EXPECT_GE(clock.elapsed(), 12.5s);
    EXPECT_LE(clock.elapsed(), 12.7s);
}

// The check for a silent board runs once, right after the first attempt
// that heard no frame, and its failure ends the reading at once.
TEST_F(BoardFixture, ASilentBoardIsCheckedOnceBeforeTheSecondAttempt) {
    set([](sim::Faults& f) { f.silence = ALWAYS; });
    std::vector<std::size_t> asked_after;
    auto known = read_board_info(connector, PORT, Listing::MayFail, [&]() -> Status {
        asked_after.push_back(requests(CMD_INFO).size());
        return {};
    });
    ASSERT_FALSE(known);
    EXPECT_EQ(known.error(), NO_MAGIC) << "a check that finds nothing keeps the reading's text";
    EXPECT_EQ(asked_after, std::vector<std::size_t>{1});
    EXPECT_EQ(requests(CMD_INFO).size(), 5u);

    auto stopped = read_board_info(connector, PORT, Listing::MayFail,
                                   [] { return Status(fail("en attente de firmware")); });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "en attente de firmware");
    EXPECT_EQ(requests(CMD_INFO).size(), 6u) << "no attempt after the check";
}

// Only a reading that heard no frame at all is checked: a port that does
// not open, or a frame that is damaged, says nothing about the board's code.
TEST_F(BoardFixture, AnyOtherFailureIsNotChecked) {
    int asked = 0;
    const SilenceCheck check = [&asked] {
        ++asked;
        return Status(fail("vérifié"));
    };
    set([](sim::Faults& f) { f.port_held = ALWAYS; });
    EXPECT_FALSE(read_board_info(connector, PORT, Listing::MayFail, check));
    set([](sim::Faults& f) { f.bad_checksum = ALWAYS; });
    EXPECT_FALSE(read_board_info(connector, PORT, Listing::MayFail, check));
    EXPECT_EQ(asked, 0);
}

TEST_F(BoardFixture, ABabblingBoardEndsEveryAttemptAtItsDeadline) {
    const testing::AlarmGuard guard(30);
    set([](sim::Faults& f) { f.babble = true; });
    auto info = read_board_info(connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), serial::ENDLESS_REPLY_TEXT);
    EXPECT_EQ(requests(CMD_INFO).size(), 5u);
    // 5 × (restart 120 ms + settle + the drain's limit + the reply's
    // deadline + pause), each wait overshooting by one noise byte at most.
    const serial::Duration attempt = 120ms + SETTLE_WAIT + serial::DRAIN_LIMIT +
                                     serial::DEFAULT_TIMEOUT + serial::REPLY_ALLOWANCE +
                                     RETRY_PAUSE + 2 * sim::Faults{}.babble_every;
    EXPECT_LE(clock.elapsed(), READ_ATTEMPTS * attempt);
}

TEST_F(BoardFixture, AHeldPortFailsFiveTimesWithOnlyThePauses) {
    set([](sim::Faults& f) { f.port_held = ALWAYS; });
    auto info = read_board_info(connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), "ouverture " + PORT + " échouée: Device or resource busy");
    EXPECT_EQ(clock.elapsed(), 5 * RETRY_PAUSE);
}

TEST_F(BoardFixture, AnotherHolderOfThePortKeepsTheReadingOut) {
    auto holder = sim::SimulatedPortDevice::open(board, clock, serial::BOARD_BAUD, false);
    ASSERT_TRUE(holder);
    auto info = read_board_info(connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), "ouverture " + PORT + " échouée: Device or resource busy");

    holder->reset();  // closing the port releases it
    EXPECT_TRUE(read_board_info(connector, PORT));
}

TEST_F(BoardFixture, AnUnknownPortNameFailsAsAMissingDevice) {
    auto info = read_board_info(connector, "/dev/cu.nothing");
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), "ouverture /dev/cu.nothing échouée: No such file or directory");
}

TEST_F(BoardFixture, FailingTwiceThenAnsweringSucceedsOnTheThirdAttempt) {
    set([](sim::Faults& f) {
        f.bad_checksum = 2;
        f.only_command = CMD_INFO;
    });
    auto info = read_board_info(connector, PORT);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(requests(CMD_INFO).size(), 3u);
}

TEST_F(BoardFixture, AnEmptyFirstListingIsAskedAgain) {
    ASSERT_TRUE(board->store_sound(stored("S1", 4096)));
    // The first listing's first answer is a refusal, which ends the list.
    set([](sim::Faults& f) {
        f.refuse = 1;
        f.refused_command = CMD_SOUND_ENTRY;
    });
    auto info = read_board_info(connector, PORT);
    ASSERT_TRUE(info) << info.error();
    ASSERT_EQ(info->sound_entries.size(), 1u);
    EXPECT_EQ(info->sound_entries[0].name, "S1");
    EXPECT_EQ(requests(CMD_INFO).size(), 1u);
}

TEST_F(BoardFixture, AFailedListingNeverFailsTheReading) {
    ASSERT_TRUE(board->store_sound(stored("S1", 4096)));
    set([](sim::Faults& f) {
        f.cut_mid_payload = ALWAYS;
        f.only_command = CMD_SOUND_ENTRY;
    });
    auto info = read_board_info(connector, PORT);
    ASSERT_TRUE(info) << info.error();
    EXPECT_TRUE(info->sound_entries.empty());
    EXPECT_EQ(requests(CMD_INFO).size(), 1u);
}

TEST_F(BoardFixture, AListThatNeverEndsStopsWithAText) {
    set([](sim::Faults& f) { f.endless_list = true; });
    auto link = open_board_link(connector, PORT, false);
    ASSERT_TRUE(link) << link.error();
    auto listed = list_sounds(*link);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), ENDLESS_LIST_TEXT);
    EXPECT_EQ(requests(CMD_SOUND_ENTRY).size(), MAX_LISTED_SOUNDS + 1);
}

TEST_F(BoardFixture, ASlowFormatFailsItsAttemptAndIsSentAgain) {
    set([](sim::Faults& f) {
        f.slow = ALWAYS;
        f.slow_delay = 31s;
    });
    auto done = format_board(connector, PORT);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), NO_MAGIC);
    EXPECT_EQ(requests(CMD_FORMAT).size(), 4u);
    // Each attempt waits the whole 30 s long time-out for the first byte.
    EXPECT_GE(clock.elapsed(), 4 * (serial::LONG_TIMEOUT + RETRY_PAUSE));
    EXPECT_LT(clock.elapsed(), 4 * (31s + RETRY_PAUSE));
}

TEST_F(BoardFixture, AFormatAnsweredWithinThirtySecondsSucceedsAtOnce) {
    set([](sim::Faults& f) {
        f.slow = ALWAYS;
        f.slow_delay = 29s;
        f.only_command = CMD_FORMAT;
    });
    ASSERT_TRUE(format_board(connector, PORT));
    EXPECT_EQ(requests(CMD_FORMAT).size(), 1u);
}

TEST(FormatGuard, GoesOutInTheOrderItWasConfigured) {
    // "5AA5" sends 5A, then A5.
    const std::string configured = CONFIGURED_FORMAT_GUARD;
    ASSERT_EQ(configured.size(), 4u);
    EXPECT_EQ(FORMAT_GUARD[0], std::stoul(configured.substr(0, 2), nullptr, 16));
    EXPECT_EQ(FORMAT_GUARD[1], std::stoul(configured.substr(2, 2), nullptr, 16));
}

TEST_F(BoardFixture, EachFormatAttemptSendsItsOwnDateAndRandomBytes) {
    set([](sim::Faults& f) { f.silence = 1; });
    std::uint8_t hour = 10;
    std::uint32_t draw = 0x1234'5600;
    BoardEnvironment environment{[&] {
                                     return DateStamp{28, 2, 26, hour++};
                                 },
                                 [&] { return draw++; }};
    ASSERT_TRUE(format_board(connector, PORT, environment));

    const auto sent = requests(CMD_FORMAT);
    ASSERT_EQ(sent.size(), 2u);
    const auto [g0, g1] = FORMAT_GUARD;
    EXPECT_EQ(sent[0].payload, (Bytes{g0, g1, 28, 2, 26, 10, 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(sent[1].payload, (Bytes{g0, g1, 28, 2, 26, 11, 0x04, 0x05, 0x06, 0x07}));
}

TEST_F(BoardFixture, TheSystemRandomSourceDiffersBetweenFormats) {
    ASSERT_TRUE(format_board(connector, PORT));
    ASSERT_TRUE(format_board(connector, PORT));
    const auto sent = requests(CMD_FORMAT);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(Bytes(sent[0].payload.begin() + 6, sent[0].payload.end()),
              Bytes(sent[1].payload.begin() + 6, sent[1].payload.end()));
}

TEST_F(BoardFixture, TheLongTimeoutIsSetOnlyWhenAsked) {
    auto short_link = open_board_link(connector, PORT, false);
    ASSERT_TRUE(short_link);
    EXPECT_EQ(short_link->timeout(), serial::DEFAULT_TIMEOUT);
    short_link = fail("closed");
    auto long_link = open_board_link(connector, PORT, true);
    ASSERT_TRUE(long_link);
    EXPECT_EQ(long_link->timeout(), serial::LONG_TIMEOUT);
}

struct StampCase {
    const char* why;
    std::chrono::system_clock::time_point when;
    DateStamp stamp;
};

class DateStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(DateStamps, AreTakenInUtc) {
    EXPECT_EQ(date_stamp(GetParam().when), GetParam().stamp) << GetParam().why;
}

using std::chrono::sys_days;
using namespace std::chrono;

INSTANTIATE_TEST_SUITE_P(
    Dates, DateStamps,
    ::testing::Values(
        StampCase{"an ordinary hour", sys_days{2024y / March / 14} + 9h + 59min, {14, 3, 24, 9}},
        StampCase{"last second of a year",
                  sys_days{2025y / December / 31} + 23h + 59min + 59s,
                  {31, 12, 25, 23}},
        StampCase{"before 1970 counts as its first hour",
                  sys_days{1969y / July / 20} + 20h,
                  {1, 1, static_cast<std::uint8_t>(1970 - 2000), 0}},
        StampCase{"year kept to 8 bits", sys_days{2256y / January / 2} + 1h, {2, 1, 0, 1}}));

}  // namespace
}  // namespace tovexa::board
