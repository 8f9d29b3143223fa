#!/usr/bin/env bash
# Installs what is missing, builds, and runs all tests.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ormelo_install
ormelo_build "$@"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$ORMELO_BUILD" --output-on-failure -j "$(nproc)"
