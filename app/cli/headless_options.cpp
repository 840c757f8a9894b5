#include "app/cli/headless_options.h"

#include <QCommandLineParser>
#include <QStringList>

namespace tovexa::app {
namespace {

// Arguments are bytes, not always UTF-8 (a file name may be anything the
// system allows). Latin-1 maps every byte to one character and back, so the
// values handed on are exactly the bytes given.
QString from_bytes(const char* argument) {
    return QString::fromLatin1(argument);
}
std::string to_bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

Error usage_error(Verb verb, const std::string& reason) {
    return fail("tovexa " + std::string(spec_of(verb).name) + " : " + reason + "\n" +
                usage_of(verb));
}

const OptionSpec* option_named(const VerbSpec& spec, const QString& name) {
    for (const OptionSpec& option : spec.options) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// QCommandLineParser words its errors in English; say the same in French
// from what it found.
std::string reason_for(const VerbSpec& spec, const QCommandLineParser& parser,
                       std::span<const char* const> arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.first();
        return "option inconnue : " + std::string(name.size() == 1 ? "-" : "--") + to_bytes(name);
    }
    if (!arguments.empty()) {
        const std::string_view last = arguments.back();
        if (last.starts_with("--")) {
            if (const OptionSpec* option = option_named(spec, from_bytes(last.data() + 2)))
                return std::string("valeur manquante après --") + option->name;
        }
    }
    return "arguments invalides";
}

}  // namespace

Result<HeadlessOptions> parse_headless_options(Verb verb, std::span<const char* const> arguments) {
    const VerbSpec& spec = spec_of(verb);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{"h", "help"}));
    for (const OptionSpec& option : spec.options) {
        parser.addOption(option.value_name ? QCommandLineOption(option.name, {}, option.value_name)
                                           : QCommandLineOption(option.name));
    }

    QStringList words{QStringLiteral("tovexa")};
    for (const char* argument : arguments)
        words << from_bytes(argument);
    if (!parser.parse(words))
        return usage_error(verb, reason_for(spec, parser, arguments));

    HeadlessOptions options;
    if (parser.isSet("help")) {
        options.help = true;
        return options;
    }
    for (const OptionSpec& option : spec.options) {
        if (option.value_name && parser.values(option.name).size() > 1)
            return usage_error(verb, std::string("--") + option.name + " donné plusieurs fois");
    }
    // Asking about an option the verb lacks makes QCommandLineParser complain.
    if (option_named(spec, "port") && parser.isSet("port")) {
        options.port = to_bytes(parser.value("port"));
        if (options.port->empty())
            return usage_error(verb, "--port attend un nom de port");
    }
    if (verb == Verb::Flash && parser.isSet("image")) {
        options.image = to_bytes(parser.value("image"));
        if (options.image->empty())
            return usage_error(verb, "--image attend un fichier");
    }
    options.json = verb == Verb::Info && parser.isSet("json");
    options.yes = verb == Verb::Format && parser.isSet("yes");

    const QStringList operands = parser.positionalArguments();
    const std::size_t wanted = *spec.operands ? 1 : 0;
    if (static_cast<std::size_t>(operands.size()) < wanted)
        return usage_error(verb, std::string(spec.operands) + " manquant");
    if (static_cast<std::size_t>(operands.size()) > wanted)
        return usage_error(verb, "argument en trop : " + to_bytes(operands[wanted]));
    if (wanted)
        options.file = to_bytes(operands.first());
    return options;
}

}  // namespace tovexa::app
