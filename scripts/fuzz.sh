#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs them.
# Usage: scripts/fuzz.sh smoke                 every target, a few thousand inputs (./test)
#        scripts/fuzz.sh long MINUTES [TARGET...] each target (all by default) for MINUTES,
#                                              one after the other, then a table of
#                                              executions, coverage and findings
#        scripts/fuzz.sh SECONDS [TARGET...]    each target for SECONDS
# Targets: langfile utf8 profile bmp mask. New inputs collect in
# build/fuzz/corpus/<target>; failing ones land in build/fuzz/findings/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
shift || true
minutes=
if [[ $mode == long ]]; then
    minutes=${1:?usage: scripts/fuzz.sh long MINUTES [TARGET...]}
    shift
fi
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(langfile utf8 profile bmp mask)

# The longest input of each target: past the reader's own size limit (a
# language file 1 MiB, a profile 16 MiB, a mask picture 64 x 64 pels), so
# that the refusal of bigger input is reached as well.
max_len() {
    case $1 in
        langfile) echo $(((1 << 20) + 4096)) ;;
        profile) echo $(((16 << 20) + 4096)) ;;
        mask) echo 16384 ;;
        *) echo 65536 ;;
    esac
}

dir=build/fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERCHKIN_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target perchkin_fuzzers

status=0
report=()
for t in "${targets[@]}"; do
    corpus=$dir/corpus/$t findings=$dir/findings/$t log=$dir/fuzz_$t.log
    mkdir -p "$corpus" "$findings"
    # The seeds, past findings, and the seeds made at build time that sit at
    # and just over the size limit. Only the first folder is written.
    seeds=(tests/fuzz/corpus/"$t")
    [[ -d tests/fuzz/regressions/$t ]] && seeds+=(tests/fuzz/regressions/"$t")
    limits=()
    [[ -d $dir/fuzz-seeds/$t ]] && limits=("$dir/fuzz-seeds/$t")
    flags=(-max_len="$(max_len "$t")" -artifact_prefix="$findings/" -report_slow_units=60 -rss_limit_mb=4096)
    case $mode in
        smoke) limit=(-runs=2000) ;;
        long) limit=(-max_total_time=$((minutes * 60))) ;;
        *) limit=(-max_total_time="$mode") ;;
    esac
    echo "=== fuzz_$t ${limit[*]} ${flags[0]}"
    before=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    if [[ $mode == smoke && ${#limits[@]} -gt 0 ]]; then
        # A short run only reads the megabyte seeds once each: mutating them
        # takes seconds per input.
        if ! "$dir/bin/fuzz_$t" "${flags[@]}" "${limits[0]}"/* 2>"$dir/fuzz_$t.limits.log"; then
            tail -n 40 "$dir/fuzz_$t.limits.log" >&2
            echo "fuzz_$t failed on a seed at its size limit: see $findings" >&2
            status=1
        fi
        limits=()
    fi
    if ! "$dir/bin/fuzz_$t" "$corpus" "${seeds[@]}" "${limits[@]}" "${limit[@]}" "${flags[@]}" \
        -print_final_stats=1 2>"$log"; then
        tail -n 40 "$log" >&2
        echo "fuzz_$t found a failing input: see $findings" >&2
        status=1
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
    found=$(($(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l) - before))
    echo "stat::number_of_executed_units: ${execs:-?}"
    report+=("$(printf '%-9s %12s %8s %6s %7s %7s %9s' "$t" "${execs:-?}" "${rate:-?}" \
        "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found")")
done
if [[ $mode == long ]]; then
    echo
    echo "fuzz.sh long $minutes: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores"
    printf '%-9s %12s %8s %6s %7s %7s %9s\n' target execs exec/s cov ft corpus findings
    printf '%s\n' "${report[@]}"
fi
exit $status
