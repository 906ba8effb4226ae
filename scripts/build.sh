#!/usr/bin/env bash
# Configures and builds one flavour: "test" (debug with sanitizers), "release" or "bench".
# Builds are serialised with a lock so that two never run at once on this 2-core machine.
set -euo pipefail
flavour=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/$flavour"
case "$flavour" in
  test) args=(-DCMAKE_BUILD_TYPE=Debug -DORVESSA_SANITIZE=ON) ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release -DORVESSA_SANITIZE=OFF -DORVESSA_TESTS=OFF) ;;
  bench) args=(-DCMAKE_BUILD_TYPE=Release -DORVESSA_SANITIZE=OFF -DORVESSA_BENCH=ON -DORVESSA_TESTS=OFF) ;;
  *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
esac
exec 9>/tmp/orvessa-build.lock
flock 9
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
