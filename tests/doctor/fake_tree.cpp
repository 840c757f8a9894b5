/*
 * Builds a throwaway Linux file tree under a fresh temporary folder and checks the doctor's
 * printed lines against what a test expects. Each builder takes a path as the system names it,
 * places it under root_ and creates any missing parent folders, so builders can be called in any
 * order. usb_device and process are made from write and link. The destructor deletes the whole
 * folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "fake_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tovexa::app::doctor::testing {

namespace fs = std::filesystem;

FakeTree::FakeTree() {
    // mkdtemp fills in the trailing XXXXXX in place; if it fails, root_ stays empty, which callers
    // check through root().
    std::string pattern = fs::temp_directory_path() / "tovexa-doctor-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
        root_ = pattern;
}

FakeTree::~FakeTree() {
    std::error_code ignored;
    // Errors go into ignored, so a failed removal never throws from the destructor.
    fs::remove_all(root_, ignored);
}

void FakeTree::write(const std::string& path, const std::string& content) const {
    // relative_path drops the leading slash, so "/etc/group" becomes root_/etc/group; a rooted
    // path would replace root_ outright.
    const fs::path file = root_ / fs::path(path).relative_path();
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

void FakeTree::link(const std::string& path, const std::string& target) const {
    const fs::path file = root_ / fs::path(path).relative_path();
    fs::create_directories(file.parent_path());
    fs::create_symlink(target, file);
}

void FakeTree::usb_device(const std::string& location, const std::string& vendor_product,
                          const std::string& driver, const std::string& tty) const {
    const std::string device = "/sys/bus/usb/devices/" + location;
    // vendor_product must read "vvvv:pppp": "1a86:7523" gives idVendor 1a86 and idProduct 7523.
    write(device + "/idVendor", vendor_product.substr(0, 4) + "\n");
    write(device + "/idProduct", vendor_product.substr(5) + "\n");
    write(device + "/manufacturer", "wch.cn\n");
    write(device + "/product", "TOVEX Programmer\n");
    write(device + "/busnum", "1\n");
    write(device + "/devnum", "5\n");
    const std::string interface = device + ":1.0";
    fs::create_directories(root_ / interface.substr(1));
    // Resolved from sys/bus/usb/devices/1-1.2:1.0, the four .. steps lead back to sys, so the link
    // points at sys/bus/usb/drivers/<driver>. That folder is never created, so only the link's
    // text names the driver.
    if (!driver.empty())
        link(interface + "/driver", "../../../../bus/usb/drivers/" + driver);
    if (!tty.empty())
        fs::create_directories(root_ / interface.substr(1) / tty / "tty" / tty);
}

// A character device with the numbers 0:0, the one kind that a user without
// privileges may make (Linux 5.8 on); nothing ever opens it.
void FakeTree::node(const std::string& path, mode_t mode) const {
    const fs::path file = root_ / fs::path(path).relative_path();
    fs::create_directories(file.parent_path());
    // mknod's mode passes through the umask, so the chmod afterwards restores it; otherwise 0660
    // under umask 022 would end up as 0640. A failure is reported without stopping the test.
    if (::mknod(file.c_str(), S_IFCHR | mode, ::makedev(0, 0)) != 0) {
        ADD_FAILURE() << "cannot make the device node " << file << ": " << std::strerror(errno);
        return;
    }
    ::chmod(file.c_str(), mode);
}

void FakeTree::process(int pid, const std::string& name,
                       const std::vector<std::string>& open) const {
    const std::string dir = "/proc/" + std::to_string(pid);
    write(dir + "/comm", name + "\n");
    // The fd folder exists even when nothing is open. Descriptors start at 3, so {"/dev/null",
    // "/dev/bus/usb/001/005"} become fd/3 and fd/4.
    fs::create_directories(root_ / dir.substr(1) / "fd");
    for (std::size_t fd = 0; fd < open.size(); ++fd)
        link(dir + "/fd/" + std::to_string(fd + 3), open[fd]);
}

std::vector<std::string> lines_of(const std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    for (const Finding& finding : findings)
        lines.push_back(finding_line(finding));
    return lines;
}

::testing::AssertionResult shows(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& expected) {
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    auto next = lines.begin();
    for (const std::string& wanted : expected) {
        // Each search resumes at the last match itself, so order counts, and one line can satisfy
        // two equal expected lines.
        next = std::find(next, lines.end(), wanted);
        if (next == lines.end())
            return ::testing::AssertionFailure()
                   << "missing, or out of order: " << wanted << "\nfindings:" << all;
    }
    // Lines starting with "OK : " may go unlisted; any other line, NOTE or PROBLÈME, must appear
    // in expected.
    for (const std::string& line : lines) {
        if (!line.starts_with("OK : ") &&
            std::find(expected.begin(), expected.end(), line) == expected.end())
            return ::testing::AssertionFailure() << "unexpected: " << line << "\nfindings:" << all;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tovexa::app::doctor::testing
