#!/usr/bin/env bash
# Desktop smoke test under Xvfb: the window opens titled "Korvelanth" at
# 900 x 700 and shows the page; after a move, a resize and a close it saved
# that geometry, and the next start shows it; closing removes the program's
# temporary folder and no other; a damaged state file means the defaults.
# Given as the launch path, a generated book and a generated PDF show their
# first page in the web view (the page's known colour on screen), the book's
# without the start screen showing before it. The mouse's side buttons turn
# pages, and with the wheel zoom and move between volumes.
#
# Usage: desktop_smoke.sh PATH/TO/korvelanth FRONTEND_FIXTURES SHOTS
set -euo pipefail

if [ -z "${DISPLAY:-}" ] || [ -z "${KV_SMOKE_UNDER_XVFB:-}" ]; then
  export KV_SMOKE_UNDER_XVFB=1
  # -noreset: the server would reset whenever the program, its last client,
  # exits, and a start in that moment finds no display.
  exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$0" "$@"
fi

program=$1
fixtures=$2
shots=$3
mkdir -p "$shots"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
# The reader's records too stay in the test's folder.
export APPDATA=$work/records
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
# Xvfb has no GPU: software GL, and no accelerated compositing.
export LIBGL_ALWAYS_SOFTWARE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
# GTK and WebKit keep allocations until exit; only our own code is under test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
state_file=$XDG_CONFIG_HOME/org.korvelanth.Korvelanth/.window-state.json

fail() {
  echo "desktop smoke: $*" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds, and fails
# (status 1) once SECONDS have passed. The bounds are generous: the sanitizer
# build starts slowly on a machine with every core busy.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.25
  done
}

pid=
window=
# window_titled TITLE: sets window to the program's visible window titled
# exactly TITLE, if there is one yet.
window_titled() {
  kill -0 "$pid" 2>/dev/null || fail "the program exited early: $(cat "$work/stderr")"
  window=$(xdotool search --onlyvisible --name "^${1}\$" 2>/dev/null | head -1 || true)
  [ -n "$window" ]
}

# start [TITLE [ARGS...]]: runs the program and waits for its window titled
# exactly TITLE (default "Korvelanth").
start() {
  local title=${1:-Korvelanth}
  [ $# -gt 0 ] && shift
  "$program" "$@" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  window=
  wait_for 120 window_titled "$title" || fail "no window titled $title appeared"
}

# shows_colour SHOT "R G B" [DY]: the middle of the page area, or the point DY
# pixels below the window's middle (above it when negative; default 20),
# shows the colour (each channel within 12); the screenshot is kept as SHOT,
# its colour in got.
got=
shows_colour() {
  import -window "$window" "$1"
  local dy=${3:-20}
  [ "$dy" -lt 0 ] || dy="+$dy"
  got=$(convert "$1" -gravity center -crop "1x1+0$dy" +repage -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:)
  awk -v got="$got" -v wanted="$2" 'BEGIN {
    split(got, g); split(wanted, w)
    for (i = 1; i <= 3; i++) if (g[i] - w[i] > 12 || w[i] - g[i] > 12) exit 1
  }'
}

# expect_page_colour SHOT R G B [DY]: waits until the page area (or the point
# DY pixels below the window's middle) shows the colour, keeping the last
# screenshot as SHOT.
expect_page_colour() {
  wait_for 120 shows_colour "$shots/$1" "$2 $3 $4" "${5:-20}" ||
    fail "$1: the page area shows '$got', expected '$2 $3 $4'"
}

# Prints "X Y WIDTH HEIGHT" of the window.
geometry() {
  xwininfo -id "$window" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

has_geometry() {
  got=$(geometry)
  [ "$got" = "$1" ]
}

expect_geometry() {
  wait_for 60 has_geometry "$1" || fail "window geometry is '$got', expected '$1'"
}

close_and_wait() {
  python3 "$here/close_window.py" "$window"
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "exit status $status after the window closed: $(cat "$work/stderr")"
}

# First start: the defaults, and the page is drawn (not a blank window).
start
[ "$(xdotool getwindowname "$window")" = Korvelanth ] || fail "wrong title"
read -r _ _ width height <<<"$(geometry)"
[ "$width $height" = "900 700" ] || fail "first window is ${width}x${height}, expected 900x700"
deviation=0
drawn() {
  import -window "$window" "$work/shot.png"
  deviation=$(convert "$work/shot.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v d="$deviation" 'BEGIN {exit !(d > 0.01)}'
}
wait_for 120 drawn || fail "the window stays blank (deviation $deviation)"

xdotool windowmove "$window" 120 80
xdotool windowsize "$window" 640 480
expect_geometry "120 80 640 480"
# No wait before the close: the X server queued the program's notices of the
# move and the resize before the close message sent after them, and the
# program handles its events in order.
close_and_wait

[ -f "$state_file" ] || fail "no window state was written"
python3 - "$state_file" <<'PY' || fail "unexpected window state: $(cat "$state_file")"
import json, sys
main = json.load(open(sys.argv[1]))["main"]
assert (main["x"], main["y"], main["width"], main["height"]) == (120, 80, 640, 480), main
assert main["maximized"] is False and main["fullscreen"] is False, main
assert main["visible"] is True and main["decorated"] is True, main
assert set(main) == {"width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
                     "decorated", "fullscreen"}, main
PY
leftovers=$(find "$(dirname "$state_file")" -type f ! -name .window-state.json)
[ -z "$leftovers" ] || fail "temporary files left beside the state: $leftovers"

# Second start: the saved geometry. A book folder of this process goes with
# the window; another process's stays.
start
expect_geometry "120 80 640 480"
nested=$TMPDIR/Korvelanth_nested
mkdir -p -m 700 "$nested" "$nested/$pid" "$nested/$pid/1" "$nested/1" "$nested/1/1"
echo page >"$nested/$pid/1/vol.rar"
close_and_wait
[ ! -e "$nested/$pid" ] || fail "the temporary folder $nested/$pid is left after the close"
[ -d "$nested/1/1" ] || fail "another process's temporary folder was removed"

# A damaged state file: the defaults again.
printf '{"main": {"width": "wide"' >"$state_file"
start
read -r _ _ width height <<<"$(geometry)"
[ "$width $height" = "900 700" ] || fail "with a damaged state the window is ${width}x${height}"
close_and_wait
python3 -c 'import json,sys; json.load(open(sys.argv[1]))["main"]' "$state_file" ||
  fail "the damaged state file was not replaced"

# A launch path opens its book at once, and the start screen never shows
# before it: the screen is watched from before the program starts until the
# book's first page is on it. The colours are the first pages of the
# generated books (make_frontend_fixtures.py); the PDF's is drawn by pdf.js.
python3 "$here/watch_start_screen.py" "20 40 60" >"$work/watch" 2>&1 &
watcher=$!
wait_for 60 grep -q '^watching' "$work/watch" || fail "the screen watcher did not start: $(cat "$work/watch")"
start "Korvelanth - long.cbz" "$fixtures/long.cbz"
wait "$watcher" || fail "long.cbz: $(tail -1 "$work/watch")"
expect_page_colour book.png 20 40 60
close_and_wait
start "Korvelanth - book.pdf" "$fixtures/book.pdf"
expect_page_colour pdf.png 20 40 240
close_and_wait
# A scanned page, one JPEG: the worker decodes it with the engine's decoder
# and the page shows the right way up.
python3 "$here/make_scan_pdf.py" "$work/scan.pdf" "200,30,30" "30,160,60"
start "Korvelanth - scan.pdf" "$work/scan.pdf"
expect_page_colour scan.png 200 30 30 -150
shows_colour "$shots/scan.png" "30 160 60" 150 ||
  fail "scan.pdf: the lower half shows '$got', expected '30 160 60'"
close_and_wait

# The mouse's side buttons over the page, X buttons 9 (forward) and 8 (back):
# one page on and one back; back held with the wheel zooms about the pointer,
# forward held with the wheel moves to the next volume, and a button that
# served the wheel turns no page on its release. The volumes are copies of the
# generated books; the pointer rests where the colours are read.
mkdir -p "$work/volumes"
cp "$fixtures/long.cbz" "$work/volumes/a.cbz"
cp "$fixtures/second.cbz" "$work/volumes/b.cbz"
start "Korvelanth - a.cbz" "$work/volumes/a.cbz"
expect_page_colour side-first.png 20 40 60
read -r _ _ width height <<<"$(geometry)"
xdotool mousemove --window "$window" $((width / 2)) $((height / 2 + 20))
xdotool click 9
expect_page_colour side-forward.png 57 131 60
xdotool click 8
expect_page_colour side-back.png 20 40 60
xdotool click 9
expect_page_colour side-second.png 57 131 60

# shown_width SHOT "R G B": the width of the page showing the colour (each
# channel within 12) through the point 20 px below the window's middle, in
# shown; 0 when that point shows another colour. The page stands centred and
# zooms about the pointer resting there, so its width is twice its part left
# of the middle; the navigator covers the right.
shown=0
shown_width() {
  import -window "$window" "$1"
  shown=$(convert "$1" -gravity center -crop "x1+0+20" +repage -depth 8 rgb:- |
    od -An -v -tu1 -w3 | awk -v wanted="$2" '
      BEGIN { split(wanted, w) }
      {
        near[NR] = 1
        for (i = 1; i <= 3; i++) if ($i - w[i] > 12 || w[i] - $i > 12) near[NR] = 0
      }
      END {
        middle = (NR + 1) / 2
        if (!near[int(middle)]) { print 0; exit }
        for (left = int(middle); left > 1 && near[left - 1]; left--) {}
        print int(2 * (middle - left) + 0.5)
      }')
}
shown_width "$shots/side-fitted.png" "57 131 60"
fitted=$shown
zoomed_past() {
  shown_width "$shots/side-zoomed.png" "57 131 60"
  [ "$shown" -gt "$1" ]
}
# Two notches up: 1.15 squared.
xdotool mousedown 8 click 4 click 4 mouseup 8
wait_for 60 zoomed_past $((fitted * 13 / 10)) ||
  fail "back held with the wheel: the page is $shown px wide, fitted $fitted"
awk -v z="$shown" -v f="$fitted" 'BEGIN { r = z / f / 1.3225; exit !(r > 0.97 && r < 1.03) }' ||
  fail "back held with two notches zoomed from $fitted to $shown px, not by 1.15 twice"
# The back button's release turned no page: the next forward click reaches
# the third page, not the second again.
xdotool click 9
expect_page_colour side-third.png 94 222 60
xdotool mousedown 9 click 5 mouseup 9
wait_for 120 window_titled "Korvelanth - b.cbz" ||
  fail "forward held with the wheel down did not open the next volume"
expect_page_colour side-volume.png 20 40 120
close_and_wait

echo "desktop smoke: all checks passed"
