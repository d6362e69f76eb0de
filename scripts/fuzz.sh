#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs them.
# Usage: scripts/fuzz.sh smoke                  every target, a few thousand inputs (./test)
#        scripts/fuzz.sh long MINUTES [TARGET...] each target (all by default) for MINUTES,
#                                               one after the other, then a table of
#                                               executions, coverage and findings
#        scripts/fuzz.sh SECONDS [TARGET...]      the same, each target for SECONDS
# Targets: langfile utf8 profile bmp mask facecache compositor. New inputs collect in
# build/fuzz/corpus/<target> (those grown from the seeds at the size limits in
# build/fuzz/corpus-limits/<target>); failing ones land in
# build/fuzz/findings/<target>. See docs/fuzzing.md.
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
[[ ${#targets[@]} -eq 0 ]] && targets=(langfile utf8 profile bmp mask facecache compositor)

# The longest input of each target: past the reader's own size limit (a
# language file 1 MiB, a profile 16 MiB, a mask picture 64 x 64 pels, a
# compositor's answer 2 MiB after the byte that picks its reader), so that
# the refusal of bigger input is reached as well.
max_len() {
    case $1 in
        langfile) echo $(((1 << 20) + 4096)) ;;
        profile) echo $(((16 << 20) + 4096)) ;;
        mask) echo 16384 ;;
        compositor) echo $(((2 << 20) + 4096)) ;;
        *) echo 65536 ;;
    esac
}

dir=build/fuzz
# fontconfig's own leaks are not findings.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERCHKIN_FUZZ=ON -DPERCHKIN_WERROR=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target perchkin_fuzzers

count_findings() { # folder
    find "$1" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l
}

status=0
report=()
# One run of a target: name, phase, the folder it writes, its time limit (a
# libFuzzer flag), then the folders or files it reads.
run() {
    local t=$1 phase=$2 out=$3 limit=$4
    shift 4
    local findings=$dir/findings/$t log=$dir/fuzz_$t.$phase.log
    mkdir -p "$findings"
    [[ -n $out ]] && mkdir -p "$out"
    echo "=== fuzz_$t ($phase) $limit -max_len=$(max_len "$t")"
    local before
    before=$(count_findings "$findings")
    if ! "$dir/bin/fuzz_$t" ${out:+"$out"} "$@" "$limit" -max_len="$(max_len "$t")" \
        -artifact_prefix="$findings/" -report_slow_units=60 -rss_limit_mb=4096 \
        -print_final_stats=1 2>"$log"; then
        tail -n 40 "$log" >&2
        echo "fuzz_$t ($phase) found a failing input: see $findings" >&2
        status=1
    fi
    local execs rate last cov ft corp found
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
    found=$(($(count_findings "$findings") - before))
    echo "stat::number_of_executed_units: ${execs:-?}"
    report+=("$(printf '%-9s %-8s %12s %8s %6s %7s %7s %9s' "$t" "$phase" "${execs:-?}" \
        "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found")")
}

case $mode in
    smoke) total= ;;
    long) total=$((minutes * 60)) ;;
    *) total=$mode ;;
esac
for t in "${targets[@]}"; do
    # The seeds and past findings; the seeds made at build time that sit at
    # and just over the size limit (megabytes: each run of them takes up to
    # seconds under the sanitizers).
    seeds=(tests/fuzz/corpus/"$t")
    [[ -d tests/fuzz/regressions/$t ]] && seeds+=(tests/fuzz/regressions/"$t")
    limits=$dir/fuzz-seeds/$t
    [[ -d $limits ]] || limits=
    if [[ -z $total ]]; then
        # Short: the seeds at the limits once each, then a few thousand inputs.
        [[ -n $limits ]] && run "$t" limits "" -runs=0 "$limits"/*
        run "$t" breadth "$dir/corpus/$t" -runs=2000 "${seeds[@]}"
    elif [[ -n $limits ]]; then
        # A fifth of the time mutates the inputs at the limits, into a folder
        # of their own: in the main corpus they would slow every later run
        # down to a few inputs a second.
        run "$t" limits "$dir/corpus-limits/$t" -max_total_time=$((total / 5)) \
            "$limits" "${seeds[@]}"
        run "$t" breadth "$dir/corpus/$t" -max_total_time=$((total - total / 5)) "${seeds[@]}"
    else
        run "$t" breadth "$dir/corpus/$t" -max_total_time="$total" "${seeds[@]}"
    fi
done
if [[ -n $total ]]; then
    echo
    echo "fuzz.sh $mode $minutes: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $total s per target"
    printf '%-9s %-8s %12s %8s %6s %7s %7s %9s\n' target phase execs exec/s cov ft corpus findings
    printf '%s\n' "${report[@]}"
fi
exit $status
