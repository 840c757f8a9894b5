/*
 * Looks up the sound output module's entry in the program's own module directories and calls it to
 * make the output. When the lookup fails, it gives an output that reports itself unavailable and
 * fails each play with the lookup's reason.
 */
#include "app/controller/qt_sound_output.h"

#include <string>
#include <utility>

#include "common/own_module.h"

namespace tovexa::app {
namespace {

// Must match the extern "C" name that the module exports.
constexpr const char* SOUND_OUTPUT_ENTRY = "tovexa_sound_output_v1";

class MissingOutput final : public SoundOutput {
public:
    explicit MissingOutput(std::string why) : why_(std::move(why)) {}
    bool available() const override { return false; }
    Status play(std::span<const std::int16_t>, std::function<void()>) override {
        return fail("la sortie audio n'a pas pu démarrer : " + why_);
    }
    void stop() override {}

private:
    std::string why_;
};

}  // namespace

std::unique_ptr<SoundOutput> default_sound_output() {
    Result<void*> entry =
        module_entry(own_module_directories(), TOVEXA_SOUND_OUTPUT_MODULE, SOUND_OUTPUT_ENTRY);
    if (!entry)
        return std::make_unique<MissingOutput>(entry.error());
    using Entry = SoundOutput* (*)();
    return std::unique_ptr<SoundOutput>(reinterpret_cast<Entry>(*entry)());
}

}  // namespace tovexa::app
