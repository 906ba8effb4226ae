#!/usr/bin/env bash
# Writes docs/receipt.png: a credit sale on a scratch store, drawn as a code page 864 receipt printer prints it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${ORVESSA_CLI:-$root/build/test/cli/orvessa-cli}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { "$cli" --db "$scratch/store.db" "$@"; }
run init >/dev/null
for setting in 'store_phone 0599-123456' 'store_address رام الله - شارع الإرسال' 'store_address_en Ramallah' \
               'tax_number 562000111'; do
  run call set_setting "[\"${setting%% *}\", \"${setting#* }\"]" >/dev/null
done
product() {
  run call add_product '[]' "{\"name\": \"$1\", \"barcode\": \"$2\", \"category_id\": null, \"unit\": \"قطعة\",
    \"cost_price\": 5, \"sell_price\": $3, \"stock_qty\": 50}"
}
tea=$(product 'شاي أخضر بالنعناع (علبة)' 100 12.5)
cheese=$(product 'جبنة نابلسية' 200 40)
customer=$(run call add_customer '["أحمد محمود"]')
sale() {
  run call create_invoice '[]' "{\"branch_id\": 1, \"user_id\": 1, \"customer_id\": $customer, \"items\": $1,
    \"subtotal\": $2, \"discount_type\": null, \"discount_value\": 0, \"tax_rate\": 0, \"tax_amount\": 0,
    \"total\": $2, \"paid_amount\": $3, \"payment_method\": \"credit\"}"
}
sale "[{\"product_id\": $tea, \"quantity\": 8, \"unit_price\": 12.5}]" 100 0 >/dev/null
invoice=$(sale "[{\"product_id\": $tea, \"quantity\": 2, \"unit_price\": 12.5}, {\"product_id\": $cheese, \"quantity\": 0.75, \"unit_price\": 40}, {\"product_id\": $tea, \"quantity\": 4.4, \"unit_price\": 12.5}]" 110 70)
run receipt-bytes "$invoice" --png "$root/docs/receipt.png"
echo "$root/docs/receipt.png"
