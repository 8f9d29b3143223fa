#!/usr/bin/env bash
# Installs clang and libFuzzer if missing, builds the fuzz targets in
# build-fuzz/ (ASan and UBSan throughout) and runs each one on a scratch
# copy of its seed corpus, so the committed corpus does not grow.
# A crash fails the script; the reproducer's path and a hex dump are printed.
#   ORMELO_FUZZ_SECONDS  time per target (default 60)
#   ORMELO_FUZZ_BUILD    build folder (default build-fuzz)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ormelo_install "${ORMELO_FUZZ_PACKAGES[@]}"

build="${ORMELO_FUZZ_BUILD:-$ORMELO_ROOT/build-fuzz}"
seconds="${ORMELO_FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$ORMELO_ROOT" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMELO_FUZZ=ON \
  -DORMELO_WINDOW=OFF -DORMELO_TESTS=OFF -DORMELO_BENCH=OFF
cmake --build "$build"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=abort_on_error=1:strict_string_checks=1

# "90 s" or "4 min 30 s".
duration() {
  if [ "$1" -lt 60 ]; then
    echo "$1 s"
  elif [ $(($1 % 60)) -eq 0 ]; then
    echo "$(($1 / 60)) min"
  else
    echo "$(($1 / 60)) min $(($1 % 60)) s"
  fi
}

corpora=("$ORMELO_ROOT"/fuzz/corpus/*/)
failed=0
done_count=0
for corpus in "${corpora[@]}"; do
  target="$(basename "$corpus")"
  left=$(((${#corpora[@]} - done_count) * seconds))
  done_count=$((done_count + 1))
  artifacts="$build/fuzz-artifacts/$target"
  log="$build/fuzz-artifacts/$target.log"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  cp -R "$corpus" "$scratch/$target"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  if [ -f "$ORMELO_ROOT/fuzz/$target.dict" ]; then
    options+=(-dict="$ORMELO_ROOT/fuzz/$target.dict")
  fi

  echo "== $target ($done_count of ${#corpora[@]}): $(duration "$seconds"), about $(duration "$left") left in all"
  status=0
  "$build/fuzz/$target" "${options[@]}" "$scratch/$target" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$log" || true

  shopt -s nullglob
  found=("$artifacts"/*)
  shopt -u nullglob
  if [ "$status" -ne 0 ] || [ ${#found[@]} -gt 0 ]; then
    failed=1
    echo "!! $target failed (exit $status); what went wrong, then the end of its log ($log):"
    grep -E 'fuzz check failed|runtime error|ERROR: ' "$log" | head -n 10 || true
    tail -n 40 "$log"
    for file in "${found[@]}"; do
      echo "!! reproducer: $file ($(wc -c <"$file") bytes)"
      od -A x -t x1z -v "$file" | head -n 64
      echo "!! run it again: $build/fuzz/$target $file"
    done
  fi
done

exit "$failed"
