#!/usr/bin/env bash
# Desktop integration: `cmake --install` puts the program, its desktop file
# and its icon where desktop environments look, and the desktop file names
# that icon, takes the file as its argument and offers the book types.
#
# Usage: install_check.sh BUILD_DIR
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

cmake --install "$1" --prefix "$prefix" >/dev/null
desktop=$prefix/share/applications/org.korvelanth.Korvelanth.desktop
icon=$prefix/share/icons/hicolor/256x256/apps/org.korvelanth.Korvelanth.png
[ -x "$prefix/bin/korvelanth" ] || fail "no bin/korvelanth"
[ -f "$desktop" ] || fail "no desktop file"
[ "$(identify -format '%m %w %h' "$icon")" = "PNG 256 256" ] || fail "the icon is not a 256 x 256 PNG"
grep -qx 'Exec=korvelanth %f' "$desktop" || fail "the desktop file does not pass the file"
grep -qx 'Icon=org.korvelanth.Korvelanth' "$desktop" || fail "the desktop file names another icon"
for type in application/vnd.comicbook+zip application/vnd.comicbook-rar application/x-cb7 \
  application/zip application/vnd.rar application/x-7z-compressed application/pdf; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop file does not offer $type"
done
echo "install check: all checks passed"
