#pragma once
// What the Qt suites share: one application object for the whole run, a
// way to let work posted to the UI thread run, and readable cases and texts.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <cctype>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

// Beside QString, where the lookup of failure messages finds it.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace tovexa::testing {

// Cases print as their `why`.
template <typename Case>
requires requires(const Case& c) {
    c.why;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

// Test names from the cases' `why` column.
struct ByWhy {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char* c = info.param.why; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name + "_" + std::to_string(info.index);
    }
};

inline QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Registered by each test file that needs Qt; when several of them share a
// program, the first makes the application and the others leave it be, since
// a second application object in one process crashes at exit.
template <typename Application>
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr)
            return;
        static int argc = 1;
        static char name[] = "tovexa_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<Application>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<Application> app_;
};

// Runs posted work until `done` holds; the limit only stops a broken test
// from hanging.
template <typename Predicate>
bool pump_until(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
    return true;
}

}  // namespace tovexa::testing
