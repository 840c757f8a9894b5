#pragma once
// An FFmpeg input that reads and seeks through one of our byte sources, so
// that no demuxer ever opens anything itself, and a file is read as it is
// decoded rather than loaded whole.

#include <cstdint>

#include "audio/byte_source.h"

struct AVIOContext;

namespace tovexa::audio {

class SourceInput {
public:
    // Null context() when FFmpeg could not allocate it.
    explicit SourceInput(ByteSource& source);
    ~SourceInput();
    SourceInput(const SourceInput&) = delete;
    SourceInput& operator=(const SourceInput&) = delete;

    AVIOContext* context() const { return context_; }

private:
    static int read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    ByteSource& source_;
    AVIOContext* context_ = nullptr;
};

}  // namespace tovexa::audio
