#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed: its --version, a
# negative stream check with known counts, its manual page through man and its completion.
# Usage: install_test.sh CMAKE BUILD_DIR BUILT_PROGRAM VECTORS_DIR
set -euo pipefail
cmake=$1
build=$2
built=$3
vectors=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix/usr" >"$prefix/install.log" ||
  { cat "$prefix/install.log"; fail "cmake --install failed"; }
installed=(bin/morvathelin share/man/man1/morvathelin.1
  share/bash-completion/completions/morvathelin share/doc/morvathelin/README.md)
for file in "${installed[@]}"; do
  [ -f "$prefix/usr/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/usr/bin/morvathelin" ] || fail "bin/morvathelin is not executable"

# Run from elsewhere, with nothing of the build tree at hand.
cd "$prefix"
cp "$vectors/v5_m1e15_py8.key" k.key
bin=$prefix/usr/bin/morvathelin
version=$("$bin" --version)
[ "$version" = "$("$built" --version)" ] || fail "the installed program says '$version'"
[[ $version =~ ^morvathelin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
checked=$("$bin" check --keys k.key --iterations 60000)
[ "$(sed -n 2p <<<"$checked")" = "Errors: X 0 Y 3 Z 6" ] || fail "check printed: $checked"

if command -v man >/dev/null; then
  page=$(MANPATH="$prefix/usr/share/man" man -w morvathelin) || fail "man finds no page"
  [ "$page" = "$prefix/usr/share/man/man1/morvathelin.1" ] || fail "man found $page"
fi
# The completion is loaded by the command's name and completes its subcommands.
(
  source "$prefix/usr/share/bash-completion/completions/morvathelin"
  COMP_WORDS=(morvathelin ch)
  COMP_CWORD=1
  _morvathelin
  [ "${COMPREPLY[*]}" = check ]
) || fail "the installed completion does not complete 'morvathelin ch'"
