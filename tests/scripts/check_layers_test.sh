#!/usr/bin/env bash
# scripts/check-layers on a copy of the tree: the tree as it stands passes, and each fault planted
# in a fresh copy fails it with its own complaint.
# Usage: check_layers_test.sh path/to/the/source/tree
set -euo pipefail
TOP=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A fresh copy of what the check reads: the sources, the map and the script.
fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts"
  cp -r "$TOP/src" "$work/tree/src"
  cp "$TOP/ARCHITECTURE.md" "$work/tree/"
  cp "$TOP/scripts/check-layers" "$work/tree/scripts/"
  # The paths the map names outside src/ need only to be there.
  grep -oE '(^|[^A-Za-z0-9_])(tests|bench|fuzz|scripts)/[A-Za-z0-9_./-]*' "$TOP/ARCHITECTURE.md" |
    sed -E 's/^[^a-z]//; s/\.$//' | while IFS= read -r named; do
    case $named in
      */) mkdir -p "$work/tree/$named" ;;
      *) mkdir -p "$(dirname "$work/tree/$named")" && touch "$work/tree/$named" ;;
    esac
  done
}

fresh_copy
if ! out=$(bash "$work/tree/scripts/check-layers" 2>&1); then
  echo "FAIL: the tree as it stands fails the check:"
  echo "$out"
  failed=1
fi

# Each case: a fault planted with a shell command run in the copy, and the complaint expected.
cases=(
  'mkdir src/newroom && touch src/newroom/a.h'
  'src/newroom/ has no layer in scripts/check-layers'

  'mkdir src/newroom && touch src/newroom/a.h'
  'ARCHITECTURE.md does not name src/newroom/'

  'rm src/files/deferred_names.h'
  'ARCHITECTURE.md names src/files/deferred_names.h, which is gone'

  'echo "#include <unistd.h>" >> src/display/screen.h'
  'src/display/screen.h includes <unistd.h>: common, text and display call no system'

  'echo "  #  include <sys/stat.h>" >> src/common/utf8.cpp'
  'src/common/utf8.cpp includes <sys/stat.h>: common, text and display call no system'

  'echo "#include <filesystem>" >> src/text/shown_name.cpp'
  'src/text/shown_name.cpp includes <filesystem>: common, text and display call no system'

  'echo "#include \"terminal/terminal.h\"" >> src/batch/batch.cpp'
  'src/batch/batch.cpp (batch) includes terminal/terminal.h (terminal)'

  'echo "#include \"terminal/terminal.h\"" >> src/keys/key_entry_dialogue.cpp'
  'src/keys/key_entry_dialogue.cpp (keys:dialogue) includes terminal/terminal.h (terminal)'

  'echo "#include \"files/drives.h\"" >> src/cipher/file_cipher.cpp'
  'src/cipher/file_cipher.cpp (cipher) includes files/drives.h (files)'

  'echo "#include \"keys/key_entry_dialogue.h\"" >> src/generator/key_analysis.cpp'
  'src/generator/key_analysis.cpp (generator) includes keys/key_entry_dialogue.h (keys:dialogue)'

  'echo "#include \"terminal/terminal.h\"" >> src/files/posix_file.cpp'
  'src/files/posix_file.cpp (files) includes terminal/terminal.h (terminal)'

  'echo "#include \"files/drives.h\"" >> src/host/system_clock.cpp'
  'src/host/system_clock.cpp (host) includes files/drives.h (files)'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  plant=${cases[i]}
  expected=${cases[i + 1]}
  fresh_copy
  (cd "$work/tree" && eval "$plant")
  if out=$(bash "$work/tree/scripts/check-layers" 2>&1); then
    echo "FAIL: the check passes after: $plant"
    failed=1
  elif ! grep -qF "check-layers: $expected" <<<"$out"; then
    echo "FAIL: after '$plant' the check says:"
    echo "$out"
    echo "expected: check-layers: $expected"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "check-layers: the tree and $((${#cases[@]} / 2)) planted faults as expected"
exit "$failed"
