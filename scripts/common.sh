# Shared by run.sh and test.sh: install what is missing, then build.
# Sourced, not run; expects to be called from anywhere inside a clone.

set -euo pipefail

ORMELO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ORMELO_BUILD="${ORMELO_BUILD:-$ORMELO_ROOT/build}"

ORMELO_PACKAGES=(
  build-essential cmake ninja-build git
  qt6-base-dev fonts-crosextra-carlito fonts-wine
  libxcb1-dev xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev
  iverilog yosys yosys-dev graphviz
)

# scripts/format.sh only: the formatter the tree is kept with.
ORMELO_CHECK_PACKAGES=(clang-format)

# scripts/fuzz.sh only: clang and its libFuzzer runtime.
ORMELO_FUZZ_PACKAGES=(clang libclang-rt-dev)

# The Windows cross-build and Wine to run it (scripts/windows.sh).
ORMELO_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix googletest wine64
)

# ormelo_install [packages...]: the given ones, by default ORMELO_PACKAGES.
ormelo_install() {
  local missing=()
  local pkg
  local wanted=("$@")
  [ ${#wanted[@]} -ne 0 ] || wanted=("${ORMELO_PACKAGES[@]}")
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if ! command -v apt-get >/dev/null; then
    echo "Missing packages: ${missing[*]}; this script installs them with apt-get (Debian/Ubuntu)." >&2
    return 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}; run as root or install sudo." >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# ormelo_build [extra cmake arguments...]
ormelo_build() {
  cmake -S "$ORMELO_ROOT" -B "$ORMELO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$ORMELO_BUILD"
}
