#!/usr/bin/env bash
# The customer display beside the program, in real windows on a virtual X display, on the demo shop: with
# customer_display_enabled "1" the program starts orvessa-customer-display itself (while it holds its own
# single-instance lock); the demo cashier logs in by keys, Ctrl+P opens the till and two products are scanned.
# The display must then show both rows and their total, within a second of the second scan. Its picture is
# saved as docs/customer_display_<language>.png.
# Usage: scripts/customer-display-xvfb.sh [ar|en] [release|test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
language=${1:-ar}
flavour=${2:-test}
app="$root/build/$flavour/app/orvessa"
cli="$root/build/$flavour/cli/orvessa-cli"
[ -x "$app" ] && [ -x "$cli" ] && [ -x "$root/build/$flavour/app/orvessa-customer-display" ] \
  || { echo "build the $flavour flavour first (scripts/build.sh $flavour)" >&2; exit 2; }
command -v xdotool >/dev/null && command -v Xvfb >/dev/null || { echo "needs xdotool and xvfb (scripts/setup-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
display=":$((60 + RANDOM % 200))"
app_pid=""
xvfb_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then
    for child in $(pgrep -P "$app_pid" 2>/dev/null); do kill "$child" 2>/dev/null || true; done  # the display
    kill "$app_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS=detect_leaks=0
export LOCALAPPDATA="$work/appdata"
export HOME="$work"
db="$work/orvesa_pos.db"
call() { "$cli" --db "$db" call "$@"; }
sql() { python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$db" "$1"; }
fail() {
  echo "FAILED: $1" >&2
  tail -20 "$work/app.log" >&2
  exit 1
}

"$cli" --db "$db" demo-seed >"$work/seed.txt"
for key in customer_display_enabled:1 language:$language; do
  call set_setting '[]' "{\"key\": \"${key%%:*}\", \"value\": \"${key#*:}\"}" >/dev/null
done
# Two products on the shelf with a barcode of their own.
codes=$(python3 -c 'import sqlite3,sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT barcode FROM products WHERE stock_qty > 5 AND COALESCE(is_service,0) = 0 AND COALESCE(has_open_price,0) = 0 AND COALESCE(is_weighted,0) = 0 AND barcode IS NOT NULL ORDER BY id LIMIT 2").fetchall()
print(" ".join(r[0] for r in rows))' "$db")
set -- $codes
[ $# -eq 2 ] || fail "the demo shop has no two products to scan"

Xvfb "$display" -screen 0 1280x820x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export ORVESSA_DISPLAY_SNAPSHOT="$work/display.png"
QT_QPA_PLATFORM=xcb "$app" --data-dir "$work" >"$work/app.log" 2>&1 &
app_pid=$!
xdotool search --sync --onlyvisible --name "Orvessa - Customer Display" >/dev/null || fail "the display program did not open"
window=$(xdotool search --sync --onlyvisible --name "Orvessa POS" | head -1)
pgrep -P "$app_pid" >/dev/null || fail "the program started no display"
kill -0 "$app_pid" 2>/dev/null || fail "the program is not running beside its display"
echo "ok: the program and its display run side by side"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1.5

xdotool type --delay 30 "cashier"
xdotool key Tab
xdotool type --delay 30 "demo"
xdotool key Return
sleep 3
xdotool key Escape
sleep 0.5
xdotool key ctrl+p
sleep 2
xdotool type --delay 4 "$1"
xdotool key Return
sleep 1
xdotool type --delay 4 "$2"
xdotool key Return
start=$(date +%s%N)
shown=""
for _ in $(seq 40); do
  shown=$(grep -a "DISPLAY_SHOWN lines=2" "$work/app.log" | tail -1 || true)
  [ -n "$shown" ] && break
  sleep 0.05
done
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ -n "$shown" ] || fail "the display did not show two lines within 2 s"
[ "$elapsed" -le 1000 ] || fail "the display showed two lines after ${elapsed} ms"
echo "ok: the display shows both rows ($shown) ${elapsed} ms after the second scan"
sleep 0.5
mkdir -p "$root/docs"
cp "$work/display.png" "$root/docs/customer_display_$language.png"
echo "saved docs/customer_display_$language.png"
