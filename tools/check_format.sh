#!/bin/sh
# Fails when a C or C++ source of the project differs from what
# clang-format 14 makes of it under the repository's .clang-format, and
# names the files. Exits 77 (skipped) when clang-format 14 is missing.
# Usage: check_format.sh SOURCE_DIR
set -eu
cd "$1"
if ! command -v clang-format-14 >/dev/null 2>&1; then
  echo "Skipped: clang-format-14 is not installed (Debian package clang-format-14)"
  exit 77
fi
find app core runtime tests bench tools -type f \
  \( -name '*.cc' -o -name '*.h' -o -name '*.c' -o -name '*.inc' \) \
  -print | sort | xargs clang-format-14 --dry-run --Werror
