// The doctor's last checks, on one TOVEX: does it open, and does its board
// wait in its bootloader. Ports that open or fail as the test says.

#include <gtest/gtest.h>

#include "app/doctor/open_check.h"
#include "scripted_device.h"

namespace tovexa::app::doctor {
namespace {

// The text after the dash is the port's own hint. The cases expect it replaced by "voir plus haut"
// when a reason was found earlier, and expect it kept without the "(tovexa doctor)" tail
// otherwise.
const std::string DENIED =
    "Permission denied — ajoutez votre compte au groupe dialout (tovexa doctor)";
// A problem about /dev/ttyUSB1 itself, the port check_board opens, so it counts as the reason
// found above.
const Finding NOT_THIS_SESSION{
    Severity::Problem,
    "Droits sur /dev/ttyUSB1 : votre compte est dans le groupe dialout, mais pas encore cette "
    "session — fermez la session et rouvrez-la."};

struct BoardCase {
    const char* why;
    std::string open_failure;  // empty: the port opens
    // What the probe answers: true means the board waits for its firmware.
    bool awaits_firmware;
    // With several TOVEX, the bootloader problem names the port and its remedy adds --port with
    // that port.
    bool several;
    // Findings from earlier in the run; check_board reads them to decide whether an open failure
    // points to them.
    std::vector<Finding> diagnosis;
    // Compared with EXPECT_EQ, so order and wording must match exactly.
    std::vector<Finding> expected;
};
void PrintTo(const BoardCase& c, std::ostream* os) {
    *os << c.why;
}

class BoardCheck : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardCheck, OpensTheTovexThenAsksItsBoard) {
    testing::ScriptedState state;
    serial::ManualClock clock;
    serial::Connector connector = testing::scripted_connector(state, clock);
    // Only a failing case replaces open_device; the lambda keeps its own copy of the failure text
    // and returns it through fail().
    if (!GetParam().open_failure.empty())
        connector.open_device = [failure = GetParam().open_failure](
                                    const std::string&,
                                    std::uint32_t) -> Result<std::unique_ptr<serial::PortDevice>> {
            return fail(failure);
        };
    std::vector<std::string> asked;
    // Records every port it is asked about, so the test can check that a port that failed to open
    // is never probed.
    const FirmwareProbe probe = [&](const std::string& port) {
        asked.push_back(port);
        return GetParam().awaits_firmware;
    };

    // The port is always /dev/ttyUSB1, the same port NOT_THIS_SESSION and the diagnoses name.
    EXPECT_EQ(
        check_board(connector, "/dev/ttyUSB1", GetParam().several, probe, GetParam().diagnosis),
        GetParam().expected);
    // A port that did not open has no board to ask.
    EXPECT_EQ(asked.size(), GetParam().open_failure.empty() ? 1u : 0u);
}

// The refusal cases pin down what counts as "found above". Only a Problem finding about exactly
// /dev/ttyUSB1 does. An Ok finding does not, and neither does a Problem about /dev/ttyUSB10, whose
// name begins with the same text, nor a Notice about the port itself. A failure with no hint, such
// as "Input/output error", still gets "voir plus haut" when a reason exists.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardCheck,
    ::testing::Values(
        BoardCase{"opens, board running its firmware",
                  "",
                  false,
                  false,
                  {},
                  {{Severity::Ok, "Ouverture de /dev/ttyUSB1 réussie : Tovexa peut s'en servir."}}},
        BoardCase{"the only TOVEX, its board in its bootloader",
                  "",
                  true,
                  false,
                  {},
                  {{Severity::Ok, "Ouverture de /dev/ttyUSB1 réussie : Tovexa peut s'en servir."},
                   {Severity::Problem,
                    "Le bruiteur attend son firmware (programmation interrompue ?) — "
                    "programmez-le : tovexa flash"}}},
        BoardCase{"one of several TOVEX in its bootloader: named, and so is the remedy",
                  "",
                  true,
                  true,
                  {},
                  {{Severity::Ok, "Ouverture de /dev/ttyUSB1 réussie : Tovexa peut s'en servir."},
                   {Severity::Problem,
                    "/dev/ttyUSB1 : Le bruiteur attend son firmware (programmation interrompue ?) "
                    "— programmez-le : tovexa flash --port /dev/ttyUSB1"}}},
        BoardCase{"refused, with the reason found above: the line points to it",
                  DENIED,
                  false,
                  false,
                  {{Severity::Ok, "Droits sur /dev/ttyUSB10 : lecture et écriture permises."},
                   NOT_THIS_SESSION},
                  {{Severity::Problem,
                    "ouverture /dev/ttyUSB1 échouée: Permission denied — voir plus haut"}}},
        BoardCase{"refused, with nothing found above: the port's own hint stays",
                  DENIED,
                  false,
                  false,
                  {{Severity::Ok, "Droits sur /dev/ttyUSB1 : lecture et écriture permises."},
                   {Severity::Problem, "Droits sur /dev/ttyUSB10 : le port est réservé à root."}},
                  {{Severity::Problem,
                    "ouverture /dev/ttyUSB1 échouée: Permission denied — ajoutez votre compte au "
                    "groupe dialout"}}},
        BoardCase{"a notice about the port is no reason: the port's own hint stays",
                  "No such device or address — le TOVEX a été débranché ?",
                  false,
                  false,
                  {{Severity::Notice,
                    "/dev/ttyUSB1 : aucun programme visible ne l'a ouvert, mais les fichiers "
                    "ouverts de 1 processus d'autres utilisateurs n'ont pas pu être vérifiés."}},
                  {{Severity::Problem,
                    "ouverture /dev/ttyUSB1 échouée: No such device or "
                    "address — le TOVEX a été débranché ?"}}},
        BoardCase{"a failure without a hint points to what was found about the port",
                  "Input/output error",
                  false,
                  true,
                  {NOT_THIS_SESSION},
                  {{Severity::Problem,
                    "ouverture /dev/ttyUSB1 échouée: Input/output error — voir plus haut"}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::app::doctor
