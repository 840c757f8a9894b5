// The system's default audio output through Qt Multimedia, in a module of
// its own: Qt Multimedia brings its own libraries, and the window shows
// before any of them is loaded.

#include "app/controller/sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QMediaDevices>
#include <QPointer>

#include "audio/board_format.h"

namespace tovexa::app {
namespace {

inline constexpr const char* TEXT_OUTPUT_FAILED = "la sortie audio n'a pas pu démarrer";

QAudioFormat board_format() {
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(audio::BOARD_SAMPLE_RATE));
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The sink pulls from a buffer of its own on the UI thread's event loop, so
// that playing costs the UI thread no wait.
class QtSoundOutput final : public SoundOutput {
public:
    ~QtSoundOutput() override {
        if (sink_)
            sink_->stop();
        delete sink_;
    }

    bool available() const override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        return !device.isNull() && device.isFormatSupported(board_format());
    }

    Status play(std::span<const std::int16_t> samples, std::function<void()> ended) override {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return fail(TEXT_OUTPUT_FAILED);
        sink_ = new QAudioSink(device, board_format());
        // Int16 samples in the machine's own byte order, as the format asks.
        auto* buffer = new QBuffer(sink_);
        buffer->setData(reinterpret_cast<const char*>(samples.data()),
                        static_cast<qsizetype>(samples.size_bytes()));
        buffer->open(QIODevice::ReadOnly);
        sink_->start(buffer);
        if (sink_->error() != QAudio::NoError) {
            stop();
            return fail(TEXT_OUTPUT_FAILED);
        }
        // Watched once started, so that a start that fails says so only
        // through the result.
        ended_ = std::move(ended);
        QObject::connect(sink_, &QAudioSink::stateChanged, sink_, [this](QAudio::State state) {
            // Idle: the buffer is played out. Stopped with an error: the
            // device went away.
            if (state == QAudio::IdleState ||
                (state == QAudio::StoppedState && sink_->error() != QAudio::NoError)) {
                finish();
            }
        });
        return {};
    }

    void stop() override {
        ended_ = nullptr;
        if (!sink_)
            return;
        QAudioSink* sink = sink_;
        sink_ = nullptr;
        sink->disconnect();
        sink->stop();
        // stop() may be reached from the sink's own signal.
        sink->deleteLater();
    }

private:
    void finish() {
        std::function<void()> ended = std::move(ended_);
        stop();
        if (ended)
            ended();
    }

    QPointer<QAudioSink> sink_;
    std::function<void()> ended_;
};

}  // namespace

}  // namespace tovexa::app

extern "C" __attribute__((visibility("default"))) tovexa::app::SoundOutput*
tovexa_sound_output_v1() {
    return new tovexa::app::QtSoundOutput();
}
