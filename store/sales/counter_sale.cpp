#include "store/sales/counter_sale.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/parties/loyalty_points.hpp"
#include "store/sales/sale_settlement.hpp"

namespace orvessa {

namespace {

void check_points(Database& db, const InvoiceRequest& request, double points) {
    if (!request.customer_id)
        throw UserError("customer_required", "يجب اختيار عميل لاستخدام نقاط الولاء",
                        "Choose a customer to use loyalty points");
    Json held = db.get_connection()
                    .scalar("SELECT COALESCE(loyalty_points, 0) FROM customers WHERE id = ?",
                            Json::array({*request.customer_id}))
                    .value_or(Json(nullptr));
    if (held.is_null()) throw UserError("not_found", "العميل غير موجود", "Customer not found");
    if (points > json_number(held) + kMoneyTolerance)
        throw UserError("insufficient_points", "النقاط غير كافية!", "Not enough points!");
}

}  // namespace

int64_t create_counter_sale(Database& db, const InvoiceRequest& given, double redeemed_points,
                            const std::optional<CounterCollection>& collection) {
    if (!std::isfinite(redeemed_points) || redeemed_points < 0)
        throw UserError("invalid_points", "عدد النقاط غير صالح", "The number of points is not valid");
    InvoiceRequest request = given;
    request.points_value = sales::loyalty_points_value(db, redeemed_points);
    WriteTransaction transaction(db, Durability::Full);
    // Checked under the write lock: a second till spending the same points waits, then finds them gone.
    if (redeemed_points > 0) check_points(db, request, redeemed_points);
    int64_t invoice_id = collection ? create_invoice_with_mixed_collection(db, request, collection->cash_amount,
                                                                           collection->card_amount, collection->checks)
                                    : create_invoice(db, request);
    if (redeemed_points > 0) redeem_loyalty_points(db, *request.customer_id, redeemed_points);
    transaction.commit();
    return invoice_id;
}

}  // namespace orvessa
