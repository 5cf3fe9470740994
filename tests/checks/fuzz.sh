#!/usr/bin/env bash
# tests/checks/fuzz.sh - builds the libFuzzer target for load_bmp24 (address and undefined-behaviour
# sanitizers) with CMake and runs it for a bounded number of executions from the committed seed
# corpus; any crash, sanitizer report, leak or wrong result fails the check. Extra arguments go to libFuzzer and override
# the bounds, e.g.  tests/checks/fuzz.sh -runs=-1 -max_total_time=3600 -jobs=8 -workers=8
# New inputs accumulate in build/fuzz/corpus; crashing inputs are written to build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${NIGHTWALK_FUZZ_BUILD:-$root/build/fuzz}
"$root/scripts/setup" fuzz
mkdir -p "$build/corpus"

# The target comes from CMake (tests/fuzz/CMakeLists.txt), in a clang build of its own.
cmake -S "$root" -B "$build" -DNIGHTWALK_FUZZ=ON -DNIGHTWALK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target bmp_reader_fuzz -j"${NIGHTWALK_JOBS:-4}" >/dev/null

# The reader may ask for a block of up to 4294967295 bytes before it finds the file too short; the
# request is legitimate, so the single-allocation limit sits just above it.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
log=$build/fuzz.log
status=0
"$build/tests/fuzz/bmp_reader_fuzz" -runs=300000 -max_total_time=45 -max_len=4096 -malloc_limit_mb=4200 \
    -print_final_stats=1 -artifact_prefix="$build/" "$@" "$build/corpus" "$root/tests/fuzz/corpus" \
    >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz: the fuzzer failed (status $status); log: $log" >&2
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
# With -fork=N the jobs print no final stats; their last status line has the total.
[ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9][0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)
echo "fuzz: $runs executions, no crash; corpus $(ls "$build/corpus" | wc -l) files; log: $log"
