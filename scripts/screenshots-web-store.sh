#!/usr/bin/env bash
# Takes the web store screen's screenshots (docs/ecommerce_ar.png, docs/ecommerce_en.png) from the real window on
# a virtual X display, against the tests' fake WooCommerce store on loopback. Uses the test build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
[ -x "$build/tests/orvessa-fake-web-store" ] && [ -x "$build/app/orvessa-screenshots" ] ||
  flock /tmp/orvessa-build.lock cmake --build "$build" --target orvessa-fake-web-store orvessa-screenshots
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/tests/orvessa-fake-web-store" < "$fifo" > "$fifo.out" &
store_pid=$!
exec 7> "$fifo"  # the store serves until this closes
trap 'exec 7>&-; wait "$store_pid" 2>/dev/null; rm -f "$fifo" "$fifo.out"' EXIT
for _ in $(seq 50); do [ -s "$fifo.out" ] && break; sleep 0.1; done
read -r access < "$fifo.out"
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$access" "$1"; }
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24" \
  "$build/app/orvessa-screenshots" "$root/docs" web-store "$(field url)" "$(field key)" "$(field secret)"
