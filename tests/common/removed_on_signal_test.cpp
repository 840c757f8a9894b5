/*
 * Checks that a RemovedOnSignal guard deletes its file when SIGINT, SIGTERM or SIGHUP ends the
 * process, and that the process still dies of that signal. Each case runs in a forked child so the
 * fatal signal ends only the child, and the parent reads how it ended through waitpid. A signal
 * raised after a guard is made but before guard() names a file is held until guard() is called. A
 * signal that is already ignored stays ignored. A destroyed guard removes nothing, and while one
 * guard holds a file a second guard refuses another.
 */
#include "common/removed_on_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tovexa {
namespace {

namespace fs = std::filesystem;

// How the child ended, decoded from waitpid's status word.
struct Ending {
    int exit_status = -1;  // -1: ended by a signal
    // Zero when the child exited normally.
    int signal = 0;
};

// Runs `body` in a child process, which exits 0 if the body returns.
Ending in_child(const std::function<void()>& body) {
    // _exit below skips atexit handlers and static destructors, so the child never runs the test
    // framework's teardown.
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signalled child has no exit status, so only the signal number is kept.
    if (WIFSIGNALED(status))
        return {-1, WTERMSIG(status)};
    return {WEXITSTATUS(status), 0};
}

// Gives every test its own directory, named after the test, holding one file to guard.
class RemovedOnSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_);
        std::ofstream(path_) << "half a sound";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_ = fs::path(::testing::TempDir()) /
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Declared after dir_, so dir_ is already built when this initializer reads it.
    std::string path_ = (dir_ / ".son.wav.123-0").string();
};

TEST_F(RemovedOnSignalTest, EachEndingSignalRemovesTheFileAndStillEndsTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Written again on each pass, since the previous pass expects the file to be gone.
        std::ofstream(path_) << "half a sound";
        const Ending ending = in_child([&] {
            RemovedOnSignal guard;
            // Exit status 3 marks a guard that failed, which the checks below then show as a wrong
            // signal.
            if (!guard.guard(path_))
                ::_exit(3);
            ::raise(signal);
        });
        // Removing the file is not enough: the child must end by the signal itself, not exit
        // normally.
        EXPECT_EQ(ending.signal, signal) << "the process ends as the signal would end it";
        EXPECT_FALSE(fs::exists(path_)) << "signal " << signal;
    }
}

// Between the file's creation and its guard, a signal waits: it can end the
// process neither before the file exists nor once it does, unguarded.
TEST_F(RemovedOnSignalTest, ASignalWhileTheFileIsMadeWaitsForItsGuard) {
    // Removes the file SetUp made, so a file missing at the end shows that the child's own file
    // was removed.
    fs::remove(path_);
    const Ending ending = in_child([&] {
        RemovedOnSignal guard;
        ::raise(SIGTERM);
        std::ofstream(path_) << "half a sound";
        // Reaching this line proves SIGTERM did not end the child before the file existed.
        if (!fs::exists(path_))
            ::_exit(3);
        // Exit 4 would mean the held signal never ended the child, even once its file was guarded.
        guard.guard(path_);
        ::_exit(4);
    });
    EXPECT_EQ(ending.signal, SIGTERM) << "exit status " << ending.exit_status;
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(RemovedOnSignalTest, ASignalForAFileNeverMadeStillEndsTheProcess) {
    const Ending ending = in_child([&] {
        {
            RemovedOnSignal guard;
            ::raise(SIGINT);
        }
        ::_exit(4);
    });
    EXPECT_EQ(ending.signal, SIGINT) << "exit status " << ending.exit_status;
    // The guard never named this file, so the held SIGINT ends the child and leaves the file.
    EXPECT_TRUE(fs::exists(path_)) << "no file of its own to remove";
}

TEST_F(RemovedOnSignalTest, AnIgnoredSignalStaysIgnoredAndTheFileStays) {
    const Ending ending = in_child([&] {
        // Ignored before the guard exists, so raise below does nothing and the body returns,
        // giving exit 0.
        std::signal(SIGHUP, SIG_IGN);
        RemovedOnSignal guard;
        guard.guard(path_);
        ::raise(SIGHUP);
    });
    EXPECT_EQ(ending.exit_status, 0);
    EXPECT_TRUE(fs::exists(path_));
}

TEST_F(RemovedOnSignalTest, OnceTheGuardIsGoneTheFileIsNoLongerItsConcern) {
    const Ending ending = in_child([&] {
        {
            RemovedOnSignal guard;
            guard.guard(path_);
        }
        ::raise(SIGTERM);
    });
    EXPECT_EQ(ending.signal, SIGTERM);
    EXPECT_TRUE(fs::exists(path_)) << "the file was renamed into place, say";
}

TEST_F(RemovedOnSignalTest, ASecondGuardWhileOneHoldsDoesNothing) {
    // A second file, in the same directory, for the refused guard to name.
    const std::string other = (dir_ / "autre").string();
    std::ofstream(other) << "x";
    const Ending ending = in_child([&] {
        RemovedOnSignal first;
        first.guard(path_);
        RemovedOnSignal second;
        // guard returns false while another guard holds a file, so a true result ends the child
        // with 3.
        if (second.guard(other))
            ::_exit(3);
        ::raise(SIGTERM);
    });
    EXPECT_EQ(ending.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(path_));
    // Only the first guard's file goes; the refused one stays.
    EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace tovexa
