#pragma once
// Decoded blocks to mono samples at BOARD_SAMPLE_RATE as they arrive, so
// that neither the interleaved sound nor the file is ever held whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/decoded_audio.h"
#include "audio/resample.h"
#include "common/result.h"

namespace tovexa::audio {

// "son trop long : plus de {limit in seconds, one decimal} s"
std::string too_long_text(std::size_t max_samples);

// Each block is mixed with its own channel count. A run of blocks at one
// rate is resampled as one buffer, exactly as resample_to_board_rate would;
// a block at another rate ends that run and starts the next, so that a file
// whose rate changes midway keeps its speed throughout.
//
// Once the sound would pass `max_samples` at the board's rate, the block
// that would pass it is refused with too_long_text, before anything is
// allocated for it.
class BoardRateConverter final : public DecodedSink {
public:
    // A limit past MAX_BUFFER_SAMPLES counts as that one. `abandoned`, when
    // given, is asked before each block; once true, every block is refused.
    explicit BoardRateConverter(std::size_t max_samples, std::function<bool()> abandoned = nullptr);

    void expect(std::uint64_t frames, unsigned channels, unsigned rate) override;
    Status take(std::span<const std::int16_t> interleaved, unsigned channels,
                unsigned rate) override;
    // The mono samples at the board's rate, once every block is in.
    std::vector<std::int16_t> finish() &&;

private:
    std::size_t max_samples_;
    std::function<bool()> abandoned_;
    std::optional<unsigned> rate_;  // of the current run, once a block came
    BoardRateResampler resampler_{0};
    std::vector<std::int16_t> mono_;  // the current block, mixed
    std::vector<std::int16_t> out_;
};

}  // namespace tovexa::audio
