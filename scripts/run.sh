#!/usr/bin/env bash
# Installs what is missing, builds, and opens the Ormelo window.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ormelo_install
ormelo_build
exec "$ORMELO_BUILD/app/ormelo"
