#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it: the files an application menu and
# a software centre need are in place, the desktop entry and the AppStream metadata validate,
# the manual pages format without a warning, and lintian reports no error (its warnings are
# shown, not fatal). The program's hardening is the test program_hardening's
# (check-hardening.sh); packing only strips the program, which keeps it.
#   check-package.sh CPACK BUILD-DIR WORK-DIR APP-ID
set -euo pipefail

cpack=$1
build_dir=$2
work_dir=$3
app_id=$4

rm -rf "$work_dir"
mkdir -p "$work_dir"
"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work_dir" >"$work_dir/cpack.log" ||
    { cat "$work_dir/cpack.log" >&2; exit 1; }

packages=("$work_dir"/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "Expected one package in $work_dir, found: ${packages[*]}" >&2
    exit 1
fi
package=${packages[0]}
echo "== $package"
dpkg-deb --field "$package" Package Version Architecture Maintainer Depends Recommends
dpkg-deb --contents "$package"

root=$work_dir/root
dpkg-deb --extract "$package" "$root"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_file() {
    local path=$1 kind=$2
    if [ ! -f "$root/$path" ]; then
        fail "missing /$path"
    elif ! file --brief "$root/$path" | grep -q -- "$kind"; then
        fail "/$path is not $kind: $(file --brief "$root/$path")"
    fi
}

expect_file usr/bin/tovel "pie executable"
expect_file usr/share/applications/"$app_id".desktop "text"
for size in 16 32 48 64 128 256; do
    expect_file usr/share/icons/hicolor/${size}x$size/apps/"$app_id".png \
        "PNG image data, $size x $size"
done
expect_file usr/share/icons/hicolor/scalable/apps/"$app_id".svg "SVG"
expect_file usr/share/metainfo/"$app_id".metainfo.xml "XML"
expect_file usr/share/man/man1/tovel.1.gz "gzip compressed"
expect_file usr/share/man/man5/tovel-help.5.gz "gzip compressed"
expect_file usr/share/doc/tovel/changelog.gz "gzip compressed"
expect_file usr/share/doc/tovel/copyright "text"
if file --brief "$root/usr/bin/tovel" | grep -q "not stripped"; then
    fail "the packaged program is not stripped"
fi
# Qt's translations, for the chooser in the user's language.
if ! dpkg-deb --field "$package" Recommends | grep -qw qt6-translations-l10n; then
    fail "the package does not recommend Qt's translations"
fi
if ! grep -q "^Exec=tovel$" "$root/usr/share/applications/$app_id.desktop"; then
    fail "the desktop entry does not start tovel"
fi
# The class of the program's windows, so that desktops match them to this entry.
if ! grep -q "^StartupWMClass=tovel$" "$root/usr/share/applications/$app_id.desktop"; then
    fail "the desktop entry does not name the windows' class"
fi
# Launchers show that the program is starting, and hand it a startup id or activation token,
# only for an entry that asks for it; the program completes the startup when its form appears.
if ! grep -q "^StartupNotify=true$" "$root/usr/share/applications/$app_id.desktop"; then
    fail "the desktop entry does not ask for startup notification"
fi
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
    fail "the desktop entry does not validate"

# Every groff warning counts (-ww), as man shows the page and as groff alone formats it.
echo "== man pages"
for page in usr/share/man/man1/tovel.1.gz usr/share/man/man5/tovel-help.5.gz; do
    if ! man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$root/$page" 2>&1 \
        >/dev/null) || [ -n "$man_warnings" ]; then
        fail "/$page does not format cleanly under man: $man_warnings"
    fi
    if ! man_warnings=$(zcat "$root/$page" | groff -ww -b -man -Tutf8 -z 2>&1) ||
        [ -n "$man_warnings" ]; then
        fail "/$page does not format cleanly under groff -ww: $man_warnings"
    fi
done

echo "== appstreamcli validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the AppStream metadata does not validate"
appstreamcli validate-tree --no-net "$root" || fail "the installed tree does not validate"

echo "== lintian"
lintian --fail-on error --display-info "$package" || fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The package passed every check."
