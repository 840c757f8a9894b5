// Several processes, or several threads each with its own connection, use
// one journal at once without losing a record; a disk that fills up fails
// the record, never the journal.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

constexpr int WRITERS = 4;
constexpr int WRITES_EACH = 12;

std::string serial_of(int writer) {
    return "KXV-0000000" + std::to_string(writer);
}

struct SharingFixture : JournalFixture {
    // One writer's run on a journal of its own connection: a board of its
    // own, sounds written and confirmed, a format now and then, as a window
    // and commands on several boards would. False at the first failure.
    bool run_writer(int writer) {
        auto opened = open_journal_at(place(), options());
        if (!opened.journal)
            return false;
        Journal& journal = *opened.journal;
        FakeBoard own(serial_of(writer));
        for (int i = 0; i < WRITES_EACH; ++i) {
            if (own.info.sound_entries.size() == 3) {
                if (!journal.record_format(own.info.serial))
                    return false;
                own.info.sound_entries.clear();
            }
            const Write w{own.info, "s" + std::to_string(i) + ".wav", stamp(),
                          pages_of(20, static_cast<unsigned>(writer * 100 + i))};
            auto id = journal.record_pending(w.as_told(), {});
            if (!id)
                return false;
            own.info.sound_entries.push_back(w.listed());
            if (!journal.confirm(*id, w.listed()) || !journal.note_reading(own.info))
                return false;
        }
        return true;
    }

    void expect_every_record() {
        Journal journal = open();
        auto boards = journal.boards();
        ASSERT_TRUE(boards) << boards.error();
        ASSERT_EQ(boards->size(), static_cast<std::size_t>(WRITERS));
        for (int writer = 0; writer < WRITERS; ++writer) {
            auto history = journal.history(serial_of(writer));
            ASSERT_TRUE(history && *history);
            ASSERT_EQ((*history)->sounds.size(), static_cast<std::size_t>(WRITES_EACH));
            for (const auto& sound : (*history)->sounds)
                EXPECT_EQ(sound.state, SoundState::Stored) << serial_of(writer);
            EXPECT_EQ((*history)->current->sounds.size(),
                      static_cast<std::size_t>((WRITES_EACH - 1) % 3 + 1));
        }
    }
};

TEST_F(SharingFixture, SeveralProcessesWritingAtOnceLoseNoRecord) {
    open();  // made once, as the first program to run would
    std::vector<pid_t> children;
    for (int writer = 0; writer < WRITERS; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(run_writer(writer) ? 0 : 1);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    expect_every_record();
}

TEST_F(SharingFixture, SeveralThreadsEachWithItsConnectionLoseNoRecord) {
    std::vector<std::thread> threads;
    std::vector<int> succeeded(WRITERS, 0);
    for (int writer = 0; writer < WRITERS; ++writer)
        threads.emplace_back([&, writer] { succeeded[writer] = run_writer(writer); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded, std::vector<int>(WRITERS, 1));
    expect_every_record();
}

// A window and a command started together on a new computer both make the
// journal: each open waits for the other instead of failing.
TEST_F(JournalFixture, SeveralFirstOpensAtOnceAllSucceed) {
    for (int round = 0; round < 10; ++round) {
        const JournalPlace fresh{scratch / ("j" + std::to_string(round) + ".sqlite"), false};
        std::atomic<int> ready{0};
        std::vector<std::string> failures(WRITERS);
        std::vector<std::thread> threads;
        for (int i = 0; i < WRITERS; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < WRITERS) {
                }
                auto opened = open_journal_at(fresh, options());
                if (!opened.journal)
                    failures[i] = opened.journal.error();
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(failures, std::vector<std::string>(WRITERS)) << "round " << round;
    }
}

// The file-size limit stands for a full disk: the write that would grow the
// journal past it fails (SIGXFSZ ignored, as a full disk sends none).
TEST_F(JournalFixture, ADiskThatFillsUpFailsTheRecordNotTheJournal) {
    std::int64_t before = 0;
    {
        Journal journal = open();
        before = write_and_confirm(journal, board, "avant.wav", 20, 1);
    }
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        auto opened = open_journal_at(place(), options());
        if (!opened.journal)
            ::_exit(2);
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Pages that zlib cannot shrink, well past the limit.
        const Write big = write_on(board, "gros.wav", 8000, 2);
        auto recorded = opened.journal->record_pending(big.as_told(), {});
        const std::string text = recorded ? "" : recorded.error();
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(recorded ? 3 : 0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the record did not fail";
    EXPECT_EQ(text, "le carnet " + path() + " ne peut pas être écrit : File too large");

    // Nothing lost, nothing half-written: the journal goes on.
    Journal journal = open();
    auto history = journal.history(SERIAL);
    ASSERT_TRUE(history && *history) << (history ? "" : history.error());
    ASSERT_EQ((*history)->sounds.size(), 1u);
    EXPECT_EQ((*history)->sounds[0].id, before);
    EXPECT_EQ(*journal.pages(before), pages_of(20, 1));
    write_and_confirm(journal, board, "apres.wav", 20, 3);
}

}  // namespace
}  // namespace tovexa::journal::testing
