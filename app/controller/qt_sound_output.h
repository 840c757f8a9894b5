#pragma once
// The system's default audio output, through Qt Multimedia, loaded from the
// program's sound output module (common/own_module.h) when first asked for.

#include <memory>

#include "app/controller/sound_output.h"

namespace tovexa::app {

// An output that says it is missing, and why when asked to play, if the
// module cannot be loaded.
std::unique_ptr<SoundOutput> default_sound_output();

}  // namespace tovexa::app
