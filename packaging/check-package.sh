#!/usr/bin/env bash
# Builds the Debian and the RPM package from a built tree and checks them: the files an
# application menu and a software centre need are in place, the desktop entry and the AppStream
# metadata validate, the manual pages format without a warning (tovel(1) in at most 300 lines at
# 80 columns), and lintian reports no error (its warnings are shown, not fatal). The RPM holds the
# same files, requires what the program links, states the licence the copyright file states,
# and rpmlint reports no error. Both hold what the README's install list says. The program's
# hardening is the test program_hardening's (check-hardening.sh); packing only strips the
# program, which keeps it.
#   check-package.sh CPACK BUILD-DIR WORK-DIR APP-ID SOURCE-DIR
set -euo pipefail

cpack=$1
build_dir=$2
work_dir=$3
app_id=$4
source_dir=$5

rm -rf "$work_dir"
mkdir -p "$work_dir"

# The one package of that kind that cpack makes in the work folder.
make_package() {
    local generator=$1 extension=$2 made log=$work_dir/cpack-$2.log
    "$cpack" -G "$generator" --config "$build_dir/CPackConfig.cmake" -B "$work_dir" >"$log" 2>&1 ||
        { cat "$log" >&2; exit 1; }
    made=("$work_dir"/*."$extension")
    if [ ${#made[@]} -ne 1 ] || [ ! -f "${made[0]}" ]; then
        echo "Expected one .$extension package in $work_dir, found: ${made[*]}" >&2
        exit 1
    fi
    echo "${made[0]}"
}
package=$(make_package DEB deb)
rpm_package=$(make_package RPM rpm)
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

# The user's page stays a user's page: what the program does and meets, not how.
man_lines=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/tovel.1.gz" | wc -l)
if [ "$man_lines" -gt 300 ]; then
    fail "tovel(1) is $man_lines lines at 80 columns, more than 300"
fi

echo "== lintian"
lintian --fail-on error --display-info "$package" || fail "lintian reports errors"

# The files (not the folders) a package holds, one path a line without the leading /, sorted.
deb_files() {
    (cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}
rpm_files() {
    rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm_package" |
        sed -n 's|^[^d][^ ]* /||p' | LC_ALL=C sort
}
# The README's install list: the paths in backquotes in the first column of the install
# section's table, under the prefix /usr; a path with one {a,b} group stands for each.
readme_files() {
    sed -n '/^## Install$/,/^## [^I]/p' "$source_dir/README.md" | grep '^| `' |
        cut -d'|' -f2 | grep -o '`[^`]*`' | tr -d '`' |
        while read -r path; do
            if [[ $path =~ ^(.*)\{([^}]*)\}(.*)$ ]]; then
                IFS=, read -ra alternatives <<<"${BASH_REMATCH[2]}"
                for alternative in "${alternatives[@]}"; do
                    echo "usr/${BASH_REMATCH[1]}$alternative${BASH_REMATCH[3]}"
                done
            else
                echo "usr/$path"
            fi
        done | LC_ALL=C sort
}
echo "== the README's install list"
if ! difference=$(diff <(readme_files) <(deb_files)); then
    fail "the README's install list (<) and the Debian package's files (>) differ:
$difference"
fi

echo "== $rpm_package"
rpm -qip "$rpm_package"
rpm -qp --requires --recommends "$rpm_package"
if ! difference=$(diff <(deb_files) <(rpm_files)); then
    fail "the Debian package's files (<) and the RPM's (>) differ:
$difference"
fi
# Found from the program, as the Debian package's dependencies are: its libraries by soname.
for library in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libstdc++.so.6 libc.so.6; do
    if ! rpm -qp --requires "$rpm_package" | grep -q "^$library("; then
        fail "the RPM does not require $library"
    fi
done
if ! rpm -qp --recommends "$rpm_package" | grep -q qt6-qttranslations; then
    fail "the RPM does not recommend Qt's translations"
fi
licence=$(sed -n 's/^License: *//p' "$root/usr/share/doc/tovel/copyright" | head -n 1)
rpm_licence=$(rpm -qp --queryformat '%{LICENSE}' "$rpm_package")
if [ -z "$licence" ] || [[ $rpm_licence != *"$licence"* ]]; then
    fail "the RPM's licence, $rpm_licence, is not the copyright file's, $licence"
fi

echo "== rpmlint"
# A package is signed by whoever publishes it, with the key of the repository it goes into; a
# build has no key, so rpmlint's no-signature is not counted. Its configuration stands on the
# defaults, this filter and the compression that Fedora's and openSUSE's manual pages have (gzip,
# as rpmbuild's own brp-compress gives them), not on the user's.
printf '%s\n' "Filters = ['E: no-signature$']" 'CompressExtension = "gz"' >"$work_dir/rpmlint.toml"
rpmlint_output=$(HOME="$work_dir" rpmlint --config "$work_dir/rpmlint.toml" "$rpm_package" 2>&1) ||
    true
echo "$rpmlint_output"
if grep -q ': E: ' <<<"$rpmlint_output" || ! grep -q ' 0 errors' <<<"$rpmlint_output"; then
    fail "rpmlint reports errors"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The package passed every check."
