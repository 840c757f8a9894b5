/*
 * Checks parse_faults, which turns a comma-separated fault list into one BoardFaults per simulated
 * board, and the exact error text for each kind of bad item. It then checks the path from the
 * environment variables to faulty boards, and a few faults as the host sees them on the link.
 * Items here take the forms name, name=count, name=request, name=request:count, and any of these
 * followed by @k to pick one board. An item without @ applies to every board.
 */
#include "sim/fault_list.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim_fixture.h"

namespace tovexa::sim::testing {
namespace {

using namespace std::chrono_literals;

struct ListCase {
    const char* why;
    const char* text;
    std::size_t boards;
    // Checks the faults parsed for every board.
    bool (*holds)(const std::vector<BoardFaults>& f);
};

class FaultLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(FaultLists, SwitchTheBoardsTheyName) {
    const auto& c = GetParam();
    // The second argument is the board count, which bounds @k and sets the result's size.
    auto faults = parse_faults(c.text, c.boards);
    ASSERT_TRUE(faults) << c.why << ": " << faults.error();
    ASSERT_EQ(faults->size(), c.boards) << c.why;
    EXPECT_TRUE(c.holds(*faults)) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, FaultLists,
    ::testing::Values(
        ListCase{"nothing named, nothing switched", "", 2,
                 [](const std::vector<BoardFaults>& f) {
                     // An empty list leaves every board with the default, fault-free settings.
                     return f[0].board.silence == 0 && !f[1].board.echo && !f[1].bootloader.silent;
                 }},
        ListCase{"a bare name spoils every reply, of every board", "silence", 2,
                 [](const std::vector<BoardFaults>& f) {
                     // A bare name gives ALWAYS, not a count of one.
                     return f[0].board.silence == ALWAYS && f[1].board.silence == ALWAYS;
                 }},
        ListCase{"a count spoils that many", "checksum=3", 1,
                 [](const std::vector<BoardFaults>& f) { return f[0].board.bad_checksum == 3; }},
        ListCase{"@k targets one board only", " echo@2 , silence=2 ", 3,
                 [](const std::vector<BoardFaults>& f) {
                     // Spaces around items are accepted. @2 is 1-based and reaches index 1, while
                     // silence=2 reaches every board.
                     return !f[0].board.echo && f[1].board.echo && !f[2].board.echo &&
                            f[0].board.silence == 2 && f[2].board.silence == 2;
                 }},
        ListCase{"a hang-up at a request, its first or its n-th",
                 "hangup=listing@1,hangup=page:100@2", 2,
                 [](const std::vector<BoardFaults>& f) {
                     // The listing and page requests resolve to 0x2A and 0x24. The count after the
                     // colon defaults to 1 when absent.
                     return f[0].board.hangup_at == 0x2A && f[0].board.hangup_at_count == 1 &&
                            f[1].board.hangup_at == 0x24 && f[1].board.hangup_at_count == 100;
                 }},
        ListCase{"a refused listing", "refuse=listing", 1,
                 [](const std::vector<BoardFaults>& f) {
                     return f[0].board.refuse == ALWAYS && f[0].board.refused_command == 0x2A;
                 }},
        ListCase{"reply faults kept to one request", "cut,only=info", 1,
                 [](const std::vector<BoardFaults>& f) {
                     // only=info limits reply faults to the 0x08 request.
                     return f[0].board.cut_mid_payload == ALWAYS &&
                            f[0].board.only_command == std::uint8_t{0x08};
                 }},
        ListCase{"noise with and without replies", "noise@1,noise-with-replies@2", 2,
                 [](const std::vector<BoardFaults>& f) {
                     return f[0].board.babble && !f[0].board.babble_keeps_replies &&
                            f[1].board.babble && f[1].board.babble_keeps_replies;
                 }},
        ListCase{"the bootloader's faults", "isp-silence@1,corrupt-copy=0x1388@2,bootloader", 2,
                 [](const std::vector<BoardFaults>& f) {
                     // The value 0x1388 is read as hex, giving 5000. The bare "bootloader" applies
                     // to every board as start_in_bootloader ALWAYS.
                     return f[0].bootloader.silent && !f[1].bootloader.silent &&
                            f[1].bootloader.corrupt_copy_at == 5000u &&
                            f[0].board.start_in_bootloader == ALWAYS;
                 }},
        ListCase{"the cable pulled at a bootloader command", "isp-hangup=copy:3@1,isp-hangup=data@2",
                 2,
                 [](const std::vector<BoardFaults>& f) {
                     // The copy command resolves to 'C', and data to HANGUP_AT_DATA, with a count
                     // of 1 by default.
                     return f[0].bootloader.hangup_at == 'C' && f[0].bootloader.hangup_count == 3 &&
                            f[1].bootloader.hangup_at == sim::HANGUP_AT_DATA &&
                            f[1].bootloader.hangup_count == 1;
                 }}));

struct RefusedCase {
    const char* why;
    const char* text;
    std::string error;
};

class RefusedLists : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLists, SayWhichItemIsWrong) {
    // With 2 boards, the @3 case exceeds the simulated count.
    auto faults = parse_faults(GetParam().text, 2);
    ASSERT_FALSE(faults) << GetParam().why;
    // The whole message is compared, including the list of known names.
    EXPECT_EQ(faults.error(), GetParam().error) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, RefusedLists,
    ::testing::Values(
        RefusedCase{"an unknown name", "silence,sillence",
                    "TOVEXA_SIMULATOR_FAULTS : défaut inconnu « sillence » (connus : silence, "
                    "stray, checksum, oversize, cut, slow, only, refuse, hangup, echo, noise, "
                    "noise-with-replies, endless-list, forget-sound, skip-erase, port-held, "
                    "bootloader, isp-silence, isp-hangup, corrupt-copy)"},
        RefusedCase{"an unknown bootloader command", "isp-hangup=efface",
                    "TOVEXA_SIMULATOR_FAULTS : « isp-hangup=efface » : commande inconnue "
                    "« efface » (connues : synchro, identification, unlock, prepare, erase, echo, "
                    "write, data, copy, compare)"},
        RefusedCase{"an unknown request", "hangup=lisitng",
                    "TOVEXA_SIMULATOR_FAULTS : « hangup=lisitng » : demande inconnue « lisitng » "
                    "(connues : info, listing, header, page, end, format)"},
        RefusedCase{"a request left out", "refuse",
                    "TOVEXA_SIMULATOR_FAULTS : « refuse » : refuse attend DEMANDE (info, "
                    "listing, header, page, end, format)"},
        RefusedCase{"a value where none goes", "echo=1",
                    "TOVEXA_SIMULATOR_FAULTS : « echo=1 » : echo ne prend pas de valeur"},
        RefusedCase{"a count that is none", "silence=0",
                    "TOVEXA_SIMULATOR_FAULTS : « silence=0 » : « 0 » n'est pas un nombre de "
                    "fois (1, 2, …)"},
        RefusedCase{"a board beyond those simulated", "echo@3",
                    "TOVEXA_SIMULATOR_FAULTS : « echo@3 » : il n'y a que 2 bruiteurs simulés "
                    "(TOVEXA_SIMULATOR_BOARDS)"},
        RefusedCase{"a board by no number", "echo@x",
                    "TOVEXA_SIMULATOR_FAULTS : « echo@x » : après @ vient le rang d'un bruiteur "
                    "simulé (1, 2, …)"}));

struct FaultEnvironment : ::testing::Test {
    // Unsets all three variables, so no test inherits another's settings.
    void TearDown() override {
        ::unsetenv(SIMULATOR_ENV);
        ::unsetenv(SIMULATOR_BOARDS_ENV);
        ::unsetenv(SIMULATOR_FAULTS_ENV);
    }
};

TEST_F(FaultEnvironment, TheVariableSwitchesTheBoardsOfTheRun) {
    ::setenv(SIMULATOR_ENV, "", 1);
    ::setenv(SIMULATOR_BOARDS_ENV, "2", 1);
    ::setenv(SIMULATOR_FAULTS_ENV, "echo@2", 1);
    auto boards = faulty_boards_from_environment();
    ASSERT_TRUE(boards) << boards.error();
    ASSERT_EQ(boards->size(), 2u);
    EXPECT_FALSE((*boards)[0]->faults().echo);
    EXPECT_TRUE((*boards)[1]->faults().echo);
}

// Faults without a simulated board would leave the real one looking faulty.
TEST_F(FaultEnvironment, FaultsWithoutTheSimulatorAreRefused) {
    ::setenv(SIMULATOR_FAULTS_ENV, "silence", 1);
    // A fault list without SIMULATOR_ENV is refused.
    auto boards = faulty_boards_from_environment();
    ASSERT_FALSE(boards);
    EXPECT_EQ(boards.error(),
              "TOVEXA_SIMULATOR_FAULTS : ne s'applique qu'aux bruiteurs simulés : définissez "
              "aussi TOVEXA_SIMULATOR (vide pour un bruiteur en mémoire)");
}

// The faults the table adds, seen on the wire.
TEST_F(SimFixture, AnEchoingLineHandsBackWhatItIsSentAndTheBoardHearsNothing) {
    // with_faults edits the board's faults in place before the link opens.
    board->with_faults([](Faults& f) { f.echo = true; });
    auto link = open_application();
    auto reply = ask(link, board::CMD_INFO, {});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->code, board::CMD_INFO);
    // The echo hands the request frame itself back, so its code is CMD_INFO and its payload is as
    // empty as the request's.
    EXPECT_TRUE(reply->payload.empty());
    EXPECT_TRUE(board->received().empty());
}

TEST_F(SimFixture, AHangUpFailsTheLinkAndThenTheOpening) {
    board->with_faults([](Faults& f) {
        f.hangup_at = board::CMD_SOUND_ENTRY;
        // With a count of 2, the first entry request is answered and the second hangs up.
        f.hangup_at_count = 2;
    });
    {
        auto link = open_application();
        ASSERT_TRUE(ask(link, board::CMD_SOUND_ENTRY, {0x01})) << "the first entry request";
        auto cut = ask(link, board::CMD_SOUND_ENTRY, {0x00});
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error(), "Input/output error — le TOVEX a été débranché ?");
        EXPECT_TRUE(link.lost());
    }
    // After the hang-up, the simulated port is gone, so opening it again fails with ENOENT.
    auto again = board::open_board_link(connector, SIMULATED_PORT_NAME, false);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(),
              std::string("ouverture ") + SIMULATED_PORT_NAME +
                  " échouée: No such file or directory — le TOVEX a été débranché ?");
}

TEST_F(SimFixture, NoiseWithRepliesStillLetsEveryReplyThroughWhole) {
    board->with_faults([](Faults& f) {
        f.babble = true;
        // The noise comes between replies, and each reply arrives whole.
        f.babble_keeps_replies = true;
    });
    auto link = open_application();
    for (int i = 0; i < 3; ++i) {
        auto reply = ask(link, board::CMD_INFO, {});
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_FALSE(reply->payload.empty());
    }
}

TEST_F(SimFixture, AStartInTheBootloaderLeavesTheApplicationSilent) {
    board->with_faults([](Faults& f) { f.start_in_bootloader = 1; });
    auto link = open_application();
    // The board runs the bootloader, so the application request gets no frame.
    EXPECT_EQ(board->running(), Program::Bootloader);
    auto reply = ask(link, board::CMD_INFO, {});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), board::TEXT_NO_FRAME);
}

}  // namespace
}  // namespace tovexa::sim::testing
