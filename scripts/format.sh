#!/usr/bin/env bash
# Formats the tracked C++ sources with clang-format and the repository's
# .clang-format.
#
#   bash scripts/format.sh           # rewrite the files in place
#   bash scripts/format.sh --check   # change nothing; list what differs, exit 1 if anything does
#
# Run it before committing C++ changes; CI can run the --check mode.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
case "${1:-}" in
  --check) mode=check ;;
  "") ;;
  *) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac

clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$clang_format" ]; then
  echo "format.sh: clang-format is missing: bash scripts/install-deps.sh" >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ $mode = check ]; then
  "$clang_format" --dry-run --Werror "${files[@]}"
  echo "format.sh: ${#files[@]} files are formatted"
else
  "$clang_format" -i "${files[@]}"
fi
