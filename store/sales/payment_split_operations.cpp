// An invoice's payment splits, read through the store so that a LAN client prints them too.
#include "store/sales/payment_split_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

void register_payment_split_operations(OperationRegistry& r) {
    r.add({"get_invoice_payment_splits", {"invoice_id"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return db.get_connection().query(
            "SELECT id, payment_type, amount, currency_code, exchange_rate, due_date FROM invoice_payment_splits "
            "WHERE invoice_id = ? ORDER BY id",
            Json::array({a.integer("invoice_id")}));
    });
}

}  // namespace orvessa
