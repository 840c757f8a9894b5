/*
 * Checks the board operations (reading the information record, listing sounds, formatting, opening
 * the link and taking UTC date stamps) against a simulated board whose behaviour is bent by
 * `sim::Faults`. Every test in the fixture shares one `ManualClock` between the simulated board
 * and the connector, so waits advance the clock instead of sleeping and elapsed time can be
 * asserted exactly. The simulated board records every request it receives, and the tests count
 * those requests by command code to see how many attempts, retries or re-askings each operation
 * made. Outcomes are judged by the exact French error texts the operations return.
 */
#include <gtest/gtest.h>

#include "board/frame.h"
#include "board/operations.h"
#include "board/records.h"
#include "board_tables.h"
#include "scratch_dir.h"
#include "scripted_device.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::board {
namespace {

using namespace std::chrono_literals;
using serial::ManualClock;
using sim::ALWAYS;

// The connector resolves only this name to the simulated board; any other name fails as a missing
// device, as `AnUnknownPortNameFailsAsAMissingDevice` shows.
const std::string PORT = sim::SIMULATED_PORT_NAME;

// The fields after name and size are the same for every sound, so each listed entry reads back
// with the same values, which `ReadsTheRecordAndEverySound` expects as 2024, 0x21, 14, 3 and 9.
sim::StoredSound stored(std::string name, std::uint32_t size) {
    return sim::StoredSound{std::move(name), size, 0, 0x21, 14, 3, 24, 9};
}

// Passes everything on, keeping what was written.
class WriteRecorder final : public serial::PortDevice {
public:
    // Only a pointer to `written` is kept, so the string must outlive the recorder and every
    // device it wraps.
    WriteRecorder(std::unique_ptr<serial::PortDevice> inner, std::string& written)
        : inner_(std::move(inner)), written_(&written) {}
    Result<std::size_t> read_some(std::span<std::uint8_t> buffer,
                                  serial::Duration timeout) override {
        return inner_->read_some(buffer, timeout);
    }
    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes,
                                   serial::Duration timeout) override {
        // Only the bytes the inner device accepted are appended: a partial write records its
        // accepted prefix, and a failed write records nothing.
        auto taken = inner_->write_some(bytes, timeout);
        if (taken)
            written_->append(reinterpret_cast<const char*>(bytes.data()), *taken);
        return taken;
    }
    Status set_modem_line(serial::ModemLine line, bool asserted) override {
        return inner_->set_modem_line(line, asserted);
    }

private:
    std::unique_ptr<serial::PortDevice> inner_;
    std::string* written_;
};

// Members initialise in declaration order, so `board` and `clock` exist before `connector` is
// built from them.
struct BoardFixture : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    serial::Connector connector = sim::simulated_connector(board, clock, false);

    // Starts from a default `Faults` each time, so a call replaces every fault set before rather
    // than adding to them.
    void set(void (*change)(sim::Faults&)) {
        sim::Faults faults;
        change(faults);
        board->set_faults(faults);
    }
    // Scans everything the board has received since the fixture was built, so counts add up across
    // several operations in one test, for example 5 then 6 in
    // `ASilentBoardIsCheckedOnceBeforeTheSecondAttempt`.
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
    // Sizes round up to whole 4096-byte blocks: 57 × 4096 + 100 takes 58 blocks, and 40 × 4096
    // takes exactly 40.
    EXPECT_EQ(info->used_blocks, 58u + 40u);
    // 0x7FA is 2042 blocks.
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
    // The date is day, month, year less 2000 and hour, so {1, 2, 25, 23} shows as "01/02/2025
    // 23h". The second function supplies the random draws.
    BoardEnvironment environment{[] { return DateStamp{1, 2, 25, 23}; }, [] { return 7u; }};

    auto info = format_board(connector, PORT, environment);
    ASSERT_TRUE(info) << info.error();
    EXPECT_TRUE(info->sound_entries.empty());
    EXPECT_EQ(info->used_blocks, 0u);
    EXPECT_EQ(info->format_date, "01/02/2025 23h");
}

// `set` bends the board's faults for the case, and `error` is the exact text the failed format
// must return.
struct FormatCase {
    const char* why;
    void (*set)(sim::Faults&);
    std::string error;
};

class UnconfirmedFormats : public BoardFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(UnconfirmedFormats, FailOnceWithWhatWasSeen) {
    const auto& c = GetParam();
    // Two sounds are stored so that a format that did not erase leaves exactly the "2 sons" named
    // in `NOT_APPLIED`.
    ASSERT_TRUE(board->store_sound(stored("A", 5000)));
    ASSERT_TRUE(board->store_sound(stored("B", 5000)));
    sim::Faults faults;
    c.set(faults);
    board->set_faults(faults);

    auto info = format_board(connector, PORT);
    ASSERT_FALSE(info) << c.why;
    EXPECT_EQ(info.error(), c.error) << c.why;
    // Whatever the cause, an unconfirmed format is reported and never retried: the format request
    // must appear once only.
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
                       // The simulated firmware expects a guard whose first byte is the complement
                       // of the one sent, so the sent guard never matches. The expected outcome is
                       // the same as a format acknowledged without erasing.
                       f.firmware_guard = std::array<std::uint8_t, 2>{
                           static_cast<std::uint8_t>(~FORMAT_GUARD[0]), FORMAT_GUARD[1]};
                   },
                   NOT_APPLIED},
        // The first information request is the reading the format starts
        // with; the second, the one that would confirm it.
        FormatCase{"the reading afterwards fails",
                   [](sim::Faults& f) {
                       f.hangup_at = CMD_INFO;
                       f.hangup_at_count = 2;
                   },
                   "le formatage a été envoyé mais n'a pas pu être confirmé : ouverture " + PORT +
                       " échouée: No such file or directory — le TOVEX a été débranché ?"},
        // An empty list the board never gave must not read as
        // "no sound left".
        FormatCase{"not erased, and the sounds cannot be listed afterwards",
                   [](sim::Faults& f) {
                       // Only the sound-entry request goes unanswered. The information request
                       // that confirms the format still succeeds but cannot list, and that must
                       // not be taken for an emptied board.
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
    // `set` puts in place a fault that only the listing meets; `error` is what `Listing::Required`
    // must turn it into.
    std::string error;  // of a reading that needs the list
};

class UnlistedSounds : public BoardFixture, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(UnlistedSounds, FailOnlyAReadingThatNeedsTheList) {
    ASSERT_TRUE(board->store_sound(stored("A", 5000)));
    sim::Faults faults;
    GetParam().set(faults);
    board->set_faults(faults);
    // The default listing mode forgives a failed listing: the reading succeeds and simply shows no
    // sounds.
    auto shown = read_board_info(connector, PORT);
    ASSERT_TRUE(shown) << GetParam().why << ": " << shown.error();
    EXPECT_TRUE(shown->sound_entries.empty()) << GetParam().why;
    // The same board read with `Listing::Required` must fail with the listing's own error instead
    // of showing an empty list.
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
    // The check records how many information requests had gone out when it ran. It returns
    // success, so the reading goes on through all five attempts.
    auto known = read_board_info(connector, PORT, Listing::MayFail, [&]() -> Status {
        asked_after.push_back(requests(CMD_INFO).size());
        return {};
    });
    ASSERT_FALSE(known);
    EXPECT_EQ(known.error(), NO_MAGIC) << "a check that finds nothing keeps the reading's text";
    // {1} means the check ran exactly once, after the first attempt and before the second.
    EXPECT_EQ(asked_after, std::vector<std::size_t>{1});
    EXPECT_EQ(requests(CMD_INFO).size(), 5u);

    // A check that fails ends the reading at once with its own text, so only one more information
    // request is sent, making 6 in all.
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
    // Every call would be counted and would fail the reading, so `asked` staying 0 proves the
    // check never ran.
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
    // A port that will not open costs no restart, settle or drain time, so five attempts take only
    // their five pauses.
    EXPECT_EQ(clock.elapsed(), 5 * RETRY_PAUSE);
}

TEST_F(BoardFixture, AnotherHolderOfThePortKeepsTheReadingOut) {
    // Opens the simulated device directly on the same board, holding it the way another program
    // would.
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
        // The first two information replies arrive damaged and the third is sound, so the reading
        // succeeds on its third request.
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
    // Only the listing is asked again; the information request itself is not repeated.
    EXPECT_EQ(requests(CMD_INFO).size(), 1u);
}

TEST_F(BoardFixture, AFailedListingNeverFailsTheReading) {
    ASSERT_TRUE(board->store_sound(stored("S1", 4096)));
    set([](sim::Faults& f) {
        // Every sound-entry reply is cut short. The reading still succeeds with an empty list and
        // makes no further information requests.
        f.cut_mid_payload = ALWAYS;
        f.only_command = CMD_SOUND_ENTRY;
    });
    auto info = read_board_info(connector, PORT);
    ASSERT_TRUE(info) << info.error();
    EXPECT_TRUE(info->sound_entries.empty());
    EXPECT_EQ(requests(CMD_INFO).size(), 1u);
}

// A port error in the listing is the link gone, not the end of the list:
// whatever the listing forgives of a board's replies, it does not forgive a
// hang-up, which would otherwise read as a board without sounds.
struct HangupCase {
    const char* why;
    std::size_t sounds;  // stored on the board
    int request;         // the entry request the cable is pulled at, from 1
};

class HangupInTheListing : public BoardFixture, public ::testing::WithParamInterface<HangupCase> {};

TEST_P(HangupInTheListing, FailsTheReadingWithTheUnplugHint) {
    const auto& c = GetParam();
    for (std::size_t i = 0; i < c.sounds; ++i)
        ASSERT_TRUE(board->store_sound(stored("S" + std::to_string(i), 4096)));
    set([](sim::Faults&) {});
    board->with_faults([&c](sim::Faults& f) {
        f.hangup_at = CMD_SOUND_ENTRY;
        f.hangup_at_count = c.request;
    });
    // `false` asks for the short time-out, as `TheLongTimeoutIsSetOnlyWhenAsked` shows.
    // `read_record` runs on this one link, so no retry of the whole reading can hide the hang-up.
    auto link = open_board_link(connector, PORT, false);
    ASSERT_TRUE(link) << link.error();
    auto record = read_record(*link);
    ASSERT_FALSE(record) << c.why << ": read as " << record->sound_entries.size() << " sound(s)";
    EXPECT_EQ(record.error(), "Input/output error — le TOVEX a été débranché ?") << c.why;
    EXPECT_EQ(requests(CMD_SOUND_ENTRY).size(), static_cast<std::size_t>(c.request))
        << c.why << ": nothing asked after the hang-up";
}

// With two sounds, requests 1 and 2 fetch the entries and request 3 meets the end marker. With
// none, request 1 returns the empty first listing and request 2 is the second asking.
INSTANTIATE_TEST_SUITE_P(
    Board, HangupInTheListing,
    ::testing::Values(HangupCase{"at the first entry request", 2, 1},
                      HangupCase{"after one sound", 2, 2},
                      HangupCase{"at the request the end marker answers", 2, 3},
                      // The first listing came back empty: the second asking
                      // is the one cut off.
                      HangupCase{"at the second listing of an empty board", 0, 2}));

TEST_F(BoardFixture, AReadingCutOffInItsListingEndsWithTheUnplugHint) {
    ASSERT_TRUE(board->store_sound(stored("S1", 4096)));
    set([](sim::Faults& f) { f.hangup_at = CMD_SOUND_ENTRY; });
    auto info = read_board_info(connector, PORT);
    ASSERT_FALSE(info) << "read as " << info->sound_entries.size() << " sound(s)";
    // Through `read_board_info`, the expected text is the port failing to open, with the unplug
    // hint appended.
    EXPECT_EQ(info.error(), "ouverture " + PORT +
                                " échouée: No such file or directory — le TOVEX a été débranché ?");
}

const std::string ECHO = "le port renvoie ce qu'il reçoit : aucun bruiteur ne répond";

// A loop-back plug, or a device that is no board, hands back the request:
// a frame, well formed, that would read as a board with an empty record.
TEST_F(BoardFixture, AnEchoOfTheInformationRequestIsNoBoard) {
    set([](sim::Faults& f) { f.echo = true; });
    auto info = read_board_info(connector, PORT);
    ASSERT_FALSE(info) << "read as a board of serial '" << info->serial << "'";
    EXPECT_EQ(info.error(), ECHO);
    // The line will echo the next attempt too: one is enough to say so.
    EXPECT_LE(clock.elapsed(), 1s);
}

// The format meets the echo in the reading it starts with, before any
// format request could take its own echo for the acknowledgement.
TEST_F(BoardFixture, AFormatOnALineThatEchoesSendsNoFormat) {
    set([](sim::Faults& f) { f.echo = true; });
    std::string written;
    // Wraps every device this connector opens in a `WriteRecorder`. All bytes written over every
    // opening pile up in `written`, and the same clock is shared.
    const serial::Connector recording{
        [&](const std::string& port,
            std::uint32_t baud) -> Result<std::unique_ptr<serial::PortDevice>> {
            auto device = connector.open_device(port, baud);
            if (!device)
                return std::move(device).take_error();
            return std::unique_ptr<serial::PortDevice>(
                std::make_unique<WriteRecorder>(std::move(*device), written));
        },
        &clock};
    auto done = format_board(recording, PORT);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), ECHO);
    // The test takes a format frame to begin with the two magic bytes and the format code. That
    // sequence being absent from all that was written means no format request went out.
    const Bytes format_head = {FRAME_MAGIC_0, FRAME_MAGIC_1, CMD_FORMAT};
    EXPECT_EQ(written.find(std::string(format_head.begin(), format_head.end())), std::string::npos)
        << "a format request went out";
}

// An information reply that is no echo but lacks fields would show a board
// of no memory at all.
struct RecordCase {
    const char* why;
    std::vector<std::string> fields;
    std::string error;  // empty: the record is read
};

// No fixture here: a scripted device replays fixed bytes instead of a simulated board.
class InformationRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(InformationRecords, AreReadOnlyWithTheirSevenFields) {
    const auto& c = GetParam();
    ManualClock clock;
    tovexa::testing::ScriptedState state;
    Bytes payload;
    // Fields are joined by a single 0x00 between them, with none after the last one.
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        if (i > 0)
            payload.push_back(0x00);
        payload.insert(payload.end(), c.fields[i].begin(), c.fields[i].end());
    }
    const Bytes reply = encode_frame(CMD_INFO, payload);
    state.feed(std::string(reply.begin(), reply.end()));
    // An entry frame of 29 bytes of 0xFF, which the listing takes as the end of the list, so
    // `read_record` needs nothing more than these two frames.
    const Bytes end_of_list = encode_frame(CMD_SOUND_ENTRY, Bytes(29, 0xFF));
    state.feed(std::string(end_of_list.begin(), end_of_list.end()));
    serial::SerialLink link(PORT, serial::BOARD_BAUD,
                            std::make_unique<tovexa::testing::ScriptedDevice>(state, clock), clock);
    auto record = read_record(link);
    if (c.error.empty()) {
        ASSERT_TRUE(record) << c.why << ": " << record.error();
        // The seventh field, "7FA", is read as hexadecimal: 2042 blocks.
        EXPECT_EQ(record->total_blocks, 0x7FAu) << c.why;
    } else {
        ASSERT_FALSE(record) << c.why;
        EXPECT_EQ(record.error(), c.error) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Board, InformationRecords,
    ::testing::Values(
        RecordCase{"all seven", {"P", "V", "D", "M", "KXV-A4611C98", "68", "7FA"}, ""},
        RecordCase{"more than seven, as a later firmware may send",
                   {"P", "V", "D", "M", "KXV-A4611C98", "68", "7FA", "extra"},
                   ""},
        RecordCase{"up to the serial only",
                   {"P", "V", "D", "M", "KXV-A4611C98"},
                   "le bruiteur a répondu à la demande d'informations par un relevé "
                   "incomplet (5 champs sur 7)"},
        RecordCase{"the serial alone",
                   {"KXV-A4611C98"},
                   "le bruiteur a répondu à la demande d'informations par un relevé "
                   "incomplet (1 champ sur 7)"}));

TEST_F(BoardFixture, ASilentBoardFailsItsFormatAsFastAsItsReading) {
    set([](sim::Faults& f) { f.silence = ALWAYS; });
    auto done = format_board(connector, PORT);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), NO_MAGIC);
    // The silent board fails the reading the format starts with, so no format request is sent, and
    // the time stays within the same 12.7 s bound as a plain reading.
    EXPECT_EQ(requests(CMD_FORMAT).size(), 0u);
    EXPECT_LE(clock.elapsed(), 12.7s);
}

// The format goes out on the link of the reading it starts with: the board
// restarts once for that reading and once for the confirming one.
TEST_F(BoardFixture, AFormatRestartsTheBoardTwice) {
    ASSERT_TRUE(board->store_sound(stored("A", 5000)));
    // The board's restart count before the format, so that only the format's own restarts are
    // measured.
    const std::size_t before = board->starts();
    ASSERT_TRUE(format_board(connector, PORT));
    EXPECT_EQ(board->starts() - before, 2u);
    EXPECT_EQ(requests(CMD_INFO).size(), 2u);
}

TEST_F(BoardFixture, AListThatNeverEndsStopsWithAText) {
    set([](sim::Faults& f) { f.endless_list = true; });
    auto link = open_board_link(connector, PORT, false);
    ASSERT_TRUE(link) << link.error();
    auto listed = list_sounds(*link);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), ENDLESS_LIST_TEXT);
    // The listing stops after asking once more than `MAX_LISTED_SOUNDS`, then returns the
    // endless-list text.
    EXPECT_EQ(requests(CMD_SOUND_ENTRY).size(), MAX_LISTED_SOUNDS + 1);
}

TEST_F(BoardFixture, ASlowFormatFailsItsAttemptAndIsSentAgain) {
    set([](sim::Faults& f) {
        f.slow = ALWAYS;
        // 31 s exceeds the 30 s long time-out, so every format attempt times out before the reply
        // arrives, and four are sent.
        f.slow_delay = 31s;
        f.only_command = CMD_FORMAT;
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
        // 29 s is inside the 30 s long time-out, so the first format request is answered and
        // nothing is sent again.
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
    // Each pair of hex digits is parsed as one byte, in the order written.
    EXPECT_EQ(FORMAT_GUARD[0], std::stoul(configured.substr(0, 2), nullptr, 16));
    EXPECT_EQ(FORMAT_GUARD[1], std::stoul(configured.substr(2, 2), nullptr, 16));
}

TEST_F(BoardFixture, EachFormatAttemptSendsItsOwnDateAndRandomBytes) {
    set([](sim::Faults& f) {
        // Only the first format attempt goes unanswered, so exactly two format requests are sent,
        // and each takes its own date and random bytes.
        f.silence = 1;
        f.only_command = CMD_FORMAT;
    });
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
    // The payload is the two guard bytes, then day, month, year and hour, then four random bytes.
    // The expected bytes match the low byte of four successive draws: 0x00 to 0x03 for the first
    // attempt, then 0x04 to 0x07 for the second, with the hour going from 10 to 11.
    EXPECT_EQ(sent[0].payload, (Bytes{g0, g1, 28, 2, 26, 10, 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(sent[1].payload, (Bytes{g0, g1, 28, 2, 26, 11, 0x04, 0x05, 0x06, 0x07}));
}

TEST_F(BoardFixture, TheSystemRandomSourceDiffersBetweenFormats) {
    ASSERT_TRUE(format_board(connector, PORT));
    ASSERT_TRUE(format_board(connector, PORT));
    const auto sent = requests(CMD_FORMAT);
    ASSERT_EQ(sent.size(), 2u);
    // Offset 6 skips the two guard bytes and the four date bytes, leaving only the random bytes
    // for the comparison.
    EXPECT_NE(Bytes(sent[0].payload.begin() + 6, sent[0].payload.end()),
              Bytes(sent[1].payload.begin() + 6, sent[1].payload.end()));
}

TEST_F(BoardFixture, TheLongTimeoutIsSetOnlyWhenAsked) {
    auto short_link = open_board_link(connector, PORT, false);
    ASSERT_TRUE(short_link);
    EXPECT_EQ(short_link->timeout(), serial::DEFAULT_TIMEOUT);
    // Replacing the link closes it before the second one opens, since the port can be held only
    // once at a time.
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

// Each date is one point in time, which must map to day, month, year less 2000 and hour.
TEST_P(DateStamps, AreTakenInUtc) {
    EXPECT_EQ(date_stamp(GetParam().when), GetParam().stamp) << GetParam().why;
}

using std::chrono::sys_days;
using namespace std::chrono;

// Before 1970 clamps to 1 January 1970 at 00h, whose year byte wraps to 226. For 2256, 256 wraps
// to 0 in 8 bits.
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
