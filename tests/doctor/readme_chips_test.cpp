// The README tells owners which USB ids the package's udev rule gives them:
// the same ids, and the same chips, as the rule and the doctor know.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/doctor/usb_serial_chips.h"

namespace tovexa::app::doctor::testing {
namespace {

TEST(Readme, NamesEveryChipAndUsbIdOfTheUdevRule) {
    std::ifstream file(README_FILE);
    ASSERT_TRUE(file) << README_FILE;
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();

    std::set<std::string> named;
    const std::regex usb_id("1a86:[0-9a-fA-F]{4}");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), usb_id);
         it != std::sregex_iterator(); ++it)
        named.insert(it->str());
    std::set<std::string> expected;
    for (const UsbSerialChip& chip : WCH_SERIAL_CHIPS) {
        char id[10];
        std::snprintf(id, sizeof id, "1a86:%04x", chip.product_id);
        expected.insert(id);
        EXPECT_TRUE(std::regex_search(readme, std::regex(std::string("\\b") + chip.name + "\\b")))
            << chip.name << " is not in the README";
    }
    EXPECT_EQ(named, expected);
}

}  // namespace
}  // namespace tovexa::app::doctor::testing
