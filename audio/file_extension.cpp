/*
 * Takes a file's extension from the last component of its path and decides from it whether the WAV
 * reader handles the file.
 */
#include "audio/file_extension.h"

#include "common/path_component.h"
#include "common/utf8.h"

namespace tovexa::audio {

namespace {

// ASCII only, so it does not depend on the locale and non-ASCII bytes never match a letter.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<std::string> audio_file_extension(std::string_view path) {
    const std::string_view name = last_path_component(path);
    if (name.empty() || name == "..") {
        return std::nullopt;
    }
    const std::size_t dot = name.find_last_of('.');
    // "a.b.mp3" gives "mp3"; a name with no dot, or whose only dot is its first character like
    // ".wav", gives none.
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    const std::string_view extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension)) {
        return std::nullopt;
    }
    return std::string(extension);
}

bool takes_wav_reader(std::optional<std::string_view> extension) {
    if (!extension || extension->size() != 3) {
        return false;
    }
    return ascii_lower((*extension)[0]) == 'w' && ascii_lower((*extension)[1]) == 'a' &&
           ascii_lower((*extension)[2]) == 'v';
}

}  // namespace tovexa::audio
