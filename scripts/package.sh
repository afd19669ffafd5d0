#!/usr/bin/env bash
# Builds the Debian package of both programs from a Release build and checks
# it without installing it on this machine:
#   - the file list (dpkg-deb -c): both executables, both .desktop entries,
#     both icons, the G-code file type, the manual pages, the metainfo, the
#     copyright and the changelog, nothing else of the build;
#   - the control fields: the Qt 6 runtime dependencies;
#   - lintian: no error and no warning;
#   - dpkg -i into a temporary root (dpkg --root) leaves `korvel --help` and
#     a `skettan --png` drawing runnable from there;
#   - there, desktop-file-validate on both entries, appstreamcli validate on
#     both metainfo files and on the tree, man -l on both manual pages (each option
#     and exit status of --help in its page);
#   - the file types and defaults of a desktop that sees the temporary root
#     (XDG_DATA_DIRS, its own databases): G-code names open in Skettan,
#     plain text keeps the default it had, other formats keep their types.
#   scripts/package.sh            build in build-package/, package and check
# The package is left in build-package/ (tracemachining_*.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
# The tools of the checks: libfile-mimeinfo-perl gives xdg-mime its file
# types where no desktop is named, libglib2.0-bin (gio) where GNOME, Xfce,
# MATE and the like are.
scripts/setup.sh desktop-file-utils lintian appstream shared-mime-info xdg-utils man-db \
    libfile-mimeinfo-perl libglib2.0-bin

build=build-package
# Debian's hardening flags, as its own packages are built.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACE_BUILD_TESTS=OFF -DTRACE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" -DTRACE_WERROR="${TRACE_WERROR:-OFF}"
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
./usr/share/doc/tracemachining/changelog.gz
./usr/share/doc/tracemachining/copyright
./usr/share/icons/hicolor/scalable/apps/korvel.svg
./usr/share/icons/hicolor/scalable/apps/skettan.svg
./usr/share/man/man1/korvel.1.gz
./usr/share/man/man1/skettan.1.gz
./usr/share/metainfo/org.example.tracemachining.korvel.metainfo.xml
./usr/share/metainfo/org.example.tracemachining.skettan.metainfo.xml
./usr/share/mime/packages/tracemachining-gcode.xml"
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

# lintian: errors and warnings fail, information is shown.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"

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
share="$target/usr/share"

help=$("$target/usr/bin/korvel" --help) || fail "korvel --help failed"
grep -q '^Использование:' <<<"$help" || fail "korvel --help printed no usage"
skettan_help=$("$target/usr/bin/skettan" --help) || fail "skettan --help failed"
"$target/usr/bin/skettan" --png "$tmp/outer.png" "$root_dir/examples/outer.txt" || fail "skettan --png failed"
[ -s "$tmp/outer.png" ] || fail "skettan --png wrote nothing"

# The desktop entries and the metainfo as installed.
grep -q '^Icon=korvel$' "$share/applications/korvel.desktop" || fail "korvel.desktop has no icon"
grep -q '^MimeType=text/x\.gcode;$' "$share/applications/skettan.desktop" \
    || fail "skettan.desktop does not offer exactly the G-code type"
desktop-file-validate "$share/applications/korvel.desktop" "$share/applications/skettan.desktop" \
    || fail "desktop-file-validate rejected an entry"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml || fail "appstreamcli rejected a metainfo file"
# The same with the entries and icons they point to, as a software centre
# reads the installed tree.
appstreamcli validate-tree --no-net "$target" || fail "appstreamcli rejected the installed tree"

# The manual pages: rendered by man without a warning, and each option of
# the program's --help in its page.
check_manual() { # NAME HELP-TEXT
    local page="$share/man/man1/$1.1.gz" text warnings option
    warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) \
        || fail "man could not render $1(1)"
    [ -z "$warnings" ] || fail "man warns about $1(1): $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b) || fail "man -l $1(1) failed"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$text" || fail "$1(1) has no section $section"
    done
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$2" | sort -u); do
        grep -q -- "$option" <<<"$text" || fail "$1(1) lacks the option $option of $1 --help"
    done
    # Each exit status of --help ("Код завершения: 0 - ...; 1 - ...") in EXIT STATUS.
    local statuses status listed
    statuses=$(sed -n '/^Код завершения:/,$p' <<<"$2" | grep -o -E '(^|[ ;:])[0-9] - ' | tr -dc '0-9\n')
    [ -n "$statuses" ] || fail "$1 --help names no exit status"
    listed=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text")
    for status in $statuses; do
        grep -q -E "^ +$status( |\$)" <<<"$listed" || fail "$1(1) lacks the exit status $status of $1 --help"
    done
}
check_manual korvel "$help"
check_manual skettan "$skettan_help"

# File types and default programs as a desktop sees them. The temporary
# root stands for the whole system: beside the package's files it gets this
# machine's MIME definitions and desktop entries, and its databases are built
# as the triggers of shared-mime-info and desktop-file-utils build them on a
# real install (one database of all definitions). A second root without the
# package gives the defaults before. XDG_DATA_DIRS names only the root, the
# user's own folders are empty ones: nothing else of this machine counts.
# gio leaves out entries whose program is not in PATH: the root's is first.
view_system() { # SHARE: this machine's definitions beside those already there
    local share=$1 f
    mkdir -p "$share/mime/packages" "$share/applications"
    for f in /usr/share/mime/packages/*.xml; do
        [ -e "$share/mime/packages/${f##*/}" ] || ln -s "$f" "$share/mime/packages/"
    done
    for f in /usr/share/applications/*.desktop /usr/share/applications/*.list; do
        if [ -e "$f" ] && [ ! -e "$share/applications/${f##*/}" ]; then
            ln -s "$f" "$share/applications/"
        fi
    done
    XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
    update-desktop-database "$share/applications"
}
before_share="$tmp/before/usr/share"
view_system "$share"
view_system "$before_share"
home="$tmp/home"
mkdir -p "$home/.config" "$home/.local/share" "$tmp/xdg"
run_desktop() { # DATA-DIRS DESKTOP COMMAND...
    local dirs=$1 desktop=$2
    shift 2
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CONFIG_DIRS="$tmp/xdg" XDG_DATA_DIRS="$dirs" XDG_CURRENT_DESKTOP="$desktop" \
        XDG_UTILS_DEBUG_LEVEL=0 PATH="$target/usr/bin:$PATH" "$@" 2>/dev/null
}
with_package=$share
files_dir="$tmp/files"
mkdir -p "$files_dir"
for ext in nc ngc gcode tap cnc; do
    cp "$root_dir/examples/mill.nc" "$files_dir/mill.$ext"
done
cp "$root_dir/examples/outer.txt" "$files_dir/outer.txt"
# Files of other programs under the same names: a netCDF data set (classic
# format) and a Neo-Geo Pocket Color image.
printf 'CDF\001\000\000\000\000\000\000\000\000\000\000\000\000' >"$files_dir/data.nc"
{ printf 'COPYRIGHT BY SNK CORPORATION'; printf '\000%.0s' 1 2 3 4 5 6 7; printf '\020\000\000\000'; } \
    >"$files_dir/game.ngc"
for desktop in "" GNOME; do # xdg-mime by File::MimeInfo, then by gio
    where="${desktop:-no desktop named}"
    for ext in nc ngc gcode tap cnc; do
        type=$(run_desktop "$with_package" "$desktop" xdg-mime query filetype "$files_dir/mill.$ext") || true
        [ "$type" = text/x.gcode ] || fail "mill.$ext is '$type', not text/x.gcode ($where)"
    done
    type=$(run_desktop "$with_package" "$desktop" xdg-mime query filetype "$files_dir/outer.txt") || true
    [ "$type" = text/plain ] || fail "outer.txt is '$type', not text/plain ($where)"
    type=$(run_desktop "$with_package" "$desktop" xdg-mime query filetype "$files_dir/data.nc") || true
    [ "$type" = application/x-netcdf ] || fail "a netCDF file is '$type' ($where)"
    [ -n "$desktop" ] || continue # File::MimeInfo prefers the glob to this image's magic
    type=$(run_desktop "$with_package" "$desktop" xdg-mime query filetype "$files_dir/game.ngc") || true
    [ "$type" = application/x-neo-geo-pocket-color-rom ] || fail "a Neo-Geo image is '$type' ($where)"
done
default=$(run_desktop "$with_package" "" xdg-mime query default text/x.gcode) || true
[ "$default" = skettan.desktop ] || fail "the default for text/x.gcode is '$default', not skettan.desktop"
before=$(run_desktop "$before_share" "" xdg-mime query default text/plain) || true
after=$(run_desktop "$with_package" "" xdg-mime query default text/plain) || true
[ "$after" != skettan.desktop ] || fail "Skettan became the default for text/plain"
[ "$after" = "$before" ] || fail "the default for text/plain changed from '$before' to '$after'"
gio_plain=$(run_desktop "$with_package" GNOME gio mime text/plain) || true
! grep -q skettan <<<"$gio_plain" || fail "gio offers Skettan for text/plain: $gio_plain"
gio_gcode=$(run_desktop "$with_package" GNOME gio mime text/x.gcode) || true
grep -q '^Default application .*skettan\.desktop' <<<"$gio_gcode" \
    || fail "gio's default for text/x.gcode is not Skettan: $gio_gcode"
echo "File types: G-code names open in Skettan; the default for text/plain stays '${before:-none}'"

echo "Package check passed: $(basename "$deb")"
