#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovexa::audio {

// Length of the buffer that `resample_to_board_rate` makes from `length`
// samples at `rate`, without making it.
std::uint64_t resampled_length(std::uint64_t length, unsigned rate);

// Linear interpolation to BOARD_SAMPLE_RATE, without filtering. An empty
// buffer, a rate of 0 and the board's own rate give the buffer back as it is.
std::vector<std::int16_t> resample_to_board_rate(std::vector<std::int16_t> mono, unsigned rate);

// The same interpolation over a buffer that arrives in pieces: whatever the
// pieces, the output is that of resample_to_board_rate on the whole. Output
// index i reads the source at rate × i ÷ 44 100, so it can be written once
// the source sample after that position has arrived and i is below the
// length the source so far already guarantees; the rest waits for finish().
class BoardRateResampler {
public:
    explicit BoardRateResampler(unsigned rate) : rate_(rate) {}

    // Appends to `out` every output sample that the source so far fixes.
    void push(std::span<const std::int16_t> mono, std::vector<std::int16_t>& out);
    // Appends what the end of the source fixes; the resampler is then spent.
    void finish(std::vector<std::int16_t>& out);
    // Output samples still to come, at push and finish, once `more` source
    // samples have been added to what was pushed.
    std::uint64_t output_after(std::uint64_t more) const;

private:
    bool passes_through() const;
    void write_until(std::uint64_t end, bool at_end, std::vector<std::int16_t>& out);
    // The first output index whose source position reaches `sample`.
    std::uint64_t first_reaching(std::uint64_t sample) const;

    static constexpr std::size_t BLOCK = 256;

    unsigned rate_;
    std::uint64_t pushed_ = 0;  // source samples so far
    std::uint64_t next_ = 0;    // index of the next output sample
    // The source from the first sample that the next output may read.
    std::vector<std::int16_t> window_;
    std::uint64_t window_start_ = 0;
};

}  // namespace tovexa::audio
