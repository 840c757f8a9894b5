#pragma once
// Where the chosen sound is heard: the system's default audio output, or a
// stand-in in tests. Lives on the UI thread; playing never blocks it.

#include <cstdint>
#include <functional>
#include <span>

#include "common/result.h"

namespace tovexa::app {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // An output exists that takes mono signed 16-bit samples at the board's
    // rate. Asked again each time, so that headphones plugged in later count.
    virtual bool available() const = 0;
    // Plays a copy of `samples` from the start, in place of anything playing.
    // `ended` runs on the UI thread once they have all been heard, or the
    // output failed on the way; never after stop().
    virtual Status play(std::span<const std::int16_t> samples, std::function<void()> ended) = 0;
    virtual void stop() = 0;
};

}  // namespace tovexa::app
