#!/usr/bin/env bash
# Makes the Debian package in a build folder and checks it: the files it holds, the libraries
# dpkg-shlibdeps found it to depend on, and no error from lintian (its warnings are shown).
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cd "$build"
rm -f morvathelin_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; fail "cpack -G DEB failed"; }
debs=(morvathelin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no package"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in usr/bin/morvathelin usr/share/man/man1/morvathelin.1.gz \
  usr/share/bash-completion/completions/morvathelin usr/share/doc/morvathelin/copyright; do
  grep -qx "\./$file" <<<"$contents" || fail "$deb lacks $file; it holds:"$'\n'"$contents"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 'libncursesw6|libtinfo6' libpng16-16; do
  grep -Eq "(^|, )($library) " <<<"$depends" || fail "Depends lacks $library: $depends"
done

# A batch run loads no library it does not use: the terminal and PNG libraries are loaded by the
# interactive program and the plot when they start, so the program's own links name none of them.
needed=$(readelf -d "$build/morvathelin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for library in libncursesw libtinfo libpng libz; do
  [[ " $needed" != *" $library"* ]] || fail "the program links $library at start: $needed"
done

# The packed program, stripped, still runs.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
[ "$("$unpacked/usr/bin/morvathelin" --version)" = "$("$build/morvathelin" --version)" ] ||
  fail "the packed program does not run"

# lintian warns that it runs as root; that and its other warnings do not fail the check.
report=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1) ||
  { echo "$report"; fail "lintian reports errors on $deb"; }
[ -z "$report" ] || { echo "lintian on $deb:"; echo "$report"; }
echo "$deb: $(wc -l <<<"$contents") entries, Depends: $depends"
