# The bench's test desktop, sourced by process.sh and peers.sh: a private
# Xvfb with openbox and one terminal ("perch-here") to perch on, active.
# Sets DISPLAY, xvfb (the server's pid) and term (the terminal's window), and
# ends every process started here when the script exits. Also the helpers
# both scripts measure with.
for tool in Xvfb openbox xterm xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 0; }
done

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# Nanoseconds on the CPU of a process, all threads, as a whole number (awk
# would print a large sum in exponent form).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
# The character's picture window: about 64 by 120, its top-left corner.
character() {
    xwininfo -root -children 2>/dev/null | awk '{
        for (i = 1; i < NF; i++) if (split($i, g, /[x+]/) == 4 && g[1] >= 50 && g[1] <= 80 && g[2] >= 100 && g[2] <= 130) {
            split($NF, p, "+"); print p[2], p[3]; exit
        } }'
}
# A poke on the chest (its balloon), the menu, and the first dialog of the
# menu (Options), with the character's corner in cx, cy.
use() {
    xdotool mousemove $((cx + 32)) $((cy + 67)) click 1 >/dev/null 2>&1
    sleep 1
    xdotool mousemove $((cx + 26)) $((cy + 67)) click 3 >/dev/null 2>&1
    sleep 1
    xdotool key Escape >/dev/null 2>&1
    sleep 1
    xdotool mousemove $((cx + 38)) $((cy + 67)) click 3 >/dev/null 2>&1
    sleep 1
    xdotool key Return >/dev/null 2>&1
    sleep 2
    xdotool key Escape >/dev/null 2>&1
    sleep 1
}
# Ends a process and waits until it is gone.
stop() { kill -TERM "$1" 2>/dev/null || true; while kill -0 "$1" 2>/dev/null; do sleep 0.05; done; }

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
read -r -u "$fd" num
export DISPLAY=:$num
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xterm -T perch-here -geometry 80x24+200+200 >/dev/null 2>&1 &
pids+=($!)
term=$(xdotool search --sync --name perch-here | head -1)
sleep 1
xdotool windowactivate --sync "$term" >/dev/null 2>&1 || true
sleep 1
