/*
 * Runs a program in a forked child with an edited environment, an optional working directory,
 * umask and account, and its standard output and error sent to files or to pipes whose reader is
 * already closed. It then waits for the child and reads back what it printed. The argument and
 * environment pointer arrays are built before the fork, so the child only changes its own state
 * and calls execve. Exit code 126 marks a setup step that failed in the child and 127 a failed
 * exec.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tovexa::testing {
namespace {

// Drops each inherited entry whose name is a key of `changes`, then appends the keys that have a
// value. For example, {HOME: nullopt, LANG: "C"} removes HOME and any inherited LANG and adds
// LANG=C. An entry without '=' is matched on its whole text.
std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!changes.contains(text.substr(0, text.find('='))))
            result.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            result.push_back(name + "=" + *value);
    }
    return result;
}

// The pointers point into `texts`, which must stay alive and unchanged while they are used. The
// trailing null ends the array as execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ChildResult run_child(const ChildRun& run, const std::string& scratch) {
    const std::string out_path = scratch + "/child.out";
    const std::string err_path = scratch + "/child.err";
    std::vector<std::string> argv_texts = run.argv;
    // A program under test never records into the user's own journal.
    auto env = run.env;
    // A key that is present counts as the caller's choice, so nullopt removes the variable instead
    // of defaulting it.
    if (!env.contains("TOVEXA_JOURNAL"))
        env["TOVEXA_JOURNAL"] = scratch + "/journal.sqlite";
    std::vector<std::string> env_texts = child_environment(env);
    const auto argv = pointers(argv_texts);
    const auto envp = pointers(env_texts);

    int out_fd = -1;
    int broken_pipe[2] = {-1, -1};
    if (run.stdout_to_closed_pipe) {
        // On failure the result keeps its defaults: exit status -1 and empty output.
        if (::pipe(broken_pipe) != 0)
            return {};
        ::close(broken_pipe[0]);
        out_fd = broken_pipe[1];
    } else if (run.stdout_path) {
        // Without O_CREAT, the file or device must already exist.
        out_fd = ::open(run.stdout_path->c_str(),
                        O_WRONLY | O_CLOEXEC | (run.stdout_appends ? O_APPEND : 0));
    } else {
        out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    int err_fd = -1;
    if (run.stderr_to_closed_pipe) {
        int pipe_fds[2] = {-1, -1};
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
            return {};
        ::close(pipe_fds[0]);
        err_fd = pipe_fds[1];
    } else {
        err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (!run.working_directory.empty() && ::chdir(run.working_directory.c_str()) != 0) {
            ::_exit(126);
        }
        if (run.umask)
            ::umask(*run.umask);
        // Supplementary groups and the group id are dropped before the user id, because once the
        // user id changes the process may no longer change its groups.
        if (run.run_as && (::setgroups(0, nullptr) != 0 || ::setgid(run.run_as->second) != 0 ||
                           ::setuid(run.run_as->first) != 0)) {
            ::_exit(126);
        }
        // A signal ignored here would stay ignored in the program.
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &default_action, nullptr);
        ::dup2(out_fd, STDOUT_FILENO);
        ::dup2(err_fd, STDERR_FILENO);
        // Runs after dup2, so closing descriptor 1 or 2 also discards the redirection made for it.
        for (const int fd : run.closed_descriptors)
            ::close(fd);
        ::execve(run.program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out_fd);
    ::close(err_fd);

    ChildResult result;
    int status = 0;
    // A failed fork or wait leaves exit status -1 with no output collected.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return result;
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // Output is read back only from the default capture file; a pipe or a caller's path yields an
    // empty string.
    result.out =
        run.stdout_to_closed_pipe || run.stdout_path ? "" : read_file(out_path).value_or("");
    result.err = run.stderr_to_closed_pipe ? "" : read_file(err_path).value_or("");
    return result;
}

bool others_may_run(const std::string& program) {
    // Walks from the program up through each parent until a path equals its own parent, which is
    // the root or, for a relative path, the empty path. Every level must grant execute permission
    // to others.
    for (std::filesystem::path at = program; at != at.parent_path(); at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

}  // namespace tovexa::testing
