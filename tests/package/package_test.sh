#!/usr/bin/env bash
# Makes the Debian package of a build tree with cpack, in a directory of its own, and checks
# it as a packager would: lintian must report no error and no warning, the package must hold
# the README beside the copyright file and the changelog, and the program it installs must
# run and print the build's version.
#
#   package_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail

cpack="$1"
build="$2"
version="$3"
out="$build/package_test"

if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (.ci/run installs it on Debian)"
  exit 1
fi

rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=("$out"/dollar-euro_*.deb)

status=0
echo "lintian ${deb[0]##*/}:"
lintian --fail-on error,warning "${deb[0]}" 2>&1 | grep -v '^running with root privileges' ||
  true
lintian --fail-on error,warning "${deb[0]}" >/dev/null 2>&1 || status=1

contents="$(dpkg-deb -c "${deb[0]}")"
for file in usr/bin/dollar-euro usr/share/man/man1/dollar-euro.1.gz \
  usr/share/doc/dollar-euro/copyright usr/share/doc/dollar-euro/changelog.Debian.gz \
  usr/share/doc/dollar-euro/README.md; do
  if ! grep -q " \./$file\$" <<<"$contents"; then
    echo "missing from the package: /$file"
    status=1
  fi
done

dpkg-deb -x "${deb[0]}" "$out/root"
printed="$("$out/root/usr/bin/dollar-euro" --version | head -n 1)"
if [ "$printed" != "dollar-euro $version" ]; then
  echo "the packaged program prints \"$printed\", not \"dollar-euro $version\""
  status=1
fi

[ "$status" -eq 0 ] && echo "package ${deb[0]##*/}: no lintian error or warning"
exit "$status"
