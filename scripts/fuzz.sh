#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs them.
# Usage: scripts/fuzz.sh smoke              every target, a few thousand inputs (./test)
#        scripts/fuzz.sh SECONDS [TARGET...] each target (all by default) for SECONDS
# Targets: langfile utf8 profile bmp mask. New inputs collect in
# build/fuzz/corpus/<target>; failing ones land in build/fuzz/findings/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(langfile utf8 profile bmp mask)

dir=build/fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERCHKIN_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target perchkin_fuzzers

status=0
for t in "${targets[@]}"; do
    corpus=$dir/corpus/$t findings=$dir/findings/$t
    mkdir -p "$corpus" "$findings"
    if [[ $mode == smoke ]]; then
        limit=(-runs=2000)
    else
        limit=(-max_total_time="$mode")
    fi
    echo "=== fuzz_$t ${limit[*]}"
    # The seeds and past findings are read; only the first folder is written.
    if ! "$dir/bin/fuzz_$t" "$corpus" tests/fuzz/corpus/"$t" \
        $( [[ -d tests/fuzz/regressions/$t ]] && echo tests/fuzz/regressions/"$t" ) \
        "${limit[@]}" -artifact_prefix="$findings/" -print_final_stats=1 2>"$dir/fuzz_$t.log"; then
        tail -n 40 "$dir/fuzz_$t.log" >&2
        echo "fuzz_$t found a failing input: see $findings" >&2
        status=1
    fi
    grep -E '^stat::number_of_executed_units' "$dir/fuzz_$t.log" || true
done
exit $status
