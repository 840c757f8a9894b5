#pragma once
// Measures on decoded tones, and access to the committed fixtures.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tovexa::audio::testing {

inline std::string fixture_path(const std::string& name) {
    return std::string(TOVEXA_AUDIO_FIXTURES) + "/" + name;
}

inline std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int peak(const std::vector<std::int16_t>& samples) {
    int top = 0;
    for (std::int16_t s : samples) {
        top = std::max(top, s < 0 ? -int(s) : int(s));
    }
    return top;
}

// Mean distance in samples between rising crossings of a tone, with a dead
// band so that codec noise around silence does not count; 0 without two.
inline double mean_period(const std::vector<std::int16_t>& mono, int band = 4000) {
    bool high = false;
    std::size_t first = 0, last = 0, rises = 0;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (!high && mono[i] > band) {
            high = true;
            if (rises++ == 0) {
                first = i;
            }
            last = i;
        } else if (high && mono[i] < -band) {
            high = false;
        }
    }
    return rises < 2 ? 0.0 : double(last - first) / double(rises - 1);
}

}  // namespace tovexa::audio::testing
