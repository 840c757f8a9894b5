// The verbs' options as the parser takes them: what each verb accepts, and
// the reason and usage line given for what it refuses.

#include <gtest/gtest.h>

#include "app/cli/headless_options.h"

namespace tovexa::app {
namespace {

// Checks what parse_headless_options returns for each verb and argument list. On success it checks
// the HeadlessOptions fields; on refusal it checks the exact error text, a line "Erreur : tovexa
// VERB : reason" followed by that verb's usage line. The plain tests pass arguments through the
// parse helper and inspect single fields. The Refusals suite runs a table of Refusal cases and
// compares whole texts, appending the usage constants declared here. A change to a verb's usage
// line must therefore be made both in the parser and in these constants.
const std::string REMOVE_USAGE = "Usage : tovexa remove N --yes [--port PORT]";
const std::string RESTORE_USAGE =
    "Usage : tovexa restore [--from SÉRIE] [--from-file FICHIER] [--yes] [--port PORT]… [--all]";

// Takes the arguments by value so each call site can pass a braced list of string literals; the
// verb itself is passed apart and never appears in the list.
Result<HeadlessOptions> parse(Verb verb, std::vector<const char*> arguments) {
    return parse_headless_options(verb, arguments);
}

// Both --port VALUE and --port=VALUE are accepted, and options may follow the operand: write still
// reads son.mp3 as its FILE when --port comes after it.
TEST(HeadlessOptions, TakeThePortInBothSpellingsAndOptionsAfterTheFile) {
    auto info = parse(Verb::Info, {"--port", "/dev/x", "--json"});
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->ports, std::vector<std::string>{"/dev/x"});
    EXPECT_TRUE(info->json);
    EXPECT_EQ(parse(Verb::Flash, {"--port=/dev/y"})->ports, std::vector<std::string>{"/dev/y"});
    auto flash = parse(Verb::Flash, {"--image", "fabricant.hex", "--port", "/dev/y"});
    ASSERT_TRUE(flash) << flash.error();
    EXPECT_EQ(flash->image, "fabricant.hex");
    // An absent --image leaves image as nullopt; the message ties that to the built-in image, so
    // the parser fills in no file name of its own.
    EXPECT_EQ(parse(Verb::Flash, {})->image, std::nullopt) << "the built-in image";
    auto write = parse(Verb::Write, {"son.mp3", "--port", "/dev/z"});
    ASSERT_TRUE(write) << write.error();
    EXPECT_EQ(write->file, "son.mp3");
    EXPECT_EQ(write->ports, std::vector<std::string>{"/dev/z"});
}

// Repeated --port options collect into ports, while --all sets all and leaves ports empty; info,
// format, flash and write all accept --all.
TEST(HeadlessOptions, TakeSeveralPortsOnceEachOrEveryBoard) {
    auto format =
        parse(Verb::Format, {"--port", "/dev/a", "--yes", "--port=/dev/b", "--port", "/dev/a"});
    ASSERT_TRUE(format) << format.error();
    // Tracing the arguments above: /dev/a, then /dev/b, then /dev/a again gives {/dev/a, /dev/b},
    // one entry per port in first-seen order, and the --yes between them does not break the list.
    EXPECT_EQ(format->ports, (std::vector<std::string>{"/dev/a", "/dev/b"}));
    EXPECT_FALSE(format->all);
    for (Verb verb : {Verb::Info, Verb::Format, Verb::Flash}) {
        auto all = parse(verb, {"--all"});
        ASSERT_TRUE(all) << all.error();
        EXPECT_TRUE(all->all);
        EXPECT_TRUE(all->ports.empty());
    }
    // Write takes --all together with its FILE operand.
    EXPECT_TRUE(parse(Verb::Write, {"son.wav", "--all"})->all);
}

// The file name must reach the result byte for byte, and -- ends option parsing so the next word
// is taken as the operand.
TEST(HeadlessOptions, HandOnTheArgumentBytesUnchanged) {
    // Not UTF-8: a name the file system allows and the write must open as is.
    const char file[] = "son\xE9\xFF.wav";
    auto write = parse(Verb::Write, {"--", file});
    ASSERT_TRUE(write) << write.error();
    // Compared against the raw array, so any transcoding or replacement of the non-UTF-8 bytes
    // would make this fail.
    EXPECT_EQ(write->file, file);
    // A lone dash is an operand, not an option, and is kept as the literal name.
    EXPECT_EQ(parse(Verb::Write, {"-"})->file, "-");
}

// --help or -h sets help even when other options come first; the result is a success, not a
// refusal.
TEST(HeadlessOptions, HelpWinsOverEverythingElse) {
    for (Verb verb : {Verb::Info, Verb::Write, Verb::Format, Verb::Flash}) {
        EXPECT_TRUE(parse(verb, {"--help"})->help);
        EXPECT_TRUE(parse(verb, {"--port", "p", "-h"})->help);
    }
    EXPECT_TRUE(parse(Verb::Convert, {"--help"})->help);
    // Convert normally requires FILE and -o, yet -h with no FILE still yields help instead of a
    // missing-FILE error.
    EXPECT_TRUE(parse(Verb::Convert, {"-o", "sortie.wav", "-h"})->help) << "without its file";
}

// Shared tail of the write and convert usage lines listing the four time options; both constants
// append it, so the two expected texts stay in step.
const std::string PART_USAGE = " [--start S] [--end S] [--fade-in S] [--fade-out S]";
const std::string WRITE_USAGE =
    "Usage : tovexa write FICHIER [--port PORT]… [--all] [--normalize] [--trim-silence]" +
    PART_USAGE;
const std::string CONVERT_USAGE =
    "Usage : tovexa convert FICHIER -o SORTIE.wav [--normalize] [--trim-silence]" + PART_USAGE;

// Times accept plain seconds, m:ss.s or h:mm:ss, in both the --opt value and --opt=value forms.
TEST(HeadlessOptions, TakeTimesInSecondsOrMinutesAndSeconds) {
    auto write = parse(Verb::Write, {"son.mp3", "--start", "150", "--end=2:40.5", "--fade-in",
                                     "0.25", "--fade-out", "1:00"});
    ASSERT_TRUE(write) << write.error();
    EXPECT_EQ(write->start, 150.0);
    // 2:40.5 is 2 × 60 + 40.5 = 160.5 seconds.
    EXPECT_EQ(write->end, 160.5);
    EXPECT_EQ(write->fade_in, 0.25);
    // 1:00 is 60 seconds; 0.25 passes through as plain seconds.
    EXPECT_EQ(write->fade_out, 60.0);

    auto plain = parse(Verb::Convert, {"son.mp3", "-o", "-"});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->start, std::nullopt);
    EXPECT_EQ(plain->end, std::nullopt);
    // Unset bounds stay nullopt while unset fades default to 0.0, so a missing bound can be told
    // apart from an explicit one but a missing fade cannot.
    EXPECT_EQ(plain->fade_in, 0.0) << "no fade unless asked for";
    EXPECT_EQ(plain->fade_out, 0.0);

    // Deep inside a film: hours, minutes and seconds, or minutes past 60.
    auto film =
        parse(Verb::Convert, {"film.mkv", "-o", "-", "--start", "1:50:00", "--end", "110:10.5"});
    ASSERT_TRUE(film) << film.error();
    // 1:50:00 is 1 × 3600 + 50 × 60 = 6600 seconds.
    EXPECT_EQ(film->start, 6600.0);
    // With only two fields, minutes may pass 59: 110:10.5 is 110 × 60 + 10.5 = 6610.5, ten and a
    // half seconds after the start.
    EXPECT_EQ(film->end, 6610.5);

    auto open_ended = parse(Verb::Convert, {"son.mp3", "-o", "-", "--start", ".5"});
    ASSERT_TRUE(open_ended) << open_ended.error();
    // A number with a leading point, .5, parses as 0.5, and a start given without an end leaves
    // end open.
    EXPECT_EQ(open_ended->start, 0.5);
    EXPECT_EQ(open_ended->end, std::nullopt);
}

// A word beginning with a dash is taken as the file only after --; the Refusals table shows the
// hint printed when such a word comes before it.
TEST(HeadlessOptions, AFileNamedWithADashComesAfterTheDoubleDash) {
    auto write = parse(Verb::Write, {"--", "-dash.mp3"});
    ASSERT_TRUE(write) << write.error();
    EXPECT_EQ(write->file, "-dash.mp3");
}

// normalize and trim_silence default to false and may appear before or after FILE.
TEST(HeadlessOptions, WriteAndConvertTakeTheConversionOptions) {
    auto plain = parse(Verb::Write, {"son.mp3"});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->normalize);
    EXPECT_FALSE(plain->trim_silence);
    auto write = parse(Verb::Write, {"--trim-silence", "son.mp3", "--normalize"});
    ASSERT_TRUE(write) << write.error();
    EXPECT_TRUE(write->normalize);
    EXPECT_TRUE(write->trim_silence);

    auto convert = parse(Verb::Convert, {"son.mp3", "-o", "-", "--normalize"});
    ASSERT_TRUE(convert) << convert.error();
    EXPECT_EQ(convert->file, "son.mp3");
    // -o - is kept as the literal dash; the message calls it standard output.
    EXPECT_EQ(convert->output, "-") << "standard output";
    EXPECT_TRUE(convert->normalize);
    EXPECT_FALSE(convert->trim_silence);
    // -o may come before FILE; word order does not change which word is the output.
    EXPECT_EQ(parse(Verb::Convert, {"-o", "sortie.wav", "son.mp3"})->output, "sortie.wav");
}

// One refusal case: why names it in failure output, verb and arguments are what gets parsed, and
// error is the exact expected text, the reason line and the usage line joined by a newline.
struct Refusal {
    const char* why;
    Verb verb;
    std::vector<const char*> arguments;
    std::string error;
};

// gtest prints a parameter through this overload, so a failing case shows its why text rather than
// the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.why;
}

// Value-parameterized fixture: each Refusal in the table below becomes one test instance.
class Refusals : public ::testing::TestWithParam<Refusal> {};

// Each case expects a refusal naming the verb. A single-dash word such as -yes=non is reported
// under its double-dash name, --yes. An unknown one such as -force=1 is echoed without its value.
TEST_P(Refusals, GiveTheReasonThenTheUsage) {
    auto parsed = parse(GetParam().verb, GetParam().arguments);
    // ASSERT stops the case on an unexpected success, so error() is only read from a refusal.
    ASSERT_FALSE(parsed) << GetParam().why;
    // The whole text is compared, so the wording, the escaping and the usage line must all match
    // exactly.
    EXPECT_EQ(parsed.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"an option of another verb",
                Verb::Flash,
                {"--json"},
                "Erreur : tovexa flash : option inconnue : --json\n"
                "Usage : tovexa flash [--port PORT]… [--all] [--image FICHIER.hex]"},
        Refusal{"an image for a verb that flashes nothing",
                Verb::Write,
                {"a.mp3", "--image", "f.hex"},
                "Erreur : tovexa write : option inconnue : --image\n" + WRITE_USAGE},
        Refusal{"an empty image",
                Verb::Flash,
                {"--image="},
                "Erreur : tovexa flash : --image attend un fichier\n"
                "Usage : tovexa flash [--port PORT]… [--all] [--image FICHIER.hex]"},
        Refusal{"two images",
                Verb::Flash,
                {"--image", "a.hex", "--image=b.hex"},
                "Erreur : tovexa flash : --image donné plusieurs fois\n"
                "Usage : tovexa flash [--port PORT]… [--all] [--image FICHIER.hex]"},
        Refusal{"the doctor examines the whole machine, not one port",
                Verb::Doctor,
                {"--port", "/dev/x"},
                "Erreur : tovexa doctor : option inconnue : --port\nUsage : tovexa doctor"},
        Refusal{"every board and named ports at once",
                Verb::Info,
                {"--port", "a", "--all"},
                "Erreur : tovexa info : --all et --port ne vont pas ensemble\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"},
        Refusal{"a sound past the board's three",
                Verb::Remove,
                {"4", "--yes"},
                "Erreur : tovexa remove : N est le numéro d'un son du bruiteur, de 1 à 3, pas « 4 »\n" +
                    REMOVE_USAGE},
        Refusal{"a sound numbered from zero",
                Verb::Remove,
                {"0", "--yes"},
                "Erreur : tovexa remove : N est le numéro d'un son du bruiteur, de 1 à 3, pas « 0 »\n" +
                    REMOVE_USAGE},
        Refusal{"a sound's name instead of its number",
                Verb::Remove,
                {"klaxon.wav", "--yes"},
                "Erreur : tovexa remove : N est le numéro d'un son du bruiteur, de 1 à 3, pas « "
                "klaxon.wav »\n" + REMOVE_USAGE},
        Refusal{"two sounds at once",
                Verb::Remove,
                {"1", "2", "--yes"},
                "Erreur : tovexa remove : argument en trop : 2\n" + REMOVE_USAGE},
        Refusal{"a sound's number is one board's: one port",
                Verb::Remove,
                {"1", "--yes", "--port", "a", "--port", "b"},
                "Erreur : tovexa remove : --port donné plusieurs fois\n" + REMOVE_USAGE},
        Refusal{"another board and a file at once",
                Verb::Restore,
                {"--from", "A", "--from-file", "f"},
                "Erreur : tovexa restore : --from et --from-file ne vont pas ensemble\n" +
                    RESTORE_USAGE},
        Refusal{"a file onto every board",
                Verb::Restore,
                {"--from-file", "f", "--all"},
                "Erreur : tovexa restore : --from-file écrit sur un seul bruiteur : sans --all, un "
                "--port\n" + RESTORE_USAGE},
        Refusal{"an empty serial number",
                Verb::Restore,
                {"--from="},
                "Erreur : tovexa restore : --from attend un numéro de série\n" + RESTORE_USAGE},
        Refusal{"a serial number read from the journal and boards read too",
                Verb::History,
                {"--serial", "S", "--all"},
                "Erreur : tovexa history : --serial lit le carnet seul : sans --all\n"
                "Usage : tovexa history [--port PORT]… [--all] [--serial SÉRIE] [--json]"},
        Refusal{"an export without its file",
                Verb::Export,
                {"--serial", "S"},
                "Erreur : tovexa export : -o manquant\n"
                "Usage : tovexa export -o FICHIER [--serial SÉRIE] [--port PORT]"},
        Refusal{"an unknown option",
                Verb::Format,
                {"--force"},
                "Erreur : tovexa format : option inconnue : --force\n"
                "Usage : tovexa format [--port PORT]… [--all] --yes"},
        Refusal{"a port without its value",
                Verb::Info,
                {"--json", "--port"},
                "Erreur : tovexa info : valeur manquante après --port\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"},
        Refusal{"an empty port",
                Verb::Info,
                {"--port="},
                "Erreur : tovexa info : --port attend un nom de port\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"},
        Refusal{"no file to write",
                Verb::Write,
                {"--port", "p"},
                "Erreur : tovexa write : FICHIER manquant\n" + WRITE_USAGE},
        Refusal{"two files to write",
                Verb::Write,
                {"a.mp3", "b.mp3"},
                "Erreur : tovexa write : argument en trop : b.mp3\n" + WRITE_USAGE},
        // A name from a shared folder may carry what drives a terminal: it
        // is shown escaped, on the error's own line.
        Refusal{"an extra name with control characters",
                Verb::Write,
                {"a.mp3", "b\x1b[2J\n.mp3"},
                "Erreur : tovexa write : argument en trop : b\\u{1b}[2J\\u{a}.mp3\n" +
                    WRITE_USAGE},
        Refusal{"an unknown option with control characters",
                Verb::Info,
                {"--x\x1b]0;t\x07"},
                "Erreur : tovexa info : option inconnue : --x\\u{1b}]0;t\\u{7}\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"},
        Refusal{"a time with control characters",
                Verb::Write,
                {"a.mp3", "--start", "1\r2"},
                "Erreur : tovexa write : --start attend des secondes (12.5), mm:ss.s (1:02.5) ou "
                "h:mm:ss (1:50:00), pas « 1\\u{d}2 »\n" +
                    WRITE_USAGE},
        Refusal{"a value given to an option that takes none",
                Verb::Info,
                {"--json=1"},
                "Erreur : tovexa info : --json ne prend pas de valeur\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"},
        Refusal{"a value given to --yes",
                Verb::Format,
                {"-yes=non"},
                "Erreur : tovexa format : --yes ne prend pas de valeur\n"
                "Usage : tovexa format [--port PORT]… [--all] --yes"},
        Refusal{"a conversion without its output",
                Verb::Convert,
                {"son.mp3", "--normalize"},
                "Erreur : tovexa convert : -o manquant\n" + CONVERT_USAGE},
        Refusal{"an output without its name",
                Verb::Convert,
                {"son.mp3", "-o"},
                "Erreur : tovexa convert : valeur manquante après -o\n" + CONVERT_USAGE},
        Refusal{"an empty output name",
                Verb::Convert,
                {"son.mp3", "-o", ""},
                "Erreur : tovexa convert : -o attend un nom de fichier\n" + CONVERT_USAGE},
        Refusal{"two outputs",
                Verb::Convert,
                {"son.mp3", "-o", "a.wav", "-o", "b.wav"},
                "Erreur : tovexa convert : -o donné plusieurs fois\n" + CONVERT_USAGE},
        Refusal{"a conversion needs no port",
                Verb::Convert,
                {"son.mp3", "-o", "a.wav", "--port", "p"},
                "Erreur : tovexa convert : option inconnue : --port\n" + CONVERT_USAGE},
        Refusal{"a file name starting with a dash, echoed as typed",
                Verb::Convert,
                {"-dash.mp3", "-o", "a.wav"},
                "Erreur : tovexa convert : option inconnue : -dash.mp3 ; un fichier dont le "
                "nom commence par un tiret se donne en dernier, après les options "
                "et -- : tovexa convert … -- -dash.mp3\n" +
                    CONVERT_USAGE},
        Refusal{"a single-dash word with a value, echoed without it",
                Verb::Info,
                {"-force=1"},
                "Erreur : tovexa info : option inconnue : -force\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"},
        Refusal{"a start at the end",
                Verb::Write,
                {"a.mp3", "--start", "10", "--end", "0:10.0"},
                "Erreur : tovexa write : --start (10.0 s) doit précéder --end (10.0 s)\n" +
                    WRITE_USAGE},
        Refusal{"a start after the end",
                Verb::Convert,
                {"a.mp3", "-o", "-", "--end", "3", "--start", "1:00"},
                "Erreur : tovexa convert : --start (60.0 s) doit précéder --end (3.0 s)\n" +
                    CONVERT_USAGE},
        Refusal{
            "two times within one sample are one",
            Verb::Write,
            {"a.mp3", "--start", "1.000001", "--end", "1.000002"},
            "Erreur : tovexa write : --start (1.0 s) doit précéder --end (1.0 s)\n" + WRITE_USAGE},
        Refusal{
            "an end at the sound's start",
            Verb::Write,
            {"a.mp3", "--end", "0.00001"},
            "Erreur : tovexa write : le début du son doit précéder --end (0.0 s)\n" + WRITE_USAGE},
        Refusal{"a negative time",
                Verb::Write,
                {"a.mp3", "--start", "-5"},
                "Erreur : tovexa write : --start attend des secondes (12.5), mm:ss.s "
                "(1:02.5) ou h:mm:ss (1:50:00), pas « -5 »\n" +
                    WRITE_USAGE},
        Refusal{"seconds of a minute past 59.9",
                Verb::Write,
                {"a.mp3", "--end", "1:75"},
                "Erreur : tovexa write : --end attend des secondes (12.5), mm:ss.s "
                "(1:02.5) ou h:mm:ss (1:50:00), pas « 1:75 »\n" +
                    WRITE_USAGE},
        Refusal{"what from_chars would take but a time is not",
                Verb::Convert,
                {"a.mp3", "-o", "-", "--fade-in", "inf"},
                "Erreur : tovexa convert : --fade-in attend des secondes (12.5), mm:ss.s "
                "(1:02.5) ou h:mm:ss (1:50:00), pas « inf »\n" +
                    CONVERT_USAGE},
        Refusal{"minutes past 59 after hours",
                Verb::Write,
                {"a.mp3", "--start", "1:60:00"},
                "Erreur : tovexa write : --start attend des secondes (12.5), mm:ss.s "
                "(1:02.5) ou h:mm:ss (1:50:00), pas « 1:60:00 »\n" +
                    WRITE_USAGE},
        Refusal{"a comma for a point",
                Verb::Convert,
                {"a.mp3", "-o", "-", "--fade-out", "1,5"},
                "Erreur : tovexa convert : --fade-out attend des secondes (12.5), mm:ss.s "
                "(1:02.5) ou h:mm:ss (1:50:00), pas « 1,5 »\n" +
                    CONVERT_USAGE},
        Refusal{"a time beyond any sound",
                Verb::Write,
                {"a.mp3", "--end", "99999999999999999999"},
                "Erreur : tovexa write : --end 99999999999999999999 : plus long que "
                "tout son\n" +
                    WRITE_USAGE},
        Refusal{"a start given twice",
                Verb::Write,
                {"a.mp3", "--start", "1", "--start", "2"},
                "Erreur : tovexa write : --start donné plusieurs fois\n" + WRITE_USAGE},
        Refusal{"times for a verb that writes no sound",
                Verb::Format,
                {"--yes", "--start", "1"},
                "Erreur : tovexa format : option inconnue : --start\n"
                "Usage : tovexa format [--port PORT]… [--all] --yes"},
        Refusal{"an operand where none is taken",
                Verb::Info,
                {"extra"},
                "Erreur : tovexa info : argument en trop : extra\n"
                "Usage : tovexa info [--port PORT]… [--all] [--json]"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::app
