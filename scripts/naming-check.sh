#!/usr/bin/env bash
# Checks the naming of every source file under src/ that the build compiles, and of the library's
# headers they include, with clang-tidy-14's readability-identifier-naming as .clang-tidy sets it;
# any name off the style fails.
#
#   scripts/naming-check.sh [BUILD_DIR] [JOBS]    (default: build, all cores)
#
# BUILD_DIR is a configured and built Linux build (its compile_commands.json and generated JNI
# header). The Windows-only files (*_windows.cpp) are not in that build and so are not checked.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
run_clang_tidy=${RUN_CLANG_TIDY:-run-clang-tidy-14}
clang_tidy=${CLANG_TIDY:-clang-tidy-14}
for tool in "$run_clang_tidy" "$clang_tidy"; do
  if ! command -v "$tool" > /dev/null; then
    echo "naming-check: $tool not found (apt-get install clang-tidy-14)" >&2
    exit 2
  fi
done
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "naming-check: no compile_commands.json in $build_dir (make build first)" >&2
  exit 2
fi

# The positional argument selects the compile database's files by path: those under src/.
if "$run_clang_tidy" -clang-tidy-binary "$(command -v "$clang_tidy")" -p "$build_dir" -j "$jobs" -quiet \
  "^$root/src/" > "$build_dir/naming-check.log" 2>&1; then
  echo "naming-check: no naming violations"
  exit 0
fi
# Headers are named by their source path, not by the part's include root they were found through.
grep -E '(warning|error):' "$build_dir/naming-check.log" | sed -e 's/\x1b\[[0-9;]*m//g' \
  -e "s#^$build_dir/include/[^/]*/#$root/src/#" | sort -u >&2 || true
echo "naming-check: failed (whole output in $build_dir/naming-check.log)" >&2
exit 1
