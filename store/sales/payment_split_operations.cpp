// An invoice's payment splits, read through the store so that a LAN client prints them too.
#include "store/sales/payment_split_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

namespace {

struct SplitsOfInvoice {
    int64_t invoice_id = 0;
    static auto fields() { return std::tuple{field("invoice_id", &SplitsOfInvoice::invoice_id)}; }
};

}  // namespace

void register_payment_split_operations(OperationRegistry& r) {
    r.add<SplitsOfInvoice>({"get_invoice_payment_splits", Access::logged_in()}, [](Database& db, const SplitsOfInvoice& q) -> Json {
        return db.get_connection().query(
            "SELECT id, payment_type, amount, currency_code, exchange_rate, due_date FROM invoice_payment_splits "
            "WHERE invoice_id = ? ORDER BY id",
            Json::array({q.invoice_id}));
    });
}

}  // namespace orvessa
