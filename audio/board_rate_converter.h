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
#include "audio/sound_selection.h"
#include "common/result.h"

namespace tovexa::audio {

// "son trop long : plus de {limit in seconds, one decimal} s"
std::string too_long_text(std::size_t max_samples);

// Ends a decoding whose part is whole; never shown.
inline constexpr const char* PART_COMPLETE_TEXT = "partie complète";

// Each block is mixed with its own channel count. A run of blocks at one
// rate is resampled as one buffer, exactly as resample_to_board_rate would;
// a block at another rate ends that run and starts the next, so that a file
// whose rate changes midway keeps its speed throughout.
//
// With a part (`range`), only its samples are kept: those before it are
// dropped as they come, and the block that brings its end is refused with
// PART_COMPLETE_TEXT once its samples are kept, as is every block after it,
// so that decoding stops there with the part whole (part_complete()). The
// part is what keep_range would leave of the whole sound.
//
// Once the samples kept would pass `max_samples` at the board's rate, the
// block that would pass it is refused with too_long_text, before anything
// is allocated for it.
class BoardRateConverter final : public DecodedSink {
public:
    // A limit past MAX_BUFFER_SAMPLES counts as that one. `abandoned`, when
    // given, is asked before each block; once true, every block is refused.
    explicit BoardRateConverter(std::size_t max_samples, std::function<bool()> abandoned = nullptr,
                                std::optional<SampleRange> range = std::nullopt);

    void expect(std::uint64_t frames, unsigned channels, unsigned rate) override;
    Status take(std::span<const std::int16_t> interleaved, unsigned channels,
                unsigned rate) override;
    // Whether the part's end has come: a refusal since then is no failure.
    bool part_complete() const { return complete_; }
    // Samples at the board's rate made so far, those dropped included: the
    // sound's length once decoding ran to its end.
    std::uint64_t length() const { return made_; }
    // The mono samples at the board's rate kept, once every block is in (or
    // the part is complete).
    std::vector<std::int16_t> finish() &&;

private:
    // Keeps what `made_` holds of the part, then forgets it.
    void keep_made();

    std::size_t max_samples_;
    std::function<bool()> abandoned_;
    SampleRange range_;
    bool complete_ = false;
    std::uint64_t made_ = 0;         // samples made, kept or not
    std::vector<std::int16_t> new_;  // those of the current block
    std::optional<unsigned> rate_;  // of the current run, once a block came
    BoardRateResampler resampler_{0};
    std::vector<std::int16_t> mono_;  // the current block, mixed
    std::vector<std::int16_t> out_;
};

}  // namespace tovexa::audio
