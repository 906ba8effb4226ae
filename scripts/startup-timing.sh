#!/usr/bin/env bash
# Start-up time of the program, from process start to its first screen painted, on an empty store and on
# a large one (100,000 products, 1,000,000 journal lines), each beside an empty Qt window on the same
# toolkit, measured in the same run. Usage: scripts/startup-timing.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
if [ "${ORVESSA_TIMING_NO_BUILD:-0}" != 1 ]; then  # 1: use the release build already there
  "$root/scripts/setup-deps.sh" >/dev/null
  "$root/scripts/build.sh" release >/dev/null
fi
app="$root/build/release/app/orvessa"
baseline="$root/build/release/app/orvessa-empty-window"
cli="$root/build/release/cli/orvessa-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

make_store() {  # folder, products, journal entries (10 lines each)
  local folder=$1 products=$2 entries=$3
  mkdir -p "$folder"
  "$cli" --db "$folder/orvesa_pos.db" init >/dev/null
  "$cli" --db "$folder/orvesa_pos.db" call set_setting '["setup_completed", "1"]' >/dev/null
  "$cli" --db "$folder/orvesa_pos.db" call set_setting '["first_login_pref_done", "1"]' >/dev/null
  sqlite3 "$folder/orvesa_pos.db" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $products)
INSERT INTO products (name, barcode, sell_price, cost_price, stock_qty) SELECT 'Product ' || i, printf('62%011d', i), 10, 6, 50 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $entries)
INSERT INTO journal_entries (entry_number, entry_date, description) SELECT printf('JE-BULK-%07d', i), '2026-01-01', 'bulk' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit, description)
SELECT e.id, (SELECT MIN(id) FROM accounts), CASE WHEN n.i % 2 = 0 THEN 5 ELSE 0 END, CASE WHEN n.i % 2 = 1 THEN 5 ELSE 0 END, 'bulk'
FROM journal_entries e, n WHERE e.entry_number LIKE 'JE-BULK-%';
COMMIT;
SQL
}

# Milliseconds from just before exec to the program's READY_AT_NS line, and to the process's end.
time_one() {
  local start ready end
  start=$(date +%s%N)
  ready=$("$@" 2>/dev/null | sed -n 's/^READY_AT_NS: //p')
  end=$(date +%s%N)
  echo "$(( (ready - start) / 1000000 )) $(( (end - start) / 1000000 ))"
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

run_case() {  # label, folder
  local label=$1 folder=$2 app_times=() end_times=() base_times=() measured
  for _ in $(seq "$runs"); do
    measured=$(time_one "$baseline")
    base_times+=("${measured% *}")
    # "disabled" backups would hide the cost under test: keep the daily policy, forget the last day,
    # so that every start makes its start-up backup.
    "$cli" --db "$folder/orvesa_pos.db" call set_setting '["last_backup_date", ""]' >/dev/null
    measured=$(TMPDIR="$work" ORVESSA_EXIT_AFTER_STARTUP=1 ORVESSA_REPORT_READY_TIME=1 time_one "$app" --data-dir "$folder")
    app_times+=("${measured% *}")
    end_times+=("${measured#* }")
  done
  local a b e
  a=$(printf '%s\n' "${app_times[@]}" | median)
  b=$(printf '%s\n' "${base_times[@]}" | median)
  e=$(printf '%s\n' "${end_times[@]}" | median)
  printf '%-34s first screen %6d ms   empty Qt window %5d ms   ratio %.2f   (process end, after the backup: %d ms; median of %d)\n' \
    "$label" "$a" "$b" "$(echo "$a / $b" | bc -l)" "$e" "$runs"
}

make_store "$work/empty" 0 0
echo "building the large store (100,000 products, 1,000,000 journal lines)..." >&2
make_store "$work/large" 100000 100000
echo "large store: $(du -h "$work/large/orvesa_pos.db" | cut -f1), lines: $(sqlite3 "$work/large/orvesa_pos.db" 'SELECT COUNT(*) FROM journal_entry_lines')" >&2
run_case "empty store" "$work/empty"
run_case "100k products, 1M journal lines" "$work/large"
