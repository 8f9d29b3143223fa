#!/usr/bin/env bash
# Formats every C++ file of the tree with the root .clang-format; with
# --check only lists the files that differ and fails if there are any.
# The tree was formatted once with clang-format 14 (Debian 12).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ormelo_install "${ORMELO_CHECK_PACKAGES[@]}"
cd "$ORMELO_ROOT"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}"
  echo "format.sh: ${#files[@]} files as .clang-format has them"
else
  clang-format -i "${files[@]}"
fi
