#pragma once
// The system's default audio output, through Qt Multimedia.

#include <memory>

#include "app/controller/sound_output.h"

namespace tovexa::app {

std::unique_ptr<SoundOutput> default_sound_output();

}  // namespace tovexa::app
