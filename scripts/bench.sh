#!/usr/bin/env bash
# Builds the optimised benchmark flavour and runs every benchmark (or those named as arguments).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" bench
cd "$root/build/bench/bench"
names=("$@")
if ((${#names[@]} == 0)); then
  for program in ./*_bench; do names+=("$(basename "$program")"); done
fi
for name in "${names[@]}"; do
  echo "== $name"
  "./$name" --benchmark_counters_tabular=true
done
