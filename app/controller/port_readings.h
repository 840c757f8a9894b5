#pragma once
// The readings of the boards' information, at most one per port: two at once
// would fight for the port's exclusive open, and the loser's "busy" failure
// would replace what the winner read. A request made while its port is being
// read waits for that reading, which it makes stale, and then runs anew.

#include <map>
#include <string>

namespace tovexa::app {

class PortReadings {
public:
    // True when a reading of `port` may start now; false when one is
    // running, which the request makes stale.
    bool request(const std::string& port);
    // The running reading of `port` gave its result. True when a request
    // came meanwhile: the result is stale and a new reading is to start,
    // which counts as running from now.
    bool end(const std::string& port);
    // A reading that could not start at all.
    void abandon(const std::string& port);
    bool running(const std::string& port) const;

private:
    // Port → whether a request came while it was read.
    std::map<std::string, bool> running_;
};

}  // namespace tovexa::app
