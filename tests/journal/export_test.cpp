// A board's set in a file of its own, and read back: the same sounds in the
// same order, their records and their pages byte for byte.

#include <filesystem>
#include <fstream>

#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(JournalFixture, AnExportedSetReadsBackWithItsPages) {
    Journal journal = open();
    // An entry with no record, listed first, so it becomes sounds[0], not kept, with no pages.
    board.info.sound_entries.push_back({"autre_outil", 4096, 2024, 0x21, 1, 1, 1});
    Origin origin;
    origin.source_path = "/sons/a.flac";
    // A source path and fades, so that a sound's origin is checked through the export.
    origin.fades = {10, 20};
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 30, 1, {}, origin);
    const std::int64_t b = write_and_confirm(journal, board, "b_au_nom_trop_long.wav", 700, 2);
    format(journal, board);  // what is exported is what a restore would bring back
    // Two layers to check: the call's result, then the optional set it holds.
    auto set = journal.last_known_set(SERIAL);
    ASSERT_TRUE(set && *set);
    const std::string file = scratch / "sons.tovexa";
    ASSERT_TRUE(journal.export_set(**set, file));

    // The pages come back in the same order as the sounds, one list per sound.
    auto read = read_set_file(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->set.serial, SERIAL);
    ASSERT_EQ(read->set.sounds.size(), 3u);
    EXPECT_FALSE(read->set.sounds[0].kept());
    EXPECT_EQ(read->set.sounds[0].stored_name, "autre_outil");
    EXPECT_TRUE(read->pages[0].empty());
    // The whole exported record must equal the journal's own record for that sound.
    EXPECT_EQ(read->set.sounds[1], **journal.sound(a));
    EXPECT_EQ(read->set.sounds[1].origin, origin);
    EXPECT_EQ(read->set.sounds[2].sent_name, "b_au_nom_trop_long.wav");
    EXPECT_EQ(read->set.sounds[2].id, b);
    // pages_of is deterministic in its seed, so the expected pages can be rebuilt here.
    EXPECT_EQ(read->pages[1], pages_of(30, 1));
    EXPECT_EQ(read->pages[2], pages_of(700, 2));
    EXPECT_EQ(read->set.reason, (*set)->reason);
}

// A copy's sounds come from another board: the file holds them as the
// exported board's.
TEST_F(JournalFixture, AnExportedCopyHoldsItsSoundsAsTheBoardsOwn) {
    Journal journal = open();
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 5, 1);
    // The copy aims a's record at OTHER_SERIAL without any write, and that aim becomes the last
    // known set exported below.
    auto copy = journal.begin_change(OTHER_SERIAL, SetReason::Copy, std::vector{a});
    ASSERT_TRUE(copy);
    const std::string file = scratch / "copie.tovexa";
    auto aim = journal.last_known_set(OTHER_SERIAL);
    ASSERT_TRUE(aim && *aim);
    ASSERT_TRUE(journal.export_set(**aim, file));
    auto read = read_set_file(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->set.serial, OTHER_SERIAL);
    ASSERT_EQ(read->set.sounds.size(), 1u);
    // The sound is held under the exported board's serial, not under the board it was written on.
    EXPECT_EQ(read->set.sounds[0].serial, OTHER_SERIAL);
    EXPECT_EQ(read->pages[0], pages_of(5, 1));
}

// Another computer's journal takes the file's sounds in, and a restore
// onto a new board can aim at them.
TEST_F(JournalFixture, AnExportedSetIsTakenInByAnotherJournal) {
    std::string file = scratch / "sons.tovexa";
    std::vector<std::int64_t> exported_ids;
    {
        Journal journal = open();
        board.info.sound_entries.push_back({"autre_outil", 4096, 2024, 0x21, 1, 1, 1});
        exported_ids.push_back(write_and_confirm(journal, board, "a.wav", 30, 1));
        exported_ids.push_back(write_and_confirm(journal, board, "b.wav", 40, 2));
        ASSERT_TRUE(journal.export_set(**journal.last_known_set(SERIAL), file));
    }
    auto read = read_set_file(file);
    ASSERT_TRUE(read) << read.error();
    // A separate database file in the same scratch folder stands for the other computer's journal.
    auto opened = open_journal_at({scratch / "ailleurs.sqlite", false}, options());
    ASSERT_TRUE(opened.journal);
    Journal& elsewhere = *opened.journal;
    // One optional id per sound in the file's order; a sound that is not kept gets none.
    auto ids = elsewhere.import_set(*read);
    ASSERT_TRUE(ids) << ids.error();
    ASSERT_EQ(ids->size(), 3u);
    EXPECT_FALSE((*ids)[0]) << "a sound not kept is not taken in";
    ASSERT_TRUE((*ids)[1] && (*ids)[2]);
    EXPECT_EQ(*elsewhere.pages(*(*ids)[1]), pages_of(30, 1));
    EXPECT_EQ(*elsewhere.pages(*(*ids)[2]), pages_of(40, 2));
    const SoundRecord taken = (*elsewhere.sound(*(*ids)[1])).value();
    EXPECT_EQ(taken.serial, SERIAL);
    EXPECT_EQ(taken.state, SoundState::Stored);
    EXPECT_EQ(taken.entry(), read->set.sounds[1].entry());
    // Taken in twice, the same records.
    auto again = elsewhere.import_set(*read);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *ids);
    // The old board, read here, has its sounds kept.
    auto listed = elsewhere.match_listing(board.info);
    ASSERT_TRUE(listed);
    EXPECT_TRUE((*listed)[1].kept() && (*listed)[2].kept());
    // A restore onto a new board aims at them.
    auto restore = elsewhere.begin_change(OTHER_SERIAL, SetReason::Restore,
                                          std::vector{*(*ids)[1], *(*ids)[2]});
    ASSERT_TRUE(restore) << restore.error();
    EXPECT_EQ(names_of(*elsewhere.last_known_set(OTHER_SERIAL)),
              (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(JournalFixture, PagesThatAreNotTheirRecordsAreNotTakenIn) {
    std::string file = scratch / "sons.tovexa";
    {
        Journal journal = open();
        write_and_confirm(journal, board, "a.wav", 30, 1);
        ASSERT_TRUE(journal.export_set(**journal.last_known_set(SERIAL), file));
    }
    auto read = read_set_file(file);
    ASSERT_TRUE(read);
    // Flipping the low bit of byte 7 of the first sound's fourth page makes its pages differ from
    // its record. The whole import is refused, so the journal stays with no boards.
    read->pages[0][3][7] ^= 1;
    auto opened = open_journal_at({scratch / "ailleurs.sqlite", false}, options());
    auto ids = opened.journal->import_set(*read);
    ASSERT_FALSE(ids);
    EXPECT_EQ(ids.error(), "les pages du son « a.wav » ne sont pas celles de son enregistrement");
    EXPECT_TRUE(opened.journal->boards()->empty());
}

TEST_F(JournalFixture, AFailedExportLeavesNothingBehind) {
    Journal journal = open();
    write_and_confirm(journal, board, "a.wav", 5, 1);
    const std::string folder = scratch / "dossier";
    fs::create_directory(folder);
    // A file already at the export's target, which must survive a failed export.
    std::ofstream(folder + "/ancien.tovexa") << "avant";
    BoardSet unknown = **journal.current_set(SERIAL);
    // A serial the journal does not know makes the export fail.
    unknown.serial = "KXV-INCONNU";
    auto exported = journal.export_set(unknown, folder + "/ancien.tovexa");
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), "l'export vers " + folder +
                                    "/ancien.tovexa a échoué : le bruiteur KXV-INCONNU n'est pas "
                                    "dans le carnet");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    // Only the earlier file remains: the failed export leaves no partial or temporary file in the
    // folder.
    EXPECT_EQ(left, std::vector<std::string>{"ancien.tovexa"});
    std::ifstream kept(folder + "/ancien.tovexa");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "avant");
    // The journal itself goes on.
    EXPECT_TRUE(journal.boards());
}

TEST_F(JournalFixture, AFileThatIsNoExportIsRefused) {
    const std::string file = scratch / "texte.txt";
    std::ofstream(file) << std::string(4096, 't');
    auto read = read_set_file(file);
    ASSERT_FALSE(read);
    // Only the error's prefix is checked; the reason after it is not.
    EXPECT_EQ(read.error().substr(0, ("le fichier " + file + " ne peut pas être lu : ").size()),
              "le fichier " + file + " ne peut pas être lu : ");
    // A file that does not exist is refused too.
    EXPECT_FALSE(read_set_file(scratch / "absent.tovexa"));
}

}  // namespace
}  // namespace tovexa::journal::testing
