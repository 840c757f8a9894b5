/*
 * Presents a span of bytes in memory to FFmpeg as a read-only, seekable AVIOContext. The
 * constructor passes the object itself as FFmpeg's opaque pointer, so read and seek share
 * position_ over bytes_. The span is not owned, so the bytes must outlive the object. The
 * destructor frees the context and its current buffer.
 */
#include "audio/memory_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace tovexa::audio {

namespace {
constexpr int BUFFER_SIZE = 64 * 1024;
}

MemoryInput::MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_SIZE));
    if (buffer == nullptr) {
        return;
    }
    // Write flag 0 and no write callback. Because this is the opaque pointer, the object must stay
    // where it is, which is why copying is deleted.
    context_ = avio_alloc_context(buffer, BUFFER_SIZE, 0, this, &MemoryInput::read, nullptr,
                                  &MemoryInput::seek);
    if (context_ == nullptr) {
        av_free(buffer);
    }
}

MemoryInput::~MemoryInput() {
    if (context_ != nullptr) {
        // FFmpeg may have replaced the buffer it was given; free the current one.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
}

int MemoryInput::read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<MemoryInput*>(opaque);
    // At or past the end, FFmpeg gets AVERROR_EOF rather than a count of zero.
    if (self->position_ >= self->bytes_.size()) {
        return AVERROR_EOF;
    }
    // A negative size counts as 0; with 10 bytes left and a request for 32 768, 10 are copied.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(size, 0)),
                                       self->bytes_.size() - self->position_);
    std::memcpy(buffer, self->bytes_.data() + self->position_, count);
    self->position_ += count;
    return static_cast<int>(count);
}

std::int64_t MemoryInput::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(self->bytes_.size());
    std::int64_t base = 0;
    // AVSEEK_FORCE is stripped; AVSEEK_SIZE reports the total length without moving.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(self->position_);
            break;
        case SEEK_END:
            base = size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Rejects a sum that would overflow or land before the start. At position 100, SEEK_CUR with
    // −200 gives −100 and EINVAL, leaving the position as it was.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
        base + offset < 0) {
        return AVERROR(EINVAL);
    }
    // A position past the end is allowed; reads there meet the end of stream.
    self->position_ = static_cast<std::size_t>(base + offset);
    return base + offset;
}

}  // namespace tovexa::audio
