#!/usr/bin/env bash
# Installs what is missing, builds, and runs velmo. Arguments go to velmo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${VELMO_BUILD_DIR:-$root/build}
# Without a game of its own the program runs the sample.
case " $* " in
  *" --game "*|*" --entry-script "*|*" --entry "*) exec "$build/app/velmo" "$@" ;;
  *) exec "$build/app/velmo" --game "$root/examples/sample" "$@" ;;
esac
