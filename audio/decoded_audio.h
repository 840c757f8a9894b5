#pragma once
// What either reader hands on: sound decoded block by block, samples
// interleaved frame after frame, with the channel count and rate needed to
// mix and resample them.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace tovexa::audio {

class DecodedSink {
public:
    virtual ~DecodedSink() = default;
    // Before the first block, the length the file announces, for one
    // allocation up front. Only a hint: the blocks may say otherwise.
    virtual void expect(std::uint64_t /*frames*/, unsigned /*channels*/, unsigned /*rate*/) {}
    // One block of whole frames. A failure ends the decoding with its text.
    virtual Status take(std::span<const std::int16_t> interleaved, unsigned channels,
                        unsigned rate) = 0;
};

struct DecodedAudio {
    std::vector<std::int16_t> samples;
    unsigned channels = 1;
    unsigned sample_rate = 0;
};

// Keeps every block, with the channel count and rate of the last: the whole
// file's sound at once, for a caller that wants it so.
class CollectedAudio final : public DecodedSink {
public:
    explicit CollectedAudio(DecodedAudio start) : audio_(std::move(start)) {}

    void expect(std::uint64_t, unsigned channels, unsigned rate) override {
        audio_.channels = channels;
        audio_.sample_rate = rate;
    }
    Status take(std::span<const std::int16_t> interleaved, unsigned channels,
                unsigned rate) override {
        audio_.samples.insert(audio_.samples.end(), interleaved.begin(), interleaved.end());
        audio_.channels = channels;
        audio_.sample_rate = rate;
        return {};
    }
    DecodedAudio take_audio() && { return std::move(audio_); }

private:
    DecodedAudio audio_;
};

}  // namespace tovexa::audio
