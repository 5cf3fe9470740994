#!/usr/bin/env bash
# tests/checks/fuzz_keys.sh - builds the libFuzzer target that runs the program on the fake platform
# under native input sequences (key_sequence_fuzz: keys, bursts, focus, minimising, F1's window
# re-creation; address and undefined-behaviour sanitizers) and runs it for a few seconds. A key
# table that is not the keyboard's state, anything left at the end, a crash, a sanitizer report or
# a leak fails the check. Extra arguments go to libFuzzer and override the bounds, e.g.
#   tests/checks/fuzz_keys.sh -max_total_time=3600 -jobs=8 -workers=8
# New inputs accumulate in build/fuzz/key_corpus; failing inputs are written to build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${NIGHTWALK_FUZZ_BUILD:-$root/build/fuzz}
mkdir -p "$build/key_corpus"

cmake -S "$root" -B "$build" -DNIGHTWALK_FUZZ=ON -DNIGHTWALK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target key_sequence_fuzz -j"${NIGHTWALK_JOBS:-4}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1
log=$build/fuzz_keys.log
status=0
"$build/tests/fuzz/key_sequence_fuzz" -max_total_time=8 -max_len=2048 -print_final_stats=1 \
    -artifact_prefix="$build/key-" "$@" "$build/key_corpus" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz_keys: the fuzzer failed (status $status); log: $log" >&2
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz_keys: $runs sequences, key table always the keyboard's, nothing left over; log: $log"
