// The invoice reset: archive, detach, delete, in one durable transaction together with its approval and audit.
#include "store/sales/invoice_reset.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "store/access/audit.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace {

struct Reference {
    std::string table;
    std::string column;
};

// Every column, in any table, declared as a reference to `target` (found at run time, so tables added
// later are detached too).
std::vector<Reference> references_to(Connection& connection, const std::string& target) {
    std::vector<Reference> found;
    Json tables = connection.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                                   Json::array());
    for (const Json& table : tables) {
        std::string name = table["name"].get<std::string>();
        Json keys = connection.query("SELECT \"table\" AS target, \"from\" AS source FROM pragma_foreign_key_list(?)",
                                     Json::array({name}));
        for (const Json& key : keys)
            if (key["target"] == target) found.push_back({name, key["source"].get<std::string>()});
    }
    return found;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

void archive_invoices(Connection& connection) {
    std::string now = utc_timestamp();
    connection.execute(
        "INSERT INTO invoices_archive (id, invoice_number, invoice_type, branch_id, user_id, customer_id, subtotal, "
        "discount_type, discount_value, tax_rate, tax_amount, total, paid_amount, payment_method, status, notes, "
        "created_at, archived_at) SELECT id, invoice_number, invoice_type, branch_id, user_id, customer_id, subtotal, "
        "discount_type, discount_value, tax_rate, tax_amount, total, paid_amount, payment_method, status, notes, "
        "created_at, ? FROM invoices",
        Json::array({now}));
    connection.execute(
        "INSERT INTO invoice_items_archive (id, invoice_id, product_id, quantity, unit_price, discount, total, "
        "modifiers, archived_at) SELECT id, invoice_id, product_id, quantity, unit_price, discount, total, modifiers, "
        "? FROM invoice_items",
        Json::array({now}));
}

}  // namespace

bool reset_invoices(Database& db, bool archive, const std::optional<std::string>& approval_token,
                    std::optional<int64_t> user_id) {
    Connection& connection = db.get_connection();
    {
        WriteTransaction transaction(connection, Durability::Full);
        // Spent inside the reset's transaction: a reset that fails leaves the approval usable.
        enforce_manager_approval(db, "invoice_reset", approval_token, true);
        if (archive) archive_invoices(connection);
        // Lines and payment splits belong to their invoice and go with it; other documents (returns,
        // checks, kitchen tickets, tables) stay and only lose their link. The id counters are kept.
        for (const std::string& target : {std::string("invoice_items"), std::string("invoices")})
            for (const Reference& ref : references_to(connection, target)) {
                if (ref.table == "invoice_items" || ref.table == "invoice_payment_splits") continue;
                connection.exec("UPDATE " + quoted(ref.table) + " SET " + quoted(ref.column) + " = NULL WHERE " +
                                quoted(ref.column) + " IS NOT NULL");
            }
        connection.exec("DELETE FROM invoice_payment_splits");
        connection.exec("DELETE FROM invoice_items");
        connection.exec("DELETE FROM invoices");
        log_audit(db, user_id, "SYSTEM_RESET", "invoices", std::nullopt, nullptr, nullptr,
                  std::string("إعادة تهيئة كافة الفواتير في النظام"));
        transaction.commit();
    }
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
    return true;
}

int64_t get_archived_invoices_count(Database& db) {
    Connection& connection = db.get_connection();
    if (!connection.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'invoices_archive'",
                           Json::array()))
        return 0;
    return connection.scalar("SELECT COUNT(*) FROM invoices_archive", Json::array())->get<int64_t>();
}

}  // namespace orvessa
