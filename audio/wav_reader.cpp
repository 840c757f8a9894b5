#include "audio/wav_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "audio/sample_conversion.h"

namespace tovexa::audio {

namespace {

constexpr std::uint16_t FORMAT_PCM = 0x0001;
constexpr std::uint16_t FORMAT_IEEE_FLOAT = 0x0003;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE share all but their first
// two bytes, which repeat the plain format tag.
constexpr std::array<std::uint8_t, 14> GUID_TAIL = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::uint32_t FMT_SIZE_PLAIN = 16;
constexpr std::uint32_t FMT_SIZE_EX = 18;
constexpr std::uint32_t FMT_SIZE_EXTENSIBLE = 40;
constexpr std::uint16_t EXTENSIBLE_CB_SIZE = 22;

// Samples are read and handed on this many bytes at a time, at most.
constexpr std::size_t READ_BYTES = 64 * 1024;

// The reader's texts name the file as the user knows it, a WAV, whatever
// its header says.
Error short_read() {
    return fail(
        "WAV illisible : le fichier s'arrête avant la fin de son en-tête ou de ses données");
}
Error ill_formed(const char* reason) {
    return fail(std::string("WAV illisible : ") + reason);
}
Error too_wide() {
    return fail("WAV non pris en charge : échantillons de plus de 16 bits");
}
Error unsupported() {
    return fail("WAV non pris en charge : codage des échantillons inconnu");
}
Error float_samples() {
    return fail("WAV non pris en charge : échantillons à virgule flottante");
}

Error read_failure(const std::string& description) {
    return fail("lecture audio : " + description);
}

// Reads the source in pieces, checking each piece against what the source
// holds before reading it.
class SourceCursor {
public:
    explicit SourceCursor(ByteSource& source) : source_(source) {}

    std::uint64_t remaining() const {
        return source_.size() > source_.position() ? source_.size() - source_.position() : 0;
    }

    // Exactly `count` bytes into `into`, or the short read.
    Status take(std::uint8_t* into, std::size_t count) {
        if (count > remaining()) {
            return short_read();
        }
        while (count > 0) {
            auto got = source_.read(into, count);
            if (!got) {
                source_failed_ = true;
                return read_failure(got.error());
            }
            if (*got == 0) {  // the file shrank since it was opened
                return short_read();
            }
            into += *got;
            count -= *got;
        }
        return {};
    }

    Status skip(std::uint64_t count) {
        if (count > remaining()) {
            return short_read();
        }
        source_.seek(source_.position() + count);
        return {};
    }

    // Whether a read failed in the system, not for what the bytes say.
    bool source_failed() const { return source_failed_; }

private:
    ByteSource& source_;
    bool source_failed_ = false;
};

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool tag_is(std::span<const std::uint8_t> b, const char* tag) {
    return std::memcmp(b.data(), tag, 4) == 0;
}

// What a writer that cannot seek back leaves in a size field.
bool is_unknown_size(std::uint32_t size) {
    return size == 0 || size == 0xFFFFFFFF;
}

struct WavFormat {
    unsigned channels;
    unsigned sample_rate;
    unsigned bytes_per_sample;
    unsigned block_align;
};

// The integer-PCM and float rules shared by the plain and extensible forms;
// `bits` is the container width.
Result<WavFormat> check_sample_kind(bool is_float, unsigned bits, WavFormat format) {
    if (is_float) {
        if (bits != 32) {
            return ill_formed("échantillons à virgule flottante qui ne font pas 32 bits");
        }
        return float_samples();
    }
    if (bits == 24 || bits == 32) {
        return too_wide();
    }
    if (bits != 8 && bits != 16) {
        return ill_formed("échantillons entiers ni de 8 ni de 16 bits");
    }
    return format;
}

// `chunk` holds the first bytes of a chunk of `size` bytes, as many as the
// largest form has.
Result<WavFormat> parse_fmt(std::span<const std::uint8_t> chunk, std::size_t size) {
    if (size < FMT_SIZE_PLAIN) {
        return ill_formed("bloc de format trop court");
    }
    const std::uint16_t tag = u16_at(chunk, 0);
    const unsigned channels = u16_at(chunk, 2);
    const unsigned sample_rate = u32_at(chunk, 4);
    const unsigned block_align = u16_at(chunk, 12);
    const unsigned bits = u16_at(chunk, 14);

    if (tag != FORMAT_PCM && tag != FORMAT_IEEE_FLOAT && tag != FORMAT_EXTENSIBLE) {
        return unsupported();
    }
    if (channels == 0) {
        return ill_formed("aucune voie");
    }
    if (sample_rate == 0) {
        return ill_formed("fréquence d'échantillonnage nulle");
    }
    if (bits == 0) {
        return ill_formed("0 bit par échantillon");
    }
    if (bits % 8 != 0) {
        return ill_formed("bits par échantillon non multiples de 8");
    }
    if (size != FMT_SIZE_PLAIN && size != FMT_SIZE_EX && size != FMT_SIZE_EXTENSIBLE) {
        return ill_formed("taille inattendue du bloc de format");
    }
    const std::optional<std::uint16_t> cb_size =
        size > FMT_SIZE_PLAIN ? std::optional(u16_at(chunk, 16)) : std::nullopt;

    bool is_float = tag == FORMAT_IEEE_FLOAT;
    if (tag == FORMAT_EXTENSIBLE) {
        if (size != FMT_SIZE_EXTENSIBLE || cb_size != EXTENSIBLE_CB_SIZE) {
            return ill_formed("taille inattendue de l'extension WAVEFORMATEXTENSIBLE");
        }
        const unsigned valid_bits = u16_at(chunk, 18);
        if (valid_bits > bits) {
            return ill_formed("plus de bits utiles que la taille de l'échantillon");
        }
        const auto guid = chunk.subspan(24, 16);
        const std::uint16_t sub_format = u16_at(guid, 0);
        if (!std::equal(GUID_TAIL.begin(), GUID_TAIL.end(), guid.begin() + 2) ||
            (sub_format != FORMAT_PCM && sub_format != FORMAT_IEEE_FLOAT)) {
            return unsupported();
        }
        is_float = sub_format == FORMAT_IEEE_FLOAT;
    } else if (size != FMT_SIZE_PLAIN && (size != FMT_SIZE_EX || cb_size != 0)) {
        return ill_formed("taille inattendue de l'extension WAVEFORMATEX");
    }
    if (block_align != channels * (bits / 8)) {
        return ill_formed("bloc de format incohérent");
    }
    return check_sample_kind(is_float, bits,
                             WavFormat{channels, sample_rate, bits / 8, block_align});
}

void read_samples(std::span<const std::uint8_t> data, unsigned width,
                  std::vector<std::int16_t>& samples) {
    samples.resize(data.size() / width);
    if (width == 1) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // As loud as the general decoder makes the same bytes.
            samples[i] = s16_from_u8(data[i]);
        }
    } else {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(u16_at(data, 2 * i));
        }
    }
}

// The data chunk, a whole number of frames at a time.
Status read_data(SourceCursor& cursor, std::uint32_t length, const WavFormat& format,
                 DecodedSink& sink) {
    sink.expect(length / format.block_align, format.channels, format.sample_rate);
    const std::size_t piece =
        std::max<std::size_t>(1, READ_BYTES / format.block_align) * format.block_align;
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(piece, length));
    std::vector<std::int16_t> samples;
    for (std::size_t left = length; left > 0;) {
        const std::size_t count = std::min(piece, left);
        if (Status read = cursor.take(bytes.data(), count); !read) {
            return read;
        }
        read_samples({bytes.data(), count}, format.bytes_per_sample, samples);
        if (Status taken = sink.take(samples, format.channels, format.sample_rate); !taken) {
            return taken;
        }
        left -= count;
    }
    return {};
}

struct DataChunk {
    WavFormat format;
    std::uint32_t length;
};

// Everything up to the samples: the header, the chunks before the data and
// the data chunk's own header.
Result<DataChunk> find_data(SourceCursor& cursor) {
    std::array<std::uint8_t, 12> riff{};
    if (Status read = cursor.take(riff.data(), 4); !read) {
        return std::move(read).take_error();
    }
    if (!tag_is(riff, "RIFF")) {
        return ill_formed("pas d'en-tête RIFF");
    }
    // The RIFF size, which the chunks make redundant, then the form type.
    if (Status read = cursor.take(riff.data() + 4, 8); !read) {
        return std::move(read).take_error();
    }
    const bool riff_size_unknown = is_unknown_size(u32_at(riff, 4));
    if (!tag_is(std::span(riff).subspan(8), "WAVE")) {
        return ill_formed("pas de marque WAVE");
    }

    std::optional<WavFormat> format;
    while (true) {
        std::array<std::uint8_t, 8> header{};
        if (Status read = cursor.take(header.data(), header.size()); !read) {
            return std::move(read).take_error();
        }
        std::uint32_t length = u32_at(header, 4);
        if (tag_is(header, "data")) {
            if (!format) {
                return ill_formed("données avant le bloc de format");
            }
            // Written to a pipe, the file could not go back to fill in its
            // sizes: its sound runs to the end, whole frames only.
            if (is_unknown_size(length) || (riff_size_unknown && length > cursor.remaining())) {
                const std::uint64_t whole =
                    cursor.remaining() - cursor.remaining() % format->block_align;
                length = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(whole, UINT32_MAX - UINT32_MAX % format->block_align));
            }
            if (length % format->block_align != 0) {
                return ill_formed(
                    "longueur des données qui n'est pas un nombre entier d'échantillons");
            }
            if (length > cursor.remaining()) {
                return short_read();
            }
            return DataChunk{*format, length};
        }
        if (length > cursor.remaining()) {
            return short_read();
        }
        if (tag_is(header, "fmt ")) {
            std::array<std::uint8_t, FMT_SIZE_EXTENSIBLE> body{};
            const std::size_t kept = std::min<std::size_t>(length, body.size());
            if (Status read = cursor.take(body.data(), kept); !read) {
                return std::move(read).take_error();
            }
            auto parsed = parse_fmt({body.data(), kept}, length);
            if (!parsed) {
                return std::move(parsed).take_error();
            }
            format = *parsed;
            (void)cursor.skip(length - kept);
        } else {
            (void)cursor.skip(length);
        }
        // Chunks of odd length are followed by one pad byte.
        (void)cursor.skip(std::min<std::uint64_t>(length % 2, cursor.remaining()));
    }
}

}  // namespace

WavReading read_wav(ByteSource& source, DecodedSink& sink) {
    SourceCursor cursor(source);
    auto data = find_data(cursor);
    if (!data) {
        const bool refused = !cursor.source_failed();
        return {std::move(data).take_error(), refused};
    }
    return {read_data(cursor, data->length, data->format, sink), false};
}

Result<DecodedAudio> read_wav(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    CollectedAudio collected({});
    if (WavReading read = read_wav(source, collected); !read.status) {
        return std::move(read.status).take_error();
    }
    return std::move(collected).take_audio();
}

}  // namespace tovexa::audio
