#pragma once
// Runs a program as a child process with a chosen environment, working
// directory and umask, and collects what it printed.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovexa::testing {

struct ChildRun {
    std::string program;
    std::vector<std::string> argv;  // argv[0] included
    // Variables to set (a value) or remove (nullopt); the rest is inherited.
    std::map<std::string, std::optional<std::string>> env;
    std::string working_directory;  // empty: inherited
    std::optional<mode_t> umask;
    bool stdout_to_closed_pipe = false;      // the reader is gone before the child writes
    bool stderr_to_closed_pipe = false;      // likewise for standard error
    std::vector<int> closed_descriptors;     // of 0, 1, 2: those the child starts without
    std::optional<std::string> stdout_path;  // an existing file or device, /dev/full say
    bool stdout_appends = false;             // stdout_path opened as `>>` opens it
    // Another account to run as (user id, group id); needs root.
    std::optional<std::pair<uid_t, gid_t>> run_as;
};

struct ChildResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    int signal = 0;
    std::string out;
    std::string err;
};

// `scratch` is a directory where the child's output is collected.
ChildResult run_child(const ChildRun& run, const std::string& scratch);

std::optional<std::string> read_file(const std::string& path);

// Whether any user may reach and run `program`: a checkout in a private
// folder (mktemp -d) keeps another account from starting it at all.
bool others_may_run(const std::string& program);

}  // namespace tovexa::testing
