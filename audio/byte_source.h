#pragma once
// What the readers read from: a file, read as it is decoded, or bytes
// already in memory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/result.h"

namespace tovexa::audio {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes from the current position; 0 only at the end. A
    // failure is the system's description.
    virtual Result<std::size_t> read(std::uint8_t* into, std::size_t count) = 0;
    // Any position, past the end included, where reads meet the end.
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
    virtual std::uint64_t size() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    Result<std::size_t> read(std::uint8_t* into, std::size_t count) override {
        if (position_ >= bytes_.size()) {
            return std::size_t{0};
        }
        const std::size_t taken = std::min<std::size_t>(count, bytes_.size() - position_);
        std::memcpy(into, bytes_.data() + position_, taken);
        position_ += taken;
        return taken;
    }
    void seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace tovexa::audio
