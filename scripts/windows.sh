#!/usr/bin/env bash
# Cross-builds the core, ormelo-solve and the core tests for 64-bit Windows
# with MinGW-w64, runs the tests under Wine, and checks that ormelo-solve.exe
# prints byte for byte what the Linux build prints.
# The window is not built: it needs Qt for Windows (see README, "Windows").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ORMELO_WIN_BUILD="${ORMELO_WIN_BUILD:-$ORMELO_ROOT/build-win}"
jobs="${ORMELO_JOBS:-$(nproc)}"
ormelo_install "${ORMELO_WINDOWS_PACKAGES[@]}"

WINE=/usr/lib/wine/wine64
if [ ! -x "$WINE" ]; then
  WINE="$(command -v wine64 || command -v wine || true)"
fi
if [ -z "$WINE" ]; then
  echo "windows.sh: Wine not found (Debian: apt-get install wine64)" >&2
  exit 1
fi
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is set up.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$ORMELO_WIN_BUILD/wine"
mkdir -p "$ORMELO_WIN_BUILD"

# A new prefix takes a few seconds to set up; do it once, before the build
# starts test programs through Wine in parallel.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$WINE" wineboot --init
fi

cmake -S "$ORMELO_ROOT" -B "$ORMELO_WIN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ORMELO_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" \
  -DORMELO_WINDOW=OFF -DORMELO_BENCH=OFF
cmake --build "$ORMELO_WIN_BUILD" -j "$jobs"
ctest --test-dir "$ORMELO_WIN_BUILD" --output-on-failure -j "$jobs"

# The Linux ormelo-solve to compare with: from the usual build when there is
# one, else from a build of the core alone (no Qt needed).
if [ ! -f "$ORMELO_BUILD/CMakeCache.txt" ]; then
  ORMELO_BUILD="$ORMELO_WIN_BUILD/linux"
  cmake -S "$ORMELO_ROOT" -B "$ORMELO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORMELO_WINDOW=OFF -DORMELO_TESTS=OFF -DORMELO_BENCH=OFF >/dev/null
fi
cmake --build "$ORMELO_BUILD" -j "$jobs" --target ormelo-solve >/dev/null
linux="$ORMELO_BUILD/cli/ormelo-solve"
windows="$ORMELO_WIN_BUILD/cli/ormelo-solve.exe"
data="$ORMELO_ROOT/tests/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
# same NAME STDIN ARGS...: both programs, the same standard output and status.
same() {
  local name="$1" input="$2"
  shift 2
  local linux_rc=0 windows_rc=0
  "$linux" "$@" <"$input" >"$work/linux" 2>/dev/null || linux_rc=$?
  "$WINE" "$windows" "$@" <"$input" >"$work/windows" 2>/dev/null || windows_rc=$?
  if [ "$linux_rc" != "$windows_rc" ] || ! cmp -s "$work/linux" "$work/windows"; then
    echo "DIFFERS: $name (status $linux_rc on Linux, $windows_rc on Windows)" >&2
    cmp "$work/linux" "$work/windows" >&2 || true
    failures=$((failures + 1))
  else
    echo "same: $name ($(wc -c <"$work/linux") bytes, status $linux_rc)"
  fi
}

same "example file" /dev/null --json "$data/example.txt"
same "example on stdin" "$data/example.txt" --json -
same "example cells, with trace" /dev/null --json --trace --cells "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,"
same "example, text output" /dev/null "$data/example.txt"
same "worst case" /dev/null --json "$data/worst_case.txt"
same "untidy table" /dev/null --json "$data/example_messy.txt"
same "eight states" /dev/null --json --cells "B,A,D,C,F,E,H,G,C,D,A,B,G,H,E,F"
same "no solution" /dev/null --json --trace --cells "B,C,D,E,F,G,H,A,A,A,B,C,D,E,F,G"
same "six states" /dev/null --json --cells "D,D,D,D,A,D,,,F,D,A,B,A,B,,"
same "five states" /dev/null --json "$data/five_states.txt"
same "invalid table" /dev/null --json --cells "B,C,D,E,F,A,,,C,D,E,F,A,B,A,"
same "two inputs, proven" /dev/null --json "$data/two_inputs.kiss2"
same "five inputs, proven" /dev/null --json -j 2 "$data/ex6.kiss2"
same "states minimised" /dev/null --json --minimise-states "$data/detector.kiss2"
same "states minimised, dot" /dev/null --minimise-states --export dot "$data/odd_names.kiss2"

if [ "$failures" -ne 0 ]; then
  echo "windows.sh: $failures output(s) differ between the Linux and the Windows build" >&2
  exit 1
fi
echo "windows.sh: ormelo-solve.exe under Wine prints what the Linux build prints"
