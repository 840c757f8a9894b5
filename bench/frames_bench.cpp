// Building every frame of a 60-second sound must cost far less than the
// 27 s the frames take on the line at 1 500 000 baud.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "audio/board_format.h"
#include "audio/sound_pages.h"
#include "board/frame.h"

namespace {

std::vector<std::int16_t> sixty_seconds_of_tone() {
    std::vector<std::int16_t> samples(60 * tovexa::audio::BOARD_SAMPLE_RATE);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(
            12000 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0));
    }
    return samples;
}

void PackAndFrameSixtySeconds(benchmark::State& state) {
    const auto samples = sixty_seconds_of_tone();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& page : tovexa::audio::pack_sound_pages(samples)) {
            const auto frame = tovexa::board::encode_frame(tovexa::board::CMD_SOUND_DATA, page);
            bytes += frame.size();
            benchmark::DoNotOptimize(frame.data());
        }
    }
    // 10 bits per byte on an 8N1 line.
    state.counters["line_seconds"] = static_cast<double>(bytes) * 10.0 / 1'500'000.0;
}
BENCHMARK(PackAndFrameSixtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
