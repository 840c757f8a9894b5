#pragma once
// FFmpeg's error codes turned into the description forms the user sees:
// "malformed stream: …", "unsupported feature: …", "seek error: …",
// "limit reached: …", "decoder needs to be reset", or the system's own
// description of an input/output failure.

#include <string>

namespace tovexa::audio {

std::string describe_av_error(int error);

}  // namespace tovexa::audio
