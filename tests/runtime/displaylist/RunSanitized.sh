#!/usr/bin/env bash
# The display list's native tests built once more with the address and undefined-behaviour
# sanitizers, in a build folder of their own, and run there:
#   RunSanitized.sh <source folder> <build folder>
# The folder is configured on the first run only; later runs rebuild what changed.
set -euo pipefail
source_dir=$1
build_dir=$2
tests=(runtime_displaylist_tests)
if [[ ! -f "$build_dir/build.ninja" ]]; then
  if ! cmake -S "$source_dir" -B "$build_dir" -G Ninja -DVELMO_SANITIZE=address,undefined -DVELMO_WERROR=ON \
      > "$build_dir.configure.log" 2>&1; then
    cat "$build_dir.configure.log"
    exit 1
  fi
fi
cmake --build "$build_dir" -j2 --target "${tests[@]}"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --test-dir "$build_dir" --output-on-failure -R "$pattern"
