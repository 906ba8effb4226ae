#!/usr/bin/env bash
# The counter from the keyboard alone, in the real window on a virtual X display, on the demo shop: the demo
# cashier logs in, Ctrl+P opens the till, a code typed at scanner speed (a few milliseconds a character) and
# Enter adds the line, a second scan makes it quantity 2, Escape clears the cart; then a scan and F10 sell for
# cash, and a scan, F12 (the payment dialog) and F12 again (cash) sell once more; F12, F11 and the customer's
# phone typed into the picker, then Enter, sell on credit; F12, F9, a cash amount and Enter ask for the
# customer first, and after the picker the mixed payment comes back with the amount typed, so Enter pays; an
# unknown code adds nothing and the next scan still adds its product. The keys go to the window through
# xdotool; the cart is read back from the customer-display file the till writes, and each sale from the store:
# its line, its balanced journal entry, its drawer movement, and for the paid sales the receipt sent to the
# printer manager (with no printer here, the A4 copy it saves instead).
# Usage: scripts/pos-keyboard-xvfb.sh [release|test] [ar|en]   (the build flavour to drive, default test; the
# window's language, default en). With SHOTS=FOLDER it saves screenshots of the main moments there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-test}
language=${2:-en}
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
export HOME="$work"  # exports (the receipt's A4 copy when no printer answers) land here
db="$work/orvesa_pos.db"
call() { "$cli" --db "$db" call "$@"; }
sql() { python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$db" "$1"; }

"$cli" --db "$db" demo-seed | tee "$work/seed.txt"
code=$(sed -n 's/.*scan \([0-9]*\) .*/\1/p' "$work/seed.txt")
for key in customer_display_enabled:1 language:$language; do
  call set_setting '[]' "{\"key\": \"${key%%:*}\", \"value\": \"${key#*:}\"}" >/dev/null
done
invoices_before=$(sql "SELECT COUNT(*) FROM invoices")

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
fail() {
  echo "FAILED: $1" >&2
  tail -20 "$work/app.log" >&2
  tail -20 "$LOCALAPPDATA/OrvessaPOS/logs/errors.log" >&2 2>/dev/null || true
  exit 1
}
expect() {  # waits up to 5 s for the cart state
  for _ in $(seq 50); do [ "$(cart_state)" = "$1" ] && { echo "ok: $2 ($1)"; return 0; }; sleep 0.1; done
  fail "$2: expected '$1', cart is '$(cart_state)'"
}
# Waits up to 10 s for invoice number $1 (counted) and checks its line, entry and drawer movement; with "receipt"
# as $3, also its receipt (fast cash prints none).
expect_sale() {
  for _ in $(seq 100); do [ "$(sql "SELECT COUNT(*) FROM invoices")" -ge "$1" ] && break; sleep 0.1; done
  [ "$(sql "SELECT COUNT(*) FROM invoices")" -eq "$1" ] || fail "$2: expected $1 invoices, found $(sql "SELECT COUNT(*) FROM invoices")"
  id=$(sql "SELECT MAX(id) FROM invoices")
  [ "$(sql "SELECT COUNT(*) FROM invoice_items WHERE invoice_id = $id")" = 1 ] || fail "$2: the invoice has no line"
  [ "$(sql "SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice' AND reference_id = $id AND ABS(total_debit - total_credit) < 0.0001 AND total_debit > 0")" = 1 ] \
    || fail "$2: no balanced journal entry"
  [ "$(sql "SELECT ROUND(TOTAL(d.amount) - i.paid_amount, 4) FROM drawer_transactions d, invoices i WHERE i.id = $id AND d.reference_type IN ('invoice', 'customer_collection') AND d.reference_id = $id")" = 0.0 ] \
    || fail "$2: the drawer movement differs from the cash taken"
  [ "${3:-}" = receipt ] || { echo "ok: $2 (invoice $id with its line, balanced entry and drawer movement)"; return 0; }
  # No printer is set up here: the receipt goes through the printer manager, finds no spooler, and the invoice's A4
  # copy is saved in the exports folder instead.
  number=$(sql "SELECT invoice_number FROM invoices WHERE id = $id")
  for _ in $(seq 100); do compgen -G "$HOME/Documents/Orvessa_Exports/invoice_full_${number}_*.pdf" >/dev/null && break; sleep 0.1; done
  compgen -G "$HOME/Documents/Orvessa_Exports/invoice_full_${number}_*.pdf" >/dev/null || fail "$2: no receipt and no A4 copy of $number"
  echo "ok: $2 (invoice $id with its line, balanced entry, drawer movement and its receipt's A4 copy)"
}

# The whole virtual screen, when SHOTS names a folder.
shot() {
  [ -n "${SHOTS:-}" ] || return 0
  mkdir -p "$SHOTS"
  /usr/bin/python3 -c 'import os,sys; from PIL import ImageGrab; ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).save(sys.argv[1])' \
    "$SHOTS/${1}_$language.png" && echo "screenshot: $SHOTS/${1}_$language.png"
}
scan() {
  sleep 0.5
  xdotool type --delay 4 "$1"
  xdotool key Return
}
sale_is() {  # the last invoice's "method:customer?:paid"
  [ "$(sql "SELECT payment_method || ':' || (customer_id IS NOT NULL) || ':' || paid_amount FROM invoices WHERE id = $id")" = "$1" ] \
    || fail "$2: the invoice is $(sql "SELECT payment_method || ':' || (customer_id IS NOT NULL) || ':' || paid_amount FROM invoices WHERE id = $id"), expected $1"
}

# Login from the keyboard as the demo cashier: the user name field has the focus.
xdotool type --delay 30 "cashier"
xdotool key Tab
xdotool type --delay 30 "demo"
xdotool key Return
sleep 3
xdotool key Escape   # the first-login message, when it shows
sleep 0.5
xdotool key ctrl+p
sleep 2
xdotool type --delay 4 "$code"
xdotool key Return
expect "cart 1" "a scanned code adds the line"
sleep 0.5
xdotool type --delay 4 "$code"
xdotool key Return
expect "cart 2" "the same code again merges into quantity 2"
xdotool key Escape
expect "welcome" "Escape clears the cart"

sleep 0.5
xdotool type --delay 4 "$code"
xdotool key Return
expect "cart 1" "scanned again"
xdotool key F10
expect_sale $((invoices_before + 1)) "F10 sells for cash"
expect "welcome" "the cart is cleared after the sale"

sleep 0.5
xdotool type --delay 4 "$code"
xdotool key Return
expect "cart 1" "scanned for the payment dialog"
xdotool key F12
sleep 1
xdotool key F12
expect_sale $((invoices_before + 2)) "F12 opens the payment dialog and F12 there pays cash" receipt
sleep 1
shot paid_sale

# Credit without a customer: the picker opens over the payment dialog; the phone typed filters it and Enter
# picks the first match.
scan "$code"
expect "cart 1" "scanned for the credit sale"
xdotool key F12
sleep 1
xdotool key F11
sleep 1
xdotool type --delay 60 "0598"
sleep 0.5
shot credit_picker
xdotool key Return
expect_sale $((invoices_before + 3)) "F12, F11, the customer's phone and Enter sell on credit" receipt
sale_is "credit:1:0.0" "the credit sale"

# Mixed payment without a customer: the amount typed survives the picker, and Enter pays.
scan "$code"
expect "cart 1" "scanned for the mixed payment"
xdotool key F12
sleep 1
xdotool key F9
sleep 1
xdotool type --delay 60 "1"
xdotool key Return
sleep 1
xdotool type --delay 60 "0598"
sleep 0.5
xdotool key Return
sleep 1
shot mixed_kept
xdotool key Return
expect_sale $((invoices_before + 4)) "F12, F9, an amount, Enter, the customer and Enter pay mixed" receipt
sale_is "mixed:1:1.0" "the mixed payment"

# An unknown code adds nothing; the grid stays whole and the next scan adds its product.
scan 9999999999994
sleep 1
shot unknown_code
[ "$(cart_state)" = "welcome" ] || fail "an unknown code changed the cart: $(cart_state)"
scan "$code"
expect "cart 1" "after an unknown code the next scan adds its product"
shot after_unknown_code
echo "the counter sells from the keyboard alone"
