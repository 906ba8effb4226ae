// Invoice reads. Dates are filtered as UTC ranges so the created_at index serves them.
#include "store/sales/invoice_queries.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_engine.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

namespace {


// Runs the invoice SELECTs and hands the rows back as JSON. The two filtered lists grow their SQL
// piece by piece, binding each value in the order of its placeholder, while look-ups of a single
// invoice go through one_or_null, which turns "no row" into a JSON null. The barcode look-up tries
// two comparisons of its own and then falls back to the number look-up. Only get_invoices keeps
// its result in the memo.
Json one_or_null(Connection& connection, const std::string& sql, const Json& params) {
    auto row = connection.query_one(sql, params);
    return row ? *row : Json(nullptr);
}

// Callers append their WHERE directly, so the trailing space has to stay. The left joins keep
// invoices that have no customer or user, with a null name.
const char* kInvoiceWithNames =
    "SELECT i.*, c.name AS customer_name, u.full_name AS user_name FROM invoices i "
    "LEFT JOIN customers c ON c.id = i.customer_id LEFT JOIN users u ON u.id = i.user_id ";

}  // namespace

Json get_invoices(Database& db, const std::optional<std::string>& start_date, const std::optional<std::string>& end_date,
                  std::optional<int64_t> branch_id, std::optional<int64_t> user_id) {
    // An absent filter enters the memo key as null, so "no branch" and "branch 3" get separate
    // entries. A new filter must join the key too, or differently filtered lists would share one
    // result.
    auto arg = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    Json key = Json::array({"get_invoices", arg(start_date), arg(end_date), arg(branch_id), arg(user_id)});
    if (auto cached = db.memo().get(key)) return *cached;

    std::string sql = std::string(kInvoiceWithNames) + "WHERE 1 = 1";
    Json params = Json::array();
    // A bound that does not name a day is skipped, leaving that side of the range open.
    if (sales::is_day(start_date)) {
        sql += " AND i.created_at >= ?";
        params.push_back(sales::local_midnight_utc(*start_date, 0));
    }
    if (sales::is_day(end_date)) {
        // The bound is the midnight after the end date, compared strictly: an end date of
        // 2024-03-05 takes everything before local midnight of 2024-03-06.
        sql += " AND i.created_at < ?";
        params.push_back(sales::local_midnight_utc(*end_date, 1));
    }
    if (branch_id) {
        sql += " AND i.branch_id = ?";
        params.push_back(*branch_id);
    }
    if (user_id) {
        sql += " AND i.user_id = ?";
        params.push_back(*user_id);
    }
    // The id settles the order of invoices stored with the same time.
    sql += " ORDER BY i.created_at DESC, i.id DESC";
    Json rows = db.get_connection().query(sql, params);
    db.memo().set(key, rows, memo_lifetime("get_invoices"));
    return rows;
}

Json get_invoice_by_id(Database& db, int64_t invoice_id) {
    return one_or_null(db.get_connection(), std::string(kInvoiceWithNames) + "WHERE i.id = ?",
                       Json::array({invoice_id}));
}

// A line whose product row is gone still appears, with a null name and barcode and is_service 0.
Json get_invoice_items(Database& db, int64_t invoice_id) {
    return db.get_connection().query(
        "SELECT ii.*, p.name AS product_name, p.barcode, COALESCE(p.is_service, 0) AS is_service "
        "FROM invoice_items ii LEFT JOIN products p ON p.id = ii.product_id WHERE ii.invoice_id = ? ORDER BY ii.id",
        Json::array({invoice_id}));
}

Json get_invoice_by_number(Database& db, const std::string& invoice_number) {
    std::string number = commerce::trim_text(invoice_number);
    if (number.empty()) return nullptr;
    Connection& connection = db.get_connection();
    Json exact = one_or_null(connection, "SELECT * FROM invoices WHERE invoice_number = ?", Json::array({number}));
    if (!exact.is_null()) return exact;
    // The text ?1 is bound once and compared literally with the number's ending, so % and _ are no
    // wildcards. "0042" finds INV-20240305-0042; if several days have a 0042, the highest id wins.
    return one_or_null(connection,
                       "SELECT * FROM invoices WHERE length(invoice_number) >= length(?1) "
                       "AND substr(invoice_number, -length(?1)) = ?1 ORDER BY id DESC LIMIT 1",
                       Json::array({number}));
}

Json get_invoice_by_barcode(Database& db, const std::string& invoice_barcode) {
    // Dropping the four characters of the added "RET-" leaves only the cleaned input: " ret-inv-7
    // " becomes "RET-INV-7".
    std::string code = generate_invoice_barcode(invoice_barcode).substr(4);  // trimmed and upper-cased
    if (code.empty()) return nullptr;
    Connection& connection = db.get_connection();
    // Both comparisons match the expression indexes created at start-up, so a scan never reads the history.
    Json found = one_or_null(connection,
                             "SELECT * FROM invoices WHERE UPPER(invoice_barcode) = ? ORDER BY id DESC LIMIT 1",
                             Json::array({code}));
    if (!found.is_null()) return found;
    found = one_or_null(connection,
                        "SELECT * FROM invoices WHERE UPPER('RET-' || invoice_number) = ? ORDER BY id DESC LIMIT 1",
                        Json::array({code}));
    if (!found.is_null()) return found;
    // The last try also accepts a shortened code: "RET-0042" is looked up as "0042", which can
    // match the end of a number.
    return get_invoice_by_number(db, code.rfind("RET-", 0) == 0 ? code.substr(4) : code);
}

Json get_delivery_orders(Database& db, const std::optional<std::string>& status) {
    std::string sql =
        "SELECT i.*, c.name AS customer_name, c.phone AS customer_phone FROM invoices i "
        "LEFT JOIN customers c ON c.id = i.customer_id WHERE i.order_type = 'delivery'";
    Json params = Json::array();
    // Absent, empty and "all" each mean no status filter; an unknown status simply matches no row.
    if (status && !status->empty() && *status != "all") {
        sql += " AND i.shipping_status = ?";
        params.push_back(*status);
    }
    sql += " ORDER BY i.created_at DESC, i.id DESC";
    return db.get_connection().query(sql, params);
}

}  // namespace orvessa
