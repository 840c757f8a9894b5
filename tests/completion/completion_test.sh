#!/usr/bin/env bash
# Completes tovexa command lines as bash would, in a folder of awkward names
# (spaces, brackets, colons, a backslash, a leading dash), and checks what is
# offered: exactly the names that match, each whole, and nothing printed on
# the way; with bash-completion loaded and without it. Then types a few lines
# into a real interactive bash, Tab and all, and last checks the completion
# against the program's own help: every verb and option offered, and none
# that the program does not take.
#   completion_test.sh COMPLETION_SCRIPT TOVEXA_PROGRAM
set -uo pipefail

completion=$(realpath "$1")
tovexa=$(realpath "$2")
type_tab=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/type_tab.py
bash_completion=${BASH_COMPLETION_SCRIPT:-/usr/share/bash-completion/bash_completion}
libraries=(no)
if [ -r "$bash_completion" ]; then
  libraries+=(yes)
else
  echo "bash-completion is not installed ($bash_completion): only bash without it is tried" >&2
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch 'alarm [v2].wav' 'alarm 2.wav' 'my song.wav' 'take:1.wav' 'take:2.wav' -- '-loud.wav' \
  'fw [old].hex' 'fw.txt' 'a:b.wav' 'back\slash.wav' "l'alarme du matin.wav" 'say "hi".wav'
mkdir 'fw dir'

failures=0

# The words bash gives a completion function for LINE, the cursor at its end:
# split at unquoted blanks, and at the word-break characters ':' and '=',
# a run of which is a word of its own; quotes and backslashes stay as typed.
# A blank at the end leaves an empty word to complete, a break character
# does not ("take:" is "take" and ":").
split_line() {
  local line=$1 word= quote= run=false c i
  words=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [ -n "$quote" ]; then
      word+=$c
      [ "$c" = "$quote" ] && quote=
      continue
    fi
    if [ "$c" = " " ]; then
      [ -n "$word" ] && words+=("$word")
      word=
      run=false
      continue
    fi
    if [[ $c == [:=] ]]; then
      $run || { [ -n "$word" ] && words+=("$word") && word=; }
      word+=$c
      run=true
      continue
    fi
    if $run; then
      words+=("$word")
      word=
      run=false
    fi
    if [ "$c" = "\\" ]; then
      word+=${line:i:2}
      i=$((i + 1))
    else
      word+=$c
      [ "$c" = "'" ] || [ "$c" = '"' ] && quote=$c
    fi
  done
  words+=("$word")
}

# What _tovexa offers for LINE, one name a line, sorted; what it printed on
# standard error goes to $folder/stderr. Runs in a fresh bash, with or
# without bash-completion, and with or without failglob (set as some users
# have it: a pattern that matches nothing is then an error).
offers_for() {
  local with_library=$1 line=$2
  split_line "$line"
  bash -c '
    [ "$1" = yes ] && source "$2"
    source "$3"
    [ "$4" = failglob ] && shopt -s failglob
    shift 5
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE=$LINE
    COMP_POINT=${#LINE}
    _tovexa
    printf "%s\n" "${COMPREPLY[@]}"
  ' _ "$with_library" "$bash_completion" "$completion" "$glob" -- "${words[@]}" \
    2>"$folder/stderr" | sort
}

check() {
  local with_library=$1 line=$2 expected got
  shift 2
  expected=$(printf '%s\n' "$@" | sort)
  got=$(LINE=$line offers_for "$with_library" "$line")
  if [ "$got" != "$expected" ]; then
    printf 'FAIL (%s bash-completion, %s) %s\n  expected: %s\n  got:      %s\n' "$with_library" "$glob" \
      "$line" "${expected//$'\n'/ | }" "${got//$'\n'/ | }" >&2
    failures=$((failures + 1))
  fi
  if [ -s "$folder/stderr" ]; then
    printf 'FAIL (%s bash-completion, %s) %s printed: %s\n' "$with_library" "$glob" "$line" \
      "$(cat "$folder/stderr")" >&2
    failures=$((failures + 1))
  fi
}

for glob in failglob default; do
  for library in "${libraries[@]}"; do
    # A bracket is part of the name, never a pattern that could pick another file.
    check $library 'tovexa write alarm\ \[' 'alarm [v2].wav'
    check $library 'tovexa write "alarm [' 'alarm [v2].wav'
    check $library "tovexa write 'alarm [" 'alarm [v2].wav'
    check $library 'tovexa write alarm\ 2' 'alarm 2.wav'
    check $library 'tovexa write my' 'my song.wav'
    check $library 'tovexa convert -o alarm\ \[' 'alarm [v2].wav'
    # A dash starts an option, unless it comes after "--" or behind a folder.
    check $library 'tovexa write -- -' '-loud.wav'
    check $library 'tovexa write ./-' './-loud.wav'
    check $library 'tovexa write --n' '--normalize'
    check $library 'tovexa flash --image fw' 'fw [old].hex' 'fw dir'
    check $library 'tovexa info --port /nonexistent-tovexa/'
    # The first word is a verb, or the file the window opens with.
    check $library 'tovexa wr' 'write'
    check $library 'tovexa my' 'my song.wav'
    check $library 'tovexa alarm\ \[' 'alarm [v2].wav'
    check $library 'tovexa --v' '--version'
    # Bash replaces only what follows the last colon: the part before it is
    # left out of the offers, so that it is not written twice. The name is
    # matched whole, not from the colon on.
    check $library 'tovexa write take:' '1.wav' '2.wav'
    check $library 'tovexa write take:1' '1.wav'
    check $library 'tovexa write a:b' 'b.wav'
    check $library 'tovexa write take' 'take:1.wav' 'take:2.wav'
    check $library 'tovexa take:' '1.wav' '2.wav'
    check $library 'tovexa convert my\ song.wav -o a:' 'b.wav'
    # A quoted or escaped colon breaks no word: the name is offered whole.
    check $library "tovexa write 'take:1" 'take:1.wav'
    check $library 'tovexa write take\:1' 'take:1.wav'
    check $library 'tovexa write --port='
  done
done

# A real bash on a terminal: what the line becomes after Tab.
typed() {
  local setup="source '$completion'"
  [ "$1" = yes ] && setup="source '$bash_completion'; $setup"
  shift
  python3 "$type_tab" "$folder" "$setup" "$@"
}
lines=('tovexa write a:b' 'tovexa write take:1' "tovexa write 'take:1" 'tovexa write a\:b'
  'tovexa my' 'tovexa wr' 'tovexa write my\ song.wav --fade-in 1 --tra'
  "tovexa write l\\'al" "tovexa l\\'al" 'tovexa write "say \"h'
  'tovexa write say\ \"h' 'tovexa write back\\s' 'tovexa convert x -o "back\\s')
expected=('[tovexa write a:b.wav ]' '[tovexa write take:1.wav ]' "[tovexa write 'take:1.wav' ]"
  '[tovexa write a\:b.wav ]' '[tovexa my\ song.wav ]' '[tovexa write ]'
  '[tovexa write my\ song.wav --fade-in 1 --trace ]'
  "[tovexa write l\\'alarme\\ du\\ matin.wav ]" "[tovexa l\\'alarme\\ du\\ matin.wav ]"
  '[tovexa write "say \"hi\".wav" ]'
  '[tovexa write say\ \"hi\".wav ]' '[tovexa write back\\slash.wav ]'
  '[tovexa convert x -o "back\\slash.wav" ]')
if command -v python3 >/dev/null; then
  for library in "${libraries[@]}"; do
    mapfile -t got < <(typed "$library" "${lines[@]}")
    for i in "${!lines[@]}"; do
      if [ "${got[i]-}" != "${expected[i]}" ]; then
        printf 'FAIL (%s bash-completion, on a terminal) %s<Tab>\n  expected: %s\n  got:      %s\n' \
          "$library" "${lines[i]}" "${expected[i]}" "${got[i]-nothing}" >&2
        failures=$((failures + 1))
      fi
    done
  done
else
  echo "python3 is missing: nothing was typed into a real bash" >&2
fi

# Against the program: its help lists the verbs and, verb by verb, their
# options; the completion offers exactly those.
glob=default
mkdir "$folder/empty"
cd "$folder/empty" || exit 1
offered() {
  LINE="$*" offers_for no "$*"
}
help_options() {
  grep -o '^  \(-[a-z], \)\?-\{1,2\}[a-z][a-z-]*' | grep -o -- '-\{1,2\}[a-z][a-z-]*' | sort -u
}
same() {
  local what=$1 expected=$2 got=$3
  if [ "$got" != "$expected" ]; then
    printf 'FAIL %s\n  the help:       %s\n  the completion: %s\n' "$what" "${expected//$'\n'/ }" \
      "${got//$'\n'/ }" >&2
    failures=$((failures + 1))
  fi
}
help=$("$tovexa" --help) || {
  echo "FAIL $tovexa --help" >&2
  exit 1
}
verbs=$(sed -n 's/^  tovexa \([a-z][a-z-]*\).*/\1/p' <<<"$help" | sort)
[ -n "$verbs" ] || {
  echo "FAIL no verb in $tovexa --help" >&2
  exit 1
}
# At the first word a dash starts an option: only the program's own.
same "the verbs" "$verbs" "$(offered tovexa '')"
same "the program's options" "$(sed -n '/^Options :/,/^$/p' <<<"$help" | help_options)" \
  "$(offered tovexa - | sort -u)"
for verb in $verbs; do
  same "the options of $verb" "$("$tovexa" "$verb" --help | help_options)" \
    "$(offered tovexa "$verb" - | sort -u)"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "completion: every case passed"
