#include "app/cli/verbs.h"

#include <algorithm>

namespace tovexa::app {
namespace {

constexpr const char* PORT_HELP =
    "le port du TOVEX, à répéter pour agir sur plusieurs à la fois ; sans lui, il est trouvé "
    "comme le fait la fenêtre";
constexpr const char* ALL_HELP =
    "agit sur chaque TOVEX branché à la fois ; chaque ligne commence par le port du bruiteur "
    "(ou son numéro de série une fois lu) et un bilan termine";
constexpr OptionEntry PORT_OPTION{"port", "PORT", PORT_HELP, false, true};
constexpr OptionEntry ALL_OPTION{"all", nullptr, ALL_HELP};
constexpr const char* TRACE_HELP =
    "enregistre dans FICHIER chaque échange avec le TOVEX (ouverture, lignes DTR et RTS, octets "
    "envoyés et reçus, délais, erreurs), à joindre à une demande d'aide ; 64 Mio au plus";
// For support, not for everyday use: the usage lines stay as they were.
constexpr OptionEntry TRACE_OPTION{"trace", "FICHIER", TRACE_HELP, false, false, false};

constexpr const char* NORMALIZE_HELP =
    "porte l'échantillon le plus fort à pleine échelle avant la réduction à 12 bits";
constexpr const char* TRIM_SILENCE_HELP =
    "retire au début et à la fin les échantillons plus faibles que −48 dBFS";

// The part kept and its fades: the times are those of the sound once mixed
// to mono at 44 100 Hz, in seconds (12.5) or minutes and seconds (1:02.5).
constexpr OptionEntry START_OPTION{
    "start", "S",
    "garde le son à partir de S secondes (12.5 ou mm:ss.s, comme 1:02.5), même au-delà de "
    "la mémoire libre, jusqu'à dix minutes"};
constexpr OptionEntry END_OPTION{"end", "S", "garde le son jusqu'à S secondes, non comprises"};
constexpr OptionEntry FADE_IN_OPTION{
    "fade-in", "S", "fondu d'entrée linéaire de S secondes, après la coupe des silences"};
constexpr OptionEntry FADE_OUT_OPTION{"fade-out", "S", "fondu de sortie linéaire de S secondes"};

constexpr std::size_t HELP_COLUMN = 22;
constexpr std::size_t HELP_WIDTH = 79;

// Characters as a terminal counts them: UTF-8 continuation bytes take no column.
std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Words of `text` filled to HELP_WIDTH from `column` on; lines after the
// first start at `indent`.
std::string wrap(std::string_view text, std::size_t column, std::size_t indent) {
    std::string out;
    bool first_word = true;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!first_word && column + 1 + columns(word) > HELP_WIDTH) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first_word) {
            out += ' ';
            ++column;
        }
        out += word;
        column += columns(word);
        first_word = false;
    }
    return out;
}

std::string option_word(const OptionEntry& option) {
    std::string word = option_flag(option);
    if (option.value_name)
        word += std::string(" ") + option.value_name;
    return word;
}

// "  --port PORT         description", the description wrapped at the help column.
std::string help_line(const std::string& left, const char* description) {
    std::string line = "  " + left;
    if (line.size() + 2 > HELP_COLUMN)
        line += "\n" + std::string(HELP_COLUMN, ' ');
    else
        line += std::string(HELP_COLUMN - line.size(), ' ');
    return line + wrap(description, HELP_COLUMN, HELP_COLUMN) + "\n";
}

std::string synopsis(const VerbEntry& entry) {
    std::string text = std::string("tovexa ") + entry.name;
    if (*entry.operands)
        text += std::string(" ") + entry.operands;
    for (const OptionEntry& option : entry.options) {
        if (!option.in_usage)
            continue;
        text += option.required ? " " : " [";
        text += option_word(option);
        if (!option.required)
            text += ']';
        if (option.repeatable)
            text += "…";
    }
    return text;
}

}  // namespace

const std::vector<VerbEntry>& verb_table() {
    static const std::vector<VerbEntry> table = {
        {Verb::Info,
         "info",
         "",
         "Lit le bruiteur : la ligne de l'appareil, la mémoire et une ligne par son.",
         {PORT_OPTION,
          ALL_OPTION,
          {"json", nullptr, "écrit le relevé en JSON (avec plusieurs bruiteurs, un tableau)"},
          TRACE_OPTION}},
        {Verb::Write,
         "write",
         "FICHIER",
         "Écrit sur le bruiteur le son tiré d'un fichier audio (WAV, MP3, M4A, AIFF, FLAC…) ; "
         "la progression s'affiche sur la sortie d'erreur.",
         {PORT_OPTION,
          ALL_OPTION,
          {"normalize", nullptr, NORMALIZE_HELP},
          {"trim-silence", nullptr, TRIM_SILENCE_HELP},
          START_OPTION,
          END_OPTION,
          FADE_IN_OPTION,
          FADE_OUT_OPTION,
          TRACE_OPTION}},
        {Verb::Convert,
         "convert",
         "FICHIER",
         "Écrit dans un fichier WAV le son tel que le bruiteur le jouera : mono, "
         "44\u00a0100\u00a0Hz, "
         "réduit à 12 bits. Aucun bruiteur n'est nécessaire.",
         {{"o", "SORTIE.wav",
           "le fichier à écrire, entier ou pas du tout ; - pour la sortie standard", true},
          {"normalize", nullptr, NORMALIZE_HELP},
          {"trim-silence", nullptr, TRIM_SILENCE_HELP},
          START_OPTION,
          END_OPTION,
          FADE_IN_OPTION,
          FADE_OUT_OPTION}},
        {Verb::Format,
         "format",
         "",
         "Efface définitivement tous les sons du bruiteur.",
         {PORT_OPTION,
          ALL_OPTION,
          {"yes", nullptr, "confirme l'effacement (obligatoire)", true},
          TRACE_OPTION}},
        {Verb::Flash,
         "flash",
         "",
         "Reprogramme le microcontrôleur du bruiteur avec le firmware intégré au logiciel, ou "
         "avec le fichier du fabricant ; chaque unité copiée est comparée à ce qui a été envoyé "
         "(sauf pour un firmware protégé en lecture).",
         {PORT_OPTION,
          ALL_OPTION,
          {"image", "FICHIER.hex",
           "écrit ce fichier Intel HEX du fabricant au lieu du firmware intégré"},
          TRACE_OPTION}},
        {Verb::Doctor,
         "doctor",
         "",
         "Examine l'ordinateur : une ligne par vérification, « OK » ou le problème et ce qu'il "
         "faut faire ; ouvre chaque TOVEX branché et réussit quand tous s'ouvrent et que leurs "
         "bruiteurs ont leur firmware.",
         {TRACE_OPTION}},
    };
    return table;
}

std::string option_flag(const OptionEntry& option) {
    return (option.name[0] != '\0' && option.name[1] == '\0' ? "-" : "--") +
           std::string(option.name);
}

const VerbEntry& entry_of(Verb verb) {
    const auto& table = verb_table();
    return *std::find_if(table.begin(), table.end(),
                         [verb](const VerbEntry& entry) { return entry.verb == verb; });
}

std::optional<Verb> verb_named(std::string_view word) {
    for (const VerbEntry& entry : verb_table()) {
        if (word == entry.name)
            return entry.verb;
    }
    return std::nullopt;
}

std::string usage_of(Verb verb) {
    return "Usage : " + synopsis(entry_of(verb));
}

std::string verb_help(Verb verb) {
    const VerbEntry& entry = entry_of(verb);
    std::string text = usage_of(verb) + "\n\n" + wrap(entry.summary, 0, 0) + "\n\nOptions :\n";
    for (const OptionEntry& option : entry.options)
        text += help_line(option_word(option), option.description);
    text += help_line("-h, --help", "affiche cette aide");
    return text;
}

std::string program_help() {
    std::string text =
        "Usage : tovexa [VERBE [OPTIONS]]\n\n" +
        wrap(
            "Tovexa gère le bruiteur Ravelle 24 V à travers son programmateur TOVEX. Sans "
            "argument, il ouvre sa fenêtre. Chaque verbe agit sans fenêtre ; ceux qui parlent au "
            "bruiteur trouvent le TOVEX comme la fenêtre, sauf si --port nomme le port, et avec "
            "--all, ils agissent sur chaque TOVEX branché à la fois ; avec --trace FICHIER, ils "
            "enregistrent dans FICHIER chaque échange avec le TOVEX, à joindre à une demande "
            "d'aide.",
            0, 0) +
        "\n\nVerbes :\n";
    for (const VerbEntry& entry : verb_table())
        text += "  " + synopsis(entry) + "\n      " + wrap(entry.summary, 6, 6) + "\n";
    text +=
        "\n"
        "Options :\n" +
        help_line("-h, --help", "affiche cette aide ; tovexa VERBE --help décrit un verbe") +
        help_line("--version", "affiche la version") +
        help_line("--list-ports",
                  "écrit le rapport des ports série dans $TMPDIR/tovex-ports.txt et sur la sortie "
                  "standard, où qu'il soit placé") +
        "\n"
        "Codes de sortie :\n" +
        help_line("0", "succès") +
        help_line("1", "échec, expliqué par « Erreur : … » sur la sortie d'erreur") +
        help_line("2", "erreur d'utilisation") +
        "\n"
        "Environnement :\n" +
        help_line("TOVEXA_SIMULATOR",
                  "ajoute un TOVEX simulé ; sa valeur nomme le fichier qui garde la mémoire du "
                  "bruiteur simulé (vide : en mémoire seulement)") +
        help_line("TOVEXA_SIMULATOR_BOARDS",
                  "le nombre de TOVEX simulés, de 1 à 16 (1 par défaut) ; chacun garde sa mémoire "
                  "dans son propre fichier, à côté de celui nommé") +
        help_line("TOVEXA_TRACE",
                  "la fenêtre enregistre dans ce fichier chaque échange avec le TOVEX, comme "
                  "--trace") +
        help_line("TOVEXA_DEMO", "la fenêtre montre un bruiteur de démonstration") +
        help_line("TOVEXA_DEMO_DRIVER", "la fenêtre montre l'absence du pilote du TOVEX");
    return text;
}

}  // namespace tovexa::app
