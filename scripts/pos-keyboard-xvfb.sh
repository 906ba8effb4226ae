#!/usr/bin/env bash
# The counter from the keyboard alone, in the real window on a virtual X display: log in, Ctrl+P opens the
# till, a code typed at scanner speed (a few milliseconds a character) and Enter adds the line, a second scan
# makes it quantity 2, Escape clears the cart. The keys go to the window through xdotool; the cart is read
# back from the customer-display file the till writes.
# Usage: scripts/pos-keyboard-xvfb.sh [release|test]   (the build flavour to drive; default test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-test}
app="$root/build/$flavour/app/orvessa"
cli="$root/build/$flavour/cli/orvessa-cli"
[ -x "$app" ] && [ -x "$cli" ] || { echo "build the $flavour flavour first (scripts/build.sh $flavour)" >&2; exit 2; }
command -v xdotool >/dev/null && command -v Xvfb >/dev/null || { echo "needs xdotool and xvfb (scripts/setup-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
display=":$((60 + RANDOM % 200))"
app_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS=detect_leaks=0
export LOCALAPPDATA="$work/appdata"
db="$work/orvesa_pos.db"
call() { "$cli" --db "$db" call "$@" >/dev/null; }

"$cli" --db "$db" init >/dev/null
admin_id=$("$cli" --db "$db" call get_all_users | python3 -c 'import json,sys; print([u["id"] for u in json.load(sys.stdin) if u["username"] == "admin"][0])')
call change_password "[$admin_id, \"demo-admin\"]"
for key in setup_completed:1 first_login_pref_done:1 customer_display_enabled:1 tax_rate:0 language:en; do
  call set_setting '[]' "{\"key\": \"${key%%:*}\", \"value\": \"${key#*:}\"}"
done
call add_product '[]' '{"name": "Milk", "barcode": "6221000000017", "category_id": null, "unit": "piece", "cost_price": 1, "sell_price": 4.5, "stock_qty": 10}'

Xvfb "$display" -screen 0 1280x820x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb "$app" --data-dir "$work" >"$work/app.log" 2>&1 &
app_pid=$!
window=$(xdotool search --sync --onlyvisible --name "Orvessa POS" | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1.5

display_file="$LOCALAPPDATA/OrvesaPOS/customer_display_data.json"
cart_state() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["state"], *["%g" % i["qty"] for i in d["items"]])' "$display_file" 2>/dev/null || echo none; }
expect() {  # waits up to 5 s for the cart state
  for _ in $(seq 50); do [ "$(cart_state)" = "$1" ] && { echo "ok: $2 ($1)"; return 0; }; sleep 0.1; done
  echo "FAILED: $2: expected '$1', cart is '$(cart_state)'" >&2; tail -20 "$work/app.log" >&2; exit 1
}

# Login from the keyboard: the user name field has the focus.
xdotool type --delay 30 "admin"
xdotool key Tab
xdotool type --delay 30 "demo-admin"
xdotool key Return
sleep 3
xdotool key Escape   # the first-login message, when it shows
sleep 0.5
xdotool key ctrl+p
sleep 2
xdotool type --delay 4 "6221000000017"
xdotool key Return
expect "cart 1" "a scanned code adds the line"
sleep 0.5
xdotool type --delay 4 "6221000000017"
xdotool key Return
expect "cart 2" "the same code again merges into quantity 2"
xdotool key Escape
expect "welcome" "Escape clears the cart"
echo "the counter works from the keyboard alone"
