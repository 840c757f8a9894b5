/*
 * Holds the static tables that describe the command line, and the lookups over the verb table. The
 * tables cover the verbs with their operands and options, the program-wide options, the
 * environment variables, the exit statuses and the description text. Option entries shared by
 * several verbs are defined once, so write and convert show the same conversion options. Each
 * table is a function-local static built on its first call and returned by reference, so the
 * references stay valid until the program ends.
 */
#include "app/cli/verbs.h"

#include <algorithm>

namespace tovexa::app {
namespace {

// Repeatable, so a single verb run can name several ports.
constexpr OptionEntry PORT_OPTION{
    .name = "port",
    .value_name = "PORT",
    .value = ValueKind::Port,
    .description = "le port du TOVEX, à répéter pour agir sur plusieurs à la fois ; sans lui, il "
                   "est trouvé comme le fait la fenêtre",
    .repeatable = true};
// Takes no value; its description states the line prefix and the closing summary used when several
// boards run.
constexpr OptionEntry ALL_OPTION{
    .name = "all",
    .description = "agit sur chaque TOVEX branché à la fois ; chaque ligne commence par le port "
                   "du bruiteur (ou son numéro de série une fois lu) et un bilan termine"};
// For support, not for everyday use: the usage lines stay as they were.
constexpr OptionEntry TRACE_OPTION{
    .name = "trace",
    .value_name = "FICHIER",
    .value = ValueKind::File,
    .description = "enregistre dans FICHIER chaque échange avec le TOVEX (ouverture, lignes DTR et "
                   "RTS, octets envoyés et reçus, délais, erreurs), à joindre à une demande "
                   "d'aide ; 64 Mio au plus",
    .in_usage = false};

// The conversion options that follow are shared by write and convert.
constexpr OptionEntry NORMALIZE_OPTION{
    .name = "normalize",
    .description = "porte l'échantillon le plus fort à pleine échelle avant la réduction à 12 bits"};
constexpr OptionEntry TRIM_SILENCE_OPTION{
    .name = "trim-silence",
    .description = "retire au début et à la fin les échantillons plus faibles que −48 dBFS"};

// The part kept and its fades, times as SECONDS_FORMS says.
constexpr OptionEntry START_OPTION{
    .name = "start",
    .value_name = SECONDS_NAME,
    .value = ValueKind::Seconds,
    .description = "garde le son à partir de S, même au-delà de la mémoire libre ; dix minutes "
                   "au plus"};
// The end time is excluded from the part kept.
constexpr OptionEntry END_OPTION{.name = "end",
                                 .value_name = SECONDS_NAME,
                                 .value = ValueKind::Seconds,
                                 .description = "garde le son jusqu'à S, non compris"};
constexpr OptionEntry FADE_IN_OPTION{
    .name = "fade-in",
    .value_name = SECONDS_NAME,
    .value = ValueKind::Seconds,
    .description = "fondu d'entrée linéaire de S, après la coupe des silences"};
constexpr OptionEntry FADE_OUT_OPTION{.name = "fade-out",
                                      .value_name = SECONDS_NAME,
                                      .value = ValueKind::Seconds,
                                      .description = "fondu de sortie linéaire de S"};

}  // namespace

// Entries are searched in this order by verb_named and entry_of; each verb's options are listed in
// the order its help shows them.
const std::vector<VerbEntry>& verb_table() {
    static const std::vector<VerbEntry> table = {
        {.verb = Verb::Info,
         .name = "info",
         .summary = "Lit le bruiteur : la ligne de l'appareil, la mémoire et une ligne par son.",
         .options = {PORT_OPTION,
                     ALL_OPTION,
                     {.name = "json",
                      .description =
                          "écrit le relevé en JSON (avec plusieurs bruiteurs, un tableau)"},
                     TRACE_OPTION}},
        {.verb = Verb::Write,
         .name = "write",
         .operands = "FICHIER",
         .operand = ValueKind::File,
         .summary = "Écrit sur le bruiteur le son tiré d'un fichier audio (WAV, MP3, M4A, AIFF, "
                    "FLAC…) ; la progression s'affiche sur la sortie d'erreur.",
         .options = {PORT_OPTION, ALL_OPTION, NORMALIZE_OPTION, TRIM_SILENCE_OPTION, START_OPTION,
                     END_OPTION, FADE_IN_OPTION, FADE_OUT_OPTION, TRACE_OPTION}},
        {.verb = Verb::Convert,
         .name = "convert",
         .operands = "FICHIER",
         .operand = ValueKind::File,
         .summary = "Écrit dans un fichier WAV le son tel que le bruiteur le jouera : mono, "
                    "44\u00a0100\u00a0Hz, réduit à 12 bits. Aucun bruiteur n'est nécessaire.",
         .options = {{.name = "o",
                      .value_name = "SORTIE.wav",
                      .value = ValueKind::File,
                      .description = "le fichier à écrire, entier ou pas du tout ; - pour la "
                                     "sortie standard",
                      .required = true},
                     NORMALIZE_OPTION,
                     TRIM_SILENCE_OPTION,
                     START_OPTION,
                     END_OPTION,
                     FADE_IN_OPTION,
                     FADE_OUT_OPTION}},
        {.verb = Verb::Format,
         .name = "format",
         .summary = "Efface définitivement tous les sons du bruiteur.",
         .options = {PORT_OPTION,
                     ALL_OPTION,
                     {.name = "yes",
                      .description = "confirme l'effacement (obligatoire)",
                      .required = true},
                     TRACE_OPTION}},
        {.verb = Verb::Flash,
         .name = "flash",
         .summary = "Reprogramme le microcontrôleur du bruiteur avec le firmware intégré au "
                    "logiciel, ou avec le fichier du fabricant ; chaque unité copiée est comparée "
                    "à ce qui a été envoyé.",
         .options = {PORT_OPTION,
                     ALL_OPTION,
                     {.name = "image",
                      .value_name = "FICHIER.hex",
                      .value = ValueKind::HexFile,
                      .description =
                          "écrit ce fichier Intel HEX du fabricant au lieu du firmware intégré"},
                     TRACE_OPTION}},
        {.verb = Verb::Doctor,
         .name = "doctor",
         .summary = "Examine l'ordinateur : une ligne par vérification, « OK » ou le problème et "
                    "ce qu'il faut faire ; ouvre chaque TOVEX branché et réussit quand tous "
                    "s'ouvrent et que leurs bruiteurs ont leur firmware.",
         .options = {TRACE_OPTION}},
    };
    return table;
}

// The help option each verb accepts, kept apart from the program options because its text
// describes a verb.
const ProgramOption& verb_help_option() {
    static const ProgramOption help{{"-h", "--help"}, "affiche l'aide du verbe"};
    return help;
}

// --list-ports is honoured wherever it stands except after -- or as an option's value, as its
// description says.
const std::vector<ProgramOption>& program_options() {
    static const std::vector<ProgramOption> options = {
        {{"-h", "--help"}, "affiche l'aide du programme ; tovexa VERBE --help décrit un verbe"},
        {{"--version"}, "affiche la version"},
        {{"--list-ports"},
         "écrit le rapport des ports série dans $TMPDIR/tovex-ports.txt et sur la sortie "
         "standard, où qu'il soit placé, sauf après -- ou comme valeur d'une option"},
    };
    return options;
}

// Pairs of variable name and description, listed in the order they are printed.
const std::vector<EnvironmentEntry>& environment_table() {
    static const std::vector<EnvironmentEntry> variables = {
        {"TOVEXA_SIMULATOR",
         "ajoute un TOVEX simulé ; sa valeur nomme le fichier qui garde la mémoire du bruiteur "
         "simulé (vide : en mémoire seulement)"},
        {"TOVEXA_SIMULATOR_BOARDS",
         "le nombre de TOVEX simulés, de 1 à 16 (1 par défaut) ; chacun garde sa mémoire dans son "
         "propre fichier, à côté de celui nommé"},
        {"TOVEXA_SIMULATOR_FAULTS",
         "met les bruiteurs simulés en défaut, par exemple «\u00A0silence=2,hangup=listing@2,"
         "echo\u00A0» (la liste dans le README)"},
        {"TOVEXA_TRACE",
         "la fenêtre enregistre dans ce fichier chaque échange avec le TOVEX, comme --trace"},
        {"TOVEXA_DEMO", "la fenêtre montre un bruiteur de démonstration"},
        {"TOVEXA_DEMO_DRIVER", "la fenêtre montre l'absence du pilote du TOVEX"},
        {"TMPDIR", "le dossier où --list-ports écrit son rapport"},
    };
    return variables;
}

// The numbers stand as the process exit codes, with 2 kept for usage errors.
const std::vector<ExitStatusEntry>& exit_statuses() {
    static const std::vector<ExitStatusEntry> statuses = {
        {0, "succès"},
        {1, "échec, expliqué par « Erreur : … » sur la sortie d'erreur"},
        {2, "erreur d'utilisation"},
    };
    return statuses;
}

const char* program_description() {
    return "Tovexa gère le bruiteur Ravelle 24 V à travers son programmateur TOVEX. Sans "
           "argument, il ouvre sa fenêtre ; avec un FICHIER audio, la fenêtre s'ouvre avec ce "
           "fichier choisi, comme par « Ouvrir… » (ainsi le lance « Ouvrir avec Tovexa » du "
           "gestionnaire de fichiers). Chaque verbe agit sans fenêtre ; ceux qui parlent au bruiteur trouvent le "
           "TOVEX comme la fenêtre, sauf si --port nomme le port, et avec --all, ils agissent sur "
           "chaque TOVEX branché à la fois ; avec --trace FICHIER, ils enregistrent dans FICHIER "
           "chaque échange avec le TOVEX, à joindre à une demande d'aide.";
}

// A one-character name gets a single dash, anything longer two: "o" gives "-o", "port" gives
// "--port"; an empty name gives "--".
std::string option_flag(const OptionEntry& option) {
    return (option.name[0] != '\0' && option.name[1] == '\0' ? "-" : "--") +
           std::string(option.name);
}

// Assumes the verb has an entry in verb_table, since the find_if result is dereferenced unchecked.
const VerbEntry& entry_of(Verb verb) {
    const auto& table = verb_table();
    return *std::find_if(table.begin(), table.end(),
                         [verb](const VerbEntry& entry) { return entry.verb == verb; });
}

// Exact, case-sensitive match on the verb's name; an unknown word gives nullopt.
std::optional<Verb> verb_named(std::string_view word) {
    for (const VerbEntry& entry : verb_table()) {
        if (word == entry.name)
            return entry.verb;
    }
    return std::nullopt;
}

// True when any option takes a Seconds value: write and convert through the start, end and fade
// options, but not info or format.
bool takes_seconds(const VerbEntry& entry) {
    return std::any_of(entry.options.begin(), entry.options.end(),
                       [](const OptionEntry& option) { return option.value == ValueKind::Seconds; });
}

}  // namespace tovexa::app
