#pragma once

#include <string_view>

namespace tovexa {

// The last component of a path as path libraries see it: empty components
// from repeated or trailing slashes and "." components do not count. Empty
// when there is none; ".." is returned as it is, for the caller to judge.
constexpr std::string_view last_path_component(std::string_view path) {
    while (!path.empty()) {
        const std::size_t slash = path.find_last_of('/');
        const std::string_view component =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!component.empty() && component != ".")
            return component;
        if (slash == std::string_view::npos)
            break;
        path = path.substr(0, slash);
    }
    return {};
}

}  // namespace tovexa
