#!/usr/bin/env bash
# The package check's verdict on the QML modules the window loads: each from
# a package the .deb depends on, and a plain sentence naming the module when
# one is not, even when no package provides it.
#   check_package_owners_test.sh scripts/check_package.sh
set -uo pipefail
# shellcheck source=../../scripts/check_package.sh
source "$1"
# The script sets -e for itself; these checks look at failures.
set +e

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Runs check_qml_owners in a subshell (it exits on a failure); EXPECTED is
# its whole standard error, empty for a pass.
expect() {
  local expected=$1 got
  shift
  got=$( (check_qml_owners "$@") 2>&1 >/dev/null)
  if [ "$got" != "$expected" ]; then
    printf 'FAIL check_qml_owners %s\n  expected: %s\n  got:      %s\n' "$*" "$expected" "$got" >&2
    failures=$((failures + 1))
  fi
}

mkdir -p "$scratch/qml/Stray/Module"
printf 'module Stray.Module\nplugin strayplugin\n' >"$scratch/qml/Stray/Module/qmldir"
expect "check_package: the window loads the QML module Stray.Module ($scratch/qml/Stray/Module/qmldir), which no installed package provides: the package cannot depend on it" \
  "libc6 (>= 2.34), qml6-module-qtquick" "$scratch/qml/Stray/Module/qmldir"

quick=$(dpkg -L qml6-module-qtquick 2>/dev/null | grep '/QtQuick/qmldir$' | head -n1)
if [ -n "$quick" ]; then
  expect "" "libc6 (>= 2.34), qml6-module-qtquick" "$quick"
  expect "" "qml6-module-qtquick (>= 6.4), libc6" "$quick"
  expect "check_package: the window loads the QML module QtQuick from qml6-module-qtquick, which the package does not depend on" \
    "libc6 (>= 2.34), qml6-module-qtquick-controls" "$quick"
else
  echo "qml6-module-qtquick is not installed: only the module no package provides was checked" >&2
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "check_qml_owners: every case passed"
