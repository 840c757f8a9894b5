/*
 * Parses the arguments that follow a verb into HeadlessOptions. parse_headless_options registers
 * the verb's options from its table entry on a QCommandLineParser and feeds it the arguments
 * decoded as Latin-1. On a parse failure, reason_for rebuilds a French reason from what the parser
 * and the raw arguments show. The values and their combinations are then checked in a fixed order,
 * the first problem returning a usage_error that holds "Erreur :", the reason and the verb's
 * usage. Later checks can therefore rely on earlier ones, such as --start and --end already
 * bounded before they are compared.
 */
#include "app/cli/headless_options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/sound_selection.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

// Arguments are bytes, not always UTF-8 (a file name may be anything the
// system allows). Latin-1 maps every byte to one character and back, so the
// values handed on are exactly the bytes given.
QString from_bytes(const char* argument) {
    return QString::fromLatin1(argument);
}
std::string to_bytes(const QString& text) {
    // toLatin1 undoes fromLatin1 exactly, so every value handed on has the bytes the user gave.
    return text.toLatin1().toStdString();
}

const OptionEntry* option_named(const VerbEntry& entry, const QString& name) {
    for (const OptionEntry& option : entry.options) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

bool is_any_verbs_option(const QString& name) {
    for (const VerbEntry& entry : verb_table()) {
        if (option_named(entry, name))
            return true;
    }
    // "h" and "help" are accepted by every verb, so they are never taken for a misplaced file
    // name.
    return name == QLatin1String("h") || name == QLatin1String("help");
}

// The option as it was typed, dashes and all (without its "=value"): the
// parser hands back only its name.
std::string typed_option(const QString& name, std::span<const char* const> arguments) {
    for (const std::string_view argument : arguments) {
        // Words after "--" are operands, not options.
        if (argument == "--")
            break;
        // This strips an "=value" and finds where the dashes end: "--trace=x" gives the word
        // "--trace" with name_at 2. A word with no dashes (name_at 0) or made only of dashes
        // (npos) is not an option.
        const std::string_view word = argument.substr(0, argument.find('='));
        const std::size_t name_at = word.find_first_not_of('-');
        if (name_at != 0 && name_at != std::string_view::npos &&
            from_bytes(std::string(word.substr(name_at)).c_str()) == name)
            return std::string(word);
    }
    // When no typed form matches, the flag is rebuilt: one dash for a one-letter name, two dashes
    // otherwise.
    return std::string(name.size() == 1 ? "-" : "--") + to_bytes(name);
}

// QCommandLineParser words its errors in English; say the same in French
// from what it found.
std::string reason_for(const VerbEntry& entry, const QCommandLineParser& parser,
                       std::span<const char* const> arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Only the first unknown option is reported.
        const QString name = unknown.first();
        // Shown escaped, as every name the user did not see typed may be.
        const std::string typed = with_controls_escaped(typed_option(name, arguments));
        std::string reason = "option inconnue : " + typed;
        // Likely a file whose name starts with a dash.
        if (*entry.operands && !is_any_verbs_option(name)) {
            reason +=
                " ; un fichier dont le nom commence par un tiret se donne en dernier, après les "
                "options et -- : tovexa " +
                std::string(entry.name) + " … -- " + typed;
        }
        return reason;
    }
    if (!arguments.empty()) {
        // A known option as the last argument can only have failed for lack of a value: "write
        // --port" gives "valeur manquante après --port".
        const std::string_view last = arguments.back();
        const std::size_t name_at = last.find_first_not_of('-');
        if (name_at != 0 && name_at != std::string_view::npos) {
            // last.data() + name_at is read as a C string, which every element of arguments is.
            if (const OptionEntry* option = option_named(entry, from_bytes(last.data() + name_at)))
                return "valeur manquante après " + option_flag(*option);
        }
    }
    // The parser's last complaint: "--json=1", a value for an option that
    // takes none.
    for (const std::string_view argument : arguments) {
        if (argument == "--")
            break;
        const std::size_t equals = argument.find('=');
        const std::size_t name_at = argument.find_first_not_of('-');
        // Only the "-name=value" and "--name=value" forms are considered. Three or more dashes, a
        // leading "=", or a word without dashes are skipped.
        if (equals == std::string_view::npos || name_at == 0 || name_at > 2 || name_at > equals)
            continue;
        const std::string name(argument.substr(name_at, equals - name_at));
        if (const OptionEntry* option = option_named(entry, from_bytes(name.c_str()));
            option && !option->value_name)
            return option_flag(*option) + " ne prend pas de valeur";
    }
    // Generic fallback when none of the patterns above explains the failure.
    return "arguments invalides";
}

// Plain decimal digits with at most one point: no sign, exponent, "inf" or
// "nan", which from_chars would take.
std::optional<double> decimal(std::string_view text) {
    // Rejects empty text, any character other than digits and '.', two points, and a lone point.
    // "12." and ".5" pass and read as 12 and 0.5.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A partial parse also fails, so no trailing text is silently dropped.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "12.5", "mm:ss.s" ("1:02.5") or "h:mm:ss.s" ("1:50:00"), as owners read
// times off a player, of any length: whether the sound is that long is for
// later.
std::optional<double> seconds_value(std::string_view text) {
    constexpr std::size_t MOST_FIELDS = 3;
    double total = 0.0;
    for (std::size_t field = 0;; ++field) {
        const std::size_t colon = text.find(':');
        const bool last = colon == std::string_view::npos;
        // Without a colon, substr(0, npos) takes the whole remaining text. More than three fields
        // fail. A fractional value before the last field fails, as does any field after the first
        // that is 60 or more: "1:60" and "1.5:00" fail, while "90:00" is 5400.
        const auto value = decimal(text.substr(0, colon));
        // Hours and minutes are whole; minutes after hours, like seconds
        // after minutes, are below 60.
        if (!value || field >= MOST_FIELDS || (!last && *value != std::floor(*value)) ||
            (field > 0 && *value >= 60.0))
            return std::nullopt;
        // Each field multiplies the total so far by 60: "1:02.5" gives 1, then 62.5; "1:50:00"
        // gives 1, 110, then 6600.
        total = total * 60.0 + *value;
        if (last)
            return total;
        text = text.substr(colon + 1);
    }
}

}  // namespace

Error usage_error(Verb verb, const std::string& reason) {
    // The reason is framed by the verb's name and followed by its usage. run_verb prints the whole
    // text as it stands.
    return fail("Erreur : tovexa " + std::string(entry_of(verb).name) + " : " + reason + "\n" +
                usage_of(verb));
}

Result<HeadlessOptions> parse_headless_options(Verb verb, std::span<const char* const> arguments) {
    const VerbEntry& entry = entry_of(verb);
    QCommandLineParser parser;
    // ParseAsLongOptions reads "-port" as "--port" instead of the letters -p -o -r -t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{"h", "help"}));
    for (const OptionEntry& option : entry.options) {
        parser.addOption(option.value_name ? QCommandLineOption(option.name, {}, option.value_name)
                                           : QCommandLineOption(option.name));
    }

    // The parser takes its first word as the program name, so a placeholder goes before the
    // arguments.
    QStringList words{QStringLiteral("tovexa")};
    for (const char* argument : arguments)
        words << from_bytes(argument);
    // Any failure here, whatever its cause, goes through reason_for for a French reason.
    if (!parser.parse(words))
        return usage_error(verb, reason_for(entry, parser, arguments));

    HeadlessOptions options;
    // With help set, every other option and operand check is skipped.
    if (parser.isSet("help")) {
        options.help = true;
        return options;
    }
    for (const OptionEntry& option : entry.options) {
        // The parser keeps every occurrence of an option, so a single-valued option given twice is
        // refused instead of one of its values being used.
        if (option.value_name && !option.repeatable && parser.values(option.name).size() > 1)
            return usage_error(verb, option_flag(option) + " donné plusieurs fois");
    }
    // Asking about an option the verb lacks makes QCommandLineParser complain.
    const auto given = [&](const char* name) {
        // given is false for options the verb does not define, so the shared checks below work for
        // every verb.
        return option_named(entry, QLatin1String(name)) != nullptr && parser.isSet(name);
    };
    // Ports keep the order in which each first appears: "--port a --port b --port a" gives {a, b}.
    for (const QString& value : given("port") ? parser.values("port") : QStringList{}) {
        const std::string port = to_bytes(value);
        if (port.empty())
            return usage_error(verb, "--port attend un nom de port");
        // The same port twice is one board.
        if (std::find(options.ports.begin(), options.ports.end(), port) == options.ports.end())
            options.ports.push_back(port);
    }
    options.all = given("all");
    // The ports list here is already free of duplicates and empty names.
    if (options.all && !options.ports.empty())
        return usage_error(verb, "--all et --port ne vont pas ensemble");
    if (given("image")) {
        options.image = to_bytes(parser.value("image"));
        if (options.image->empty())
            return usage_error(verb, "--image attend un fichier");
    }
    if (given("trace")) {
        options.trace = to_bytes(parser.value("trace"));
        if (options.trace->empty())
            return usage_error(verb, "--trace attend un nom de fichier");
    }
    // The three text options share one loop, and each must be non-empty.
    const std::pair<const char*, std::optional<std::string>*> names[] = {
        {"serial", &options.serial}, {"from", &options.from}, {"from-file", &options.from_file}};
    for (const auto& [name, value] : names) {
        if (!given(name))
            continue;
        *value = to_bytes(parser.value(name));
        if ((*value)->empty())
            return usage_error(
                verb, "--" + std::string(name) +
                          (std::string_view(name) == "from-file" ? " attend un nom de fichier"
                                                                 : " attend un numéro de série"));
    }
    if (options.from && options.from_file)
        return usage_error(verb, "--from et --from-file ne vont pas ensemble");
    // Several boards, whether through --all or through more than one distinct --port, are refused
    // with --from-file.
    if (options.from_file && (options.all || options.ports.size() > 1))
        return usage_error(verb, "--from-file écrit sur un seul bruiteur : sans --all, un --port");
    // The journal alone answers for a serial number: no board is read.
    if (options.serial && (options.all || !options.ports.empty()))
        return usage_error(verb, std::string("--serial lit le carnet seul : sans ") +
                                     (options.all ? "--all" : "--port"));
    // Plain flags are presence tests and are false for verbs that lack them.
    options.json = given("json");
    options.yes = given("yes");
    options.normalize = given("normalize");
    options.trim_silence = given("trim-silence");
    // The fades default to 0 when absent, while --start and --end stay unset.
    std::optional<double> fade_in;
    std::optional<double> fade_out;
    const std::pair<const char*, std::optional<double>*> times[] = {{"start", &options.start},
                                                                    {"end", &options.end},
                                                                    {"fade-in", &fade_in},
                                                                    {"fade-out", &fade_out}};
    for (const auto& [name, value] : times) {
        if (!given(name))
            continue;
        const std::string text = to_bytes(parser.value(name));
        *value = seconds_value(text);
        if (!*value)
            return usage_error(
                verb,
                "--" + std::string(name) +
                    " attend des secondes (12.5), mm:ss.s (1:02.5) ou h:mm:ss (1:50:00), pas « " +
                    with_controls_escaped(text) + " »");
        // Past this no sound can be decoded, and the time could not be
        // counted in samples as typed.
        if (**value > audio::MOST_SECONDS)
            return usage_error(verb,
                               "--" + std::string(name) + " " + text + " : plus long que tout son");
    }
    // By this point any fade given has passed both the format check and the MOST_SECONDS bound.
    options.fade_in = fade_in.value_or(0.0);
    options.fade_out = fade_out.value_or(0.0);
    // Compared as the samples they keep, so that two times within the same
    // sample count as one.
    if (options.end) {
        // An absent --start counts as sample 0, so "--end 0" alone fails, as does "--start 5 --end
        // 5".
        const std::size_t start = audio::samples_at(options.start.value_or(0.0));
        const std::size_t end = audio::samples_at(*options.end);
        const std::string before = options.start
                                       ? "--start (" + audio::samples_seconds_text(start) + " s)"
                                       : std::string("le début du son");
        // The message shows both times after rounding to samples, so two times within one sample
        // read as equal.
        if (start >= end)
            return usage_error(
                verb, before + " doit précéder --end (" + audio::samples_seconds_text(end) + " s)");
    }
    if (given("o")) {
        // -o is stored as given; where the export may write is decided later, once the output file
        // is known.
        options.output = to_bytes(parser.value("o"));
        if (options.output->empty())
            return usage_error(verb, "-o attend un nom de fichier");
    }

    const QStringList operands = parser.positionalArguments();
    // entry.operands names the verb's operand, and an empty name means the verb takes none, so
    // wanted is 0 or 1.
    const std::size_t wanted = *entry.operands ? 1 : 0;
    if (static_cast<std::size_t>(operands.size()) < wanted)
        return usage_error(verb, std::string(entry.operands) + " manquant");
    // Only the first extra operand is quoted, with its control characters escaped.
    if (static_cast<std::size_t>(operands.size()) > wanted)
        return usage_error(
            verb, "argument en trop : " + with_controls_escaped(to_bytes(operands[wanted])));
    if (wanted && entry.operand == ValueKind::Sound) {
        const std::string text = to_bytes(operands.first());
        // Exactly one digit from 1 to 3 is accepted: "01", "0" and "4" are refused.
        if (text.size() != 1 || text[0] < '1' || text[0] > '3')
            return usage_error(verb, std::string(entry.operands) +
                                         " est le numéro d'un son du bruiteur, de 1 à 3, pas « " +
                                         with_controls_escaped(text) + " »");
        // The sound number stays 1-based as typed: "2" gives 2.
        options.sound = static_cast<std::size_t>(text[0] - '0');
    } else if (wanted) {
        options.file = to_bytes(operands.first());
    }
    // Required options are checked after the operands, so a missing operand is reported before a
    // missing option.
    for (const OptionEntry& option : entry.options) {
        if (option.value_name && option.required && !parser.isSet(option.name))
            return usage_error(verb, option_flag(option) + " manquant");
    }
    return options;
}

}  // namespace tovexa::app
