#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it on its default store.
# Usage: scripts/run.sh [--demo] [program options...]
#   --demo  opens a demo shop kept in its own data folder (ORVESSA_DEMO_DIR, default demo-store/ in the
#           checkout), made on first use; log in as admin or cashier with the password "demo".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=0
if [ "${1:-}" = "--demo" ]; then
  demo=1
  shift
fi
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" release
if [ "$demo" = 1 ]; then
  folder=${ORVESSA_DEMO_DIR:-$root/demo-store}
  mkdir -p "$folder"
  if [ ! -f "$folder/orvesa_pos.db" ]; then
    "$root/build/release/cli/orvessa-cli" --db "$folder/orvesa_pos.db" demo-seed
  else
    echo "Demo store: $folder/orvesa_pos.db (admin or cashier, password demo)"
  fi
  exec "$root/build/release/app/orvessa" --data-dir "$folder" "$@"
fi
exec "$root/build/release/app/orvessa" "$@"
