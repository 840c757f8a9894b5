#pragma once
// An FFmpeg input that reads and seeks over bytes in memory, so that no
// demuxer ever touches the file system or the network.

#include <cstdint>
#include <span>

struct AVIOContext;

namespace tovexa::audio {

class MemoryInput {
public:
    // Null context() when FFmpeg could not allocate it.
    explicit MemoryInput(std::span<const std::uint8_t> bytes);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    AVIOContext* context() const { return context_; }

private:
    static int read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    AVIOContext* context_ = nullptr;
};

}  // namespace tovexa::audio
