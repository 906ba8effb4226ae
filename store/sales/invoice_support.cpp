// Small shared pieces of the invoice engine: statuses, business dates, value conversions, after-commit work.
#include <nlohmann/json.hpp>

#include "store/accounting/live_audit.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::sales {

std::string invoice_status(bool posted, double total, double paid) {
    if (!posted) return "draft";
    return total - paid > kMoneyTolerance ? "pending" : "completed";
}

void commit_money_document(Database& db, WriteTransaction& transaction, const std::string& audit_source,
                           const std::string& warn_label) {
    run_live_audit_within(db, audit_source, warn_label);
    transaction.commit();
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
}


Json opt_json(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
std::optional<int64_t> opt_id(const Json& value) { return commerce::positive_id(value); }

}  // namespace orvessa::sales
