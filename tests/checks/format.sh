#!/usr/bin/env bash
# tests/checks/format.sh - every C and C++ file is in the project's own .clang-format style (tables
# and the JavaScript of EM_JS blocks are fenced with "// clang-format off" / "// clang-format on").
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
if ! command -v clang-format >/dev/null; then
    echo "format: clang-format is missing (scripts/setup test installs it)" >&2
    exit 1
fi
mapfile -d '' files < <(find app render scene platform tests bench tools \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0)
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files in the house style ($(clang-format --version | head -1))"
