#!/usr/bin/env bash
# Formats the C and C++ files of src/, tests/ (fixtures included) and bench/ with clang-format-14
# and the repository's .clang-format, or with --check only reports the files that are not
# formatted (and fails if there are any).
#
#   scripts/format.sh            reformat in place
#   scripts/format.sh --check    list what is not formatted; exit 1 if anything is
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$clang_format" > /dev/null; then
  echo "format: $clang_format not found (apt-get install clang-format-14)" >&2
  exit 2
fi

mapfile -d '' files < <(find src tests bench -type f \
  \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0 | sort -z)

if [ "${1:-}" != "--check" ]; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  if ! "$clang_format" --dry-run --Werror --style=file "$f" > /dev/null 2>&1; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "format: all ${#files[@]} files are formatted"
  exit 0
fi
printf '  %s\n' "${unformatted[@]}"
echo "format: ${#unformatted[@]} of ${#files[@]} files are not formatted" \
  "(see one with: $clang_format --dry-run FILE; fix all with: make format)" >&2
exit 1
