#!/usr/bin/env bash
# A firmware or format guard given to one package build must not stay in the
# next: each run says what it embeds, the defaults when it is given nothing.
#   package_settings_test.sh scripts/package.sh
set -uo pipefail
package=$(realpath "$1")
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
failures=0

# The line package.sh prints about what it embeds.
settings_of() {
  TOVEXA_PACKAGE_BUILD=$build bash "$package" --configure-only "$@" 2>&1 >/dev/null |
    grep '^package.sh: embeds ' || echo "no settings line; status $?"
}

expect() {
  local expected=$1 got
  shift
  got=$(settings_of "$@")
  if [[ $got != *"$expected"* ]]; then
    printf 'FAIL package.sh %s\n  expected: …%s…\n  got:      %s\n' "$*" "$expected" "$got" >&2
    failures=$((failures + 1))
  fi
}

source_dir=$(cd "$(dirname "$package")/.." && pwd)
copy=$build-maker.hex
trap 'rm -rf "$build" "$copy"' EXIT
# Another image: the stand-in's text with one more blank line.
{ cat "$source_dir/firmware/standin_firmware.hex"; echo; } >"$copy"

expect "firmware $copy (the maker's, or another chosen image) and the format guard 1234" \
  -DTOVEXA_FORMAT_GUARD=1234 -DTOVEXA_FIRMWARE_HEX="$copy"
expect "(the stand-in, which flashes only the simulated board) and the format guard 5AA5"
expect "and the format guard 0F0F" -DTOVEXA_FORMAT_GUARD=0F0F

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "package.sh settings: every case passed"
