#!/usr/bin/env bash
# tests/checks/windows_build.sh - cross-builds the native Windows program with MinGW-w64 and checks
# the executable: PE32+ for x86-64, Windows GUI subsystem, imports only the expected system DLLs, and
# carries no application manifest (a Windows 8+ compatibility manifest would forbid 16-bit modes).
# Build directory: $NIGHTWALK_WINDOWS_BUILD, default build/release/windows (where the Release
# build's tests cross-build it first, so scripts/test builds it once).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${NIGHTWALK_WINDOWS_BUILD:-$root/build/release/windows}
objdump=x86_64-w64-mingw32-objdump

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DNIGHTWALK_WERROR=ON >/dev/null
cmake --build "$build" -j4 >/dev/null
exe=$build/nightwalk.exe

fail() { echo "windows_build: $*" >&2; exit 1; }

headers=$("$objdump" -p "$exe")
grep -q 'file format pei-x86-64' <<<"$headers" || fail "not a PE file for x86-64"
grep -Eq '^Magic[[:space:]]+020b[[:space:]]+\(PE32\+\)' <<<"$headers" || fail "not PE32+"
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]+\(Windows GUI\)' <<<"$headers" || fail "subsystem is not Windows GUI"

# Every DLL named in the import table, lower-cased, one per line, sorted.
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
expected=$(printf '%s\n' gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll)
if [ "$imports" != "$expected" ]; then
    echo "imported:" >&2; echo "$imports" >&2
    fail "imports differ from: $(echo $expected)"
fi

# The entry point is the GUI start-up code (which calls WinMain), and WinMain is the program's.
symbols=$(x86_64-w64-mingw32-nm "$exe")
grep -q ' T WinMain$' <<<"$symbols" || fail "no WinMain in the executable"
image_base=$(awk '$1 == "ImageBase" {print $2}' <<<"$headers")
entry=$(awk '$1 == "AddressOfEntryPoint" {print $2}' <<<"$headers")
startup=$(awk '$3 == "WinMainCRTStartup" {print $1}' <<<"$symbols")
[ -n "$startup" ] || fail "no WinMainCRTStartup in the executable"
[ $((16#$image_base + 16#$entry)) -eq $((16#$startup)) ] || fail "the entry point is not WinMainCRTStartup"

# No manifest resource at all, so no compatibility section that would hide the 16-bit modes.
if grep -aq -e 'supportedOS' -e 'assemblyIdentity' "$exe"; then
    fail "the executable carries an application manifest"
fi

echo "windows_build: $exe: PE32+, Windows GUI, imports: $(echo $imports)"
