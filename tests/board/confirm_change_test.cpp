/*
 * Checks confirm_sound and confirm_format, which judge from the board's sound listing whether a
 * write or a format took effect and, when it did not, give the exact French text shown in each
 * row. Sound rows hold the listing before and after, the name sent and the expected failure, which
 * is empty when the sound is confirmed. Every row uses the same sent size.
 */
#include <gtest/gtest.h>

#include "board/confirm_change.h"
#include "board_tables.h"

namespace tovexa::board {
namespace {

// Only the name and size are set; the other fields keep their defaults.
SoundEntry sound(std::string name, std::uint32_t size) {
    SoundEntry entry;
    entry.name = std::move(name);
    entry.size = size;
    return entry;
}

BoardInfo listing(std::vector<SoundEntry> sounds) {
    BoardInfo info;
    info.sound_entries = std::move(sounds);
    return info;
}

// Whole numbers of 4096-byte blocks: 5 and 7.
const SoundEntry OLD_A = sound("a.wav", 5 * 4096);
const SoundEntry OLD_B = sound("b.wav", 7 * 4096);
// What the write sent: the blank page and 160 pages, 41 056 bytes (10 whole blocks).
const std::string NAME = "nouveau.wav";
const std::uint64_t SENT = 256 + 160 * 255;

struct SoundCase {
    const char* why;
    BoardInfo before;
    BoardInfo after;
    std::string sent_name;
    std::string failure;  // empty when confirmed
};

class ConfirmSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ConfirmSound, SaysWhatTheBoardListsInstead) {
    const auto& c = GetParam();
    const Status confirmed = confirm_sound(c.before, c.after, c.sent_name, SENT);
    // Success is mapped to an empty text, so one comparison covers both the rows that pass and the
    // rows that fail.
    EXPECT_EQ(confirmed ? "" : confirmed.error(), c.failure) << c.why;
}

// The listing must grow by exactly one: "two sounds more" lists 3 against 1 + 1 = 2, and "sounds
// lost" lists 1 against 2 + 1 = 3. A listed name passes when it is the sent name cut to 16 bytes.
// Listed sizes count in whole 4096-byte blocks (8 × 4096 + 4095 counts as 8); 9 to 11 blocks pass
// against the 10 sent, while 8 and 12 fail. A count of 0 or 1 takes the singular.
INSTANTIATE_TEST_SUITE_P(
    Board, ConfirmSound,
    ::testing::Values(
        SoundCase{"the new sound listed last", listing({OLD_A, OLD_B}),
                  listing({OLD_A, OLD_B, sound(NAME, SENT)}), NAME, ""},
        SoundCase{"nothing stored", listing({OLD_A, OLD_B}), listing({OLD_A, OLD_B}), NAME,
                  "le bruiteur n'a pas enregistré le son (il liste toujours 2 sons)"},
        SoundCase{"nothing stored on an empty board", listing({}), listing({}), NAME,
                  "le bruiteur n'a pas enregistré le son (il liste toujours 0 son)"},
        SoundCase{"two sounds more", listing({OLD_A}), listing({OLD_A, OLD_B, sound(NAME, SENT)}),
                  NAME, "le bruiteur liste 3 sons après l'écriture au lieu de 2 sons"},
        SoundCase{"sounds lost", listing({OLD_A, OLD_B}), listing({sound(NAME, SENT)}), NAME,
                  "le bruiteur liste 1 son après l'écriture au lieu de 3 sons"},
        SoundCase{"another name", listing({}), listing({sound("autre.wav", SENT)}), NAME,
                  "le bruiteur a enregistré le son sous le nom « autre.wav » au lieu de « "
                  "nouveau.wav »"},
        SoundCase{"a name cut to 16 bytes", listing({}), listing({sound("un_nom_bien_trop", SENT)}),
                  "un_nom_bien_trop_long.wav", ""},
        SoundCase{"a UTF-8 name read back as UTF-8", listing({}),
                  listing({sound("\xC3\xA9t\xC3\xA9.wav", SENT)}), "\xC3\xA9t\xC3\xA9.wav", ""},
        SoundCase{"the blank page not counted: one block less", listing({}),
                  listing({sound(NAME, 9 * 4096)}), NAME, ""},
        SoundCase{"one block more", listing({}), listing({sound(NAME, 11 * 4096 + 5)}), NAME, ""},
        SoundCase{"two blocks short", listing({}), listing({sound(NAME, 8 * 4096 + 4095)}), NAME,
                  "le bruiteur a enregistré le son sur 8 blocs au lieu de 10"},
        SoundCase{"nothing kept of it", listing({}), listing({sound(NAME, 0)}), NAME,
                  "le bruiteur a enregistré le son sur 0 bloc au lieu de 10"},
        SoundCase{"two blocks more", listing({}), listing({sound(NAME, 12 * 4096)}), NAME,
                  "le bruiteur a enregistré le son sur 12 blocs au lieu de 10"}));

// Any sound still listed means the format did not apply, and the text gives the count, singular
// for 1.
TEST(ConfirmFormat, WantsNoSoundListed) {
    EXPECT_TRUE(confirm_format(listing({})));
    const Status one = confirm_format(listing({OLD_A}));
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error(),
              "le formatage n'a pas été appliqué : le bruiteur liste encore 1 son — garde de "
              "formatage refusée ?");
    const Status three = confirm_format(listing({OLD_A, OLD_B, OLD_A}));
    ASSERT_FALSE(three);
    EXPECT_EQ(three.error(),
              "le formatage n'a pas été appliqué : le bruiteur liste encore 3 sons — garde de "
              "formatage refusée ?");
}

}  // namespace
}  // namespace tovexa::board
