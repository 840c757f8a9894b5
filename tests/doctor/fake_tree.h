#pragma once
// A small Linux system in a temporary folder: the sysfs, /proc, /etc, /dev
// and /usr/lib files that the doctor reads, and nothing else.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/doctor/findings.h"

namespace tovexa::app::doctor::testing {

class FakeTree {
public:
    FakeTree();
    ~FakeTree();
    FakeTree(const FakeTree&) = delete;
    FakeTree& operator=(const FakeTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // `path` as the system names it ("/etc/group").
    void write(const std::string& path, const std::string& content) const;
    void link(const std::string& path, const std::string& target) const;

    // A USB device at `location` on bus 1 as device 5, with one interface.
    // No driver when `driver` is empty; no serial node when `tty` is empty.
    void usb_device(const std::string& location, const std::string& vendor_product,
                    const std::string& driver, const std::string& tty) const;
    // A character device node the test's own user owns, in the test's own group.
    void node(const std::string& path, mode_t mode) const;
    void process(int pid, const std::string& name, const std::vector<std::string>& open) const;

private:
    std::filesystem::path root_;
};

// A findings list as `tovexa doctor` prints it.
std::vector<std::string> lines_of(const std::vector<Finding>& findings);

// Every line of `expected` in `lines`, in order, and no line in `lines` but
// "OK" ones that `expected` does not hold: a check that went wrong shows up
// either as a missing line or as an unexpected problem.
::testing::AssertionResult shows(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& expected);

}  // namespace tovexa::app::doctor::testing
