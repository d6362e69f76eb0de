#!/usr/bin/env bash
# Plays a short scripted session of Perchkin on a private desktop (Xvfb,
# openbox, two terminals) and writes screenshots of what a user would see.
# Usage: scripts/demo.sh BUILD_DIR OUTPUT_DIR
set -uo pipefail
build=$1
out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

term() { # title geometry: starts a terminal, leaves its window in $id
    xterm -T "$1" -geometry "$2" -bg '#1e2430' -fg '#d8dee9' \
        -e sh -c 'echo "$0"; exec sleep 3600' "$1" >/dev/null 2>&1 &
    pids+=($!)
    id=
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
        [[ -n $id ]] && break
        sleep 0.1
    done
}
term "notes" 72x18+60+260
a=$id
term "build" 60x14+560+120
b=$id

# The character's place on a window: 20% along the frame, top 92 px above it.
perch_xy() { # window -> X and Y of the character's top-left corner (X coordinates)
    local X Y WIDTH
    X=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    WIDTH=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
    local l=0 r=0 t=0
    read -r l r t _ < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')
    l=${l:-0} r=${r:-0} t=${t:-0}
    local fx=$((X - l)) fy=$((Y - t)) fw=$((WIDTH + l + r))
    echo $((fx + (fw - 64) * 20 / 100)) $((fy - 92))
}
shot() { "$build/tools/xshot" "$out/$1.png" && echo "wrote $out/$1.png"; }
step() { sleep "${1:-0.6}"; }

"$build/bin/perchkin" &
app=$!
pids+=($app)

xdotool windowactivate --sync "$a"; step 1; shot 01-perched-notes
xdotool windowactivate --sync "$b"; step; shot 02-perched-build
xdotool windowmove --sync "$b" 480 200; step; shot 03-followed-move

read -r cx cy < <(perch_xy "$b")
echo "character at $cx,$cy"
# Stroke: hold button 1 on the head and move.
xdotool mousemove $((cx + 32)) $((cy + 10)) mousedown 1
for i in $(seq 12); do xdotool mousemove $((cx + 26 + i % 4 * 4)) $((cy + 8 + i % 2 * 4)); sleep 0.05; done
step 0.3; shot 04-stroke
xdotool mouseup 1
# Poke: press the chest.
xdotool mousemove $((cx + 32)) $((cy + 66)) click 1; step 0.4; shot 05-poke
# The menu: button 2 in PM terms is the right button.
xdotool mousemove $((cx + 32)) $((cy + 40)) click 3; step; shot 06-menu
xdotool key Down; step 0.3; xdotool key Right; step 0.4; shot 07-language-menu
xdotool key Escape Escape; step 0.3
for _ in $(seq 30); do sleep 0.1; done
shot 08-after-a-while
# Exit through the task list close.
wmctrl -c perchkin 2>/dev/null || kill -TERM "$app"
wait "$app"
echo "perchkin ended with $?"
