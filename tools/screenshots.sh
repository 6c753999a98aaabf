#!/usr/bin/env bash
# Walks through the tool as a user would, against a simulated Zelk box, under a virtual
# display, and saves a screenshot of each step to docs/. Needs xvfb, xdotool and imagemagick.
#   tools/screenshots.sh [build-dir [out-dir]]     (out-dir: docs/ by default)
# The pictures of docs/ are checked against what this makes (tools/docs.py pictures).
set -euo pipefail
build=$(realpath "${1:-build}")
out=$(realpath "${2:-$(dirname "$0")/../docs}")
cd "$(dirname "$0")/.."

# A virtual display on a number that is free (Xvfb tells which), or on SHOTS_DISPLAY=:N.
numberfile=$(mktemp)
if [ -n "${SHOTS_DISPLAY:-}" ]; then
    Xvfb "$SHOTS_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo "${SHOTS_DISPLAY#:}" >"$numberfile"
else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
fi
xvfb=$!
for _ in $(seq 100); do [ -s "$numberfile" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$numberfile")
export QT_QPA_PLATFORM=xcb # on that display, also where the tests run offscreen
unset QT_SCALE_FACTOR
rm -f "$numberfile"
sleep 0.5
# A box with a gauge missing on channel 5 and the maker 179 unknown, so that the pictures show
# error replies decoded beside measurements.
"$build/boxtest-sim" --kind zelk --gauges 4 --makers 99 >"$build/shots-sim.path" \
    2>"$build/shots-sim.log" &
sim=$!
trap 'kill $sim $xvfb 2>/dev/null; kill $app 2>/dev/null' EXIT
sleep 0.5
# Besides the box, two devices that cannot serve and a device server that refuses the
# connection (nothing listens on port 9 here), for the overview of the serial devices.
notaport=/tmp/boxtest-doku/messwerte.txt
mkdir -p "$(dirname "$notaport")"
echo "1;2;3" >"$notaport"
"$build/boxtest" --no-system-ports --port "$(head -n1 "$build/shots-sim.path")" \
    --port "$notaport" --port /dev/ttyUSB7 --port rfc2217://127.0.0.1:9 &
app=$!
sleep 2
win=$(xdotool search --sync --name "Box-Test" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$win")"

shot() { sleep "${2:-0.6}"; import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1.png"; }
# The same, of another window.
shotOf() {
    local w
    w=$(xdotool search --sync --onlyvisible --name "$2" | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$w")"
    sleep 0.6
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1.png"
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

shot 1-start
click 494 106           # open the port list
shot 2-portlist
click 420 149           # "Com 1"
click 472 140           # "Box verbinden!"
shot 3-connected 2
click 96 216; sleep 0.4 # the three example commands
click 96 280; sleep 0.4
click 96 344; sleep 0.4
click 304 257; xdotool type --delay 60 "1051110001001"; xdotool key Return; sleep 0.5
click 234 370; xdotool type --delay 60 "2"
click 294 370; xdotool type --delay 60 "1"
click 249 418; xdotool type --delay 60 "1"
click 356 415           # "abschicken"
shot 4-commands 1
click 76 420            # "Gerätemanager starten ..."
overview=$(xdotool search --sync --onlyvisible --name "Serielle Schnittstellen" | head -n1)
xdotool mousemove --window "$overview" 100 93 click 1 # the plain file's row
shotOf 5-overview "Serielle Schnittstellen"
rm -r "$(dirname "$notaport")"
