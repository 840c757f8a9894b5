/*
 * Turns the text of SIMULATOR_FAULTS_ENV into one BoardFaults per simulated board and hands them
 * to the boards the environment creates. parse_faults splits the text at commas. apply_item reads
 * each item as a name with an optional =value and @rank, looks the name up in table() and calls
 * its Setter on every board or on the ranked one. Items apply in order, so a later item overwrites
 * an earlier one that sets the same field. Every error starts with PREFIX and quotes the item, and
 * the first error ends the parse.
 */
#include "sim/fault_list.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <optional>

#include "sim/simulated_port.h"

namespace tovexa::sim {
namespace {

// Starts every error this file returns.
const std::string PREFIX = "TOVEXA_SIMULATOR_FAULTS : ";

// The board's requests by the names a user knows them by.
struct RequestName {
    const char* name;
    std::uint8_t code;
};
// The same codes BoardApplication dispatches on. Matching is exact and case-sensitive.
constexpr RequestName REQUESTS[] = {{"info", 0x08}, {"listing", 0x2A}, {"header", 0x20},
                                    {"page", 0x24}, {"end", 0x2F},     {"format", 0xA0}};
// Used only in messages; request_code does not read it, so it must be kept in step with REQUESTS
// by hand.
constexpr const char* REQUEST_LIST = "info, listing, header, page, end, format";

// The address corrupt-copy uses when it is given no value.
constexpr std::uint32_t DEFAULT_CORRUPT_ADDRESS = 5000;

// The bootloader's commands by name, each with the letter it starts with.
struct IspCommandName {
    const char* name;
    char letter;
};
// "data" maps to HANGUP_AT_DATA rather than a command letter. isp-hangup searches this table the
// way request_code searches REQUESTS.
constexpr IspCommandName ISP_COMMANDS[] = {
    {"synchro", '?'}, {"identification", 'J'}, {"unlock", 'U'}, {"prepare", 'P'},
    {"erase", 'E'},   {"echo", 'A'},           {"write", 'W'},  {"data", HANGUP_AT_DATA},
    {"copy", 'C'},    {"compare", 'M'}};
constexpr const char* ISP_COMMAND_LIST =
    "synchro, identification, unlock, prepare, erase, echo, write, data, copy, compare";

std::optional<std::uint8_t> request_code(std::string_view name) {
    for (const auto& request : REQUESTS) {
        if (name == request.name)
            return request.code;
    }
    return std::nullopt;
}

// Accepts decimal, or hexadecimal after 0x or 0X, and the whole text must be digits that fit 32
// bits. "12" gives 12 and "0x1F" gives 31, while "", "0x", "12a", "-1" and "5000000000" give
// nothing.
std::optional<std::uint32_t> whole_number(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Only spaces and tabs are stripped.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// One name of the table, what may follow it and what it does (as the
// README lists it).
struct FaultName {
    const char* name;
    // What follows '=': empty when nothing may, in brackets when it may be
    // left out.
    const char* value;
    const char* meaning;
};

// Applies one item's value to one board's faults, or says what is wrong
// with the value.
using Setter = std::function<Status(BoardFaults&, std::string_view value)>;

// Pairs a table row with its Setter; table() holds one per fault name.
struct Entry {
    FaultName name;
    Setter set;
};

// A count of replies (or opens, or starts): every one without a value.
Setter count_of(int Faults::*field) {
    // No value, or "name=", means ALWAYS; otherwise the count must be 1 to 1,000,000. "silence=3"
    // sets silence to 3, and "silence=0" is refused. Only the board's own Faults are reached,
    // never the bootloader's.
    return [field](BoardFaults& f, std::string_view value) -> Status {
        if (value.empty()) {
            f.board.*field = ALWAYS;
            return {};
        }
        const auto count = whole_number(value);
        if (!count || *count == 0 || *count > 1'000'000)
            return fail("« " + std::string(value) + " » n'est pas un nombre de fois (1, 2, …)");
        f.board.*field = static_cast<int>(*count);
        return {};
    };
}

// The value is ignored because apply_item has already refused "=" for every name this is used
// with, since their value column is empty.
Setter flag(bool Faults::*field) {
    return [field](BoardFaults& f, std::string_view) -> Status {
        f.board.*field = true;
        return {};
    };
}

// "NAME" or "NAME:N": the name and the rank N (1 when left out).
Result<std::pair<std::string_view, int>> name_and_rank(std::string_view value) {
    // Splits at the first colon. "page:3" gives page and 3, "page" gives page and 1, and "page:"
    // is refused because an empty rank is no number.
    const std::size_t colon = value.find(':');
    std::uint32_t nth = 1;
    if (colon != std::string_view::npos) {
        const auto count = whole_number(value.substr(colon + 1));
        if (!count || *count == 0 || *count > 1'000'000)
            return fail("« " + std::string(value.substr(colon + 1)) +
                        " » n'est pas un rang de demande (1, 2, …)");
        nth = *count;
    }
    return std::pair{value.substr(0, colon), static_cast<int>(nth)};
}

Result<std::uint8_t> request_value(std::string_view value) {
    if (auto code = request_code(value))
        return *code;
    return fail("demande inconnue « " + std::string(value) + " » (connues : " + REQUEST_LIST + ")");
}

// Built once on first use; its order is the order known_names lists. Each Setter changes either
// the board's Faults or the bootloader settings of the BoardFaults it is given.
const std::vector<Entry>& table() {
    static const std::vector<Entry> entries = {
        {{"silence", "[N]", "aucune réponse (aux N prochaines demandes)"},
         count_of(&Faults::silence)},
        {{"stray", "[N]", "octets parasites avant chaque réponse"},
         count_of(&Faults::stray_prefix)},
        {{"checksum", "[N]", "somme de contrôle fausse"}, count_of(&Faults::bad_checksum)},
        {{"oversize", "[N]", "longueur annoncée de 4097 octets"},
         count_of(&Faults::oversize_length)},
        {{"cut", "[N]", "réponse coupée au milieu"}, count_of(&Faults::cut_mid_payload)},
        {{"slow", "[N]", "réponse après 31 s"}, count_of(&Faults::slow)},
        {{"only", "DEMANDE", "les défauts de réponse ci-dessus ne touchent que cette demande"},
         [](BoardFaults& f, std::string_view value) -> Status {
             auto code = request_value(value);
             if (!code)
                 return std::move(code).take_error();
             f.board.only_command = *code;
             return {};
         }},
        {{"refuse", "DEMANDE", "cette demande refusée (trame d'erreur), non exécutée"},
         [](BoardFaults& f, std::string_view value) -> Status {
             auto code = request_value(value);
             if (!code)
                 return std::move(code).take_error();
             // refuse is set to ALWAYS, so every request with that code is refused; handle
             // consumes the count only for that code.
             f.board.refuse = ALWAYS;
             f.board.refused_command = *code;
             return {};
         }},
        {{"hangup", "DEMANDE[:N]", "câble arraché à la (N-ième) réception de cette demande"},
         [](BoardFaults& f, std::string_view value) -> Status {
             // The name before the colon must be one of REQUESTS, and the rank goes to
             // hangup_at_count.
             auto named = name_and_rank(value);
             if (!named)
                 return std::move(named).take_error();
             auto code = request_value(named->first);
             if (!code)
                 return std::move(code).take_error();
             f.board.hangup_at = *code;
             f.board.hangup_at_count = named->second;
             return {};
         }},
        {{"echo", "", "la ligne renvoie ce qu'elle reçoit ; le bruiteur n'entend rien"},
         flag(&Faults::echo)},
        {{"noise", "", "parasites sans fin qui couvrent les réponses"}, flag(&Faults::babble)},
        {{"noise-with-replies", "", "parasites sans fin, réponses entières entre eux"},
         [](BoardFaults& f, std::string_view) -> Status {
             f.board.babble = true;
             f.board.babble_keeps_replies = true;
             return {};
         }},
        {{"endless-list", "", "la liste des sons ne finit jamais"}, flag(&Faults::endless_list)},
        {{"forget-sound", "[N]", "fin de son acquittée, rien d'enregistré"},
         count_of(&Faults::forget_sound)},
        {{"skip-erase", "[N]", "formatage acquitté, rien d'effacé"}, count_of(&Faults::skip_erase)},
        {{"port-held", "[N]", "port déjà ouvert ailleurs"}, count_of(&Faults::port_held)},
        {{"bootloader", "[N]", "le microcontrôleur démarre dans son chargeur (code perdu)"},
         count_of(&Faults::start_in_bootloader)},
        {{"isp-silence", "", "le chargeur ne répond à rien"},
         [](BoardFaults& f, std::string_view) -> Status {
             f.bootloader.silent = true;
             return {};
         }},
        {{"isp-hangup", "COMMANDE[:N]",
          "câble arraché à la (N-ième) réception de cette commande par le chargeur"},
         [](BoardFaults& f, std::string_view value) -> Status {
             auto named = name_and_rank(value);
             if (!named)
                 return std::move(named).take_error();
             // An unknown command name leaves the bootloader settings untouched and fails with the
             // list of known names.
             for (const auto& command : ISP_COMMANDS) {
                 if (named->first == command.name) {
                     f.bootloader.hangup_at = command.letter;
                     f.bootloader.hangup_count = named->second;
                     return {};
                 }
             }
             return fail("commande inconnue « " + std::string(named->first) +
                         " » (connues : " + ISP_COMMAND_LIST + ")");
         }},
        {{"corrupt-copy", "[ADRESSE]", "le chargeur abîme l'octet à cette adresse (5000 sinon)"},
         [](BoardFaults& f, std::string_view value) -> Status {
             // Any 32-bit address is accepted, 0 included.
             if (value.empty()) {
                 f.bootloader.corrupt_copy_at = DEFAULT_CORRUPT_ADDRESS;
                 return {};
             }
             const auto address = whole_number(value);
             if (!address)
                 return fail("« " + std::string(value) + " » n'est pas une adresse");
             f.bootloader.corrupt_copy_at = *address;
             return {};
         }},
    };
    return entries;
}

// Comma-separated names in table order, for the unknown-fault message.
std::string known_names() {
    std::string names;
    for (const auto& entry : table()) {
        if (!names.empty())
            names += ", ";
        names += entry.name.name;
    }
    return names;
}

const Entry* entry_named(std::string_view name) {
    for (const auto& entry : table()) {
        if (name == entry.name.name)
            return &entry;
    }
    return nullptr;
}

// An item reads NAME or NAME=VALUE, optionally followed by @RANK to aim at one board.
// "checksum=2@3" with four boards sets checksum to 2 on the third board only.
Status apply_item(std::string_view item, std::vector<BoardFaults>& faults) {
    const std::string quoted = "« " + std::string(item) + " »";
    std::string_view text = item;
    std::optional<std::size_t> target;
    // The last @ is taken, and the rank is checked before the name is looked up.
    if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
        const auto board = whole_number(text.substr(at + 1));
        if (!board || *board == 0)
            return fail(PREFIX + quoted +
                        " : après @ vient le rang d'un bruiteur simulé (1, 2, …)");
        // Ranks start at 1, so with 2 boards "@2" is the last one accepted, and "@3" gets a
        // message naming the count.
        if (*board > faults.size())
            return fail(PREFIX + quoted + " : il n'y a que " + std::to_string(faults.size()) +
                        (faults.size() > 1 ? " bruiteurs simulés" : " bruiteur simulé") +
                        " (TOVEXA_SIMULATOR_BOARDS)");
        target = *board - 1;
        text = text.substr(0, at);
    }
    // The first = splits the name from the value. Without one the value is empty, which
    // optional-value names treat as left out.
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    const Entry* entry = entry_named(name);
    if (entry == nullptr)
        return fail(PREFIX + "défaut inconnu « " + std::string(name) +
                    " » (connus : " + known_names() + ")");
    // A value column of "" means the name takes no value, one in brackets means the value may be
    // left out, and any other means it must be given; "slow=" therefore counts as "slow".
    const bool takes_value = *entry->name.value != '\0';
    if (equals != std::string_view::npos && !takes_value)
        return fail(PREFIX + quoted + " : " + std::string(name) + " ne prend pas de valeur");
    const bool value_required = takes_value && *entry->name.value != '[';
    if (value_required && value.empty())
        return fail(PREFIX + quoted + " : " + std::string(name) + " attend " + entry->name.value +
                    (std::string_view(entry->name.value).starts_with("DEMANDE")
                         ? std::string(" (") + REQUEST_LIST + ")"
                     : std::string_view(entry->name.value).starts_with("COMMANDE")
                         ? std::string(" (") + ISP_COMMAND_LIST + ")"
                         : std::string()));
    // A Setter error on one board stops the loop. Earlier boards may already be changed, but
    // parse_faults then returns only the error, so no partial result escapes.
    for (std::size_t index = 0; index < faults.size(); ++index) {
        if (target && *target != index)
            continue;
        if (auto set = entry->set(faults[index], value); !set)
            return fail(PREFIX + quoted + " : " + set.error());
    }
    return {};
}

}  // namespace

// Starts from default BoardFaults for each board, so empty or blank text leaves them all
// unchanged. Commas always separate items, and empty items, as in "a,,b" or after a trailing
// comma, are skipped.
Result<std::vector<BoardFaults>> parse_faults(std::string_view text, std::size_t boards) {
    std::vector<BoardFaults> faults(boards);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty())
            continue;
        if (auto applied = apply_item(item, faults); !applied)
            return std::move(applied).take_error();
    }
    return faults;
}

// Without SIMULATOR_ENV there are no simulated boards: a non-blank fault list is refused rather
// than ignored, and a blank one returns no boards.
Result<SimulatedBoards> faulty_boards_from_environment() {
    const char* text = std::getenv(SIMULATOR_FAULTS_ENV);
    const bool with_faults = text != nullptr && !trimmed(text).empty();
    if (std::getenv(SIMULATOR_ENV) == nullptr) {
        if (with_faults)
            return fail(PREFIX +
                        "ne s'applique qu'aux bruiteurs simulés : définissez aussi "
                        "TOVEXA_SIMULATOR (vide pour un bruiteur en mémoire)");
        return SimulatedBoards{};
    }
    // Faults are parsed against the board count before any board is built, so a bad item fails
    // before the boards exist.
    const std::size_t count = simulated_board_count(std::getenv(SIMULATOR_BOARDS_ENV));
    auto faults = parse_faults(with_faults ? text : "", count);
    if (!faults)
        return std::move(faults).take_error();
    SimulatedBoards boards = simulated_boards_from_environment();
    // Bounded by both sizes in case the environment yields a different number of boards than the
    // count parsed against. Each board gets its faults and a bootloader factory built from its
    // bootloader settings.
    for (std::size_t index = 0; index < boards.size() && index < faults->size(); ++index) {
        boards[index]->set_faults((*faults)[index].board);
        boards[index]->set_bootloader_factory(isp_bootloader_factory((*faults)[index].bootloader));
    }
    return boards;
}

}  // namespace tovexa::sim
