#!/usr/bin/env bash
# Checks a Debian package of Tovexa from the outside, as a user's machine
# would meet it: unpacked into a temporary root, its program must answer
# --version and --help, read the simulated board and decode an MP3; the QML modules its
# window really loads must be among the package's dependencies; its
# description must name every verb, its manual page describe all the help
# does, its bash completion offer every verb and long option that the help
# lists, its desktop entry be valid with nothing to say, and lintian must
# find no error nor warning.
#   scripts/check_package.sh PACKAGE.deb
set -euo pipefail

fail() {
  echo "check_package: $*" >&2
  exit 1
}

# Each QML module (its qmldir file) must come from a package that DEPENDS
# (", a, b (>= 1)," as dpkg-deb gives it, between commas) names.
check_qml_owners() {
  local depends=", $1," qmldir module owner
  shift
  for qmldir in "$@"; do
    module=$(sed -n 's/^module[[:space:]]\{1,\}\([^[:space:]]*\).*/\1/p' "$qmldir" 2>/dev/null | head -n1)
    module=${module:-$(dirname "$qmldir")}
    owner=$(dpkg-query --search "$qmldir" 2>/dev/null | head -n1 | cut -d: -f1) || true
    [ -n "$owner" ] ||
      fail "the window loads the QML module $module ($qmldir), which no installed package provides: the package cannot depend on it"
    case "$depends" in
      *", $owner,"* | *", $owner "*) ;;
      *) fail "the window loads the QML module $module from $owner, which the package does not depend on" ;;
    esac
  done
}

# Sourced, it only defines the checks above (for the tests).
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

deb=$(realpath "$1")
fixtures=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../tests/audio/fixtures")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
tovexa="$root/usr/bin/tovexa"

version=$(dpkg-deb -f "$deb" Version)
# Outputs are taken whole before they are searched: grep -q leaving early
# would make the program die of a broken pipe.
version_line=$("$tovexa" --version) || fail "--version fails"
grep -q "^tovexa $version\b" <<<"$version_line" || fail "--version gives '$version_line', not tovexa $version"
help=$("$tovexa" --help) || fail "--help fails"
board=$(TOVEXA_SIMULATOR= "$tovexa" info) || fail "info fails on the simulated board"
grep -q "^Bruiteur " <<<"$board" || fail "info does not show the simulated board: $board"
# FFmpeg's decoding is a module the program loads when it first needs it:
# the package must hold it where the installed program looks.
"$tovexa" convert "$fixtures/tone_mono_44100.mp3" -o "$root/converted.wav" ||
  fail "convert cannot decode an MP3 (is the FFmpeg module in the package?)"

# The window, left running for a few seconds, tells through the files it
# opens which QML modules it loads; dpkg tells which package holds each. A
# container that refuses ptrace cannot tell: the check is then skipped, and
# said so.
if strace -qq -o /dev/null true 2>/dev/null; then
  trace="$root/trace"
  status=0
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software TOVEXA_SIMULATOR= \
    strace -f -qq -e trace=openat -e signal=none -o "$trace" timeout 8 "$tovexa" || status=$?
  [ "$status" -eq 124 ] || fail "the window stopped by itself (status $status)"
  mapfile -t qmldirs < <(grep -o '"[^"]*/qmldir"' "$trace" | tr -d '"' | sort -u)
  [ "${#qmldirs[@]}" -gt 0 ] || fail "the window loaded no QML module"
  check_qml_owners "$(dpkg-deb -f "$deb" Depends)" "${qmldirs[@]}"
else
  echo "check_package: strace cannot trace here; the QML modules the window opens were not checked" >&2
fi

# What bash offers for a command line whose last word is being completed.
completions() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"
           COMP_POINT=${#COMP_LINE}; _tovexa
           printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/tovexa" "$@"
}
long_options() {
  grep -o '^  \(-[a-z], \)\?--[a-z][a-z-]*' | grep -o -- '--[a-z-]*' || true
}
offers() {
  local word=$1
  shift
  grep -qx -- "$word" <<<"$(completions "$@")" || fail "completing '$*' does not offer $word"
}
mapfile -t verbs < <(sed -n 's/^  tovexa \([a-z][a-z-]*\).*/\1/p' <<<"$help")
[ "${#verbs[@]}" -gt 0 ] || fail "no verb found in --help"
for option in $(long_options <<<"$help"); do offers "$option" tovexa --; done
for verb in "${verbs[@]}"; do
  offers "$verb" tovexa ""
  for option in $("$tovexa" "$verb" --help | long_options); do offers "$option" tovexa "$verb" --; done
done

description=$(dpkg-deb -f "$deb" Description)
for verb in "${verbs[@]}"; do
  grep -qw -- "$verb" <<<"$description" || fail "the package's description does not name the verb $verb"
done
bash "$(dirname "${BASH_SOURCE[0]}")/check_man_page.sh" "$tovexa" \
  "$root/usr/share/man/man1/tovexa.1.gz" || fail "the manual page does not describe what the help does"

said=$(desktop-file-validate "$root/usr/share/applications/tovexa.desktop" 2>&1) ||
  fail "the desktop entry is not valid: $said"
[ -z "$said" ] || fail "desktop-file-validate has something to say: $said"
lintian --fail-on error,warning "$deb"
echo "check_package: $(basename "$deb") is sound"
