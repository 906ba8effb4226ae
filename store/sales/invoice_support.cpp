// Small shared pieces of the invoice engine: statuses, business dates, value conversions, after-commit work.
#include <iostream>
#include <nlohmann/json.hpp>

#include "store/accounting/live_audit.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa::sales {

std::string invoice_status(bool posted, double total, double paid) {
    if (!posted) return "draft";
    return total - paid > kMoneyTolerance ? "pending" : "completed";
}

void after_money_commit(Database& db, const std::string& audit_source, const std::string& warn_label) {
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
    try {
        run_post_transaction_accounting_audit(db, audit_source);
    } catch (const std::exception& error) {
        // The document is committed and stands; the health check only reports.
        std::cerr << "LIVE_AUDIT_WARN " << warn_label << ": " << error.what() << '\n';
    }
}


Json opt_json(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
std::optional<int64_t> opt_id(const Json& value) { return commerce::positive_id(value); }

}  // namespace orvessa::sales
