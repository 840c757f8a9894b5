#pragma once
// Where `tovexa export -o FILE` may write. The export is written beside its
// name and renamed onto it, so what stands there is replaced whole: only a
// regular file, or nothing yet, may be. A symbolic link is written through
// (its target replaced, the link kept); the journal itself (its -wal and
// -shm too), the trace and the simulated boards' memory are refused, as
// replacing them would lose what they hold.

#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tovexa::app {

struct KeptFile {
    std::string path;
    std::string what;  // "le carnet", "la trace"
};

// The path to replace: `output`, or the file its links lead to.
Result<std::string> export_target(const std::string& output, const std::vector<KeptFile>& kept);

}  // namespace tovexa::app
