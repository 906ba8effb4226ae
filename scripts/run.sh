#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it on its default store.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/app/orvessa" "$@"
