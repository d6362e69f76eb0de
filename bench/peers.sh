#!/usr/bin/env bash
# Perchkin side by side with other desktop toys, in one run on one private
# Xvfb + openbox with a terminal: start-up (exec to the first window mapped,
# median of 10 warm runs), CPU over DURATION seconds perched and with the
# terminal moved every 5 s, the CPU each adds to the X server, and peak RSS.
# The peers come from Debian (x11-apps for xeyes, oneko, xpenguins) and are
# installed here when missing. Figures are printed as ratios to xeyes: the
# machine's load changes absolute times, not what one program costs against
# another measured in the same minute. CPU is compared with Perchkin's own:
# xeyes does nothing while the pointer rests, so no ratio to it is defined.
# Run through bench/run peers, or: PERCHKIN=build/x/bin/perchkin bench/peers.sh
set -euo pipefail
duration=${DURATION:-60}
exe=${PERCHKIN:?PERCHKIN must name the perchkin executable}
watch=$(dirname "$exe")/perchkin_startwatch
if ! command -v xeyes >/dev/null || ! command -v oneko >/dev/null || ! command -v xpenguins >/dev/null; then
    if [[ $(id -u) == 0 ]]; then
        apt-get install -y -qq --no-install-recommends x11-apps oneko xpenguins >/dev/null 2>&1 || true
    fi
fi
# Debian puts oneko and xpenguins among the games.
export PATH=$PATH:/usr/games

source "$(dirname "$0")/desktop.sh"

# name|command: oneko's -tofocus runs along the active window's top.
programs=("perchkin|$exe" "xeyes|xeyes" "oneko|oneko" "oneko -tofocus|oneko -tofocus"
          "xpenguins|xpenguins")
declare -A startup cpu cpumove xcpu xcpumove rss

# Start-up: median of 10 warm runs after a cold one; programs that map no
# window of their own (xpenguins draws on the root) have none.
for entry in "${programs[@]}"; do
    name=${entry%%|*}
    read -r -a cmd <<<"${entry#*|}"
    command -v "${cmd[0]}" >/dev/null || { echo "$name is missing: left out"; continue; }
    runs=()
    for i in $(seq 0 10); do
        read -r pid first _ _ < <("$watch" --any "${cmd[@]}")
        stop "$pid"
        [[ $i == 0 || "$first" == "-1.0" ]] || runs+=("$first")
    done
    if ((${#runs[@]})); then
        startup[$name]=$(printf '%s\n' "${runs[@]}" | sort -n | awk '{ a[NR] = $1 } END { print (a[int((NR + 1) / 2)] + a[int(NR / 2) + 1]) / 2 }')
    else
        startup[$name]=-
    fi
done

# One program at a time: DURATION s untouched, then DURATION s with the
# terminal moved every 5 s.
for entry in "${programs[@]}"; do
    name=${entry%%|*}
    read -r -a cmd <<<"${entry#*|}"
    command -v "${cmd[0]}" >/dev/null || continue
    "${cmd[@]}" >/dev/null 2>&1 &
    pid=$!
    sleep 3
    p0=$(cpu_ns "$pid") x0=$(cpu_ns "$xvfb")
    sleep "$duration"
    p1=$(cpu_ns "$pid") x1=$(cpu_ns "$xvfb")
    for ((t = 0; t < duration; t += 5)); do
        xdotool windowmove "$term" $((200 + (t / 5 % 2) * 80)) 200 >/dev/null 2>&1 || true
        sleep 5
    done
    p2=$(cpu_ns "$pid") x2=$(cpu_ns "$xvfb")
    rss[$name]=$(awk '/^VmHWM/ { printf "%.2f", $2 / 1024 }' /proc/"$pid"/status)
    stop "$pid"
    cpu[$name]=$(((p1 - p0) / 1000))
    cpumove[$name]=$(((p2 - p1) / 1000))
    xcpu[$name]=$(((x1 - x0) / 1000))
    xcpumove[$name]=$(((x2 - x1) / 1000))
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }
echo "-- side by side, ${duration} s each; CPU as a ratio to Perchkin's, peak RSS and start-up to xeyes'"
echo "   (absolute values in brackets: µs of CPU, MB, ms)"
printf '| %-15s | %-18s | %-18s | %-18s | %-18s | %-14s | %-14s |\n' program "CPU perched" \
    "CPU with moves" "X server perched" "X server, moves" "peak RSS" "start-up"
printf '|%s|\n' "-----------------|--------------------|--------------------|--------------------|--------------------|----------------|----------------"
for entry in "${programs[@]}"; do
    name=${entry%%|*}
    [[ -n "${rss[$name]:-}" ]] || continue
    printf '| %-15s | %-18s | %-18s | %-18s | %-18s | %-14s | %-14s |\n' "$name" \
        "$(ratio "${cpu[$name]}" "${cpu[perchkin]:-0}") (${cpu[$name]})" \
        "$(ratio "${cpumove[$name]}" "${cpumove[perchkin]:-0}") (${cpumove[$name]})" \
        "$(ratio "${xcpu[$name]}" "${xcpu[perchkin]:-0}") (${xcpu[$name]})" \
        "$(ratio "${xcpumove[$name]}" "${xcpumove[perchkin]:-0}") (${xcpumove[$name]})" \
        "$(ratio "${rss[$name]}" "${rss[xeyes]:-0}") (${rss[$name]})" \
        "$(ratio "${startup[$name]}" "${startup[xeyes]:-0}") (${startup[$name]})"
done
if [[ -n "${rss[xeyes]:-}" && -n "${rss[perchkin]:-}" ]]; then
    s=$(ratio "${startup[perchkin]}" "${startup[xeyes]}")
    r=$(ratio "${rss[perchkin]}" "${rss[xeyes]}")
    awk -v s="$s" -v r="$r" 'BEGIN {
        printf "start-up / xeyes:            %s   target <= 1.2 %s\n", s, (s != "-" && s <= 1.2) ? "PASS" : "FAIL"
        printf "peak RSS / xeyes:            %s   target <= 1.0 %s\n", r, (r != "-" && r <= 1.0) ? "PASS" : "FAIL" }'
fi
