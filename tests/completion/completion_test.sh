#!/usr/bin/env bash
# Completes tovexa command lines as bash would, in a folder of awkward names
# (spaces, brackets, colons, a leading dash), and checks what is offered:
# exactly the names that match, each whole, and nothing printed on the way.
#   completion_test.sh packaging/tovexa.bash
set -uo pipefail

completion=$(realpath "$1")
bash_completion=${BASH_COMPLETION_SCRIPT:-/usr/share/bash-completion/bash_completion}
if [ ! -r "$bash_completion" ]; then
  echo "bash-completion is not installed ($bash_completion)" >&2
  exit 77
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch 'alarm [v2].wav' 'alarm 2.wav' 'my song.wav' 'take:1.wav' 'take:2.wav' -- '-loud.wav' \
  'fw [old].hex' 'fw.txt'
mkdir 'fw dir'

failures=0

# The words bash gives a completion function for LINE, the cursor at its end:
# split at unquoted blanks, and at the word-break characters ':' and '=',
# which become words of their own; quotes and backslashes stay as typed.
split_line() {
  local line=$1 word= quote= c i
  words=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [ -n "$quote" ]; then
      word+=$c
      [ "$c" = "$quote" ] && quote=
    elif [ "$c" = "\\" ]; then
      word+=${line:i:2}
      i=$((i + 1))
    elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
      word+=$c
      quote=$c
    elif [ "$c" = " " ]; then
      [ -n "$word" ] && words+=("$word")
      word=
    elif [ "$c" = ":" ] || [ "$c" = "=" ]; then
      [ -n "$word" ] && words+=("$word")
      words+=("$c")
      word=
    else
      word+=$c
    fi
  done
  words+=("$word")
  # "a:" leaves an empty word after the colon only when nothing follows it.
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
  for library in yes no; do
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
    check $library 'tovexa wr' 'write'
    check $library 'tovexa info --port /nonexistent-tovexa/'
  done
  # Bash replaces only what follows the last colon: the part before it is left
  # out of the offers, so that it is not written twice.
  check yes 'tovexa write take:' '1.wav' '2.wav'
  check yes 'tovexa write take:1' '1.wav'
  check yes 'tovexa write take' 'take:1.wav' 'take:2.wav'
  check yes 'tovexa write --port='
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "completion: every case passed"
