// Time from an audio file to the board's pages: read, decode, mix, resample,
// pack; and what the window's waveform adds to that decoding (its peaks,
// taken from the decoded samples). The files are named on the command line
// after Google Benchmark's own flags:  audio_bench [--benchmark_...] FILE...
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "audio/waveform_peaks.h"

namespace {

void file_to_pages(benchmark::State& state, const std::string& path) {
    std::size_t pages = 0;
    for (auto _ : state) {
        auto samples = tovexa::audio::decode_audio_file(path);
        if (!samples) {
            state.SkipWithError(samples.error().c_str());
            return;
        }
        auto packed = tovexa::audio::pack_sound_pages(*samples);
        pages = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
}

// The window's analysis pays for the peaks on top of file_to_pages's
// decoding; this is that cost alone, over the same file's samples.
void waveform_peaks(benchmark::State& state, const std::string& path) {
    auto samples = tovexa::audio::decode_audio_file(path);
    if (!samples) {
        state.SkipWithError(samples.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto peaks = tovexa::audio::waveform_peaks(*samples);
        benchmark::DoNotOptimize(peaks.low.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--benchmark_...] FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        benchmark::RegisterBenchmark(
            ("file_to_pages/" + std::filesystem::path(path).filename().string()).c_str(),
            [path](benchmark::State& state) { file_to_pages(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            ("waveform_peaks/" + std::filesystem::path(path).filename().string()).c_str(),
            [path](benchmark::State& state) { waveform_peaks(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
