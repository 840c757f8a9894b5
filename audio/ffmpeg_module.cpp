#include "audio/ffmpeg_module.h"

#include "common/own_module.h"

namespace tovexa::audio {

// Finds the module's entry symbol in the program's own module directories and calls it once,
// keeping either the table or the error for every later call.
Result<const FfmpegModule*> ffmpeg_module() {
    // A function-local static is initialised exactly once even when several threads arrive
    // together.
    static const Result<const FfmpegModule*> loaded = []() -> Result<const FfmpegModule*> {
        Result<void*> entry =
            module_entry(own_module_directories(), TOVEXA_FFMPEG_MODULE, FFMPEG_MODULE_ENTRY);
        if (!entry)
            return std::move(entry).take_error();
        using Entry = const FfmpegModule* (*)();
        return reinterpret_cast<Entry>(*entry)();
    }();
    return loaded;
}

}  // namespace tovexa::audio
