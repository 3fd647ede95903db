#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMO_BUILD_DIR) with Ninja. Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
# VELMO_WERROR=ON (CI) makes every compiler warning an error.
cmake -S "$root" -B "$build" -G Ninja ${VELMO_WERROR:+-DVELMO_WERROR=$VELMO_WERROR} "$@" >/dev/null
cmake --build "$build"
