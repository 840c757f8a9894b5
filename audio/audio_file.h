#pragma once
// The chosen file, opened for the readers. Only regular files are read: a
// device never ends (/dev/zero), a named pipe may never be written to, and
// neither can be sought back in; they are refused before anything is read.

#include <memory>
#include <string>

#include "audio/byte_source.h"
#include "common/result.h"
#include "common/unique_fd.h"

namespace tovexa::audio {

class FileSource final : public ByteSource {
public:
    // Failures: "lecture audio : {system description}" ("No such file or
    // directory", "Is a directory"), "lecture audio : un périphérique n'est
    // pas un fichier audio", "lecture audio : un tube nommé n'est pas un
    // fichier audio", "lecture audio : ce n'est pas un fichier ordinaire".
    static Result<std::unique_ptr<FileSource>> open(const std::string& path);

    Result<std::size_t> read(std::uint8_t* into, std::size_t count) override;
    void seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return size_; }

private:
    explicit FileSource(int fd) : file_(fd) {}

    UniqueFd file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace tovexa::audio
