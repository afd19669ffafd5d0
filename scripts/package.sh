#!/usr/bin/env bash
# Builds the Debian package of both programs from a Release build and checks
# it without installing it on this machine:
#   - the file list (dpkg-deb -c): both executables, both .desktop entries,
#     both icons, nothing else of the build;
#   - the control fields: the Qt 6 runtime dependencies;
#   - dpkg -i into a temporary root (dpkg --root) leaves `korvel --help` and
#     a `skettan --png` drawing runnable from there.
#   scripts/package.sh            build in build-package/, package and check
# The package is left in build-package/ (tracemachining_*.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
scripts/setup.sh

build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACE_BUILD_TESTS=OFF -DTRACE_BUILD_BENCH=OFF \
      -DTRACE_WERROR="${TRACE_WERROR:-OFF}"
cmake --build "$build" --parallel
rm -f "$build"/tracemachining_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/tracemachining_*.deb)
echo "Package: $deb"

fail() {
    echo "package check failed: $*" >&2
    exit 1
}

# The file list: exactly these files (folders aside).
expected="./usr/bin/korvel
./usr/bin/skettan
./usr/share/applications/korvel.desktop
./usr/share/applications/skettan.desktop
./usr/share/icons/hicolor/scalable/apps/korvel.svg
./usr/share/icons/hicolor/scalable/apps/skettan.svg"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$files" != "$expected" ]; then
    echo "expected:" >&2; echo "$expected" >&2
    echo "found:" >&2; echo "$files" >&2
    fail "unexpected file list"
fi

# The dependencies on the Qt 6 runtime.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins qt6-translations-l10n; do
    grep -qw -- "$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done
grep -q '^Icon=korvel$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/korvel.desktop) \
    || fail "korvel.desktop has no icon"
grep -q '^MimeType=text/plain;$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/skettan.desktop) \
    || fail "skettan.desktop offers no plain text"

# dpkg -i into a temporary root, never into this machine. The Qt libraries
# come from this machine, so their dependencies are not looked for there.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
target="$tmp/root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
force=(--force-depends --force-script-chrootless)
[ "$(id -u)" -eq 0 ] || force+=(--force-not-root)
dpkg --root="$target" --log="$tmp/dpkg.log" "${force[@]}" -i "$deb"
dpkg --root="$target" -s tracemachining | grep -q '^Status: install ok installed$' || fail "not installed in $target"

help=$("$target/usr/bin/korvel" --help) || fail "korvel --help failed"
grep -q '^Использование:' <<<"$help" || fail "korvel --help printed no usage"
"$target/usr/bin/skettan" --png "$tmp/outer.png" "$root_dir/examples/outer.txt" || fail "skettan --png failed"
[ -s "$tmp/outer.png" ] || fail "skettan --png wrote nothing"

echo "Package check passed: $(basename "$deb")"
