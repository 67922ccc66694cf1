#!/usr/bin/env bash
# Installs the build into a temporary root and checks what a user gets: every
# file in its place, a valid desktop entry and metainfo, the installed
# command-line tool working with the installed sensor catalogue, the installed
# program starting; then builds the .deb and checks its files and dependencies.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
usr="$root/usr"
app_id=org.corvinasetup.CorvinaSetup
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== cmake --install into $root/usr"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log"

expected=(
    usr/bin/corvinasetup
    usr/bin/corvinasetup-cli
    usr/bin/loggersim
    usr/share/corvinasetup/sensor.ini
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/icons/hicolor/scalable/apps/corvinasetup.svg
    usr/share/icons/hicolor/128x128/apps/corvinasetup.png
    usr/lib/udev/rules.d/60-corvinasetup.rules
    usr/share/man/man1/corvinasetup-cli.1.gz
)
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "not installed: /$f"
done
for f in corvinasetup corvinasetup-cli loggersim; do
    [ -x "$usr/bin/$f" ] || fail "not executable: /usr/bin/$f"
done
# Nothing else: no static libraries, headers, tests or benchmarks.
installed=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
unexpected=$(comm -23 <(echo "$installed") <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "installed but not expected: $unexpected"

file -b "$usr/share/icons/hicolor/128x128/apps/corvinasetup.png" | grep -q '128 x 128' ||
    fail "the PNG icon is not 128 x 128"
grep -q '^Icon=corvinasetup$' "$usr/share/applications/$app_id.desktop" ||
    fail "the desktop entry does not name the installed icon"
grep -q '^Exec=corvinasetup ' "$usr/share/applications/$app_id.desktop" ||
    fail "the desktop entry does not start corvinasetup"
gzip -t "$usr/share/man/man1/corvinasetup-cli.1.gz" || fail "the man page is not gzip"
if command -v man >/dev/null; then
    man -l "$usr/share/man/man1/corvinasetup-cli.1.gz" 2>&1 | grep -q 'EXIT STATUS' ||
        fail "the man page does not render"
fi

echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate "$usr/share/applications/$app_id.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net --explain "$usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "metainfo invalid"

echo "== the installed programs"
# Settings and ports folder of their own, not the user's.
export XDG_CONFIG_HOME="$work/config"
export CORVINASETUP_PORTS="$work/ports"
mkdir -p "$XDG_CONFIG_HOME" "$CORVINASETUP_PORTS"
# An empty working directory, so the catalogue can only be the installed one.
mkdir "$work/cwd"
cd "$work/cwd"
printf 'Name Installed\r\nMeasInterval 10\r\n' >in.txt
# The catalogue read is the installed one: the tool opens it, and opens it
# successfully.
strace -f -qq -e trace=openat -o "$work/openat.txt" \
    "$usr/bin/corvinasetup-cli" convert in.txt out.txt || fail "installed corvinasetup-cli convert failed"
grep -q "\"$usr/bin/../share/corvinasetup/sensor.ini\", O_RDONLY.*= [0-9]" "$work/openat.txt" ||
    fail "installed corvinasetup-cli did not read $usr/share/corvinasetup/sensor.ini"
[ "$(grep -c $'\r$' out.txt 2>/dev/null)" -eq 172 ] || fail "converted file does not hold 172 lines"
grep -q $'^Name Installed\r$' out.txt || fail "converted file lost the name"
"$usr/bin/corvinasetup-cli" report in.txt report.md || fail "installed corvinasetup-cli report failed"
# The program itself: still running after two seconds (offscreen) means it
# got through start-up with the installed files.
status=0
timeout 2 "$usr/bin/corvinasetup" >"$work/gui.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/gui.log" >&2; fail "installed corvinasetup ended with $status"; }

echo "== cpack -G DEB"
cd "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work/pkg" -maxdepth 1 -name 'corvinasetup_*.deb' | head -1)
if [ -z "$deb" ]; then
    fail "no corvinasetup_*.deb"
else
    echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"
    dpkg-deb -I "$deb" >"$work/info.txt"
    cat "$work/info.txt"
    depends=$(sed -n 's/^ Depends: //p' "$work/info.txt")
    for lib in libqt6widgets6 libqt6gui6 libqt6core6 libqt6printsupport6 libc6 libstdc++6; do
        echo "$depends" | grep -q "\b$lib\b" || fail "Depends lacks $lib: $depends"
    done
    grep -q '^ Architecture: amd64$\|^ Architecture: ' "$work/info.txt" || fail "no Architecture"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents.txt"
    for f in "${expected[@]}"; do
        grep -qx "$f" "$work/contents.txt" || fail "not in the package: /$f"
    done
    # The packaged programs are stripped and run from the unpacked tree.
    dpkg-deb -x "$deb" "$work/unpacked"
    file -b "$work/unpacked/usr/bin/corvinasetup" | grep -q 'stripped' &&
        ! file -b "$work/unpacked/usr/bin/corvinasetup" | grep -q 'not stripped' ||
        fail "packaged corvinasetup is not stripped"
    cd "$work/cwd"
    "$work/unpacked/usr/bin/corvinasetup-cli" convert /dev/null defaults.txt ||
        fail "packaged corvinasetup-cli does not run"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all package checks passed"
