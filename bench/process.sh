#!/usr/bin/env bash
# Whole-process figures of the shipped program under Xvfb + openbox with one
# terminal to perch on and no input: start-up to the character visible (cold,
# then warm, and against xeyes in the same run), CPU of Perchkin and of the X
# server over DURATION seconds perched (the X server also measured without
# Perchkin), peak RSS untouched and after a balloon, a menu and a dialog (the
# median of RUNS starts, each start's figure beside it), and RSS after the same in every language and back in English against English alone.
# FONTCONFIG_FILE, when set, is the font set every program here sees. The
# program's face cache is the bench's own: the first run that shows text
# fills it (its peak is printed, without a target), the measured run reads it.
# Run through bench/run, or: PERCHKIN=build/x/bin/perchkin bench/process.sh
set -euo pipefail
duration=${DURATION:-60}
exe=${PERCHKIN:?PERCHKIN must name the perchkin executable}
watch=$(dirname "$exe")/perchkin_startwatch

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v ~ /^[0-9.]+$/ && v <= t) ? "PASS" : "FAIL" }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (a[int((NR + 1) / 2)] + a[int(NR / 2) + 1]) / 2 }'; }
source "$(dirname "$0")/desktop.sh"
XDG_CACHE_HOME=$(mktemp -d)
export XDG_CACHE_HOME
trap 'cleanup; rm -rf "$XDG_CACHE_HOME"' EXIT

echo "-- X server alone over ${duration} s"
x0=$(cpu_ns "$xvfb")
sleep "$duration"
x1=$(cpu_ns "$xvfb")
alone=$(seconds "$x0" "$x1")
echo "Xvfb CPU without Perchkin:   $alone s"

echo "-- start-up: exec to the last piece of the character mapped"
runs=()
for i in 1 2 3 4 5 6 7 8; do
    read -r pid first last pieces < <("$watch" "$exe")
    if [[ "$first" == "-1.0" ]]; then
        stop "$pid"
        echo "the program showed no character: is the real start-up in this build?"
        exit 0
    fi
    label=$([[ $i == 1 ]] && echo cold || echo warm)
    echo "run $i ($label): first piece ${first} ms, all ${pieces} pieces ${last} ms"
    [[ $i == 1 ]] || runs+=("$last")
    if [[ $i -lt 8 ]]; then stop "$pid"; fi
done
warm=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 4p) # median of the seven warm runs
echo "start-up (warm, median):     $warm ms   target <= 150 ms $(verdict "$warm" 150)"

# Fork to the first window mapped, Perchkin and xeyes taking turns so that
# both see the same load; median of 10 each after a cold run.
if command -v xeyes >/dev/null; then
    stop "$pid"
    ours=() theirs=()
    for i in $(seq 0 10); do
        read -r pid first _ _ < <("$watch" --any "$exe")
        stop "$pid"
        read -r xpid xfirst _ _ < <("$watch" --any xeyes)
        stop "$xpid"
        ((i == 0)) || { ours+=("$first"); theirs+=("$xfirst"); }
    done
    a=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${theirs[@]}" | median)
    r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')
    echo "start-up to first map: $a ms, xeyes $b ms: ratio $r   target <= 1.2 $(verdict "$r" 1.2)"
else
    echo "xeyes is missing (x11-apps): no comparison"
    stop "$pid"
fi

# The first text after a change of fonts asks fontconfig, and the answers
# are kept for every later start: that start's peak, for the record.
filling=-
read -r pid _ _ _ < <("$watch" "$exe")
sleep 1
if read -r cx cy < <(character); then
    use
    filling=$(awk '/^VmHWM/ { printf "%.2f", $2 / 1024 }' /proc/"$pid"/status)
fi
stop "$pid"

# Peak RSS moves by a few hundred kB from one start to the next (which pages
# of a library the kernel maps around a fault depends on the page cache), so
# each memory figure is the median of ${RUNS:-5} starts, each start's shown.
# A start perches for SETTLE seconds (a few blinks), then shows the balloon,
# the menu and the dialog.
hwm() { awk '/^VmHWM/ { printf "%.2f", $2 / 1024 }' /proc/"$1"/status; }
echo "-- peak RSS: ${RUNS:-5} starts, each perched ${SETTLE:-10} s, then a balloon, a menu and a dialog"
perched=() usedruns=()
for i in $(seq 1 "${RUNS:-5}"); do
    read -r pid _ _ _ < <("$watch" "$exe")
    sleep "${SETTLE:-10}"
    p=$(hwm "$pid") u=-
    if read -r cx cy < <(character); then
        use
        u=$(hwm "$pid")
    fi
    stop "$pid"
    echo "run $i: perched $p MB, after use $u MB"
    perched+=("$p")
    usedruns+=("$u")
done
read -r pid _ _ _ < <("$watch" "$exe")

echo "-- perched for ${duration} s, no input"
p0=$(cpu_ns "$pid")
x0=$(cpu_ns "$xvfb")
sleep "$duration"
p1=$(cpu_ns "$pid")
x1=$(cpu_ns "$xvfb")
rss=$(awk '/^VmHWM/ { print $2 }' /proc/"$pid"/status)
# The n-th entry of the Language submenu (the files' names in order).
language() {
    xdotool mousemove $((cx + 26)) $((cy + 67)) click 3 >/dev/null 2>&1
    sleep 0.5
    xdotool key Down Right >/dev/null 2>&1
    sleep 0.3
    for ((k = 0; k < $1; k++)); do xdotool key Down >/dev/null 2>&1; done
    xdotool key Return >/dev/null 2>&1
    sleep 0.5
}
rss() { awk '/^VmRSS/ { printf "%.2f", $2 / 1024 }' /proc/"$1"/status; }
used=- fresh=- cycled=-
langs=()
if [[ -d "$(dirname "$exe")/lang" ]]; then
    mapfile -t langs < <(cd "$(dirname "$exe")/lang" && ls *.txt | sort -f)
fi
if read -r cx cy < <(character); then
    use
    used=$(awk '/^VmHWM/ { printf "%.2f", $2 / 1024 }' /proc/"$pid"/status)
    fresh=$(rss "$pid")
    # Every language in turn, each showing the same, then English again.
    english=-1
    for i in "${!langs[@]}"; do
        [[ "${langs[$i]}" == en.txt ]] && english=$i
        language "$i"
        use
    done
    if ((english >= 0)); then
        language "$english"
        use
        cycled=$(rss "$pid")
    fi
fi
stop "$pid"
own=$(seconds "$p0" "$p1")
with=$(seconds "$x0" "$x1")
added=$(awk -v a="$with" -v b="$alone" 'BEGIN { printf "%.4f", a - b }')
echo "Perchkin CPU:                $own s   target <= 0.05 s $(verdict "$own" 0.05)"
echo "Xvfb CPU with Perchkin:      $with s (added $added s)   target <= 0.1 s $(verdict "$added" 0.1)"
rssmb=$(awk -v k="$rss" 'BEGIN { printf "%.2f", k / 1024 }')
pm=$(printf '%s\n' "${perched[@]}" | median)
um=$(printf '%s\n' "${usedruns[@]}" | median)
echo "peak RSS, perched untouched, median: $pm MB (runs: ${perched[*]})   target <= 4.2 MB $(verdict "$pm" 4.2)"
echo "peak RSS, perched ${duration} s untouched: $rssmb MB"
echo "peak RSS, after a balloon, a menu and a dialog, median: $um MB (runs: ${usedruns[*]})   target <= 6.0 MB $(verdict "$um" 6.0)"
echo "peak RSS, after the same in the language round's start: $used MB"
echo "peak RSS, the same in the start that fills the face cache: $filling MB"
grew=$(awk -v a="$cycled" -v b="$fresh" 'BEGIN { if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/) printf "%.2f", a - b; else print "-" }')
echo "RSS after every language and back to English: $cycled MB, English alone $fresh MB: grew $grew MB   target <= 1.0 MB $(verdict "${grew#-}" 1.0)"
