/*
 * Lets FFmpeg read a ByteSource through a custom read-only I/O context. The constructor allocates
 * a 64 KiB buffer and registers static read and seek callbacks that get this object as their
 * opaque pointer, so a SourceInput must not move and must outlive every use of context(). A failed
 * allocation leaves no context, which open_container checks before probing.
 */
#include "audio/ffmpeg/source_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

SourceInput::SourceInput(ByteSource& source) : source_(source) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_SIZE));
    if (buffer == nullptr) {
        return;
    }
    context_ = avio_alloc_context(buffer, BUFFER_SIZE, 0, this, &SourceInput::read, nullptr,
                                  &SourceInput::seek);
    if (context_ == nullptr) {
        // Freed here only because no context took ownership of the buffer.
        av_free(buffer);
    }
}

SourceInput::~SourceInput() {
    if (context_ != nullptr) {
        // FFmpeg may have replaced the buffer it was given; free the current one.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
}

int SourceInput::read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<SourceInput*>(opaque);
    auto got = self->source_.read(buffer, static_cast<std::size_t>(std::max(size, 0)));
    if (!got) {
        return AVERROR(EIO);
    }
    // A read of zero bytes is reported as AVERROR_EOF, the end of stream as FFmpeg expects it.
    return *got == 0 ? AVERROR_EOF : static_cast<int>(*got);
}

std::int64_t SourceInput::seek(void* opaque, std::int64_t offset, int whence) {
    ByteSource& source = static_cast<SourceInput*>(opaque)->source_;
    const auto size = static_cast<std::int64_t>(source.size());
    std::int64_t base = 0;
    // AVSEEK_FORCE is masked off, so a forced seek is handled like a plain one; AVSEEK_SIZE asks
    // for the size without moving.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(source.position());
            break;
        case SEEK_END:
            base = size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Refuses a target that would overflow int64 or fall before byte 0; SEEK_CUR at 10 with offset
    // −20 gives −10 and fails.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
        base + offset < 0) {
        return AVERROR(EINVAL);
    }
    // A position past the end is allowed; reads there meet the end of stream.
    source.seek(static_cast<std::uint64_t>(base + offset));
    return base + offset;
}

}  // namespace tovexa::audio
