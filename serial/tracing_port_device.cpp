/*
 * TracingPortDevice passes every call on to the wrapped device and writes trace lines around it,
 * building each line in the reused line_. Received bytes gather in received_, and flush_received
 * writes them when a text line ends, TRACE_RECEIVED_GROUP bytes have come, TRACE_RECEIVED_GAP of
 * silence passes, a read returns nothing or fails, or on a write, a modem-line change or
 * destruction. Writes that the bulk callback names form runs: the first TRACE_BULK_SHOWN are
 * written at once, and each later one is held in bulk_last_ until the next one pushes it into a
 * count that flush_bulk writes as a summary line before the held write. traced_connector swaps a
 * Connector's open_device so that every opened port is wrapped and a failed opening is traced.
 */
#include "serial/tracing_port_device.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace tovexa::serial {
namespace {

constexpr char HEX[] = "0123456789abcdef";

// A port name is whatever --port was given: a line feed in it must not
// break the trace's one line per event.
void append_port(std::string& line, const std::string& port) {
    for (const char c : port) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and DEL become \xHH, so a line feed becomes "\x0a"; bytes from 0x80 up
        // pass as they are.
        if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += HEX[byte >> 4];
            line += HEX[byte & 0x0F];
        } else {
            line += c;
        }
    }
}

// "   723.412 /dev/ttyUSB0 ": milliseconds with their microseconds, aligned
// for the first 10 000 s.
void append_prefix(std::string& line, Duration since_open, const std::string& port) {
    // A negative duration is clamped to 0.
    const auto micros = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(since_open).count());
    char time[32];
    // The milliseconds are padded to 7 columns: 723412 µs gives "    723.412 ", aligned until 9
    // 999 999 ms.
    std::snprintf(time, sizeof time, "%7" PRId64 ".%03" PRId64 " ", micros / 1000, micros % 1000);
    line += time;
    append_port(line, port);
    line += ' ';
}

std::string milliseconds(Duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

bool is_text(std::uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n' || byte == '\t';
}

// " 4a 0d 0a", then " \"J\\r\\n\"" when every byte is text.
void append_bytes(std::string& line, std::span<const std::uint8_t> bytes, bool text) {
    line += std::to_string(bytes.size());
    line += bytes.size() == 1 ? " octet :" : " octets :";
    // A page of sound is 255 bytes: one resize, not three appends a byte.
    const std::size_t start = line.size();
    // Each byte takes three characters, written through a pointer into the resized string.
    line.resize(start + 3 * bytes.size());
    char* out = line.data() + start;
    for (std::uint8_t byte : bytes) {
        *out++ = ' ';
        *out++ = HEX[byte >> 4];
        *out++ = HEX[byte & 0x0F];
    }
    // The quoted form is added only when every byte is text and there is at least one byte.
    if (!text || bytes.empty())
        return;
    line += " \"";
    for (std::uint8_t byte : bytes) {
        switch (byte) {
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\t':
                line += "\\t";
                break;
            // The quote and the backslash are escaped so the text stays unambiguous inside its
            // quotes.
            case '"':
                line += "\\\"";
                break;
            case '\\':
                line += "\\\\";
                break;
            default:
                line += static_cast<char>(byte);
        }
    }
    line += '"';
}

const char* line_name(ModemLine line) {
    return line == ModemLine::Dtr ? "DTR" : "RTS";
}

// "6.000": milliseconds since the opening, as the lines' prefix gives them.
std::string time_text(Duration since_open) {
    const auto micros = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(since_open).count());
    char time[32];
    // Unpadded, unlike the prefix: 6000 µs gives "6.000".
    std::snprintf(time, sizeof time, "%" PRId64 ".%03" PRId64, micros / 1000, micros % 1000);
    return time;
}

std::string opening_text(std::uint32_t baud) {
    return "ouverture à " + std::to_string(baud) + " bauds";
}

}  // namespace

TracingPortDevice::TracingPortDevice(std::unique_ptr<PortDevice> device, std::string port,
                                     std::uint32_t baud, std::shared_ptr<WireTrace> trace,
                                     Clock& clock, TimePoint opened, BulkWrites bulk)
    : device_(std::move(device)),
      port_(std::move(port)),
      trace_(std::move(trace)),
      clock_(&clock),
      opened_(opened),
      bulk_(std::move(bulk)) {
    // Timed from `opened`, the start of the opening attempt, so this line shows how long the
    // opening took.
    event(clock_->now(), opening_text(baud));
}

TracingPortDevice::~TracingPortDevice() {
    // Pending received bytes and any bulk summary are written before the device is closed, so
    // "fermeture" is the final line.
    flush_received();
    flush_bulk();
    device_.reset();
    event(clock_->now(), "fermeture");
}

void TracingPortDevice::begin_line(TimePoint at) {
    line_.clear();
    append_prefix(line_, at - opened_, port_);
}

void TracingPortDevice::event(TimePoint at, std::string_view text) {
    begin_line(at);
    line_ += text;
    trace_->write_line(line_);
}

void TracingPortDevice::flush_received() {
    if (received_.empty())
        return;
    begin_line(received_at_);
    line_ += "reçu ";
    append_bytes(line_, received_, received_is_text_);
    trace_->write_line(line_);
    received_.clear();
    received_is_text_ = true;
}

void TracingPortDevice::flush_bulk() {
    // Nothing to do outside a run.
    if (bulk_run_ == 0)
        return;
    if (hidden_ > 0) {
        begin_line(hidden_from_);
        line_ += "… " + std::to_string(hidden_) + " " + bulk_name_ + " non détaillées (" +
                 std::to_string(hidden_bytes_) + " octets, jusqu'à " +
                 time_text(hidden_to_ - opened_) + ")";
        trace_->write_line(line_);
    }
    // bulk_last_ is empty when the run had no more writes than TRACE_BULK_SHOWN, since those were
    // written at once.
    if (!bulk_last_.empty())
        trace_->write_line(bulk_last_);
    bulk_run_ = 0;
    bulk_last_.clear();
    hidden_ = 0;
    hidden_bytes_ = 0;
}

void TracingPortDevice::sent_line(TimePoint at, std::span<const std::uint8_t> sent) {
    begin_line(at);
    line_ += "envoyé ";
    append_bytes(line_, sent, std::all_of(sent.begin(), sent.end(), is_text));
}

Result<std::size_t> TracingPortDevice::read_or_flush(std::span<std::uint8_t> buffer,
                                                     Duration timeout) {
    // The wait is split only when bytes are waiting and it exceeds the gap: a 30 s wait becomes 20
    // ms, a flush if nothing came, then 29.98 s.
    if (received_.empty() || timeout <= TRACE_RECEIVED_GAP)
        return device_->read_some(buffer, timeout);
    // The whole wait stays as asked: the gap, then the rest of it.
    auto count = device_->read_some(buffer, TRACE_RECEIVED_GAP);
    // Data or an error returns at once, and the gathered bytes keep waiting.
    if (!count || *count > 0)
        return count;
    flush_received();
    return device_->read_some(buffer, timeout - TRACE_RECEIVED_GAP);
}

Result<std::size_t> TracingPortDevice::read_some(std::span<std::uint8_t> buffer, Duration timeout) {
    // A read ends any bulk run, so its summary comes before what is received.
    flush_bulk();
    auto count = read_or_flush(buffer, timeout);
    const TimePoint now = clock_->now();
    if (!count || *count == 0) {
        // Gathered bytes go out first, so they come before the line for silence or error.
        flush_received();
        event(now, count ? "rien reçu en " + milliseconds(timeout)
                         : "erreur de lecture : " + count.error());
        return count;
    }
    for (std::uint8_t byte : buffer.first(*count)) {
        if (received_.empty())
            received_at_ = now;
        received_.push_back(byte);
        received_is_text_ = received_is_text_ && is_text(byte);
        // A bootloader's reply is read a byte at a time: one line of the
        // trace for each of its lines.
        if ((byte == '\n' && received_is_text_) || received_.size() >= TRACE_RECEIVED_GROUP)
            flush_received();
    }
    return count;
}

Result<std::size_t> TracingPortDevice::write_some(std::span<const std::uint8_t> bytes,
                                                  Duration timeout) {
    // Bytes received before a write are written out before it.
    flush_received();
    const TimePoint started = clock_->now();
    auto taken = device_->write_some(bytes, timeout);
    if (!taken) {
        flush_bulk();
        event(clock_->now(),
              "erreur d'écriture (délai " + milliseconds(timeout) + ") : " + taken.error());
        return taken;
    }
    const auto sent = bytes.first(*taken);
    const char* bulk = bulk_ ? bulk_(sent) : nullptr;
    // The names are compared as pointers, so only the same pointer, the same literal for example,
    // continues a run; any other name or a non-bulk write ends it.
    if (bulk == nullptr || bulk != bulk_name_)
        flush_bulk();
    // With TRACE_BULK_SHOWN at 2, a run's first two writes are written at once; a non-bulk write
    // leaves bulk_run_ at 0.
    if (bulk == nullptr || bulk_run_ < TRACE_BULK_SHOWN) {
        bulk_name_ = bulk;
        bulk_run_ += bulk != nullptr;
        sent_line(started, sent);
        trace_->write_line(line_);
        return taken;
    }
    // Within a run: the write held back joins the summary, this one is
    // held back in its place.
    if (!bulk_last_.empty()) {
        // For a run of 5 writes: 3 is held; 4 pushes 3 into the summary (hidden_ 1, both times at
        // 3) and is held; 5 does the same with 4. The run then shows 1, 2, "… 2" and 5.
        if (hidden_ == 0)
            hidden_from_ = bulk_last_at_;
        hidden_to_ = bulk_last_at_;
        ++hidden_;
        hidden_bytes_ += bulk_last_size_;
    }
    ++bulk_run_;
    sent_line(started, sent);
    // The new line is held, and line_ takes the old buffer, which begin_line clears before reusing
    // it.
    bulk_last_.swap(line_);
    bulk_last_at_ = started;
    bulk_last_size_ = sent.size();
    return taken;
}

Status TracingPortDevice::set_modem_line(ModemLine line, bool asserted) {
    flush_received();
    flush_bulk();
    // The time is taken before the call, so the line shows when the change was asked for.
    const TimePoint at = clock_->now();
    auto status = device_->set_modem_line(line, asserted);
    std::string text = std::string(line_name(line)) + (asserted ? " activé" : " relâché");
    if (!status)
        text += " : échec : " + status.error();
    event(at, text);
    return status;
}

Connector traced_connector(const Connector& connector, std::shared_ptr<WireTrace> trace,
                           BulkWrites bulk) {
    // The copy keeps the clock and any other members; only open_device is replaced.
    Connector traced = connector;
    traced.open_device = [open = connector.open_device, clock = connector.clock,
                          trace = std::move(trace), bulk = std::move(bulk)](
                             const std::string& port,
                             std::uint32_t baud) -> Result<std::unique_ptr<PortDevice>> {
        const TimePoint opened = clock->now();
        auto device = open(port, baud);
        if (!device) {
            std::string line;
            // With no device there is no wrapper, so the line is built here, timed from the start
            // of the attempt.
            append_prefix(line, clock->now() - opened, port);
            trace->write_line(line + opening_text(baud) + " échouée : " + device.error());
            return std::move(device).take_error();
        }
        return std::unique_ptr<PortDevice>(std::make_unique<TracingPortDevice>(
            std::move(*device), port, baud, trace, *clock, opened, bulk));
    };
    return traced;
}

}  // namespace tovexa::serial
