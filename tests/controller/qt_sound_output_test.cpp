// The system's audio output as the controller meets it where the machine has
// none, as on a build machine: said to be missing, and refusing to play,
// rather than failing anything else.

#include <QAudioDevice>
#include <QMediaDevices>

#include "app/controller/qt_sound_output.h"
#include "controller_fixture.h"

namespace tovexa::app::testing {
namespace {

TEST(QtSoundOutput, WithoutADeviceItIsMissingAndRefusesToPlay) {
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this machine has an audio output";
    const auto output = default_sound_output();
    EXPECT_FALSE(output->available());
    bool ended = false;
    const std::vector<std::int16_t> samples(170, 1000);
    const Status played = output->play(samples, [&ended] { ended = true; });
    ASSERT_FALSE(played);
    EXPECT_EQ(played.error(), "la sortie audio n'a pas pu démarrer");
    output->stop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "nothing played, nothing ends";
}

}  // namespace
}  // namespace tovexa::app::testing
