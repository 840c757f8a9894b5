#!/usr/bin/env bash
# Checks a manual page of Tovexa against the program's own help, as man
# shows it: the synopsis of the window and of every verb, each verb's
# options and how its times are written, the program's options, its exit
# statuses and the environment it reads; and man finds nothing to warn
# about. Used on the build's page (CTest) and on the package's
# (check_package.sh).
#   scripts/check_man_page.sh TOVEXA_PROGRAM PAGE
set -uo pipefail

tovexa=$1
page=$2
failures=0

problem() {
  echo "check_man_page: $*" >&2
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Wide, so that no option is broken across lines.
MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>"$scratch/warnings" |
  col -bx >"$scratch/page"
[ -s "$scratch/page" ] || problem "man shows nothing for $page"
[ -s "$scratch/warnings" ] && problem "man warns about $page: $(cat "$scratch/warnings")"

# The lines of the page's section TITLE (a line of its own, not indented),
# or of its subsection (indented by three) when SUB is given.
section() {
  awk -v title="$1" -v sub_title="${2-}" '
    /^[^ ]/ { in_section = ($0 == title); in_sub = 0; next }
    in_section && /^   [^ ]/ { in_sub = ($0 == "   " sub_title); next }
    in_section && (sub_title == "" || in_sub) { print }
  ' "$scratch/page"
}
# Blanks squeezed: the page fills its lines as it likes.
squeezed() {
  tr -s ' \n' '  '
}
# The options a help lists ("  -h, --help", "  --port PORT"), one a line.
help_options() {
  grep -o '^  \(-[a-z], \)\?-\{1,2\}[a-z][a-z-]*' | grep -o -- '-\{1,2\}[a-z][a-z-]*' | sort -u
}
# The entries a help section lists: its first word, one a line.
help_entries() {
  sed -n "/^$1 :\$/,/^\$/p" | sed -n 's/^  \([^ ]\{1,\}\).*/\1/p'
}
# True when LINES hold an entry starting with WORD, as .TP sets it.
has_entry() {
  grep -q -- "^       \(-[a-z], \)\?$1\( \|,\|\$\)" <<<"$2"
}

help=$("$tovexa" --help) || {
  problem "$tovexa --help fails"
  exit 1
}
synopsis=$(section SYNOPSIS | squeezed)
[[ " $synopsis " == *" tovexa [FICHIER] "* ]] ||
  problem "the synopsis does not show the window's file, tovexa [FICHIER]: $synopsis"

verbs=$(sed -n 's/^  tovexa \([a-z][a-z-]*\).*/\1/p' <<<"$help")
[ -n "$verbs" ] || problem "no verb found in $tovexa --help"
for verb in $verbs; do
  verb_help=$("$tovexa" "$verb" --help)
  usage=$(head -n1 <<<"$verb_help" | sed 's/^Usage : //')
  [[ $synopsis == *"$usage"* ]] || problem "the synopsis lacks $usage"
  lines=$(section VERBES "$verb")
  [ -n "$lines" ] || problem "no section for the verb $verb under VERBES"
  for option in $(help_options <<<"$verb_help"); do
    has_entry "$option" "$lines" || problem "$verb: the page does not describe $option"
  done
  if grep -q '^  --[a-z-]* S ' <<<"$verb_help"; then
    grep -q '1:02\.5' <<<"$lines" || problem "$verb: the page does not say how a time S is written"
  fi
done

lines=$(section OPTIONS)
for option in $(sed -n '/^Options :$/,/^$/p' <<<"$help" | help_options); do
  has_entry "$option" "$lines" || problem "OPTIONS does not describe $option"
done
lines=$(section "CODE DE RETOUR")
for status in $(help_entries "Codes de sortie" <<<"$help"); do
  has_entry "$status" "$lines" || problem "CODE DE RETOUR does not give the status $status"
done
lines=$(section ENVIRONNEMENT)
for variable in $(help_entries Environnement <<<"$help"); do
  has_entry "$variable" "$lines" || problem "ENVIRONNEMENT does not describe $variable"
done

if [ "$failures" -gt 0 ]; then
  echo "check_man_page: $failures problem(s) in $page" >&2
  exit 1
fi
echo "check_man_page: $page describes everything the help does"
