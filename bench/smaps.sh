#!/usr/bin/env bash
# Where the program's memory is, mapping by mapping: Rss per file (code and
# data of each library together), [heap], [stack] and anonymous mappings,
# perched untouched and again after a poke on the chest, the menu and the
# Options dialog (desktop.sh's use), then the peak (VmHWM).
# SMAPS_DIR, when set, keeps both /proc/PID/smaps there (before, after) to
# compare single mappings.
# PERCHKIN=build/x/bin/perchkin bench/smaps.sh
set -euo pipefail
exe=${PERCHKIN:?PERCHKIN must name the perchkin executable}
watch=$(dirname "$exe")/perchkin_startwatch
settle=${SETTLE:-3}

source "$(dirname "$0")/desktop.sh"

# KB of Rss per mapping name, "name kb" lines.
byMapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anon]"; sub(/.*\//, "", name); next }
         /^Rss:/ { kb[name] += $2 }
         END { for (n in kb) print n, kb[n] }' "$1"
}

read -r pid first _ _ < <("$watch" "$exe")
if [[ "$first" == "-1.0" ]]; then
    stop "$pid"
    echo "the program showed no character"
    exit 1
fi
sleep "$settle"
dir=${SMAPS_DIR:-$(mktemp -d)}
mkdir -p "$dir"
cp /proc/"$pid"/smaps "$dir"/before
rest=$(awk '/^VmHWM/ { print $2 }' /proc/"$pid"/status)
read -r cx cy < <(character) || { stop "$pid"; echo "no character window found"; exit 1; }
use
cp /proc/"$pid"/smaps "$dir"/after
peak=$(awk '/^VmHWM/ { print $2 }' /proc/"$pid"/status)
stop "$pid"

join -a1 -a2 -e0 -o 0,1.2,2.2 <(byMapping "$dir"/before | sort) <(byMapping "$dir"/after | sort) |
    awk '{ printf "%-40s %8d %8d %+8d\n", $1, $2, $3, $3 - $2; b += $2; a += $3 }
         END { printf "%-40s %8d %8d %+8d\n", "total", b, a, a - b }' |
    sort -k3,3nr | awk 'BEGIN { printf "%-40s %8s %8s %8s\n", "mapping (Rss KB)", "perched", "used", "grew" } { print }'
echo "peak RSS (VmHWM): perched $rest KB, after use $peak KB"
[[ -n "${SMAPS_DIR:-}" ]] || rm -r "$dir"
