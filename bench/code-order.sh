#!/usr/bin/env bash
# Writes app/code-order.txt: the functions of the program that run while it
# perches (a whole blink cycle), then those that a balloon, the menu and the
# Options dialog add, as the linker's section names. The build lays these out
# first and together (CMakeLists.txt, PERCHKIN_CODE_ORDER), so that the pages
# the kernel maps around each one the program runs hold other code it runs.
# Run it again after large changes to the code: a function missing from the
# list still works, it is only laid out among the code that rarely runs.
#   PERCHKIN=build/bench/bin/perchkin bench/code-order.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${PERCHKIN:?PERCHKIN must name the perchkin executable}")
command -v valgrind >/dev/null || { echo "valgrind is missing"; exit 1; }
source "$root/bench/desktop.sh"
out=$(mktemp -d)
XDG_CACHE_HOME=$out/cache
export XDG_CACHE_HOME
trap 'cleanup; [[ -n "${KEEP:-}" ]] || rm -rf "$out"' EXIT

# The functions of the program in one callgrind dump (names as linked).
functions() {
    awk -v exe="$exe" '/^ob=/ { ob = substr($0, 4) } /^fn=/ && ob == exe { print substr($0, 4) }' "$1" |
        grep -v -e '^0x' -e '^(' | sort -u
}

(cd "$(dirname "$exe")" && exec valgrind --tool=callgrind --demangle=no --compress-strings=no \
    --dump-line=no --callgrind-out-file="$out/cg" "$exe" >"$out/log" 2>&1) &
vg=$!
sleep "${SETTLE:-30}"
callgrind_control --dump=perched "$vg" >/dev/null 2>&1
sleep 2
read -r cx cy < <(character) || { echo "no character window found"; exit 1; }
use
kill -TERM "$vg"
wait "$vg" || true

perched=$(ls "$out"/cg.* | head -1)
functions "$perched" >"$out/perched"
cat "$out"/cg* | functions /dev/stdin >"$out/all"
# A complete-object constructor or destructor (C1, D1) is an alias of the
# base-object one (C2, D2), whose section holds the code.
sections() { sed -e 'p' -e 's/C1E/C2E/; s/D1E/D2E/' | awk '!seen[$0]++ { print ".text." $0 }'; }
{
    # Every object file's static constructors run at start-up, each from its
    # own .text.startup section.
    echo ".text.startup*"
    sections <"$out/perched"
    comm -13 "$out/perched" "$out/all" | sections
} >"$root/app/code-order.txt"
echo "app/code-order.txt: $(wc -l <"$out/perched") functions perched, $(comm -13 "$out/perched" "$out/all" | wc -l) more in use"
